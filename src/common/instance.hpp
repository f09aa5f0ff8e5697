#pragma once

#include <string>
#include <string_view>
#include <vector>

// The qirsa@ instances that power supplies get, and the one systemctl call
// that starts them.

/// Whether name can be an instance as it is: letters, digits and ":_.-"
/// alone, the characters a unit name keeps unescaped (the udev rule names
/// device units after such names only), and short enough for a unit name.
bool is_instance_name(std::string_view name);

/// systemctl's arguments that start qirsa@NAME.service for each name in the
/// user's manager, without waiting for them.
std::vector<std::string> start_arguments(const std::vector<std::string>& names);
