// watch-power's pieces as tables: the command line, the combined level, the
// reading of a supplies' tree, the decision, what a uevent says, the notices.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "decision.hpp"
#include "harness.hpp"
#include "level.hpp"
#include "logind.hpp"
#include "notice_text.hpp"
#include "settings.hpp"
#include "supplies.hpp"
#include "uevent_text.hpp"

namespace {

using namespace std::string_view_literals;
using harness::fs::path;

// ---- the command line ----

struct settings_case {
  // Views over string literals, which live as long as the program, so a copied case still points
  // at valid text.
  std::vector<std::string_view> words;
  std::string message;  // empty: accepted
  // The test reads an absent cause as an empty string, so empty here stands for a refusal that
  // gives no cause.
  std::string cause;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// its type; without it a failing case would be printed as raw bytes. The quotes keep an empty word
// visible.
void PrintTo(const settings_case& c, std::ostream* os) {
  for (const auto word : c.words) *os << '"' << word << "\" ";
}

// The rows sit on both sides of the limits: a floor of 100 is accepted and 101 refused, an
// interval of 1 is accepted and 0 refused. 3153600000 passes as a grace, while 3153600001 as an
// interval is an overflow although it would fit in 32 unsigned bits, so the limit is not that of
// such a type. Too few and too many words share one message, and an action must match in case and
// in full.
const settings_case settings_cases[] = {
    {{"30", "3", "60", "hibernate"}, "", ""},
    {{"1", "0", "0", "poweroff"}, "", ""},
    {{"+5", "100", "3153600000", "hybrid-sleep"}, "", ""},
    {{"30", "3", "60"},
     "Provide the poll interval, the floor, the grace and the action, such as 30 3 60 hibernate",
     ""},
    {{"30", "3", "60", "hibernate", "now"},
     "Provide the poll interval, the floor, the grace and the action, such as 30 3 60 hibernate",
     ""},
    {{"0", "3", "60", "suspend"}, "Invalid poll interval", "it must be at least 1"},
    {{"x", "3", "60", "suspend"}, "Invalid poll interval", "ParseIntError { kind: InvalidDigit }"},
    {{"3153600001", "3", "60", "suspend"},
     "Invalid poll interval",
     "ParseIntError { kind: PosOverflow }"},
    {{"30", "101", "60", "suspend"}, "Invalid floor", "it must be a percentage, 0 to 100"},
    {{"30", "", "60", "suspend"}, "Invalid floor", "ParseIntError { kind: Empty }"},
    {{"30", "-1", "60", "suspend"}, "Invalid floor", "ParseIntError { kind: InvalidDigit }"},
    {{"30", "3", "1m", "suspend"}, "Invalid grace", "ParseIntError { kind: InvalidDigit }"},
    {{"30", "3", "60", "Hibernate"},
     "Unknown action, name one of hibernate, hybrid-sleep, suspend, poweroff",
     "Hibernate"},
    {{"30", "3", "60", "suspend-then-hibernate"},
     "Unknown action, name one of hibernate, hybrid-sleep, suspend, poweroff",
     "suspend-then-hibernate"},
};

// The instantiated suite is called Table/Settings, so the plain TEST(Settings, ...) further down,
// which does not use this fixture, can share the word. Test names must still differ between the
// two, because both macros build a class name from suite and test.
class Settings : public testing::TestWithParam<settings_case> {};

TEST_P(Settings, AcceptsOrSaysWhy) {
  const settings_case& c = GetParam();
  const auto read = read_settings(c.words);
  // An accepted row proves acceptance alone; the parsed values are checked in GivesTheValues.
  if (c.message.empty()) {
    ASSERT_TRUE(std::holds_alternative<power_settings>(read));
    return;
  }
  // Must be an ASSERT: going on with the other alternative held would make std::get throw.
  ASSERT_TRUE(std::holds_alternative<settings_fault>(read));
  const settings_fault& fault = std::get<settings_fault>(read);
  EXPECT_EQ(fault.message, c.message);
  EXPECT_EQ(fault.cause.value_or(""), c.cause);
}

// No name generator is given, so the cases are known by their index in the table, and a row
// inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Table, Settings, testing::ValuesIn(settings_cases));

TEST(Settings, GivesTheValues) {
  const std::vector<std::string_view> words{"30", "3", "60", "hybrid-sleep"};
  // If these words were refused, std::get would throw std::bad_variant_access and GoogleTest would
  // report the test as failed.
  const auto s = std::get<power_settings>(read_settings(words));
  EXPECT_EQ(s.interval_secs, 30u);
  EXPECT_EQ(s.floor, 3u);
  EXPECT_EQ(s.grace_secs, 60u);
  EXPECT_EQ(s.named, action::hybrid_sleep);
}

// Comparing whole vectors fixes the order and the length, so an extra fallback fails as well. The
// list starts with the action asked for and goes on to the ones after it: hibernate has two
// fallbacks, suspend none. Poweroff neither falls back nor appears as a fallback.
TEST(Actions, FallBackInOrderAndPowerOffAlone) {
  using v = std::vector<action>;
  // The parentheses around v{...} are needed because the preprocessor splits macro arguments at
  // commas inside braces.
  EXPECT_EQ(actions_tried(action::hibernate),
            (v{action::hibernate, action::hybrid_sleep, action::suspend}));
  EXPECT_EQ(actions_tried(action::hybrid_sleep), (v{action::hybrid_sleep, action::suspend}));
  EXPECT_EQ(actions_tried(action::suspend), (v{action::suspend}));
  EXPECT_EQ(actions_tried(action::poweroff), (v{action::poweroff}));
}

// ---- the combined level ----

TEST(Level, ChoosesTheMeasureAllShare) {
  using b = battery_measures;
  // The first flag stands for energy and the second for charge. With both available, energy is
  // preferred.
  EXPECT_EQ(common_measure(std::vector<b>{{true, true}}), measure::energy);
  EXPECT_EQ(common_measure(std::vector<b>{{true, false}, {true, true}}), measure::energy);
  // Energy is missing from the first battery, so charge, which both have, is chosen although the
  // second could give energy.
  EXPECT_EQ(common_measure(std::vector<b>{{false, true}, {true, true}}), measure::charge);
  // Each battery has a measure here but no common one, and figures in different units cannot be
  // added, so capacity is left.
  EXPECT_EQ(common_measure(std::vector<b>{{true, false}, {false, true}}), measure::capacity);
  EXPECT_EQ(common_measure(std::vector<b>{{false, false}}), measure::capacity);
}

struct level_case {
  // Becomes part of the test's name, so it must be unique in its table and hold just letters,
  // digits and underscores. The same goes for the other named case types below.
  std::string name;
  // One pair for each battery: what it holds now, then what it holds when full.
  std::vector<figure> figures;
  std::optional<std::uint8_t> percent;  // none: no level
  // Kept apart from percent because the floor is judged on the exact level: 3.01 % shows as 3 but
  // is above a floor of 3.
  bool at_floor_3;
};

void PrintTo(const level_case& c, std::ostream* os) {
  *os << c.name;
}

// The level is the sum of the first numbers over the sum of the second, rounded down.
// TwoOfDifferentSizes gives 1'000'000 of 100'000'000, so 1 %, where the mean of 5 % and 0 % would
// be 2.5. TwoFourAndThreeByCapacity gives 7 of 200, so 3.5 %: shown as 3, yet above the floor. One
// unusable pair voids the whole level, as OneBadOfTwo shows. LargestTwice holds the arithmetic to
// the top of the accepted range, where the sums must not overflow.
const level_case level_cases[] = {
    {"OneAtThree", {{3, 100}}, 3, true},
    {"OneJustAboveThree", {{3'010'000, 100'000'000}}, 3, false},
    {"OneFull", {{50'000'000, 50'000'000}}, 100, false},
    {"TwoOneEmpty", {{0, 50'000'000}, {3'000'000, 50'000'000}}, 3, true},
    {"TwoOfDifferentSizes", {{1'000'000, 20'000'000}, {0, 80'000'000}}, 1, true},
    {"TwoFourAndTwoByCapacity", {{4, 100}, {2, 100}}, 3, true},
    {"TwoFourAndThreeByCapacity", {{4, 100}, {3, 100}}, 3, false},
    {"None", {}, std::nullopt, false},
    {"NowAboveFull", {{101, 100}}, std::nullopt, false},
    {"FullOfZero", {{0, 0}}, std::nullopt, false},
    {"OneBadOfTwo", {{3, 100}, {5, 0}}, std::nullopt, false},
    {"Huge", {{0, largest_figure + 1}}, std::nullopt, false},
    {"LargestTwice", {{largest_figure, largest_figure}, {0, largest_figure}}, 50, false},
};

class Level : public testing::TestWithParam<level_case> {};

TEST_P(Level, CombinesTheBatteries) {
  const level_case& c = GetParam();
  const auto l = combined_level(c.figures);
  // Both sides must agree on whether there is a level; after this, an empty l means an empty
  // c.percent, and the dereferences below are valid.
  ASSERT_EQ(l.has_value(), c.percent.has_value());
  if (!l) return;
  EXPECT_EQ(percent(*l), *c.percent);
  EXPECT_EQ(at_or_below(*l, 3), c.at_floor_3);
}

// The names replace the indexes in the test report. GoogleTest refuses duplicate or malformed
// names when it registers the tests.
INSTANTIATE_TEST_SUITE_P(Table, Level, testing::ValuesIn(level_cases),
                         [](const auto& info) { return info.param.name; });

// A final newline, as in sysfs attributes, is tolerated; a space, a sign or a fraction is not.
TEST(Level, ReadsFiguresStrictly) {
  EXPECT_EQ(figure_value("42\n"), 42u);
  EXPECT_EQ(figure_value("0"), 0u);
  EXPECT_EQ(figure_value(""), std::nullopt);
  // Once the newline is dropped nothing is left, and that must not read as zero: a false 0 would
  // look like an empty battery.
  EXPECT_EQ(figure_value("\n"), std::nullopt);
  EXPECT_EQ(figure_value("4 2"), std::nullopt);
  EXPECT_EQ(figure_value("-1"), std::nullopt);
  EXPECT_EQ(figure_value("3.5"), std::nullopt);
  // Above 18446744073709551615, the largest 64-bit value, so it must be refused and not wrap round
  // or be cut to the maximum.
  EXPECT_EQ(figure_value("99999999999999999999"), std::nullopt);
}

// ---- reading a tree of supplies ----

using attributes = std::map<std::string, std::string>;
using tree = std::map<std::string, attributes>;  // supply name to its attributes

// There is no field for a vanished supply, since the test expects none to vanish in any row.
struct supplies_case {
  std::string name;
  tree supplies;
  reading_kind kind;
  std::uint8_t percent;  // when on_battery
};

void PrintTo(const supplies_case& c, std::ostream* os) {
  *os << c.name;
}

// The base for the batteries below. These constants are built at run time in the order they are
// written, so a base must stay above whatever is derived from it, and the case table below them
// all.
const attributes discharging{{"type", "Battery\n"}, {"status", "Discharging\n"}};

// Lays more over base, replacing values under the same key. The base comes in by value, so the
// shared constants are not changed.
attributes with(attributes base, const attributes& more) {
  for (const auto& [key, value] : more) base[key] = value;
  return base;
}

// 1500000 of 50000000 is 3 %, in step with its capacity.
const attributes energy_bat = with(
    discharging, {{"energy_now", "1500000\n"}, {"energy_full", "50000000\n"}, {"capacity", "3\n"}});
// 2000000 of 40000000 is 5 %. It has no energy figures, so beside energy_bat it forces the reading
// down to capacity.
const attributes charge_bat = with(
    discharging, {{"charge_now", "2000000\n"}, {"charge_full", "40000000\n"}, {"capacity", "5\n"}});
const attributes capacity_bat = with(discharging, {{"capacity", "2\n"}});
const attributes mains_off{{"type", "Mains\n"}, {"online", "0\n"}};
const attributes mains_on{{"type", "Mains\n"}, {"online", "1\n"}};
const attributes usb_on{{"type", "USB\n"}, {"online", "1\n"}};
// Its scope sets it apart from the machine's own batteries. Were it counted beside energy_bat,
// capacity would be the common measure and the level (3 + 1) of 200, so 2 % and not the 3 %
// expected.
const attributes mouse{
    {"type", "Battery\n"}, {"scope", "Device\n"}, {"status", "Discharging\n"}, {"capacity", "1\n"}};

// In TwoByEnergy the sums are 10000000 of 100000000, so 10 %, where capacity would say 3. In
// TwoByChargeWhereOneHasEnergyToo the 1 of 2 is bait: only one battery has energy, so charge
// decides, 4000000 of 80000000, 5 %. TwoByCapacityWhereTheyDiffer gives 3 and 5 of 200, so 4 %.
// One online supply or one charging battery is enough for on_power, while "Not charging" is not. A
// malformed value makes the reading bad even if other supplies read well, and so does having no
// battery to count.
const supplies_case supplies_cases[] = {
    {"OneByEnergy", {{"BAT0", energy_bat}}, reading_kind::on_battery, 3},
    {"OneByCharge", {{"BAT0", charge_bat}}, reading_kind::on_battery, 5},
    {"OneByCapacity", {{"BAT0", capacity_bat}}, reading_kind::on_battery, 2},
    {"SystemScope",
     {{"BAT0", with(capacity_bat, {{"scope", "System\n"}})}},
     reading_kind::on_battery,
     2},
    {"TwoByEnergy",
     {{"BAT0", energy_bat}, {"BAT1", with(energy_bat, {{"energy_now", "8500000\n"}})}},
     reading_kind::on_battery,
     10},
    {"TwoByChargeWhereOneHasEnergyToo",
     {{"BAT0", with(charge_bat, {{"energy_now", "1\n"}, {"energy_full", "2\n"}})},
      {"BAT1", charge_bat}},
     reading_kind::on_battery,
     5},
    {"TwoByCapacityWhereTheyDiffer",
     {{"BAT0", energy_bat}, {"BAT1", charge_bat}},
     reading_kind::on_battery,
     4},
    {"OneNotPresent",
     {{"BAT0", with(energy_bat, {{"present", "1\n"}})},
      {"BAT1", {{"type", "Battery\n"}, {"present", "0\n"}}}},
     reading_kind::on_battery,
     3},
    {"TheMouseLeftOut",
     {{"BAT0", energy_bat}, {"hidpp_battery_0", mouse}},
     reading_kind::on_battery,
     3},
    {"MainsOffline", {{"AC", mains_off}, {"BAT0", energy_bat}}, reading_kind::on_battery, 3},
    {"MainsOnline", {{"AC", mains_on}, {"BAT0", energy_bat}}, reading_kind::on_power, 0},
    {"UsbOnline", {{"ucsi-source-psy-1", usb_on}, {"BAT0", energy_bat}}, reading_kind::on_power, 0},
    {"Charging",
     {{"BAT0", with(energy_bat, {{"status", "Charging\n"}})}},
     reading_kind::on_power,
     0},
    {"OneOfTwoCharging",
     {{"BAT0", energy_bat}, {"BAT1", with(charge_bat, {{"status", "Charging\n"}})}},
     reading_kind::on_power,
     0},
    {"NotChargingIsNoPower",
     {{"BAT0", with(energy_bat, {{"status", "Not charging\n"}})}},
     reading_kind::on_battery,
     3},
    {"CapacityEmpty", {{"BAT0", with(capacity_bat, {{"capacity", ""}})}}, reading_kind::bad, 0},
    {"CapacityNotANumber",
     {{"BAT0", with(capacity_bat, {{"capacity", "low\n"}})}},
     reading_kind::bad,
     0},
    {"CapacityAbove100",
     {{"BAT0", with(capacity_bat, {{"capacity", "101\n"}})}},
     reading_kind::bad,
     0},
    {"CapacityTooLong",
     {{"BAT0", with(capacity_bat, {{"capacity", std::string(100, '1')}})}},
     reading_kind::bad,
     0},
    {"EnergyNotANumber",
     {{"BAT0", with(energy_bat, {{"energy_now", "-5\n"}})}},
     reading_kind::bad,
     0},
    {"EnergyAboveFull",
     {{"BAT0", with(energy_bat, {{"energy_now", "50000001\n"}})}},
     reading_kind::bad,
     0},
    {"EnergyFullOfZero",
     {{"BAT0", with(energy_bat, {{"energy_full", "0\n"}})}},
     reading_kind::bad,
     0},
    {"PresentNotAWord", {{"BAT0", with(energy_bat, {{"present", "yes\n"}})}}, reading_kind::bad, 0},
    {"StatusEmpty", {{"BAT0", with(energy_bat, {{"status", ""}})}}, reading_kind::bad, 0},
    {"OnlineNotANumber",
     {{"AC", {{"type", "Mains\n"}, {"online", "?\n"}}}, {"BAT0", energy_bat}},
     reading_kind::bad,
     0},
    {"NoneCounted", {{"BAT1", {{"type", "Battery\n"}, {"present", "0\n"}}}}, reading_kind::bad, 0},
};

/// The supplies written as directories of attribute files under dir.
void write_tree(const path& dir, const tree& t) {
  for (const auto& [name, attrs] : t) {
    // The supply's directory has to exist before its attribute files can be written into it.
    harness::fs::create_directories(dir / name);
    // Values are written byte for byte, so the newline or its absence in a table reaches the
    // reader unchanged.
    for (const auto& [key, value] : attrs) harness::write_file(dir / name / key, value);
  }
}

class Supplies : public testing::TestWithParam<supplies_case> {};

// Runs both stages on real files: find_supplies picks the paths that count, then read_supplies
// reads them and judges. The directory must stay in place until the second stage is done.
TEST_P(Supplies, ReadsWhatCounts) {
  const supplies_case& c = GetParam();
  const harness::temp_dir dir;
  write_tree(dir.path, c.supplies);
  const supplies found = find_supplies(dir.path.string());
  const pass p = read_supplies(found);
  // Holds for the bad rows too: wrong contents, or an attribute absent from the start, are not a
  // supply that went away.
  EXPECT_FALSE(p.vanished);
  ASSERT_EQ(p.read.kind, c.kind);
  // The level is compared only on battery; in the other rows the 0 in the table is a filler.
  if (c.kind == reading_kind::on_battery) {
    EXPECT_EQ(percent(p.read.charge), c.percent);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Supplies, testing::ValuesIn(supplies_cases),
                         [](const auto& info) { return info.param.name; });

// Checks the selection by itself, before any value is judged. BAT9 has a scope that is neither
// System nor absent and is left out like the mouse.
TEST(Supplies, FindsOnlyTheMachinesBatteries) {
  const harness::temp_dir dir;
  write_tree(dir.path, {{"BAT0", energy_bat},
                        {"hidpp_battery_0", mouse},
                        {"AC", mains_off},
                        {"BAT9", with(capacity_bat, {{"scope", "Unknown\n"}})}});
  const supplies found = find_supplies(dir.path.string());
  // Stops the test here on a wrong count, so that the index below stays in range.
  ASSERT_EQ(found.batteries.size(), 1u);
  EXPECT_EQ(found.batteries[0].capacity, (dir.path / "BAT0/capacity").string());
  EXPECT_EQ(found.online, std::vector<std::string>{(dir.path / "AC/online").string()});
  // A missing directory gives an empty result and not an error.
  EXPECT_TRUE(find_supplies((dir.path / "none").string()).batteries.empty());
}

TEST(Supplies, UnreadableIsBad) {
  const harness::temp_dir dir;
  write_tree(dir.path, {{"BAT0", capacity_bat}});
  // The paths are taken while capacity is still a file; the swap below happens between finding and
  // reading.
  const supplies found = find_supplies(dir.path.string());
  // A directory in the attribute's place fails to read, even for root.
  harness::fs::remove(dir.path / "BAT0/capacity");
  harness::fs::create_directory(dir.path / "BAT0/capacity");
  const pass p = read_supplies(found);
  EXPECT_EQ(p.read.kind, reading_kind::bad);
  // The name still exists, so this is a failed read and not a battery that was taken out. The two
  // must stay distinct.
  EXPECT_FALSE(p.vanished);
}

// A battery pulled out between finding and reading must not leave a level computed from the
// remaining one. The reading is bad, and vanished reports that the list of paths is stale.
TEST(Supplies, AGoneBatteryIsBadAndVanished) {
  const harness::temp_dir dir;
  write_tree(dir.path, {{"BAT0", energy_bat}, {"BAT1", energy_bat}});
  const supplies found = find_supplies(dir.path.string());
  harness::fs::remove_all(dir.path / "BAT1");
  const pass p = read_supplies(found);
  EXPECT_EQ(p.read.kind, reading_kind::bad);
  EXPECT_TRUE(p.vanished);
  // Finding again drops the stale paths, and BAT0 alone then reads normally.
  const pass again = read_supplies(find_supplies(dir.path.string()));
  EXPECT_EQ(again.read.kind, reading_kind::on_battery);
  EXPECT_FALSE(again.vanished);
}

// The arguments are the earlier and the later finding, in that order. BAT1 is already gone from
// the disk when these calls are made, so the answer has to come from the two results and not from
// a new look at the tree.
TEST(Supplies, TellsABatteryThatHasComeBack) {
  const harness::temp_dir dir;
  write_tree(dir.path, {{"BAT0", energy_bat}, {"BAT1", energy_bat}});
  const supplies both = find_supplies(dir.path.string());
  harness::fs::remove_all(dir.path / "BAT1");
  const supplies one = find_supplies(dir.path.string());
  // Losing a battery is not a gain.
  EXPECT_FALSE(gained_battery(both, one));
  EXPECT_FALSE(gained_battery(one, one));
  EXPECT_TRUE(gained_battery(one, both));
  EXPECT_TRUE(gained_battery(supplies{}, one));
}

// ---- the decision ----

constexpr std::uint64_t s = 1'000'000'000ULL;

// One call of decide: its inputs and the effect it must answer with.
struct event {
  std::uint64_t at;  // seconds
  reading r;
  // Passed to decide as its last argument. When true, a confirmation or grace already running is
  // given up and counting begins anew.
  bool resumed;
  effect want;
};

// Exactly at the floor of 3, which counts as low.
const reading low{reading_kind::on_battery, {3, 100}};
const reading zero{reading_kind::on_battery, {0, 100}};
// One percent above the floor, the nearest whole level that must not lead to action.
const reading higher{reading_kind::on_battery, {4, 100}};
// The charge is left at its default, as for bad below; a level has a meaning only on battery.
const reading power{reading_kind::on_power};
const reading bad{reading_kind::bad};

// A timeline played through one state. A low reading starts a confirmation of 10 s, a low one at
// its end gives last_chance, and the grace of 60 s runs from that notice. With the first low at 0,
// the notice comes at 10 and the action at 70, not at 60.
struct decision_case {
  std::string name;
  std::vector<event> events;  // floor 3, grace 60 s
};

void PrintTo(const decision_case& c, std::ostream* os) {
  *os << c.name;
}

// A bad reading cancels a confirmation but is passed over within the grace, at 30; at the end of
// the grace, at 70, it withholds the action, and the low one at 71 starts a new confirmation
// ending at 81. After acting, further low, zero or bad readings stay silent, as OneFallActsOnce
// shows up to 1070. Power or a resume opens a new round. In ResumeDuringGraceStartsAfresh the old
// deadline of 70 is long past at 5000, yet nothing is done: the notice comes at 5010 and the
// action at 5070.
const decision_case decision_cases[] = {
    {"DischargeActsAfterConfirmationAndGrace",
     {{0, low, false, effect::none},
      {5, low, false, effect::none},
      {10, low, false, effect::last_chance},
      {40, low, false, effect::none},
      {69, low, false, effect::none},
      {70, low, false, effect::act}}},
    {"AboveTheFloorNeverActs",
     {{0, higher, false, effect::none},
      {10, higher, false, effect::none},
      {100, higher, false, effect::none}}},
    {"SecondReadingAboveStartsAgain",
     {{0, low, false, effect::none},
      {10, higher, false, effect::none},
      {20, low, false, effect::none},
      {30, low, false, effect::last_chance}}},
    {"PowerBeforeConfirmationIsQuiet",
     {{0, low, false, effect::none},
      {3, power, false, effect::none},
      {10, low, false, effect::none},
      {20, low, false, effect::last_chance}}},
    {"PlugInDuringGraceStaysOn",
     {{0, low, false, effect::none},
      {10, low, false, effect::last_chance},
      {12, power, false, effect::plugged_in},
      {70, low, false, effect::none},
      {80, low, false, effect::last_chance}}},
    {"LastReadFindsPower",
     {{0, low, false, effect::none},
      {10, low, false, effect::last_chance},
      {70, power, false, effect::plugged_in}}},
    {"LevelRisingDuringGraceStaysOn",
     {{0, low, false, effect::none},
      {10, low, false, effect::last_chance},
      {70, higher, false, effect::rose}}},
    {"BadAtConfirmationStartsAgain",
     {{0, low, false, effect::none},
      {10, bad, false, effect::none},
      {11, low, false, effect::none},
      {21, low, false, effect::last_chance}}},
    {"BadAloneNeverActs",
     {{0, bad, false, effect::none},
      {10, bad, false, effect::none},
      {70, bad, false, effect::none},
      {200, bad, false, effect::none}}},
    {"BadDuringGraceLeavesTheLastReadToDecide",
     {{0, low, false, effect::none},
      {10, low, false, effect::last_chance},
      {30, bad, false, effect::none},
      {70, low, false, effect::act}}},
    {"BadLastReadWithholds",
     {{0, low, false, effect::none},
      {10, low, false, effect::last_chance},
      {70, bad, false, effect::withheld},
      {71, low, false, effect::none},
      {81, low, false, effect::last_chance}}},
    {"OneFallActsOnce",
     {{0, low, false, effect::none},
      {10, low, false, effect::last_chance},
      {70, low, false, effect::act},
      {100, low, false, effect::none},
      {110, low, false, effect::none},
      {170, low, false, effect::none},
      {1000, bad, false, effect::none},
      {1010, zero, false, effect::none},
      {1070, zero, false, effect::none}}},
    {"AFallEndedByPowerActsAgain",
     {{0, low, false, effect::none},
      {10, low, false, effect::last_chance},
      {70, low, false, effect::act},
      {100, power, false, effect::none},
      {200, low, false, effect::none},
      {210, low, false, effect::last_chance},
      {270, low, false, effect::act}}},
    {"ResumeDuringGraceStartsAfresh",
     {{0, low, false, effect::none},
      {10, low, false, effect::last_chance},
      {5000, low, true, effect::none},
      {5005, low, false, effect::none},
      {5010, low, false, effect::last_chance},
      {5069, low, false, effect::none},
      {5070, low, false, effect::act}}},
    {"ResumeAtTheFloorAfterActingGivesANewGrace",
     {{0, low, false, effect::none},
      {10, low, false, effect::last_chance},
      {70, low, false, effect::act},
      {9000, low, true, effect::none},
      {9010, low, false, effect::last_chance},
      {9070, low, false, effect::act}}},
    {"ResumeDuringConfirmationStartsAfresh",
     {{0, low, false, effect::none},
      {4000, low, true, effect::none},
      {4009, low, false, effect::none},
      {4010, low, false, effect::last_chance}}},
    {"ZeroRightAfterResumeThenTheTruth",
     {{0, higher, false, effect::none},
      {3000, zero, true, effect::none},
      {3010, higher, false, effect::none},
      {3100, higher, false, effect::none}}},
};

class Decision : public testing::TestWithParam<decision_case> {};

TEST_P(Decision, ActsOnlyAfterItsOwnFullGrace) {
  // The floor in percent, then the grace in the same unit as the times given to decide.
  const decision_config config{3, 60 * s};
  // The default state means that nothing has started; it is made anew for each case, so timelines
  // do not affect one another.
  decision_state state;
  for (const event& e : GetParam().events) {
    const step next = decide(config, state, e.r, e.at * s, e.resumed);
    // An EXPECT, so the rest of the timeline still runs. Later failures in the same case may
    // merely follow from the first.
    EXPECT_EQ(next.what, e.want) << "at " << e.at << " s";
    // decide hands back the new state and relies on the caller to keep it; without this line each
    // event would look like the first.
    state = next.next;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, Decision, testing::ValuesIn(decision_cases),
                         [](const auto& info) { return info.param.name; });

// due is the time at which the next reading is wanted. It has to be right, since a caller that
// sleeps past it would act late.
TEST(Decision, AsksForTheReadingsItNeeds) {
  const decision_config config{3, 60 * s};
  step next = decide(config, {}, low, 100 * s, false);
  EXPECT_EQ(next.due, 110 * s);
  // A reading in between leaves the deadline at 110; if it moved to 113, frequent readings could
  // put off the confirmation without end.
  next = decide(config, next.next, low, 103 * s, false);
  EXPECT_EQ(next.due, 110 * s);
  // The confirmation ends at 110, and the grace adds 60 to that.
  next = decide(config, next.next, low, 110 * s, false);
  EXPECT_EQ(next.due, 170 * s);
  next = decide(config, next.next, low, 170 * s, false);
  // Once it has acted, no reading is asked for, just as when the level is above the floor.
  EXPECT_EQ(next.due, std::nullopt);
  EXPECT_EQ(decide(config, {}, higher, 0, false).due, std::nullopt);
}

// Even without a grace the notice and the action are two separate steps, so the notice is not
// skipped. The second call has the same time as the first: a deadline is met when the time equals
// it.
TEST(Decision, AGraceOfZeroActsAtTheFirstReadAfterTheNotice) {
  const decision_config config{3, 0};
  step next = decide(config, {}, low, 0, false);
  next = decide(config, next.next, low, 10 * s, false);
  EXPECT_EQ(next.what, effect::last_chance);
  EXPECT_EQ(decide(config, next.next, low, 10 * s, false).what, effect::act);
}

// ---- uevents ----

using namespace std::string_literals;

struct uevent_case {
  std::string name;
  // Fields are separated by NUL bytes. The s suffix in the table keeps them; built from a plain
  // literal, the string would end at the first one.
  std::string message;
  uevent_news want;
};

void PrintTo(const uevent_case& c, std::ostream* os) {
  *os << c.name;
}

// Removal is expected to give the same news as addition. A field has to match from its start to
// its end: SUBSYSTEM=power_supply inside the DEVPATH value does not count, nor does
// power_supply_x, while a last field without its NUL does. In UdevsHeaderBefore the literal is
// split after \x28 because a hex escape takes in as many hex digits as follow, and the A and C of
// ACTION would be among them.
const uevent_case uevent_cases[] = {
    {"KernelChange",
     "change@/devices/LNXSYSTM:00/ACPI0003:00/power_supply/AC\0ACTION=change\0"
     "DEVPATH=/devices/LNXSYSTM:00/ACPI0003:00/power_supply/AC\0SUBSYSTEM=power_supply\0"
     "POWER_SUPPLY_NAME=AC\0POWER_SUPPLY_ONLINE=1\0SEQNUM=4242\0"s,
     uevent_news::changed},
    {"KernelAdd",
     "add@/devices/platform/test_power/power_supply/test_battery\0ACTION=add\0"
     "SUBSYSTEM=power_supply\0"s,
     uevent_news::added},
    {"KernelRemove", "remove@/x\0ACTION=remove\0SUBSYSTEM=power_supply\0"s, uevent_news::added},
    {"LastFieldUnterminated", "change@/x\0ACTION=change\0SUBSYSTEM=power_supply"s,
     uevent_news::changed},
    {"UdevsHeaderBefore",
     "libudev\0\xfe\xed\xca\xfe\0\0\0\x28"
     "ACTION=change\0SUBSYSTEM=power_supply\0"s,
     uevent_news::changed},
    {"OtherSubsystem", "change@/x\0ACTION=change\0SUBSYSTEM=usb\0"s, uevent_news::none},
    {"SubsystemOnlyInAValue", "change@/x\0ACTION=change\0DEVPATH=SUBSYSTEM=power_supply\0"s,
     uevent_news::none},
    {"LongerSubsystemName", "change@/x\0SUBSYSTEM=power_supply_x\0"s, uevent_news::none},
    {"Empty", "", uevent_news::none},
};

class Uevent : public testing::TestWithParam<uevent_case> {};

TEST_P(Uevent, SaysWhatChanged) {
  EXPECT_EQ(uevent_meaning(GetParam().message), GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(Table, Uevent, testing::ValuesIn(uevent_cases),
                         [](const auto& info) { return info.param.name; });

// ---- the notices ----

const std::vector<std::string> critical{"--app-name=qirsa", "--category=device",
                                        "--icon=battery-low-symbolic", "-u", "critical"};

// Puts the shared prefix of five words before rest, working on a copy. The words of a notice
// proper therefore start at index 5.
std::vector<std::string> after_critical(std::vector<std::string> rest) {
  std::vector<std::string> words = critical;
  words.insert(words.end(), rest.begin(), rest.end());
  return words;
}

TEST(Notices, SayWhatHappensAndWhen) {
  EXPECT_EQ(last_chance_notice(3, action::hibernate, 60),
            after_critical(
                {"-p", "Battery at 3 %: hibernating in 60 s", "Plug in the charger to stay on."}));
  // Index 5 is -p in this notice, so the summary is at 6.
  EXPECT_EQ(last_chance_notice(0, action::hybrid_sleep, 5)[6],
            "Battery at 0 %: going into hybrid sleep in 5 s");
  EXPECT_EQ(last_chance_notice(2, action::suspend, 60)[6], "Battery at 2 %: suspending in 60 s");
  EXPECT_EQ(last_chance_notice(2, action::poweroff, 60)[6], "Battery at 2 %: powering off in 60 s");
  EXPECT_EQ(plugged_in_notice(3, 17),
            after_critical({"-r", "17", "Charger plugged in: staying on", "Battery at 3 %."}));
  // Without an earlier notice's number, -r and its value are both left out, not passed empty.
  EXPECT_EQ(plugged_in_notice(3, std::nullopt),
            after_critical({"Charger plugged in: staying on", "Battery at 3 %."}));
  EXPECT_EQ(rose_notice(4, 9),
            after_critical({"-r", "9", "Battery above the floor: staying on", "Battery at 4 %."}));
  EXPECT_EQ(cannot_act_notice(3, action::hibernate, "Access denied", 5),
            after_critical(
                {"-r", "5", "Battery at 3 %: could not hibernate, plug in now", "Access denied"}));
  // The empty braces mean no number, so there is no -r pair and the summary moves up to index 5.
  EXPECT_EQ(cannot_act_notice(1, action::hybrid_sleep, "no action is available", {})[5],
            "Battery at 1 %: could not go into hybrid sleep, plug in now");
}

TEST(Notices, GiveTheReasonInOneLine) {
  // The newline and the tab each become one space.
  EXPECT_EQ(one_line("Operation denied\ndue to\tinhibitor"), "Operation denied due to inhibitor");
  EXPECT_EQ(one_line(""), "no reason given");
  // The limit counts bytes, not characters.
  EXPECT_EQ(one_line(std::string(300, 'x')).size(), 200u);
  // A two-byte character across the 200th byte is left out whole.
  const std::string cut = one_line(std::string(199, 'x') + "\xc3\xa9");
  // 199 bytes and a two-byte character make 201. Cutting at 200 would leave half a character and
  // invalid UTF-8, so the result stops at 199.
  EXPECT_EQ(cut, std::string(199, 'x'));
  // A byte that is not valid UTF-8 is replaced by U+FFFD, three bytes long, and the text around it
  // is kept.
  EXPECT_EQ(one_line("bad \xff byte"), "bad \xef\xbf\xbd byte");
}

}  // namespace
