/*
 * Turns attribute text into figures, sums them into one fraction and compares that with the floor
 * in whole numbers, with no rounding.
 */
#include "level.hpp"

#include <algorithm>
#include <variant>

#include "number.hpp"

measure common_measure(std::span<const battery_measures> batteries) {
  if (std::ranges::all_of(batteries, &battery_measures::energy)) return measure::energy;
  if (std::ranges::all_of(batteries, &battery_measures::charge)) return measure::charge;
  return measure::capacity;
}

std::optional<level> combined_level(std::span<const figure> figures) {
  if (figures.empty() || figures.size() > most_batteries) return std::nullopt;
  level sum{0, 0};
  for (const figure& f : figures) {
    // One bad figure voids the whole level instead of being left out; refusing a full of 0 also
    // keeps percent from dividing by zero.
    if (f.full == 0 || f.now > f.full || f.full > largest_figure) return std::nullopt;
    sum.now += f.now;
    sum.full += f.full;
  }
  return sum;
}

std::uint8_t percent(level l) {
  // l.now <= l.full <= 64 * largest_figure, so 100 * now fits.
  return static_cast<std::uint8_t>(l.now * 100 / l.full);
}

// Multiplied out rather than rounded: 59 of 1000 shows as 5 percent, yet is above a floor of 5, as
// 5900 > 5000.
bool at_or_below(level l, std::uint8_t floor) {
  return l.now * 100 <= static_cast<std::uint64_t>(floor) * l.full;
}

std::optional<std::uint64_t> figure_value(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  const auto parsed = parse_unsigned(text, largest_figure);
  if (std::holds_alternative<parse_error>(parsed)) return std::nullopt;
  return std::get<std::uint64_t>(parsed);
}
