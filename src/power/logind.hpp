#pragma once
// Asking logind on the system bus to put the machine down: the bus opened
// for this alone, each call bounded in time.

#include <optional>
#include <string>

#include "settings.hpp"

struct act_result {
  std::optional<action> taken;  // the action logind accepted; none when nothing could act
  std::string reason;           // why nothing could act, one line
};

/// Tries each action where logind's CanX answers yes, until one is accepted.
act_result take_action(action named);
