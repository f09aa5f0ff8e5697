/*
 * Splits a threshold word into a level letter and a number, checking the split, the letter and the
 * value in that order; the first fault is the one returned. The level in the result is a view, so
 * the word's text must outlive it.
 */
#include "threshold.hpp"

#include <algorithm>

#include "cause.hpp"
#include "messages.hpp"
#include "number.hpp"
#include "utf8.hpp"

namespace {

constexpr std::string_view level_letters[] = {"l", "n", "c"};

/// Why word cannot be split after byte 1, if it cannot.
std::optional<std::string> split_fault(std::string_view word) {
  // Only a one-byte first character lets substr(1) start on a character boundary; "é5" is refused
  // with bytes 0..2.
  if (!word.empty() && utf8_width(word.front()) == 1) return std::nullopt;
  const std::string quoted = "Threshold word \"" + std::string(word) + '"';
  if (word.empty()) return quoted + " cannot be split at byte index 1: it is empty";
  const std::size_t width = std::min(utf8_width(word.front()), word.size());
  return quoted + " cannot be split at byte index 1: it falls inside '" +
         std::string(word.substr(0, width)) + "' (bytes 0.." + std::to_string(width) + ')';
}

}  // namespace

std::variant<threshold, threshold_fault> read_threshold(std::string_view word) {
  if (auto fault = split_fault(word)) return threshold_fault{std::move(*fault), std::nullopt};
  const std::string_view level = word.substr(0, 1);
  if (std::ranges::find(level_letters, level) == std::end(level_letters))
    return threshold_fault{std::string(unknown_notification_level), std::nullopt};
  const auto value = parse_number<std::uint8_t>(word.substr(1));
  // For "c300" the letter passes and the value fails with pos_overflow, as 300 exceeds 255.
  if (const auto* error = std::get_if<parse_error>(&value))
    return threshold_fault{std::string(invalid_battery_value), parse_cause(*error)};
  return threshold{std::get<std::uint8_t>(value), level};
}
