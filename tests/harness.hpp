#pragma once
// Runs the real qirsa binary for the black-box tests: a fake battery in a
// temporary directory, a fake notify-send first on PATH, deadlines on every wait.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harness {

namespace fs = std::filesystem;

/// Generous, so a loaded two-core machine still passes; only failures wait this long.
inline constexpr std::chrono::seconds patience{20};

/// A fresh directory under /tmp, removed with everything in it when dropped.
struct temp_dir {
  fs::path path;
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
};

void write_file(const fs::path& path, std::string_view text);
/// Replaces path's content in one step, as a reader sees it: write aside, rename.
void write_atomic(const fs::path& path, std::string_view text);
std::string read_text(const fs::path& path);
std::vector<std::string> read_lines(const fs::path& path);
std::vector<std::string> split(std::string_view text, char separator);

/// Polls test until it holds or patience runs out.
bool wait_until(const std::function<bool()>& test);

/// How to start qirsa, or another of the installed programs.
struct launch {
  std::string binary = QIRSA_BINARY;          // the program to start
  std::vector<std::string> args{};            // the words after the program's name
  std::optional<std::string> program_name{};  // argv[0]; the binary's path if unset
  std::vector<std::string> env{};             // NAME=VALUE added to the environment, or replaced
  std::vector<std::string> unset{};           // NAMEs removed from it, PATH included
  std::string path_prefix{};                  // put first on PATH
  std::optional<std::string> path{};          // the whole PATH instead
  std::vector<int> closed{};                  // descriptors among 0-2 to start closed
  int stderr_fd = -1;                         // descriptor to hand over as standard error
  std::vector<int> blocked{};                 // signals to start blocked
  std::optional<rlim_t> open_files_limit{};   // RLIMIT_NOFILE
  std::optional<rlim_t> file_size_limit{};    // RLIMIT_FSIZE
};

/// A started qirsa in a process group of its own, with any notifiers it started.
/// Dropping it kills the whole group.
struct process {
  pid_t pid = -1;
  std::optional<int> status;  // wait status once it has ended
  fs::path out, err;
  process() = default;
  process(process&& other) noexcept;
  process& operator=(process&&) = delete;
  ~process();
  /// Whether it has ended, without waiting.
  bool has_ended();
  /// Waits with patience; true once it has ended.
  bool wait_exit();
  std::string out_text() const { return read_text(out); }
  std::string err_text() const { return read_text(err); }
  /// Exit status, or -1 when it has not exited normally.
  int exit_code() const;
};

/// Starts the program with standard output and error into files of dir.
process start(const launch& how, const fs::path& dir);

/// One state letter (R, S, Z, ...) for each child of pid.
std::string child_states(pid_t pid);

/// Writes text into a FIFO once a reader has opened it, waits until all of it
/// is read, closes it (the reader's end of file), then waits for done(): true
/// once the reader has closed the FIFO too.
bool feed_fifo(const fs::path& fifo, std::string_view text, const std::function<bool()>& done);

/// Whether pid has file open.
bool holds_open(pid_t pid, const fs::path& file);

/// Hands one reading to the process through the FIFO: waits for it to open the
/// FIFO, writes text, waits until it has read it all, closes (its end of file)
/// and waits until it has closed the FIFO too, so that the next feed meets the
/// next pass. False if the process never came to read.
bool feed(const process& reader, const fs::path& fifo, std::string_view text);

/// Where the process's descriptor points.
std::string descriptor_target(pid_t pid, int fd);

/// The descriptor by which pid has file open, if it has.
std::optional<int> descriptor_of(pid_t pid, const fs::path& file);

/// The open flags (O_RDWR, O_CLOEXEC, ...) of the process's descriptor, from
/// /proc/PID/fdinfo; -1 if it has no such descriptor.
int descriptor_flags(pid_t pid, int fd);

/// The name of the function called at the position that the report's first
/// line names ("thread 'main' panicked at FILE:LINE:COLUMN:"), as it stands in
/// that source file; empty when no call starts or opens there.
std::string call_at_position(std::string_view first_line);

/// The system call number pid is blocked in, from /proc/PID/syscall, and its
/// arguments; empty while it runs.
std::vector<std::string> current_syscall(pid_t pid);

/// A fake battery: capacity and status files in a temporary directory that the
/// battery id reaches through /sys/class/power_supply/../../.., and a log of
/// what the fake notify-send was called with.
struct battery {
  temp_dir dir;
  fs::path capacity() const { return dir.path / "capacity"; }
  fs::path status() const { return dir.path / "status"; }
  fs::path log() const { return dir.path / "notify.log"; }
  fs::path detail() const { return dir.path / "notify.detail"; }
  std::string id() const { return "../../.." + dir.path.string(); }
  /// Makes capacity a FIFO, so each pass waits for the reading feed gives it.
  void capacity_as_fifo() const;
  /// qirsa on this battery, the words following the battery id.
  launch monitor(std::vector<std::string> words) const;
  /// Each call of the notifier as "urgency value" (e.g. "low 20"), or the raw
  /// line when its arguments are not the expected form.
  std::vector<std::string> notifications() const;
  /// Waits for the count-th notification.
  bool wait_notifications(std::size_t count) const;
};

/// A battery whose capacity qirsa reads from a FIFO, so that each feed is
/// exactly one pass, and whose status is a plain file.
struct fed_battery : battery {
  explicit fed_battery(std::string_view status_text = "Discharging\n");
  /// qirsa on this battery, the words following the battery id, with env
  /// (NAME=VALUE) added to its environment.
  process run(const std::vector<std::string>& words,
              const std::vector<std::string>& env = {}) const;
};

}  // namespace harness
