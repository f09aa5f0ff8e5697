// watch-power, the real binary, on umockdev's power supplies (its preload
// shows the watcher a /sys of the test's own and stands in for the uevent
// socket with one in the test bed, to which the test sends the kernel's
// messages) against a logind of the test's own on a private system bus; the
// machine's own files, its command line and initramfs configuration, from
// a directory of the test's (fake_machine, preloaded before umockdev).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <thread>

#include "fake_logind.hpp"
#include "harness.hpp"

namespace {

using namespace harness;
using namespace std::string_literals;
using clock_type = std::chrono::steady_clock;

// The start of each expected line in the notification log: the arguments given to notify-send,
// joined by tabs.
constexpr std::string_view critical =
    "--app-name=qirsa\t--category=device\t--icon=battery-low-symbolic\t-u\tcritical\t";

// The first notice of a fall. -p has notify-send print the notification's id, which a later notice
// needs in order to replace this one.
std::string last_chance(std::string_view summary) {
  return std::string(critical) + "-p\t" + std::string(summary) +
         "\tPlug in the charger to stay on.";
}

// A follow-up to the last chance. -r names the notification to replace, so the user sees one
// notice change its text instead of a second one appearing.
std::string replacing(std::string_view summary, std::string_view body) {
  return std::string(critical) + "-r\t42\t" + std::string(summary) + "\t" + std::string(body);
}

// The 3 % comes from battery_at_3 and the 2 s from the default words of start_watcher. A test with
// another grace has to build its own text.
const std::string hibernating = last_chance("Battery at 3 %: hibernating in 2 s");
const std::string staying_on = replacing("Charger plugged in: staying on", "Battery at 3 %.");
const std::string not_acting =
    "watch-power: not acting: the batteries could not be read at the grace's end";

using attributes = std::map<std::string, std::string>;

/// Power supplies as the kernel lays them out, under a test bed that the
/// preload library puts at /sys.
struct test_bed {
  fs::path root;
  // The supply's real directory. For BAT0 it is sys/devices/platform/BAT0/power_supply/BAT0 under
  // the root, and the entry in sys/class/power_supply is a link to it.
  fs::path device(const std::string& name) const {
    return root / "sys/devices/platform" / name / "power_supply" / name;
  }
  // The link is relative, so it leads to the same directory whether it is followed under the bed
  // or as /sys. The name must not be in use: creating a link that exists throws, so a supply has
  // to be removed before it can come back.
  void add(const std::string& name, const attributes& attrs) const {
    fs::create_directories(device(name));
    fs::create_directories(root / "sys/class/power_supply");
    fs::create_directory_symlink("../../devices/platform/" + name + "/power_supply/" + name,
                                 root / "sys/class/power_supply" / name);
    for (const auto& [key, value] : attrs) write_file(device(name) / key, value);
  }
  // Changes the file and sends nothing. A test that wants the watcher told must call uevent as
  // well, and some leave that out on purpose.
  void set(const std::string& name, const std::string& key, std::string_view value) const {
    write_atomic(device(name) / key, value);
  }
  // The link goes first, so the class directory at no time lists a supply whose directory is
  // already gone.
  void remove(const std::string& name) const {
    fs::remove(root / "sys/class/power_supply" / name);
    fs::remove_all(root / "sys/devices/platform" / name);
  }
  /// The sockets the preload made for the watcher's uevent socket.
  std::vector<fs::path> listeners() const {
    // The root must exist, or the iterator throws; adding the first supply creates it.
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(root))
      if (entry.path().filename().string().starts_with("event")) found.push_back(entry.path());
    return found;
  }
  /// The kernel's message for the supply, sent to every listener.
  void uevent(const std::string& name, std::string_view action) const {
    const std::string devpath = "/devices/platform/" + name + "/power_supply/" + name;
    // A heading such as change@/devices/platform/AC/power_supply/AC, then KEY=value fields, each
    // set off by a zero byte. The s suffix makes the pieces std::string, which keeps those zero
    // bytes; an ordinary literal would end at the first one.
    const std::string message = std::string(action) + "@" + devpath + "\0ACTION="s +
                                std::string(action) + "\0DEVPATH="s + devpath +
                                "\0SUBSYSTEM=power_supply\0POWER_SUPPLY_NAME="s + name + '\0';
    // Without a listener nothing is sent and nothing fails, so a watcher has to be listening
    // before a test relies on a uevent.
    for (const fs::path& listener : listeners()) {
      const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // The address was zeroed, and at most all but its last byte is filled, so the path stays
      // terminated.
      listener.string().copy(address.sun_path, sizeof address.sun_path - 1);
      const ssize_t sent = ::sendto(fd, message.data(), message.size(), 0,
                                    reinterpret_cast<const sockaddr*>(&address), sizeof address);
      // EXPECT, not ASSERT: after a failed send the descriptor is still closed and the other
      // listeners still get the message.
      EXPECT_EQ(sent, static_cast<ssize_t>(message.size())) << listener;
      ::close(fd);
    }
  }
};

// At the default floor of 3 % and on battery, so a watcher started on it has a fall to confirm
// straight away. It has no scope, unlike the battery with scope Device further down, which must
// not count.
const attributes battery_at_3{
    {"type", "Battery\n"}, {"status", "Discharging\n"}, {"present", "1\n"}, {"capacity", "3\n"}};
const attributes mains_offline{{"type", "Mains\n"}, {"online", "0\n"}};

/// Watches a supply's directory for reads of its attributes.
struct read_watch {
  // Owned by the struct. Two copies would close the same descriptor twice, so copying is ruled out
  // below.
  int fd;
  explicit read_watch(const fs::path& directory) : fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ::inotify_add_watch(fd, directory.c_str(), IN_ACCESS);
  }
  ~read_watch() { ::close(fd); }
  read_watch(const read_watch&) = delete;
  read_watch& operator=(const read_watch&) = delete;
  /// The reads of attribute since the last call. inotify merges a read
  /// into the one before while neither is taken, so take them often.
  int reads(std::string_view attribute) const {
    // The bytes are read as inotify_event structs, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    int count = 0;
    // The descriptor doesn't block, so an empty queue makes read fail and ends the loop.
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(at);
        // An event about the directory itself carries no name, and its len is 0.
        if (e->len > 0 && std::string_view(e->name) == attribute) ++count;
        // Events vary in size: the fixed part is followed by len bytes of name, padding included.
        // Stepping by the fixed size alone would land inside a name.
        at += sizeof(inotify_event) + e->len;
      }
    }
    return count;
  }
  // This empties the queue, reads of other attributes included. Whatever it took is gone for the
  // next call.
  bool was_read(std::string_view attribute) const { return reads(attribute) > 0; }
};

