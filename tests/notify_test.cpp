// The notifier as qirsa starts it: its arguments, what it inherits, and that
// its fate never touches the monitor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.hpp"

namespace {

using namespace harness;
using testing::ElementsAre;

TEST(Notifier, GetsUrgencyAndValueForEachLevel) {
  fed_battery bat;
  process qirsa = bat.run({"0", "l100", "l20", "n10", "c5", "c0"});
  for (const char* reading : {"100\n", "20\n", "10\n", "5\n", "0\n"})
    ASSERT_TRUE(feed(qirsa, bat.capacity(), reading));
  ASSERT_TRUE(bat.wait_notifications(5));
  // Notifiers run side by side, so their log lines may come in any order.
  EXPECT_THAT(bat.notifications(), testing::UnorderedElementsAre("low 100", "low 20", "normal 10",
                                                                 "critical 5", "critical 0"));
}

/// The process's blocked signals as /proc/PID/status shows them.
std::string blocked_signals(pid_t pid) {
  for (const std::string& line : read_lines("/proc/" + std::to_string(pid) + "/status"))
    if (line.starts_with("SigBlk:\t")) return line.substr(8);
  return "?";
}

TEST(Notifier, InheritsDescriptors0To2GroupAndMaskAndNoIgnoredSignal) {
  fed_battery bat;
  launch how = bat.monitor({"0", "l20"});
  how.env.push_back("FAKE_NOTIFY_DETAIL=" + bat.detail().string());
  // A mask that differs from an emptied one, for the notifier to inherit.
  how.blocked = {SIGUSR1, SIGWINCH};
  process qirsa = start(how, bat.dir.path);
  ASSERT_TRUE(feed(qirsa, bat.capacity(), "20\n"));
  ASSERT_TRUE(bat.wait_notifications(1));
  // posix_spawn blocks every signal in qirsa until the notifier has started,
  // and a loaded machine may run the notifier before qirsa restores its mask.
  std::string blocked;
  EXPECT_TRUE(wait_until([&] {
    return (blocked = blocked_signals(qirsa.pid)) == "0000000008000200";
  })) << "qirsa's mask stayed "
      << blocked;
  EXPECT_EQ(read_text(bat.detail()), "fds=0,1,2 sigpipe=default sigxfsz=default pgid=" +
                                         std::to_string(::getpgid(qirsa.pid)) +
                                         " sigblk=0000000008000200\n");
}

struct unstartable_case {
  std::string name;
  bool make_file;  // a notify-send that is there but not executable
  std::string_view cause;
};

class UnstartableNotifier : public testing::TestWithParam<unstartable_case> {};

TEST_P(UnstartableNotifier, EndsTheMonitorWithTheSystemsError) {
  fed_battery bat;
  const fs::path bin = bat.dir.path / "bin";
  fs::create_directory(bin);
  if (GetParam().make_file) {
    write_file(bin / "notify-send", "#!/bin/sh\n");
    ::chmod((bin / "notify-send").c_str(), 0644);
  }
  launch how = bat.monitor({"0", "c5"});
  how.path = bin.string();
  process qirsa = start(how, bat.dir.path);
  ASSERT_TRUE(feed(qirsa, bat.capacity(), "5\n"));
  ASSERT_TRUE(qirsa.wait_exit());
  EXPECT_EQ(qirsa.exit_code(), 101);
  EXPECT_EQ(split(qirsa.err_text(), '\n').at(1),
            "Couldn't send notification: " + std::string(GetParam().cause));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnstartableNotifier,
    testing::Values(
        unstartable_case{"Missing", false,
                         R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
        unstartable_case{
            "NotExecutable", true,
            R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"}),
    [](const auto& info) { return info.param.name; });

TEST(Notifier, ThatFailsOrHangsLeavesTheMonitorGoingOn) {
  for (const std::string mode : {"fail", "hang"}) {
    fed_battery bat;
    process qirsa = bat.run({"0", "l20", "c5"}, {"FAKE_NOTIFY_MODE=" + mode});
    ASSERT_TRUE(feed(qirsa, bat.capacity(), "20\n")) << mode;
    ASSERT_TRUE(bat.wait_notifications(1)) << mode;
    // The next notification comes while the first notifier has failed or still hangs.
    ASSERT_TRUE(feed(qirsa, bat.capacity(), "5\n")) << mode;
    ASSERT_TRUE(bat.wait_notifications(2)) << mode;
    ASSERT_TRUE(feed(qirsa, bat.capacity(), "5\n")) << mode;
    EXPECT_FALSE(qirsa.status) << mode;
    EXPECT_THAT(bat.notifications(), ElementsAre("low 20", "critical 5")) << mode;
  }
}

TEST(Notifier, ThatEndedIsCollected) {
  fed_battery bat;
  process qirsa = bat.run({"0", "l30", "l20", "n10", "c5"});
  for (const char* reading : {"30\n", "20\n", "10\n", "5\n"})
    ASSERT_TRUE(feed(qirsa, bat.capacity(), reading));
  ASSERT_TRUE(bat.wait_notifications(4));
  // Each pass collects what has ended by then; keep the passes coming until
  // every notifier has ended and none is left as a zombie.
  EXPECT_TRUE(wait_until([&] {
    return feed(qirsa, bat.capacity(), "5\n") && child_states(qirsa.pid).empty();
  })) << "children: "
      << child_states(qirsa.pid);
}

}  // namespace
