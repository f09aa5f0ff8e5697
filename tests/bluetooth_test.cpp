// watch-bluetooth, the real binary, against a BlueZ of the test's own on a
// private system bus, with the fake notify-send first on PATH.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <regex>
#include <thread>

#include "fake_bluez.hpp"
#include "harness.hpp"

namespace {

using namespace harness;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAreArray;

const std::string device = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_01";
const std::string sentinel = "/org/bluez/hci0/dev_AA_BB_CC_DD_EE_02";
const std::string device_unit = "qirsa@bluetooth-AA:BB:CC:DD:EE:01.service";
const std::vector<std::string> thresholds = {"l20", "n10", "c5"};
constexpr char properties[] = "org.freedesktop.DBus.Properties";
constexpr char battery[] = "org.bluez.Battery1";
constexpr int ppoll_call = 271;  // x86-64: where sd_bus_wait sleeps

/// The fake notifier's line for qirsa's call, with body where there is one.
std::string notice(std::string_view urgency, int reading, std::string_view body = {}) {
  std::string line = "--app-name=qirsa\t--category=device\t--icon=battery-low-symbolic\t-u\t";
  line += urgency;
  line += body.empty() ? "\t" : "\t--\t";
  line += "Remaining battery capacity: " + std::to_string(reading);
  if (!body.empty()) line.append("\t").append(body);
  return line;
}

const std::string sentinel_notice = notice("critical", 3, "Sentinel");

class Bluetooth : public testing::Test {
 protected:
  void SetUp() override {
    if (!have_dbus_daemon())
      GTEST_SKIP() << "dbus-daemon is not installed (apt-get install dbus-daemon)";
    bus.emplace();
    fs::create_directories(dir.path / "config/systemd/user");
    fs::create_directories(dir.path / "runtime/systemd/user");
  }

  fs::path log() const { return dir.path / "notify.log"; }
  fs::path siblings_log() const { return dir.path / "siblings.log"; }
  std::vector<std::string> notices() const {
    std::vector<std::string> lines = read_lines(log());
    return lines;
  }

  launch how(std::vector<std::string> words = thresholds) const {
    launch l;
    l.binary = QIRSA_BLUETOOTH_BINARY;
    l.args = std::move(words);
    l.path_prefix = FAKE_NOTIFY_DIR;
    l.env = {"FAKE_NOTIFY_LOG=" + log().string(),
             "FAKE_NOTIFY_SIBLINGS=" + siblings_log().string(),
             "DBUS_SYSTEM_BUS_ADDRESS=" + bus->address,
             "HOME=" + dir.path.string(),
             "XDG_CONFIG_HOME=" + (dir.path / "config").string(),
             "XDG_RUNTIME_DIR=" + (dir.path / "runtime").string()};
    return l;
  }

  /// Starts the watcher with bluez serving; true once it has read the objects.
  bool start_watching(const launch& l) {
    watcher.emplace(start(l, dir.path));
    return wait_serving(*bluez, [&] { return bluez->object_calls > 0; });
  }

  /// Asleep in sd_bus_wait: a poll without a timeout, not a call's wait for
  /// its reply, nor a wait for a held notice to go.
  bool idle() const {
    const auto call = current_syscall(watcher->pid);
    return call.size() > 3 && call[0] == std::to_string(ppoll_call) && call[3] == "0x0";
  }

  /// Every notifier the watcher started has ended, its line written.
  bool notifiers_done() const {
    const std::string states = child_states(watcher->pid);
    return states.find_first_not_of('Z') == std::string::npos;
  }

  /// The most notifiers the watcher had alive at once, as each one counted
  /// its siblings at its start.
  std::size_t peak_alive() const {
    std::size_t peak = 0;
    for (const std::string& line : read_lines(siblings_log()))
      peak = std::max<std::size_t>(peak, std::stoul(line));
    return peak;
  }

