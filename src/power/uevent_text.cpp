/*
 * Sorts a uevent by comparing whole fields: first whether it concerns power supplies, then whether
 * one was added or removed, any other action counting as a change.
 */
#include "uevent_text.hpp"

namespace {

/// Whether field, whole, is one of the message's NUL-separated fields.
bool has_field(std::string_view message, std::string_view field) {
  for (std::size_t at = 0; at < message.size();) {
    std::size_t end = message.find('\0', at);
    // The last field may lack a closing NUL.
    if (end == std::string_view::npos) end = message.size();
    if (message.substr(at, end - at) == field) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

uevent_news uevent_meaning(std::string_view message) {
  if (!has_field(message, "SUBSYSTEM=power_supply")) return uevent_news::none;
  if (has_field(message, "ACTION=add") || has_field(message, "ACTION=remove"))
    return uevent_news::added;
  return uevent_news::changed;
}
