/*
 * Checks that read_threshold splits a word after its first byte into a level and a value from 0 to
 * 255, or reports why it cannot. Each table drives one parameterized test: accepted words must
 * yield the variant's threshold, refused ones its threshold_fault with the exact texts.
 */
#include "threshold.hpp"

#include <gtest/gtest.h>

namespace {

struct accepted_case {
  std::string_view word;
  std::uint8_t value;
  std::string_view level;
};

// A plus sign or a leading zero is allowed, so l+20 and l020 both give 20. The bound is eight bits
// and not 100 percent: l255 passes.
const accepted_case accepted_cases[] = {
    {"l20", 20, "l"},  {"n10", 10, "n"}, {"c5", 5, "c"},     {"l+20", 20, "l"},
    {"l020", 20, "l"}, {"c0", 0, "c"},   {"l255", 255, "l"}, {"n200", 200, "n"},
};

class ThresholdAccepted : public testing::TestWithParam<accepted_case> {};

TEST_P(ThresholdAccepted, GivesValueAndLevel) {
  const auto read = read_threshold(GetParam().word);
  // Ends the test on a fault, where std::get would throw.
  ASSERT_TRUE(std::holds_alternative<threshold>(read)) << GetParam().word;
  EXPECT_EQ(std::get<threshold>(read).value, GetParam().value);
  EXPECT_EQ(std::get<threshold>(read).level, GetParam().level);
}

INSTANTIATE_TEST_SUITE_P(Table, ThresholdAccepted, testing::ValuesIn(accepted_cases));

struct refused_case {
  std::string_view word;
  std::string_view message;
  std::optional<std::string_view> cause;
};

// The first byte is taken as the level whatever it is: 20 fails on level 2, ll5 on value l5. Some
// literals are split because a hex escape would swallow the digits after it.
const refused_case refused_cases[] = {
    {"", R"(Threshold word "" cannot be split at byte index 1: it is empty)", std::nullopt},
    {"\xc3\xa9"
     "20",
     "Threshold word \"\xc3\xa9"
     "20\" cannot be split at byte index 1: it falls inside "
     "'\xc3\xa9' (bytes 0..2)",
     std::nullopt},
    {"\xe2\x82\xac",
     "Threshold word \"\xe2\x82\xac\" cannot be split at byte index 1: it falls inside "
     "'\xe2\x82\xac' (bytes 0..3)",
     std::nullopt},
    {"L20", "Unknown notification level", std::nullopt},
    {"x20", "Unknown notification level", std::nullopt},
    {"20", "Unknown notification level", std::nullopt},
    {" l20", "Unknown notification level", std::nullopt},
    {"l", "Invalid battery value", "ParseIntError { kind: Empty }"},
    {"l256", "Invalid battery value", "ParseIntError { kind: PosOverflow }"},
    {"l-5", "Invalid battery value", "ParseIntError { kind: InvalidDigit }"},
    {"l 5", "Invalid battery value", "ParseIntError { kind: InvalidDigit }"},
    {"ll5", "Invalid battery value", "ParseIntError { kind: InvalidDigit }"},
    {"l\xc3\xa9", "Invalid battery value", "ParseIntError { kind: InvalidDigit }"},
};

class ThresholdRefused : public testing::TestWithParam<refused_case> {};

TEST_P(ThresholdRefused, NamesMessageAndCause) {
  const auto read = read_threshold(GetParam().word);
  ASSERT_TRUE(std::holds_alternative<threshold_fault>(read)) << GetParam().word;
  const threshold_fault& fault = std::get<threshold_fault>(read);
  EXPECT_EQ(fault.message, GetParam().message);
  // A nullopt row also requires that no cause is given.
  EXPECT_EQ(fault.cause, GetParam().cause);
}

INSTANTIATE_TEST_SUITE_P(Table, ThresholdRefused, testing::ValuesIn(refused_cases));

}  // namespace
