#include "logind.hpp"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "cause.hpp"
#include "sd_bus_library.hpp"

namespace {

using namespace std::string_view_literals;

constexpr char logind_name[] = "org.freedesktop.login1";
constexpr char logind_path[] = "/org/freedesktop/login1";
constexpr char manager_interface[] = "org.freedesktop.login1.Manager";
constexpr std::string_view no_logind = "no logind on the system bus";
constexpr std::string_view nothing_available = "no action is available";

/// logind answers its Can calls at once; the action's reply comes once the
/// sleep is queued, after any delay inhibitor (InhibitDelayMaxSec, 5 s).
constexpr std::uint64_t ask_timeout_usec = 10'000'000;
constexpr std::uint64_t act_timeout_usec = 30'000'000;

/// The loaded calls, set before any bus is opened.
const sd_bus_calls* bus_calls = nullptr;

struct bus_closer {
  void operator()(sd_bus* bus) const { bus_calls->flush_close_unref(bus); }
};
struct message_releaser {
  void operator()(sd_bus_message* message) const { bus_calls->message_unref(message); }
};
struct error_freer {
  void operator()(sd_bus_error* error) const { bus_calls->error_free(error); }
};
using bus_ptr = std::unique_ptr<sd_bus, bus_closer>;
using message_ptr = std::unique_ptr<sd_bus_message, message_releaser>;

/// What a failed call says, one line: logind's message, else the error's name.
std::string failure(const sd_bus_error& error, int r) {
  if (bus_calls->error_has_name(&error, "org.freedesktop.DBus.Error.ServiceUnknown") ||
      bus_calls->error_has_name(&error, "org.freedesktop.DBus.Error.NameHasNoOwner"))
    return std::string(no_logind);
  if (error.message != nullptr && *error.message != '\0') return error.message;
  if (error.name != nullptr) return error.name;
  return os_cause(-r);
}

struct answer {
  std::string text;    // CanX's word, or empty when the call failed
  std::string reason;  // why it failed
};

/// Calls method with the arguments "b false" where with_flag; the reply's
/// string (for CanX), or why it failed.
answer call(sd_bus* bus, const char* method, bool with_flag, std::uint64_t timeout_usec) {
  sd_bus_message* raw = nullptr;
  if (const int r = bus_calls->new_method_call(bus, &raw, logind_name, logind_path,
                                               manager_interface, method);
      r < 0)
    return {{}, os_cause(-r)};
  const message_ptr request(raw);
  if (with_flag)
    if (const int r = bus_calls->append(raw, "b", 0); r < 0) return {{}, os_cause(-r)};
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const std::unique_ptr<sd_bus_error, error_freer> freed(&error);
  sd_bus_message* reply = nullptr;
  const int r = bus_calls->call(bus, raw, timeout_usec, &error, &reply);
  const message_ptr held(reply);
  if (r < 0) return {{}, failure(error, r)};
  if (with_flag) return {"done", {}};
  const char* text = nullptr;
  if (bus_calls->read(reply, "s", &text) < 0 || text == nullptr)
    return {{}, "logind's answer to " + std::string(method) + " is not a string"};
  return {text, {}};
}

}  // namespace

std::optional<action> first_available(action named) {
  bus_calls = sd_bus_library();
  if (bus_calls == nullptr) return std::nullopt;
  sd_bus* raw = nullptr;
  if (bus_calls->open_system(&raw) < 0) return std::nullopt;
  const bus_ptr bus(raw);
  for (const action a : actions_tried(named))
    if (call(raw, names_of(a).can_method, false, ask_timeout_usec).text == "yes"sv) return a;
  return std::nullopt;
}

act_result take_action(action named) {
  bus_calls = sd_bus_library();
  if (bus_calls == nullptr) return {std::nullopt, "libsystemd could not be loaded"};
  sd_bus* raw = nullptr;
  if (bus_calls->open_system(&raw) < 0) return {std::nullopt, "no system bus"};
  const bus_ptr bus(raw);
  std::string first_reason;
  for (const action a : actions_tried(named)) {
    const answer can = call(raw, names_of(a).can_method, false, ask_timeout_usec);
    if (can.reason == no_logind) return {std::nullopt, can.reason};
    if (first_reason.empty()) first_reason = can.reason;
    if (can.text != "yes"sv) continue;
    const answer done = call(raw, names_of(a).method, true, act_timeout_usec);
    if (done.reason.empty()) return {a, {}};
    if (first_reason.empty()) first_reason = done.reason;
  }
  return {std::nullopt, first_reason.empty() ? std::string(nothing_available) : first_reason};
}
