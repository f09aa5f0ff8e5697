#include "logind.hpp"

#include <time.h>

#include <cstdint>
#include <optional>
#include <utility>

#include "cause.hpp"
#include "number.hpp"
#include "resume_text.hpp"
#include "sd_bus_library.hpp"

namespace {

using namespace std::string_view_literals;

constexpr char logind_name[] = "org.freedesktop.login1";
constexpr char logind_path[] = "/org/freedesktop/login1";
constexpr char manager_interface[] = "org.freedesktop.login1.Manager";
constexpr std::string_view no_logind = "no logind on the system bus";
constexpr char systemd_name[] = "org.freedesktop.systemd1";
constexpr char systemd_path[] = "/org/freedesktop/systemd1";
constexpr char systemd_manager[] = "org.freedesktop.systemd1.Manager";
constexpr char unit_interface[] = "org.freedesktop.systemd1.Unit";
constexpr char service_interface[] = "org.freedesktop.systemd1.Service";
constexpr char properties_interface[] = "org.freedesktop.DBus.Properties";
constexpr char sleep_rule[] =
    "type='signal',sender='org.freedesktop.login1',path='/org/freedesktop/login1',"
    "interface='org.freedesktop.login1.Manager',member='PrepareForSleep'";

/// logind answers its questions at once, but for the first after a start,
/// which waits for polkit to start too: D-Bus's own 25 s. The action's reply
/// comes once the sleep is queued, after any delay inhibitor
/// (InhibitDelayMaxSec, 5 s).
constexpr std::uint64_t ask_timeout_usec = 25'000'000;
constexpr std::uint64_t act_timeout_usec = 30'000'000;
/// logind signals PrepareForSleep(true) as it queues the sleep, before any
/// delay; a sleep not begun by then never will be.
constexpr std::uint64_t begin_within_usec = 60'000'000;
/// From PrepareForSleep(true) to (false), on the monotonic clock, which
/// stands still while the machine sleeps: the freeze, the delay inhibitors
/// and, where it fails, an image written to a slow disk.
constexpr std::uint64_t back_within_usec = 300'000'000;

/// The loaded calls, set before any bus is opened.
const sd_bus_calls* bus_calls = nullptr;

struct message_releaser {
  void operator()(sd_bus_message* message) const { bus_calls->message_unref(message); }
};
struct error_freer {
  void operator()(sd_bus_error* error) const { bus_calls->error_free(error); }
};
using message_ptr = std::unique_ptr<sd_bus_message, message_releaser>;

std::uint64_t monotonic_usec() {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
         static_cast<std::uint64_t>(now.tv_nsec) / 1000;
}

/// What a failed call says, one line: logind's message, else the error's name.
std::string failure(const sd_bus_error& error, int r) {
  if (bus_calls->error_has_name(&error, "org.freedesktop.DBus.Error.ServiceUnknown") ||
      bus_calls->error_has_name(&error, "org.freedesktop.DBus.Error.NameHasNoOwner"))
    return std::string(no_logind);
  if (error.message != nullptr && *error.message != '\0') return error.message;
  if (error.name != nullptr) return error.name;
  return os_cause(-r);
}

struct reply {
  message_ptr message;  // null where the call failed
  std::string reason;
};

/// Where a method call goes.
struct request {
  const char* destination;
  const char* path;
  const char* interface;
  const char* method;
};

/// Sends the call with arguments of signature "", "b" (false), "s" or "ss".
reply call(sd_bus* bus, const request& q, std::string_view signature, const char* first = nullptr,
           const char* second = nullptr, std::uint64_t timeout_usec = ask_timeout_usec) {
  sd_bus_message* raw = nullptr;
  if (const int r =
          bus_calls->new_method_call(bus, &raw, q.destination, q.path, q.interface, q.method);
      r < 0)
    return {nullptr, os_cause(-r)};
  const message_ptr sent(raw);
  int r = 0;
  if (signature == "b"sv) r = bus_calls->append(raw, "b", 0);
  if (signature == "s"sv) r = bus_calls->append(raw, "s", first);
  if (signature == "ss"sv) r = bus_calls->append(raw, "ss", first, second);
  if (r < 0) return {nullptr, os_cause(-r)};
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const std::unique_ptr<sd_bus_error, error_freer> freed(&error);
  sd_bus_message* answer = nullptr;
  r = bus_calls->call(bus, raw, timeout_usec, &error, &answer);
  message_ptr held(answer);
  if (r < 0) return {nullptr, failure(error, r)};
  return {std::move(held), {}};
}

std::optional<std::string> read_string(sd_bus_message* m) {
  const char* text = nullptr;
  if (bus_calls->read(m, "s", &text) < 0 || text == nullptr) return std::nullopt;
  return std::string(text);
}

/// A property of type s or t, as its text or its number.
reply get_property(sd_bus* bus, const char* destination, const char* path, const char* interface,
                   const char* name) {
  return call(bus, {destination, path, properties_interface, "Get"}, "ss", interface, name);
}

std::optional<std::string> string_property(sd_bus* bus, const char* destination, const char* path,
                                           const char* interface, const char* name) {
  const reply got = get_property(bus, destination, path, interface, name);
  if (!got.message || bus_calls->enter_container(got.message.get(), 'v', "s") <= 0)
    return std::nullopt;
  return read_string(got.message.get());
}

std::optional<std::uint64_t> time_property(sd_bus* bus, const char* path, const char* name) {
  const reply got = get_property(bus, systemd_name, path, unit_interface, name);
  std::uint64_t value = 0;
  if (!got.message || bus_calls->enter_container(got.message.get(), 'v', "t") <= 0 ||
      bus_calls->read(got.message.get(), "t", &value) < 0)
    return std::nullopt;
  return value;
}

/// Why service's run since started_usec failed; empty where it did not
/// fail, did not run since, or cannot be told. systemd keeps a failed unit
/// loaded, with its result, until it is reset.
std::string failure_since(sd_bus* bus, std::string_view service, std::uint64_t started_usec) {
  const std::string name(service);
  const reply unit =
      call(bus, {systemd_name, systemd_path, systemd_manager, "GetUnit"}, "s", name.c_str());
  const char* path = nullptr;
  if (!unit.message || bus_calls->read(unit.message.get(), "o", &path) < 0 || path == nullptr)
    return {};
  const auto state = string_property(bus, systemd_name, path, unit_interface, "ActiveState");
  const auto left = time_property(bus, path, "InactiveExitTimestampMonotonic");
  if (state != "failed" || !left || *left < started_usec) return {};
  const auto result = string_property(bus, systemd_name, path, service_interface, "Result");
  return name + " failed (" + result.value_or("unknown") + ")";
}

/// logind's list of what an inhibitor holds back, "sleep:shutdown", as words.
std::string colons_to_blanks(std::string_view kinds) {
  std::string words(kinds);
  for (char& c : words)
    if (c == ':') c = ' ';
  return words;
}

enum class sleep_seen { ended, never_began, unknown };

/// Follows logind's PrepareForSleep: true as the sleep begins, false once
/// the machine is back or the sleep has failed.
sleep_seen follow_sleep(sd_bus* bus) {
  bool began = false;
  std::uint64_t deadline = monotonic_usec() + begin_within_usec;
  for (;;) {
    sd_bus_message* raw = nullptr;
    const int r = bus_calls->process(bus, &raw);
    if (r < 0) return sleep_seen::unknown;
    const message_ptr m(raw);
    int starting = 0;
    if (m && bus_calls->is_signal(raw, manager_interface, "PrepareForSleep") > 0 &&
        bus_calls->read(raw, "b", &starting) >= 0) {
      if (!starting) return sleep_seen::ended;
      began = true;
      deadline = monotonic_usec() + back_within_usec;
    }
    if (r > 0) continue;
    const std::uint64_t now = monotonic_usec();
    if (now >= deadline) return began ? sleep_seen::unknown : sleep_seen::never_began;
    if (bus_calls->wait(bus, deadline - now) < 0) return sleep_seen::unknown;
  }
}

}  // namespace

