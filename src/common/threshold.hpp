#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

/// One threshold word such as "c5": notify at value with level letter level.
struct threshold {
  std::uint8_t value;
  std::string_view level;  // a view into the word
};

/// Why a threshold word was refused: the message and cause to end with.
struct threshold_fault {
  std::string message;
  std::optional<std::string> cause;
};

/// Reads a threshold word (valid UTF-8): split after its first byte, the
/// level letter l, n or c, then a value of 0 to 255.
std::variant<threshold, threshold_fault> read_threshold(std::string_view word);
