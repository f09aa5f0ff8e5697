/*
 * Turns the four words into power_settings or into the first fault met. Interval and grace go
 * through read_secs(), the floor through a parse of its own and the action through action_named().
 * Each step returns at once on a fault, so the std::get calls at the end meet only values.
 */
#include "settings.hpp"

#include "cause.hpp"
#include "number.hpp"

namespace {

constexpr std::string_view usage =
    "Provide the poll interval, the floor, the grace and the action, such as 30 3 60 hibernate";
constexpr std::string_view invalid_interval = "Invalid poll interval";
constexpr std::string_view invalid_floor = "Invalid floor";
constexpr std::string_view invalid_grace = "Invalid grace";
constexpr std::string_view unknown_action =
    "Unknown action, name one of hibernate, hybrid-sleep, suspend, poweroff";

/// Seconds from 1 up to longest_secs (0 up, where zero is allowed).
std::variant<std::uint64_t, settings_fault> read_secs(std::string_view word,
                                                      std::string_view message, bool zero_allowed) {
  const auto parsed = parse_unsigned(word, longest_secs);
  if (const auto* error = std::get_if<parse_error>(&parsed))
    return settings_fault{std::string(message), parse_cause(*error)};
  const std::uint64_t secs = std::get<std::uint64_t>(parsed);
  // 0 is a valid number, so it needs a test apart from the parse: the interval refuses it here,
  // while the grace, read with zero_allowed, keeps it.
  if (secs == 0 && !zero_allowed)
    return settings_fault{std::string(message), "it must be at least 1"};
  return secs;
}

}  // namespace

std::variant<power_settings, settings_fault> read_settings(
    std::span<const std::string_view> words) {
  if (words.size() != 4) return settings_fault{std::string(usage), std::nullopt};
  const auto interval = read_secs(words[0], invalid_interval, false);
  if (const auto* fault = std::get_if<settings_fault>(&interval)) return *fault;
  const auto floor = parse_unsigned(words[1], 100);
  if (const auto* error = std::get_if<parse_error>(&floor)) {
    // An overflow is explained as a percentage out of range; other parse errors keep the wording
    // of parse_cause().
    if (*error == parse_error::pos_overflow)
      return settings_fault{std::string(invalid_floor), "it must be a percentage, 0 to 100"};
    return settings_fault{std::string(invalid_floor), parse_cause(*error)};
  }
  const auto grace = read_secs(words[2], invalid_grace, true);
  if (const auto* fault = std::get_if<settings_fault>(&grace)) return *fault;
  const auto named = action_named(words[3]);
  if (!named) return settings_fault{std::string(unknown_action), std::string(words[3])};
  // The limit of 100 given to the floor's parse is what makes the narrowing to 8 bits lossless.
  return power_settings{std::get<std::uint64_t>(interval),
                        static_cast<std::uint8_t>(std::get<std::uint64_t>(floor)),
                        std::get<std::uint64_t>(grace), named->a};
}
