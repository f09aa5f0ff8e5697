/*
 * Judges from facts already gathered whether the next start would restore a hibernation image, and
 * words the reason either way. next_start_restores first lets cannot_resume rule it out, then
 * tries the sources of a resume device in turn, and falls back to nothing_set. Underneath lies a
 * small parser for the kernel's command line and shell-style assignments, whose loops share
 * next_word as their cursor. No files are read and no state is kept here, so a verdict depends on
 * the facts alone.
 */
#include "resume_text.hpp"

#include "utf8.hpp"

namespace {

using namespace std::string_view_literals;

constexpr std::string_view blanks = " \t\r\n";

/// The next blank-separated word of text from at, which it moves past.
std::string_view next_word(std::string_view text, std::size_t& at) {
  const std::size_t first = text.find_first_not_of(blanks, at);
  // Only blanks are left: moving at to the end is what stops the callers' loops.
  if (first == std::string_view::npos) {
    at = text.size();
    return {};
  }
  const std::size_t end = std::min(text.find_first_of(blanks, first), text.size());
  at = end;
  return text.substr(first, end - first);
}

/// A value as the shell reads it: quoted, or up to a blank or a comment.
std::string scalar(std::string_view value) {
  if (!value.empty() && (value.front() == '"' || value.front() == '\'')) {
    // The closing quote must match the opening one, so the other kind may stand inside. With none,
    // the value runs to the end of the text given.
    const std::size_t close = value.find(value.front(), 1);
    return std::string(value.substr(1, close == std::string_view::npos ? close : close - 1));
  }
  return std::string(value.substr(0, std::min(value.find_first_of(" \t#"), value.size())));
}

/// An array's words, (a b c), which may run over several lines from at on.
std::string array(std::string_view text, std::size_t& at) {
  const std::size_t close = text.find(')', at);
  std::string_view inside =
      text.substr(at + 1, close == std::string_view::npos ? close : close - at - 1);
  at = close == std::string_view::npos ? text.size() : close + 1;
  std::string words;
  for (std::size_t line_at = 0; line_at < inside.size();) {
    std::size_t end = std::min(inside.find('\n', line_at), inside.size());
    std::string_view line = inside.substr(line_at, end - line_at);
    // Comments are cut line by line before the words are split, since a # hides only the rest of
    // its own line, not the array's later ones.
    line = line.substr(0, std::min(line.find('#'), line.size()));
    for (std::size_t word_at = 0; word_at < line.size();) {
      const std::string_view word = next_word(line, word_at);
      if (word.empty()) continue;
      if (!words.empty()) words += ' ';
      words += word.front() == '"' || word.front() == '\'' ? scalar(word) : std::string(word);
    }
    line_at = end + 1;
  }
  return words;
}

}  // namespace

cmdline_resume read_cmdline(std::string_view cmdline) {
  cmdline_resume found;
  for (std::size_t at = 0; at < cmdline.size();) {
    const std::string_view word = next_word(cmdline, at);
    if (word == "noresume"sv) found.noresume = true;
    if (!word.starts_with("resume="sv)) continue;
    const std::string_view device = word.substr(7);
    // The last resume= wins, and an empty one or "none" takes back an earlier device. noresume, in
    // contrast, holds wherever it stands.
    if (device.empty() || device == "none"sv)
      found.device.reset();
    else
      found.device = std::string(device);
  }
  return found;
}

std::optional<std::string> assigned(std::string_view text, std::string_view name) {
  std::optional<std::string> value;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = trim_white_space(text.substr(at, end - at));
    at = end + 1;
    if (line.starts_with("export "sv)) line = trim_white_space(line.substr(7));
    if (!line.starts_with(name)) continue;
    std::string_view rest = line.substr(name.size());
    const bool append = rest.starts_with("+="sv);
    // What follows the name must be = or +=, so looking for RESUME passes over a line such as
    // RESUME_X=1.
    if (!append && !rest.starts_with('=')) continue;
    rest.remove_prefix(append ? 2 : 1);
    std::string got;
    if (rest.starts_with('(')) {
      // The array may end lines further down, so it is read from text, not from the trimmed line;
      // this works because rest is still a view into text.
      auto from = static_cast<std::size_t>(rest.data() - text.data());
      got = array(text, from);
      // Goes on after the closing parenthesis where that lies beyond this line, so that the
      // array's inner lines are not taken for assignments.
      at = std::max(at, from);
    } else {
      got = scalar(rest);
    }
    // HOOKS=(base udev) and then HOOKS+=(resume) give "base udev resume"; a plain = drops what
    // came before.
    value = append && value ? *value + " " + got : got;
  }
  return value;
}

