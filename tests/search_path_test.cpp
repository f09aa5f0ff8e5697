// PATH's entries, the naming directory dropped, and the line for systemd.
#include "search_path.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using testing::ElementsAre;

TEST(PathEntries, KeepsEmptyEntriesAndOrder) {
  EXPECT_THAT(path_entries("/usr/bin:/bin"), ElementsAre("/usr/bin", "/bin"));
  EXPECT_THAT(path_entries("/a::b:"), ElementsAre("/a", "", "b", ""));
  EXPECT_THAT(path_entries(""), ElementsAre(""));
}

TEST(EntriesWithout, DropsTheNamingDirectoryWhereverItStands) {
  EXPECT_THAT(entries_without("/n:/usr/bin:/n:/bin:/n", "/n"), ElementsAre("/usr/bin", "/bin"));
  // Only an equal entry: a longer one, or one with a slash more, stays.
  EXPECT_THAT(entries_without("/n/:/nn:/n/x", "/n"), ElementsAre("/n/", "/nn", "/n/x"));
  EXPECT_THAT(entries_without("/n", "/n"), ElementsAre());
}

struct line_case {
  std::string_view name;
  std::string_view path;
  std::optional<std::string> want;
  friend void PrintTo(const line_case& c, std::ostream* os) { *os << c.name; }
};

class EnvironmentLine : public testing::TestWithParam<line_case> {};

TEST_P(EnvironmentLine, QuotesThePathWithTheNamingDirectoryFirst) {
  EXPECT_EQ(environment_line("/usr/libexec/qirsa/naming", entries_without(GetParam().path, "/n")),
            GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnvironmentLine,
    testing::Values(
        line_case{"Plain", "/usr/bin:/bin", "PATH='/usr/libexec/qirsa/naming:/usr/bin:/bin'\n"},
        line_case{"Stale", "/n:/usr/bin", "PATH='/usr/libexec/qirsa/naming:/usr/bin'\n"},
        // Single quotes keep what systemd would otherwise read: blanks,
        // dollars, backslashes, double quotes.
        line_case{"Verbatim", "/a b:/$HOME:/c\\d:/\"e\"",
                  "PATH='/usr/libexec/qirsa/naming:/a b:/$HOME:/c\\d:/\"e\"'\n"},
        line_case{"Quote", "/it's:/usr/bin", std::nullopt},
        line_case{"Newline", "/a\nb:/usr/bin", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EnvironmentLine, RefusesANamingDirectoryItCannotQuote) {
  EXPECT_EQ(environment_line("/it's/naming", {"/usr/bin"}), std::nullopt);
}

}  // namespace
