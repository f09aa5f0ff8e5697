/*
 * Holds one constant table tying each action to its command-line word, notice wording, logind
 * methods and systemd unit, and looks it up by action, by word or as an order of falling back.
 */
#include "actions.hpp"

#include <algorithm>
#include <array>

namespace {

// Rows stand in the enum's order, because an action's value is used as its index here.
constexpr std::array<action_names, 4> table{{
    {action::hibernate, "hibernate", "hibernating", "hibernate", "hibernated", "CanHibernate",
     "Hibernate", "systemd-hibernate.service", true},
    {action::hybrid_sleep, "hybrid-sleep", "going into hybrid sleep", "go into hybrid sleep",
     "went into hybrid sleep", "CanHybridSleep", "HybridSleep", "systemd-hybrid-sleep.service",
     true},
    {action::suspend, "suspend", "suspending", "suspend", "suspended", "CanSuspend", "Suspend",
     "systemd-suspend.service", false},
    {action::poweroff, "poweroff", "powering off", "power off", "powered off", "CanPowerOff",
     "PowerOff", "", false},
}};

}  // namespace

const action_names& names_of(action a) {
  return table[static_cast<std::size_t>(a)];
}

// Matches the whole word exactly; null for an unknown one.
const action_names* action_named(std::string_view word) {
  const auto* found = std::ranges::find(table, word, &action_names::word);
  return found == table.end() ? nullptr : found;
}

// hybrid_sleep gives hybrid_sleep, then suspend; the loop stops there, so a sleep never falls back
// to power-off.
std::vector<action> actions_tried(action named) {
  if (named == action::poweroff) return {action::poweroff};
  std::vector<action> tried;
  for (auto a = static_cast<std::size_t>(named); a <= static_cast<std::size_t>(action::suspend);
       ++a)
    tried.push_back(table[a].a);
  return tried;
}
