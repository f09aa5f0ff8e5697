/*
 * Turns the gathered facts into sentences and extracts the swap figures some of them use.
 * report_lines() puts the unit first, then the action at the floor, then the actions passed over
 * and the blockers. read_swap() has to run before it: its result travels in check_facts to
 * swap_reason(), which adds it to a refusal.
 */
#include "report.hpp"

#include <algorithm>
#include <variant>

#include "number.hpp"

namespace {

using namespace std::string_view_literals;

constexpr char unit_name[] = "qirsa-power.service";

std::string unit_line(const unit_view& unit) {
  std::string line = std::string(unit_name) + " is ";
  if (unit.file_state.empty()) return line + "not known to your user manager: " + unit.unread + ".";
  if (unit.file_state != "enabled"sv)
    return line + unit.file_state +
           ": nothing acts until systemctl --user enable --now qirsa-power.service.";
  return line + "enabled and " + unit.active_state + ".";
}

std::string action_line(const check_facts& f, const power_settings& s) {
  std::string line = "At " + std::to_string(s.floor) + " % on battery it would ";
  if (!f.chosen.chosen) return line + "act on nothing now, and ask for the charger instead.";
  return line + std::string(names_of(*f.chosen.chosen).to_do) + " now, " +
         std::to_string(s.grace_secs) + " s after its last chance.";
}

std::uint64_t mib(std::uint64_t kib) {
  return kib / 1024;
}

/// What the swap says of logind's refusal to hibernate.
std::string swap_reason(const swap_view& swap) {
  if (!swap.any) return ": no swap";
  // Sets the free space of one area, not the sum, against the memory in use: 2097152 KiB free and
  // 3145728 KiB in use print as 2048 and 3072 MiB. With enough room nothing is added.
  if (swap.most_free_kib < swap.in_use_kib)
    return ": swap smaller than the memory in use (" + std::to_string(mib(swap.most_free_kib)) +
           " MiB free, " + std::to_string(mib(swap.in_use_kib)) + " MiB in use)";
  return {};
}

std::string passed_line(const passed_over& p, const swap_view& swap) {
  std::string line = "Not " + std::string(names_of(p.a).doing) + ": " + p.why;
  // Swap is named only where logind gave the answer and the action writes an image; elsewhere it
  // would explain nothing.
  if (p.cause == passed_for::logind_answer && names_of(p.a).writes_image) line += swap_reason(swap);
  return line + ".";
}

std::optional<std::uint64_t> kib_field(std::string_view digits) {
  const auto parsed = parse_number<std::uint64_t>(digits);
  if (const auto* value = std::get_if<std::uint64_t>(&parsed)) return *value;
  return std::nullopt;
}

}  // namespace

power_settings packaged_settings() {
  return {30, 3, 60, action::hibernate};
}

std::vector<std::string> report_lines(const check_facts& f) {
  std::vector<std::string> lines{unit_line(f.unit)};
  // The same fallback as in main, so the floor and grace printed go with the action that was
  // chosen.
  const power_settings s = f.unit.settings.value_or(packaged_settings());
  lines.push_back(action_line(f, s));
  for (const passed_over& p : f.chosen.passed) lines.push_back(passed_line(p, f.swap));
  for (const std::string& blocker : f.blockers) lines.push_back("Held back by " + blocker + ".");
  return lines;
}

swap_view read_swap(std::string_view swaps, std::string_view meminfo) {
  swap_view view;
  // Filename Type Size Used Priority, sizes in KiB, under a heading line.
  std::size_t at = swaps.find('\n');
  while (at != std::string_view::npos && at + 1 < swaps.size()) {
    const std::size_t end = std::min(swaps.find('\n', at + 1), swaps.size());
    const std::vector<std::string_view> fields = words_of(swaps.substr(at + 1, end - at - 1));
    // at rests on the newline closing this line, and the next turn starts one past it. A last line
    // without a newline ends the loop.
    at = end < swaps.size() ? end : std::string_view::npos;
    if (fields.size() < 4) continue;
    const auto size = kib_field(fields[2]);
    const auto used = kib_field(fields[3]);
    if (!size || !used) continue;
    view.any = true;
    // Used is capped at size so that the unsigned subtraction cannot wrap. Areas of 600 and 900
    // KiB free give 900.
    view.most_free_kib = std::max(view.most_free_kib, *size - std::min(*size, *used));
  }
  // The search is case-sensitive, so the Inactive(anon): line does not match.
  const std::size_t active = meminfo.find("Active(anon):");
  if (active == std::string_view::npos) return view;
  const std::vector<std::string_view> fields =
      words_of(meminfo.substr(active, meminfo.find('\n', active) - active));
  // Word 0 is the label, word 1 the number. An unreadable number becomes 0, and then swap_reason()
  // never calls the swap too small.
  if (fields.size() >= 2) view.in_use_kib = kib_field(fields[1]).value_or(0);
  return view;
}