// Holds what a watcher sees: a private system bus, a bed with one battery at 3 % and an unplugged
// charger, and the machine's files. SetUp makes these but neither a logind nor a watcher. A test
// first changes the bed and sets logind up as it needs, then calls start_watcher, since the
// watcher may read and ask from its start on.
class Power : public testing::Test {
 protected:
  // A skip in SetUp also keeps the test's body from running, so a test may count on the bus and
  // the bed being there.
  void SetUp() override {
    if (!have_dbus_daemon())
      GTEST_SKIP() << "dbus-daemon is not installed (apt-get install dbus-daemon)";
    if (std::string_view(UMOCKDEV_PRELOAD).empty() || !fs::exists(UMOCKDEV_PRELOAD))
      GTEST_SKIP() << "umockdev is not installed (apt-get install umockdev)";
    // Made here and not with the fixture, so that it comes after the check for dbus-daemon.
    bus.emplace();
    bed.add("BAT0", battery_at_3);
    bed.add("AC", mains_offline);
    // A Debian laptop whose next start restores from the swap partition.
    machine_file("/proc/cmdline", "BOOT_IMAGE=/vmlinuz root=/dev/vda1 ro resume=/dev/vda2 quiet\n");
    // The file is empty, so its being there is all that it can tell.
    machine_file("/usr/sbin/mkinitramfs", "");
  }

  // at must start with a slash, which substr(1) takes off: joining an absolute path would drop the
  // machine directory and write to the real /proc/cmdline. A second call replaces the text, which
  // is how tests override the defaults from SetUp.
  void machine_file(const std::string& at, std::string_view text) const {
    const fs::path file = machine / at.substr(1);
    fs::create_directories(file.parent_path());
    write_file(file, text);
  }

  /// The preloads and their directories, for a program run on the bed.
  std::vector<std::string> preloaded() const {
    // The order matters. The dynamic linker looks in preloaded libraries from left to right, so
    // fake_machine gets a file call before umockdev does.
    std::vector<std::string> env{"LD_PRELOAD=" FAKE_MACHINE_PRELOAD " " UMOCKDEV_PRELOAD,
                                 "UMOCKDEV_DIR=" + bed.root.string(),
                                 "FAKE_MACHINE_DIR=" + machine.string()};
#ifdef __SANITIZE_ADDRESS__
    // ASan wants its runtime first, and the preloads come first; they only
    // pass file calls on, so let them.
    const char* options = std::getenv("ASAN_OPTIONS");
    // Options that are already set are kept, with the extra one joined on by a colon.
    env.push_back(std::string("ASAN_OPTIONS=") + (options ? std::string(options) + ":" : "") +
                  "verify_asan_link_order=0");
#endif
    return env;
  }

  fs::path log() const {
    return dir.path / "notify.log";
  }
  std::vector<std::string> notices() const {
    return read_lines(log());
  }
  // Needs a started watcher, as the optional is empty before start_watcher.
  std::vector<std::string> errors() const {
    return split(watcher->err_text(), '\n');
  }

  /// watch-power with words (INTERVAL FLOOR GRACE ACTION), seeing the bed as /sys.
  void start_watcher(std::vector<std::string> words = {"100", "3", "2", "hibernate"}) {
    // Returns once the watcher's uevent socket is there, so that an uevent sent straight
    // afterwards has somewhere to go. It does not wait for a first reading.
    launch l;
    l.binary = QIRSA_POWER_BINARY;
    l.args = std::move(words);
    // Puts the directory of the fake notify-send in front of the search path, so that notices end
    // up in the log and not on the desktop.
    l.path_prefix = FAKE_NOTIFY_DIR;
    l.env = preloaded();
    l.env.push_back("FAKE_NOTIFY_LOG=" + log().string());
    // The private bus unless the test has set system_bus, which leads the watcher to an address
    // where nothing answers.
    l.env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + system_bus.value_or(bus->address));
    watcher.emplace(start(l, dir.path));
    ASSERT_TRUE(wait_until([&] { return !bed.listeners().empty(); })) << watcher->err_text();
  }

  /// Waits until test holds, serving logind where the test has one.
  bool wait_for(const std::function<bool()>& test) {
    // The fake logind answers only while it is served. A test that has one must wait through here
    // or through a helper built on it; a plain wait_until would leave the watcher's questions
    // open.
    if (logind) return wait_serving(*logind, test);
    return wait_until(test);
  }
  bool wait_notices(std::size_t count) {
    // At least count, not exactly, so a surplus notice doesn't hang the wait. Tests compare the
    // whole list afterwards to rule one out.
    return wait_for([&] { return notices().size() >= count; });
  }
  bool wait_error(const std::string& line) {
    return wait_for([&] {
      const std::vector<std::string> lines = errors();
      return std::ranges::find(lines, line) != lines.end();
    });
  }
  /// Sends the uevent and waits until the watcher has read the charger's online.
  bool uevent_read(const std::string& name) {
    // The watch must be in place before the uevent goes out, or a quick read would be missed.
    const read_watch reads(bed.device(name));
    bed.uevent(name, "change");
    return wait_for([&] { return reads.was_read("online"); });
  }

  // Members are destroyed from the last to the first: the watcher, then logind, then the bus, and
  // the directory with their files at the end. The bed and the machine directory are built from
  // dir.path, so dir has to come first.
  temp_dir dir;
  test_bed bed{dir.path / "bed"};
  fs::path machine = dir.path / "machine";
  std::optional<private_bus> bus;
  std::optional<fake_logind> logind;
  std::optional<std::string> system_bus;  // the bus's address instead of the private one's
  std::optional<process> watcher;
};

