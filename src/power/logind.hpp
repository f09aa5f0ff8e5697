#pragma once
// Asking logind on the system bus to put the machine down: the bus opened
// for this alone, each call bounded in time.

#include <optional>
#include <string>

#include "actions.hpp"

struct act_result {
  std::optional<action> taken;  // the action logind accepted; none when nothing could act
  std::string reason;           // why nothing could act, one line
};

/// The first action of the order from named whose CanX answers yes: what
/// the last chance announces. None where nothing, or no logind, says yes.
std::optional<action> first_available(action named);

/// Tries each action where logind's CanX answers yes, until one is accepted.
act_result take_action(action named);
