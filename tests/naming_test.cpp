// The naming helper as the unit puts it first on qirsa's PATH: which calls
// get the device's name, how, and that every call reaches the real notify-send.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "harness.hpp"

namespace {

using namespace harness;
using testing::ElementsAre;
using testing::ElementsAreArray;

const std::string helper = std::string(NAMING_HELPER_DIR) + "/notify-send";
// The summary has to stay last and the app name first: named() splits the call before its last
// word, and other tests change element 0 to make a foreign call.
const std::vector<std::string> qirsa_call = {"--app-name=qirsa",
                                             "--category=device",
                                             "--icon=battery-low-symbolic",
                                             "-u",
                                             "critical",
                                             "Remaining battery capacity: 5"};

// The count is of repetitions, not bytes: a two-byte character repeated 100 times gives 200 bytes.
std::string repeated(std::string_view text, std::size_t times) {
  std::string result;
  for (std::size_t i = 0; i < times; ++i) result += text;
  return result;
}

/// A power supply's directory with a scope and a name, as the kernel lays
/// out a HID battery's.
struct device : battery {
  // An unset name or scope leaves its file out altogether, which is a different case from a file
  // that is there but empty.
  explicit device(std::optional<std::string_view> name,
                  std::optional<std::string_view> scope = "Device\n") {
    if (scope) write_file(dir.path / "scope", *scope);
    if (name) write_file(dir.path / "model_name", *name);
  }
  /// The helper started as qirsa starts notify-send, found on path.
  launch helper_call(std::vector<std::string> args, std::string path) const {
    // The binary is given by its full path, so which helper starts does not depend on PATH; path
    // is what the helper itself gets to search for the real notifier.
    launch how;
    how.binary = helper;
    how.program_name = "notify-send";
    how.args = std::move(args);
    how.path = std::move(path);
    // QIRSA_BATTERY must stay last, since the test without a battery id takes it off with
    // pop_back.
    how.env = {"FAKE_NOTIFY_LOG=" + log().string(), "QIRSA_BATTERY=" + id()};
    return how;
  }
  /// The arguments of each call the fake notify-send got.
  std::vector<std::vector<std::string>> calls() const {
    // One log line is one call, with tabs between its arguments. A tab or newline let through
    // inside a name would therefore show up as an extra argument or an extra call, and the
    // comparison would fail.
    std::vector<std::vector<std::string>> result;
    for (const std::string& line : read_lines(log())) result.push_back(split(line, '\t'));
    return result;
  }
};

const std::string helper_then_fake = std::string(NAMING_HELPER_DIR) + ":" + FAKE_NOTIFY_DIR;

/// Runs the helper to its end; its exit status.
int run_to_end(const launch& how, const device& dev) {
  // Gives -1 both when the helper outlasts the harness's patience and when it ends by a signal, so
  // a hang fails a comparison with 0 instead of blocking the tests.
  process helper_process = start(how, dev.dir.path);
  if (!helper_process.wait_exit()) return -1;
  return helper_process.exit_code();
}

// Keeps the first five words of qirsa_call, then adds "--", the summary and the body, eight
// arguments in all. The body is compared as given, so a caller passes it already escaped and
// shortened.
std::vector<std::string> named(std::string_view body) {
  std::vector<std::string> call(qirsa_call.begin(), qirsa_call.end() - 1);
  call.insert(call.end(), {"--", qirsa_call.back(), std::string(body)});
  return call;
}

// U+FFFD, the replacement character, in UTF-8: what a byte or control character that cannot be
// shown turns into.
constexpr std::string_view fffd = "\xef\xbf\xbd";

struct name_case {
  std::string name;
  std::optional<std::string> model_name;  // none: no such file
  std::optional<std::string> body;        // none: qirsa's call as it came
  std::optional<std::string> scope = "Device\n";
  friend void PrintTo(const name_case& c, std::ostream* os) { *os << c.name; }
};

class Naming : public testing::TestWithParam<name_case> {};

// ElementsAre with one element also checks the number of calls: a notifier run twice, or not at
// all, fails here as surely as a wrong argument.
TEST_P(Naming, GivesTheRealNotifierTheNameOrTheCallAsItCame) {
  const name_case& c = GetParam();
  const device dev(c.model_name, c.scope);
  ASSERT_EQ(run_to_end(dev.helper_call(qirsa_call, helper_then_fake), dev), 0);
  EXPECT_THAT(dev.calls(), ElementsAre(c.body ? named(*c.body) : qirsa_call));
}

// Long names are cut by characters, not bytes: 127 M's and 100 two-byte letters both end as 63
// characters and an ellipsis, 64 in all. Backslashes are doubled and &, < and > become entities,
// while a single quote stays. The final newline goes, but one inside the name becomes U+FFFD, and
// two invalid bytes become two of them. A body of nullopt means the call must arrive without even
// the added "--". The scope is compared whole after trimming, so " Device " counts and "Devices"
// does not.
INSTANTIATE_TEST_SUITE_P(
    Table, Naming,
    testing::Values(
        name_case{"AsTheKernelHasIt", "Logitech MX Master 3\n", "Logitech MX Master 3"},
        name_case{"Markup", "<b>MX</b> & <a href='x'>y</a>\n",
                  "&lt;b&gt;MX&lt;/b&gt; &amp; &lt;a href='x'&gt;y&lt;/a&gt;"},
        name_case{"LeadingDash", "-x\n", "-x"},
        name_case{"UrgencyOption", "--urgency=low\n", "--urgency=low"},
        name_case{"EndOfOptions", "--\n", "--"},
        name_case{"NotifySendEscapes", "\\074b\\076\\n\n", "\\\\074b\\\\076\\\\n"},
        name_case{"Bytes127", repeated("M", 127) + "\n", repeated("M", 63) + "\xe2\x80\xa6"},
        name_case{"Bytes200", repeated("\xc3\xa9", 100) + "\n",
                  repeated("\xc3\xa9", 63) + "\xe2\x80\xa6"},
        name_case{"PastTheRead", repeated("M", 5000), repeated("M", 63) + "\xe2\x80\xa6"},
        name_case{"InvalidUtf8", "MX\xff\xfe Master\n", "MX" + repeated(fffd, 2) + " Master"},
        name_case{"Newline", "MX\nMaster\n", "MX" + std::string(fffd) + "Master"},
        name_case{"Tab", "MX\tMaster\n", "MX" + std::string(fffd) + "Master"},
        name_case{"Empty", "", std::nullopt}, name_case{"NewlineOnly", "\n", std::nullopt},
        name_case{"WhiteSpaceOnly", " \t \xe3\x80\x80\n", std::nullopt},
        name_case{"NoModelName", std::nullopt, std::nullopt},
        name_case{"ScopeSystem", "BAT0 maker\n", std::nullopt, "System\n"},
        name_case{"ScopeUnknown", "MX\n", std::nullopt, "Unknown\n"},
        name_case{"ScopeMissing", "MX\n", std::nullopt, std::nullopt},
        name_case{"ScopeNotTrimmedToDevice", "MX\n", std::nullopt, "Devices\n"},
        name_case{"ScopeInvalidUtf8", "MX\n", std::nullopt, "Device\xff\n"},
        name_case{"ScopeBlanksAround", "MX\n", "MX", " Device \n"}),
    [](const auto& info) { return info.param.name; });

TEST(Naming, WithoutTheBatteryIdGivesTheCallAsItCame) {
  const device dev("MX\n");
  for (const bool empty : {false, true}) {
    launch how = dev.helper_call(qirsa_call, helper_then_fake);
    // Takes QIRSA_BATTERY off the end of the list: the first round runs with it unset, the second
    // with it set but empty.
    how.env.pop_back();
    if (empty) how.env.push_back("QIRSA_BATTERY=");
    ASSERT_EQ(run_to_end(how, dev), 0);
  }
  EXPECT_THAT(dev.calls(), ElementsAre(qirsa_call, qirsa_call));
}

TEST(Naming, OfANameThatCannotBeReadGivesTheCallAsItCame) {
  const device dev(std::nullopt);
  // A FIFO with no writer would block a plain open; a directory cannot be read.
  ASSERT_EQ(::mkfifo((dev.dir.path / "model_name").c_str(), 0644), 0);
  // A helper stuck opening the FIFO would come back from run_to_end as -1 and fail here.
  ASSERT_EQ(run_to_end(dev.helper_call(qirsa_call, helper_then_fake), dev), 0);
  // The FIFO has to go first, because the directory takes the same name.
  fs::remove(dev.dir.path / "model_name");
  fs::create_directory(dev.dir.path / "model_name");
  ASSERT_EQ(run_to_end(dev.helper_call(qirsa_call, helper_then_fake), dev), 0);
  EXPECT_THAT(dev.calls(), ElementsAre(qirsa_call, qirsa_call));
}

// The device has a usable scope and name, so the form of the call alone decides that nothing is
// added: another app name, seven arguments, five, or a single option.
TEST(Naming, PassesOtherCallsOnUnchanged) {
  const device dev("MX\n");
  std::vector<std::string> other_app = qirsa_call;
  other_app[0] = "--app-name=other";
  std::vector<std::string> seven = qirsa_call;
  seven.push_back("a body");
  const std::vector<std::vector<std::string>> calls = {
      other_app, seven, {qirsa_call.begin(), qirsa_call.end() - 1}, {"--version"}};
  for (const auto& call : calls)
    ASSERT_EQ(run_to_end(dev.helper_call(call, helper_then_fake), dev), 0);
  EXPECT_THAT(dev.calls(), ElementsAreArray(calls));
}

/// A copy of the helper, a program of its own, in a directory of dev's.
std::string helper_copy(const device& dev) {
  // Works once per device: a second call would throw from copy_file, as the target is already
  // there.
  const fs::path dir = dev.dir.path / "other-install";
  fs::create_directory(dir);
  fs::copy_file(helper, dir / "notify-send");
  return dir.string();
}

TEST(Naming, TwiceOnPathReachesTheRealNotifierOnce) {
  const device dev("MX\n");
  const std::string copy = helper_copy(dev);
  // Four runs must leave four log lines, each with the name added once. A helper that took itself
  // or its copy for the real notifier could loop, or add to a call that already carries the name.
  const std::string paths[] = {
      std::string(NAMING_HELPER_DIR) + ":" + NAMING_HELPER_DIR + ":" + FAKE_NOTIFY_DIR,
      std::string(NAMING_HELPER_DIR) + ":" + copy + ":" + FAKE_NOTIFY_DIR,
      // The helper started from the second entry, the copy before it.
      copy + ":" + NAMING_HELPER_DIR + ":" + FAKE_NOTIFY_DIR,
      // Started from no entry of PATH at all.
      std::string(FAKE_NOTIFY_DIR)};
  for (const std::string& path : paths)
    ASSERT_EQ(run_to_end(dev.helper_call(qirsa_call, path), dev), 0) << path;
  EXPECT_THAT(dev.calls(), ElementsAre(named("MX"), named("MX"), named("MX"), named("MX")));
}

struct missing_case {
  std::string name;
  bool not_executable;  // a notify-send after the helper, but with mode 0644
  std::string cause;
  friend void PrintTo(const missing_case& c, std::ostream* os) { *os << c.name; }
};

class NoRealNotifier : public testing::TestWithParam<missing_case> {};

TEST_P(NoRealNotifier, EndsWith127AndOneLine) {
  const device dev("MX\n");
  // The directory exists in both cases, so they differ only in whether it holds a notify-send that
  // cannot be run.
  const fs::path bin = dev.dir.path / "bin";
  fs::create_directory(bin);
  if (GetParam().not_executable) {
    write_file(bin / "notify-send", "#!/bin/sh\n");
    ::chmod((bin / "notify-send").c_str(), 0644);
  }
  const launch how =
      dev.helper_call(qirsa_call, std::string(NAMING_HELPER_DIR) + ":" + bin.string());
  // Started here rather than through run_to_end, which returns the status alone: the test also
  // needs both output files, and those lie in dev's directory.
  process helper_process = start(how, dev.dir.path);
  ASSERT_TRUE(helper_process.wait_exit());
  EXPECT_EQ(helper_process.exit_code(), 127);
  EXPECT_EQ(
      helper_process.err_text(),
      "qirsa's naming helper: no notify-send on PATH after its own: " + GetParam().cause + "\n");
  EXPECT_EQ(helper_process.out_text(), "");
}

// A file that is found but may not be executed has to be reported as permission denied (13), not
// as missing (2), so the line tells the user which of the two to mend.
INSTANTIATE_TEST_SUITE_P(
    Table, NoRealNotifier,
    testing::Values(
        missing_case{"Missing", false,
                     R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })"},
        missing_case{"NotExecutable", true,
                     R"(Os { code: 13, kind: PermissionDenied, message: "Permission denied" })"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
