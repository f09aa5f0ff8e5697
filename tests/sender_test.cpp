/*
 * Checks the arguments built for the notifier from a level letter and a capacity, and that notify
 * ends the process with code 101 when PATH leads to no notifier. The second check changes PATH,
 * which stays within the death test's child.
 */
#include "sender.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using testing::ElementsAre;

struct arguments_case {
  std::string_view level;
  std::uint8_t capacity;
  std::string_view urgency;
  std::string_view text;
};

// A std::uint8_t streams as a character, so the capacity has to be turned into digits on purpose.
// 255 shows that values above 100 are passed on unchanged.
const arguments_case arguments_cases[] = {
    {"l", 20, "low", "Remaining battery capacity: 20"},
    {"n", 10, "normal", "Remaining battery capacity: 10"},
    {"c", 5, "critical", "Remaining battery capacity: 5"},
    {"c", 0, "critical", "Remaining battery capacity: 0"},
    {"l", 100, "low", "Remaining battery capacity: 100"},
    {"n", 255, "normal", "Remaining battery capacity: 255"},
};

class NotifyArguments : public testing::TestWithParam<arguments_case> {};

TEST_P(NotifyArguments, AreTheSixInTheirOrder) {
  const arguments_case& c = GetParam();
  EXPECT_THAT(notify_arguments(c.level, c.capacity),
              ElementsAre("--app-name=qirsa", "--category=device", "--icon=battery-low-symbolic",
                          "-u", c.urgency, c.text));
}

INSTANTIATE_TEST_SUITE_P(Table, NotifyArguments, testing::ValuesIn(arguments_cases));

TEST(NotifyDeathTest, EndsWhenTheNotifierIsNotOnThePath) {
  EXPECT_EXIT(
      {
        ::setenv("PATH", "/nonexistent-qirsa-dir", 1);
        notify("c", 5);
      },
      testing::ExitedWithCode(101),
      testing::HasSubstr("\nCouldn't send notification: Os { code: 2, kind: NotFound, message: "
                         "\"No such file or directory\" }\n"));
}

}  // namespace