// Follows one fall all the way: the notice after the confirmed reading, no action during the
// grace, then one call to logind. The limits of 9 s and 1 s lie a second below the nominal 10 s
// and 2 s, to allow for the test's own polling.
TEST_F(Power, DischargeToTheFloorHibernatesAfterTheGrace) {
  logind.emplace(bus->address);
  logind->can = {{"CanHibernate", "yes"}, {"CanSuspend", "yes"}};
  const auto started = clock_type::now();
  start_watcher();
  ASSERT_TRUE(wait_notices(1)) << watcher->err_text();
  const auto noticed = clock_type::now();
  EXPECT_THAT(notices(), testing::ElementsAre(hibernating));
  EXPECT_THAT(logind->actions(), testing::IsEmpty());
  ASSERT_TRUE(wait_for([&] { return !logind->actions().empty(); })) << watcher->err_text();
  const auto acted = clock_type::now();
  // Two readings 10 s apart, then the grace of 2 s.
  EXPECT_GE(noticed - started, std::chrono::seconds(9));
  EXPECT_GE(acted - noticed, std::chrono::seconds(1));
  ASSERT_TRUE(wait_error("watch-power: asked logind to hibernate")) << watcher->err_text();
  // CanHibernate is asked twice, once to word the notice and once more before acting, since the
  // answer may have changed during the grace.
  EXPECT_THAT(logind->calls,
              testing::ElementsAre("CanHibernate", "CanHibernate", "Hibernate(false)"));
  EXPECT_THAT(notices(), testing::ElementsAre(hibernating));
  EXPECT_FALSE(watcher->status);
}

TEST_F(Power, TheGraceCountsFromTheNotice) {
  logind.emplace(bus->address);
  logind->can = {{"CanHibernate", "yes"}};
  // The notice asks logind what it can do; a slow answer must not eat the
  // grace that the notice then promises.
  logind->first_answer_late = std::chrono::milliseconds(1500);
  start_watcher();
  ASSERT_TRUE(wait_notices(1)) << watcher->err_text();
  const auto noticed = clock_type::now();
  ASSERT_TRUE(wait_for([&] { return !logind->actions().empty(); })) << watcher->err_text();
  // The grace of 2 s, less the test's own polling of the notices.
  EXPECT_GE(clock_type::now() - noticed, std::chrono::milliseconds(1900));
}

// named is the action on the command line, can holds logind's answers to the questions beforehand,
// and replies what the calls themselves return. An action without an entry in replies is accepted.
struct answers_case {
  std::string name;
  std::string named;
  std::map<std::string, std::string> can;
  std::map<std::string, logind_reply> replies;
  std::vector<std::string> want_actions;
  std::string want_error;  // the journal's line after the action
  std::vector<std::string> want_notices;
};

void PrintTo(const answers_case& c, std::ostream* os) {
  *os << c.name;
}

// The usual answers for tests that are about something else. Each action is available, so what
// happens depends on the named action and the state of the bed.
const std::map<std::string, std::string> all_yes{{"CanHibernate", "yes"},
                                                 {"CanHybridSleep", "yes"},
                                                 {"CanSuspend", "yes"},
                                                 {"CanPowerOff", "yes"}};
const std::string could_not_hibernate = "Battery at 3 %: could not hibernate, plug in now";

// hibernate falls back to hybrid sleep and then suspend, and anything but "yes" passes an action
// over, "challenge" included. Powering off is never a fallback: NothingAvailableSaysSo has it at
// "yes" and still nothing is called. A refused call leads on to the next action, but the final
// message names hibernate and its reason. suspend is tried alone, even where hibernating would
// work. With nothing available, the last chance still speaks of the named action.
const answers_case answers_cases[] = {
    {"HibernateWhereYes",
     "hibernate",
     all_yes,
     {},
     {"Hibernate(false)"},
     "watch-power: asked logind to hibernate",
     {hibernating}},
    {"ChallengeFallsToHybridSleep",
     "hibernate",
     {{"CanHibernate", "challenge"}, {"CanHybridSleep", "yes"}, {"CanSuspend", "yes"}},
     {},
     {"HybridSleep(false)"},
     "watch-power: asked logind to go into hybrid sleep",
     {last_chance("Battery at 3 %: going into hybrid sleep in 2 s")}},
    {"NaFallsToSuspend",
     "hibernate",
     {{"CanHibernate", "na"}, {"CanHybridSleep", "na"}, {"CanSuspend", "yes"}},
     {},
     {"Suspend(false)"},
     "watch-power: asked logind to suspend",
     {last_chance("Battery at 3 %: suspending in 2 s")}},
    {"NothingAvailableSaysSo",
     "hibernate",
     {{"CanHibernate", "no"},
      {"CanHybridSleep", "na"},
      {"CanSuspend", "challenge"},
      {"CanPowerOff", "yes"}},
     {},
     {},
     "watch-power: could not hibernate: no action is available",
     {hibernating, replacing(could_not_hibernate, "no action is available")}},
    {"RefusedSaysWhy",
     "hibernate",
     all_yes,
     {{"Hibernate", logind_reply::access_denied},
      {"HybridSleep", logind_reply::access_denied},
      {"Suspend", logind_reply::access_denied}},
     {"Hibernate(false)", "HybridSleep(false)", "Suspend(false)"},
     "watch-power: could not hibernate: Access denied",
     {hibernating, replacing(could_not_hibernate, "Access denied")}},
    {"BlockInhibitorSaysWhy",
     "hibernate",
     all_yes,
     {{"Hibernate", logind_reply::block_inhibited},
      {"HybridSleep", logind_reply::block_inhibited},
      {"Suspend", logind_reply::block_inhibited}},
     {"Hibernate(false)", "HybridSleep(false)", "Suspend(false)"},
     "watch-power: could not hibernate: Operation denied due to active block inhibitor",
     {hibernating,
      replacing(could_not_hibernate, "Operation denied due to active block inhibitor")}},
    {"SuspendNamedIsTriedAlone",
     "suspend",
     {{"CanHibernate", "yes"}, {"CanSuspend", "no"}},
     {},
     {},
     "watch-power: could not suspend: no action is available",
     {last_chance("Battery at 3 %: suspending in 2 s"),
      replacing("Battery at 3 %: could not suspend, plug in now", "no action is available")}},
    {"PowerOffWhenNamed",
     "poweroff",
     all_yes,
     {},
     {"PowerOff(false)"},
     "watch-power: asked logind to power off",
     {last_chance("Battery at 3 %: powering off in 2 s")}},
};

