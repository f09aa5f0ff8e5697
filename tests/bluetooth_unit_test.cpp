// The watcher's pure pieces: what a reading announces and when, the device's names,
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
using testing::IsEmpty;

// A reading equal to a threshold counts as having reached it, and the lowest threshold reached
// names the level: 20 gives "l", while 8 is under both 20 and 10 and gives "n".
const level_table levels = {{20, "l"}, {10, "n"}, {5, "c"}};
const std::string device = "/org/bluez/hci0/dev_X";

/// "LEVEL READING" of each notice that may go at now, for every device.
std::vector<std::string> sent_at(reading_memory& memory, instant now, std::size_t room = 4) {
  std::vector<std::string> sent;
  // Taking a notice also removes it from what is pending, so a second call at the same instant
  // does not return it again. With less room than notices due, the rest stay in memory.
  for (const notice& n : take_due(memory, levels, now, room))
    sent.push_back(std::string(n.level) + " " + std::to_string(n.reading));
  return sent;
}

/// Sends what falls due up to the instant at, as the watcher does, each
/// notice marked with its time in milliseconds.
void send_until(reading_memory& memory, instant at, std::vector<std::string>& got) {
  // The loop ends because sending at the due instant takes that notice out of memory, so next_due
  // moves on or becomes empty. A notice due exactly at the limit still goes. Sending at *due
  // rather than at the limit records when the notice fell due, not when the test came to look;
  // instants are 1000 to the millisecond.
  while (const auto due = next_due(memory)) {
    if (*due > at) return;
    for (const std::string& line : sent_at(memory, *due))
      got.push_back(line + " at " + std::to_string(*due / 1000));
  }
}

struct course {
  std::string name;
  std::vector<unsigned> readings;  // of one device, in turn
  std::vector<std::string> want;   // "LEVEL READING" for each announcement
  // GoogleTest finds this by argument-dependent lookup and prints the case's name where it would
  // otherwise dump the bytes of the struct.
  friend void PrintTo(const course& c, std::ostream* os) { *os << c.name; }
};

class Falls : public testing::TestWithParam<course> {};

// Each reading a window after the one before, so that the window holds nothing back.
TEST_P(Falls, AnnounceTheLowestThresholdPassed) {
  reading_memory memory;
  std::vector<std::string> got;
  instant at = 0;
  for (const unsigned reading : GetParam().readings) {
    take_reading(memory, levels, device, static_cast<std::uint8_t>(reading));
    for (const std::string& line : sent_at(memory, at)) got.push_back(line);
    // Stepping by a whole window is what lets every case here expect its notice at once; with a
    // smaller step, a second fall would be held back and missing from got.
    at += notice_window;
  }
  EXPECT_EQ(got, GetParam().want);
  // An empty next_due shows that nothing was left held, which comparing the sent notices alone
  // would not reveal.
  EXPECT_EQ(next_due(memory), std::nullopt);
}

// In FallPastSeveral, 30 to 4 passes 20, 10 and 5 at once and gives the one notice "c 4". In
// RiseIsRecorded the rise to 30 is silent but remembered, so 20 counts as a new fall although 4
// was already below it. In OverFullIgnored, had 150 been stored, 12 would look like a fall from
// above 20 and add a second "l"; a reading over 100 must leave the memory untouched.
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

struct timed {
  unsigned ms;  // when, from the first reading
  unsigned reading;
};

struct timed_course {
  std::string name;
  std::vector<timed> readings;    // of one device, in turn
  std::vector<std::string> want;  // "LEVEL READING at MS" for each notice sent
  friend void PrintTo(const timed_course& c, std::ostream* os) { *os << c.name; }
};

class Bounces : public testing::TestWithParam<timed_course> {};

// Readings come at their own times here, so held notices may fall due between two of them. What is
// due up to a reading's time is sent first, then the reading is taken, then whatever it releases
// at once is collected. Taking the reading first would let it change a notice that should already
// have gone, or mark that notice with the later time.
TEST_P(Bounces, GiveOneNoticeAFallAndOneAWindow) {
  reading_memory memory;
  std::vector<std::string> got;
  for (const timed& t : GetParam().readings) {
    // Milliseconds become the unit of instant here, the inverse of the division by 1000 in
    // send_until, so both ways of collecting a notice mark it on the same scale.
    const instant at = t.ms * instant{1000};
    send_until(memory, at, got);
    take_reading(memory, levels, device, static_cast<std::uint8_t>(t.reading));
    for (const std::string& line : sent_at(memory, at))
      got.push_back(line + " at " + std::to_string(t.ms));
  }
  // After the last reading this drains what is still held, each notice at its own due time.
  // Without it a notice held past the final reading, such as "n 9 at 5000" in HeldKeepsItsReading,
  // would never show up.
  send_until(memory, UINT64_MAX, got);
  EXPECT_EQ(got, GetParam().want);
}

