#include "reader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "frame.hpp"
#include "messages.hpp"
#include "utf8.hpp"

namespace {

/// A sysfs attribute is at most one page, 64 KiB on the largest pages; a
/// longer file (a link to /dev/zero, say) is no attribute and would otherwise
/// be read until memory runs out.
constexpr std::size_t longest_content = 64 * 1024;

/// Reads fd to its end. sysfs reports 4096 as the size of every attribute and
/// /proc reports 0, so the size is never asked for: only a read of 0 ends it.
std::string read_to_end(int fd) {
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return content;
    if (got > 0) {
      content.append(buffer, static_cast<std::size_t>(got));
      if (content.size() > longest_content) fatal(could_not_read_file, os_cause(EFBIG));
    } else if (errno != EINTR) {
      fatal(could_not_read_file, os_cause(errno));
    }
  }
}

}  // namespace

std::string read_file(const std::string& path) {
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd == -1 && errno == EINTR);
  if (fd == -1) fatal(could_not_open_file, os_cause(errno));
  const std::string content = read_to_end(fd);
  ::close(fd);
  if (!is_valid_utf8(content)) fatal(could_not_read_file, invalid_data_cause);
  return std::string(trim_white_space(content));
}
