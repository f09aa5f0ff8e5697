#pragma once
// Whether the next start would restore a hibernation image, from what the
// machine's files say: the kernel's command line, and the configuration of
// whichever tool builds its initramfs. Pure: the files' texts are handed in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// What the kernel's command line says of resuming.
struct cmdline_resume {
  bool noresume = false;
  std::optional<std::string> device;  // resume=, unless empty or "none"
};

/// The command line's resume= and noresume, the last resume= winning as the
/// kernel has it.
cmdline_resume read_cmdline(std::string_view cmdline);

/// The value of the last assignment NAME=VALUE (or NAME+=VALUE, appended) in
/// a shell-style configuration, its quotes and comment taken off; none where
/// the text assigns no such name. An array, NAME=(a b), gives its words.
std::optional<std::string> assigned(std::string_view text, std::string_view name);

/// The blank-separated words of text.
std::vector<std::string_view> words_of(std::string_view text);

/// Whether word is one of the blank-separated words of text.
bool has_word(std::string_view text, std::string_view word);

/// The tools that build initramfs images, as installed.
struct initramfs_builders {
  bool initramfs_tools = false;  // Debian's
  bool dracut = false;           // Fedora's and openSUSE's, and on others by choice
  bool mkinitcpio = false;       // Arch's
};

/// Everything the verdict is made of, read off the machine.
struct resume_facts {
  std::string cmdline{};  // /proc/cmdline
  initramfs_builders builders{};
  // initramfs-tools: RESUME as its files set it, last wins; none: unset.
  std::optional<std::string> initramfs_tools_resume{};
  std::string initramfs_tools_file{};             // the file that set it, for the reason
  bool initramfs_older = false;                   // the running kernel's image predates that file
  bool dracut_omits_resume = false;               // omit_dracutmodules names resume
  std::optional<std::string> mkinitcpio_hooks{};  // HOOKS, its words
  bool efi = false;                               // booted by EFI
  unsigned systemd_version = 0;                   // 0: unknown
};

struct resume_verdict {
  bool restores;
  std::string why;  // the source that restores, or why nothing would
};

/// Whether an image written now would be restored at the next start, and by
/// what: resume= on the command line; initramfs-tools' RESUME; systemd's
/// HibernateLocation in EFI, which systemd 255 and later write and a
/// systemd inside the initramfs reads. noresume, or an initramfs that cannot
/// resume, outweighs them.
resume_verdict next_start_restores(const resume_facts& facts);
