// The private system bus, and the connections, names and signals of its fakes.
#include "fake_bus.hpp"

#include <signal.h>
#include <unistd.h>

#include <stdexcept>

namespace harness {

namespace {

constexpr char dbus_daemon[] = "/usr/bin/dbus-daemon";

// Writes one allow rule for each entry of fake_names into the default policy. A bus of this type
// refuses a name that no rule allows, so a new fake needs its name in that array before own_name
// can succeed.
std::string bus_config(const fs::path& socket) {
  std::string owners;
  for (const char* name : fake_names) owners += "    <allow own=\"" + std::string(name) + "\"/>\n";
  return R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=)" +
         socket.string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
)" + owners +
         R"(  </policy>
</busconfig>
)";
}

process start_daemon(const temp_dir& dir) {
  write_file(dir.path / "bus.conf", bus_config(dir.path / "system_bus_socket"));
  launch how;
  how.binary = dbus_daemon;
  // With --nofork the daemon stays the very process that start launched, so daemon.pid is the one
  // that stop() signals.
  how.args = {"--config-file=" + (dir.path / "bus.conf").string(), "--nofork", "--nopidfile"};
  return start(how, dir.path);
}

}  // namespace

void check(int r, const char* what) {
  if (r < 0) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(-r));
}

bool have_dbus_daemon() {
  return ::access(dbus_daemon, X_OK) == 0;
}

private_bus::private_bus()
    : daemon(start_daemon(dir)), address("unix:path=" + (dir.path / "system_bus_socket").string()) {
  // The daemon creates its socket some time after it is launched, so connecting is tried again
  // until it works. Each trial connection closes as soon as it has been compared with null.
  if (!wait_until([&] { return connect_to(address) != nullptr; }))
    throw std::runtime_error("dbus-daemon did not come up: " + daemon.err_text());
}

void private_bus::stop() {
  ::kill(daemon.pid, SIGTERM);
  daemon.wait_exit();
}

bus_ptr connect_to(const std::string& address) {
  sd_bus* raw = nullptr;
  if (::sd_bus_new(&raw) < 0) return nullptr;
  // Owned from here on, so that each early return below also releases the connection.
  bus_ptr bus(raw);
  // Being a bus client makes sd-bus send Hello, without which the daemon assigns no unique name.
  // Starting only begins the connection, so success here doesn't yet prove that the daemon
  // answers.
  if (::sd_bus_set_address(raw, address.c_str()) < 0 || ::sd_bus_set_bus_client(raw, 1) < 0 ||
      ::sd_bus_start(raw) < 0)
    return nullptr;
  const char* unique = nullptr;
  if (::sd_bus_get_unique_name(raw, &unique) < 0) return nullptr;  // waits for Hello
  return bus;
}

void own_name(sd_bus* bus, const char* name) {
  // Flags of 0 neither queue for the name nor replace its owner, so a name already taken is an
  // error and throws.
  check(::sd_bus_request_name(bus, name, 0), (std::string("owning ") + name).c_str());
}

bus_ptr connect_as(const std::string& address, const char* name) {
  bus_ptr bus = connect_to(address);
  if (!bus) throw std::runtime_error("cannot connect to the private bus");
  own_name(bus.get(), name);
  return bus;
}

void emit_on(sd_bus* bus, const std::string& path, const char* interface, const char* member,
             const std::function<void(sd_bus_message*)>& fill, const char* destination) {
  sd_bus_message* raw = nullptr;
  check(::sd_bus_message_new_signal(bus, &raw, path.c_str(), interface, member), "new signal");
  const message_ptr signal(raw);
  if (destination != nullptr)
    check(::sd_bus_message_set_destination(raw, destination), "destination");
  // The body has to be appended before sending, which seals the message.
  fill(raw);
  check(::sd_bus_send(bus, raw, nullptr), "send");
  // A reply from the daemon comes after it has dispatched the signal.
  check(::sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "GetId", nullptr, nullptr, ""),
        "GetId");
}

}  // namespace harness
