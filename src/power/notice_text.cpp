/*
 * Builds argument lists for notify-send. Each list starts with the options from critical, followed
 * by the summary and then the body, in that order because notify-send tells the two apart by
 * position. A reason handed in from elsewhere passes through one_line before it becomes a body.
 */
#include "notice_text.hpp"

#include <algorithm>

#include "utf8.hpp"

namespace {

constexpr std::size_t longest_reason = 200;

// Without an id there is no -r, so the notice comes up as a new one instead of replacing another.
std::vector<std::string> critical(std::optional<std::uint32_t> id) {
  std::vector<std::string> words{"--app-name=qirsa", "--category=device",
                                 "--icon=battery-low-symbolic", "-u", "critical"};
  if (id) {
    words.emplace_back("-r");
    words.push_back(std::to_string(*id));
  }
  return words;
}

std::string at(std::uint8_t percent) {
  return "Battery at " + std::to_string(percent) + " %";
}

}  // namespace

std::vector<std::string> last_chance_notice(std::uint8_t percent, action a,
                                            std::uint64_t grace_secs) {
  std::vector<std::string> words = critical(std::nullopt);
  words.emplace_back("-p");
  words.push_back(at(percent) + ": " + std::string(names_of(a).doing) + " in " +
                  std::to_string(grace_secs) + " s");
  words.emplace_back("Plug in the charger to stay on.");
  return words;
}

// The percent is the caller's remembered one from the last-chance notice: once the charger is in,
// the loop no longer takes one from the reading.
std::vector<std::string> plugged_in_notice(std::uint8_t percent, std::optional<std::uint32_t> id) {
  std::vector<std::string> words = critical(id);
  words.emplace_back("Charger plugged in: staying on");
  words.push_back(at(percent) + ".");
  return words;
}

std::vector<std::string> rose_notice(std::uint8_t percent, std::optional<std::uint32_t> id) {
  std::vector<std::string> words = critical(id);
  words.emplace_back("Battery above the floor: staying on");
  words.push_back(at(percent) + ".");
  return words;
}

std::vector<std::string> cannot_act_notice(std::uint8_t percent, action a, std::string_view reason,
                                           std::optional<std::uint32_t> id) {
  std::vector<std::string> words = critical(id);
  words.push_back(at(percent) + ": could not " + std::string(names_of(a).to_do) + ", plug in now");
  words.push_back(one_line(reason));
  return words;
}

std::vector<std::string> fallback_notice(std::uint8_t percent, action failed, action next,
                                         std::string_view reason, std::optional<std::uint32_t> id) {
  std::vector<std::string> words = critical(id);
  words.push_back(at(percent) + ": could not " + std::string(names_of(failed).to_do) + ", " +
                  std::string(names_of(next).doing) + " now");
  words.push_back(one_line(reason));
  return words;
}

std::string one_line(std::string_view reason) {
  // Valid UTF-8 cut between characters, which notify-send takes as it is.
  std::string line = utf8_repaired(reason);
  // The limit counts bytes, so it may fall inside a character. If a two-byte character fills bytes
  // 199 and 200, end steps back from 200 to 199 and the whole character goes.
  std::size_t end = std::min(line.size(), longest_reason);
  while (end < line.size() && (static_cast<unsigned char>(line[end]) & 0xc0) == 0x80) --end;
  line.resize(end);
  // The unsigned cast keeps UTF-8 bytes above 0x7f, which a signed char would hold as negative
  // numbers, from being blanked as control characters.
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  if (line.empty()) line = "no reason given";
  return line;
}