/// 50, 4, 50, 4, ... every 10 ms for a minute: a fall past every threshold
/// and a recovery each time.
std::vector<timed> flood_across_the_margin() {
  std::vector<timed> readings;
  // Multiples of 20 ms read 50 and the steps between read 4, so the first fall comes at 10 ms. The
  // last of the 6000 readings, at 59990 ms, is a 4.
  for (unsigned ms = 0; ms < 60'000; ms += 10) readings.push_back({ms, ms % 20 == 0 ? 50U : 4U});
  return readings;
}

/// One notice at once, then one at the end of each window: 13 for the minute.
std::vector<std::string> one_a_window() {
  std::vector<std::string> want;
  // The first notice goes at 10 ms and the next ones at 5010, 10010 and so on up to 60010. That
  // last one falls after the final reading and is collected by the closing send_until.
  for (unsigned ms = 10; ms <= 60'010; ms += 5'000) want.push_back("c 4 at " + std::to_string(ms));
  return want;
}

// Once "l" was given at 19, a rise to 35 lets the same threshold be announced again, but a rise to
// 34 does not. A fall inside the window waits for its end, and a deeper one replaces it: 9 and
// then 4 become "c 4 at 5000". A small rise does not alter what is held, so 9 and then 12 still
// send "n 9". In WindowStartsAtEachNotice the 4 at 5500 waits until 10000, because the window is
// counted from the notice sent at 5000.
INSTANTIATE_TEST_SUITE_P(
    Table, Bounces,
    testing::Values(
        timed_course{"AcrossAThreshold",
                     {{0, 21}, {100, 19}, {200, 21}, {300, 19}, {400, 21}, {20'000, 19}},
                     {"l 19 at 100"}},
        timed_course{"HeadsetInStepsOfTen",
                     {{0, 20}, {100, 10}, {200, 20}, {300, 10}, {20'000, 20}, {20'100, 10}},
                     {"l 20 at 0", "n 10 at 5000"}},
        timed_course{"RecoveredAndFallenAgain",
                     {{0, 30}, {0, 19}, {1000, 35}, {2000, 19}},
                     {"l 19 at 0", "l 19 at 5000"}},
        timed_course{
            "RiseShortOfTheMargin", {{0, 30}, {0, 19}, {1000, 34}, {2000, 19}}, {"l 19 at 0"}},
        timed_course{"TwoThresholdsInOneWindow",
                     {{0, 30}, {0, 19}, {1000, 9}, {2000, 4}},
                     {"l 19 at 0", "c 4 at 5000"}},
        timed_course{"HeldKeepsItsReading",
                     {{0, 30}, {0, 19}, {1000, 9}, {2000, 12}},
                     {"l 19 at 0", "n 9 at 5000"}},
        timed_course{"FallAfterTheWindowGoesAtOnce",
                     {{0, 30}, {0, 19}, {6000, 9}},
                     {"l 19 at 0", "n 9 at 6000"}},
        timed_course{"WindowStartsAtEachNotice",
                     {{0, 19}, {1000, 9}, {5500, 4}},
                     {"l 19 at 0", "n 9 at 5000", "c 4 at 10000"}},
        timed_course{"FirstReadingGoesAtOnce", {{7, 8}}, {"n 8 at 7"}},
        timed_course{"FloodAcrossTheMargin", flood_across_the_margin(), one_a_window()}),
    [](const auto& info) { return info.param.name; });

// Both devices are announced at instant 0, so the window of one does not hold back the other.
// Later "/a" repeats 8 and stays silent while "/b" falls to 4, which shows that the last reading
// is also kept per device.
TEST(Falls, KeepEachDeviceApart) {
  reading_memory memory;
  take_reading(memory, levels, "/a", 8);
  take_reading(memory, levels, "/b", 8);
  EXPECT_THAT(sent_at(memory, 0), ElementsAre("n 8", "n 8"));
  take_reading(memory, levels, "/a", 8);
  take_reading(memory, levels, "/b", 4);
  EXPECT_THAT(sent_at(memory, notice_window), ElementsAre("c 4"));
  EXPECT_EQ(next_due(memory), std::nullopt);
}

TEST(Falls, SendNoMoreThanThereIsRoomFor) {
  reading_memory memory;
  for (const char* d : {"/a", "/b", "/c"}) take_reading(memory, levels, d, 8);
  ASSERT_EQ(next_due(memory), 0);
  // With no room nothing is returned, and nothing may be lost either: the three notices must still
  // be there for the next call.
  EXPECT_THAT(sent_at(memory, 0, 0), IsEmpty());
  const std::vector<notice> first = take_due(memory, levels, 0, 2);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].device, "/a");
  EXPECT_EQ(first[1].device, "/b");
  // The one left waits for room, not for a window.
  EXPECT_EQ(next_due(memory), 0);
  // 200'000 is 200 ms, far inside a window, so "/c" can go now only because it has had no notice
  // of its own yet. A window shared by all devices would hold it back.
  const std::vector<notice> rest = take_due(memory, levels, 200'000, 2);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].device, "/c");
  EXPECT_EQ(next_due(memory), std::nullopt);
}

TEST(Falls, RememberABoundedNumberOfDevices) {
  reading_memory memory;
  // 50 is above every threshold, so filling the memory leaves nothing pending and a later notice
  // must come from the readings below.
  for (std::size_t i = 0; i < most_devices; ++i)
    take_reading(memory, levels, "/d" + std::to_string(i), 50);
  // A first reading of 4 would be announced as "c 4" if the device were taken in. With the memory
  // full it is dropped: the size stays the same, nothing falls due and no known device is pushed
  // out.
  take_reading(memory, levels, "/new", 4);
  EXPECT_EQ(memory.size(), most_devices);
  EXPECT_EQ(next_due(memory), std::nullopt);
  take_reading(memory, levels, "/d0", 4);  // those known go on
  EXPECT_THAT(sent_at(memory, 0), ElementsAre("c 4"));
}

TEST(Falls, ThresholdsAboveFullStillCount) {
  // A threshold over 100 is reached by any valid reading, so it is announced at the first one.
  // From 100 to 50 both readings are already under 200 and nothing new is crossed. An empty table
  // yields nothing even at 0.
  const level_table high = {{200, "l"}};
  EXPECT_EQ(crossed(high, std::nullopt, 100), 200);
  EXPECT_EQ(crossed(high, 100, 50), std::nullopt);
  EXPECT_EQ(crossed({}, std::nullopt, 0), std::nullopt);
}

struct address_case {
  std::string_view path;
  std::optional<std::string> address;
};

TEST(DeviceAddress, ComesFromTheObjectPath) {
  // The address must be the whole last part of the path, six pairs of hex digits, and comes out in
  // upper case. The row with AABB has the right length of 17 characters but misplaced underscores,
  // so checking the length and the digits would not be enough. A child object such as sep1 has no
  // address of its own.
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
  // The same address is needed in two spellings: lower case in the battery's name and upper case
  // in the unit's. Mixing them up would make a lookup by name miss.
  EXPECT_EQ(hid_battery_name("AA:BB:0C:DD:EE:FF"), "hid-aa:bb:0c:dd:ee:ff-battery");
  EXPECT_EQ(left_out_unit("AA:BB:0C:DD:EE:FF"), "qirsa@bluetooth-AA:BB:0C:DD:EE:FF.service");
}

TEST(MaskDirectories, FollowTheUsersManager) {
  // The arguments are the configuration directory, the home and the runtime directory, and the
  // result is in search order. A configuration directory wins over the home's .config. An empty
  // string counts as unset, so it never yields a path such as "/systemd/user", and a directory
  // that cannot be worked out is left out.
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
  // The parent is made even for kind "", so that case tests a directory without the unit rather
  // than a missing directory. "dangling" links to a .gone name that is never created.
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

// The first directory with a usable entry decides: in EarlierFileWins the unit file hides the link
// to /dev/null behind it. A dangling link does not count as an entry, so the search goes on to the
// second directory. An empty file masks just as a link to /dev/null does.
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
  // The index is zero-based and counted in bytes: "l" is 0, "2" is 1 and the bad byte is 2. The
  // word's number is the one passed in.
  EXPECT_EQ(word_fault(3, "l2\xff"),
            "Command-line word 3 is not valid UTF-8 (invalid byte at index 2)");
}

}  // namespace
