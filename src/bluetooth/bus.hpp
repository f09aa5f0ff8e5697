#pragma once
// The system bus as the watcher uses it: holders that free sd-bus's objects,
// and what BlueZ's messages and replies say, read defensively: a message of
// any other shape says nothing.

#include <systemd/sd-bus.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct bus_closer {
  void operator()(sd_bus* bus) const { ::sd_bus_flush_close_unref(bus); }
};
struct message_releaser {
  void operator()(sd_bus_message* message) const { ::sd_bus_message_unref(message); }
};
using bus_ptr = std::unique_ptr<sd_bus, bus_closer>;
using message_ptr = std::unique_ptr<sd_bus_message, message_releaser>;

inline constexpr char bluez_name[] = "org.bluez";

/// One device's battery reading as BlueZ gives it.
struct battery_reading {
  std::string path;
  std::uint8_t percentage;
};

/// The match rules of every signal the watcher acts on.
std::vector<std::string_view> match_rules();

/// The unique name that owns org.bluez now; empty when none does or the bus
/// cannot say.
std::string bluez_owner(sd_bus* bus);

/// The batteries that owner's GetManagedObjects lists, those read before any
/// fault in the reply; none when the call fails.
std::vector<battery_reading> managed_batteries(sd_bus* bus, const std::string& owner);

/// The new owner of org.bluez that a NameOwnerChanged signal names: empty
/// for none, no value when the signal is about another name or malformed.
std::optional<std::string> new_bluez_owner(sd_bus_message* signal);

/// The battery reading an InterfacesAdded or PropertiesChanged signal carries.
std::optional<battery_reading> signalled_reading(sd_bus_message* signal);

/// The device's Alias, read from owner with a bounded wait; empty when the
/// object is gone, the call fails or the reply is not a string.
std::string device_alias(sd_bus* bus, const std::string& owner, const std::string& path);
