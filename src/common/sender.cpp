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

/// Whether the spawn's step went; where it did not, the end of the program
/// or a line on standard error, as options say.
bool check_spawn(int error, const notifier_options& options,
                 std::source_location at = std::source_location::current()) {
  if (error == 0) return true;
  if (options.failure == spawn_failure::ends)
    fatal(could_not_send_notification, os_cause(error), at);
  write_error(std::string(options.program) + ": could not start notify-send: " + os_cause(error) +
              "\n");
  return false;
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

/// The child's standard output on options.output, where one is given; the
/// actions are made only then, so that a plain notice spawns as it always has.
bool redirect(posix_spawn_file_actions_t& actions, const notifier_options& options) {
  if (!check_spawn(::posix_spawn_file_actions_init(&actions), options)) return false;
  if (check_spawn(::posix_spawn_file_actions_adddup2(&actions, options.output, 1), options))
    return true;
  ::posix_spawn_file_actions_destroy(&actions);
  return false;
}

/// Starts the notifier with argv (its name first, a null last), unwaited.
void spawn_notifier(char* const argv[], const notifier_options& options) {
  // Ignored signals would survive the exec; the notifier gets the defaults.
  sigset_t ignored;
  ::sigemptyset(&ignored);
  ::sigaddset(&ignored, SIGPIPE);
  ::sigaddset(&ignored, SIGXFSZ);
  posix_spawnattr_t attributes;
  if (!check_spawn(::posix_spawnattr_init(&attributes), options)) return;
  int error = ::posix_spawnattr_setsigdefault(&attributes, &ignored);
  if (error == 0) error = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  const bool redirected = error == 0 && options.output >= 0;
  if (redirected && !redirect(actions, options)) {
    ::posix_spawnattr_destroy(&attributes);
    return;
  }
  pid_t pid;
  if (error == 0)
    error =
        ::posix_spawnp(&pid, notifier, redirected ? &actions : nullptr, &attributes, argv, environ);
  if (redirected) ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (check_spawn(error, options)) ++outstanding_notifiers;
}

}  // namespace

void notify(std::string_view level, std::uint8_t capacity) {
  std::array<std::string, 6> arguments = notify_arguments(level, capacity);
  std::array<char*, arguments.size() + 2> argv{};
  argv.front() = const_cast<char*>(notifier);
  std::ranges::transform(arguments, argv.begin() + 1, [](std::string& a) { return a.data(); });
  spawn_notifier(argv.data(), {});
}

void notify_with(const std::vector<std::string>& arguments, const notifier_options& options) {
  std::vector<char*> argv{const_cast<char*>(notifier)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  spawn_notifier(argv.data(), options);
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
