// The naming helper, installed as libexec/qirsa/naming/notify-send and put first
// on qirsa's PATH by its unit: qirsa's call for a device's battery gets the
// device's name as its body, and every call goes on to the real notify-send,
// the first on PATH after this one. Any fault in reading the name gives the
// plain call, never a failure of the notice.
#include <fcntl.h>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cause.hpp"
#include "device_name.hpp"
#include "frame.hpp"
#include "named_call.hpp"
#include "power_supply.hpp"
#include "search_path.hpp"
#include "small_file.hpp"
#include "utf8.hpp"

namespace {

constexpr char program[] = "notify-send";
constexpr std::string_view device_scope = "Device";
/// More than any name a device sends; what lies beyond is not read.
constexpr std::size_t longest_read = 4096;
constexpr int not_found_status = 127;

bool is_device(std::string_view battery) {
  const auto scope = read_at_most(attribute_path(battery, "scope"), longest_read);
  return scope && is_valid_utf8(*scope) && trim_white_space(*scope) == device_scope;
}

/// The body naming the device whose battery qirsa watches, or empty.
std::string device_body() {
  const char* battery = std::getenv("QIRSA_BATTERY");
  if (battery == nullptr || *battery == '\0' || !is_device(battery)) return {};
  const auto name = read_at_most(attribute_path(battery, "model_name"), longest_read);
  return name ? device_name_body(*name) : std::string();
}

std::optional<struct stat> file_status(const char* path) {
  struct stat status;
  if (path == nullptr || ::stat(path, &status) != 0) return std::nullopt;
  return status;
}

/// This program's own file; the name it was started by where /proc is not there.
std::optional<struct stat> own_file() {
  if (auto own = file_status("/proc/self/exe")) return own;
  return file_status(reinterpret_cast<const char*>(::getauxval(AT_EXECFN)));
}

bool is_same_file(const std::optional<struct stat>& file, const struct stat& own) {
  return file && file->st_dev == own.st_dev && file->st_ino == own.st_ino;
}

/// Execs the first notify-send on PATH after this program's own entry, or,
/// where this program is not on PATH, the first one; returns the last exec's
/// error when none could be started. A copy of this program met there
/// searches after its own entry in turn, so that two installs on one PATH
/// cannot hand a call back and forth.
int exec_real(char** call, const struct stat& own) {
  const char* path = std::getenv("PATH");
  std::vector<std::string> before_own;
  bool past_own = false;
  int last_error = ENOENT;
  for (const std::string_view entry : path_entries(path ? path : default_search_path)) {
    if (!entry.starts_with('/')) continue;
    std::string file = std::string(entry).append("/").append(program);
    const auto status = file_status(file.c_str());
    if (!status) continue;
    if (is_same_file(status, own)) {
      past_own = true;
      before_own.clear();
    } else if (!past_own) {
      before_own.push_back(std::move(file));
    } else {
      ::execv(file.c_str(), call);
      last_error = errno;
    }
  }
  for (const std::string& file : before_own) {
    ::execv(file.c_str(), call);
    last_error = errno;
  }
  return last_error;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argc > 1 ? argv + 1 : argv + argc, argv + argc);
  if (is_qirsa_call(arguments)) {
    if (const std::string body = device_body(); !body.empty())
      arguments = named_call(arguments, body);
  }
  std::vector<char*> call{argc > 0 ? argv[0] : const_cast<char*>(program)};
  for (std::string& argument : arguments) call.push_back(argument.data());
  call.push_back(nullptr);

  // Without its own file known it cannot tell itself from the real one.
  const std::optional<struct stat> own = own_file();
  const int error = own ? exec_real(call.data(), *own) : ENOENT;
  write_error("qirsa's naming helper: no notify-send on PATH after its own: " + os_cause(error) +
              "\n");
  return not_found_status;
}
