/*
 * Parses decimal digits into an unsigned value under a limit the caller gives.
 */
#include "number.hpp"

std::variant<std::uint64_t, parse_error> parse_unsigned(std::string_view text, std::uint64_t max) {
  if (text.empty()) return parse_error::empty;
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return parse_error::invalid_digit;  // a lone "+"

  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return parse_error::invalid_digit;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so value cannot wrap: with max 255, "256" stops at 25 > (255 - 6)
    // / 10 = 24.
    if (value > (max - digit) / 10) return parse_error::pos_overflow;
    value = value * 10 + digit;
  }
  return value;
}
