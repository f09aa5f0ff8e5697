/*
 * Starts a program as a child with a chosen environment, descriptors, signal mask and limits, then
 * lets a test feed it and watch it from outside. The start function prepares words and
 * environment, forks, and has the child arrange itself before exec; the process object it returns
 * owns the child's group until it is destroyed. What the child does is seen through its output
 * files, the notifier's log, its wait status and /proc. Polling with a deadline stands in for
 * notification, and the FIFO functions build on it: open, write, drain, close, then wait for the
 * reader to finish.
 */
#include "harness.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace harness {

namespace {

using clock = std::chrono::steady_clock;

void pause_briefly() {
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

/// The test's environment, less what would change qirsa's behaviour, plus how.
std::vector<std::string> child_environment(const launch& how) {
  std::vector<std::string> env;
  // Used only if the test itself has no PATH; PATH is held apart from the other entries so that
  // exactly one is added below.
  std::string path = "/usr/local/bin:/usr/bin:/bin";
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.starts_with("PATH=")) {
      path = text.substr(5);
    } else if (!text.starts_with("QIRSA_") && !text.starts_with("FAKE_NOTIFY_")) {
      env.emplace_back(text);
    }
  }
  // The prefix counts only without how.path, which replaces the whole value on the next line.
  if (!how.path_prefix.empty()) path = how.path_prefix + ":" + path;
  env.push_back("PATH=" + how.path.value_or(path));
  // An added NAME=VALUE takes the place of the test's own NAME.
  for (const std::string& added : how.env) {
    // The name keeps its "=", so adding A=1 removes A=0 but not AB=0. An added entry must
    // therefore hold a "=".
    const std::string name = added.substr(0, added.find('=') + 1);
    std::erase_if(env, [&](const std::string& entry) { return entry.starts_with(name); });
  }
  env.insert(env.end(), how.env.begin(), how.env.end());
  // Comes last, so unset wins over the inherited entries, over how.env and over the PATH just
  // built.
  for (const std::string& name : how.unset)
    std::erase_if(env, [&](const std::string& entry) { return entry.starts_with(name + "="); });
  return env;
}

// The result points into texts, which must outlive it and stay unchanged until exec. The closing
// null is the end mark execve looks for.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

