// Starts notify-send without waiting, and keeps count of those not collected.
#include "sender.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <source_location>
#include <utility>

#include "frame.hpp"
#include "messages.hpp"

namespace {

constexpr char notifier[] = "notify-send";

using urgency = std::pair<std::string_view, std::string_view>;  // level letter, name
constexpr urgency urgencies[] = {{"l", "low"}, {"n", "normal"}, {"c", "critical"}};

/// Notifiers started and not yet collected.
int outstanding_notifiers = 0;

std::string_view urgency_name(std::string_view level) {
  const auto* found = std::ranges::find(urgencies, level, &urgency::first);
  return found == std::end(urgencies) ? std::string_view() : found->second;
}

void check_spawn(int error, std::source_location at = std::source_location::current()) {
  if (error != 0) fatal(could_not_send_notification, os_cause(error), at);
}

}  // namespace

std::array<std::string, 6> notify_arguments(std::string_view level, std::uint8_t capacity) {
  return {"--app-name=qirsa",
          "--category=device",
          "--icon=battery-low-symbolic",
          "-u",
          std::string(urgency_name(level)),
          "Remaining battery capacity: " + std::to_string(capacity)};
}

namespace {

/// Starts the notifier with argv (its name first, a null last), unwaited.
void spawn_notifier(char* const argv[]) {
  // Ignored signals would survive the exec; the notifier gets the defaults.
  sigset_t ignored;
  ::sigemptyset(&ignored);
  ::sigaddset(&ignored, SIGPIPE);
  ::sigaddset(&ignored, SIGXFSZ);
  posix_spawnattr_t attributes;
  check_spawn(::posix_spawnattr_init(&attributes));
  check_spawn(::posix_spawnattr_setsigdefault(&attributes, &ignored));
  check_spawn(::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF));
  pid_t pid;
  const int error = ::posix_spawnp(&pid, notifier, nullptr, &attributes, argv, environ);
  ::posix_spawnattr_destroy(&attributes);
  check_spawn(error);
  ++outstanding_notifiers;
}

}  // namespace

void notify(std::string_view level, std::uint8_t capacity) {
  std::array<std::string, 6> arguments = notify_arguments(level, capacity);
  std::array<char*, arguments.size() + 2> argv{};
  argv.front() = const_cast<char*>(notifier);
  std::ranges::transform(arguments, argv.begin() + 1, [](std::string& a) { return a.data(); });
  spawn_notifier(argv.data());
}

void notify_with(const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(notifier)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  spawn_notifier(argv.data());
}

void reap_notifiers() {
  while (outstanding_notifiers > 0) {
    const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
    if (pid > 0) {
      --outstanding_notifiers;
      continue;
    }
    if (pid == -1 && errno == EINTR) continue;
    // ECHILD: they were collected for us, as when SIGCHLD is ignored.
    if (pid == -1 && errno == ECHILD) outstanding_notifiers = 0;
    return;
  }
}

int notifiers_alive() {
  return outstanding_notifiers;
}
