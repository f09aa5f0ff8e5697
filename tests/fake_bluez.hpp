#pragma once
// A BlueZ of the test's own on the private system bus: the test's
// connection owns org.bluez, answers GetManagedObjects and Device1's Alias
// from its table of devices and sends BlueZ's signals, of the right shape or
// of any other. It answers only while the test serves it, which every wait
// here does.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "fake_bus.hpp"

namespace harness {

struct fake_device {
  std::optional<std::uint8_t> percentage;  // none: no Battery1
  std::optional<std::string> alias;        // none: no Device1
  bool alias_as_bytes = false;             // Alias of type ay, not s
};

struct fake_bluez {
  bus_ptr bus;
  std::map<std::string, fake_device> devices;
  std::string watcher;  // the unique name that last asked for the objects
  int object_calls = 0;
  int alias_calls = 0;

  /// Connects and takes org.bluez, with devices to list.
  explicit fake_bluez(const std::string& address, std::map<std::string, fake_device> list = {});
  /// Answers every call waiting; true while the connection holds.
  bool serve();
  /// Leaves the bus, as a bluetoothd that stops.
  void stop() { bus.reset(); }

  /// Sets the device's percentage and signals it as BlueZ does.
  void change(const std::string& path, std::uint8_t percentage);
  /// Adds Battery1 (and Device1 where it has an alias) to the device, signalled.
  void add(const std::string& path, const fake_device& device);
  /// Removes the device's Battery1, signalled.
  void remove_battery(const std::string& path);
  /// Sends a signal of any shape, filled by fill, to destination (none: broadcast).
  void emit(const std::string& path, const char* interface, const char* member,
            const std::function<void(sd_bus_message*)>& fill,
            const char* destination = nullptr) const;
};

}  // namespace harness
