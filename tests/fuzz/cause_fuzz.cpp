// The rendering of any error number: one line of the fixed form.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "cause.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(int)) return 0;
  int code;
  std::memcpy(&code, data, sizeof code);
  const std::string cause = os_cause(code);
  const std::string_view kind = kind_name(code);

  FUZZ_CHECK(cause.find('\n') == std::string::npos);
  const std::string head =
      "Os { code: " + std::to_string(code) + ", kind: " + std::string(kind) + ", message: \"";
  FUZZ_CHECK(cause.starts_with(head));
  FUZZ_CHECK(cause.ends_with("\" }"));
  const std::string_view message(cause.data() + head.size(), cause.size() - head.size() - 3);
  FUZZ_CHECK(!message.empty() && message.find('"') == std::string_view::npos);
  FUZZ_CHECK(!kind.empty() &&
             kind.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") ==
                 std::string_view::npos);
  // Every named kind lies within the numbers Linux gives its errors.
  if (code <= 0 || code > EDQUOT) FUZZ_CHECK(kind == "Uncategorized");
  if (code < 0 || code >= 134)  // past the last number glibc names
    FUZZ_CHECK(message == "Unknown error " + std::to_string(code));

  const std::string parse = parse_cause(static_cast<parse_error>(static_cast<unsigned>(code) % 3));
  FUZZ_CHECK(parse.starts_with("ParseIntError { kind: ") && parse.ends_with(" }"));
  return 0;
}
