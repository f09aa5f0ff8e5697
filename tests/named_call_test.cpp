// Which calls get a name, and the argument list that carries it.
#include "named_call.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sender.hpp"

namespace {

using testing::ElementsAre;

/// qirsa's own call for a critical notice at 5 %.
std::vector<std::string> critical_call() {
  // The sender's own notify_arguments builds the list, so these tests follow what qirsa passes
  // rather than a second spelling of it.
  const auto arguments = notify_arguments("c", 5);
  return {arguments.begin(), arguments.end()};
}
const std::vector<std::string> qirsa_call = critical_call();

struct form_case {
  std::string_view name;
  std::vector<std::string> arguments;
  bool is_qirsa;
  friend void PrintTo(const form_case& c, std::ostream* os) { *os << c.name; }
};

class Form : public testing::TestWithParam<form_case> {};

TEST_P(Form, IsSixArgumentsOpeningWithQirsasAppName) {
  EXPECT_EQ(is_qirsa_call(GetParam().arguments), GetParam().is_qirsa);
}

// Takes the call by value, so the shared qirsa_call stays intact. The index is not checked, so at
// must be below the call's size: with(qirsa_call, 5, "x") swaps the summary and keeps the five
// words before it.
std::vector<std::string> with(std::vector<std::string> call, std::size_t at,
                              std::string_view argument) {
  call[at] = argument;
  return call;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Form,
    testing::Values(form_case{"Qirsas", qirsa_call, true}, form_case{"None", {}, false},
                    form_case{"Five", {qirsa_call.begin(), qirsa_call.end() - 1}, false},
                    form_case{"AnySummary", with(qirsa_call, 5, "x"), true},
                    form_case{"OtherApp", with(qirsa_call, 0, "--app-name=other"), false},
                    form_case{"AppNameElsewhere", with(qirsa_call, 0, "-u"), false},
                    form_case{"SpaceSeparated", with(qirsa_call, 0, "--app-name"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// With the case Five this fixes the count from both sides: a right first word does not save a call
// of five or seven.
TEST(Form, RefusesSevenArguments) {
  std::vector<std::string> seven = qirsa_call;
  seven.push_back("body");
  EXPECT_FALSE(is_qirsa_call(seven));
}

TEST(NamedCall, PutsTheNameBehindTheEndOfOptions) {
  // Six arguments become eight: "--" goes in before the summary and the name goes last, where a
  // name that looks like an option is plain text.
  EXPECT_THAT(
      named_call(qirsa_call, "--urgency=low"),
      ElementsAre("--app-name=qirsa", "--category=device", "--icon=battery-low-symbolic", "-u",
                  "critical", "--", "Remaining battery capacity: 5", "--urgency=low"));
}

}  // namespace
