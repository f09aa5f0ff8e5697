#pragma once
// qirsa-power.service as the user's manager has it: enabled or not, running
// or not, and the settings its ExecStart gives watch-power.

#include "report.hpp"

/// Asks the user's manager on the session bus.
unit_view read_unit();