void bus_closer::operator()(sd_bus* bus) const {
  bus_calls->flush_close_unref(bus);
}

system_bus open_system_bus() {
  bus_calls = sd_bus_library();
  if (bus_calls == nullptr) return {nullptr, "libsystemd could not be loaded"};
  sd_bus* raw = nullptr;
  if (bus_calls->open_system(&raw) < 0) return {nullptr, "no system bus"};
  return {std::unique_ptr<sd_bus, bus_closer>(raw), {}};
}

can_answer ask_can(const system_bus& bus, action a) {
  if (!bus.bus) return {{}, bus.reason, true};
  const reply got = call(bus.bus.get(),
                         {logind_name, logind_path, manager_interface, names_of(a).can_method}, "");
  if (!got.message) return {{}, got.reason, got.reason == no_logind};
  const auto word = read_string(got.message.get());
  if (!word)
    return {{}, "logind's answer to " + std::string(names_of(a).can_method) + " is not a string"};
  return {*word, {}};
}

asked ask_for(const system_bus& bus, action a) {
  if (!bus.bus) return {false, bus.reason, 0, false};
  sd_bus* raw = bus.bus.get();
  const action_names& names = names_of(a);
  // Listening before the call, so that the sleep's beginning is not missed.
  const bool following = !names.service.empty() &&
                         bus_calls->add_match(raw, nullptr, sleep_rule, nullptr, nullptr) >= 0;
  const std::uint64_t at = monotonic_usec();
  const reply done = call(raw, {logind_name, logind_path, manager_interface, names.method}, "b",
                          nullptr, nullptr, act_timeout_usec);
  if (!done.message) return {false, done.reason, at, false};
  return {true, {}, at, following};
}

