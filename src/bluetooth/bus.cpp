/*
 * Reads battery percentages and the alias of BlueZ devices from sd-bus messages. Blocking requests
 * go through call, and their replies, like the signals, are walked in order by one cursor held in
 * the message, so each reader must consume exactly its own part before the next one starts.
 * GetManagedObjects replies and InterfacesAdded signals share battery_percentage, which hands the
 * Battery1 dict to read_percentage; PropertiesChanged goes to read_percentage directly. Strings
 * read this way point into the message, so what is returned is copied out before the message is
 * freed.
 */
#include "bus.hpp"

#include <string_view>

namespace {

using namespace std::string_view_literals;

constexpr char battery_interface[] = "org.bluez.Battery1";
constexpr char device_interface[] = "org.bluez.Device1";
constexpr char properties_interface[] = "org.freedesktop.DBus.Properties";
constexpr char object_manager_interface[] = "org.freedesktop.DBus.ObjectManager";

/// bluetoothd answers in milliseconds; a hung one delays a notice by this
/// much at most, and the notice then goes without the name.
constexpr std::uint64_t alias_timeout_usec = 3'000'000;
// The bound for finding the owner and for listing its objects. Both calls block, so the caller
// handles nothing else meanwhile.
constexpr std::uint64_t objects_timeout_usec = 10'000'000;
/// More than any name a device sends; what lies beyond is not shown anyway.
constexpr std::size_t longest_alias = 4096;

/// Calls method with no arguments, or the arguments that types and the rest
/// give; the reply, or none.
message_ptr call(sd_bus* bus, const char* destination, const char* path, const char* interface,
                 const char* method, std::uint64_t timeout_usec, const char* key1 = nullptr,
                 const char* key2 = nullptr) {
  sd_bus_message* raw = nullptr;
  if (::sd_bus_message_new_method_call(bus, &raw, destination, path, interface, method) < 0)
    return nullptr;
  // Takes ownership before anything is appended, so that every early return below frees the
  // request.
  const message_ptr request(raw);
  if (key1 != nullptr && ::sd_bus_message_append(raw, "s", key1) < 0) return nullptr;
  if (key2 != nullptr && ::sd_bus_message_append(raw, "s", key2) < 0) return nullptr;
  sd_bus_message* reply = nullptr;
  // An error reply counts as failure here too: sd_bus_call returns a negative value for it and
  // leaves no reply.
  if (::sd_bus_call(bus, raw, timeout_usec, nullptr, &reply) < 0) return nullptr;
  return message_ptr(reply);
}

/// The byte Percentage in the a{sv} at the message's position, which it
/// reads past; none where the dict has no such byte or is malformed.
std::optional<std::uint8_t> read_percentage(sd_bus_message* m) {
  if (::sd_bus_message_enter_container(m, 'a', "{sv}") <= 0) return std::nullopt;
  std::optional<std::uint8_t> found;
  // Ends with 0 after the last entry, or a negative value on a fault; the exit after the loop
  // tells the two apart.
  while (::sd_bus_message_enter_container(m, 'e', "sv") > 0) {
    const char* key = nullptr;
    char type = 0;
    const char* contents = nullptr;
    // For a variant, contents is the signature of the value inside, which lets the type be checked
    // before the value is read.
    if (::sd_bus_message_read(m, "s", &key) < 0 ||
        ::sd_bus_message_peek_type(m, &type, &contents) <= 0)
      return std::nullopt;
    if (key == "Percentage"sv && contents == "y"sv) {
      std::uint8_t value;
      if (::sd_bus_message_read(m, "v", "y", &value) < 0) return std::nullopt;
      // Reading goes on to the end of the dict, so that the caller finds the cursor behind it;
      // were the key repeated, the last value would win.
      found = value;
    } else if (::sd_bus_message_skip(m, "v") < 0) {
      return std::nullopt;
    }
    if (::sd_bus_message_exit_container(m) < 0) return std::nullopt;
  }
  // Fails when the array was not read to its end, so a percentage found before a fault in a later
  // entry is dropped.
  if (::sd_bus_message_exit_container(m) < 0) return std::nullopt;
  return found;
}

/// Battery1's Percentage in the a{sa{sv}} of interfaces at the message's
/// position, which it reads past.
std::optional<std::uint8_t> battery_percentage(sd_bus_message* m) {
  if (::sd_bus_message_enter_container(m, 'a', "{sa{sv}}") <= 0) return std::nullopt;
  std::optional<std::uint8_t> found;
  while (::sd_bus_message_enter_container(m, 'e', "sa{sv}") > 0) {
    const char* interface = nullptr;
    if (::sd_bus_message_read(m, "s", &interface) < 0) return std::nullopt;
    // The string_view makes this compare the text; two bare pointers would compare addresses.
    if (interface == std::string_view(battery_interface)) {
      // No value here is not an error in itself: a well-formed dict without the byte has still
      // been read past, and the loop goes on.
      found = read_percentage(m);
    } else if (::sd_bus_message_skip(m, "a{sv}") < 0) {
      return std::nullopt;
    }
    if (::sd_bus_message_exit_container(m) < 0) return std::nullopt;
  }
  if (::sd_bus_message_exit_container(m) < 0) return std::nullopt;
  return found;
}

}  // namespace

