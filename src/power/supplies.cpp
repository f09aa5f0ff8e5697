/*
 * Finds chargers and batteries under a directory and reduces them to one reading. find_supplies()
 * lists the entries and stores the paths of the attributes that exist; read_supplies() opens those
 * paths on each pass. In between, each step gives a verdict, where none means go on and the others
 * end the pass through from_verdict(). A path that has gone sets vanished, which tells the caller
 * to run find_supplies() again, since the stored paths no longer match the machine.
 */
#include "supplies.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string_view>

namespace {

using namespace std::string_view_literals;

/// Every attribute read is a short line; a longer one is no reading.
constexpr std::size_t longest_attribute = 64;

// gone is kept apart from failed because only gone makes a pass report vanished.
enum class outcome { text, gone, failed };

struct attribute {
  outcome got;
  std::string_view text;  // trimmed, in the caller's buffer
};

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

/// Reads path into buffer; gone when the supply has left (ENOENT, ENODEV).
attribute read_attribute(const std::string& path, std::array<char, longest_attribute>& buffer) {
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd == -1 && errno == EINTR);
  if (fd == -1) return {errno == ENOENT || errno == ENODEV ? outcome::gone : outcome::failed, {}};
  std::size_t size = 0;
  outcome got = outcome::text;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data() + size, buffer.size() - size);
    if (n == 0) break;
    if (n > 0) {
      // sysfs gives an attribute whole in one read, as a file gives all it
      // has: a short read is the end, which saves the read that returns 0.
      const bool whole = static_cast<std::size_t>(n) < buffer.size() - size;
      size += static_cast<std::size_t>(n);
      // A full buffer counts as too long even if the text ends exactly there, so at most 63 bytes,
      // newline included, make a reading.
      if (size == buffer.size()) got = outcome::failed;  // too long to be a reading
      if (whole || size == buffer.size()) break;
    } else if (errno != EINTR) {
      // A supply can leave between the open and the read; that shows here as ENODEV.
      got = errno == ENODEV ? outcome::gone : outcome::failed;
      break;
    }
  }
  ::close(fd);
  // The text is filled in even when got is not text, so callers must test got first. It is valid
  // only until buffer is reused.
  return {got, trimmed(std::string_view(buffer.data(), size))};
}

bool exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

std::string attribute_path(std::string_view supply, std::string_view attribute_name) {
  return std::string(supply).append("/").append(attribute_name);
}

/// path when the attribute exists, else empty.
std::string if_present(std::string_view supply, std::string_view attribute_name) {
  std::string path = attribute_path(supply, attribute_name);
  return exists(path) ? path : std::string();
}

std::string_view text_of(std::string_view name, std::string_view attribute_name,
                         std::array<char, longest_attribute>& buffer) {
  // Gone and failed both become empty text, so a supply with an unreadable type is taken as
  // neither charger nor battery.
  const attribute a = read_attribute(attribute_path(name, attribute_name), buffer);
  return a.got == outcome::text ? a.text : std::string_view();
}

bool is_charger_type(std::string_view type) {
  return type == "Mains"sv || type == "USB"sv || type.starts_with("USB_"sv);
}

battery_paths battery_of(std::string_view name) {
  battery_paths b{std::string(name),
                  if_present(name, "present"),
                  if_present(name, "status"),
                  if_present(name, "energy_now"),
                  if_present(name, "energy_full"),
                  if_present(name, "charge_now"),
                  if_present(name, "charge_full"),
                  if_present(name, "capacity"),
                  {}};
  // A measure is usable only with both of its halves: a battery with energy_now but no energy_full
  // does not offer energy.
  b.measures = {!b.energy_now.empty() && !b.energy_full.empty(),
                !b.charge_now.empty() && !b.charge_full.empty()};
  return b;
}

/// Takes the supply whose directory is name into found where it counts.
void take_supply(supplies& found, std::string_view name) {
  std::array<char, longest_attribute> buffer;
  const std::string_view type = text_of(name, "type", buffer);
  if (is_charger_type(type)) {
    // A charger without an online attribute is left out, as nothing could be read from it later.
    if (std::string online = if_present(name, "online"); !online.empty())
      found.online.push_back(std::move(online));
    return;
  }
  // Stopping at most_batteries here is what lets read_supplies() fill its fixed arrays without a
  // bounds check.
  if (type != "Battery"sv || found.batteries.size() == most_batteries) return;
  const std::string scope_path = attribute_path(name, "scope");
  // type is a view into buffer, so it must be compared before scope is read over it. A missing
  // scope counts as a system battery; one that exists but is unreadable or says anything else,
  // such as Device, leaves the battery out.
  if (exists(scope_path) && text_of(name, "scope", buffer) != "System"sv) return;
  found.batteries.push_back(battery_of(name));
}

enum class verdict { none, on_power, bad, gone };

