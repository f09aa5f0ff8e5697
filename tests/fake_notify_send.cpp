// Stands in for notify-send in the tests: appends its arguments, one call a
// line with tabs between them, to $FAKE_NOTIFY_LOG; with $FAKE_NOTIFY_DETAIL it
// also records the descriptors it was handed, whether SIGPIPE and SIGXFSZ are
// ignored, its process group and its blocked signals (SigBlk, in hex).
// $FAKE_NOTIFY_MODE=fail makes it exit with status 3, =hang makes it never end.
// With -p it prints 42, the id of the notice it stands for.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string open_descriptors() {
  std::string list;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return "?";
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || std::stoi(name) == ::dirfd(dir)) continue;
    list += (list.empty() ? "" : ",") + name;
  }
  ::closedir(dir);
  return list;
}

/// A signal mask line of /proc/self/status ("SigIgn", "SigBlk", ...).
unsigned long long signal_mask(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(name + ":", 0) == 0)
      return std::stoull(line.substr(name.size() + 1), nullptr, 16);
  return ~0ULL;
}

std::string disposition(int signal) {
  return (signal_mask("SigIgn") >> (signal - 1)) & 1 ? "ignored" : "default";
}

std::string hex(unsigned long long value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", value);
  return text;
}

void append(const char* path, const std::string& record) {
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd == -1) return;
  if (::write(fd, record.data(), record.size()) < 0) {
  }
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  // Looked at before anything is opened here, so the list is what was inherited.
  const std::string descriptors = open_descriptors();
  if (const char* detail = std::getenv("FAKE_NOTIFY_DETAIL")) {
    append(detail, "fds=" + descriptors + " sigpipe=" + disposition(SIGPIPE) +
                       " sigxfsz=" + disposition(SIGXFSZ) + " pgid=" + std::to_string(::getpgrp()) +
                       " sigblk=" + hex(signal_mask("SigBlk")) + '\n');
  }
  std::string record;
  for (int i = 1; i < argc; ++i) record += std::string(i > 1 ? "\t" : "") + argv[i];
  if (const char* log = std::getenv("FAKE_NOTIFY_LOG")) append(log, record + '\n');

  // Asked for the notice's id (-p), it prints one, as notify-send does.
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "-p") std::printf("42\n");
  const std::string mode = std::getenv("FAKE_NOTIFY_MODE") ? std::getenv("FAKE_NOTIFY_MODE") : "";
  if (mode == "fail") return 3;
  if (mode == "hang")
    for (;;) ::pause();
  return 0;
}
