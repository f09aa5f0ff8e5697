// Sends a storm of uevents, as the kernel words a power supply's change, to
// the kernel's uevent group of this network namespace: COUNT messages about
// NAME, one each SPACING milliseconds. Only root of the namespace's owner
// may send there, which a test's own namespaces give it.
//   uevent-storm NAME COUNT SPACING
#include <linux/netlink.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string change_message(const std::string& name, long sequence) {
  const std::string path = "/devices/platform/storm/power_supply/" + name;
  std::string message = "change@" + path;
  for (const std::string& field :
       {std::string("ACTION=change"), "DEVPATH=" + path, std::string("SUBSYSTEM=power_supply"),
        "POWER_SUPPLY_NAME=" + name, "SEQNUM=" + std::to_string(sequence)}) {
    message.push_back('\0');
    message += field;
  }
  message.push_back('\0');
  return message;
}

bool send_to_group(int fd, const std::string& message) {
  sockaddr_nl group{};
  group.nl_family = AF_NETLINK;
  group.nl_groups = 1;
  return ::sendto(fd, message.data(), message.size(), 0, reinterpret_cast<sockaddr*>(&group),
                  sizeof group) == static_cast<ssize_t>(message.size());
}

void pause_for(long milliseconds) {
  timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
  while (::nanosleep(&pause, &pause) == -1 && errno == EINTR) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: uevent-storm NAME COUNT SPACING\n");
    return 2;
  }
  const std::string name = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  const long spacing = std::strtol(argv[3], nullptr, 10);
  const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
  if (fd == -1) {
    std::fprintf(stderr, "uevent-storm: no uevent socket: %s\n", std::strerror(errno));
    return 1;
  }
  for (long sent = 0; sent < count; ++sent) {
    if (!send_to_group(fd, change_message(name, sent + 1))) {
      std::fprintf(stderr, "uevent-storm: could not send: %s\n", std::strerror(errno));
      return 1;
    }
    pause_for(spacing);
  }
  ::close(fd);
  return 0;
}