// The words are views into text, which must outlive them. Trailing blanks make next_word return an
// empty word, which is left out.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t at = 0; at < text.size();)
    if (const std::string_view word = next_word(text, at); !word.empty()) words.push_back(word);
  return words;
}

bool has_word(std::string_view text, std::string_view word) {
  for (std::size_t at = 0; at < text.size();)
    if (next_word(text, at) == word) return true;
  return false;
}

namespace {

/// Why the initramfs the next start loads could not resume at all; empty
/// where it can.
std::string cannot_resume(const resume_facts& f) {
  if (read_cmdline(f.cmdline).noresume) return "noresume is on the kernel's command line";
  if (f.builders.dracut && f.dracut_omits_resume)
    return "dracut leaves its resume module out (omit_dracutmodules)";
  // HOOKS that were not found rule nothing out; only a list that was read and has neither word
  // does.
  if (f.builders.mkinitcpio && f.mkinitcpio_hooks && !has_word(*f.mkinitcpio_hooks, "resume") &&
      !has_word(*f.mkinitcpio_hooks, "systemd"))
    return "mkinitcpio's HOOKS has neither resume nor systemd";
  return {};
}

/// Whether the initramfs runs systemd, which reads HibernateLocation:
/// dracut's does, mkinitcpio's with its systemd hook, initramfs-tools' never.
bool systemd_inside(const resume_facts& f) {
  // Where mkinitcpio is installed its HOOKS alone decide, even with dracut beside it.
  if (f.builders.mkinitcpio) return f.mkinitcpio_hooks && has_word(*f.mkinitcpio_hooks, "systemd");
  return f.builders.dracut;
}

/// initramfs-tools' RESUME, as a verdict; none where it names no device.
std::optional<resume_verdict> initramfs_tools_verdict(const resume_facts& f) {
  if (!f.builders.initramfs_tools || !f.initramfs_tools_resume) return std::nullopt;
  const std::string& device = *f.initramfs_tools_resume;
  // These values name no device, so the search goes on to the next source instead of ending in a
  // verdict.
  if (device.empty() || device == "none" || device == "auto") return std::nullopt;
  const std::string setting = "RESUME=" + device + " in " + f.initramfs_tools_file;
  // A device set after the image was built is a final no: next_start_restores returns it without
  // trying HibernateLocation.
  if (f.initramfs_older)
    return resume_verdict{false, setting + " is newer than the initramfs: run update-initramfs -u"};
  return resume_verdict{true, setting};
}

/// What is missing, said as what the user could set.
std::string nothing_set(const resume_facts& f) {
  std::string why = "no resume device for the next start: no resume= on the kernel's command line";
  if (f.builders.initramfs_tools) {
    const std::string value = f.initramfs_tools_resume.value_or("");
    // Of the values that get this far, "none" is quoted back, while an empty one or "auto" reads
    // as no RESUME.
    why += value.empty() || value == "auto" ? ", no RESUME for initramfs-tools"
                                            : ", RESUME=" + value + " for initramfs-tools";
  }
  if (f.efi && systemd_inside(f) && f.systemd_version < 255)
    why += ", and systemd before 255 writes no HibernateLocation";
  return why;
}

}  // namespace

resume_verdict next_start_restores(const resume_facts& f) {
  // This comes first because a device named anywhere is of no use to an initramfs that will not
  // resume.
  if (const std::string why = cannot_resume(f); !why.empty()) return {false, why};
  if (const auto device = read_cmdline(f.cmdline).device)
    return {true, "resume=" + *device + " on the kernel's command line"};
  if (const auto verdict = initramfs_tools_verdict(f)) return *verdict;
  // An unknown systemd version is 0 and fails this test, so it counts as not restoring.
  if (f.efi && systemd_inside(f) && f.systemd_version >= 255)
    return {true, "systemd's HibernateLocation in EFI, read by the initramfs's systemd"};
  return {false, nothing_set(f)};
}
