// A device's name as a body, from any bytes: valid UTF-8 without controls,
// nothing notify-send or a server reads as markup or an escape, and, with the
// escapes undone, at most 64 characters with no white space at either end.
#include <cstdint>
#include <string>
#include <string_view>

#include "device_name.hpp"
#include "fuzz_check.hpp"
#include "utf8.hpp"

namespace {

constexpr std::string_view ellipsis = "\xe2\x80\xa6";

/// body with its escapes undone; fails on anything that is no escape of ours.
std::string unescaped(std::string_view body) {
  constexpr std::string_view entities[][2] = {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}};
  std::string text;
  while (!body.empty()) {
    const char c = body.front();
    FUZZ_CHECK(c != '<' && c != '>');
    std::size_t taken = 1;
    if (c == '&') {
      taken = 0;
      for (const auto& entity : entities)
        if (body.starts_with(entity[0])) {
          text += entity[1];
          taken = entity[0].size();
        }
      FUZZ_CHECK(taken > 0);
    } else if (c == '\\') {
      FUZZ_CHECK(body.size() > 1 && body[1] == '\\');
      text += c;
      taken = 2;
    } else {
      text += c;
    }
    body.remove_prefix(taken);
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string repaired = utf8_repaired(bytes);
  FUZZ_CHECK(is_valid_utf8(repaired));
  if (is_valid_utf8(bytes)) FUZZ_CHECK(repaired == bytes);

  const std::string body = device_name_body(bytes);
  FUZZ_CHECK(is_valid_utf8(body));
  const std::string text = unescaped(body);
  std::size_t characters = 0;
  for (std::string_view rest = text; !rest.empty(); rest.remove_prefix(utf8_width(rest.front()))) {
    const char32_t c = first_code_point(rest);
    FUZZ_CHECK(c >= 0x20 && (c < 0x7F || c >= 0xA0));
    ++characters;
  }
  FUZZ_CHECK(characters <= longest_name);
  if (!text.empty() && !text.ends_with(ellipsis)) FUZZ_CHECK(trim_white_space(text) == text);
  if (characters < longest_name && !text.empty())
    FUZZ_CHECK(!is_white_space(first_code_point(text)));
  return 0;
}
