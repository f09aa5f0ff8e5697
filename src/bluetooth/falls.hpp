#pragma once
// What a Bluetooth battery's reading means: which threshold, if any, a
// device's new reading announces, given the reading remembered before it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

/// Threshold value to level letter (l, n or c).
using level_table = std::map<std::uint8_t, std::string>;

/// The highest reading BlueZ gives; anything above is not a reading.
inline constexpr std::uint8_t full_reading = 100;

/// The most devices remembered: more than any machine pairs, and a bound on
/// what a misbehaving bluetoothd can make the watcher hold.
inline constexpr std::size_t most_devices = 1024;

/// The level to announce for reading after previous (none: the device's
/// first reading): the lowest threshold t with reading <= t < previous.
std::optional<std::string_view> crossed(const level_table& levels,
                                        std::optional<std::uint8_t> previous, std::uint8_t reading);

/// Each device's last reading, by its object path, for the watcher's life.
using reading_memory = std::map<std::string, std::uint8_t, std::less<>>;

/// Records device's reading and gives the level it announces. A reading over
/// full_reading, or of a new device once most_devices are remembered, is
/// ignored: nothing recorded, nothing announced.
std::optional<std::string_view> take_reading(reading_memory& memory, const level_table& levels,
                                             std::string_view device, std::uint8_t reading);