// Power brings the fixture and WithParamInterface the table's row. TestWithParam would bring in a
// second testing::Test.
class LogindAnswers : public Power, public testing::WithParamInterface<answers_case> {};

TEST_P(LogindAnswers, ActOrSayWhyNot) {
  const answers_case& c = GetParam();
  logind.emplace(bus->address);
  // The answers must be in place before the watcher starts.
  logind->can = c.can;
  logind->replies = c.replies;
  start_watcher({"100", "3", "2", c.named});
  // The journal's line marks the end of the attempt, so the actions are complete when compared.
  // The notices go through a separate program and are waited for by themselves.
  ASSERT_TRUE(wait_error(c.want_error)) << watcher->err_text();
  ASSERT_TRUE(wait_notices(c.want_notices.size()));
  EXPECT_EQ(logind->actions(), c.want_actions);
  EXPECT_EQ(notices(), c.want_notices);
  EXPECT_FALSE(watcher->status) << watcher->err_text();
}

INSTANTIATE_TEST_SUITE_P(Table, LogindAnswers, testing::ValuesIn(answers_cases),
                         [](const auto& info) { return info.param.name; });

// logind is never set up, so the bus runs but nobody on it has logind's name. That costs the
// action, not the watcher, which must still handle a second fall.
TEST_F(Power, NoLogindSaysSoAndKeepsWatching) {
  start_watcher();
  ASSERT_TRUE(wait_error("watch-power: could not hibernate: no logind on the system bus"))
      << watcher->err_text();
  ASSERT_TRUE(wait_notices(2));
  EXPECT_THAT(notices(),
              testing::ElementsAre(hibernating,
                                   replacing(could_not_hibernate, "no logind on the system bus")));
  // The fall ends with the charger, and the next one gets its own last chance.
  bed.set("AC", "online", "1\n");
  // The watcher must have read "1" before the file goes back to "0". Without this wait it could
  // find only the "0", take it all for the same fall and give no new last chance.
  ASSERT_TRUE(uevent_read("AC"));
  bed.set("AC", "online", "0\n");
  bed.uevent("AC", "change");
  // Two notices for each fall, the last chance and the failure, so index 2 is the second fall's
  // last chance.
  ASSERT_TRUE(wait_notices(4)) << watcher->err_text();
  EXPECT_EQ(notices()[2], hibernating);
  EXPECT_FALSE(watcher->status);
}

// The address is well formed, but no socket exists at its path. The watcher must report the
// missing bus in its own words, not as a missing logind, and keep running.
TEST_F(Power, NoSystemBusSaysSo) {
  system_bus = "unix:path=" + (dir.path / "no-such-socket").string();
  start_watcher();
  ASSERT_TRUE(wait_error("watch-power: could not hibernate: no system bus")) << watcher->err_text();
  ASSERT_TRUE(wait_notices(2));
  EXPECT_EQ(notices()[1], replacing(could_not_hibernate, "no system bus"));
  EXPECT_FALSE(watcher->status);
}

TEST_F(Power, PlugInDuringTheGraceStopsItAtOnce) {
  logind.emplace(bus->address);
  logind->can = all_yes;
  // No poll and no end of the grace within the test's patience: only the
  // uevent can stop it in time.
  start_watcher({"1000", "3", "1000", "hibernate"});
  ASSERT_TRUE(wait_notices(1)) << watcher->err_text();
  bed.set("AC", "online", "1\n");
  bed.uevent("AC", "change");
  ASSERT_TRUE(wait_notices(2)) << watcher->err_text();
  // The full list also shows that the end of the grace was not announced: the replacing notice is
  // the second and last.
  EXPECT_THAT(notices(), testing::ElementsAre(last_chance("Battery at 3 %: hibernating in 1000 s"),
                                              staying_on));
  ASSERT_TRUE(wait_error("watch-power: charger plugged in: staying on"));
  EXPECT_THAT(logind->actions(), testing::IsEmpty());
}

// The bed starts without any charger, so the watcher can't rely on a list made at its start: it
// has to find a new supply at its "add". A supply of type USB counts as a charger when it is
// online, not just Mains.
TEST_F(Power, AChargerThatComesDuringTheGraceStopsIt) {
  logind.emplace(bus->address);
  logind->can = all_yes;
  bed.remove("AC");
  start_watcher({"1000", "3", "1000", "hibernate"});
  ASSERT_TRUE(wait_notices(1)) << watcher->err_text();
  // A USB-C port's supply appears when the charger is plugged in.
  bed.add("ucsi-source-psy-USBC000:001", {{"type", "USB\n"}, {"online", "1\n"}});
  bed.uevent("ucsi-source-psy-USBC000:001", "add");
  ASSERT_TRUE(wait_notices(2)) << watcher->err_text();
  EXPECT_EQ(notices()[1], staying_on);
  EXPECT_THAT(logind->actions(), testing::IsEmpty());
}

// With 100 s between polls and a grace of 2 s, the reading at the end of the grace is the one that
// can notice the charger. Acting on the earlier reading would hibernate a machine that is plugged
// in.
TEST_F(Power, TheLastReadFindsThePlugIn) {
  logind.emplace(bus->address);
  logind->can = all_yes;
  start_watcher();
  ASSERT_TRUE(wait_notices(1)) << watcher->err_text();
  bed.set("AC", "online", "1\n");  // no uevent: the last read must see it
  ASSERT_TRUE(wait_notices(2)) << watcher->err_text();
  EXPECT_THAT(notices(), testing::ElementsAre(hibernating, staying_on));
  EXPECT_THAT(logind->actions(), testing::IsEmpty());
}

