/*
 * Opens a netlink socket for kernel uevents and empties it on request. drain_uevents() passes each
 * message to uevent_meaning() and keeps the strongest answer through most(), so a burst of
 * messages gives one result. It expects the descriptor open_uevents() returned, not its -1.
 */
#include "uevents.hpp"

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "frame.hpp"

namespace {

/// The kernel's group; udev's own re-broadcast is group 2.
constexpr unsigned kernel_group = 1;
/// A uevent's text is at most 2 KiB in the kernel (UEVENT_BUFFER_SIZE).
constexpr std::size_t longest_message = 8192;

// Relies on the enumerators' order in uevent_news: none, changed, added.
uevent_news most(uevent_news a, uevent_news b) {
  return static_cast<int>(a) > static_cast<int>(b) ? a : b;
}

}  // namespace

int open_uevents() {
  const int fd =
      ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
  if (fd == -1) {
    write_error("watch-power: no uevents, going by the polls alone\n");
    return -1;
  }
  sockaddr_nl address{};
  address.nl_family = AF_NETLINK;
  address.nl_groups = kernel_group;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == -1) {
    ::close(fd);
    write_error("watch-power: no uevents, going by the polls alone\n");
    return -1;
  }
  return fd;
}

uevent_news drain_uevents(int socket) {
  uevent_news news = uevent_news::none;
  char buffer[longest_message];
  for (;;) {
    const ssize_t got = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (got >= 0) {
      news = most(news, uevent_meaning(std::string_view(buffer, static_cast<std::size_t>(got))));
    } else if (errno == ENOBUFS) {
      // The loop goes on, since messages may still be queued after an overrun.
      news = uevent_news::added;
    } else if (errno != EINTR) {
      // Any other error ends the loop as well, with the news gathered so far.
      return news;  // EAGAIN: all read
    }
  }
}
