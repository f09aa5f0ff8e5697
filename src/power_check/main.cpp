// qirsa-power-check: says what qirsa-power.service would do if the battery
// reached its floor now, and why not each action before it, so that a user
// finds out before the battery is low, not at 3 %.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>

#include "choice.hpp"
#include "command_word.hpp"
#include "frame.hpp"
#include "logind.hpp"
#include "report.hpp"
#include "small_file.hpp"
#include "unit.hpp"

namespace {

/// /proc/swaps and /proc/meminfo run to a few KiB.
constexpr std::size_t longest_proc_file = 64 * 1024;

constexpr std::string_view no_arguments =
    "qirsa-power-check takes no arguments: it says what qirsa-power.service would do now";

/// Writes text whole to standard output.
void print(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(1, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

int main(int argc, char** argv) {
  start_up();
  for (int index = 0; index < argc; ++index)
    if (const auto fault = word_fault(index, argv[index])) fatal(*fault);
  if (argc > 1) fatal(no_arguments);
  check_facts facts;
  facts.unit = read_unit();
  const power_settings settings = facts.unit.settings.value_or(packaged_settings());
  const system_bus bus = open_system_bus();
  facts.chosen = choose(bus, settings.named, restores_now(bus));
  facts.swap = read_swap(read_at_most("/proc/swaps", longest_proc_file).value_or(""),
                         read_at_most("/proc/meminfo", longest_proc_file).value_or(""));
  facts.blockers = sleep_blockers(bus);
  for (const std::string& line : report_lines(facts)) print(line + "\n");
  return 0;
}