// The charger stays offline and the battery discharging, so the level alone calls the action off:
// 4 is above the floor of 3. The notice gives the new reading, not the 3 % of the last chance.
TEST_F(Power, ALevelAboveTheFloorAtTheLastReadStaysOn) {
  logind.emplace(bus->address);
  logind->can = all_yes;
  start_watcher();
  ASSERT_TRUE(wait_notices(1)) << watcher->err_text();
  bed.set("BAT0", "capacity", "4\n");
  ASSERT_TRUE(wait_notices(2)) << watcher->err_text();
  EXPECT_THAT(notices(),
              testing::ElementsAre(hibernating, replacing("Battery above the floor: staying on",
                                                          "Battery at 4 %.")));
  EXPECT_THAT(logind->actions(), testing::IsEmpty());
}

TEST_F(Power, AStormOfUeventsCostsAReadASecond) {
  // Far above the floor, so no fall and no confirming reads add to the count.
  bed.set("BAT0", "capacity", "50\n");
  // Set up before the watcher starts, so that its first read is seen. Waiting for that read also
  // takes it off the queue, and the count below starts from nothing.
  const read_watch watch(bed.device("AC"));
  start_watcher({"1000", "3", "60", "hibernate"});
  ASSERT_TRUE(wait_until([&] { return watch.was_read("online"); })) << watcher->err_text();
  // A charger that flaps: 3 s of uevents, one every 5 ms.
  const auto storm = std::chrono::seconds(3);
  const auto began = clock_type::now();
  int reads = 0;
  while (clock_type::now() - began < storm) {
    bed.uevent("AC", "change");
    // Taken in every round, since unread events would merge and make many reads look like one.
    reads += watch.reads("online");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The last one read too, within a second of the storm's end.
  ASSERT_TRUE(wait_until([&] {
    reads += watch.reads("online");
    // At least two, so that a watcher which ignores uevents altogether fails as well.
    return reads >= 2;
  }));
  // The loop sends at most about 600 uevents in its 3 s. One read a second makes three, and the
  // fourth allows for the one after the end.
  EXPECT_LE(reads, 4) << "reads during " << storm.count() << " s of uevents";
  EXPECT_FALSE(watcher->status) << watcher->err_text();
}

// Logind would agree to hibernate, so the watcher's own look at the kernel's command line has to
// prevent it. Hybrid sleep goes too, as it relies on the same image, and suspend is left. The
// notice names suspend from the start, so the user isn't promised a hibernation.
TEST_F(Power, WithoutAResumeDeviceItSuspendsAndSaysWhyOnce) {
  // Swap and logind's yes, but nothing that the next start would read the
  // image from: a hibernation would lose the work.
  machine_file("/proc/cmdline", "BOOT_IMAGE=/vmlinuz root=/dev/vda1 ro quiet\n");
  logind.emplace(bus->address);
  logind->can = all_yes;
  start_watcher({"100", "3", "2", "hibernate"});
  ASSERT_TRUE(wait_error("watch-power: asked logind to suspend")) << watcher->err_text();
  const std::string suspending = last_chance("Battery at 3 %: suspending in 2 s");
  EXPECT_THAT(notices(), testing::ElementsAre(suspending));
  EXPECT_THAT(logind->actions(), testing::ElementsAre("Suspend(false)"));
  // A second fall says what comes again, but why only once.
  bed.set("AC", "online", "1\n");
  // As above, the charger's "1" must have been read before it is unplugged again, or there would
  // be no second fall.
  ASSERT_TRUE(uevent_read("AC"));
  bed.set("AC", "online", "0\n");
  bed.uevent("AC", "change");
  ASSERT_TRUE(wait_for([&] { return logind->actions().size() == 2; })) << watcher->err_text();
  EXPECT_THAT(notices(), testing::ElementsAre(suspending, suspending));
  const std::string why =
      "watch-power: not hibernating: no resume device for the next start: no resume= on the "
      "kernel's command line, no RESUME for initramfs-tools";
  // Counts equal lines over the whole run: with two falls, exactly one may give the reason.
  EXPECT_EQ(std::ranges::count(errors(), why), 1) << watcher->err_text();
}

// replies is what logind returns to the call, and sleeps is what becomes of the sleep it has
// accepted. The two are apart because an accepted call can still end without the machine having
// slept.
struct course_case {
  std::string name;
  std::string named;
  std::map<std::string, logind_reply> replies;
  std::map<std::string, sleep_course> sleeps;
  std::vector<std::string> want_actions;
  std::vector<std::string> want_errors;  // the journal's lines after the last chance's
  std::vector<std::string> want_notices;
};

void PrintTo(const course_case& c, std::ostream* os) {
  *os << c.name;
}

const std::string hibernate_failed = "systemd-hibernate.service failed (exit-code)";

// After a failed hibernation the next try is suspend, with a notice that replaces the last chance.
// If suspend fails as well, its own failure goes to the journal, but the closing line and notice
// give the first reason, why the machine could not hibernate. The same holds when logind refuses
// suspend. A failure that dates from before the call must not be taken for this one: failed_before
// expects the same lines as a sleep that went well.
const course_case course_cases[] = {
    {"AHibernationThatFailsIsFollowedBySuspend",
     "hibernate",
     {},
     {{"Hibernate", sleep_course::failed}},
     // Hybrid sleep would write the same image: passed over.
     {"Hibernate(false)", "Suspend(false)"},
     {"watch-power: asked logind to hibernate",
      "watch-power: could not hibernate: " + hibernate_failed,
      "watch-power: trying to suspend instead", "watch-power: asked logind to suspend",
      "watch-power: the machine suspended and is back"},
     {hibernating,
      replacing("Battery at 3 %: could not hibernate, suspending now", hibernate_failed)}},
    {"AHybridSleepThatFailsIsFollowedBySuspend",
     "hybrid-sleep",
     {},
     {{"HybridSleep", sleep_course::failed}},
     {"HybridSleep(false)", "Suspend(false)"},
     {"watch-power: asked logind to go into hybrid sleep",
      "watch-power: could not go into hybrid sleep: systemd-hybrid-sleep.service failed "
      "(exit-code)",
      "watch-power: trying to suspend instead", "watch-power: asked logind to suspend",
      "watch-power: the machine suspended and is back"},
     {last_chance("Battery at 3 %: going into hybrid sleep in 2 s"),
      replacing("Battery at 3 %: could not go into hybrid sleep, suspending now",
                "systemd-hybrid-sleep.service failed (exit-code)")}},
    {"WhenTheLastFailsTooItSaysSo",
     "hibernate",
     {},
     {{"Hibernate", sleep_course::failed}, {"Suspend", sleep_course::failed}},
     {"Hibernate(false)", "Suspend(false)"},
     {"watch-power: asked logind to hibernate",
      "watch-power: could not hibernate: " + hibernate_failed,
      "watch-power: trying to suspend instead", "watch-power: asked logind to suspend",
      "watch-power: could not suspend: systemd-suspend.service failed (exit-code)",
      "watch-power: could not hibernate: " + hibernate_failed},
     {hibernating,
      replacing("Battery at 3 %: could not hibernate, suspending now", hibernate_failed),
      replacing(could_not_hibernate, hibernate_failed)}},
    {"AFallbackRefusedSaysTheFirstReason",
     "hibernate",
     {{"Suspend", logind_reply::access_denied}},
     {{"Hibernate", sleep_course::failed}},
     {"Hibernate(false)", "Suspend(false)"},
     {"watch-power: asked logind to hibernate",
      "watch-power: could not hibernate: " + hibernate_failed,
      "watch-power: trying to suspend instead",
      "watch-power: could not hibernate: " + hibernate_failed},
     {hibernating,
      replacing("Battery at 3 %: could not hibernate, suspending now", hibernate_failed),
      replacing(could_not_hibernate, hibernate_failed)}},
    {"AFailureFromBeforeTheCallIsNoFailure",
     "hibernate",
     {},
     {{"Hibernate", sleep_course::failed_before}},
     {"Hibernate(false)"},
     {"watch-power: asked logind to hibernate", "watch-power: the machine hibernated and is back"},
     {hibernating}},
    {"ASleepThatCameIsNoFailure",
     "hibernate",
     {},
     {},
     {"Hibernate(false)"},
     {"watch-power: asked logind to hibernate", "watch-power: the machine hibernated and is back"},
     {hibernating}},
};

class SleepCourse : public Power, public testing::WithParamInterface<course_case> {};

// The tests above stop at logind's yes; these follow what comes after it. Every action is
// available throughout, so a change of action can only come from a refused call or a failed sleep.
TEST_P(SleepCourse, ASleepThatDidNotComeIsFollowedByTheNext) {
  const course_case& c = GetParam();
  logind.emplace(bus->address);
  logind->can = all_yes;
  logind->replies = c.replies;
  logind->sleeps = c.sleeps;
  start_watcher({"100", "3", "2", c.named});
  // The journal's lines after the last chance's, once they are all there.
  const auto after_last_chance = [&] {
    std::vector<std::string> lines = errors();
    const auto at = std::ranges::find_if(lines, [](const std::string& line) {
      return line.starts_with("watch-power: battery at ");
    });
    // Drops everything up to and including the last chance's line. If it isn't there yet, all
    // lines go and the result is empty; stepping past end() would be undefined.
    lines.erase(lines.begin(), at == lines.end() ? at : at + 1);
    std::erase(lines, "");
    return lines;
  };
  // The result is left unchecked on purpose: when the lines don't come, the comparison below fails
  // and shows which are missing.
  wait_for([&] { return after_last_chance().size() >= c.want_errors.size(); });
  EXPECT_EQ(after_last_chance(), c.want_errors) << watcher->err_text();
  ASSERT_TRUE(wait_notices(c.want_notices.size())) << watcher->err_text();
  EXPECT_EQ(logind->actions(), c.want_actions);
  EXPECT_EQ(notices(), c.want_notices);
  EXPECT_FALSE(watcher->status) << watcher->err_text();
}

INSTANTIATE_TEST_SUITE_P(Table, SleepCourse, testing::ValuesIn(course_cases),
                         [](const auto& info) { return info.param.name; });

/// How a battery comes back after its driver was unloaded: its "add" as it
/// is whole, or an "add" before it is, and then only a "change".
class ComingBack : public Power, public testing::WithParamInterface<bool> {};

// The watcher goes through one fall, loses its only battery and must take it up again when it
// returns. With 1000 s between polls, a uevent that went unheeded would leave the second notice
// missing.
TEST_P(ComingBack, ASystemBatteryThatComesBackCountsAtItsUevent) {
  const bool added_early = GetParam();
  logind.emplace(bus->address);
  logind->can = all_yes;
  // No poll within the test's patience: only the uevents can bring it back.
  start_watcher({"1000", "3", "2", "hibernate"});
  // The first fall must be over, sleep included, before the battery goes. Otherwise its end could
  // get mixed up with the second one.
  ASSERT_TRUE(wait_error("watch-power: the machine hibernated and is back")) << watcher->err_text();
  // Its driver unloaded and loaded again, the battery still at 3 %.
  bed.remove("BAT0");
  bed.uevent("BAT0", "remove");
  ASSERT_TRUE(wait_for([&] { return bed.listeners().size() == 1; }));
  // Uevents close together may share one read, as the storm test shows. The pause gives the
  // watcher time to find the battery gone before it returns.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  if (added_early) {
    // Sent while the supply has no files, so the watcher finds nothing to read. It must not give
    // up on the battery, because only a "change" follows once the files are there.
    bed.uevent("BAT0", "add");
    std::this_thread::sleep_for(std::chrono::seconds(2));
  }
  bed.add("BAT0", battery_at_3);
  // Taken before the uevent, so the measured time covers the whole confirmation.
  const auto back = clock_type::now();
  bed.uevent("BAT0", added_early ? "change" : "add");
  ASSERT_TRUE(wait_notices(2)) << watcher->err_text();
  // Counted afresh: a new confirmation, then the last chance.
  EXPECT_GE(clock_type::now() - back, std::chrono::seconds(9));
  // Both notices are a last chance in full, so the second fall didn't carry on from the first.
  EXPECT_THAT(notices(), testing::ElementsAre(hibernating, hibernating));
}

