/*
 * Sets up the process's standard descriptors and signals, and ends the process with a report when
 * something fails. start_up has to run before other code opens descriptors, or a gap among 0-2
 * could already be taken. fatal gathers its report in one string, sends it through write_error,
 * then adds a backtrace or a hint, as the environment says.
 */
#include "frame.hpp"

#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

constexpr int standard_descriptors = 3;
constexpr char backtrace_variable[] = "QIRSA_BACKTRACE";
constexpr std::string_view backtrace_note =
    "note: run with QIRSA_BACKTRACE=1 to display a backtrace\n";

/// Fills the lowest free descriptor, the gap being repaired, with /dev/null.
void reopen_on_dev_null() {
  if (::open("/dev/null", O_RDWR) == -1) std::abort();
}

/// Asks poll which of 0-2 are invalid; false when poll cannot say.
bool repair_by_poll() {
  // No events are asked for, since poll reports POLLNVAL regardless; the timeout of 0 makes it
  // return at once.
  pollfd fds[standard_descriptors] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  int ready;
  do ready = ::poll(fds, standard_descriptors, 0);
  while (ready == -1 && errno == EINTR);
  if (ready == -1) {
    // These errors leave the question open, so start_up falls back to asking fcntl about each
    // descriptor.
    if (errno == EINVAL || errno == EAGAIN || errno == ENOMEM) return false;
    std::abort();
  }
  // Ascending order matters: with 0 and 2 closed, the first open lands on 0 and the second on 2.
  for (const pollfd& fd : fds)
    if (fd.revents & POLLNVAL) reopen_on_dev_null();
  return true;
}

void repair_by_fcntl() {
  for (int fd = 0; fd < standard_descriptors; ++fd)
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) reopen_on_dev_null();
}

}  // namespace

void write_error(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (written > 0) {
      // A write may take only part of the bytes; the loop goes on with the rest.
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0 || errno != EINTR) {
      return;
    }
  }
}

namespace {

bool backtrace_wanted() {
  const char* value = std::getenv(backtrace_variable);
  // Unset, empty and "0" all mean no; other values mean yes.
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

void write_backtrace() {
  constexpr int most_frames = 64;
  void* frames[most_frames];
  const int count = ::backtrace(frames, most_frames);
  write_error("stack backtrace:\n");
  ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
}

}  // namespace

void start_up() {
  if (!repair_by_poll()) repair_by_fcntl();
  if (::signal(SIGPIPE, SIG_IGN) == SIG_ERR) std::abort();
  if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR) std::abort();
}

// Leaves through _exit, so atexit handlers do not run and buffered stdio output is not flushed.
void fatal(std::string_view message, std::optional<std::string_view> cause,
           std::source_location at) {
  std::string report = "thread 'main' panicked at ";
  report += at.file_name();
  report += ':' + std::to_string(at.line()) + ':' + std::to_string(at.column()) + ":\n";
  report += message;
  if (cause) report.append(": ").append(*cause);
  report += '\n';
  write_error(report);
  if (backtrace_wanted()) {
    write_backtrace();
  } else {
    write_error(backtrace_note);
  }
  ::_exit(101);
}
