// The report's position and closing line, how the report behaves when standard
// error is closed, has lost its reader or is past the file size limit, and the
// repair of closed standard descriptors.
#include <fcntl.h>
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
  for (const int fd : {0, 1, 2}) {
    EXPECT_EQ(descriptor_target(qirsa.pid, fd), "/dev/null") << fd;
    EXPECT_EQ(descriptor_flags(qirsa.pid, fd) & O_ACCMODE, O_RDWR) << fd;
  }
  ASSERT_TRUE(feed(qirsa, bat.capacity(), "fifty\n"));
  ASSERT_TRUE(qirsa.wait_exit());
  EXPECT_EQ(qirsa.exit_code(), 101);
}

TEST(ClosedStandardDescriptors, AreRepairedOneByOneWherePollCannotLook) {
#if defined(QIRSA_SANITIZED)
  GTEST_SKIP() << "the sanitizer runtime needs descriptors past a limit of 2 before qirsa "
                  "starts; the plain build runs this";
#endif
  // Below three open files allowed, poll refuses to look at 0-2 (EINVAL).
  const battery bat;
  write_file(bat.capacity(), "50\n");
  write_file(bat.status(), "Discharging\n");
  launch how = bat.monitor({"1", "l20"});
  how.closed = {0};
  how.open_files_limit = 2;
  process qirsa = start(how, bat.dir.path);
  ASSERT_TRUE(qirsa.wait_exit()) << "descriptor 0: " << descriptor_target(qirsa.pid, 0);
  // With 0 repaired, the capacity file would need descriptor 3, past the limit.
  EXPECT_EQ(qirsa.exit_code(), 101);
  EXPECT_EQ(
      split(qirsa.err_text(), '\n').at(1),
      R"(Could't open file: Os { code: 24, kind: Uncategorized, message: "Too many open files" })");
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

TEST(StandardErrorPastTheFileSizeLimit, EndsWithStatus101AndNoSigxfszDeath) {
  const temp_dir dir;
  process qirsa = run({.args = too_few, .file_size_limit = 16}, dir);
  EXPECT_FALSE(WIFSIGNALED(*qirsa.status)) << "signal " << WTERMSIG(*qirsa.status);
  EXPECT_EQ(qirsa.exit_code(), 101);
  // Written up to the limit; the rest is given up quietly.
  EXPECT_EQ(qirsa.err_text(), "thread 'main' pa");
}

struct position_case {
  std::string name;
  std::vector<std::string> words;       // after the battery id, where there is a battery
  std::optional<std::string> capacity;  // the battery's capacity file; "/" for a directory
  std::string file, call;
};

const position_case position_cases[] = {
    {"TooFewArguments", {"BAT0"}, std::nullopt, "src/qirsa/main.cpp", "fatal"},
    {"InvalidSleepValue", {"BAT0", "5s"}, std::nullopt, "src/qirsa/main.cpp", "parse_or_fatal"},
    {"UnknownLevel", {"BAT0", "60", "x20"}, std::nullopt, "src/qirsa/main.cpp", "fatal"},
    {"WordNotUtf8", {"BAT0", "6\xff"}, std::nullopt, "src/qirsa/main.cpp", "fatal"},
    {"NoDevice", {"qirsa-no-such-battery", "60"}, std::nullopt, "src/common/reader.cpp", "fatal"},
    {"CapacityIsADirectory", {"1"}, "/", "src/common/reader.cpp", "fatal"},
    {"CapacityNotUtf8", {"1"}, "5\xff\n", "src/common/reader.cpp", "fatal"},
    {"CapacityTooLarge", {"1"}, std::string(64 * 1024 + 1, '5'), "src/common/reader.cpp", "fatal"},
    {"CapacityNotANumber", {"1"}, "fifty\n", "src/qirsa/main.cpp", "parse_or_fatal"},
    {"NoNotifier", {"1", "c5"}, "5\n", "src/common/sender.cpp", "check_spawn"},
};

class Position : public testing::TestWithParam<position_case> {};

TEST_P(Position, NamesTheLineAndColumnOfTheRaisingCall) {
  const position_case& c = GetParam();
  const battery bat;
  launch how{.args = c.words};
  if (c.capacity) {
    how = bat.monitor(c.words);
    how.path = (bat.dir.path / "no-notifier").string();
    if (*c.capacity == "/") {
      fs::create_directory(bat.capacity());
    } else {
      write_file(bat.capacity(), *c.capacity);
    }
    write_file(bat.status(), "Discharging\n");
  }
  const process qirsa = run(how, bat.dir);
  ASSERT_EQ(qirsa.exit_code(), 101);
  const std::string first_line = split(qirsa.err_text(), '\n').at(0);
  EXPECT_THAT(first_line, testing::StartsWith("thread 'main' panicked at " + c.file + ':'));
  EXPECT_EQ(call_at_position(first_line), c.call) << first_line;
}

INSTANTIATE_TEST_SUITE_P(Table, Position, testing::ValuesIn(position_cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