INSTANTIATE_TEST_SUITE_P(Table, ComingBack, testing::Bool(), [](const auto& info) {
  return info.param ? "AddedBeforeItWasWhole" : "AddedWhole";
});

// ---- qirsa-power-check ----

struct check_case {
  // has_logind comes last and has a default, so that only the row without a logind has to name it.
  std::string name;
  std::string cmdline;
  std::string swaps;  // /proc/swaps after its heading
  std::map<std::string, std::string> can;
  std::vector<inhibitor> inhibitors;
  std::vector<std::string> want;  // the lines after the unit's
  bool has_logind = true;
};

void PrintTo(const check_case& c, std::ostream* os) {
  *os << c.name;
}

const std::string with_resume = "root=/dev/vda1 ro resume=/dev/vda2\n";
// 2097148 KiB with nothing used, more than the 900000 kB of memory in use that the test writes. A
// refusal in rows with this swap is therefore not blamed on its size.
const std::string a_swap = "/dev/vda2 partition 2097148 0 -2\n";
const std::string no_resume_device =
    "no resume device for the next start: no resume= on the kernel's command line, no RESUME for "
    "initramfs-tools";

// In HeldBack only firefox is named, since its inhibitor blocks; the editor's merely delays a
// sleep and can't prevent it. NothingWouldRestoreIt has swap and logind's yes, but no resume= on
// the command line, so it comes down to suspend. With no logind a single reason is given, not the
// same one for every action.
const check_case check_cases[] = {
    {"Hibernates",
     with_resume,
     a_swap,
     all_yes,
     {},
     {"At 3 % on battery it would hibernate now, 60 s after its last chance."}},
    {"LaptopWithoutSwap",
     with_resume,
     "",
     {{"CanHibernate", "na"}, {"CanHybridSleep", "na"}, {"CanSuspend", "yes"}},
     {},
     {"At 3 % on battery it would suspend now, 60 s after its last chance.",
      "Not hibernating: logind answers na: no swap.",
      "Not going into hybrid sleep: logind answers na: no swap."}},
    {"NothingWouldRestoreIt",
     "root=/dev/vda1 ro\n",
     a_swap,
     all_yes,
     {},
     {"At 3 % on battery it would suspend now, 60 s after its last chance.",
      "Not hibernating: " + no_resume_device + ".",
      "Not going into hybrid sleep: " + no_resume_device + "."}},
    {"HeldBack",
     with_resume,
     a_swap,
     {{"CanHibernate", "challenge"}, {"CanHybridSleep", "challenge"}, {"CanSuspend", "challenge"}},
     {{"sleep:shutdown", "firefox", "Playing video", "block"},
      {"sleep", "editor", "Saving first", "delay"}},
     {"At 3 % on battery it would act on nothing now, and ask for the charger instead.",
      "Not hibernating: logind answers challenge.",
      "Not going into hybrid sleep: logind answers challenge.",
      "Not suspending: logind answers challenge.", "Held back by firefox (Playing video)."}},
    // Nothing more is asked once there is no logind to ask.
    {"NoLogind",
     with_resume,
     a_swap,
     {},
     {},
     {"At 3 % on battery it would act on nothing now, and ask for the charger instead.",
      "Not hibernating: no logind on the system bus."},
     false},
};

