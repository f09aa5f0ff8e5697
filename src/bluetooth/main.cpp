// watch-bluetooth: announces the falls of the batteries that only BlueZ
// knows (headphones, earbuds, BLE devices) through the same notices as
// qirsa. The entry: the command line, then the bus loop, which sleeps in
// the bus's poll until a message comes or a held notice may go.
#include <systemd/sd-bus.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bus.hpp"
#include "command_word.hpp"
#include "device_address.hpp"
#include "device_name.hpp"
#include "falls.hpp"
#include "frame.hpp"
#include "left_out.hpp"
#include "named_call.hpp"
#include "sender.hpp"
#include "threshold.hpp"

namespace {

constexpr std::string_view too_few_words =
    "Too few arguments, provide values with warning levels, such as l20 n10 c5";
constexpr std::string_view no_system_bus = "Couldn't connect to the system bus";
constexpr std::string_view lost_system_bus = "Lost the system bus";
constexpr char bus_driver[] = "org.freedesktop.DBus";

/// However the devices' readings come, this many notifiers alive at once at
/// most; a notice due meanwhile waits for one to end, looked at this often.
constexpr int most_notifiers_alive = 4;
constexpr std::uint64_t notifier_retry_usec = 200'000;

/// What the watcher knows.
struct watch {
  sd_bus* bus;
  level_table levels;
  reading_memory memory;
  std::string owner;  // the unique name owning org.bluez; empty while none does
};

std::string_view word_at(char** argv, int index) {
  if (const auto fault = word_fault(index, argv[index])) fatal(*fault);
  return argv[index];
}

/// The threshold words from index 1 on; for a repeated value the last wins.
level_table read_levels(int argc, char** argv) {
  level_table levels;
  for (int index = 1; index < argc; ++index) {
    const auto read = read_threshold(word_at(argv, index));
    if (const auto* fault = std::get_if<threshold_fault>(&read))
      fatal(fault->message, fault->cause);
    const auto& [value, level] = std::get<threshold>(read);
    levels.insert_or_assign(value, std::string(level));
  }
  return levels;
}

bus_ptr open_system_bus() {
  sd_bus* raw = nullptr;
  if (const int r = ::sd_bus_open_system(&raw); r < 0) fatal(no_system_bus, os_cause(-r));
  bus_ptr bus(raw);
  // No callback: each matching signal comes back from sd_bus_process.
  for (const std::string_view rule : match_rules())
    if (const int r = ::sd_bus_add_match(raw, nullptr, rule.data(), nullptr, nullptr); r < 0)
      fatal(no_system_bus, os_cause(-r));
  return bus;
}

/// The windows' clock: steady, so that setting the time of day moves none.
instant now() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(since).count();
}

/// qirsa's call, with the device's name as the body where it has one.
void announce(const watch& w, const notice& n) {
  if (const auto address = device_address(n.device); address && is_left_out(*address)) return;
  const auto plain = notify_arguments(n.level, n.reading);
  const std::vector<std::string> call(plain.begin(), plain.end());
  // A notice held past bluetoothd's going goes without the name.
  const std::string alias =
      w.owner.empty() ? std::string() : device_alias(w.bus, w.owner, n.device);
  const std::string body = device_name_body(alias);
  notify_with(body.empty() ? call : named_call(call, body));
}

/// Sends the held notices that may go, as far as notifiers are free.
void send_due(watch& w) {
  if (!next_due(w.memory)) return;
  const int room = most_notifiers_alive - notifiers_alive();
  if (room <= 0) return;
  for (const notice& n : take_due(w.memory, w.levels, now(), static_cast<std::size_t>(room)))
    announce(w, n);
}

/// How long the bus may be waited on: until the next held notice may go,
/// or for good while none is held, so that an idle watcher makes no call.
std::uint64_t wait_usec(const watch& w) {
  const auto due = next_due(w.memory);
  if (!due) return UINT64_MAX;
  if (const instant at = now(); *due > at) return *due - at;
  // Due already: waiting for a notifier to end, or due since send_due looked.
  return notifiers_alive() < most_notifiers_alive ? 0 : notifier_retry_usec;
}

void follow_owner(watch& w, std::string owner) {
  w.owner = std::move(owner);
  if (w.owner.empty()) return;
  for (const battery_reading& reading : managed_batteries(w.bus, w.owner))
    take_reading(w.memory, w.levels, reading.path, reading.percentage);
}

/// Acts on a signal of the bus driver or of org.bluez's current owner; a
/// signal sent straight to the watcher by anyone else passes every match
/// rule, so the sender decides.
void handle(watch& w, sd_bus_message* m) {
  std::uint8_t type = 0;
  if (::sd_bus_message_get_type(m, &type) < 0 || type != SD_BUS_MESSAGE_SIGNAL) return;
  const char* sender = ::sd_bus_message_get_sender(m);
  if (sender == nullptr) return;
  const std::string_view from = sender;
  if (from == bus_driver) {
    if (::sd_bus_message_is_signal(m, bus_driver, "NameOwnerChanged") <= 0) return;
    if (auto owner = new_bluez_owner(m)) follow_owner(w, std::move(*owner));
    return;
  }
  if (w.owner.empty() || from != w.owner) return;
  if (const auto reading = signalled_reading(m))
    take_reading(w.memory, w.levels, reading->path, reading->percentage);
}

[[noreturn]] void watch_bus(watch& w) {
  follow_owner(w, bluez_owner(w.bus));
  for (;;) {
    reap_notifiers();
    sd_bus_message* raw = nullptr;
    const int processed = ::sd_bus_process(w.bus, &raw);
    if (processed < 0) fatal(lost_system_bus, os_cause(-processed));
    const message_ptr message(raw);
    if (message) handle(w, message.get());
    send_due(w);
    if (processed > 0) continue;
    if (const int r = ::sd_bus_wait(w.bus, wait_usec(w)); r < 0)
      fatal(lost_system_bus, os_cause(-r));
  }
}

}  // namespace

int main(int argc, char** argv) {
  start_up();
  if (argc < 2) fatal(too_few_words);
  word_at(argv, 0);
  watch w{nullptr, read_levels(argc, argv), {}, {}};
  const bus_ptr bus = open_system_bus();
  w.bus = bus.get();
  watch_bus(w);
}
