// A preloaded library that shows a program the test's own machine files in
// place of the host's: the kernel's command line, the swap and memory
// figures, the initramfs builders and their configuration, the images in
// /boot and EFI's directory, each taken from FAKE_MACHINE_DIR instead. A file
// missing there is missing for the program, whatever the host has, so the
// host never decides a test. umockdev's preload, after it, shows the rest of
// /sys.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view redirected[] = {
    "/proc/cmdline",    "/proc/swaps",          "/proc/meminfo",   "/etc/initramfs-tools",
    "/etc/dracut.conf", "/etc/mkinitcpio.conf", "/usr/lib/dracut", "/usr/sbin/mkinitramfs",
    "/usr/bin/dracut",  "/usr/bin/mkinitcpio",  "/boot",           "/sys/firmware",
};

/// The path the program is to see: under the test's machine where it is one
/// of the redirected ones.
std::string seen(const char* path) {
  const char* machine = std::getenv("FAKE_MACHINE_DIR");
  if (machine == nullptr || path == nullptr) return path ? path : "";
  const std::string_view p = path;
  for (const std::string_view prefix : redirected)
    if (p.starts_with(prefix) &&
        (p.size() == prefix.size() || p[prefix.size()] == '/' || prefix.ends_with(".conf")))
      return std::string(machine) + path;
  return path;
}

template <typename F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

mode_t mode_of(int flags, va_list& rest) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(rest, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = mode_of(flags, rest);
  va_end(rest);
  static const auto real = next<int (*)(const char*, int, ...)>("open");
  return real(seen(path).c_str(), flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = mode_of(flags, rest);
  va_end(rest);
  static const auto real = next<int (*)(const char*, int, ...)>("open64");
  return real(seen(path).c_str(), flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list rest;
  va_start(rest, flags);
  const mode_t mode = mode_of(flags, rest);
  va_end(rest);
  static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
  return real(dir, seen(path).c_str(), flags, mode);
}

int __open_2(const char* path, int flags) {
  static const auto real = next<int (*)(const char*, int)>("__open_2");
  return real(seen(path).c_str(), flags);
}

int access(const char* path, int mode) {
  static const auto real = next<int (*)(const char*, int)>("access");
  return real(seen(path).c_str(), mode);
}

int stat(const char* path, struct stat* buffer) {
  static const auto real = next<int (*)(const char*, struct stat*)>("stat");
  return real(seen(path).c_str(), buffer);
}

DIR* opendir(const char* path) {
  static const auto real = next<DIR* (*)(const char*)>("opendir");
  return real(seen(path).c_str());
}

}  // extern "C"
