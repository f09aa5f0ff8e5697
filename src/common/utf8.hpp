#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Length of the longest prefix of bytes that is well-formed UTF-8: overlong
/// forms, surrogates, code points past U+10FFFF and cut-off sequences end it.
std::size_t utf8_valid_up_to(std::string_view bytes);

/// Whether all of bytes is well-formed UTF-8.
inline bool is_valid_utf8(std::string_view bytes) {
  return utf8_valid_up_to(bytes) == bytes.size();
}

/// U+FFFD, which stands for what cannot be shown as it is.
inline constexpr std::string_view replacement_character = "\xef\xbf\xbd";

/// bytes with each byte that does not start or continue a well-formed
/// sequence replaced by U+FFFD, so that the result is valid UTF-8.
std::string utf8_repaired(std::string_view bytes);

/// Bytes taken by the character whose first byte is lead, in valid text.
std::size_t utf8_width(char lead);

/// The code point of the first character of valid, non-empty text.
char32_t first_code_point(std::string_view text);

/// Whether code point is one of the 25 with the Unicode White_Space property.
bool is_white_space(char32_t code_point);

/// text without the White_Space characters at either end; text must be valid UTF-8.
std::string_view trim_white_space(std::string_view text);