class Check : public Power, public testing::WithParamInterface<check_case> {};

// Runs the real program against the fake machine, where the report's own tests above feed it
// ready-made facts. This covers the way from /proc and logind to the lines printed.
TEST_P(Check, SaysWhatWouldHappenNow) {
  const check_case& c = GetParam();
  // Replaces the command line from SetUp, which has a resume device.
  machine_file("/proc/cmdline", c.cmdline);
  machine_file("/proc/swaps", "Filename\tType\tSize\tUsed\tPriority\n" + c.swaps);
  machine_file("/proc/meminfo", "MemTotal: 8000000 kB\nActive(anon): 900000 kB\n");
  if (c.has_logind) {
    logind.emplace(bus->address);
    logind->can = c.can;
    logind->inhibitors = c.inhibitors;
  }
  launch l;
  l.binary = QIRSA_POWER_CHECK_BINARY;
  l.env = preloaded();
  l.env.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + bus->address);
  // No socket exists at this path, so the unit's state can't be asked for on any machine, even one
  // where the user runs it. The first line of the report is fixed by this, and so are the 3 % and
  // 60 s that the others show.
  l.env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir.path / "no-session-bus").string());
  process p = start(l, dir.path);
  // It asks logind as it goes, so logind is served until it has ended.
  ASSERT_TRUE(wait_for([&] { return p.has_ended(); }));
  EXPECT_EQ(p.exit_code(), 0) << p.err_text();
  const std::string out = p.out_text();
  EXPECT_TRUE(out.ends_with('\n')) << out;
  const std::vector<std::string> lines = split(out, '\n');
  // Needed before front() and begin() + 1 are used: an empty report would make both invalid.
  ASSERT_GE(lines.size(), 2u) << out;
  EXPECT_EQ(lines.front(),
            "qirsa-power.service is not known to your user manager: no session bus.");
  EXPECT_EQ(std::vector(lines.begin() + 1, lines.end()), c.want);
}

INSTANTIATE_TEST_SUITE_P(Table, Check, testing::ValuesIn(check_cases),
                         [](const auto& info) { return info.param.name; });

