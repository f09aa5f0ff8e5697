#pragma once
// Starting notify-send for a notice, and collecting the notifiers that ended.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The arguments notify-send gets for a level letter (l, n or c) and a capacity.
std::array<std::string, 6> notify_arguments(std::string_view level, std::uint8_t capacity);

/// Starts notify-send for one notification and returns without waiting for it;
/// a notifier that cannot be started ends the program.
void notify(std::string_view level, std::uint8_t capacity);

/// Starts notify-send with arguments (those after its name), as notify does.
void notify_with(const std::vector<std::string>& arguments);

/// Collects the notifiers that have ended, without blocking. Costs nothing
/// while none is outstanding.
void reap_notifiers();

/// The notifiers started and not yet collected.
int notifiers_alive();
