#pragma once
// What a Bluetooth battery's readings mean: which threshold a device's fall
// announces, once in each fall, and when its notice may go: one a device in
// a window of seconds. Time is passed in, so that all of it is pure.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Threshold value to level letter (l, n or c).
using level_table = std::map<std::uint8_t, std::string>;

/// The highest reading BlueZ gives; anything above is not a reading.
inline constexpr std::uint8_t full_reading = 100;

/// The most devices remembered: more than any machine pairs, and a bound on
/// what a misbehaving bluetoothd can make the watcher hold.
inline constexpr std::size_t most_devices = 1024;

/// Microseconds on a clock that only goes forward.
using instant = std::uint64_t;

/// A reading this far above the threshold announced ends the fall, so that
/// the next one past it is announced again. BlueZ says nothing of charging,
/// so the rise is the sign; it is more than the step of 10 that headsets
/// report in, so 20, 10, 20, 10 is one notice a threshold.
inline constexpr unsigned recovery_margin = 15;

/// A device starts at most one notifier in this long; a fall inside it
/// waits for its end.
inline constexpr instant notice_window = 5'000'000;

/// A threshold passed, and the reading it was passed at.
struct passed {
  std::uint8_t threshold;
  std::uint8_t reading;
};

/// What the watcher keeps of a device.
struct device_state {
  std::uint8_t reading;                   // the last one
  std::optional<std::uint8_t> announced;  // the lowest threshold announced in this fall
  std::optional<passed> held;             // the notice to send once the window allows
  instant window_end = 0;                 // no notifier for the device before this
};

/// Each device's state, by its object path, for the watcher's life.
using reading_memory = std::map<std::string, device_state, std::less<>>;

/// The threshold that reading after previous (none: the device's first
/// reading) passes: the lowest t with reading <= t < previous.
std::optional<std::uint8_t> crossed(const level_table& levels, std::optional<std::uint8_t> previous,
                                    std::uint8_t reading);

/// Records device's reading; a fall it announces becomes the device's held
/// notice, or lowers it. A reading over full_reading, or of a new device once
/// most_devices are remembered, is ignored.
void take_reading(reading_memory& memory, const level_table& levels, std::string_view device,
                  std::uint8_t reading);

/// A notice to send now.
struct notice {
  std::string device;
  std::string_view level;  // a letter of the level table
  std::uint8_t reading;
};

/// The held notices whose windows are over at now, at most room of them;
/// each starts a new window for its device.
std::vector<notice> take_due(reading_memory& memory, const level_table& levels, instant now,
                             std::size_t room);

/// When the earliest held notice may go; none while no notice is held.
std::optional<instant> next_due(const reading_memory& memory);