// Needs no bus and no bed, so it runs even where the fixture's tests are skipped. The refusal goes
// to standard error, and standard output stays empty, so nobody can take it for a report.
TEST(CheckWords, AnArgumentGetsTheReport) {
  const temp_dir dir;
  launch l;
  l.binary = QIRSA_POWER_CHECK_BINARY;
  l.args = {"now"};
  process p = start(l, dir.path);
  ASSERT_TRUE(p.wait_exit());
  EXPECT_EQ(p.exit_code(), 101);
  const std::vector<std::string> lines = split(p.err_text(), '\n');
  ASSERT_GE(lines.size(), 2u) << p.err_text();
  EXPECT_THAT(lines[0], testing::StartsWith("thread 'main' panicked at src/power_check/main.cpp:"));
  EXPECT_EQ(lines[1],
            "qirsa-power-check takes no arguments: it says what qirsa-power.service would do now");
  EXPECT_EQ(p.out_text(), "");
}

// An empty capacity and none at all are different cases: "" writes an empty file, while nullopt
// takes the whole supply away. as_directory is looked at only if there is a capacity, so the
// Unreadable row gives one that is never written.
struct bad_case {
  std::string name;
  std::optional<std::string> capacity;  // none: the battery goes
  bool as_directory = false;            // unreadable
};

void PrintTo(const bad_case& c, std::ostream* os) {
  *os << c.name;
}

const bad_case bad_cases[] = {
    {"Empty", ""},        {"NotANumber", "low\n"},  {"OutOfRange", "101\n"},
    {"Negative", "-3\n"}, {"Unreadable", "", true}, {"BatteryGone", std::nullopt},
};

class BadReading : public Power, public testing::WithParamInterface<bad_case> {};

// The fall is real and confirmed, and the reading goes bad only during the grace. The watcher must
// neither fall back on the earlier 3 % nor end: losing the machine's state over an unreadable file
// would be worse than not acting.
TEST_P(BadReading, AtTheLastReadNeverActs) {
  const bad_case& c = GetParam();
  logind.emplace(bus->address);
  logind->can = all_yes;
  // The grace of 3 s leaves the test time to spoil the reading between the notice and the last
  // read.
  start_watcher({"100", "3", "3", "hibernate"});
  ASSERT_TRUE(wait_notices(1)) << watcher->err_text();
  if (!c.capacity) {
    bed.remove("BAT0");
  } else if (c.as_directory) {
    // The file has to go first, as a directory can't be created under a name that is taken.
    fs::remove(bed.device("BAT0") / "capacity");
    fs::create_directory(bed.device("BAT0") / "capacity");
  } else {
    bed.set("BAT0", "capacity", *c.capacity);
  }
  ASSERT_TRUE(wait_error(not_acting)) << watcher->err_text();
  EXPECT_THAT(logind->actions(), testing::IsEmpty());
  // Just the last chance. That nothing was done is told in the journal and not by a second notice.
  EXPECT_EQ(notices().size(), 1u);
  EXPECT_FALSE(watcher->status) << watcher->err_text();
}

INSTANTIATE_TEST_SUITE_P(Table, BadReading, testing::ValuesIn(bad_cases),
                         [](const auto& info) { return info.param.name; });

// The remaining battery is discharging at 1 %, below the floor, but its scope says that it belongs
// to a device. It must not put the machine to sleep, and with no other battery there is nothing to
// watch.
TEST_F(Power, WithoutASystemBatteryEndsQuietly) {
  bed.remove("BAT0");
  bed.add("hidpp_battery_0", {{"type", "Battery\n"},
                              {"scope", "Device\n"},
                              {"status", "Discharging\n"},
                              {"capacity", "1\n"}});
  launch l;
  l.binary = QIRSA_POWER_BINARY;
  l.args = {"30", "3", "60", "hibernate"};
  l.path_prefix = FAKE_NOTIFY_DIR;
  l.env = preloaded();
  l.env.push_back("FAKE_NOTIFY_LOG=" + log().string());
  // Started directly, since start_watcher waits for a uevent socket that a program which ends at
  // once need not have.
  process p = start(l, dir.path);
  ASSERT_TRUE(p.wait_exit());
  EXPECT_EQ(p.exit_code(), 0);
  EXPECT_EQ(p.err_text(), "");
  // The log's path was handed over, so a notification would have created the file.
  EXPECT_FALSE(fs::exists(log()));
}

struct words_case {
  std::vector<std::string> words;
  std::string want;  // the report's second line
};

// The rows have no names, so a failing one is shown by its words, quoted to make an empty or odd
// word visible.
void PrintTo(const words_case& c, std::ostream* os) {
  for (const auto& word : c.words) *os << '"' << word << "\" ";
}

// Each row breaks one rule and is otherwise valid, so the message can be put down to that word.
// 200 is above the highest percentage and an interval of 0 below the lowest allowed. \xff can't
// occur in UTF-8; it is the third word counted from 1, and its offending byte is counted from 0.
const words_case words_cases[] = {
    {{},
     "Provide the poll interval, the floor, the grace and the action, such as 30 3 60 hibernate"},
    {{"30", "3", "60", "sleep"},
     "Unknown action, name one of hibernate, hybrid-sleep, suspend, poweroff: sleep"},
    {{"30", "200", "60", "hibernate"}, "Invalid floor: it must be a percentage, 0 to 100"},
    {{"0", "3", "60", "hibernate"}, "Invalid poll interval: it must be at least 1"},
    {{"30", "3", "\xff", "hibernate"},
     "Command-line word 3 is not valid UTF-8 (invalid byte at index 0)"},
};

class Words : public testing::TestWithParam<words_case> {};

// Bad words must be refused before anything else is touched: the program gets no bus, bed or fake
// notify-send here, and still has to end with its report.
TEST_P(Words, RefusedWithTheReport) {
  const temp_dir dir;
  launch l;
  l.binary = QIRSA_POWER_BINARY;
  l.args = GetParam().words;
  process p = start(l, dir.path);
  ASSERT_TRUE(p.wait_exit());
  EXPECT_EQ(p.exit_code(), 101);
  const std::vector<std::string> lines = split(p.err_text(), '\n');
  ASSERT_GE(lines.size(), 2u) << p.err_text();
  EXPECT_THAT(lines[0], testing::StartsWith("thread 'main' panicked at src/power/main.cpp:"));
  EXPECT_EQ(lines[1], GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Table, Words, testing::ValuesIn(words_cases));

}  // namespace
