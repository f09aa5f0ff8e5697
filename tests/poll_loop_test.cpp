// The poll loop seen from outside: which readings notify, what charging
// silences, and how bad readings end it.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <limits>

#include "harness.hpp"

namespace {

using namespace harness;
using testing::ElementsAre;
using testing::IsEmpty;

/// Feeds each reading, then the last once more, so that every pass has ended.
void feed_all(const process& qirsa, const fed_battery& bat,
              const std::vector<std::string>& readings) {
  // ASSERT_TRUE returns from the function it stands in, which is why this helper returns void. A
  // failure here ends feed_all alone, and the calling test carries on with its next line.
  for (const std::string& reading : readings) ASSERT_TRUE(feed(qirsa, bat.capacity(), reading));
  // back() needs at least one reading, so no caller may pass an empty list. For {"21\n", "20\n"}
  // qirsa is fed 21, 20, 20, and the repeated 20 is no change, so it can't notify by itself.
  ASSERT_TRUE(feed(qirsa, bat.capacity(), readings.back()));
}

// One run of qirsa from start to end. thresholds follow the interval "0" on the command line,
// status is written once before the start, and want lists the logged notifications, compared
// without regard to order. An empty want claims silence.
struct road_case {
  std::string name;
  std::vector<std::string> thresholds;
  std::string status;
  std::vector<std::string> readings;
  std::vector<std::string> want;
};

// In OneEvent, 21 matches nothing, the first 20 notifies, the second is the same text, and 19 is
// no threshold, which leaves one "low 20". Changes are told by the trimmed text, not the number:
// "50" and "050" both mean 50 yet notify twice, while "50" followed by a no-break space (\xc2\xa0)
// trims to the same text and stays silent. "abc" and "300" would end qirsa on battery, but while
// charging they are never parsed.
const road_case road_cases[] = {
    {"OneEvent", {"l20", "c5"}, "Discharging\n", {"21\n", "20\n", "20\n", "19\n"}, {"low 20"}},
    {"SilentWhileCharging", {"l20", "c5"}, "Charging\n", {"21\n", "20\n", "20\n", "19\n"}, {}},
    {"StartedAtAThreshold", {"l20"}, "Discharging\n", {"20\n"}, {"low 20"}},
    {"EachArrivalNotifies",
     {"l20"},
     "Discharging\n",
     {"20\n", "21\n", "20\n"},
     {"low 20", "low 20"}},
    {"TextsThatDifferNotifyTwice",
     {"n50"},
     "Discharging\n",
     {"50\n", "050\n"},
     {"normal 50", "normal 50"}},
    {"TrimmedTextsThatAgreeDoNot",
     {"n50"},
     "Discharging\n",
     {"50\n", " 50", "50\xc2\xa0\n"},
     {"normal 50"}},
    {"PassingOverAThresholdIsSilent", {"l20"}, "Discharging\n", {"21\n", "19\n"}, {}},
    {"NoThresholdsNeverNotify", {}, "Discharging\n", {"20\n", "5\n", "0\n"}, {}},
    {"LastWordWinsForAValue", {"l20", "c20"}, "Discharging\n", {"20\n"}, {"critical 20"}},
    {"PlusAndLeadingZerosInAThreshold",
     {"l+20", "n010"},
     "Discharging\n",
     {"20\n", "10\n"},
     {"low 20", "normal 10"}},
    {"ThresholdsAbove100Match", {"c200"}, "Discharging\n", {"200\n"}, {"critical 200"}},
    {"EmptyStatusIsNotCharging", {"l20"}, "", {"20\n"}, {"low 20"}},
    {"LowerCaseChargingIsNotCharging", {"l20"}, "charging\n", {"20\n"}, {"low 20"}},
    {"TrimmedStatusIsCharging", {"l20"}, " Charging \n", {"20\n"}, {}},
    {"ANumberStaysHarmlessWhileCharging", {"l20"}, "Charging\n", {"abc\n", "300\n"}, {}},
};

class Road : public testing::TestWithParam<road_case> {};

TEST_P(Road, NotifiesExactlyOnEachArrival) {
  const road_case& c = GetParam();
  fed_battery bat(c.status);
  std::vector<std::string> words = {"0"};
  words.insert(words.end(), c.thresholds.begin(), c.thresholds.end());
  process qirsa = bat.run(words);
  feed_all(qirsa, bat, c.readings);
  // This only shows that enough notifications have come. One too many, or one in a case that wants
  // none, is caught by the comparison that follows.
  ASSERT_TRUE(bat.wait_notifications(c.want.size()));
  // Notifiers run side by side, so their log lines may come in any order.
  EXPECT_THAT(bat.notifications(), testing::UnorderedElementsAreArray(c.want));
  // A status that is still unset means qirsa has not ended, so no reading in the table may stop
  // the loop.
  EXPECT_FALSE(qirsa.status) << qirsa.err_text();
}

INSTANTIATE_TEST_SUITE_P(Table, Road, testing::ValuesIn(road_cases),
                         [](const auto& info) { return info.param.name; });

// The first 20 arrives while charging and counts as seen. Once the status says Discharging, 20 is
// still the same text, so nothing is announced although the threshold is met. Only 5, a new text,
// leads to "critical 5".
TEST(Charging, ConsumesTheChangeSoTheChargerLeavingAnnouncesNothing) {
  fed_battery bat("Charging\n");
  process qirsa = bat.run({"0", "l20", "c5"});
  feed_all(qirsa, bat, {"20\n"});
  write_atomic(bat.status(), "Discharging\n");
  feed_all(qirsa, bat, {"20\n", "20\n"});
  EXPECT_THAT(bat.notifications(), IsEmpty());
  feed_all(qirsa, bat, {"5\n"});  // a further change does
  ASSERT_TRUE(bat.wait_notifications(1));
  EXPECT_THAT(bat.notifications(), ElementsAre("critical 5"));
}

// 21 and then 20 are both changes seen while charging, so each pass goes straight on to the next
// read. If one of them slept its 3600 s, the following feed would find no reader in time and fail.
TEST(Charging, EndsThePassWithoutSleeping) {
  fed_battery bat("Charging\n");
  // With an hour's interval, only a pass that skips its sleep reads again.
  process qirsa = bat.run({"3600", "l20"});
  ASSERT_TRUE(feed(qirsa, bat.capacity(), "21\n"));
  ASSERT_TRUE(feed(qirsa, bat.capacity(), "20\n"));
  ASSERT_TRUE(feed(qirsa, bat.capacity(), "20\n"));  // unchanged: this pass sleeps
  EXPECT_THAT(bat.notifications(), IsEmpty());
}

// The first 30 is a change and needs the status file, so it has to exist until that pass is over.
// Repeated 30s must then get by without it.
TEST(StatusFile, IsReadOnlyWhenTheReadingChanges) {
  fed_battery bat;
  process qirsa = bat.run({"0", "l20"});
  feed_all(qirsa, bat, {"30\n"});
  fs::remove(bat.status());  // any read of it from now on ends qirsa
  feed_all(qirsa, bat, {"30\n", "30\n", "30\n"});
  EXPECT_FALSE(qirsa.status) << qirsa.err_text();
  // 29 is not a threshold, yet it ends qirsa: a changed reading is enough to have the status read,
  // whether or not it would notify.
  ASSERT_TRUE(feed(qirsa, bat.capacity(), "29\n"));
  ASSERT_TRUE(qirsa.wait_exit());
  EXPECT_EQ(
      split(qirsa.err_text(), '\n').at(1),
      R"(Could't open file: Os { code: 2, kind: NotFound, message: "No such file or directory" })");
}

// All three readings trim to nothing, which is no change for a qirsa that has read nothing else.
// Had one counted as a change, the missing status file would have ended the run. After a real
// reading the same empty text is a change and fails to parse, as the bad readings below show.
TEST(EmptyReading, AtFirstReadsNoStatusAndParsesNothing) {
  fed_battery bat;
  fs::remove(bat.status());
  process qirsa = bat.run({"0", "l20"});
  feed_all(qirsa, bat, {"", " \n", "\t\n"});
  EXPECT_FALSE(qirsa.status) << qirsa.err_text();
}

// Only the last of the readings is bad. Those before it set up the state in which it counts as a
// change.
struct bad_reading_case {
  std::vector<std::string> readings;
  std::string_view cause;
};

// The value must fit in 8 bits without a sign: 256 is the first to overflow, whereas 200 works as
// a threshold above. A minus sign is an invalid digit, not an overflow, and "5O" ends in the
// letter O. The empty texts follow a 50, since an empty first reading would be no change and would
// not be parsed.
const bad_reading_case bad_reading_cases[] = {
    {{"300\n"}, "ParseIntError { kind: PosOverflow }"},
    {{"256\n"}, "ParseIntError { kind: PosOverflow }"},
    {{"50\n", "\n"}, "ParseIntError { kind: Empty }"},
    {{"50\n", ""}, "ParseIntError { kind: Empty }"},
    {{"5O\n"}, "ParseIntError { kind: InvalidDigit }"},
    {{"-1\n"}, "ParseIntError { kind: InvalidDigit }"},
    {{"50 %\n"}, "ParseIntError { kind: InvalidDigit }"},
};

class BadReading : public testing::TestWithParam<bad_reading_case> {};

// feed_all won't do here: its repeat of the last reading would wait for a reader after qirsa has
// ended.
TEST_P(BadReading, EndsWithTheParseFailure) {
  fed_battery bat;
  process qirsa = bat.run({"0", "l20"});
  for (const std::string& reading : GetParam().readings)
    ASSERT_TRUE(feed(qirsa, bat.capacity(), reading));
  ASSERT_TRUE(qirsa.wait_exit());
  EXPECT_EQ(qirsa.exit_code(), 101);
  const std::vector<std::string> lines = split(qirsa.err_text(), '\n');
  // The third line is counted but not compared.
  ASSERT_EQ(lines.size(), 3u) << qirsa.err_text();
  // The prefix stops before the line number, so edits to main.cpp don't break the test.
  EXPECT_THAT(lines[0], testing::StartsWith("thread 'main' panicked at src/qirsa/main.cpp:"));
  EXPECT_EQ(lines[1], "Couldn't parse capacity value: " + std::string(GetParam().cause));
}

INSTANTIATE_TEST_SUITE_P(Table, BadReading, testing::ValuesIn(bad_reading_cases));

struct unreadable_case {
  std::string name;
  std::string capacity;  // written as a file, or a directory if empty
  std::string status;
  std::string_view second_line;
};

// Opening a directory for reading succeeds and only the read fails, so the first message speaks of
// reading. \xff never occurs in UTF-8, and \xc3 starts a two-byte character that the newline can't
// finish. The last capacity is 65537 bytes, one more than 64 KiB.
const unreadable_case unreadable_cases[] = {
    {"CapacityIsADirectory", "", "Discharging\n",
     R"(Couldn't read file: Os { code: 21, kind: IsADirectory, message: "Is a directory" })"},
    {"CapacityNotUtf8", "5\xff\n", "Discharging\n",
     R"(Couldn't read file: Error { kind: InvalidData, message: "stream did not contain valid UTF-8" })"},
    {"StatusNotUtf8", "50\n", "Disch\xc3\n",
     R"(Couldn't read file: Error { kind: InvalidData, message: "stream did not contain valid UTF-8" })"},
    {"CapacityPastTheLargestPage", std::string(64 * 1024 + 1, '5'), "Discharging\n",
     R"(Couldn't read file: Os { code: 27, kind: FileTooLarge, message: "File too large" })"},
};

class UnreadableAttribute : public testing::TestWithParam<unreadable_case> {};

// The attributes are ordinary files, written before the start, so there is nothing to feed: the
// first pass must fail by itself.
TEST_P(UnreadableAttribute, EndsTheFirstPassWithItsReport) {
  const battery bat;
  if (GetParam().capacity.empty()) {
    fs::create_directory(bat.capacity());
  } else {
    write_file(bat.capacity(), GetParam().capacity);
  }
  write_file(bat.status(), GetParam().status);
  process qirsa = start(bat.monitor({"1", "l20"}), bat.dir.path);
  ASSERT_TRUE(qirsa.wait_exit());
  EXPECT_EQ(qirsa.exit_code(), 101);
  const std::vector<std::string> lines = split(qirsa.err_text(), '\n');
  ASSERT_EQ(lines.size(), 3u) << qirsa.err_text();
  EXPECT_THAT(lines[0], testing::StartsWith("thread 'main' panicked at src/common/reader.cpp:"));
  EXPECT_EQ(lines[1], GetParam().second_line);
}

INSTANTIATE_TEST_SUITE_P(Table, UnreadableAttribute, testing::ValuesIn(unreadable_cases),
                         [](const auto& info) { return info.param.name; });

// Unlike the fed tests, qirsa reads these files at its own pace, once a second. Values that are no
// threshold may be overwritten before it sees them, which does no harm.
TEST(RealFiles, ReplacedAsTheBatteryDrainsNotifyOncePerThreshold) {
  const battery bat;
  write_file(bat.capacity(), "23\n");
  write_file(bat.status(), "Discharging\n");
  process qirsa = start(bat.monitor({"1", "l20", "n10", "c5"}), bat.dir.path);
  std::size_t expected = 0;
  for (const int capacity : {22, 21, 20, 19, 11, 10, 9, 6, 5, 4}) {
    write_atomic(bat.capacity(), std::to_string(capacity) + "\n");
    if (capacity == 20 || capacity == 10 || capacity == 5) {
      // Waiting here keeps 20, 10 and 5 in place until each has notified; the next write could
      // otherwise replace a threshold between two polls. It also settles the order, so the list
      // can be compared in sequence.
      ASSERT_TRUE(bat.wait_notifications(++expected)) << capacity;
    }
  }
  EXPECT_THAT(bat.notifications(), ElementsAre("low 20", "normal 10", "critical 5"));
  EXPECT_FALSE(qirsa.status) << qirsa.err_text();
}

struct sleep_case {
  std::string interval;
  std::int64_t seconds;  // the request the sleep makes
};

class Sleep : public testing::TestWithParam<sleep_case> {};

// /proc/PID/syscall gives the call's number and then its arguments: call[1] is the clock, call[2]
// the flags and call[3] the address of the requested time in qirsa's memory.
TEST_P(Sleep, RequestsTheWholeIntervalOnTheBootClock) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "reads x86_64 system call numbers from /proc/PID/syscall";
#endif
  fed_battery bat;
  process qirsa = bat.run({GetParam().interval});
  ASSERT_TRUE(feed(qirsa, bat.capacity(), "50\n"));
  std::vector<std::string> call;
  ASSERT_TRUE(wait_until([&] {
    call = current_syscall(qirsa.pid);
    return !call.empty() && call[0] == "230";  // clock_nanosleep, on x86_64
  })) << "syscall: "
      << testing::PrintToString(call);
  // The requested time, read from the sleeping process.
  const int memory = ::open(("/proc/" + std::to_string(qirsa.pid) + "/mem").c_str(), O_RDONLY);
  ASSERT_GE(memory, 0);
  // Two 64-bit numbers, laid out like a timespec on x86_64: seconds, then nanoseconds. The -1
  // makes sure that the zero expected below really came from qirsa.
  std::int64_t request[2] = {0, -1};
  const auto address = static_cast<off_t>(std::stoull(call.at(3), nullptr, 16));
  ASSERT_EQ(::pread(memory, request, sizeof request, address),
            static_cast<ssize_t>(sizeof request));
  ::close(memory);
  // The longest interval, 2^64 - 1, doesn't fit a signed 64-bit time, so it is expected as 2^63 -
  // 1 seconds.
  EXPECT_EQ(request[0], GetParam().seconds);
  EXPECT_EQ(request[1], 0);
  // The boot-time clock counts a suspend, so a pass due while the machine
  // slept comes at resume, not a whole interval later.
  EXPECT_EQ(std::stoull(call.at(1), nullptr, 16), static_cast<unsigned long long>(CLOCK_BOOTTIME));
  EXPECT_EQ(call.at(2), "0x0") << "a relative sleep";
}

