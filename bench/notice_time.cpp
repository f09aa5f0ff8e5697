// Times notices for bench/named-notice: starts PROGRAM as qirsa starts its
// notifier (looked up on PATH, not waited for by qirsa, here waited for),
// RUNS times one after another, and prints the median wall time in
// microseconds from the start to the notifier's end.
//   notice-time RUNS PROGRAM ARGUMENT...
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: notice-time RUNS PROGRAM ARGUMENT...\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<double> times;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (const int error = ::posix_spawnp(&pid, argv[2], nullptr, nullptr, argv + 2, environ)) {
      std::fprintf(stderr, "notice-time: cannot start %s: error %d\n", argv[2], error);
      return 1;
    }
    int status;
    while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
    const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "notice-time: %s did not succeed\n", argv[2]);
      return 1;
    }
    times.push_back(took.count());
  }
  std::ranges::sort(times);
  std::printf("%.0f\n", times.empty() ? 0.0 : times[times.size() / 2]);
  return 0;
}
