#include "reader.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "harness.hpp"

namespace {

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
  long_text[4095] = 'b';
  long_text[4096] = 'c';
  write_file(dir.path / "long", long_text + "\n");
  EXPECT_EQ(read_file(dir.path / "long"), long_text);
}

struct content_case {
  std::string_view content;
  std::string_view want;
};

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