/// In the child: lay out descriptors 0-2 as asked, drop all others, exec.
[[noreturn]] void become_qirsa(const launch& how, char** argv, char** envp, int out, int err) {
  ::setpgid(0, 0);
  // Gone with the test binary, however that ends (a signal spares no
  // destructor), so that nothing a test started outlives it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  const int null = ::open("/dev/null", O_RDONLY);
  ::dup2(null, 0);
  ::dup2(out, 1);
  ::dup2(how.stderr_fd >= 0 ? how.stderr_fd : err, 2);
  ::close_range(3, ~0U, 0);
  // Only after the dup2 calls, which would open these descriptors again.
  for (const int fd : how.closed) ::close(fd);
  sigset_t blocked;
  ::sigemptyset(&blocked);
  // The mask survives exec, so the program starts with these signals blocked, in addition to those
  // the test had blocked.
  for (const int signal : how.blocked) ::sigaddset(&blocked, signal);
  ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
  if (how.open_files_limit) {
    // Soft and hard limit are the same, so an unprivileged program cannot raise its own limit
    // again.
    const rlimit limit{*how.open_files_limit, *how.open_files_limit};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  if (how.file_size_limit) {
    const rlimit limit{*how.file_size_limit, *how.file_size_limit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ::execve(how.binary.c_str(), argv, envp);
  ::_exit(127);
}

}  // namespace

temp_dir::temp_dir() {
  // mkdtemp writes the chosen name over the X's, so it needs a string it may change.
  std::string name = (fs::temp_directory_path() / "qirsa-test-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = fs::canonical(name);  // as /proc shows the files opened in it
}

temp_dir::~temp_dir() {
  // The overload with an error code does not throw on a file system error; an exception leaving a
  // destructor would end the test binary.
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
}

void write_atomic(const fs::path& path, std::string_view text) {
  // Beside the target, so both are on one file system and rename can replace the target
  // atomically. A reader that already has the old file open keeps the old content.
  const fs::path aside = path.string() + ".new";
  write_file(aside, text);
  fs::rename(aside, path);
}

// A file that is missing or cannot be opened reads as "", which lets callers poll for files that
// do not exist yet.
std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A separator at the end adds no empty part, but one in the middle does: "a\n\nb\n" gives "a", "",
// "b". Empty text gives no parts.
std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  while (!text.empty()) {
    const std::size_t end = text.find(separator);
    parts.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return parts;
}

std::vector<std::string> read_lines(const fs::path& path) {
  return split(read_text(path), '\n');
}

bool wait_until(const std::function<bool()>& test) {
  const auto deadline = clock::now() + patience;
  // The test runs before the clock is looked at, so it is tried at least once, and a condition
  // that already holds costs no pause.
  while (!test()) {
    if (clock::now() > deadline) return false;
    pause_briefly();
  }
  return true;
}

bool holds_open(pid_t pid, const fs::path& file) {
  return descriptor_of(pid, file).has_value();
}

namespace {

std::size_t unread_bytes(int fd) {
  int unread = 0;
  return ::ioctl(fd, FIONREAD, &unread) == 0 ? static_cast<std::size_t>(unread) : 0;
}

}  // namespace

bool feed_fifo(const fs::path& fifo, std::string_view text, const std::function<bool()>& done) {
  int fd = -1;
  // Opening a FIFO without blocking fails with ENXIO until a reader has it open.
  const bool opened = wait_until([&] {
    fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return fd >= 0;
  });
  if (!opened) return false;
  // The descriptor does not block, so text that does not fit the pipe gives a short or failed
  // write and the result false, not a hang.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // Asks through the write end, so it has to come before the close.
  const bool taken = written && wait_until([&] { return unread_bytes(fd) == 0; });
  ::close(fd);
  return taken && wait_until(done);
}

bool feed(const process& reader, const fs::path& fifo, std::string_view text) {
  // A reader that has ended holds nothing open, so it too counts as done once it has taken the
  // text.
  return feed_fifo(fifo, text, [&] { return !holds_open(reader.pid, fifo); });
}

process::process(process&& other) noexcept
    : pid(other.pid), status(other.status), out(std::move(other.out)), err(std::move(other.err)) {
  // Without this the moved-from object's destructor would kill the group that the new owner now
  // holds.
  other.pid = -1;
}

process::~process() {
  // Also covers a failed fork. A pid of 0 or -1 must not reach the kill: 0 would signal the test's
  // own group.
  if (pid <= 0) return;
  ::kill(-pid, SIGKILL);
  // A set status means has_ended already reaped the child, so there is nothing left to wait for.
  // The group is killed either way, since notifiers may outlive the child.
  if (!status) {
    int ignored;
    ::waitpid(pid, &ignored, 0);
  }
}

bool process::has_ended() {
  int raw;
  // waitpid returns 0 while the child runs, which leaves status unset. Once it is set, waitpid is
  // not called again, as a child can be reaped only once.
  if (!status && ::waitpid(pid, &raw, WNOHANG) == pid) status = raw;
  return status.has_value();
}

bool process::wait_exit() {
  return wait_until([this] { return has_ended(); });
}

int process::exit_code() const {
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

process start(const launch& how, const fs::path& dir) {
  process started;
  // The names are fixed, so a second start in the same dir truncates the output of the first.
  started.out = dir / "qirsa.out";
  started.err = dir / "qirsa.err";
  std::vector<std::string> words{how.program_name.value_or(how.binary)};
  words.insert(words.end(), how.args.begin(), how.args.end());
  // words and env must live until the fork, as argv and envp only point into them. Building them
  // here leaves the child little more than system calls before exec.
  std::vector<std::string> env = child_environment(how);
  std::vector<char*> argv = pointers(words);
  std::vector<char*> envp = pointers(env);
  const int out = ::open(started.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(started.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  started.pid = ::fork();
  if (started.pid == 0) become_qirsa(how, argv.data(), envp.data(), out, err);
  ::setpgid(started.pid, started.pid);  // also here, so a kill of the group cannot miss
  ::close(out);
  ::close(err);
  return started;
}

std::string child_states(pid_t pid) {
  std::string states;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string stat = read_text(entry.path() / "stat");
    // The name in parentheses may itself hold spaces or ")", so the fields are counted from the
    // last one: "42 (a) b) S 7" leaves "S 7", state S and parent 7.
    const std::size_t name_end = stat.rfind(')');
    // Entries of /proc that are no process, and processes gone since the listing, read as "" and
    // are skipped.
    if (name_end == std::string::npos) continue;
    std::istringstream fields(stat.substr(name_end + 2));
    char state;
    pid_t parent;
    if (fields >> state >> parent && parent == pid) states += state;
  }
  return states;
}

std::string descriptor_target(pid_t pid, int fd) {
  std::error_code error;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), error);
}

std::optional<int> descriptor_of(pid_t pid, const fs::path& file) {
  std::error_code error;
  // Compares the link's text, so file must be the absolute, resolved path. If the directory cannot
  // be opened, the loop has no entries and the result is empty.
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
    if (fs::read_symlink(entry.path(), error) == file) return std::stoi(entry.path().filename());
  return std::nullopt;
}

int descriptor_flags(pid_t pid, int fd) {
  std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
  // The number is octal after a tab, which stoi skips: "flags:\t02000001" gives 524289.
  for (std::string line; std::getline(info, line);)
    if (line.starts_with("flags:")) return std::stoi(line.substr(6), nullptr, 8);
  return -1;
}

namespace {

// The cast matters because isalnum is undefined for negative values, which a plain char may have.
bool is_name_character(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

/// The name whose call opens with the "(" at text[at], skipping template
/// arguments between them.
std::string name_before_parenthesis(std::string_view text, std::size_t at) {
  std::size_t end = at;
  if (end > 0 && text[end - 1] == '>') {
    int depth = 0;
    // Walks back to the "<" that matches the last ">". For "foo<bar<int>>(" depth goes 1, 2, 1, 0
    // and end stops just after "foo".
    do {
      --end;
      depth += text[end] == '>' ? 1 : text[end] == '<' ? -1 : 0;
    } while (end > 0 && depth > 0);
  }
  // Stops at the first character that is no part of a name, so "std::move(" gives "move".
  std::size_t start = end;
  while (start > 0 && is_name_character(text[start - 1])) --start;
  return std::string(text.substr(start, end - start));
}

}  // namespace

std::string call_at_position(std::string_view first_line) {
  // Holds pointers into first_line, not copies. The whole line must match, so text after the last
  // colon gives "".
  std::cmatch position;
  if (!std::regex_match(first_line.begin(), first_line.end(), position,
                        std::regex(R"(thread 'main' panicked at ([^:]+):(\d+):(\d+):)")))
    return "";
  const std::vector<std::string> lines = read_lines(fs::path(QIRSA_SOURCE_DIR) / position[1].str());
  const auto line = std::stoul(position[2].str());
  const auto column = std::stoul(position[3].str());
  // Line and column count from 1. A source file that cannot be read has no lines and so also ends
  // here.
  if (line == 0 || line > lines.size() || column == 0 || column > lines[line - 1].size()) return "";
  const std::string_view text = lines[line - 1];
  const std::size_t at = column - 1;
  // Compilers differ: the column is the call's opening parenthesis or the
  // start of the called name.
  if (text[at] == '(') return name_before_parenthesis(text, at);
  // A position inside a name is not the start of a call.
  if (at > 0 && is_name_character(text[at - 1])) return "";
  std::size_t end = at;
  while (end < text.size() && is_name_character(text[end])) ++end;
  if (end == at || end == text.size() || (text[end] != '(' && text[end] != '<')) return "";
  return std::string(text.substr(at, end - at));
}

std::vector<std::string> current_syscall(pid_t pid) {
  std::string text = read_text("/proc/" + std::to_string(pid) + "/syscall");
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return split(text, ' ');
}

void battery::capacity_as_fifo() const {
  // mkfifo fails if capacity already exists, so this has to come before anything writes that file.
  if (::mkfifo(capacity().c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
}

launch battery::monitor(std::vector<std::string> words) const {
  launch how;
  how.args = {id()};
  how.args.insert(how.args.end(), words.begin(), words.end());
  how.path_prefix = FAKE_NOTIFY_DIR;
  // Has to be passed on here, as child_environment drops the test's own FAKE_NOTIFY_ variables.
  how.env = {"FAKE_NOTIFY_LOG=" + log().string()};
  return how;
}

std::vector<std::string> battery::notifications() const {
  constexpr std::string_view text_prefix = "Remaining battery capacity: ";
  std::vector<std::string> calls;
  for (const std::string& line : read_lines(log())) {
    const std::vector<std::string> args = split(line, '\t');
    const bool expected_form = args.size() == 6 && args[0] == "--app-name=qirsa" &&
                               args[1] == "--category=device" &&
                               args[2] == "--icon=battery-low-symbolic" && args[3] == "-u" &&
                               args[5].starts_with(text_prefix);
    // "-u", "low" and "Remaining battery capacity: 20" become "low 20". Other lines stay whole, so
    // they still count as calls and show up in a failed comparison.
    calls.push_back(expected_form ? args[4] + " " + args[5].substr(text_prefix.size()) : line);
  }
  return calls;
}

bool battery::wait_notifications(std::size_t count) const {
  return wait_until([&] { return notifications().size() >= count; });
}

fed_battery::fed_battery(std::string_view status_text) {
  capacity_as_fifo();
  write_file(status(), status_text);
}

process fed_battery::run(const std::vector<std::string>& words,
                         const std::vector<std::string>& env) const {
  launch how = monitor(words);
  how.env.insert(how.env.end(), env.begin(), env.end());
  // The output files go into the battery's directory, so they can be read only while the battery
  // lives.
  return start(how, dir.path);
}

}  // namespace harness
