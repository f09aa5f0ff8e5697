#pragma once

#include <cstdint>
#include <limits>
#include <string_view>
#include <variant>

/// Why a text is not a number of the wanted width.
enum class parse_error { empty, invalid_digit, pos_overflow };

/// Parses an optional "+" and one or more ASCII digits into a value no larger
/// than max. Characters are taken left to right; the first fault decides.
std::variant<std::uint64_t, parse_error> parse_unsigned(std::string_view text, std::uint64_t max);

/// parse_unsigned at the width of T.
template <typename T>
std::variant<T, parse_error> parse_number(std::string_view text) {
  const auto parsed = parse_unsigned(text, std::numeric_limits<T>::max());
  if (const auto* error = std::get_if<parse_error>(&parsed)) return *error;
  return static_cast<T>(std::get<std::uint64_t>(parsed));
}
