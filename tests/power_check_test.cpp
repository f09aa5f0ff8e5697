// What qirsa-power-check says, as tables: the unit's state, the action it
// would take now and why not each one before it; and the swap's figures as
// /proc gives them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "report.hpp"

namespace {

// facts goes in and lines is the whole report expected from it, in order, so a line too many fails
// as well as a missing one.
struct report_case {
  std::string name;
  check_facts facts;
  std::vector<std::string> lines;
};

// GoogleTest finds this by the argument's type and prints the case's name instead of the bytes of
// the struct.
void PrintTo(const report_case& c, std::ostream* os) {
  *os << c.name;
}

// Of the settings, the report shows the floor, 3 %, and the grace, 60 s.
const unit_view enabled{"enabled", "active", power_settings{30, 3, 60, action::hibernate}, {}};
const std::string no_device =
    "no resume device for the next start: no resume= on the kernel's command line, no RESUME "
    "for initramfs-tools";
// The figures are in KiB, so 400 * 1024 is reported as 400 MiB. small_swap has less free than the
// 900 MiB in use, and room has more.
const swap_view no_swap{false, 0, 0};
const swap_view small_swap{true, 400 * 1024, 900 * 1024};
const swap_view room{true, 2048 * 1024, 900 * 1024};

// A swap's shortcomings are added only where the reason is logind's own answer. NoSwap therefore
// ends in ": no swap", while the timeout in UnansweredWithoutSwap stands alone despite the same
// swap. With enough room, logind's "no" gets no addition either. Where the unit gives no settings,
// the report still speaks of 3 % and 60 s. With no action left, it asks for the charger and names
// who holds the machine back.
const report_case report_cases[] = {
    {"Hibernates",
     {enabled, {action::hibernate, {}}, room, {}},
     {"qirsa-power.service is enabled and active.",
      "At 3 % on battery it would hibernate now, 60 s after its last chance."}},
    {"NoSwap",
     {enabled,
      {action::suspend,
       {{action::hibernate, "logind answers na", passed_for::logind_answer},
        {action::hybrid_sleep, "logind answers na", passed_for::logind_answer}}},
      no_swap,
      {}},
     {"qirsa-power.service is enabled and active.",
      "At 3 % on battery it would suspend now, 60 s after its last chance.",
      "Not hibernating: logind answers na: no swap.",
      "Not going into hybrid sleep: logind answers na: no swap."}},
    {"SwapTooSmall",
     {enabled,
      {action::suspend, {{action::hibernate, "logind answers na", passed_for::logind_answer}}},
      small_swap,
      {}},
     {"qirsa-power.service is enabled and active.",
      "At 3 % on battery it would suspend now, 60 s after its last chance.",
      "Not hibernating: logind answers na: swap smaller than the memory in use (400 MiB free, "
      "900 MiB in use)."}},
    // The swap explains logind's refusal, not a question that went unanswered.
    {"UnansweredWithoutSwap",
     {enabled,
      {action::suspend, {{action::hibernate, "Connection timed out", passed_for::no_answer}}},
      no_swap,
      {}},
     {"qirsa-power.service is enabled and active.",
      "At 3 % on battery it would suspend now, 60 s after its last chance.",
      "Not hibernating: Connection timed out."}},
    {"NoResumeDevice",
     {enabled,
      {action::suspend,
       {{action::hibernate, no_device, passed_for::unrestorable},
        {action::hybrid_sleep, no_device, passed_for::unrestorable}}},
      room,
      {}},
     {"qirsa-power.service is enabled and active.",
      "At 3 % on battery it would suspend now, 60 s after its last chance.",
      "Not hibernating: " + no_device + ".", "Not going into hybrid sleep: " + no_device + "."}},
    {"BlockedAndDisabled",
     {{"disabled", "inactive", std::nullopt, {}},
      {std::nullopt,
       {{action::hibernate, "logind answers no", passed_for::logind_answer},
        {action::hybrid_sleep, "logind answers no", passed_for::logind_answer},
        {action::suspend, "logind answers challenge", passed_for::logind_answer}}},
      room,
      {"firefox (Playing video)"}},
     {"qirsa-power.service is disabled: nothing acts until systemctl --user enable --now "
      "qirsa-power.service.",
      "At 3 % on battery it would act on nothing now, and ask for the charger instead.",
      "Not hibernating: logind answers no.", "Not going into hybrid sleep: logind answers no.",
      "Not suspending: logind answers challenge.", "Held back by firefox (Playing video)."}},
    {"OwnSettingsAndNoManager",
     {{"", "", std::nullopt, "no session bus"}, {action::poweroff, {}}, room, {}},
     {"qirsa-power.service is not known to your user manager: no session bus.",
      "At 3 % on battery it would power off now, 60 s after its last chance."}},
};

class Report : public testing::TestWithParam<report_case> {};

// The facts are plain values, so no bus, unit or /proc is needed to try every wording.
TEST_P(Report, SaysWhatWouldHappenAndWhyNotTheOthers) {
  EXPECT_EQ(report_lines(GetParam().facts), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Table, Report, testing::ValuesIn(report_cases),
                         [](const auto& info) { return info.param.name; });

TEST(Report, SaysTheUnitsOwnSettings) {
  check_facts f{enabled, {action::suspend, {}}, room, {}};
  f.unit.settings = power_settings{2, 5, 20, action::suspend};
  EXPECT_EQ(report_lines(f)[1],
            "At 5 % on battery it would suspend now, 20 s after its last chance.");
}

// Free space is size less used, row by row: 393212 - 1024 = 392188 for the file and 614396 - 0 for
// the partition. The larger one counts, not the sum of 1006584. The memory in use comes from
// Active(anon), not from MemTotal.
TEST(Swap, ReadsTheMostFreeInOneAreaAndTheMemoryInUse) {
  const std::string swaps =
      "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n"
      "/swapfile                               file\t\t393212\t\t1024\t\t-2\n"
      "/dev/vdc                                partition\t614396\t\t0\t\t-3\n";
  const std::string meminfo = "MemTotal:         765196 kB\nActive(anon):      92240 kB\n";
  const swap_view v = read_swap(swaps, meminfo);
  EXPECT_TRUE(v.any);
  EXPECT_EQ(v.most_free_kib, 614396u);
  EXPECT_EQ(v.in_use_kib, 92240u);
  // A heading without rows means that there is no swap, and so does an empty text.
  EXPECT_FALSE(read_swap("Filename\tType\tSize\tUsed\tPriority\n", meminfo).any);
  EXPECT_FALSE(read_swap("", "").any);
}

}  // namespace