// An ordinary interval, and the longest, which blocks for as long as a time_t holds.
INSTANTIATE_TEST_SUITE_P(Table, Sleep,
                         testing::Values(sleep_case{"3600", 3600},
                                         sleep_case{"18446744073709551615",
                                                    std::numeric_limits<std::int64_t>::max()}),
                         [](const auto& info) { return "Interval" + info.param.interval; });

TEST(AttributeDescriptor, IsCloseOnExecWhileOpen) {
  fed_battery bat;
  process qirsa = bat.run({"0"});
  // Opening the FIFO for writing lets qirsa's open return; it then blocks
  // reading, holding the descriptor, until something is written.
  int writer = -1;
  // Opening a FIFO for writing without blocking fails as long as nobody has it open for reading,
  // so success shows that qirsa has reached its open.
  ASSERT_TRUE(wait_until([&] {
    writer = ::open(bat.capacity().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return writer >= 0;
  }));
  std::optional<int> fd;
  const bool held =
      wait_until([&] { return (fd = descriptor_of(qirsa.pid, bat.capacity())) != std::nullopt; });
  // The flags must be taken before the writer closes. Closing gives qirsa the end of the file,
  // after which it may let go of the descriptor.
  const int flags = fd ? descriptor_flags(qirsa.pid, *fd) : -1;
  ::close(writer);
  // Asserted only after the close, so a failure doesn't leave the writer open.
  ASSERT_TRUE(held);
  EXPECT_NE(flags & O_CLOEXEC, 0) << "flags " << std::oct << flags;
}

}  // namespace
