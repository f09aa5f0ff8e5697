// The watcher's pure pieces: what a reading announces, the device's names,
// where a mask is looked for and what counts as one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "command_word.hpp"
#include "device_address.hpp"
#include "falls.hpp"
#include "harness.hpp"
#include "left_out.hpp"

namespace {

using testing::ElementsAre;

const level_table levels = {{20, "l"}, {10, "n"}, {5, "c"}};

struct course {
  std::string name;
  std::vector<unsigned> readings;  // of one device, in turn
  std::vector<std::string> want;   // "LEVEL READING" for each announcement
  friend void PrintTo(const course& c, std::ostream* os) { *os << c.name; }
};

class Falls : public testing::TestWithParam<course> {};

TEST_P(Falls, AnnounceTheLowestThresholdPassed) {
  reading_memory memory;
  std::vector<std::string> got;
  for (const unsigned reading : GetParam().readings)
    if (const auto level = take_reading(memory, levels, "/org/bluez/hci0/dev_X",
                                        static_cast<std::uint8_t>(reading)))
      got.push_back(std::string(*level) + " " + std::to_string(reading));
  EXPECT_EQ(got, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Falls,
    testing::Values(course{"FirstAbove", {55}, {}}, course{"FirstAtLow", {20}, {"l 20"}},
                    course{"FirstBetween", {8}, {"n 8"}}, course{"FirstAtZero", {0}, {"c 0"}},
                    course{"FallPastEach", {55, 20, 8, 4}, {"l 20", "n 8", "c 4"}},
                    course{"FallPastSeveral", {30, 4}, {"c 4"}},
                    course{"FallWithinABand", {19, 11}, {"l 19"}},
                    course{"EqualIsSilent", {20, 20, 20}, {"l 20"}},
                    course{"RiseIsRecorded", {4, 30, 20}, {"c 4", "l 20"}},
                    course{"RiseWithinTheBand", {8, 9, 8}, {"n 8"}},
                    course{"OverFullIgnored", {15, 150, 12}, {"l 15"}},
                    course{"OverFullFirstIgnored", {255, 8}, {"n 8"}},
                    course{"Full", {100, 5}, {"c 5"}}),
    [](const auto& info) { return info.param.name; });

TEST(Falls, KeepEachDeviceApart) {
  reading_memory memory;
  EXPECT_EQ(take_reading(memory, levels, "/a", 8), "n");
  EXPECT_EQ(take_reading(memory, levels, "/b", 8), "n");
  EXPECT_EQ(take_reading(memory, levels, "/a", 8), std::nullopt);
  EXPECT_EQ(take_reading(memory, levels, "/b", 4), "c");
}

TEST(Falls, RememberABoundedNumberOfDevices) {
  reading_memory memory;
  for (std::size_t i = 0; i < most_devices; ++i)
    ASSERT_EQ(take_reading(memory, levels, "/d" + std::to_string(i), 50), std::nullopt);
  EXPECT_EQ(take_reading(memory, levels, "/new", 4), std::nullopt);
  EXPECT_EQ(memory.size(), most_devices);
  EXPECT_EQ(take_reading(memory, levels, "/d0", 4), "c");  // those known go on
}

TEST(Falls, ThresholdsAboveFullStillCount) {
  const level_table high = {{200, "l"}};
  EXPECT_EQ(crossed(high, std::nullopt, 100), "l");
  EXPECT_EQ(crossed(high, 100, 50), std::nullopt);
  EXPECT_EQ(crossed({}, std::nullopt, 0), std::nullopt);
}

struct address_case {
  std::string_view path;
  std::optional<std::string> address;
};

TEST(DeviceAddress, ComesFromTheObjectPath) {
  const address_case cases[] = {
      {"/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF", "AA:BB:CC:DD:EE:FF"},
      {"/org/bluez/hci1/dev_0a_1b_2c_3d_4e_5f", "0A:1B:2C:3D:4E:5F"},
      {"/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF/sep1", std::nullopt},
      {"/org/bluez/hci0/dev_AA_BB_CC_DD_EE", std::nullopt},
      {"/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FF_00", std::nullopt},
      {"/org/bluez/hci0/dev_AA_BB_CC_DD_EE_FG", std::nullopt},
      {"/org/bluez/hci0/dev_AABB_CC_DD_EE_FF0", std::nullopt},
      {"/org/bluez/hci0", std::nullopt},
      {"/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(device_address(c.path), c.address) << c.path;
}

TEST(DeviceAddress, NamesTheKernelsBatteryAndTheUnit) {
  EXPECT_EQ(hid_battery_name("AA:BB:0C:DD:EE:FF"), "hid-aa:bb:0c:dd:ee:ff-battery");
  EXPECT_EQ(left_out_unit("AA:BB:0C:DD:EE:FF"), "qirsa@bluetooth-AA:BB:0C:DD:EE:FF.service");
}

TEST(MaskDirectories, FollowTheUsersManager) {
  EXPECT_THAT(mask_directories("/c", "/h", "/r"),
              ElementsAre("/c/systemd/user", "/etc/systemd/user", "/r/systemd/user"));
  EXPECT_THAT(mask_directories(std::nullopt, "/h", std::nullopt),
              ElementsAre("/h/.config/systemd/user", "/etc/systemd/user"));
  EXPECT_THAT(mask_directories("", "/h", ""),
              ElementsAre("/h/.config/systemd/user", "/etc/systemd/user"));
  EXPECT_THAT(mask_directories(std::nullopt, std::nullopt, "/r"),
              ElementsAre("/etc/systemd/user", "/r/systemd/user"));
}

struct mask_case {
  std::string name;
  std::string first;   // what the first directory holds for the unit
  std::string second;  // and the second
  bool masked;
  friend void PrintTo(const mask_case& c, std::ostream* os) { *os << c.name; }
};

/// Puts kind ("", "null", "empty", "unit", "dangling", "dir") at path.
void make(const harness::fs::path& path, const std::string& kind) {
  harness::fs::create_directories(path.parent_path());
  if (kind == "null") harness::fs::create_symlink("/dev/null", path);
  if (kind == "empty") harness::write_file(path, "");
  if (kind == "unit") harness::write_file(path, "[Service]\nExecStart=/bin/true\n");
  if (kind == "dangling") harness::fs::create_symlink(path.string() + ".gone", path);
  if (kind == "dir") harness::fs::create_directory(path);
}

class Masked : public testing::TestWithParam<mask_case> {};

TEST_P(Masked, AsSystemdReadsIt) {
  const harness::temp_dir dir;
  const std::string unit = "qirsa@bluetooth-AA:BB:CC:DD:EE:FF.service";
  const std::vector<std::string> directories = {(dir.path / "one").string(),
                                                (dir.path / "two").string()};
  make(dir.path / "one" / unit, GetParam().first);
  make(dir.path / "two" / unit, GetParam().second);
  EXPECT_EQ(is_masked(directories, unit), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(Table, Masked,
                         testing::Values(mask_case{"Nothing", "", "", false},
                                         mask_case{"LinkToDevNull", "null", "", true},
                                         mask_case{"EmptyFile", "empty", "", true},
                                         mask_case{"UnitFile", "unit", "", false},
                                         mask_case{"Directory", "dir", "", false},
                                         mask_case{"InTheLaterDirectory", "", "null", true},
                                         mask_case{"EarlierFileWins", "unit", "null", false},
                                         mask_case{"DanglingLinkPassedOver", "dangling", "null",
                                                   true}),
                         [](const auto& info) { return info.param.name; });

TEST(WordFault, NamesTheWordAndTheByte) {
  EXPECT_EQ(word_fault(2, "l20"), std::nullopt);
  EXPECT_EQ(word_fault(3, "l2\xff"),
            "Command-line word 3 is not valid UTF-8 (invalid byte at index 2)");
}

}  // namespace
