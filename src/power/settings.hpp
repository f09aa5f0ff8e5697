#pragma once
// watch-power's command line: INTERVAL FLOOR GRACE ACTION, read into settings
// or into the reason it was refused.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "actions.hpp"

struct power_settings {
  std::uint64_t interval_secs;  // between polls, at least 1
  std::uint8_t floor;           // combined percentage at or below which it acts, 0-100
  std::uint64_t grace_secs;     // of last chance
  action named;
};

/// Why the command line was refused: the message and cause to end with.
struct settings_fault {
  std::string message;
  std::optional<std::string> cause;
};

/// The most seconds an interval or grace may be: a century, which keeps
/// every time the loop adds up within 64 bits of nanoseconds.
inline constexpr std::uint64_t longest_secs = 100ULL * 365 * 24 * 3600;

/// Reads the four words after the program's name, left to right; the first
/// fault decides.
std::variant<power_settings, settings_fault> read_settings(std::span<const std::string_view> words);
