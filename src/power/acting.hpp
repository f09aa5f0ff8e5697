#pragma once
// Taking the action at the grace's end, falling back along the order where
// logind refuses one or no sleep comes of it.

#include <cstdint>

#include "actions.hpp"

/// Takes the action for a level of percent: a line in the journal for each
/// step; a notice that names the next action where one did not happen, and
/// one that says so where nothing could act.
void act_at_floor(action named, std::uint8_t percent);
