/*
 * Joins the sysfs power supply directory, a battery id and an attribute name.
 */
#include "power_supply.hpp"

namespace {

constexpr std::string_view device_root = "/sys/class/power_supply/";

}  // namespace

std::string attribute_path(std::string_view battery, std::string_view attribute) {
  return std::string(device_root).append(battery).append("/").append(attribute);
}
