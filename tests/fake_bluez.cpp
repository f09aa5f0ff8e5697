/*
 * Plays the part of the org.bluez service on a test's bus, so that the watcher can be run without
 * Bluetooth hardware. Its state is a map from object path to device: method calls are answered
 * from that map, and the mutators send the signals that tell of a change. Each mutator updates the
 * map before it emits, so a watcher that asks again after the signal gets an answer that agrees
 * with it. The same code writes a device's interfaces for the full listing and for a newly added
 * device, which keeps the two in one form. Calls are counted as they are answered, for tests to
 * compare.
 */
#include "fake_bluez.hpp"

namespace harness {

namespace {

constexpr char battery_interface[] = "org.bluez.Battery1";
constexpr char device_interface[] = "org.bluez.Device1";

// Writes the array of interfaces with their properties. An alias brings Device1 and a percentage
// brings Battery1, each independently, so a device with neither yields an empty but valid array.
// Every container opened must be closed in reverse order before the message goes on.
void append_interfaces(sd_bus_message* m, const fake_device& device) {
  check(::sd_bus_message_open_container(m, 'a', "{sa{sv}}"), "open interfaces");
  if (device.alias) {
    check(::sd_bus_message_open_container(m, 'e', "sa{sv}"), "open entry");
    check(::sd_bus_message_append(m, "s", device_interface), "append");
    // In this mode Device1 is listed with no properties at all, so the listing does not reveal the
    // Alias.
    if (device.alias_as_bytes)
      check(::sd_bus_message_append(m, "a{sv}", 0), "append");
    else
      check(::sd_bus_message_append(m, "a{sv}", 1, "Alias", "s", device.alias->c_str()), "append");
    check(::sd_bus_message_close_container(m), "close entry");
  }
  if (device.percentage) {
    check(::sd_bus_message_append(m, "{sa{sv}}", battery_interface, 1, "Percentage", "y",
                                  *device.percentage),
          "append");
  }
  check(::sd_bus_message_close_container(m), "close interfaces");
}

void answer_objects(fake_bluez& bluez, sd_bus_message* call) {
  // The caller's bus name is noted at each listing, so it is known only after the first such call
  // has been served.
  bluez.watcher = ::sd_bus_message_get_sender(call);
  ++bluez.object_calls;
  sd_bus_message* raw = nullptr;
  check(::sd_bus_message_new_method_return(call, &raw), "new return");
  // Takes over the new message, while raw stays usable for the calls below as long as reply lives.
  const message_ptr reply(raw);
  check(::sd_bus_message_open_container(raw, 'a', "{oa{sa{sv}}}"), "open");
  for (const auto& [path, device] : bluez.devices) {
    check(::sd_bus_message_open_container(raw, 'e', "oa{sa{sv}}"), "open");
    check(::sd_bus_message_append(raw, "o", path.c_str()), "append");
    append_interfaces(raw, device);
    check(::sd_bus_message_close_container(raw), "close");
  }
  check(::sd_bus_message_close_container(raw), "close");
  check(::sd_bus_send(bluez.bus.get(), raw, nullptr), "send");
}

/// Any property asked is the device's Alias: the watcher asks for no other.
void answer_alias(fake_bluez& bluez, sd_bus_message* call) {
  // Counted before the lookup, so calls that end in an error are included.
  ++bluez.alias_calls;
  const auto found = bluez.devices.find(::sd_bus_message_get_path(call));
  // A path that is not in the map and a device without an alias get the same error reply, as if
  // the object had gone.
  if (found == bluez.devices.end() || !found->second.alias) {
    ::sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.UnknownObject", "gone");
    return;
  }
  const fake_device& device = found->second;
  if (device.alias_as_bytes) {
    ::sd_bus_reply_method_return(call, "v", "ay", device.alias->size(), device.alias->data());
    return;
  }
  ::sd_bus_reply_method_return(call, "v", "s", device.alias->c_str());
}

// Pairs interface and member with the function that answers; serve() hands this table to
// serve_methods, so a further method needs just a row here.
constexpr method_answer<fake_bluez> methods[] = {
    {"org.freedesktop.DBus.ObjectManager", "GetManagedObjects", answer_objects},
    {"org.freedesktop.DBus.Properties", "Get", answer_alias},
};

}  // namespace

fake_bluez::fake_bluez(const std::string& address, std::map<std::string, fake_device> list)
    : bus(connect_as(address, "org.bluez")), devices(std::move(list)) {}

bool fake_bluez::serve() {
  return serve_methods(*this, methods);
}

// The fill callback must append the complete body in the signature the signal requires, since
// nothing is added to it here.
void fake_bluez::emit(const std::string& path, const char* interface, const char* member,
                      const std::function<void(sd_bus_message*)>& fill,
                      const char* destination) const {
  emit_on(bus.get(), path, interface, member, fill, destination);
}

void fake_bluez::change(const std::string& path, std::uint8_t percentage) {
  // An unknown path is created by this lookup, as a device with a battery but no alias.
  devices[path].percentage = percentage;
  emit(path, "org.freedesktop.DBus.Properties", "PropertiesChanged", [&](sd_bus_message* m) {
    // The 1 is the number of changed properties, and the final 0 is the empty array of invalidated
    // ones.
    check(::sd_bus_message_append(m, "sa{sv}as", battery_interface, 1, "Percentage", "y",
                                  percentage, 0),
          "append");
  });
}

void fake_bluez::add(const std::string& path, const fake_device& device) {
  devices[path] = device;
  // The signal comes from "/", and the path of the new device travels in the body ahead of its
  // interfaces.
  emit("/", "org.freedesktop.DBus.ObjectManager", "InterfacesAdded", [&](sd_bus_message* m) {
    check(::sd_bus_message_append(m, "o", path.c_str()), "append");
    append_interfaces(m, device);
  });
}

void fake_bluez::remove_battery(const std::string& path) {
  // Only the battery goes: the device stays in the map with its alias, and later listings show it
  // without Battery1.
  devices[path].percentage.reset();
  emit("/", "org.freedesktop.DBus.ObjectManager", "InterfacesRemoved", [&](sd_bus_message* m) {
    check(::sd_bus_message_append(m, "oas", path.c_str(), 1, battery_interface), "append");
  });
}

}  // namespace harness
