// qirsa's entry: the start-up, the set-up from the command line, and the poll
// loop that announces each arrival of the capacity at a threshold.
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "command_word.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "power_supply.hpp"
#include "reader.hpp"
#include "sender.hpp"
#include "threshold.hpp"

namespace {

constexpr std::string_view charging = "Charging";

/// Capacity value to level letter.
using threshold_table = std::unordered_map<std::uint8_t, std::string>;

/// Command-line word index, checked for UTF-8 when the set-up reaches it.
std::string_view word_at(char** argv, int index) {
  if (const auto fault = word_fault(index, argv[index])) fatal(*fault);
  return argv[index];
}

/// The threshold words from index 3 on; for a repeated value the last wins.
threshold_table read_thresholds(int argc, char** argv) {
  threshold_table thresholds;
  for (int index = 3; index < argc; ++index) {
    const auto read = read_threshold(word_at(argv, index));
    if (const auto* fault = std::get_if<threshold_fault>(&read))
      fatal(fault->message, fault->cause);
    const auto& [value, level] = std::get<threshold>(read);
    thresholds.insert_or_assign(value, std::string(level));
  }
  return thresholds;
}

/// Blocks for whole seconds, resuming after signals, in chunks a time_t holds
/// so that no interval wraps into a short or negative sleep. The boot-time
/// clock goes on while the machine is suspended: a pass that fell due then
/// runs at resume, when the battery may be at its lowest.
void sleep_seconds(std::uint64_t seconds) {
  constexpr auto longest = static_cast<std::uint64_t>(std::numeric_limits<time_t>::max());
  while (seconds > 0) {
    const std::uint64_t chunk = std::min(seconds, longest);
    timespec left{static_cast<time_t>(chunk), 0};
    while (::clock_nanosleep(CLOCK_BOOTTIME, 0, &left, &left) == EINTR) {
    }
    seconds -= chunk;
  }
}

/// Announces each arrival of the capacity reading at a threshold, unless the
/// battery is charging. Readings are compared as text.
[[noreturn]] void poll_loop(const std::string& capacity_path, const std::string& status_path,
                            std::uint64_t interval_secs, const threshold_table& thresholds) {
  std::string last_capacity;
  for (;;) {
    reap_notifiers();
    const std::string capacity = read_file(capacity_path);
    if (capacity != last_capacity) {
      last_capacity = capacity;
      if (read_file(status_path) == charging) continue;
      const auto value = parse_or_fatal<std::uint8_t>(capacity, could_not_parse_capacity);
      if (const auto hit = thresholds.find(value); hit != thresholds.end())
        notify(hit->second, value);
    }
    sleep_seconds(interval_secs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  start_up();
  if (argc < 3) fatal(too_few_arguments);
  word_at(argv, 0);
  const std::string_view battery = word_at(argv, 1);
  const std::string capacity_path = attribute_path(battery, "capacity");
  const std::string status_path = attribute_path(battery, "status");
  const auto interval_secs = parse_or_fatal<std::uint64_t>(word_at(argv, 2), invalid_sleep_value);
  const threshold_table thresholds = read_thresholds(argc, argv);
  poll_loop(capacity_path, status_path, interval_secs, thresholds);
}
