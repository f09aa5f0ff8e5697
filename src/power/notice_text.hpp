#pragma once
// The words of watch-power's notices, as notify-send's arguments: qirsa's
// app name, category and icon, all critical.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions.hpp"

/// "Battery at 3 %: hibernating in 60 s", asking for the notice's id (-p)
/// so that the next notice can take its place.
std::vector<std::string> last_chance_notice(std::uint8_t percent, action a,
                                            std::uint64_t grace_secs);

/// "Charger plugged in: staying on", in place of the notice with id, if known.
std::vector<std::string> plugged_in_notice(std::uint8_t percent, std::optional<std::uint32_t> id);

/// "Battery above the floor: staying on", in place of the notice with id.
std::vector<std::string> rose_notice(std::uint8_t percent, std::optional<std::uint32_t> id);

/// "Battery at 3 %: could not hibernate, plug in now", the reason as its body.
std::vector<std::string> cannot_act_notice(std::uint8_t percent, action a, std::string_view reason,
                                           std::optional<std::uint32_t> id);

/// "Battery at 3 %: could not hibernate, suspending now", the reason as its
/// body, in place of the notice with id: the action that did not happen and
/// the one that comes instead.
std::vector<std::string> fallback_notice(std::uint8_t percent, action failed, action next,
                                         std::string_view reason, std::optional<std::uint32_t> id);

/// The reason as one line of at most 200 bytes: control characters become
/// spaces, and an empty one says so.
std::string one_line(std::string_view reason);
