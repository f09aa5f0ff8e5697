/*
 * Pins down the exact texts that parse_cause and os_cause produce, since they end up word for word
 * in the program's error reports. A table of codes checks the full rendering, a second table
 * checks kind_name alone over a range of codes, and the last test checks that the process locale
 * has no influence. The codes and messages are those of Linux and its C library, so the tests hold
 * only there.
 */
#include "cause.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <string_view>

namespace {

// Whole strings are compared, so a change of spacing or braces fails too. The command-line tests
// expect the same texts behind their own messages.
TEST(Cause, RendersParseFailures) {
  EXPECT_EQ(parse_cause(parse_error::empty), "ParseIntError { kind: Empty }");
  EXPECT_EQ(parse_cause(parse_error::invalid_digit), "ParseIntError { kind: InvalidDigit }");
  EXPECT_EQ(parse_cause(parse_error::pos_overflow), "ParseIntError { kind: PosOverflow }");
}

struct os_case {
  int code;
  std::string_view want;
};

// The rows cover codes with a kind of their own, a real error without one (6), success (0), and
// two numbers for which the C library has no text (4242 and -1), so that its message carries the
// number itself.
const os_case os_cases[] = {
    {2, R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
    {13, R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"},
    {21, R"(Os { code: 21, kind: IsADirectory, message: "Is a directory" })"},
    {6, R"(Os { code: 6, kind: Uncategorized, message: "No such device or address" })"},
    {0, R"(Os { code: 0, kind: Uncategorized, message: "Success" })"},
    {4242, R"(Os { code: 4242, kind: Uncategorized, message: "Unknown error 4242" })"},
    {-1, R"(Os { code: -1, kind: Uncategorized, message: "Unknown error -1" })"},
};

class OsCause : public testing::TestWithParam<os_case> {};

TEST_P(OsCause, RendersCodeKindAndCText) {
  EXPECT_EQ(os_cause(GetParam().code), GetParam().want);
}

// The prefix makes the suite's full name Table/OsCause, which keeps its tests apart from the plain
// OsCause tests below; those do not use the fixture.
INSTANTIATE_TEST_SUITE_P(Table, OsCause, testing::ValuesIn(os_cases));

// Checks the mapping in both directions: each listed code has its kind, and no other code below
// 200 has one. Codes 1 and 13 share PermissionDenied, so it is codes that are counted, not
// distinct kinds.
TEST(OsCause, NamesEveryKindOfTheTable) {
  const std::pair<int, std::string_view> kinds[] = {{1, "PermissionDenied"},
                                                    {2, "NotFound"},
                                                    {4, "Interrupted"},
                                                    {7, "ArgumentListTooLong"},
                                                    {11, "WouldBlock"},
                                                    {12, "OutOfMemory"},
                                                    {13, "PermissionDenied"},
                                                    {16, "ResourceBusy"},
                                                    {17, "AlreadyExists"},
                                                    {18, "CrossesDevices"},
                                                    {20, "NotADirectory"},
                                                    {21, "IsADirectory"},
                                                    {22, "InvalidInput"},
                                                    {26, "ExecutableFileBusy"},
                                                    {27, "FileTooLarge"},
                                                    {28, "StorageFull"},
                                                    {29, "NotSeekable"},
                                                    {30, "ReadOnlyFilesystem"},
                                                    {31, "TooManyLinks"},
                                                    {32, "BrokenPipe"},
                                                    {35, "Deadlock"},
                                                    {36, "InvalidFilename"},
                                                    {38, "Unsupported"},
                                                    {39, "DirectoryNotEmpty"},
                                                    {40, "FilesystemLoop"},
                                                    {98, "AddrInUse"},
                                                    {99, "AddrNotAvailable"},
                                                    {100, "NetworkDown"},
                                                    {101, "NetworkUnreachable"},
                                                    {103, "ConnectionAborted"},
                                                    {104, "ConnectionReset"},
                                                    {107, "NotConnected"},
                                                    {110, "TimedOut"},
                                                    {111, "ConnectionRefused"},
                                                    {113, "HostUnreachable"},
                                                    {116, "StaleNetworkFileHandle"},
                                                    {122, "FilesystemQuotaExceeded"}};
  int named = 0;
  for (const auto& [code, kind] : kinds) EXPECT_EQ(kind_name(code), kind) << code;
  // Adds 1 for each code with a kind of its own. A code newly mapped in kind_name but not listed
  // above makes the count too high, so both tables have to change together.
  for (int code = 0; code < 200; ++code) named += kind_name(code) != "Uncategorized";
  EXPECT_EQ(named, std::size(kinds));
}

TEST(OsCause, UsesTheCTextWhateverTheUsersLocale) {
  constexpr std::string_view c_text = "No such file or directory";
  // Meaningful only in a locale that translates the C library's texts.
  const char* translated = nullptr;
  // A successful setlocale stays in force, so leaving the loop at a match keeps the translating
  // locale active for the call under test. A locale that is not installed gives null and changes
  // nothing.
  for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8"})
    if (std::setlocale(LC_ALL, locale) != nullptr && std::strerror(ENOENT) != c_text) {
      translated = locale;
      break;
    }
  if (translated == nullptr) {
    // A locale tried above may have been installed yet untranslated, and would still be set here.
    std::setlocale(LC_ALL, "C");
    GTEST_SKIP() << "no locale that translates the C library's texts is installed "
                    "(de_DE.UTF-8, fr_FR.UTF-8 or es_ES.UTF-8, with libc-l10n); "
                    ".ci/run generates de_DE.UTF-8";
  }
  // The call has to come before the reset: in the C locale the text would be English anyway and
  // the test would prove nothing.
  const std::string cause = os_cause(ENOENT);
  // The locale belongs to the whole process, so it is put back for the tests that run after this
  // one.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(cause, R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })")
      << translated;
}

}  // namespace
