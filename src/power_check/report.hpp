#pragma once
// What qirsa-power-check prints: the unit's settings, the action it would
// take at the floor now, and why not each one before it. Pure: the facts
// are handed in.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "choice.hpp"
#include "settings.hpp"

/// The unit as the user's manager has it.
struct unit_view {
  std::string file_state;                  // "enabled", "disabled", ...; empty where unknown
  std::string active_state;                // "active", "inactive", ...
  std::optional<power_settings> settings;  // from its ExecStart; none: the package's
  std::string unread;                      // why the manager could not be asked, where it could not
};

/// What the machine's swap holds, in KiB: the most free in one swap area,
/// and the memory in use that hibernation must write (Active(anon)).
struct swap_view {
  bool any = false;
  std::uint64_t most_free_kib = 0;
  std::uint64_t in_use_kib = 0;
};

struct check_facts {
  unit_view unit;
  choice chosen;
  swap_view swap;
  std::vector<std::string> blockers;  // "WHO (WHY)"
};

/// The package's settings: watch-power 30 3 60 hibernate.
power_settings packaged_settings();

/// The lines to print, each a sentence.
std::vector<std::string> report_lines(const check_facts& facts);

/// The swap's figures from /proc/swaps and /proc/meminfo.
swap_view read_swap(std::string_view swaps, std::string_view meminfo);
