#pragma once
// The power supplies in /sys/class/power_supply: found once (and again when
// one comes or goes), then read each pass into fixed buffers, without
// allocating.

#include <string>
#include <vector>

#include "decision.hpp"
#include "level.hpp"

/// A system battery's attribute paths; empty where it has no such attribute.
struct battery_paths {
  std::string directory;
  std::string present, status, energy_now, energy_full, charge_now, charge_full, capacity;
  battery_measures measures;
};

struct supplies {
  std::vector<battery_paths>
      batteries;                    // type Battery, scope System or none; at most most_batteries
  std::vector<std::string> online;  // the online attribute of each Mains and USB supply
};

/// Where the kernel shows the power supplies.
inline constexpr char power_supply_root[] = "/sys/class/power_supply";

/// What root (power_supply_root, or a tree of the same shape) holds now;
/// unreadable parts are left out.
supplies find_supplies(const std::string& root);

/// Whether after holds a system battery that before did not: one that has
/// come, or come back.
bool gained_battery(const supplies& before, const supplies& after);

struct pass {
  reading read;
  bool vanished;  // an attribute found before is gone: look for the supplies again
};

/// One reading of the supplies, only the attributes it needs: the chargers
/// first, then each battery's presence and status, then its figures.
pass read_supplies(const supplies& found);
