#pragma once
// Whether a device's notice is someone else's business: its qirsa@ watches
// the kernel's battery of it, or the user masked its unit.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Where the user's manager looks for a unit the user masked, in the order
/// it searches them (systemd's user lookup paths): $XDG_CONFIG_HOME (or
/// $HOME/.config), /etc/systemd/user, $XDG_RUNTIME_DIR. Unset or empty
/// variables leave their entry out.
std::vector<std::string> mask_directories(std::optional<std::string_view> config_home,
                                          std::optional<std::string_view> home,
                                          std::optional<std::string_view> runtime_dir);

/// Whether unit is masked: the first of directories that holds it holds, by
/// systemd's rule, an empty regular file or a character device (a symlink to
/// /dev/null), followed through symlinks.
bool is_masked(const std::vector<std::string>& directories, std::string_view unit);

/// Whether the device with address is left out: the kernel has its battery
/// in /sys/class/power_supply, or its unit is masked for this user.
bool is_left_out(std::string_view address);
