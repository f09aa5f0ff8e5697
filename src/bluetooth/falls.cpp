#include "falls.hpp"

std::optional<std::string_view> crossed(const level_table& levels,
                                        std::optional<std::uint8_t> previous,
                                        std::uint8_t reading) {
  // A first reading is a fall from above every threshold.
  const unsigned from = previous ? *previous : 256U;
  const auto lowest = levels.lower_bound(reading);
  if (lowest == levels.end() || lowest->first >= from) return std::nullopt;
  return lowest->second;
}

std::optional<std::string_view> take_reading(reading_memory& memory, const level_table& levels,
                                             std::string_view device, std::uint8_t reading) {
  if (reading > full_reading) return std::nullopt;
  const auto known = memory.find(device);
  if (known == memory.end()) {
    if (memory.size() >= most_devices) return std::nullopt;
    memory.emplace(std::string(device), reading);
    return crossed(levels, std::nullopt, reading);
  }
  const std::uint8_t previous = known->second;
  known->second = reading;
  return crossed(levels, previous, reading);
}
