#include "notices.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "number.hpp"
#include "sender.hpp"

namespace {

int id_pipe = -1;  // read end of the last -p notice's output
std::optional<std::uint32_t> last_id;

constexpr notifier_options reported{spawn_failure::reported, "watch-power", -1};

/// A notice that takes another's place must reach the server after it:
/// waits, a little at most, for the notifiers already started to end.
/// Notices follow each other closely only as the machine acts (a fallback,
/// then nothing left), when the loop is waiting on logind anyway.
void settle_notifiers() {
  constexpr int most_waits = 200;  // of 10 ms: 2 s
  for (int wait = 0; wait < most_waits; ++wait) {
    reap_notifiers();
    if (notifiers_alive() == 0) return;
    timespec pause{0, 10'000'000};
    while (::nanosleep(&pause, &pause) == -1 && errno == EINTR) {
    }
  }
}

void forget_id() {
  if (id_pipe >= 0) ::close(id_pipe);
  id_pipe = -1;
  last_id.reset();
}

}  // namespace

void send_notice(const std::vector<std::string>& arguments, bool want_id) {
  settle_notifiers();
  if (!want_id) return notify_with(arguments, reported);
  forget_id();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == -1) return notify_with(arguments, reported);
  notifier_options to_pipe = reported;
  to_pipe.output = ends[1];
  notify_with(arguments, to_pipe);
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
