// qirsa on batteries named as users name them (BAT0, axp20x-battery) under a
// simulated /sys: umockdev's preload library shows qirsa a test bed in place
// of /sys, where the battery's capacity is a FIFO that each feed hands one
// reading, and its status a plain file.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <tuple>

#include "harness.hpp"

namespace {

using namespace harness;

/// One power-supply device of the kind the kernel makes, under a test bed that
/// the preload library puts at /sys.
struct test_bed {
  battery files;  // the notifier's log; the bed itself lies in its directory
  std::string name;
  fs::path root() const { return files.dir.path / "bed"; }
  fs::path link() const { return root() / "sys/class/power_supply" / name; }
  fs::path device() const { return root() / "sys/devices/platform" / name / "power_supply" / name; }
  fs::path capacity() const { return device() / "capacity"; }

  test_bed(std::string device_name, std::string_view status) : name(std::move(device_name)) {
    fs::create_directories(device());
    fs::create_directories(link().parent_path());
    fs::create_directory_symlink("../../devices/platform/" + name + "/power_supply/" + name,
                                 link());
    write_file(device() / "type", "Battery\n");
    write_file(device() / "status", status);
    if (::mkfifo(capacity().c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
  }

  /// qirsa NAME 0 words..., seeing the bed as /sys.
  process run(const std::vector<std::string>& words) const {
    launch how;
    how.args = {name, "0"};
    how.args.insert(how.args.end(), words.begin(), words.end());
    how.path_prefix = FAKE_NOTIFY_DIR;
    how.env = {"FAKE_NOTIFY_LOG=" + files.log().string(), "LD_PRELOAD=" UMOCKDEV_PRELOAD,
               "UMOCKDEV_DIR=" + root().string()};
    return start(how, files.dir.path);
  }

  /// The battery leaves as a hot-plugged one does: its device and its link go.
  void remove() const {
    fs::remove(link());
    fs::remove_all(root() / "sys/devices/platform" / name);
  }
};

/// Hands the reading like feed, but removes the battery once qirsa has the
/// capacity open, so that this pass ends normally and the next finds nothing.
bool feed_then_remove(const test_bed& bed, std::string_view text) {
  int fd = -1;
  // Opening a FIFO without blocking fails with ENXIO until a reader has it open.
  if (!wait_until(
          [&] { return (fd = ::open(bed.capacity().c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }))
    return false;
  bed.remove();
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

struct course {
  std::string name;
  std::string status;
  std::vector<std::string> readings;  // each one pass
  bool removed;                       // the battery goes during the last pass
  std::vector<std::string> want;
};

void PrintTo(const course& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<std::string> thresholds = {"l20", "n10", "c5"};

const course courses[] = {
    {"DrainAcrossThresholds",
     "Discharging\n",
     {"23\n", "21\n", "20\n", "20\n", "19\n", "11\n", "10\n", "6\n", "5\n", "4\n", "3\n"},
     false,
     {"low 20", "normal 10", "critical 5"}},
    {"ChargingIsSilent",
     "Charging\n",
     {"4\n", "5\n", "6\n", "10\n", "19\n", "20\n", "21\n"},
     false,
     {}},
    {"BatteryRemoved", "Discharging\n", {"21\n", "20\n", "20\n"}, true, {"low 20"}},
};

const char* const device_names[] = {"BAT0", "axp20x-battery"};

class SysfsName : public testing::TestWithParam<std::tuple<const char*, course>> {
 protected:
  void SetUp() override {
    if (std::string_view(UMOCKDEV_PRELOAD).empty() || !fs::exists(UMOCKDEV_PRELOAD))
      GTEST_SKIP() << "umockdev is not installed (apt-get install umockdev)";
#ifdef __SANITIZE_ADDRESS__
    // ASan wants its runtime first among the loaded libraries, and umockdev's
    // preload comes first in qirsa; it only passes file calls on, so let it.
    if (const char* options = std::getenv("ASAN_OPTIONS")) saved_options = options;
    const std::string prefix = saved_options ? *saved_options + ":" : "";
    ::setenv("ASAN_OPTIONS", (prefix + "verify_asan_link_order=0").c_str(), 1);
#endif
  }
  void TearDown() override {
#ifdef __SANITIZE_ADDRESS__
    if (saved_options)
      ::setenv("ASAN_OPTIONS", saved_options->c_str(), 1);
    else
      ::unsetenv("ASAN_OPTIONS");
#endif
  }
  std::optional<std::string> saved_options;
};

TEST_P(SysfsName, ReadsTheBatteryByItsName) {
  const auto& [device_name, c] = GetParam();
  const test_bed bed(device_name, c.status);
  process qirsa = bed.run(thresholds);
  for (std::size_t i = 0; i + 1 < c.readings.size(); ++i)
    ASSERT_TRUE(feed(qirsa, bed.capacity(), c.readings[i])) << qirsa.err_text();
  if (c.removed) {
    ASSERT_TRUE(feed_then_remove(bed, c.readings.back()));
    ASSERT_TRUE(qirsa.wait_exit());
    EXPECT_EQ(qirsa.exit_code(), 101);
    const std::vector<std::string> lines = split(qirsa.err_text(), '\n');
    ASSERT_GE(lines.size(), 2u) << qirsa.err_text();
    EXPECT_EQ(
        lines[1],
        R"(Could't open file: Os { code: 2, kind: NotFound, message: "No such file or directory" })");
  } else {
    // The last reading twice, so that its pass has ended.
    ASSERT_TRUE(feed(qirsa, bed.capacity(), c.readings.back()));
    ASSERT_TRUE(feed(qirsa, bed.capacity(), c.readings.back())) << qirsa.err_text();
    EXPECT_FALSE(qirsa.status) << qirsa.err_text();
  }
  ASSERT_TRUE(bed.files.wait_notifications(c.want.size()));
  EXPECT_THAT(bed.files.notifications(), testing::UnorderedElementsAreArray(c.want));
}

INSTANTIATE_TEST_SUITE_P(, SysfsName,
                         testing::Combine(testing::ValuesIn(device_names),
                                          testing::ValuesIn(courses)),
                         [](const auto& info) {
                           std::string device = std::get<0>(info.param);
                           std::erase(device, '-');
                           return device + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
