/*
 * Checks read_file on real files: one in /proc, plain files written to a fresh temporary
 * directory, and a symbolic link to a device. The plain tests compare the returned text, trimmed
 * at both ends, for contents of up to 64 KiB. The death test reads in a child process under a
 * lowered memory limit and expects exit code 101 with a report on standard error.
 */
#include "reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>

#include "harness.hpp"

namespace {

namespace fs = std::filesystem;
using harness::temp_dir;
using harness::write_file;

TEST(ReadFile, ReadsAProcFileWhoseReportedSizeIsZero) {
  // /proc reports 0 bytes for its files: a reader trusting the size gets nothing.
  const std::string status = read_file("/proc/self/status");
  EXPECT_THAT(status, testing::StartsWith("Name:"));
  EXPECT_THAT(status, testing::HasSubstr("\nSigIgn:"));
}

TEST(ReadFile, ReadsPastItsBuffer) {
  const temp_dir dir;
  std::string long_text(10000, 'a');
  // The two marks sit on either side of offset 4096, so a byte lost, repeated or swapped there
  // changes the text; equal letters would hide a swap.
  long_text[4095] = 'b';
  long_text[4096] = 'c';
  write_file(dir.path / "long", long_text + "\n");
  EXPECT_EQ(read_file(dir.path / "long"), long_text);
}

TEST(ReadFile, ReadsAWholeLargestPage) {
  const temp_dir dir;
  const std::string page(64 * 1024, '5');
  write_file(dir.path / "page", page);
  EXPECT_EQ(read_file(dir.path / "page"), page);
}

/// Gives the process little more memory than it holds, so that a reader
/// without a bound fails at once instead of filling the machine's memory.
void limit_memory() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmSize:")) {
      // VmSize is given in kB: substr(7) drops the label, stoull skips the blanks and stops before
      // the unit. With 10000 kB the limit is 10240000 + 268435456 = 278675456 bytes.
      const rlim_t size = std::stoull(line.substr(7)) * 1024 + (256 << 20);
      const rlimit limit{size, size};
      ::setrlimit(RLIMIT_AS, &limit);
    }
}

struct too_large_case {
  std::string name;
  std::string content;
  std::string link_to;  // the file is a symbolic link to this, where set
};

const too_large_case too_large_cases[] = {
    {"NeverEnding", "", "/dev/zero"},
    {"AByteOverTheLargestPage", std::string(64 * 1024 + 1, '5'), ""},
};

class ReadFileDeathTest : public testing::TestWithParam<too_large_case> {};

TEST_P(ReadFileDeathTest, EndsPastTheLargestPage) {
  const temp_dir dir;
  const fs::path file = dir.path / "capacity";
  if (GetParam().link_to.empty()) {
    write_file(file, GetParam().content);
  } else {
    fs::create_symlink(GetParam().link_to, file);
  }
  // The statement runs in a child process, so neither the lowered limit nor the exit reaches the
  // other tests.
  EXPECT_EXIT(
      {
        limit_memory();
        read_file(file);
      },
      testing::ExitedWithCode(101),
      testing::ContainsRegex("panicked at src/common/reader.cpp:[0-9]+:[0-9]+:\n"
                             "Couldn't read file: Os \\{ code: 27, kind: FileTooLarge, message: "
                             "\"File too large\" \\}\n"));
}

INSTANTIATE_TEST_SUITE_P(Table, ReadFileDeathTest, testing::ValuesIn(too_large_cases),
                         [](const auto& info) { return info.param.name; });

struct content_case {
  std::string_view content;
  std::string_view want;
};

// Blanks inside the text stay. The last case has U+3000 in front and U+00A0 behind; its literal is
// split because "50" would otherwise be read as more digits of the hex escape.
const content_case content_cases[] = {
    {"42\n", "42"},
    {"", ""},
    {" \n\t \n", ""},
    {"  Discharging\n", "Discharging"},
    {"Not charging\n", "Not charging"},
    {"\xe3\x80\x80"
     "50\xc2\xa0\n",
     "50"},
};

class ReadFileContent : public testing::TestWithParam<content_case> {};

TEST_P(ReadFileContent, IsTrimmed) {
  const temp_dir dir;
  write_file(dir.path / "attribute", GetParam().content);
  EXPECT_EQ(read_file(dir.path / "attribute"), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadFileContent, testing::ValuesIn(content_cases));

}  // namespace
