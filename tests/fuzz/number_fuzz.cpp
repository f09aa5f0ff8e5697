// The number syntax at each width, against std::from_chars.
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "number.hpp"

namespace {

// The largest value of each width; the first input byte picks one, so a single fuzz target covers
// all four.
constexpr std::uint64_t widths[] = {
    std::numeric_limits<std::uint8_t>::max(), std::numeric_limits<std::uint16_t>::max(),
    std::numeric_limits<std::uint32_t>::max(), std::numeric_limits<std::uint64_t>::max()};

// An empty text needs its own test, because find_first_not_of finds nothing in it and it would
// pass as digits.
bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

/// What from_chars makes of a digit run at this width.
std::variant<std::uint64_t, parse_error> reference(std::string_view digits, std::uint64_t max) {
  std::uint64_t value = 0;
  // For an unsigned type from_chars takes no sign, so callers strip a "+" first and pass digits
  // only.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  FUZZ_CHECK(end == digits.data() + digits.size() || error == std::errc::result_out_of_range);
  // The error is tested first because from_chars leaves value untouched on overflow. The second
  // test covers the narrower widths: 256 fits 64 bits but is past a max of 255.
  if (error == std::errc::result_out_of_range || value > max) return parse_error::pos_overflow;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint64_t max = widths[data[0] % std::size(widths)];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto parsed = parse_unsigned(text, max);

  // Only one plus is taken off: "++5" leaves "+5", which is no digit run. A lone "+" leaves
  // nothing and must give invalid_digit, not empty.
  const std::string_view unsigned_part = text.starts_with('+') ? text.substr(1) : text;
  if (text.empty()) {
    FUZZ_CHECK(parsed == decltype(parsed)(parse_error::empty));
  } else if (all_digits(unsigned_part)) {
    FUZZ_CHECK(parsed == reference(unsigned_part, max));
  } else {
    // The first fault decides: the digits before the first non-digit either
    // overflow already or the non-digit is what fails.
    const std::string_view digits =
        unsigned_part.substr(0, unsigned_part.find_first_not_of("0123456789"));
    // With a max of 255, "256x" overflows before the x is reached, while "25x" fails at the x.
    const bool prefix_overflows =
        !digits.empty() && reference(digits, max) == decltype(parsed)(parse_error::pos_overflow);
    FUZZ_CHECK(parsed == decltype(parsed)(prefix_overflows ? parse_error::pos_overflow
                                                           : parse_error::invalid_digit));
  }
  if (const auto* value = std::get_if<std::uint64_t>(&parsed)) {
    FUZZ_CHECK(*value <= max);
    // The plain decimal form must read back as the same value: "+007" gives 7, and so does "7".
    FUZZ_CHECK(parse_unsigned(std::to_string(*value), max) == parsed);
  }
  return 0;
}
