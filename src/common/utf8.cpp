/*
 * Validates, repairs, decodes and trims UTF-8. sequence_width holds the strict check:
 * utf8_valid_up_to walks the bytes with it, and utf8_repaired restarts that walk behind each bad
 * byte. utf8_width, decode_first and the trimming take a character's extent from its bytes without
 * checking them, so their text must already be valid.
 */
#include "utf8.hpp"

#include <algorithm>
#include <cstdint>

namespace {

/// Lead bytes of multi-byte sequences with the range allowed for the second
/// byte; the narrowed ranges shut out overlong forms, surrogates and values
/// past U+10FFFF.
struct lead_range {
  // Both ends of both ranges are inclusive.
  std::uint8_t first, last;
  std::size_t width;
  std::uint8_t second_low, second_high;
};

constexpr lead_range lead_ranges[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

constexpr char32_t white_space[] = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

std::uint8_t byte(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint8_t>(bytes[at]);
}

bool is_continuation(std::uint8_t b) {
  return (b & 0xC0) == 0x80;
}

/// Width of the well-formed sequence that starts bytes, or 0 if none does.
std::size_t sequence_width(std::string_view bytes) {
  // Needs at least one byte; utf8_valid_up_to calls only while some are left.
  const std::uint8_t lead = byte(bytes, 0);
  if (lead < 0x80) return 1;
  const auto* range = std::ranges::find_if(
      lead_ranges, [lead](const lead_range& r) { return lead >= r.first && lead <= r.last; });
  // The size is tested before the bytes behind the lead are read, so a cut-off sequence counts as
  // malformed. Stray continuation bytes match no range and end here too.
  if (range == std::end(lead_ranges) || bytes.size() < range->width) return 0;
  const std::uint8_t second = byte(bytes, 1);
  if (second < range->second_low || second > range->second_high) return 0;
  // The second byte has passed its own, sometimes narrower, range; later ones may be any
  // continuation byte.
  for (std::size_t i = 2; i < range->width; ++i)
    if (!is_continuation(byte(bytes, i))) return 0;
  return range->width;
}

/// The code point of the character that starts valid text.
char32_t decode_first(std::string_view text, std::size_t width) {
  // Indexed by width, each mask strips the length marker from the lead byte; entry 0 only fills
  // the place of a width that does not occur.
  constexpr std::uint8_t lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t code_point = byte(text, 0) & lead_bits[width];
  // Each further byte adds six bits: E2 80 A6 goes from 2 to 0x80 to 0x2026.
  for (std::size_t i = 1; i < width; ++i) code_point = (code_point << 6) | (byte(text, i) & 0x3F);
  return code_point;
}

/// Start of the last character of valid, non-empty text.
std::size_t last_character_start(std::string_view text) {
  // Steps back over continuation bytes to the lead byte; the text must not be empty, or size() - 1
  // wraps.
  std::size_t at = text.size() - 1;
  while (at > 0 && is_continuation(byte(text, at))) --at;
  return at;
}

}  // namespace

std::size_t utf8_valid_up_to(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t width = sequence_width(bytes.substr(at));
    if (width == 0) return at;
    at += width;
  }
  return at;
}

std::string utf8_repaired(std::string_view bytes) {
  std::string repaired;
  repaired.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t valid = utf8_valid_up_to(bytes);
    repaired.append(bytes.substr(0, valid));
    if (valid == bytes.size()) break;
    repaired.append(replacement_character);
    // Skips just the one bad byte, so what follows is judged afresh: E2 80 41 becomes two
    // replacement characters and "A".
    bytes.remove_prefix(valid + 1);
  }
  return repaired;
}

std::size_t utf8_width(char lead) {
  const auto b = static_cast<std::uint8_t>(lead);
  // Continuation bytes answer 1 as well, so a walk by this width moves forward on every step.
  if (b < 0xC0) return 1;
  if (b < 0xE0) return 2;
  if (b < 0xF0) return 3;
  return 4;
}

char32_t first_code_point(std::string_view text) {
  return decode_first(text, utf8_width(text.front()));
}

bool is_white_space(char32_t code_point) {
  // Readings are ASCII: answer those without the table.
  if (code_point < 0x80) return code_point == ' ' || (code_point >= '\t' && code_point <= '\r');
  return std::ranges::find(white_space, code_point) != std::end(white_space);
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const std::size_t width = utf8_width(text.front());
    if (!is_white_space(decode_first(text, width))) break;
    text.remove_prefix(width);
  }
  // Trimming the front may have used up the text, so emptiness is tested again before looking for
  // a last character.
  while (!text.empty()) {
    const std::size_t start = last_character_start(text);
    // The bytes from start to the end are exactly the last character, so their count serves as its
    // width.
    if (!is_white_space(decode_first(text.substr(start), text.size() - start))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}
