#pragma once
// The machine's combined battery level: what the system batteries hold
// together over what they hold when full, in the one measure they all give.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

/// Which pair of attributes a level is read from.
enum class measure { energy, charge, capacity };

/// Which pairs a battery's directory has: energy_now and energy_full, and
/// charge_now and charge_full. capacity is the last resort of every battery.
struct battery_measures {
  bool energy;
  bool charge;
};

/// The measure all the counted batteries share: energy, else charge, else
/// capacity.
measure common_measure(std::span<const battery_measures> batteries);

/// One battery's figures in the common measure; capacity counts as
/// {capacity, 100}.
struct figure {
  std::uint64_t now;
  std::uint64_t full;
};

/// The largest figure taken: a petawatt-hour in microwatt-hours is beyond any
/// battery, and sums of it stay far within 64 bits.
inline constexpr std::uint64_t largest_figure = 1'000'000'000'000'000ULL;

/// The most batteries counted together.
inline constexpr std::size_t most_batteries = 64;

/// The level as a fraction, compared exactly.
struct level {
  std::uint64_t now;
  std::uint64_t full;
};

/// The batteries together; none when there is none, when any figure is out
/// of range (now above full, full of 0, above largest_figure), or when
/// there are more than most_batteries.
std::optional<level> combined_level(std::span<const figure> figures);

/// The level in whole percent, rounded down.
std::uint8_t percent(level l);

/// Whether the level is at or below floor percent.
bool at_or_below(level l, std::uint8_t floor);

/// The trimmed text of a sysfs attribute as a number up to largest_figure;
/// none when it is empty or not a number.
std::optional<std::uint64_t> figure_value(std::string_view text);
