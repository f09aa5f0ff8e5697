// The entry of start-batteries, which qirsa-batteries.service runs at the
// session's start: it starts the qirsa@NAME.service of every power supply
// that has a capacity, with one systemctl call.
//   start-batteries [DIRECTORY]
// DIRECTORY holds the power supplies; /sys/class/power_supply by default.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "frame.hpp"
#include "instance.hpp"

namespace {

constexpr std::string_view usage = "Usage: start-batteries [DIRECTORY]";
constexpr std::string_view could_not_list = "Couldn't list the power supplies";
constexpr std::string_view could_not_start_systemctl = "Couldn't start systemctl";

/// Owns an open directory stream.
struct directory {
  DIR* stream;
  explicit directory(const std::string& path) : stream(::opendir(path.c_str())) {}
  ~directory() {
    if (stream != nullptr) ::closedir(stream);
  }
  directory(const directory&) = delete;
  directory& operator=(const directory&) = delete;
};

/// The names under path that can be instances and have a capacity, sorted.
std::vector<std::string> batteries_in(const std::string& path) {
  const directory listing(path);
  if (listing.stream == nullptr) fatal(could_not_list, os_cause(errno));
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(listing.stream)) {
    const std::string name = entry->d_name;
    if (is_instance_name(name) && name != "." && name != ".." &&
        ::faccessat(::dirfd(listing.stream), (name + "/capacity").c_str(), F_OK, 0) == 0)
      names.push_back(name);
    errno = 0;
  }
  if (errno != 0) fatal(could_not_list, os_cause(errno));
  std::ranges::sort(names);
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  start_up();
  if (argc > 2) fatal(usage);
  const std::vector<std::string> names =
      batteries_in(argc == 2 ? argv[1] : "/sys/class/power_supply");
  if (names.empty()) return 0;
  std::vector<std::string> arguments = start_arguments(names);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  ::execvp(pointers.front(), pointers.data());
  fatal(could_not_start_systemctl, os_cause(errno));
}
