#pragma once
// When the machine acts: two readings at or below the floor CONFIRM apart,
// then the last chance, then a last reading at the end of the grace. Pure:
// the time is handed in, in nanoseconds of the boot-time clock.

#include <cstdint>
#include <optional>

#include "level.hpp"

/// Between the two readings that must both be at or below the floor. Long
/// enough for a fuel gauge to refresh a stale or zero reading (they update
/// every few seconds, and right after a resume may not have yet), short
/// beside the minutes that the floor's last percents last.
inline constexpr std::uint64_t confirm_nsec = 10'000'000'000ULL;

/// What one pass read.
enum class reading_kind {
  bad,         // a battery unreadable, empty, not a number, out of range or gone
  on_power,    // a Mains or USB supply online, or a system battery charging
  on_battery,  // discharging, at level
};

struct reading {
  reading_kind kind;
  level charge{0, 1};
};

enum class stage {
  watching,    // above the floor, on power, or nothing to go by
  confirming,  // one reading at or below the floor; the second is due
  grace,       // the last chance is given; the last reading is due
  spent,       // acted (or tried) on this fall; waits for it to end
};

struct decision_state {
  stage at = stage::watching;
  std::uint64_t since = 0;  // when the stage began
};

enum class effect {
  none,
  last_chance,  // the notice that the action comes at the grace's end
  plugged_in,   // the grace ended by power: the notice that the machine stays on
  rose,         // the grace ended by a level above the floor, on battery
  withheld,     // the last reading was bad: no action, a line in the journal
  act,
};

struct decision_config {
  std::uint8_t floor;
  std::uint64_t grace_nsec;
};

struct step {
  decision_state next;
  effect what;
  std::optional<std::uint64_t> due;  // when the next reading is wanted, beyond the polls
};

/// The next state for a reading taken at now; afresh when the machine has
/// slept since the last reading, or a system battery has come, which starts
/// everything anew: a new confirmation and a whole grace.
step decide(const decision_config& config, decision_state state, const reading& r,
            std::uint64_t now, bool afresh);

/// The grace, begun once the last chance has been given at noticed: the
/// action never comes sooner than the notice says, however long the notice
/// took to send.
step grace_begins(const decision_config& config, std::uint64_t noticed);
