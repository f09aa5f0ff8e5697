// The naming helper's pre-step, installed as libexec/qirsa/naming-path and run by
// qirsa's unit before qirsa starts:
//   naming-path NAMING-DIR FILE
// writes FILE for the unit's EnvironmentFile=: PATH with NAMING-DIR first
// where a real notify-send is on PATH, else nothing, so that qirsa keeps its
// own PATH and its own report when notify-send is missing.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cause.hpp"
#include "frame.hpp"
#include "search_path.hpp"

namespace {

constexpr std::string_view program = "notify-send";
constexpr mode_t private_directory = 0700;

bool is_executable_file(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

bool has_notifier(const std::vector<std::string_view>& entries) {
  for (const std::string_view entry : entries)
    if (entry.starts_with('/') &&
        is_executable_file(std::string(entry).append("/").append(program)))
      return true;
  return false;
}

/// Writes all of text to fd; false, with errno set, when it cannot.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written > 0) {
      text.remove_prefix(static_cast<std::size_t>(written));
    } else if (written == 0 || errno != EINTR) {
      if (written == 0) errno = EIO;
      return false;
    }
  }
  return true;
}

/// Why a step failed: what it did, and the system's error.
std::string failure(std::string_view step, const std::string& path) {
  return std::string(step) + " " + path + ": " + os_cause(errno);
}

/// Replaces file's content with text in one step, as systemd reads it:
/// written beside it, then renamed over it. Its directory is made, private,
/// where missing. The reason when it cannot.
std::optional<std::string> replace_file(const std::string& file, std::string_view text) {
  const std::size_t slash = file.rfind('/');
  if (slash != std::string::npos) {
    const std::string directory = file.substr(0, slash + 1);
    if (::mkdir(directory.c_str(), private_directory) != 0 && errno != EEXIST)
      return failure("Couldn't make the directory", directory);
  }
  std::string aside = file + ".XXXXXX";
  const int fd = ::mkostemp(aside.data(), O_CLOEXEC);
  if (fd == -1) return failure("Couldn't create", aside);
  std::optional<std::string> fault;
  if (!write_all(fd, text)) fault = failure("Couldn't write", aside);
  if (::close(fd) != 0 && !fault) fault = failure("Couldn't write", aside);
  if (!fault && ::rename(aside.c_str(), file.c_str()) != 0)
    fault = failure("Couldn't replace", file);
  if (fault) ::unlink(aside.c_str());
  return fault;
}

void report(std::string_view text) {
  write_error("naming-path: " + std::string(text) + "\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    report("usage: naming-path NAMING-DIR FILE");
    return 2;
  }
  const std::string_view naming_dir = argv[1];
  const std::string file = argv[2];
  const char* path = std::getenv("PATH");
  // The unit clears FILE before this runs, but a PATH handed on from a
  // process that had it may hold the naming directory already: dropped
  // wherever it stands, so that PATH never grows.
  const std::vector<std::string_view> rest =
      entries_without(path ? path : default_search_path, naming_dir);
  const std::string content =
      has_notifier(rest) ? environment_line(naming_dir, rest).value_or("") : "";
  if (const auto fault = replace_file(file, content)) {
    report(*fault);
    return 1;
  }
  return 0;
}
