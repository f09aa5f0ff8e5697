// watch-power: puts the machine down through logind before its batteries
// die, after a last chance to plug in. The entry: the command line, then the
// loop, which sleeps in ppoll on a boot-time timer and the kernel's uevents.
#include <poll.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "acting.hpp"
#include "cause.hpp"
#include "choice.hpp"
#include "command_word.hpp"
#include "decision.hpp"
#include "frame.hpp"
#include "logind.hpp"
#include "notice_text.hpp"
#include "notices.hpp"
#include "sender.hpp"
#include "settings.hpp"
#include "supplies.hpp"
#include "uevents.hpp"

namespace {

constexpr std::uint64_t nsec_per_sec = 1'000'000'000ULL;
/// A storm of uevents (a charger that flaps) costs at most a read this often.
constexpr std::uint64_t uevent_spacing_nsec = nsec_per_sec;
/// The boot-time clock ahead of the monotonic one by more than before: the
/// machine slept. Far above the clocks' reading jitter, far below any sleep.
constexpr std::uint64_t slept_nsec = nsec_per_sec / 2;
constexpr std::string_view no_timer = "Couldn't create the boot-time timer";
constexpr std::string_view no_wait = "Couldn't wait for the timer and the uevents";

std::uint64_t clock_nsec(clockid_t clock) {
  timespec now;
  ::clock_gettime(clock, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * nsec_per_sec +
         static_cast<std::uint64_t>(now.tv_nsec);
}

power_settings read_command_line(int argc, char** argv) {
  for (int index = 0; index < argc; ++index)
    if (const auto fault = word_fault(index, argv[index])) fatal(*fault);
  // One word more than wanted is enough to tell that there are too many.
  std::array<std::string_view, 5> words;
  const std::size_t given = std::min<std::size_t>(std::max(argc - 1, 0), words.size());
  for (std::size_t i = 0; i < given; ++i) words[i] = argv[i + 1];
  const auto read = read_settings(std::span(words.data(), given));
  if (const auto* fault = std::get_if<settings_fault>(&read)) fatal(fault->message, fault->cause);
  return std::get<power_settings>(read);
}

/// Everything the loop knows between wakes.
struct watch {
  power_settings settings{};
  supplies found;
  bool look_again = false;  // a supply came or went: find them before the next read
  decision_state state;
  std::optional<std::uint64_t> due;  // a reading the decision wants
  std::uint64_t last_read = 0;
  std::uint64_t next_poll = 0;
  bool uevent_pending = false;
  std::uint64_t slept_before = 0;  // boot-time minus monotonic at the last read
  std::uint8_t last_percent = 0;   // of the last-chance notice
  bool said_unrestorable = false;  // why it will not hibernate, said once
};

/// Looks for the supplies again; true where a system battery has come.
bool look_again(watch& w) {
  supplies found = find_supplies(power_supply_root);
  const bool arrived = gained_battery(w.found, found);
  w.found = std::move(found);
  w.look_again = false;
  return arrived;
}

/// One reading; arrived is set where a system battery came since the last.
/// While none is known, each reading looks for one: a battery's "add" can
/// come before it is whole, and only "change"s after.
pass read_now(watch& w, bool& arrived) {
  if (w.look_again || w.found.batteries.empty()) arrived = look_again(w);
  pass p = read_supplies(w.found);
  if (!p.vanished) return p;
  arrived = look_again(w) || arrived;
  return read_supplies(w.found);
}

decision_config config_of(const watch& w) {
  return {w.settings.floor, w.settings.grace_secs * nsec_per_sec};
}

/// The last chance: what will happen and when, then the grace from now.
void give_last_chance(watch& w, std::uint8_t now_percent) {
  w.last_percent = now_percent;
  const system_bus bus = open_system_bus();
  const resume_verdict restores = restores_now(bus);
  const choice c = choose(bus, w.settings.named, restores);
  // The notice names what will happen: hibernation falls to suspend where
  // there is no swap, or nothing would restore the image.
  const action coming = c.chosen.value_or(w.settings.named);
  for (const passed_over& p : c.passed) {
    if (p.cause != passed_for::unrestorable || w.said_unrestorable) continue;
    write_error("watch-power: not hibernating: " + p.why + "\n");
    w.said_unrestorable = true;
  }
  write_error("watch-power: battery at " + std::to_string(now_percent) +
              " %: " + std::string(names_of(coming).doing) + " in " +
              std::to_string(w.settings.grace_secs) + " s\n");
  send_notice(last_chance_notice(now_percent, coming, w.settings.grace_secs), true);
  const step s = grace_begins(config_of(w), clock_nsec(CLOCK_BOOTTIME));
  w.state = s.next;
  w.due = s.due;
}

void apply(watch& w, effect what, const reading& r) {
  const std::uint8_t now_percent = r.kind == reading_kind::on_battery ? percent(r.charge) : 0;
  switch (what) {
    case effect::none:
      return;
    case effect::last_chance:
      return give_last_chance(w, now_percent);
    case effect::plugged_in:
      write_error("watch-power: charger plugged in: staying on\n");
      return send_notice(plugged_in_notice(w.last_percent, notice_id()), false);
    case effect::rose:
      write_error("watch-power: battery above the floor: staying on\n");
      return send_notice(rose_notice(now_percent, notice_id()), false);
    case effect::withheld:
      write_error("watch-power: not acting: the batteries could not be read at the grace's end\n");
      return;
    case effect::act:
      w.last_percent = now_percent;
      return act_at_floor(w.settings.named, now_percent);
  }
}

void take_reading(watch& w) {
  const std::uint64_t now = clock_nsec(CLOCK_BOOTTIME);
  const std::uint64_t slept = now - std::min(now, clock_nsec(CLOCK_MONOTONIC));
  const bool resumed = slept > w.slept_before + slept_nsec;
  w.slept_before = slept;
  bool arrived = false;
  const pass p = read_now(w, arrived);
  const step s = decide(config_of(w), w.state, p.read, now, resumed || arrived);
  w.state = s.next;
  w.due = s.due;
  w.last_read = now;
  w.next_poll = now + w.settings.interval_secs * nsec_per_sec;
  w.uevent_pending = false;
  apply(w, s.what, p.read);
}

/// When the next reading falls due: the poll, the decision's, a uevent's.
std::uint64_t next_wake(const watch& w) {
  std::uint64_t wake = w.next_poll;
  if (w.due) wake = std::min(wake, *w.due);
  if (w.uevent_pending) wake = std::min(wake, w.last_read + uevent_spacing_nsec);
  return wake;
}

bool reading_due(const watch& w, std::uint64_t now) {
  return now >= next_wake(w);
}

void arm(int timer, std::uint64_t at) {
  itimerspec when{};
  when.it_value.tv_sec = static_cast<time_t>(at / nsec_per_sec);
  when.it_value.tv_nsec = static_cast<long>(at % nsec_per_sec);
  // 0 would disarm: the boot-time clock is past 0 anyway, so one nanosecond fires at once.
  if (at == 0) when.it_value.tv_nsec = 1;
  if (::timerfd_settime(timer, TFD_TIMER_ABSTIME, &when, nullptr) == -1)
    fatal(no_timer, os_cause(errno));
}

/// Sleeps until the timer fires or a uevent comes, and takes in the uevents.
void wait_for_wake(watch& w, int timer, int uevents) {
  std::array<pollfd, 2> fds{{{timer, POLLIN, 0}, {uevents, POLLIN, 0}}};
  const nfds_t count = uevents >= 0 ? 2 : 1;
  if (::ppoll(fds.data(), count, nullptr, nullptr) == -1) {
    if (errno == EINTR) return;
    fatal(no_wait, os_cause(errno));
  }
  if (count < 2 || !(fds[1].revents & POLLIN)) return;
  const uevent_news news = drain_uevents(uevents);
  if (news == uevent_news::none) return;
  w.uevent_pending = true;
  if (news == uevent_news::added) w.look_again = true;
}

[[noreturn]] void watch_power(watch& w, int timer, int uevents) {
  take_reading(w);
  for (;;) {
    reap_notifiers();
    if (reading_due(w, clock_nsec(CLOCK_BOOTTIME))) take_reading(w);
    arm(timer, next_wake(w));
    wait_for_wake(w, timer, uevents);
  }
}

}  // namespace

int main(int argc, char** argv) {
  start_up();
  watch w;
  w.settings = read_command_line(argc, argv);
  // Open before looking, so that no supply that comes in between is missed.
  const int uevents = open_uevents();
  w.found = find_supplies(power_supply_root);
  if (w.found.batteries.empty()) return 0;
  const int timer = ::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
  if (timer == -1) fatal(no_timer, os_cause(errno));
  const std::uint64_t now = clock_nsec(CLOCK_BOOTTIME);
  w.slept_before = now - std::min(now, clock_nsec(CLOCK_MONOTONIC));
  watch_power(w, timer, uevents);
}