outcome follow(const system_bus& bus, action a, const asked& call) {
  if (!call.accepted) return {outcome_kind::refused, call.reason};
  if (!call.following) return {outcome_kind::happened, {}};
  sd_bus* raw = bus.bus.get();
  const sleep_seen seen = follow_sleep(raw);
  if (std::string why = failure_since(raw, names_of(a).service, call.at_usec); !why.empty())
    return {outcome_kind::not_happened, why};
  if (seen == sleep_seen::never_began)
    return {outcome_kind::not_happened, "logind did not begin the sleep"};
  return {outcome_kind::happened, {}};
}

std::vector<std::string> sleep_blockers(const system_bus& bus) {
  std::vector<std::string> found;
  if (!bus.bus) return found;
  const reply got =
      call(bus.bus.get(), {logind_name, logind_path, manager_interface, "ListInhibitors"}, "");
  sd_bus_message* m = got.message.get();
  if (!m || bus_calls->enter_container(m, 'a', "(ssssuu)") <= 0) return found;
  const char *what, *who, *why, *mode;
  std::uint32_t uid, pid;
  while (bus_calls->read(m, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) > 0) {
    if (mode != "block"sv || !has_word(colons_to_blanks(what), "sleep")) continue;
    std::string blocker(who);
    blocker.append(" (").append(why).append(")");
    found.push_back(std::move(blocker));
  }
  return found;
}

unsigned systemd_version(const system_bus& bus) {
  if (!bus.bus) return 0;
  const auto version =
      string_property(bus.bus.get(), systemd_name, systemd_path, systemd_manager, "Version");
  if (!version) return 0;
  std::string_view digits = *version;
  digits = digits.substr(0, digits.find_first_not_of("0123456789"));
  const auto parsed = parse_number<unsigned>(digits);
  const auto* number = std::get_if<unsigned>(&parsed);
  return number ? *number : 0;
}
