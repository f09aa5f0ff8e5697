/*
 * Reads the start of a file into a buffer of the full size allowed, turning a failed open or read
 * into an empty optional.
 */
#include "small_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

std::optional<std::string> read_at_most(const std::string& path, std::size_t most) {
  int fd;
  do fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  while (fd == -1 && errno == EINTR);
  if (fd == -1) return std::nullopt;
  std::string content(most, '\0');
  std::size_t got = 0;
  // One read may return less than asked, so reading goes on until the buffer is full or the file
  // ends.
  while (got < most) {
    const ssize_t n = ::read(fd, content.data() + got, most - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  content.resize(got);
  return content;
}
