// start-batteries on a directory of power supplies, with a stand-in systemctl
// that logs its arguments: the instances it starts, and its failures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "harness.hpp"

namespace {

using namespace harness;
using testing::ElementsAre;
using testing::IsEmpty;

/// Power supplies in a temporary directory, and a systemctl that logs.
struct supplies {
  temp_dir dir;
  fs::path root() const { return dir.path / "power_supply"; }
  fs::path bin() const { return dir.path / "bin"; }
  fs::path log() const { return dir.path / "systemctl.log"; }
  supplies() {
    fs::create_directories(root());
    fs::create_directories(bin());
    fs::create_symlink(fs::path(FAKE_NOTIFY_DIR) / "notify-send", bin() / "systemctl");
  }
  void add(const std::string& name, bool capacity) const {
    fs::create_directory(root() / name);
    if (capacity) write_file(root() / name / "capacity", "50\n");
  }
  process run(std::vector<std::string> args) const {
    launch how{.binary = START_BATTERIES_BINARY, .args = std::move(args)};
    how.path = bin().string();
    how.env = {"FAKE_NOTIFY_LOG=" + log().string()};
    return start(how, dir.path);
  }
  // One line for each call, its arguments separated by tabs. The failure tests count on an empty
  // list where no log was written.
  std::vector<std::string> calls() const { return read_lines(log()); }
};

TEST(StartBatteries, StartsEveryPowerSupplyWithACapacityInOneCall) {
  supplies bed;
  bed.add("BAT0", true);
  bed.add("hid-aa:bb:cc:dd:ee:ff-battery", true);
  bed.add("AC", false);
  // Has a capacity as well, yet must be missing from the call; unlike the two names above, it
  // contains a blank.
  bed.add("hid-x sys-subsystem-power_supply-devices-BAT0-battery", true);
  // A plain file among the directories must be passed over without a failure.
  write_file(bed.root() / "stray", "");
  process run = bed.run({bed.root().string()});
  ASSERT_TRUE(run.wait_exit());
  EXPECT_EQ(run.exit_code(), 0) << run.err_text();
  // The two literals join into one string, so this is a single call. The order of the units is
  // fixed too, and the colons in the name stay as they are.
  EXPECT_THAT(bed.calls(), ElementsAre("--user\t--no-block\tstart\tqirsa@BAT0.service\t"
                                       "qirsa@hid-aa:bb:cc:dd:ee:ff-battery.service"));
}

TEST(StartBatteries, CallsNothingWithoutABattery) {
  supplies bed;
  bed.add("AC", false);
  process run = bed.run({bed.root().string()});
  ASSERT_TRUE(run.wait_exit());
  EXPECT_EQ(run.exit_code(), 0) << run.err_text();
  // A missing log shows that systemctl was not run at all, not even with an empty list of units.
  EXPECT_FALSE(fs::exists(bed.log()));
}

struct failure_case {
  std::string name;
  bool systemctl;  // whether the stand-in is on PATH
  // "ROOT" stands for the test's own directory, whose path is not known yet when the table is
  // built.
  std::vector<std::string> args;
  std::string message;
};

class StartBatteriesFailure : public testing::TestWithParam<failure_case> {};

TEST_P(StartBatteriesFailure, EndsWithItsReport) {
  supplies bed;
  bed.add("BAT0", true);
  // Removes only the link; the fake it points to stays for the other tests.
  if (!GetParam().systemctl) fs::remove(bed.bin() / "systemctl");
  std::vector<std::string> args;
  for (const std::string& arg : GetParam().args)
    args.push_back(arg == "ROOT" ? bed.root().string() : arg);
  process run = bed.run(args);
  ASSERT_TRUE(run.wait_exit());
  EXPECT_EQ(run.exit_code(), 101);
  const std::vector<std::string> lines = split(run.err_text(), '\n');
  // Ends the test here if the report is too short, since the checks below index the first two
  // lines.
  ASSERT_GE(lines.size(), 2u) << run.err_text();
  EXPECT_THAT(lines[0],
              testing::StartsWith("thread 'main' panicked at src/helpers/start_batteries.cpp:"));
  EXPECT_EQ(lines[1], GetParam().message);
  // No failure may come after a start has already been requested.
  EXPECT_THAT(bed.calls(), IsEmpty());
}

// Each case breaks one thing and leaves the rest in order: "TwoWords" has a usable directory and
// systemctl, so only the extra argument can cause its message.
const failure_case failure_cases[] = {
    {"NoDirectory",
     true,
     {"/nonexistent"},
     R"(Couldn't list the power supplies: Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
    {"NoSystemctl",
     false,
     {"ROOT"},
     R"(Couldn't start systemctl: Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
    {"TwoWords", true, {"ROOT", "more"}, "Usage: start-batteries [DIRECTORY]"},
};

INSTANTIATE_TEST_SUITE_P(Failures, StartBatteriesFailure, testing::ValuesIn(failure_cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
