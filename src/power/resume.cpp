#include "resume.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "small_file.hpp"

namespace {

/// Configuration files are small; a longer one is read this far.
constexpr std::size_t longest_file = 64 * 1024;

bool exists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

/// The files of a configuration directory as the tools take them: in name
/// order, without hidden files, packaging leftovers and backups; with
/// suffix, only those that end so.
std::vector<std::string> config_files(const std::string& directory, std::string_view suffix) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.starts_with('.') || name.ends_with('~') || name.find(".dpkg-") != name.npos ||
        !name.ends_with(suffix))
      continue;
    names.emplace_back(name);
  }
  ::closedir(dir);
  std::ranges::sort(names);
  for (std::string& name : names) name = directory + "/" + name;
  return names;
}

/// NAME's value over files in order, the last assignment winning; sets
/// from to the file it came from.
std::optional<std::string> assigned_in(const std::vector<std::string>& files, std::string_view name,
                                       std::string* from = nullptr) {
  std::optional<std::string> value;
  for (const std::string& file : files) {
    const auto text = read_at_most(file, longest_file);
    if (!text) continue;
    const auto here = assigned(*text, name);
    if (!here) continue;
    value = here;
    if (from) *from = file;
  }
  return value;
}

std::vector<std::string> with_directory(std::string first, const std::string& directory,
                                        std::string_view suffix) {
  std::vector<std::string> files{std::move(first)};
  for (std::string& file : config_files(directory, suffix)) files.push_back(std::move(file));
  return files;
}

/// Whether the running kernel's initramfs was made before file changed.
bool image_older_than(const std::string& root, const std::string& file) {
  utsname system;
  struct stat image, setting;
  if (::uname(&system) != 0) return false;
  const std::string path = root + "/boot/initrd.img-" + system.release;
  if (::stat(path.c_str(), &image) != 0 || ::stat(file.c_str(), &setting) != 0) return false;
  return image.st_mtim.tv_sec < setting.st_mtim.tv_sec;
}

void read_initramfs_tools(const std::string& root, resume_facts& f) {
  const std::string dir = root + "/etc/initramfs-tools";
  f.initramfs_tools_resume =
      assigned_in(with_directory(dir + "/initramfs.conf", dir + "/conf.d", ""), "RESUME",
                  &f.initramfs_tools_file);
  if (!f.initramfs_tools_resume) return;
  f.initramfs_older = image_older_than(root, f.initramfs_tools_file);
  if (f.initramfs_tools_file.starts_with(root)) f.initramfs_tools_file.erase(0, root.size());
}

void read_dracut(const std::string& root, resume_facts& f) {
  std::vector<std::string> files = config_files(root + "/usr/lib/dracut/dracut.conf.d", ".conf");
  for (std::string& file :
       with_directory(root + "/etc/dracut.conf", root + "/etc/dracut.conf.d", ".conf"))
    files.push_back(std::move(file));
  // Each file adds to the list (+=), so any of them can leave it out.
  f.dracut_omits_resume = std::ranges::any_of(files, [](const std::string& file) {
    const auto omitted = assigned_in({file}, "omit_dracutmodules");
    return omitted && has_word(*omitted, "resume");
  });
}

}  // namespace

resume_facts read_resume_facts(const std::string& root, unsigned systemd_version) {
  resume_facts f;
  f.cmdline = read_at_most(root + "/proc/cmdline", longest_file).value_or("");
  f.builders = {exists(root + "/usr/sbin/mkinitramfs"), exists(root + "/usr/bin/dracut"),
                exists(root + "/usr/bin/mkinitcpio")};
  if (f.builders.initramfs_tools) read_initramfs_tools(root, f);
  if (f.builders.dracut) read_dracut(root, f);
  if (f.builders.mkinitcpio)
    f.mkinitcpio_hooks = assigned_in(
        with_directory(root + "/etc/mkinitcpio.conf", root + "/etc/mkinitcpio.conf.d", ".conf"),
        "HOOKS");
  f.efi = exists(root + "/sys/firmware/efi");
  f.systemd_version = systemd_version;
  return f;
}
