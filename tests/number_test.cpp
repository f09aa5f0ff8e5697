/*
 * Runs the decimal parser over a table of texts, each with an upper bound and the value or error
 * it must give. The table drives parse_unsigned, which takes the bound as an argument; a last test
 * checks that parse_number takes bound and result width from its template argument. Both return a
 * variant, so an error can't pass for a number.
 */
#include "number.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace {

struct number_case {
  std::string_view text;
  std::uint64_t max;
  std::variant<std::uint64_t, parse_error> want;
};

constexpr std::uint64_t u8_max = 255;
// The text one above this must be caught before the arithmetic wraps round to 0.
constexpr std::uint64_t u64_max = 18446744073709551615ULL;

// The first fault in reading order decides: 255x still fits at 255, so its x is the fault, while
// 999x has passed 255 before its x is reached. A lone plus sign counts as a bad digit, not as
// empty text.
const number_case number_cases[] = {
    {"0", u8_max, 0u},
    {"20", u8_max, 20u},
    {"+20", u8_max, 20u},
    {"020", u8_max, 20u},
    {"000000000000000000000000255", u8_max, 255u},
    {"255", u8_max, 255u},
    {"256", u8_max, parse_error::pos_overflow},
    {"2551", u8_max, parse_error::pos_overflow},
    {"255x", u8_max, parse_error::invalid_digit},
    {"999x", u8_max, parse_error::pos_overflow},  // overflows at the third digit
    {"x999", u8_max, parse_error::invalid_digit},
    {"", u8_max, parse_error::empty},
    {"+", u8_max, parse_error::invalid_digit},
    {"++5", u8_max, parse_error::invalid_digit},
    {"-5", u8_max, parse_error::invalid_digit},
    {"-0", u8_max, parse_error::invalid_digit},
    {" 5", u8_max, parse_error::invalid_digit},
    {"5 ", u8_max, parse_error::invalid_digit},
    {"5\n", u8_max, parse_error::invalid_digit},
    {"5%", u8_max, parse_error::invalid_digit},
    {"0x10", u8_max, parse_error::invalid_digit},
    {"\xd9\xa5", u8_max, parse_error::invalid_digit},  // ARABIC-INDIC DIGIT FIVE is no digit here
    {"18446744073709551615", u64_max, u64_max},
    {"+018446744073709551615", u64_max, u64_max},
    {"18446744073709551616", u64_max, parse_error::pos_overflow},
    {"99999999999999999999", u64_max, parse_error::pos_overflow},
    {"5s", u64_max, parse_error::invalid_digit},
};

class NumberSyntax : public testing::TestWithParam<number_case> {};

TEST_P(NumberSyntax, ParsesOrNamesTheFirstFault) {
  const number_case& c = GetParam();
  EXPECT_EQ(parse_unsigned(c.text, c.max), c.want) << "text: \"" << c.text << '"';
}

INSTANTIATE_TEST_SUITE_P(Table, NumberSyntax, testing::ValuesIn(number_cases));

TEST(NumberSyntax, ParseNumberKeepsTheWidthOfItsType) {
  // The outer parentheses keep the macro from splitting its argument at the template's comma.
  EXPECT_EQ(parse_number<std::uint8_t>("255"),
            (std::variant<std::uint8_t, parse_error>(std::uint8_t{255})));
  EXPECT_EQ(parse_number<std::uint8_t>("256"),
            (std::variant<std::uint8_t, parse_error>(parse_error::pos_overflow)));
  EXPECT_EQ(parse_number<std::uint64_t>("18446744073709551615"),
            (std::variant<std::uint64_t, parse_error>(u64_max)));
}

}  // namespace
