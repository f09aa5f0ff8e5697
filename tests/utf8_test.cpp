#include "utf8.hpp"

#include <gtest/gtest.h>

namespace {

struct validity_case {
  std::string_view bytes;
  std::size_t valid_up_to;
};

const validity_case validity_cases[] = {
    {"", 0},
    {"Charging", 8},
    {"\xc3\xa9", 2},          // é
    {"\xe2\x80\xa8", 3},      // U+2028
    {"\xf0\x9f\x94\x8b", 4},  // U+1F50B
    {"\xf4\x8f\xbf\xbf", 4},  // U+10FFFF, the last code point
    {"\xed\x9f\xbf", 3},      // U+D7FF, just below the surrogates
    {"\xee\x80\x80", 3},      // U+E000, just above them
    {"ab\xff", 2},            // never a UTF-8 byte
    {"\x80", 0},              // a lone continuation byte
    {"\xc0\xaf", 0},          // overlong "/"
    {"\xc1\xbf", 0},          // overlong U+007F
    {"\xe0\x9f\xbf", 0},      // overlong U+07FF
    {"\xf0\x8f\xbf\xbf", 0},  // overlong U+FFFF
    {"\xed\xa0\x80", 0},      // U+D800, a surrogate
    {"\xed\xbf\xbf", 0},      // U+DFFF, a surrogate
    {"\xf4\x90\x80\x80", 0},  // U+110000, past the last code point
    {"\xf5\x80\x80\x80", 0},
    {"42\xc3", 2},      // cut off after the lead byte
    {"42\xe2\x80", 2},  // cut off inside
    {"\xf0\x9f\x94", 0},
    {"\xc3\x28", 0},  // second byte no continuation
    {"\xe2\x28\xa1", 0},
    {"\xf0\x9f\x28\x8b", 0},
    {std::string_view("a\0b", 3), 3},  // NUL is a character like any other
    // The ends of each lead byte's range, with the ends of its second byte's.
    {"\xc2\x80", 2},          // U+0080
    {"\xdf\xbf", 2},          // U+07FF
    {"\xe0\xa0\x80", 3},      // U+0800
    {"\xe0\xbf\xbf", 3},      // U+0FFF
    {"\xe1\x80\x80", 3},      // U+1000
    {"\xec\xbf\xbf", 3},      // U+CFFF
    {"\xed\x80\x80", 3},      // U+D000
    {"\xee\xbf\xbf", 3},      // U+EFFF
    {"\xef\x80\x80", 3},      // U+F000
    {"\xef\xbf\xbf", 3},      // U+FFFF
    {"\xf0\x90\x80\x80", 4},  // U+10000
    {"\xf0\xbf\xbf\xbf", 4},  // U+3FFFF
    {"\xf1\x80\x80\x80", 4},  // U+40000
    {"\xf3\xbf\xbf\xbf", 4},  // U+FFFFF
    {"\xf4\x80\x80\x80", 4},  // U+100000
    {"\xe0\xc0\x80", 0},      // second byte past its range
    {"\xed\xc0\x80", 0},
    {"\xf0\xc0\x80\x80", 0},
    {"\xf4\xc0\x80\x80", 0},
    {"\xf8\x88\x80\x80\x80", 0},  // no lead byte past F4
    // A bad last continuation byte.
    {"\xe2\x82\x28", 0},
    {"\xe2\x82\xc0", 0},
    {"\xf0\x9f\x94\x28", 0},
    {"\xf0\x9f\x94\xc0", 0},
    {"42\xef\xbf\x7f", 2},
};

class Utf8Validity : public testing::TestWithParam<validity_case> {};

TEST_P(Utf8Validity, FindsTheEndOfTheValidPrefix) {
  const validity_case& c = GetParam();
  EXPECT_EQ(utf8_valid_up_to(c.bytes), c.valid_up_to);
  EXPECT_EQ(is_valid_utf8(c.bytes), c.valid_up_to == c.bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8Validity, testing::ValuesIn(validity_cases));

TEST(WhiteSpace, HoldsExactlyTheTwentyFiveCodePoints) {
  int count = 0;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) count += is_white_space(c);
  EXPECT_EQ(count, 25);
  for (const char32_t c : {0x09, 0x0D, 0x20, 0x85, 0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029,
                           0x202F, 0x205F, 0x3000})
    EXPECT_TRUE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
  for (const char32_t c : {0x08, 0x0E, 0x1F, 0x200B, 0x180E, 0xFEFF})
    EXPECT_FALSE(is_white_space(c)) << std::hex << static_cast<unsigned>(c);
}

struct trim_case {
  std::string_view text;
  std::string_view want;
};

const trim_case trim_cases[] = {
    {"42\n", "42"},
    {"  42", "42"},
    {"\t Charging \r\n", "Charging"},
    {"", ""},
    {" \n\t\v\f\r", ""},
    {"Not charging", "Not charging"},  // inner blanks stay
    {"\xc2\xa0"
     "42\xc2\x85",
     "42"},  // U+00A0, U+0085
    {"\xe2\x80\xa8"
     "42\xe3\x80\x80",
     "42"},                                                    // U+2028, U+3000
    {"\xe1\x9a\x80\xe2\x80\x8a\xe2\x80\xaf\xe2\x81\x9f", ""},  // U+1680 U+200A U+202F U+205F
    {"\xe2\x80\x8b"
     "42",
     "\xe2\x80\x8b"
     "42"},                     // U+200B, ZERO WIDTH SPACE, is no White_Space
    {"\xc3\xa9 ", "\xc3\xa9"},  // a multi-byte character before the blank stays whole
    {"\xe2\x80\xa9", ""},       // U+2029 alone
    // Characters whose low bits alone are White_Space: U+0485 (U+0085), U+0420
    // (U+0020), U+A00A (U+200A), U+1200A (U+200A).
    {"\xd2\x85"
     "42\xd2\x85",
     "\xd2\x85"
     "42\xd2\x85"},
    {"\xd0\xa0 ", "\xd0\xa0"},
    {" \xea\x80\x8a", "\xea\x80\x8a"},
    {"\xf0\x92\x80\x8a", "\xf0\x92\x80\x8a"},
    // Lead byte E0 opens three bytes: read as two, U+0800 to U+083F would
    // decode as U+0020.
    {"\xe0\xa0\x80"
     "42",
     "\xe0\xa0\x80"
     "42"},
    {"\xe0\xa0\xbf 42 ", "\xe0\xa0\xbf 42"},
};

class Trimming : public testing::TestWithParam<trim_case> {};

TEST_P(Trimming, RemovesWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(trim_white_space(GetParam().text), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Table, Trimming, testing::ValuesIn(trim_cases));

struct repair_case {
  std::string_view bytes;
  std::string_view want;
};

// U+FFFD is EF BF BD.
const repair_case repair_cases[] = {
    {"", ""},
    {"MX Master", "MX Master"},
    {"\xc3\xa9\xf0\x9f\x94\x8b", "\xc3\xa9\xf0\x9f\x94\x8b"},  // valid text stays
    {"a\xff-", "a\xef\xbf\xbd-"},
    // One replacement for each byte that starts or continues no well-formed
    // sequence: a cut-off sequence gives one for each of its bytes.
    {"\xe2\x82(", "\xef\xbf\xbd\xef\xbf\xbd("},
    {"42\xe2\x80", "42\xef\xbf\xbd\xef\xbf\xbd"},
    {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong
    {"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate
    {"\x80\xc3\xa9", "\xef\xbf\xbd\xc3\xa9"},  // a character right after stays whole
    {std::string_view("\0", 1), std::string_view("\0", 1)},
};

class Utf8Repair : public testing::TestWithParam<repair_case> {};

TEST_P(Utf8Repair, ReplacesEachInvalidByte) {
  const std::string repaired = utf8_repaired(GetParam().bytes);
  EXPECT_EQ(repaired, GetParam().want);
  EXPECT_TRUE(is_valid_utf8(repaired));
}

INSTANTIATE_TEST_SUITE_P(Table, Utf8Repair, testing::ValuesIn(repair_cases));

TEST(FirstCodePoint, DecodesEachWidth) {
  EXPECT_EQ(first_code_point("a"), U'a');
  EXPECT_EQ(first_code_point("\xc2\x85x"), U'\x85');
  EXPECT_EQ(first_code_point("\xe2\x80\xa6"), U'\x2026');
  EXPECT_EQ(first_code_point("\xf0\x9f\x96\xb1"), U'\x1F5B1');
}

}  // namespace
