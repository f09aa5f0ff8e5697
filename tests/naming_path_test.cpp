// The unit's pre-step, naming-path, and qirsa started as the unit then
// starts it: the helper's PATH when a real notify-send is there, qirsa's own
// PATH, and so its own report, when none is.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "harness.hpp"

namespace {

using namespace harness;
using testing::ElementsAre;

constexpr std::string_view naming_dir = "/opt/q/libexec/qirsa/naming";

struct pre_step {
  temp_dir dir;
  fs::path file() const { return dir.path / "qirsa" / "BAT0.env"; }
  /// naming-path run to its end with PATH path (unset if none).
  process run(std::optional<std::string> path, std::string_view naming = naming_dir) const {
    launch how;
    how.binary = NAMING_PATH_BINARY;
    how.args = {std::string(naming), file().string()};
    if (path) {
      how.path = std::move(path);
    } else {
      how.unset = {"PATH"};
    }
    process started = start(how, dir.path);
    started.wait_exit();
    return started;
  }
  /// naming-path's file, or "absent".
  std::string written() const { return fs::exists(file()) ? read_text(file()) : "absent"; }
};

std::string line(std::string_view value) {
  return "PATH='" + std::string(value) + "'\n";
}

TEST(NamingPath, PutsTheNamingDirectoryFirstWhereANotifierIsThere) {
  const pre_step step;
  const std::string path = std::string(FAKE_NOTIFY_DIR) + ":relative::/nonexistent";
  const process done = step.run(path);
  EXPECT_EQ(done.exit_code(), 0);
  EXPECT_EQ(done.err_text(), "");
  // Every other entry stays as it was, relative and empty ones too.
  EXPECT_EQ(step.written(), line(std::string(naming_dir) + ":" + path));
  struct stat status;
  ASSERT_EQ(::stat(step.file().parent_path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0700);
}

TEST(NamingPath, DropsAPreviousStartsNamingDirectory) {
  const pre_step step;
  const std::string stale =
      std::string(naming_dir) + ":" + FAKE_NOTIFY_DIR + ":" + std::string(naming_dir);
  // What the last start wrote, and systemd gave this one.
  fs::create_directory(step.file().parent_path());
  write_file(step.file(), line(stale));
  EXPECT_EQ(step.run(stale).exit_code(), 0);
  EXPECT_EQ(step.written(), line(std::string(naming_dir) + ":" + FAKE_NOTIFY_DIR));
  // Replaced in one step: nothing is left beside it.
  EXPECT_EQ(
      std::distance(fs::directory_iterator(step.file().parent_path()), fs::directory_iterator()),
      1);
}

TEST(NamingPath, WritesNothingWhereNoNotifierIsThere) {
  const pre_step step;
  const fs::path empty = step.dir.path / "empty";
  const fs::path unusable = step.dir.path / "unusable";
  fs::create_directories(empty);
  fs::create_directories(unusable / "notify-send");  // a directory
  const fs::path plain = step.dir.path / "plain";
  fs::create_directory(plain);
  write_file(plain / "notify-send", "#!/bin/sh\n");
  ::chmod((plain / "notify-send").c_str(), 0644);
  // The fake is there, but only through a relative entry, which is not searched.
  const fs::path relative = fs::relative(FAKE_NOTIFY_DIR);
  const std::string path = std::string(naming_dir) + ":" + empty.string() + ":" +
                           unusable.string() + ":" + plain.string() + ":" + relative.string();
  const process done = step.run(path);
  EXPECT_EQ(done.exit_code(), 0);
  EXPECT_EQ(step.written(), "");
}

TEST(NamingPath, WritesNothingForAPathItCannotQuote) {
  const pre_step step;
  const fs::path quoted = step.dir.path / "it's";
  fs::create_directory(quoted);
  EXPECT_EQ(step.run(quoted.string() + ":" + FAKE_NOTIFY_DIR).exit_code(), 0);
  EXPECT_EQ(step.written(), "");
}

TEST(NamingPath, TakesTheCLibrarysPathWherePathIsUnset) {
  const pre_step step;
  EXPECT_EQ(step.run(std::nullopt).exit_code(), 0);
  const bool there =
      ::access("/bin/notify-send", X_OK) == 0 || ::access("/usr/bin/notify-send", X_OK) == 0;
  EXPECT_EQ(step.written(), there ? line(std::string(naming_dir) + ":/bin:/usr/bin") : "");
}

TEST(NamingPath, ReportsAFileItCannotWrite) {
  const pre_step step;
  write_file(step.file().parent_path(), "a file where the directory should be");
  const process done = step.run(FAKE_NOTIFY_DIR);
  EXPECT_EQ(done.exit_code(), 1);
  EXPECT_THAT(done.err_text(),
              testing::StartsWith("naming-path: Couldn't create " + step.file().string() + "."));
  EXPECT_THAT(done.err_text(), testing::EndsWith("kind: NotADirectory, message: \"Not a "
                                                 "directory\" }\n"));
}

TEST(NamingPath, WantsTwoArguments) {
  const pre_step step;
  launch how;
  how.binary = NAMING_PATH_BINARY;
  how.args = {std::string(naming_dir)};
  process done = start(how, step.dir.path);
  ASSERT_TRUE(done.wait_exit());
  EXPECT_EQ(done.exit_code(), 2);
  EXPECT_EQ(done.err_text(), "naming-path: usage: naming-path NAMING-DIR FILE\n");
}

/// The PATH that systemd gives qirsa after the pre-step: the file's, or the
/// one the pre-step saw where the file holds none.
std::string unit_path(const fs::path& file, const std::string& manager_path) {
  const std::string text = read_text(file);
  if (!text.starts_with("PATH='")) return manager_path;
  return text.substr(6, text.size() - 8);
}

/// A mouse's battery, reached through a FIFO as in the other black-box tests.
struct mouse : fed_battery {
  mouse() {
    write_file(dir.path / "scope", "Device\n");
    write_file(dir.path / "model_name", "MX <Master> 3\n");
  }
};

TEST(NamingUnit, GivesQirsasNoticeTheDevicesName) {
  const mouse bat;
  const pre_step step;
  ASSERT_EQ(step.run(FAKE_NOTIFY_DIR, NAMING_HELPER_DIR).exit_code(), 0);
  launch how = bat.monitor({"0", "c5"});
  how.path = unit_path(step.file(), FAKE_NOTIFY_DIR);
  how.env.push_back("QIRSA_BATTERY=" + bat.id());
  how.env.push_back("FAKE_NOTIFY_DETAIL=" + bat.detail().string());
  process qirsa = start(how, bat.dir.path);
  ASSERT_TRUE(feed(qirsa, bat.capacity(), "5\n"));
  ASSERT_TRUE(wait_until([&] { return !read_text(bat.log()).empty(); }));
  EXPECT_EQ(read_text(bat.log()),
            "--app-name=qirsa\t--category=device\t--icon=battery-low-symbolic\t-u\tcritical\t--\t"
            "Remaining battery capacity: 5\tMX &lt;Master&gt; 3\n");
  // What qirsa hands its notifier reaches the real one: descriptors 0-2 only,
  // the signals' defaults, qirsa's process group.
  EXPECT_EQ(read_text(bat.detail()), "fds=0,1,2 sigpipe=default sigxfsz=default pgid=" +
                                         std::to_string(qirsa.pid) + " sigblk=0000000000000000\n");
  EXPECT_FALSE(qirsa.status);
}

TEST(NamingUnit, LeavesTheLaptopsNoticeAsItIs) {
  fed_battery bat;
  write_file(bat.dir.path / "scope", "System\n");
  write_file(bat.dir.path / "model_name", "5B10W13930\n");
  launch how = bat.monitor({"0", "l20", "c5"});
  how.path = std::string(NAMING_HELPER_DIR) + ":" + FAKE_NOTIFY_DIR;
  how.env.push_back("QIRSA_BATTERY=" + bat.id());
  process qirsa = start(how, bat.dir.path);
  for (const char* reading : {"20\n", "5\n"}) ASSERT_TRUE(feed(qirsa, bat.capacity(), reading));
  ASSERT_TRUE(bat.wait_notifications(2));
  EXPECT_THAT(bat.notifications(), testing::UnorderedElementsAre("low 20", "critical 5"));
}

TEST(NamingUnit, KeepsQirsasOwnReportWhenNotifySendIsMissing) {
  const mouse bat;
  const pre_step step;
  const fs::path empty = step.dir.path / "empty";
  fs::create_directory(empty);
  ASSERT_EQ(step.run(empty.string(), NAMING_HELPER_DIR).exit_code(), 0);
  ASSERT_EQ(step.written(), "");
  launch how = bat.monitor({"0", "c5"});
  how.path = unit_path(step.file(), empty.string());
  how.env.push_back("QIRSA_BATTERY=" + bat.id());
  process qirsa = start(how, bat.dir.path);
  ASSERT_TRUE(feed(qirsa, bat.capacity(), "5\n"));
  ASSERT_TRUE(qirsa.wait_exit());
  EXPECT_EQ(qirsa.exit_code(), 101);
  EXPECT_EQ(
      split(qirsa.err_text(), '\n').at(1),
      R"(Couldn't send notification: Os { code: 2, kind: NotFound, message: "No such file or directory" })");
}

}  // namespace
