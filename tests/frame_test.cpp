// The report's closing line, and how the report behaves when standard error is
// closed or has lost its reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.hpp"

namespace {

using namespace harness;

const std::vector<std::string> too_few = {"BAT0"};

process run(launch how, const temp_dir& dir) {
  process qirsa = start(how, dir.path);
  EXPECT_TRUE(qirsa.wait_exit());
  return qirsa;
}

TEST(Backtrace, TakesThePlaceOfTheClosingLineWhenAskedFor) {
  const temp_dir dir;
  const process qirsa = run({.args = too_few, .env = {"QIRSA_BACKTRACE=1"}}, dir);
  EXPECT_EQ(qirsa.exit_code(), 101);
  const std::vector<std::string> lines = split(qirsa.err_text(), '\n');
  ASSERT_GT(lines.size(), 3u);
  EXPECT_EQ(lines[1], "Too few arguments, provide battery id and values with warning levels");
  EXPECT_EQ(lines[2], "stack backtrace:");
  EXPECT_THAT(qirsa.err_text(), testing::Not(testing::HasSubstr("note:")));
}

TEST(Backtrace, StaysOffForZeroAndForAnEmptyValue) {
  for (const std::string setting : {"QIRSA_BACKTRACE=0", "QIRSA_BACKTRACE="}) {
    const temp_dir dir;
    const process qirsa = run({.args = too_few, .env = {setting}}, dir);
    EXPECT_THAT(qirsa.err_text(),
                testing::EndsWith("\nnote: run with QIRSA_BACKTRACE=1 to display a backtrace\n"))
        << setting;
  }
}

TEST(ClosedStandardError, StillEndsWithStatus101) {
  const temp_dir dir;
  const process qirsa = run({.args = too_few, .closed = {2}}, dir);
  EXPECT_EQ(qirsa.exit_code(), 101);
}

TEST(ClosedStandardDescriptors, AreFilledWithDevNullBeforeAnyFileIsOpened) {
  const fed_battery bat;
  launch how = bat.monitor({"0"});
  how.closed = {0, 1, 2};
  process qirsa = start(how, bat.dir.path);
  ASSERT_TRUE(feed(qirsa, bat.capacity(), "50\n"));
  // Between passes qirsa holds nothing open but 0-2, so the capacity file had
  // to take another number than 0-2 for these to be /dev/null still.
  for (const int fd : {0, 1, 2}) EXPECT_EQ(descriptor_target(qirsa.pid, fd), "/dev/null") << fd;
  ASSERT_TRUE(feed(qirsa, bat.capacity(), "fifty\n"));
  ASSERT_TRUE(qirsa.wait_exit());
  EXPECT_EQ(qirsa.exit_code(), 101);
}

TEST(StandardErrorWithoutReader, EndsWithStatus101AndNoSigpipeDeath) {
  const temp_dir dir;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);  // the reader is gone before qirsa writes
  process qirsa = start({.args = too_few, .stderr_fd = ends[1]}, dir.path);
  ::close(ends[1]);
  ASSERT_TRUE(qirsa.wait_exit());
  EXPECT_FALSE(WIFSIGNALED(*qirsa.status)) << "signal " << WTERMSIG(*qirsa.status);
  EXPECT_EQ(qirsa.exit_code(), 101);
}

}  // namespace
