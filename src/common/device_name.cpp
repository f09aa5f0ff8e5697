/*
 * Builds a notification body from raw bytes in a fixed order: repair, trim, replace controls,
 * bound, escape. Repair comes first because the later steps move from lead byte to lead byte and
 * need valid UTF-8. Escaping comes last, so the bound counts characters as shown and the cut
 * cannot split an entity.
 */
#include "device_name.hpp"

#include <algorithm>
#include <utility>

#include "utf8.hpp"

namespace {

constexpr std::string_view ellipsis = "\xe2\x80\xa6";  // U+2026

bool is_control(char32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7F && code_point < 0xA0);
}

/// The characters of the body written otherwise: Pango markup's, and the
/// backslash, as notify-send reads escapes such as \n and \074 in its body.
constexpr std::pair<char, std::string_view> body_escapes[] = {
    {'&', "&amp;"},
    {'<', "&lt;"},
    {'>', "&gt;"},
    {'\\', "\\\\"},
};

}  // namespace

std::string without_controls(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  while (!text.empty()) {
    const std::size_t width = utf8_width(text.front());
    // U+0080 to U+009F take two bytes, so the whole character is swapped, not a single byte.
    result.append(is_control(first_code_point(text)) ? replacement_character
                                                     : text.substr(0, width));
    text.remove_prefix(width);
  }
  return result;
}

std::string bounded(std::string_view text, std::size_t most) {
  std::size_t kept_end = 0;  // the end of the first most - 1 characters
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += utf8_width(text[at])) {
    // Marks where character number most begins: with most 3, "abcd" keeps "ab" and gains the
    // ellipsis, while "abc" is returned whole.
    if (++count == most) kept_end = at;
    if (count > most) return std::string(text.substr(0, kept_end)).append(ellipsis);
  }
  return std::string(text);
}

std::string escaped_for_body(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  // Going byte by byte is enough, as bytes of multi-byte characters never equal an ASCII one.
  for (const char c : text) {
    const auto* escape =
        std::ranges::find(body_escapes, c, &std::pair<char, std::string_view>::first);
    if (escape == std::end(body_escapes)) {
      result += c;
    } else {
      result += escape->second;
    }
  }
  return result;
}

std::string device_name_body(std::string_view model_name) {
  const std::string repaired = utf8_repaired(model_name);
  return escaped_for_body(bounded(without_controls(trim_white_space(repaired)), longest_name));
}
