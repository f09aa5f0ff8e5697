// Which threshold a Bluetooth battery's reading announces, and when.
#include "falls.hpp"

std::optional<std::uint8_t> crossed(const level_table& levels, std::optional<std::uint8_t> previous,
                                    std::uint8_t reading) {
  // A first reading is a fall from above every threshold.
  const unsigned from = previous ? *previous : 256U;
  // The smallest threshold not below the reading. With 5, 10 and 20, a fall from 25 to 8 finds 10,
  // and 20 is passed over; a further fall to 7 finds 10 again, which is not below 8, so nothing is
  // crossed.
  const auto lowest = levels.lower_bound(reading);
  if (lowest == levels.end() || lowest->first >= from) return std::nullopt;
  return lowest->first;
}

namespace {

/// The device's new reading, after previous (none: its first).
void follow(device_state& state, const level_table& levels, std::optional<std::uint8_t> previous,
            std::uint8_t reading) {
  // Must run before the check below. With 10 announced, a reading of 25 ends the fall; after a
  // rise to only 22, a drop to 18 crosses 20 but stays silent, as 20 is not below 10.
  if (state.announced && reading >= *state.announced + recovery_margin) state.announced.reset();
  const auto threshold = crossed(levels, previous, reading);
  if (!threshold || (state.announced && *threshold >= *state.announced)) return;
  state.announced = threshold;
  // Within one window only the lowest threshold passed is told.
  if (!state.held || *threshold < state.held->threshold) state.held = passed{*threshold, reading};
}

}  // namespace

void take_reading(reading_memory& memory, const level_table& levels, std::string_view device,
                  std::uint8_t reading) {
  if (reading > full_reading) return;
  auto known = memory.find(device);
  if (known == memory.end()) {
    if (memory.size() >= most_devices) return;
    // A window end of 0 lets the first notice go at once.
    known = memory.emplace(std::string(device), device_state{reading, {}, {}, 0}).first;
    return follow(known->second, levels, std::nullopt, reading);
  }
  // Saved before the overwrite, since follow needs both readings.
  const std::uint8_t previous = known->second.reading;
  known->second.reading = reading;
  follow(known->second, levels, previous, reading);
}

std::vector<notice> take_due(reading_memory& memory, const level_table& levels, instant now,
                             std::size_t room) {
  std::vector<notice> due;
  for (auto& [device, state] : memory) {
    // Devices not reached keep their held notice for a later call.
    if (due.size() >= room) break;
    if (!state.held || now < state.window_end) continue;
    // The find relies on levels being the table the threshold was taken from. The notice's level
    // is a view into that table, which must outlive it.
    due.push_back({device, levels.find(state.held->threshold)->second, state.held->reading});
    state.held.reset();
    state.window_end = now + notice_window;
  }
  return due;
}

std::optional<instant> next_due(const reading_memory& memory) {
  std::optional<instant> earliest;
  // The instant may already be past, when a notice waits for room rather than for its window.
  for (const auto& [device, state] : memory)
    if (state.held && (!earliest || state.window_end < *earliest)) earliest = state.window_end;
  return earliest;
}
