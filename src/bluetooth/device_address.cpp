/*
 * Turns the last element of a BlueZ object path into a colon-separated address, and builds from
 * such an address the names used for the kernel's battery and the systemd unit. The path is
 * checked strictly first, so the later steps only change separators and case.
 */
#include "device_address.hpp"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::string_view device_prefix = "/dev_";
constexpr std::size_t address_length = 17;  // six pairs of hex digits, five separators

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool is_address_element(std::string_view text) {
  if (text.size() != address_length) return false;
  // Counting from 0, positions 2, 5, 8, 11 and 14 must be underscores, the other twelve hex
  // digits.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i % 3 == 2 ? text[i] != '_' : !is_hex_digit(text[i])) return false;
  return true;
}

}  // namespace

std::optional<std::string> device_address(std::string_view object_path) {
  // Takes the last match; a path that goes on below the device gives an element longer than 17
  // characters and is refused.
  const std::size_t at = object_path.rfind(device_prefix);
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view element = object_path.substr(at + device_prefix.size());
  if (!is_address_element(element)) return std::nullopt;
  std::string address(element);
  std::ranges::replace(address, '_', ':');
  std::ranges::transform(address, address.begin(),
                         [](char c) { return static_cast<char>(std::toupper(c)); });
  return address;
}

std::string hid_battery_name(std::string_view address) {
  std::string lower(address);
  std::ranges::transform(lower, lower.begin(),
                         [](char c) { return static_cast<char>(std::tolower(c)); });
  return "hid-" + lower + "-battery";
}

std::string left_out_unit(std::string_view address) {
  return "qirsa@bluetooth-" + std::string(address) + ".service";
}
