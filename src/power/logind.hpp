#pragma once
// logind on the system bus, for acting: the bus opened for this alone, each
// call bounded in time, and what became of a sleep logind accepted, told by
// logind's PrepareForSleep and the result systemd keeps of the sleep's unit.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actions.hpp"

struct sd_bus;
struct bus_closer {
  void operator()(sd_bus* bus) const;
};

/// The system bus, or why there is none.
struct system_bus {
  std::unique_ptr<sd_bus, bus_closer> bus;
  std::string reason;
};

/// Opens the system bus, loading libsystemd first.
system_bus open_system_bus();

/// logind's CanX for a: its word ("yes", "no", "na", "challenge"), or an
/// empty word and why it could not be asked.
struct can_answer {
  std::string word;
  std::string reason;
  bool unreachable = false;  // no bus, or no logind on it: nothing more to ask
};
can_answer ask_can(const system_bus& bus, action a);

/// logind's answer to the call for an action.
struct asked {
  bool accepted;
  std::string reason;     // why it was refused
  std::uint64_t at_usec;  // when it was asked, on the monotonic clock
  bool following;         // a sleep, whose course is being followed
};

/// Asks logind for a, non-interactively.
asked ask_for(const system_bus& bus, action a);

enum class outcome_kind {
  refused,       // logind answered the call with an error
  happened,      // the machine slept and is back, or is powering off
  not_happened,  // logind accepted, but no sleep came
};
struct outcome {
  outcome_kind kind;
  std::string reason;  // why, where it was refused or did not happen
};

/// What became of the call: for a sleep, waits until the machine is back,
/// or until the sleep is seen not to have come: its unit failed after the
/// call, or logind never began it. Where that cannot be told, it counts as
/// having happened: a real sleep is never taken for a failure.
outcome follow(const system_bus& bus, action a, const asked& call);

/// The block inhibitors that hold sleep back, as "WHO (WHY)".
std::vector<std::string> sleep_blockers(const system_bus& bus);

/// systemd's version, as PID 1 gives it; 0 where unknown.
unsigned systemd_version(const system_bus& bus);
