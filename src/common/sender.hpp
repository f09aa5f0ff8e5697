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

/// What a notifier that cannot be started means: the end of the program
/// with its report, or a line on standard error, where going on matters
/// more than the notice.
enum class spawn_failure { ends, reported };

struct notifier_options {
  spawn_failure failure = spawn_failure::ends;
  std::string_view program;  // names the reported line: "watch-power"
  int output = -1;           // the notifier's standard output, such as a pipe; -1: ours
};

/// Starts notify-send with arguments (those after its name), as notify does.
void notify_with(const std::vector<std::string>& arguments, const notifier_options& options = {});

/// Collects the notifiers that have ended, without blocking. Costs nothing
/// while none is outstanding.
void reap_notifiers();

/// The notifiers started and not yet collected.
int notifiers_alive();