// The views cover whole string literals, so data() is null-terminated and can go straight to
// sd-bus. PropertiesChanged is narrowed by its first argument, so changes to other interfaces of a
// device don't wake the watcher.
std::vector<std::string_view> match_rules() {
  return {
      "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
      "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='org.bluez'",
      "type='signal',sender='org.bluez',path='/',"
      "interface='org.freedesktop.DBus.ObjectManager',member='InterfacesAdded'",
      "type='signal',sender='org.bluez',path_namespace='/org/bluez',"
      "interface='org.freedesktop.DBus.Properties',member='PropertiesChanged',"
      "arg0='org.bluez.Battery1'",
  };
}

std::string bluez_owner(sd_bus* bus) {
  const message_ptr reply =
      call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
           "GetNameOwner", objects_timeout_usec, bluez_name);
  const char* owner = nullptr;
  if (!reply || ::sd_bus_message_read(reply.get(), "s", &owner) < 0) return {};
  // The text belongs to reply; the returned string is built before reply is released.
  return owner;
}

std::vector<battery_reading> managed_batteries(sd_bus* bus, const std::string& owner) {
  std::vector<battery_reading> found;
  const message_ptr reply = call(bus, owner.c_str(), "/", object_manager_interface,
                                 "GetManagedObjects", objects_timeout_usec);
  sd_bus_message* m = reply.get();
  // The test of reply comes first, since m is null when the call failed.
  if (!reply || ::sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}") <= 0) return found;
  while (::sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}") > 0) {
    const char* path = nullptr;
    if (::sd_bus_message_read(m, "o", &path) < 0) return found;
    const auto percentage = battery_percentage(m);
    // Leaving the entry comes before storing its reading, so an entry that can't be left cleanly
    // adds nothing. One without a battery is left the same way and skipped.
    if (::sd_bus_message_exit_container(m) < 0) return found;
    if (percentage) found.push_back({path, *percentage});
  }
  return found;
}

std::optional<std::string> new_bluez_owner(sd_bus_message* signal) {
  const char* name = nullptr;
  const char* old_owner = nullptr;
  const char* new_owner = nullptr;
  if (::sd_bus_message_read(signal, "sss", &name, &old_owner, &new_owner) < 0 ||
      name != std::string_view(bluez_name))
    return std::nullopt;
  return new_owner;
}

std::optional<battery_reading> signalled_reading(sd_bus_message* signal) {
  const char* first = nullptr;
  // The two signals name the device in different places: InterfacesAdded as the first argument,
  // PropertiesChanged as the path the signal was sent from, its first argument being the
  // interface.
  if (::sd_bus_message_is_signal(signal, object_manager_interface, "InterfacesAdded") > 0) {
    if (::sd_bus_message_read(signal, "o", &first) < 0) return std::nullopt;
    const auto percentage = battery_percentage(signal);
    if (!percentage) return std::nullopt;
    return battery_reading{first, *percentage};
  }
  if (::sd_bus_message_is_signal(signal, properties_interface, "PropertiesChanged") <= 0 ||
      ::sd_bus_message_read(signal, "s", &first) < 0 ||
      first != std::string_view(battery_interface))
    return std::nullopt;
  // Only the dict of changed values is read; the list of invalidated names after it is left
  // unread.
  const auto percentage = read_percentage(signal);
  const char* path = ::sd_bus_message_get_path(signal);
  if (!percentage || path == nullptr) return std::nullopt;
  return battery_reading{path, *percentage};
}

std::string device_alias(sd_bus* bus, const std::string& owner, const std::string& path) {
  // Get takes the interface and then the property name, and returns the value wrapped in a
  // variant.
  const message_ptr reply = call(bus, owner.c_str(), path.c_str(), properties_interface, "Get",
                                 alias_timeout_usec, device_interface, "Alias");
  const char* alias = nullptr;
  if (!reply || ::sd_bus_message_read(reply.get(), "v", "s", &alias) < 0) return {};
  return std::string(std::string_view(alias).substr(0, longest_alias));
}
