#pragma once
// Asking logind on the system bus to put the machine down: the bus opened
// for this alone, each call bounded in time.

#include <optional>
#include <string>
#include <vector>

#include "settings.hpp"

struct act_result {
  std::optional<action> taken;  // the action logind accepted; none when nothing could act
  std::string reason;           // why nothing could act, one line
};

/// The actions tried for named, in order: hibernate, hybrid sleep, suspend
/// from the named one on; power-off alone.
std::vector<action> actions_tried(action named);

/// Tries each action where logind's CanX answers yes, until one is accepted.
act_result take_action(action named);
