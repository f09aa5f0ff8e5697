/*
 * Decides whether a device is left out, first by asking whether the kernel has a power supply for
 * it, then by looking for a mask on its unit. The environment is read afresh on each such look and
 * the directories are searched in order of precedence, so a mask set or removed while the program
 * runs takes effect at the next question.
 */
#include "left_out.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "device_address.hpp"
#include "power_supply.hpp"

namespace {

constexpr std::string_view global_directory = "/etc/systemd/user";

std::optional<std::string_view> environment(const char* name) {
  const char* value = std::getenv(name);
  // An empty variable is treated as unset, so an empty XDG_CONFIG_HOME falls back to HOME.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return value;
}

/// Whether the power supply's directory exists; a fault in looking counts as no.
bool kernel_has_battery(std::string_view address) {
  // The kernel's name for the directory itself; attribute_path gives "NAME/".
  const std::string path = attribute_path(hid_battery_name(address), "");
  int result;
  // Repeats only when a signal interrupted the call; other failures end the loop and give no.
  do result = ::access(path.c_str(), F_OK);
  while (result == -1 && errno == EINTR);
  return result == 0;
}

}  // namespace

std::vector<std::string> mask_directories(std::optional<std::string_view> config_home,
                                          std::optional<std::string_view> home,
                                          std::optional<std::string_view> runtime_dir) {
  std::vector<std::string> directories;
  if (config_home && !config_home->empty())
    directories.push_back(std::string(*config_home) + "/systemd/user");
  else if (home && !home->empty())
    directories.push_back(std::string(*home) + "/.config/systemd/user");
  // Sits between the user's own directory and the runtime one; the order matters because is_masked
  // stops at the first hit.
  directories.emplace_back(global_directory);
  if (runtime_dir && !runtime_dir->empty())
    directories.push_back(std::string(*runtime_dir) + "/systemd/user");
  return directories;
}

bool is_masked(const std::vector<std::string>& directories, std::string_view unit) {
  for (const std::string& directory : directories) {
    const std::string path = directory + "/" + std::string(unit);
    struct stat link;
    if (::lstat(path.c_str(), &link) != 0) continue;
    struct stat target;
    // systemd passes over a link it cannot follow, as if it were not there.
    if (::stat(path.c_str(), &target) != 0) continue;
    // The first file that can be followed decides, masked or not: a unit file with content in the
    // first directory overrides a mask in a later one. A link to /dev/null shows up here as a
    // character device.
    return (S_ISREG(target.st_mode) && target.st_size == 0) || S_ISCHR(target.st_mode);
  }
  return false;
}

bool is_left_out(std::string_view address) {
  if (kernel_has_battery(address)) return true;
  const auto directories = mask_directories(environment("XDG_CONFIG_HOME"), environment("HOME"),
                                            environment("XDG_RUNTIME_DIR"));
  return is_masked(directories, left_out_unit(address));
}
