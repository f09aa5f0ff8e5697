#include "notices.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "cause.hpp"
#include "frame.hpp"
#include "number.hpp"

namespace {

constexpr char notifier[] = "notify-send";

int outstanding = 0;
int id_pipe = -1;  // read end of the last -p notice's output
std::optional<std::uint32_t> last_id;

void report(int error) {
  write_error("watch-power: could not start notify-send: " + os_cause(error) + "\n");
}

/// Starts the notifier with argv, its standard output to out_fd (-1: ours).
void spawn(char* const argv[], int out_fd) {
  // Ignored signals would survive the exec; the notifier gets the defaults.
  sigset_t ignored;
  ::sigemptyset(&ignored);
  ::sigaddset(&ignored, SIGPIPE);
  ::sigaddset(&ignored, SIGXFSZ);
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  if (const int e = ::posix_spawnattr_init(&attributes); e != 0) return report(e);
  if (const int e = ::posix_spawn_file_actions_init(&actions); e != 0) {
    ::posix_spawnattr_destroy(&attributes);
    return report(e);
  }
  int e = ::posix_spawnattr_setsigdefault(&attributes, &ignored);
  if (e == 0) e = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  if (e == 0 && out_fd >= 0) e = ::posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  pid_t pid;
  if (e == 0) e = ::posix_spawnp(&pid, notifier, &actions, &attributes, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (e != 0) return report(e);
  ++outstanding;
}

void forget_id() {
  if (id_pipe >= 0) ::close(id_pipe);
  id_pipe = -1;
  last_id.reset();
}

}  // namespace

void send_notice(const std::vector<std::string>& arguments, bool want_id) {
  std::vector<char*> argv{const_cast<char*>(notifier)};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  if (!want_id) return spawn(argv.data(), -1);
  forget_id();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == -1) return spawn(argv.data(), -1);
  spawn(argv.data(), ends[1]);
  ::close(ends[1]);
  id_pipe = ends[0];
}

std::optional<std::uint32_t> notice_id() {
  if (last_id || id_pipe < 0) return last_id;
  char text[32];
  ssize_t got;
  do got = ::read(id_pipe, text, sizeof text);
  while (got == -1 && errno == EINTR);
  if (got == -1) return std::nullopt;  // not printed yet
  std::string_view digits(text, static_cast<std::size_t>(got));
  while (!digits.empty() && (digits.back() == '\n' || digits.back() == ' '))
    digits.remove_suffix(1);
  const auto parsed = parse_number<std::uint32_t>(digits);
  if (const auto* id = std::get_if<std::uint32_t>(&parsed)) last_id = *id;
  ::close(id_pipe);
  id_pipe = -1;
  return last_id;
}

void reap_notices() {
  while (outstanding > 0) {
    const pid_t pid = ::waitpid(-1, nullptr, WNOHANG);
    if (pid > 0) {
      --outstanding;
      continue;
    }
    if (pid == -1 && errno == EINTR) continue;
    // ECHILD: they were collected for us, as when SIGCHLD is ignored.
    if (pid == -1 && errno == ECHILD) outstanding = 0;
    return;
  }
}
