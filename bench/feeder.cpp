// Drives a monitor through an exact number of passes: feeds a FIFO capacity
// file READING COUNT times, then FINAL, each once the previous one was read
// and closed by whichever process reads it. No newline follows a reading, so
// even a reader that stops at the end of a line reads on to the end of file.
//   feeder FIFO COUNT READING FINAL
#include <cstdio>
#include <cstdlib>
#include <string>

#include "harness.hpp"

namespace {

namespace fs = std::filesystem;

bool anyone_holds(const fs::path& fifo) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") == std::string::npos &&
        harness::holds_open(std::stoi(name), fifo))
      return true;
  }
  return false;
}

bool feed(const fs::path& fifo, const std::string& reading) {
  return harness::feed_fifo(fifo, reading, [&] { return !anyone_holds(fifo); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: feeder FIFO COUNT READING FINAL\n");
    return 2;
  }
  const fs::path fifo = fs::canonical(argv[1]);
  const long count = std::strtol(argv[2], nullptr, 10);
  for (long pass = 0; pass < count; ++pass)
    if (!feed(fifo, argv[3])) {
      std::fprintf(stderr, "feeder: no reader came for pass %ld\n", pass + 1);
      return 1;
    }
  return feed(fifo, argv[4]) ? 0 : 1;
}
