// A whole threshold word: the outcome follows from its first byte and the rest.
#include <cstdint>
#include <string_view>

#include "cause.hpp"
#include "fuzz_check.hpp"
#include "messages.hpp"
#include "number.hpp"
#include "threshold.hpp"
#include "utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view word(reinterpret_cast<const char*>(data), size);
  const auto read = read_threshold(word);
  if (!is_valid_utf8(word)) return 0;  // refused before it gets here; only must not crash

  // True when the first byte is a whole character, so that the word can be cut after it. An empty
  // word and one starting with a multi-byte character both fail here and share one message.
  const bool splits = !word.empty() && static_cast<std::uint8_t>(word[0]) < 0x80;
  // splits comes first because word[0] may not be read on an empty word.
  const bool known_level =
      splits && std::string_view("lnc").find(word[0]) != std::string_view::npos;
  if (const auto* fault = std::get_if<threshold_fault>(&read)) {
    if (!splits) {
      FUZZ_CHECK(fault->message.starts_with("Threshold word \""));
      FUZZ_CHECK(fault->message.find("byte index 1") != std::string::npos);
      FUZZ_CHECK(!fault->cause);
    } else if (!known_level) {
      FUZZ_CHECK(fault->message == unknown_notification_level && !fault->cause);
    } else {
      // The rest is parsed again on its own, and the fault must carry that same error: "l300" does
      // not fit eight bits, so its cause is that of "300".
      const auto value = parse_number<std::uint8_t>(word.substr(1));
      FUZZ_CHECK(std::holds_alternative<parse_error>(value));
      FUZZ_CHECK(fault->message == invalid_battery_value);
      FUZZ_CHECK(fault->cause == parse_cause(std::get<parse_error>(value)));
    }
    return 0;
  }
  const threshold& accepted = std::get<threshold>(read);
  FUZZ_CHECK(known_level);
  // For "l20" the level is "l" and the value 20.
  FUZZ_CHECK(accepted.level == word.substr(0, 1));
  FUZZ_CHECK(parse_number<std::uint8_t>(word.substr(1)) ==
             (std::variant<std::uint8_t, parse_error>(accepted.value)));
  return 0;
}