  /// Adds the sentinel device, whose notice comes after any the steps
  /// before gave, and waits for it and for the held notices to go; then
  /// every line the notifier wrote. Each later round adds a sentinel of its
  /// own and waits for its notice too.
  std::vector<std::string> settled_notices(int round = 1) {
    bluez->add(round == 1 ? sentinel : sentinel + "_" + std::to_string(round), {3, "Sentinel"});
    const bool seen = wait_serving(*bluez, [&] {
      return std::ranges::count(notices(), sentinel_notice) >= round && idle() && notifiers_done();
    });
    EXPECT_TRUE(seen) << watcher->err_text();
    return notices();
  }

  temp_dir dir;
  std::optional<private_bus> bus;
  std::optional<fake_bluez> bluez;
  std::optional<process> watcher;
};

enum class act {
  change,
  await,  // until the notifier has written value lines: a window later
  stand,  // the reading stays for value ms, long enough for a rise to count
  add,
  remove,
  restart,
  restart_without,
  change_int32,
  change_source,
  change_nested,
  wrong_signature
};
struct step {
  act what;
  int value = 0;
};
struct course {
  std::string name;
  std::optional<std::uint8_t> initial;  // the reading at start; none: no battery
  std::vector<step> steps;
  std::vector<std::string> want;  // beside the sentinel's notice
  friend void PrintTo(const course& c, std::ostream* os) { *os << c.name; }
};

/// Past the watcher's hold of a second, with room for a loaded machine.
constexpr int rise_stands_ms = 2500;

std::string named(std::string_view urgency, int reading) {
  return notice(urgency, reading, "Headphones");
}

class Falls : public Bluetooth, public testing::WithParamInterface<course> {
 protected:
  void take(const step& s) {
    const auto value = static_cast<std::uint8_t>(s.value);
    switch (s.what) {
      case act::change:
        return bluez->change(device, value);
      case act::await:
        ASSERT_TRUE(wait_serving(*bluez, [&] {
          return notices().size() >= static_cast<std::size_t>(s.value) && notifiers_done();
        })) << watcher->err_text();
        return;
      case act::stand: {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(s.value);
        ASSERT_TRUE(wait_serving(*bluez, [&] { return std::chrono::steady_clock::now() >= until; }))
            << watcher->err_text();
        return;
      }
      case act::add:
        return bluez->add(device, {value, "Headphones"});
      case act::remove:
        return bluez->remove_battery(device);
      case act::restart:
      case act::restart_without: {
        // Once the watcher has asked for the names of the notices before.
        ASSERT_TRUE(wait_serving(*bluez, [&] { return idle() && notifiers_done(); }));
        bluez->stop();
        fake_device d{std::nullopt, "Headphones"};
        if (s.what == act::restart) d.percentage = value;
        bluez.emplace(bus->address, std::map<std::string, fake_device>{{device, d}});
        ASSERT_TRUE(wait_serving(*bluez, [&] { return bluez->object_calls > 0; }));
        return;
      }
      case act::change_int32:
        return bluez->emit(device, properties, "PropertiesChanged", [&](sd_bus_message* m) {
          ::sd_bus_message_append(m, "sa{sv}as", battery, 1, "Percentage", "i", s.value, 0);
        });
      case act::change_source:
        return bluez->emit(device, properties, "PropertiesChanged", [&](sd_bus_message* m) {
          ::sd_bus_message_append(m, "sa{sv}as", battery, 1, "Source", "s", "GATT", 0);
        });
      case act::change_nested:
        return bluez->emit(device, properties, "PropertiesChanged", [&](sd_bus_message* m) {
          ::sd_bus_message_append(m, "sa{sv}as", battery, 1, "Percentage", "v", "y", value, 0);
        });
      case act::wrong_signature:
        return bluez->emit(device, properties, "PropertiesChanged", [&](sd_bus_message* m) {
          ::sd_bus_message_append(m, "sa{sy}", battery, 1, "Percentage", value);
        });
    }
  }
};

TEST_P(Falls, AnnounceTheLowestThresholdPassed) {
  const course& c = GetParam();
  std::map<std::string, fake_device> devices{{device, {c.initial, "Headphones"}}};
  bluez.emplace(bus->address, devices);
  ASSERT_TRUE(start_watching(how())) << watcher->err_text();
  for (const step& s : c.steps) take(s);
  std::vector<std::string> want = c.want;
  want.push_back(sentinel_notice);
  EXPECT_THAT(settled_notices(), UnorderedElementsAreArray(want));
  EXPECT_FALSE(watcher->status) << watcher->err_text();
  EXPECT_EQ(watcher->err_text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Falls,
    testing::Values(
        course{"FirstReadingAtStart", 8, {}, {named("normal", 8)}},
        course{"FirstReadingAbove", 55, {}, {}},
        course{"FirstReadingBySignal", std::nullopt, {{act::add, 8}}, {named("normal", 8)}},
        course{"FallPastEach",
               55,
               {{act::change, 20}, {act::change, 8}, {act::await, 2}, {act::change, 4}},
               {named("low", 20), named("normal", 8), named("critical", 4)}},
        course{"FallPastSeveral", 30, {{act::change, 4}}, {named("critical", 4)}},
        course{"RiseIsRecorded",
               4,
               {{act::change, 30}, {act::stand, rise_stands_ms}, {act::change, 20}},
               {named("critical", 4), named("low", 20)}},
        course{"EqualIsSilent", 20, {{act::change, 20}}, {named("low", 20)}},
        course{"BackAtTheSameReading", 20, {{act::remove}, {act::add, 20}}, {named("low", 20)}},
        course{"BackLower",
               20,
               {{act::remove}, {act::add, 8}},
               {named("low", 20), named("normal", 8)}},
        course{"BluezRestartsAtTheSameReading", 20, {{act::restart, 20}}, {named("low", 20)}},
        course{"BluezRestartsLower",
               20,
               {{act::restart, 4}},
               {named("low", 20), named("critical", 4)}},
        course{"BluezRestartsWithoutTheBattery",
               20,
               {{act::restart_without}, {act::add, 20}},
               {named("low", 20)}},
        // Each bad value would give a notice, or change the state so that
        // the last reading, a fall from 15 within its band, gave one.
        course{"BadValuesAreIgnored",
               15,
               {{act::change_int32, 3},
                {act::change, 150},
                {act::change_source},
                {act::change_nested, 3},
                {act::wrong_signature, 3},
                {act::change, 12}},
               {named("low", 15)}}),
    [](const auto& info) { return info.param.name; });

/// The readings in turn, each a change.
std::vector<step> changes(std::initializer_list<int> readings) {
  std::vector<step> steps;
  for (const int reading : readings) steps.push_back({act::change, reading});
  return steps;
}

// Each course inside one window, but for the wait of FallPastEach above.
INSTANTIATE_TEST_SUITE_P(
    Bounces, Falls,
    testing::Values(
        course{"AcrossAThreshold", 21, changes({19, 21, 19, 21, 19}), {named("low", 19)}},
        course{"HeadsetInStepsOfTen",
               20,
               changes({10, 20, 10, 20, 10}),
               {named("low", 20), named("normal", 10)}},
        course{
            "RecoveredAndFallenAgain",
            30,
            {{act::change, 19}, {act::change, 35}, {act::stand, rise_stands_ms}, {act::change, 19}},
            {named("low", 19), named("low", 19)}},
        course{"RiseTooBriefToRecover", 30, changes({19, 35, 19}), {named("low", 19)}},
        course{"RiseShortOfTheMargin", 30, changes({19, 34, 19}), {named("low", 19)}},
        course{"TwoThresholdsInOneWindow",
               30,
               changes({19, 9, 4}),
               {named("low", 19), named("critical", 4)}}),
    [](const auto& info) { return info.param.name; });

TEST_F(Bluetooth, KeepsTwoDevicesApart) {
  const std::string other = "/org/bluez/hci1/dev_AA_BB_CC_DD_EE_03";
  bluez.emplace(bus->address, std::map<std::string, fake_device>{{device, {30, "Headphones"}},
                                                                 {other, {30, "Mouse"}}});
  ASSERT_TRUE(start_watching(how())) << watcher->err_text();
  bluez->change(device, 8);
  bluez->change(other, 8);
  bluez->change(device, 4);
  EXPECT_THAT(settled_notices(),
              UnorderedElementsAreArray({named("normal", 8), notice("normal", 8, "Mouse"),
                                         named("critical", 4), sentinel_notice}));
}

TEST_F(Bluetooth, ReadsAHugeListOfObjects) {
  std::map<std::string, fake_device> devices;
  for (int i = 0; i < 50000; ++i)
    devices["/org/bluez/hci0/dev_" + std::to_string(i)] = {std::nullopt, "Other"};
  devices[device] = {8, "Headphones"};
  bluez.emplace(bus->address, devices);
  ASSERT_TRUE(start_watching(how())) << watcher->err_text();
  EXPECT_THAT(settled_notices(), UnorderedElementsAreArray({named("normal", 8), sentinel_notice}));
}

struct name_case {
  std::string name;
  std::string alias;
  std::string body;             // empty: qirsa's plain call
  bool no_device1 = false;      // the object has no Device1
  bool alias_as_bytes = false;  // Alias of type ay
  friend void PrintTo(const name_case& c, std::ostream* os) { *os << c.name; }
};

class Names : public Bluetooth, public testing::WithParamInterface<name_case> {};

TEST_P(Names, AreTheCleanedAliasOrNone) {
  const name_case& c = GetParam();
  fake_device d{8, c.alias, c.alias_as_bytes};
  if (c.no_device1) d.alias.reset();
  bluez.emplace(bus->address, std::map<std::string, fake_device>{{device, d}});
  ASSERT_TRUE(start_watching(how())) << watcher->err_text();
  EXPECT_THAT(settled_notices(),
              UnorderedElementsAreArray({notice("normal", 8, c.body), sentinel_notice}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, Names,
    testing::Values(name_case{"Alias", "WH-1000XM4", "WH-1000XM4"},
                    name_case{"Markup", "<b>Buds</b> & co", "&lt;b&gt;Buds&lt;/b&gt; &amp; co"},
                    name_case{"LeadingDashes", "--urgency=low", "--urgency=low"},
                    name_case{"Huge", std::string(200000, 'x'),
                              std::string(63, 'x') + "\xe2\x80\xa6"},
                    name_case{"ControlCharacters", "a\nb",
                              "a\xef\xbf\xbd"
                              "b"},
                    name_case{"WhiteSpaceOnly", " \t ", ""},
                    name_case{"NoDevice1", "Buds", "", true},
                    name_case{"AliasNotAString", "Buds", "", false, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(Bluetooth, ObjectGoneBeforeTheAliasGivesThePlainCall) {
  bluez.emplace(bus->address);
  ASSERT_TRUE(start_watching(how())) << watcher->err_text();
  // A reading for a path the fake lists nothing at: its Get fails.
  bluez->emit(device, properties, "PropertiesChanged", [](sd_bus_message* m) {
    ::sd_bus_message_append(m, "sa{sv}as", battery, 1, "Percentage", "y", 8, 0);
  });
  bluez->devices.erase(device);
  EXPECT_THAT(settled_notices(), UnorderedElementsAreArray({notice("normal", 8), sentinel_notice}));
  EXPECT_GE(bluez->alias_calls, 2);
}

TEST_F(Bluetooth, HeldNoticeGoesAfterBluezHasGone) {
  bluez.emplace(bus->address, std::map<std::string, fake_device>{{device, {30, "Headphones"}}});
  ASSERT_TRUE(start_watching(how())) << watcher->err_text();
  bluez->change(device, 19);
  bluez->change(device, 9);  // held to the window's end
  ASSERT_TRUE(wait_serving(*bluez, [&] { return notices().size() == 1 && notifiers_done(); }));
  bluez->stop();
  // No bluetoothd to ask for the name.
  ASSERT_TRUE(wait_until([&] { return notices().size() == 2 && notifiers_done(); }));
  EXPECT_THAT(notices(), ElementsAre(named("low", 19), notice("normal", 9)));
  EXPECT_EQ(watcher->err_text(), "");
}

struct left_out_case {
  std::string name;
  std::string mask;  // path under the test's directory of a file that masks; empty: none
  bool link;         // a symlink to /dev/null, else an empty file
  bool hid_battery;  // the kernel has the device's battery
  friend void PrintTo(const left_out_case& c, std::ostream* os) { *os << c.name; }
};

class LeftOut : public Bluetooth, public testing::WithParamInterface<left_out_case> {};

TEST_P(LeftOut, GivesNoNoticeButKeepsTheReading) {
  const left_out_case& c = GetParam();
  launch l = how();
  if (!c.mask.empty()) {
    const fs::path mask = dir.path / c.mask / device_unit;
    if (c.link)
      fs::create_symlink("/dev/null", mask);
    else
      write_file(mask, "");
  }
  if (c.hid_battery) {
    if (std::string_view(UMOCKDEV_PRELOAD).empty() || !fs::exists(UMOCKDEV_PRELOAD))
      GTEST_SKIP() << "umockdev is not installed (apt-get install umockdev)";
    // umockdev's preload library shows the watcher a /sys of the test's own.
    fs::create_directories(dir.path / "bed/sys/class/power_supply/hid-aa:bb:cc:dd:ee:01-battery");
    l.env.push_back("LD_PRELOAD=" UMOCKDEV_PRELOAD);
    l.env.push_back("UMOCKDEV_DIR=" + (dir.path / "bed").string());
#ifdef __SANITIZE_ADDRESS__
    // ASan wants its runtime first, and umockdev's preload comes first; it
    // only passes file calls on, so let it.
    const char* options = std::getenv("ASAN_OPTIONS");
    l.env.push_back(std::string("ASAN_OPTIONS=") + (options ? std::string(options) + ":" : "") +
                    "verify_asan_link_order=0");
#endif
  }
  bluez.emplace(bus->address, std::map<std::string, fake_device>{{device, {30, "Headphones"}}});
  ASSERT_TRUE(start_watching(l)) << watcher->err_text();
  bluez->change(device, 8);
  bluez->change(device, 9);  // recorded, so that a fall within the band stays silent
  EXPECT_THAT(settled_notices(), ElementsAre(sentinel_notice));
  EXPECT_EQ(bluez->alias_calls, 1);  // the sentinel's: the left-out device's name is not asked
}

INSTANTIATE_TEST_SUITE_P(
    Table, LeftOut,
    testing::Values(left_out_case{"MaskedByTheUser", "config/systemd/user", true, false},
                    left_out_case{"MaskedForTheSession", "runtime/systemd/user", false, false},
                    left_out_case{"WatchedByItsKernelBattery", "", false, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(Bluetooth, ListensToNoOneButBluezsOwner) {
  bluez.emplace(bus->address, std::map<std::string, fake_device>{{device, {55, "Headphones"}}});
  ASSERT_TRUE(start_watching(how())) << watcher->err_text();
  const bus_ptr foreign = connect_to(bus->address);
  ASSERT_TRUE(foreign);
  const char* foreign_name = nullptr;
  ASSERT_GE(::sd_bus_get_unique_name(foreign.get(), &foreign_name), 0);
  const auto fall = [](sd_bus_message* m) {
    ::sd_bus_message_append(m, "sa{sv}as", battery, 1, "Percentage", "y", 3, 0);
  };
  emit_on(foreign.get(), device, properties, "PropertiesChanged", fall);
  emit_on(foreign.get(), device, properties, "PropertiesChanged", fall, bluez->watcher.c_str());
  // A new owner of org.bluez claimed by a stranger, sent straight to the watcher.
  emit_on(
      foreign.get(), "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameOwnerChanged",
      [&](sd_bus_message* m) {
        ::sd_bus_message_append(m, "sss", "org.bluez", bluez->watcher.c_str(), foreign_name);
      },
      bluez->watcher.c_str());
  emit_on(foreign.get(), device, properties, "PropertiesChanged", fall, bluez->watcher.c_str());
  bluez->change(device, 15);
  EXPECT_THAT(settled_notices(), UnorderedElementsAreArray({named("low", 15), sentinel_notice}));
  EXPECT_EQ(bluez->object_calls, 1);
}

TEST_F(Bluetooth, WithoutBluezWaitsSilently) {
  watcher.emplace(start(how(), dir.path));
  ASSERT_TRUE(wait_until([&] { return idle(); })) << watcher->err_text();
  EXPECT_FALSE(fs::exists(log()));
  EXPECT_EQ(watcher->err_text(), "");
  // Still watching: bluetoothd starting later is read at once.
  bluez.emplace(bus->address, std::map<std::string, fake_device>{{device, {8, "Headphones"}}});
  EXPECT_THAT(settled_notices(), UnorderedElementsAreArray({named("normal", 8), sentinel_notice}));
}

/// The lines of a fatal report: the position, the message, the note.
void expect_report(process& p, const std::string& message) {
  ASSERT_TRUE(p.wait_exit());
  EXPECT_EQ(p.exit_code(), 101);
  const std::vector<std::string> lines = split(p.err_text(), '\n');
  ASSERT_EQ(lines.size(), 3u) << p.err_text();
  EXPECT_TRUE(
      std::regex_match(lines[0], std::regex(R"(thread 'main' panicked at src/\S+:\d+:\d+:)")))
      << lines[0];
  EXPECT_THAT(lines[1], testing::StartsWith(message)) << p.err_text();
}

TEST_F(Bluetooth, EndsWhenTheBusGoes) {
  bluez.emplace(bus->address, std::map<std::string, fake_device>{{device, {55, "Headphones"}}});
  ASSERT_TRUE(start_watching(how())) << watcher->err_text();
  bluez->stop();
  bus->stop();
  expect_report(*watcher,
                "Lost the system bus: Os { code: 104, kind: ConnectionReset, message: \"Connection "
                "reset by peer\" }");
}

TEST_F(Bluetooth, EndsWithoutABus) {
  launch l = how();
  std::erase_if(l.env,
                [](const std::string& e) { return e.starts_with("DBUS_SYSTEM_BUS_ADDRESS="); });
  l.env.push_back("DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (dir.path / "no-bus").string());
  watcher.emplace(start(l, dir.path));
  expect_report(*watcher,
                "Couldn't connect to the system bus: Os { code: 2, kind: NotFound, message: \"No "
                "such file or directory\" }");
}

TEST_F(Bluetooth, EndsWhenTheNotifierCannotStart) {
  launch l = how();
  l.path = dir.path.string();  // no notify-send there
  bluez.emplace(bus->address, std::map<std::string, fake_device>{{device, {8, "Headphones"}}});
  watcher.emplace(start(l, dir.path));
  ASSERT_TRUE(wait_serving(*bluez, [&] { return watcher->has_ended(); }));
  expect_report(*watcher,
                "Couldn't send notification: Os { code: 2, kind: NotFound, message: \"No such "
                "file or directory\" }");
}

/// The value of a field of /proc/PID/status, such as TracerPid.
std::string status_field(pid_t pid, std::string_view name) {
  for (const std::string& line : read_lines("/proc/" + std::to_string(pid) + "/status"))
    if (line.starts_with(std::string(name) + ":")) return line.substr(name.size() + 2);
  return {};
}

// The cost of waiting, counted: after a notice, a watcher with nothing to do
// makes no system call at all over a quiet minute, whatever the machine's load.
TEST_F(Bluetooth, IdleMakesNoSystemCalls) {
  const char* strace = "/usr/bin/strace";
  if (::access(strace, X_OK) != 0)
    GTEST_SKIP() << "strace is not installed (apt-get install strace)";
  bluez.emplace(bus->address, std::map<std::string, fake_device>{{device, {8, "Headphones"}}});
  ASSERT_TRUE(start_watching(how())) << watcher->err_text();
  settled_notices();
  ASSERT_TRUE(wait_serving(*bluez, [&] { return idle(); }));
  launch counting;
  counting.binary = strace;
  counting.args = {
      "-c", "-f", "-qq", "-o", (dir.path / "counted").string(), "-p", std::to_string(watcher->pid)};
  const temp_dir strace_dir;
  process tracer = start(counting, strace_dir.path);
  const bool attached = wait_until([&] {
    const std::string tracer_pid = status_field(watcher->pid, "TracerPid");
    return (!tracer_pid.empty() && tracer_pid != "0") || tracer.has_ended();
  });
  if (!attached || tracer.status)
    GTEST_SKIP() << "strace cannot attach here: " << tracer.err_text();
  std::this_thread::sleep_for(std::chrono::minutes(1));  // a quiet minute; nothing is timed
  ::kill(tracer.pid, SIGINT);
  ASSERT_TRUE(tracer.wait_exit());
  // strace -c writes its table only for calls it saw: none, no table.
  EXPECT_EQ(read_text(dir.path / "counted"), "");
  EXPECT_FALSE(watcher->status) << watcher->err_text();
}

/// The watcher's children, ended and not yet collected included.
std::vector<pid_t> children_of(pid_t pid) {
  const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
  std::vector<pid_t> children;
  for (const std::string& child : split(read_text(task + "/children"), ' '))
    if (!child.empty()) children.push_back(std::stoi(child));
  return children;
}

/// Notifiers that never end: four start, and each of the others waits for
/// one of them to go.
TEST_F(Bluetooth, KeepsAtMostFourNotifiersAlive) {
  std::map<std::string, fake_device> devices;
  for (int i = 0; i < 6; ++i) devices[device + std::to_string(i)] = {8, "Headphones"};
  bluez.emplace(bus->address, devices);
  launch l = how();
  l.env.push_back("FAKE_NOTIFY_MODE=hang");
  ASSERT_TRUE(start_watching(l)) << watcher->err_text();
  for (std::size_t ended = 0; ended < 3; ++ended) {
    ASSERT_TRUE(wait_serving(
        *bluez,
        [&] { return notices().size() == 4 + ended && children_of(watcher->pid).size() == 4; }))
        << notices().size() << " notices";
    if (ended < 2) ::kill(children_of(watcher->pid).front(), SIGKILL);
  }
  EXPECT_EQ(peak_alive(), 4u);
  EXPECT_THAT(notices(), testing::Each(named("normal", 8)));
}

/// The figures of the watcher's process that must not grow.
struct footprint {
  unsigned long rss_kb;
  std::size_t descriptors;
};

footprint footprint_of(pid_t pid) {
  const std::string status = status_field(pid, "VmRSS");
  std::size_t descriptors = 0;
  for ([[maybe_unused]] const auto& entry :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
    ++descriptors;
  return {std::stoul(status), descriptors};
}

/// A flood of count changes, to the devices in turn, each device's readings
/// cycling through readings; the fake answers the watcher's calls between.
void flood(fake_bluez& bluez, const std::vector<std::string>& paths,
           const std::vector<std::uint8_t>& readings, int count) {
  for (int i = 0; i < count; ++i) {
    const auto turn = static_cast<std::size_t>(i) / paths.size();
    bluez.change(paths[i % paths.size()], readings[turn % readings.size()]);
    bluez.serve();
  }
}

/// What a soak gives, for the lead's note and the test's judgement.
struct soak {
  int changes;
  double seconds;
  std::size_t notices;
  std::size_t peak;
  footprint before, after;
};

std::ostream& operator<<(std::ostream& os, const soak& s) {
  return os << s.changes << " changes in " << s.seconds << " s, " << s.notices << " notices, peak "
            << s.peak << " notifiers alive, VmRSS " << s.before.rss_kb << " -> " << s.after.rss_kb
            << " kB, descriptors " << s.before.descriptors << " -> " << s.after.descriptors;
}

class Flood : public Bluetooth {
 protected:
  /// A first flood, settled, to grow what the watcher's buffers grow to;
  /// the same flood measured; then its figures, once the held notices have
  /// gone.
  soak run(const std::vector<std::string>& paths, const std::vector<std::uint8_t>& readings,
           int changes) {
    std::map<std::string, fake_device> devices;
    for (std::size_t i = 0; i < paths.size(); ++i)
      devices[paths[i]] = {50, "Device " + std::to_string(i)};
    bluez.emplace(bus->address, devices);
    EXPECT_TRUE(start_watching(how())) << watcher->err_text();
    flood(*bluez, paths, readings, changes);
    const std::size_t warmed = settled_notices(1).size();
    soak s{changes, 0, 0, 0, footprint_of(watcher->pid), {}};
    const auto start = std::chrono::steady_clock::now();
    flood(*bluez, paths, readings, changes);
    s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    s.notices = settled_notices(2).size() - warmed - 1;
    s.after = footprint_of(watcher->pid);
    s.peak = peak_alive();
    std::cout << "soak: " << s << "\n";
    EXPECT_FALSE(watcher->status) << watcher->err_text();
    EXPECT_EQ(watcher->err_text(), "");
    return s;
  }

  void expect_flat(const soak& s) const {
    EXPECT_EQ(s.after.descriptors, s.before.descriptors) << s;
#ifndef QIRSA_SANITIZED
    // ASan keeps what is freed in quarantine, so its figure grows anyway.
    EXPECT_LE(s.after.rss_kb, s.before.rss_kb + 256) << s;
#endif
  }
};

// The issue's flood: a fall past 20 each time but no recovery, so the first
// fall's notice (in the settling flood) is the only one.
TEST_F(Flood, FromOneDeviceAcrossAThreshold) {
  const soak s = run({device}, {21, 19}, 4000);
  EXPECT_EQ(s.notices, 0u) << s;
  EXPECT_EQ(std::ranges::count(notices(), notice("low", 19, "Device 0")), 1);
  expect_flat(s);
}

// Every threshold passed and recovered from each time, on eight devices at
// once: one notice a device a window, and never more than four notifiers.
TEST_F(Flood, FromSeveralDevicesPastEveryThreshold) {
  std::vector<std::string> paths;
  for (int i = 0; i < 8; ++i) paths.push_back(device + std::to_string(i));
  const soak s = run(paths, {50, 19, 9, 4}, 8000);
  const auto windows = static_cast<std::size_t>(s.seconds / 5);
  EXPECT_LE(s.notices, paths.size() * (2 + windows)) << s;
  EXPECT_LE(s.peak, 4u) << s;
  expect_flat(s);
}

struct bad_line {
  std::vector<std::string> words;
  std::string message;
};

TEST_F(Bluetooth, BadCommandLinesEndWithTheReport) {
  const bad_line lines[] = {
      {{}, "Too few arguments, provide values with warning levels, such as l20 n10 c5"},
      {{"l20", "x10"}, "Unknown notification level"},
      {{"l256"}, "Invalid battery value: ParseIntError { kind: PosOverflow }"},
      {{""}, "Threshold word \"\" cannot be split at byte index 1: it is empty"},
      {{"l20", "c5\xff"}, "Command-line word 2 is not valid UTF-8 (invalid byte at index 2)"},
  };
  for (const bad_line& line : lines) {
    process p = start(how(line.words), dir.path);
    expect_report(p, line.message);
    EXPECT_EQ(std::string(split(p.err_text(), '\n').at(1)), line.message);
  }
}

}  // namespace
