// Bad command lines end qirsa with its report and status 101, before any file is read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "harness.hpp"

namespace {

using namespace harness;

// One run of the program: the words after its name, and the line of the report that tells this
// failure from the others.
struct bad_line {
  std::vector<std::string> args;
  std::string_view second_line;
  // Replaces the program's own name, which is word 0 and is checked for valid UTF-8 too. The
  // default lets the other rows leave it out.
  std::optional<std::string> program_name = std::nullopt;
};

// Some rows hold two faults to fix the order of the checks: "BAT\xff" is reported before the sleep
// value 5s, and 5s before the threshold x20. The numeric limits are met just past their ends:
// 18446744073709551616 is 2 to the 64th, and 256 is one above a byte. Literals are broken after a
// hex escape because the escape would otherwise swallow the digits that follow. The bytes c0 b0
// are an overlong form of "0", and ed a0 80 encodes a surrogate; UTF-8 forbids both.
const bad_line bad_lines[] = {
    {{}, "Too few arguments, provide battery id and values with warning levels"},
    {{"BAT0"}, "Too few arguments, provide battery id and values with warning levels"},
    {{"BAT0", "5s"}, "Invalid sleep value: ParseIntError { kind: InvalidDigit }"},
    {{"BAT0", ""}, "Invalid sleep value: ParseIntError { kind: Empty }"},
    {{"BAT0", "-1"}, "Invalid sleep value: ParseIntError { kind: InvalidDigit }"},
    {{"BAT0", "+"}, "Invalid sleep value: ParseIntError { kind: InvalidDigit }"},
    {{"BAT0", " 60"}, "Invalid sleep value: ParseIntError { kind: InvalidDigit }"},
    {{"BAT0", "18446744073709551616"}, "Invalid sleep value: ParseIntError { kind: PosOverflow }"},
    {{"BAT0", "5s", "x20", "l999"}, "Invalid sleep value: ParseIntError { kind: InvalidDigit }"},
    {{"BAT0", "60", "L20"}, "Unknown notification level"},
    {{"BAT0", "60", "x20"}, "Unknown notification level"},
    {{"BAT0", "60", "l20", "c5", "N10"}, "Unknown notification level"},
    {{"BAT0", "60", "l"}, "Invalid battery value: ParseIntError { kind: Empty }"},
    {{"BAT0", "60", "l256"}, "Invalid battery value: ParseIntError { kind: PosOverflow }"},
    {{"BAT0", "60", "l-5"}, "Invalid battery value: ParseIntError { kind: InvalidDigit }"},
    {{"BAT0", "60", "l 5"}, "Invalid battery value: ParseIntError { kind: InvalidDigit }"},
    {{"BAT0", "60", "c5%"}, "Invalid battery value: ParseIntError { kind: InvalidDigit }"},
    {{"BAT0", "60", ""}, "Threshold word \"\" cannot be split at byte index 1: it is empty"},
    {{"BAT0", "60",
      "\xc3\xa9"
      "20"},
     "Threshold word \"\xc3\xa9"
     "20\" cannot be split at byte index 1: it falls inside "
     "'\xc3\xa9' (bytes 0..2)"},
    {{"BAT0", "60",
      "\xf0\x9f\x94\x8b"
      "5",
      "x5"},  // split fails before the level test
     "Threshold word \"\xf0\x9f\x94\x8b"
     "5\" cannot be split at byte index 1: it falls inside "
     "'\xf0\x9f\x94\x8b' (bytes 0..4)"},
    {{"BAT\xff", "5s"}, "Command-line word 1 is not valid UTF-8 (invalid byte at index 3)"},
    {{"BAT0", "6\xc0\xb0"}, "Command-line word 2 is not valid UTF-8 (invalid byte at index 1)"},
    {{"BAT0", "60", "l20", "l2\xed\xa0\x80"},
     "Command-line word 4 is not valid UTF-8 (invalid byte at index 2)"},
    {{"BAT0", "60",
      "\xff"
      "20"},
     "Command-line word 3 is not valid UTF-8 (invalid byte at index 0)"},
    {{"BAT0", "60"},
     "Command-line word 0 is not valid UTF-8 (invalid byte at index 5)",
     "qirsa\xe2\x82"},
};

class BadCommandLine : public testing::TestWithParam<bad_line> {};

TEST_P(BadCommandLine, EndsWithTheReportAndStatus101) {
  const temp_dir dir;
  launch how;
  how.args = GetParam().args;
  how.program_name = GetParam().program_name;
  process qirsa = start(how, dir.path);
  // The exit status and the complete output can be relied on only after the process has ended, so
  // a run that does not end stops the test here.
  ASSERT_TRUE(qirsa.wait_exit());
  EXPECT_EQ(qirsa.exit_code(), 101);
  EXPECT_EQ(qirsa.out_text(), "");
  const std::vector<std::string> lines = split(qirsa.err_text(), '\n');
  // Checked with ASSERT because the lines are indexed below. The final newline adds no fourth
  // piece to the split.
  ASSERT_EQ(lines.size(), 3u) << qirsa.err_text();
  // The file, line and column depend on which check failed and move when the sources are edited,
  // so only their form is matched.
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex(R"(thread 'main' panicked at src/\w+/\w+\.cpp:\d+:\d+:)")))
      << lines[0];
  EXPECT_EQ(lines[1], GetParam().second_line);
  EXPECT_EQ(lines[2], "note: run with QIRSA_BACKTRACE=1 to display a backtrace");
  // The split lines look the same with or without a final newline, so its presence is checked on
  // the raw text.
  EXPECT_THAT(qirsa.err_text(), testing::EndsWith("backtrace\n"));
}

INSTANTIATE_TEST_SUITE_P(Table, BadCommandLine, testing::ValuesIn(bad_lines));

TEST(CommandLine, EachFailureNamesItsOwnPosition) {
  const temp_dir dir;
  std::vector<std::string> positions;
  // The three runs fail in turn on the number of words, the sleep value and the threshold's level.
  // The first line of each report carries file, line and column, so two equal lines would mean
  // that different failures report one shared position.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"BAT0", "x"}, {"BAT0", "1", "x1"}}) {
    launch how;
    how.args = args;
    process qirsa = start(how, dir.path);
    ASSERT_TRUE(qirsa.wait_exit());
    positions.push_back(split(qirsa.err_text(), '\n').at(0));
  }
  EXPECT_NE(positions[0], positions[1]);
  EXPECT_NE(positions[1], positions[2]);
}

TEST(CommandLine, AMissingDeviceIsFoundOnlyByTheFirstRead) {
  const temp_dir dir;
  launch how;
  // All three words are well formed, so parsing succeeds and the failure comes from opening the
  // battery's file. The reader.cpp in the expected report is the proof that the name was not
  // checked earlier.
  how.args = {"qirsa-no-such-battery", "60", "l20"};
  process qirsa = start(how, dir.path);
  ASSERT_TRUE(qirsa.wait_exit());
  EXPECT_EQ(qirsa.exit_code(), 101);
  // MatchesRegex must match the whole text, so anything extra on stderr also fails the test. The
  // literal braces are escaped since they would otherwise be read as repetition counts.
  EXPECT_THAT(
      qirsa.err_text(),
      testing::MatchesRegex("thread 'main' panicked at src/common/reader.cpp:[0-9]+:[0-9]+:\n"
                            "Could't open file: Os \\{ code: 2, kind: NotFound, message: "
                            "\"No such file or directory\" \\}\n"
                            "note: run with QIRSA_BACKTRACE=1 to display a backtrace\n"));
}

}  // namespace
