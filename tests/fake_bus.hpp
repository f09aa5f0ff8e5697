#pragma once
// A private system bus of the test's own, and what the fake services on it
// share: their connections, the names they own, the signals they send, and
// the loop that answers their method calls, each fake by a table of its
// own, while the test serves them.

#include <systemd/sd-bus.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "harness.hpp"

namespace harness {

struct bus_closer {
  void operator()(sd_bus* bus) const { ::sd_bus_flush_close_unref(bus); }
};
using bus_ptr = std::unique_ptr<sd_bus, bus_closer>;

struct message_releaser {
  void operator()(sd_bus_message* m) const { ::sd_bus_message_unref(m); }
};
using message_ptr = std::unique_ptr<sd_bus_message, message_releaser>;

/// Throws, naming what, where an sd-bus call returned r < 0.
void check(int r, const char* what);

/// A dbus-daemon of the test's own, on a socket in a temporary directory.
/// Its policy lets a connection own the names of the fakes (fake_names).
struct private_bus {
  temp_dir dir;
  process daemon;  // started on a configuration written into dir
  std::string address;
  private_bus();
  /// Ends the daemon, as a system bus that goes away.
  void stop();
};

/// The well-known names that a fake may own on the private bus.
inline constexpr const char* fake_names[] = {"org.bluez", "org.freedesktop.login1",
                                             "org.freedesktop.systemd1"};

/// Whether dbus-daemon can be started here.
bool have_dbus_daemon();

/// A client connection to address; null where it cannot connect.
bus_ptr connect_to(const std::string& address);

/// Takes name, one of fake_names, on bus; throws where the daemon refuses.
void own_name(sd_bus* bus, const char* name);

/// A connection to address that owns name; throws where it cannot.
bus_ptr connect_as(const std::string& address, const char* name);

/// Sends a signal of any shape on bus, then a round trip to the daemon, so
/// that it has been dispatched before anything sent after.
void emit_on(sd_bus* bus, const std::string& path, const char* interface, const char* member,
             const std::function<void(sd_bus_message*)>& fill, const char* destination = nullptr);

/// A method that a fake answers: a row of the fake's table.
template <typename Fake>
struct method_answer {
  const char* interface;
  const char* member;
  void (*answer)(Fake& fake, sd_bus_message* call);
};

/// Processes every message waiting on the fake's bus, and answers each
/// method call by the row of methods that names it; a call of no row gets
/// no answer. True while the connection holds.
template <typename Fake, std::size_t count>
bool serve_methods(Fake& fake, const method_answer<Fake> (&methods)[count]) {
  if (!fake.bus) return false;
  for (;;) {
    sd_bus_message* raw = nullptr;
    const int r = ::sd_bus_process(fake.bus.get(), &raw);
    if (r < 0) return false;
    const message_ptr m(raw);
    for (const method_answer<Fake>& method : methods) {
      if (m && ::sd_bus_message_is_method_call(raw, method.interface, method.member) > 0) {
        method.answer(fake, raw);
        break;
      }
    }
    if (r == 0) return true;
  }
}

/// Waits, serving the fake, until test holds.
template <typename Fake>
bool wait_serving(Fake& fake, const std::function<bool()>& test) {
  return wait_until([&] {
    fake.serve();
    return test();
  });
}

}  // namespace harness
