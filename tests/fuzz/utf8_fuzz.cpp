// UTF-8 validity against a decoder written from the encoding's bit layout,
// and trimming's properties.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "utf8.hpp"

namespace {

// The characters with Unicode's White_Space property, listed apart from the tested code so that a
// wrong entry there shows up as a difference.
constexpr char32_t reference_white_space[] = {
    0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

bool reference_is_white_space(char32_t c) {
  for (const char32_t w : reference_white_space)
    if (c == w) return true;
  return false;
}

// Gives the shortest form: U+00E9 needs two bytes, 0xC0 | 3 and 0x80 | 0x29, so C3 A9. It does not
// refuse surrogates or numbers past U+10FFFF; decode_strict rules those out before it calls this.
std::string encode(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

/// Decodes by bit layout alone; a text is valid exactly when every character is
/// a Unicode scalar value whose shortest encoding is the bytes it came from.
std::optional<std::vector<char32_t>> decode_strict(std::string_view bytes) {
  std::vector<char32_t> out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    // The leading one bits of the first byte give the width. A stray continuation byte (10xxxxxx)
    // or a byte from F8 up matches none of these and gets 0.
    const std::size_t width = lead < 0x80       ? 1
                              : lead >> 5 == 6  ? 2
                              : lead >> 4 == 14 ? 3
                              : lead >> 3 == 30 ? 4
                                                : 0;
    if (width == 0 || at + width > bytes.size()) return std::nullopt;
    // The mask keeps the payload bits: 0x1F for width 2, 0x0F for 3 and 0x07 for 4. Width 1 is
    // apart because the shift would lose one of its seven bits.
    char32_t c = width == 1 ? lead : lead & (0x7F >> width);
    for (std::size_t i = 1; i < width; ++i) {
      const auto next = static_cast<std::uint8_t>(bytes[at + i]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      c = (c << 6) | (next & 0x3F);
    }
    // Four bytes can carry numbers past Unicode's end, such as F4 90 80 80 for 0x110000, and three
    // can carry surrogates, such as ED A0 80 for U+D800.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    // C0 80 decodes to 0, whose encoding is one byte, so the two differ and the text is refused.
    if (encode(c) != bytes.substr(at, width)) return std::nullopt;  // overlong
    out.push_back(c);
    at += width;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t valid = utf8_valid_up_to(bytes);
  FUZZ_CHECK(valid <= bytes.size());
  FUZZ_CHECK(decode_strict(bytes.substr(0, valid)).has_value());
  const auto decoded = decode_strict(bytes);
  // The two decoders must agree on the whole text: it is valid exactly when the valid prefix
  // reaches its end.
  FUZZ_CHECK(decoded.has_value() == (valid == bytes.size()));
  if (!decoded) return 0;

  std::string reencoded;
  for (const char32_t c : *decoded) reencoded += encode(c);
  FUZZ_CHECK(reencoded == bytes);

  const std::string_view trimmed = trim_white_space(bytes);
  // The result must be a view into bytes, even when nothing is left, since the pointer arithmetic
  // below depends on it.
  FUZZ_CHECK(trimmed.data() >= bytes.data() &&
             trimmed.data() + trimmed.size() <= bytes.data() + bytes.size());
  FUZZ_CHECK(trim_white_space(trimmed) == trimmed);
  const auto inner = decode_strict(trimmed);
  FUZZ_CHECK(inner.has_value());
  if (!inner->empty()) {
    FUZZ_CHECK(!reference_is_white_space(inner->front()));
    FUZZ_CHECK(!reference_is_white_space(inner->back()));
  }
  // What went is white space only.
  const auto head =
      decode_strict(bytes.substr(0, static_cast<std::size_t>(trimmed.data() - bytes.data())));
  // Head and tail are decoded apart, so a cut inside a character would leave one of them invalid.
  const auto tail = decode_strict(
      bytes.substr(static_cast<std::size_t>(trimmed.data() - bytes.data()) + trimmed.size()));
  FUZZ_CHECK(head && tail);
  // Both lists are asked, so a character trimmed although either of them does not call it white
  // space is a finding.
  for (const char32_t c : *head) FUZZ_CHECK(reference_is_white_space(c) && is_white_space(c));
  for (const char32_t c : *tail) FUZZ_CHECK(reference_is_white_space(c) && is_white_space(c));
  return 0;
}
