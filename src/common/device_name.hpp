#pragma once
// A device's model_name made into a notification body: the bytes are the
// device's own choice (a Bluetooth device names itself, uhid lets any program
// name one), so the body shows them as characters and nothing else.

#include <cstddef>
#include <string>
#include <string_view>

/// The most characters of a name that a body shows.
inline constexpr std::size_t longest_name = 64;

/// Valid text with each control character (U+0000-U+001F, U+007F,
/// U+0080-U+009F) replaced by U+FFFD.
std::string without_controls(std::string_view text);

/// Valid text cut to at most most characters (most > 0): a longer text keeps
/// its first most - 1 and ends in "…".
std::string bounded(std::string_view text, std::size_t most);

/// text as the body of notify-send: Pango markup's &, < and > as entities,
/// and each backslash doubled, as notify-send reads escapes such as \n and
/// \074 in its body.
std::string escaped_for_body(std::string_view text);

/// The body for a model_name as read: invalid bytes replaced, white space
/// trimmed, controls replaced, bounded, escaped. Empty when no name is left.
std::string device_name_body(std::string_view model_name);