verdict is_online(const std::string& path) {
  std::array<char, longest_attribute> buffer;
  const attribute a = read_attribute(path, buffer);
  if (a.got == outcome::gone) return verdict::gone;
  const auto value = a.got == outcome::text ? figure_value(a.text) : std::nullopt;
  // An unreadable charger ends the pass as bad rather than passing for one that is offline.
  if (!value) return verdict::bad;
  return *value != 0 ? verdict::on_power : verdict::none;
}

/// Whether the battery is counted (none), charging, unreadable or gone;
/// counted sets present.
verdict battery_state(const battery_paths& b, bool& present) {
  std::array<char, longest_attribute> buffer;
  present = true;
  if (!b.present.empty()) {
    const attribute a = read_attribute(b.present, buffer);
    if (a.got == outcome::gone) return verdict::gone;
    if (a.got != outcome::text || (a.text != "0"sv && a.text != "1"sv)) return verdict::bad;
    present = a.text == "1"sv;
    // none with present false makes read_supplies() skip this battery without reading its status.
    if (!present) return verdict::none;
  }
  if (b.status.empty()) return verdict::none;
  const attribute a = read_attribute(b.status, buffer);
  if (a.got == outcome::gone) return verdict::gone;
  if (a.got != outcome::text || a.text.empty()) return verdict::bad;
  // Only Charging counts as power here; Full, Not charging and Discharging all go on to the
  // figures.
  return a.text == "Charging"sv ? verdict::on_power : verdict::none;
}

/// One figure: now and full of the measure, or capacity over 100.
verdict read_figure(const battery_paths& b, measure m, figure& f) {
  const std::string& now_path = m == measure::energy   ? b.energy_now
                                : m == measure::charge ? b.charge_now
                                                       : b.capacity;
  // For capacity this names charge_full, which is never opened: that case returns before the
  // second read.
  const std::string& full_path = m == measure::energy ? b.energy_full : b.charge_full;
  if (now_path.empty()) return verdict::bad;
  std::array<char, longest_attribute> buffer;
  attribute a = read_attribute(now_path, buffer);
  if (a.got == outcome::gone) return verdict::gone;
  const auto now = a.got == outcome::text ? figure_value(a.text) : std::nullopt;
  if (!now) return verdict::bad;
  // Capacity is already a percentage, so 57 becomes 57 out of 100. For energy and charge the 100
  // is replaced below.
  f = {*now, 100};
  if (m == measure::capacity) return verdict::none;
  a = read_attribute(full_path, buffer);
  if (a.got == outcome::gone) return verdict::gone;
  const auto full = a.got == outcome::text ? figure_value(a.text) : std::nullopt;
  if (!full) return verdict::bad;
  f.full = *full;
  return verdict::none;
}

pass from_verdict(verdict v) {
  if (v == verdict::gone) return {{reading_kind::bad}, true};
  if (v == verdict::bad) return {{reading_kind::bad}, false};
  // Callers pass only verdicts other than none, so on_power is what remains here.
  return {{reading_kind::on_power}, false};
}

}  // namespace

supplies find_supplies(const std::string& root) {
  supplies found;
  DIR* dir = ::opendir(root.c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    // Skips the directory's own "." and ".." entries.
    if (name.starts_with('.')) continue;
    take_supply(found, root + "/" + std::string(name));
  }
  ::closedir(dir);
  return found;
}

bool gained_battery(const supplies& before, const supplies& after) {
  return std::ranges::any_of(after.batteries, [&](const battery_paths& b) {
    return std::ranges::none_of(before.batteries, [&](const battery_paths& known) {
      // Supplies are matched by directory path, so a change of order is no gain, and neither is a
      // battery that only left.
      return known.directory == b.directory;
    });
  });
}

pass read_supplies(const supplies& found) {
  // The first charger that is online, unreadable or gone decides, before any battery is opened.
  for (const std::string& online : found.online)
    if (const verdict v = is_online(online); v != verdict::none) return from_verdict(v);
  std::array<const battery_paths*, most_batteries> counted;
  std::array<battery_measures, most_batteries> measures;
  std::size_t count = 0;
  for (const battery_paths& b : found.batteries) {
    bool present = false;
    // One charging battery is enough to make the whole reading on_power.
    if (const verdict v = battery_state(b, present); v != verdict::none) return from_verdict(v);
    if (!present) continue;
    counted[count] = &b;
    // count grows only for present batteries, so counted, measures and figures share one index
    // without gaps.
    measures[count++] = b.measures;
  }
  // One measure is settled for all counted batteries before a figure is read, so the figures
  // combined below are of one kind.
  const measure m = common_measure(std::span(measures.data(), count));
  std::array<figure, most_batteries> figures;
  for (std::size_t i = 0; i < count; ++i)
    if (const verdict v = read_figure(*counted[i], m, figures[i]); v != verdict::none)
      return from_verdict(v);
  const auto charge = combined_level(std::span(figures.data(), count));
  if (!charge) return {{reading_kind::bad}, false};
  return {{reading_kind::on_battery, *charge}, false};
}
