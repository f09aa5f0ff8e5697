/*
 * Decides which names fit into a unit name unescaped, and builds a single systemctl command that
 * starts one unit per name.
 */
#include "instance.hpp"

#include <algorithm>

namespace {

constexpr std::string_view prefix = "qirsa@";
constexpr std::string_view suffix = ".service";
/// systemd's limit for a unit name.
constexpr std::size_t longest_unit_name = 255;

bool keeps_unescaped(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ':' ||
         c == '_' || c == '.' || c == '-';
}

}  // namespace

bool is_instance_name(std::string_view name) {
  // Prefix and suffix take 6 + 8 bytes of the 255, which leaves a name at most 241.
  return !name.empty() && prefix.size() + name.size() + suffix.size() <= longest_unit_name &&
         std::ranges::all_of(name, keeps_unescaped);
}

// Names are not checked here; is_instance_name is the test for them.
std::vector<std::string> start_arguments(const std::vector<std::string>& names) {
  std::vector<std::string> arguments{"systemctl", "--user", "--no-block", "start"};
  for (const std::string& name : names)
    arguments.push_back(std::string(prefix).append(name).append(suffix));
  return arguments;
}
