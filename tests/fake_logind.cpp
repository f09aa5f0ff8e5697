/*
 * Plays logind and systemd on one connection, with a table that leads from a call's interface and
 * member to the function that answers it. Serving runs the waiting calls through that table, and
 * the answers follow the settings the test left in the fake. Calls to the login manager are
 * recorded in order, while those to systemd are not. An accepted sleep sends its two signals and
 * may enter its unit in failed_units, from which the later GetUnit and property calls are
 * answered, so the action has to be served before they can show its failure.
 */
#include "fake_logind.hpp"

#include <time.h>

#include <cctype>
#include <string_view>
#include <thread>

namespace harness {

namespace {

/// Records the call by its method's name, which it returns.
const char* record(fake_logind& logind, sd_bus_message* call) {
  const char* method = ::sd_bus_message_get_member(call);
  logind.calls.emplace_back(method);
  return method;
}

void answer_can(fake_logind& logind, sd_bus_message* call) {
  const char* method = record(logind, call);
  // The call is already recorded, so a size of 1 means that nothing came before it. Where an
  // action or ListInhibitors was recorded first, no Can call is delayed. The delay blocks the
  // serving thread, so other calls wait too.
  if (logind.calls.size() == 1) std::this_thread::sleep_for(logind.first_answer_late);
  const auto found = logind.can.find(method);
  const std::string answer = found == logind.can.end() ? "no" : found->second;
  ::sd_bus_reply_method_return(call, "s", answer.c_str());
}

constexpr char manager[] = "org.freedesktop.login1.Manager";

std::uint64_t monotonic_usec() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Whole microseconds, the rest cut off: 12 s and 345678901 ns give 12345678.
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

/// The unit that carries out a sleep, as systemd names it.
std::string unit_of(std::string_view method) {
  if (method == "Hibernate") return "systemd-hibernate.service";
  if (method == "HybridSleep") return "systemd-hybrid-sleep.service";
  return "systemd-suspend.service";
}

// Turns systemd-suspend.service into a path ending in systemd_suspend_service. GetUnit hands out
// this path and the property calls compare against it, so both must build it here.
std::string path_of(const std::string& unit) {
  std::string path = "/org/freedesktop/systemd1/unit/";
  for (const char c : unit) path += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return path;
}

void prepare_for_sleep(fake_logind& logind, bool starting) {
  // The round trip in emit_on means the daemon has dispatched this signal before anything later is
  // sent, which keeps true ahead of false.
  emit_on(logind.bus.get(), "/org/freedesktop/login1", manager, "PrepareForSleep",
          [&](sd_bus_message* m) { check(::sd_bus_message_append(m, "b", starting), "append"); });
}

/// The sleep as logind and systemd show it: its beginning, the unit's
/// result where it failed, and the machine back.
void sleep(fake_logind& logind, const char* method) {
  const auto found = logind.sleeps.find(method);
  const sleep_course course = found == logind.sleeps.end() ? sleep_course::slept : found->second;
  prepare_for_sleep(logind, true);
  // Taken between the two signals, so the unit's start is no earlier than the call that caused it.
  if (course == sleep_course::failed) logind.failed_units[unit_of(method)] = monotonic_usec();
  // One microsecond on the monotonic clock lies before any call a test makes, so a client
  // comparing times can tell this failure is an old one.
  if (course == sleep_course::failed_before) logind.failed_units[unit_of(method)] = 1;
  prepare_for_sleep(logind, false);
}

/// logind's answers: polkit's refusal, and a block inhibitor's.
void answer_action(fake_logind& logind, sd_bus_message* call) {
  const char* method = record(logind, call);
  int interactive = -1;
  // On a failed read the recorded entry keeps the bare method name, without an argument in
  // brackets.
  if (::sd_bus_message_read(call, "b", &interactive) < 0) {
    ::sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.InvalidArgs", "want b");
    return;
  }
  // Extends the entry that record has just added, giving for example Hibernate(true), so nothing
  // may be recorded in between.
  logind.calls.back() += interactive ? "(true)" : "(false)";
  const auto found = logind.replies.find(method);
  const logind_reply reply = found == logind.replies.end() ? logind_reply::done : found->second;
  if (reply == logind_reply::access_denied) {
    ::sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.AccessDenied", "Access denied");
  } else if (reply == logind_reply::block_inhibited) {
    ::sd_bus_reply_method_errorf(call, "org.freedesktop.login1.BlockedByInhibitorLock",
                                 "Operation denied due to active block inhibitor");
  } else {
    ::sd_bus_reply_method_return(call, "");
    // The caller's reply is sent ahead of the signals. PowerOff is answered in the same way but
    // has no sleep to show, so it sends none.
    if (std::string_view(method) != "PowerOff") sleep(logind, method);
  }
}

void answer_inhibitors(fake_logind& logind, sd_bus_message* call) {
  logind.calls.emplace_back("ListInhibitors");
  sd_bus_message* raw = nullptr;
  // Built by hand because the number of inhibitors is known only at run time. With none listed,
  // the reply is still valid and holds an empty array.
  check(::sd_bus_message_new_method_return(call, &raw), "new return");
  const message_ptr reply(raw);
  check(::sd_bus_message_open_container(raw, 'a', "(ssssuu)"), "open");
  for (const inhibitor& i : logind.inhibitors)
    check(::sd_bus_message_append(raw, "(ssssuu)", i.what.c_str(), i.who.c_str(), i.why.c_str(),
                                  i.mode.c_str(), 1000u, 4242u),
          "append");
  check(::sd_bus_message_close_container(raw), "close");
  check(::sd_bus_send(logind.bus.get(), raw, nullptr), "send");
}

/// systemd's GetUnit: a unit is loaded while it shows a failure.
void answer_unit(fake_logind& logind, sd_bus_message* call) {
  const char* name = nullptr;
  // The read is tested first because name is still null when it fails, and contains must not be
  // given a null string.
  if (::sd_bus_message_read(call, "s", &name) < 0 || !logind.failed_units.contains(name)) {
    ::sd_bus_reply_method_errorf(call, "org.freedesktop.systemd1.NoSuchUnit", "Unit %s not loaded.",
                                 name ? name : "");
    return;
  }
  ::sd_bus_reply_method_return(call, "o", path_of(name).c_str());
}

/// systemd's properties: its version, and a failed unit's state, start and result.
void answer_property(fake_logind& logind, sd_bus_message* call) {
  const char *interface = nullptr, *name = nullptr;
  check(::sd_bus_message_read(call, "ss", &interface, &name), "read");
  const std::string_view property = name;
  const std::string_view path = ::sd_bus_message_get_path(call);
  if (path == "/org/freedesktop/systemd1" && property == "Version") {
    ::sd_bus_reply_method_return(call, "v", "s", logind.systemd_version.c_str());
    return;
  }
  // Only units in failed_units have properties. The path picks the unit, and a path that matches
  // none, or a property not named here, falls through to the UnknownProperty error.
  for (const auto& [unit, started] : logind.failed_units) {
    if (path != path_of(unit)) continue;
    if (property == "ActiveState")
      return void(::sd_bus_reply_method_return(call, "v", "s", "failed"));
    if (property == "Result")
      return void(::sd_bus_reply_method_return(call, "v", "s", "exit-code"));
    // The type is t, an unsigned 64-bit integer, which matches the stored microseconds.
    if (property == "InactiveExitTimestampMonotonic")
      return void(::sd_bus_reply_method_return(call, "v", "t", started));
  }
  ::sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.UnknownProperty", "no %s", name);
}

constexpr char systemd_manager[] = "org.freedesktop.systemd1.Manager";
constexpr char properties[] = "org.freedesktop.DBus.Properties";

// Rows match by interface and member but not by object path. That is why a single Get row serves
// both systemd's version and the units, and answer_property has to look at the path itself.
constexpr method_answer<fake_logind> methods[] = {
    {manager, "CanHibernate", answer_can},
    {manager, "CanHybridSleep", answer_can},
    {manager, "CanSuspend", answer_can},
    {manager, "CanPowerOff", answer_can},
    {manager, "Hibernate", answer_action},
    {manager, "HybridSleep", answer_action},
    {manager, "Suspend", answer_action},
    {manager, "PowerOff", answer_action},
    {manager, "ListInhibitors", answer_inhibitors},
    {systemd_manager, "GetUnit", answer_unit},
    {properties, "Get", answer_property},
};

}  // namespace

fake_logind::fake_logind(const std::string& address)
    : bus(connect_as(address, "org.freedesktop.login1")) {
  // Both names belong to the same connection, so one serve() answers for logind and systemd alike.
  own_name(bus.get(), "org.freedesktop.systemd1");
}

bool fake_logind::serve() {
  return serve_methods(*this, methods);
}

std::vector<std::string> fake_logind::actions() const {
  std::vector<std::string> found;
  // Entries keep their argument: from CanSuspend, ListInhibitors and Suspend(false), only
  // Suspend(false) is returned.
  for (const std::string& call : calls)
    if (!call.starts_with("Can") && call != "ListInhibitors") found.push_back(call);
  return found;
}

}  // namespace harness
