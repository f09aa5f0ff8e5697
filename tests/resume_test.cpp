// Whether the next start restores a hibernation image, as tables: what the
// kernel's command line and the initramfs builders' configuration say, and
// the facts as read off a machine's files.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <ostream>
#include <string>

#include "harness.hpp"
#include "resume.hpp"
#include "resume_text.hpp"

namespace {

using harness::fs::path;

struct cmdline_case {
  std::string cmdline;
  bool noresume;
  std::optional<std::string> device;
};

// The last resume= counts, and both "none" and an empty value leave no device: "resume=/dev/vdc
// resume=none" gives nullopt. noresume is reported beside the device and does not erase it. Only
// whole words match, so xresume= and noresumex change nothing, and the newline that ends the
// command line is not part of a value.
const cmdline_case cmdline_cases[] = {
    {"BOOT_IMAGE=/vmlinuz root=/dev/vda rw quiet", false, std::nullopt},
    {"root=/dev/vda resume=/dev/vdc\n", false, "/dev/vdc"},
    {"resume=UUID=0c1b-77 resume_offset=34816", false, "UUID=0c1b-77"},
    {"resume=/dev/vdc resume=none", false, std::nullopt},
    {"resume=", false, std::nullopt},
    {"noresume resume=/dev/vdc", true, "/dev/vdc"},
    {"xresume=/dev/vdc noresumex", false, std::nullopt},
};

TEST(Cmdline, ReadsResumeAndNoresume) {
  for (const cmdline_case& c : cmdline_cases) {
    const cmdline_resume got = read_cmdline(c.cmdline);
    EXPECT_EQ(got.noresume, c.noresume) << c.cmdline;
    EXPECT_EQ(got.device, c.device) << c.cmdline;
  }
}

struct assigned_case {
  std::string text;
  std::string name;
  // nullopt means the name is never assigned, which differs from the empty string that "RESUME="
  // gives.
  std::optional<std::string> value;
};

// A plain assignment replaces the earlier value, while += appends with a blank between: " resume "
// and " nfs " become " resume   nfs ", with three blanks in the middle, one from each value and
// one that joins them. An array becomes its words joined by single blanks, even when it spans
// lines, with quotes and comments dropped. A commented-out assignment does not count, nor does a
// longer name such as RESUMEX.
const assigned_case assigned_cases[] = {
    {"RESUME=UUID=0c1b-77\n", "RESUME", "UUID=0c1b-77"},
    {"# RESUME=/dev/sda2\nRESUME=\"/dev/vdc\" # the swap\n", "RESUME", "/dev/vdc"},
    {"  export RESUME='none'\n", "RESUME", "none"},
    {"RESUME=/dev/a\nRESUME=/dev/b\n", "RESUME", "/dev/b"},
    {"RESUMEX=/dev/a\nMODULES=most\n", "RESUME", std::nullopt},
    {"RESUME=\n", "RESUME", ""},
    {"omit_dracutmodules+=\" resume \"\nomit_dracutmodules+=\" nfs \"\n", "omit_dracutmodules",
     " resume   nfs "},
    {"HOOKS=(base udev autodetect resume filesystems) # default\n", "HOOKS",
     "base udev autodetect resume filesystems"},
    {"HOOKS=(base\n  systemd # the init\n  'sd-vconsole' block)\nCOMPRESSION=zstd\n", "HOOKS",
     "base systemd sd-vconsole block"},
};

TEST(Assigned, TakesTheLastAssignmentAsTheShellWould) {
  for (const assigned_case& c : assigned_cases)
    EXPECT_EQ(assigned(c.text, c.name), c.value) << c.text;
}

struct verdict_case {
  std::string name;
  resume_facts facts;
  bool restores;
  // Compared as a whole, so rewording a reason in next_start_restores means changing this table
  // too.
  std::string why;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const verdict_case& c, std::ostream* os) {
  *os << c.name;
}

// The flags are given by position, in the order initramfs-tools, dracut, mkinitcpio; reordering
// the fields of initramfs_builders would still compile but swap the builders.
const initramfs_builders initramfs_tools{true, false, false};
const initramfs_builders dracut{false, true, false};
const initramfs_builders mkinitcpio{false, false, true};
constexpr char conf[] = "/etc/initramfs-tools/conf.d/resume";
// A std::string, so that the cases can append to it with +. It has to stand above verdict_cases,
// because these objects are initialised from top to bottom and the table reads it.
const std::string nothing =
    "no resume device for the next start: no resume= on the kernel's command line";

// Fields left out of a case keep their defaults, and those named must follow the order of their
// declaration. noresume wins over every setting, and an initramfs without its resume part loses
// even with resume= on the command line. HibernateLocation counts only with EFI, systemd 255 or
// later and an initramfs that runs systemd: dracut with 255 restores, with 254 it does not, and
// mkinitcpio needs the systemd hook for it. "auto" for initramfs-tools gives the same reason as no
// setting.
const verdict_case verdict_cases[] = {
    {"CommandLine",
     {.cmdline = "root=/dev/vda resume=/dev/vdc", .builders = initramfs_tools},
     true,
     "resume=/dev/vdc on the kernel's command line"},
    {"NothingOnDebian",
     {.cmdline = "root=/dev/vda", .builders = initramfs_tools},
     false,
     nothing + ", no RESUME for initramfs-tools"},
    {"InitramfsToolsResume",
     {.builders = initramfs_tools,
      .initramfs_tools_resume = "UUID=0c1b",
      .initramfs_tools_file = conf},
     true,
     "RESUME=UUID=0c1b in /etc/initramfs-tools/conf.d/resume"},
    {"InitramfsToolsNone",
     {.builders = initramfs_tools, .initramfs_tools_resume = "none", .initramfs_tools_file = conf},
     false,
     nothing + ", RESUME=none for initramfs-tools"},
    {"InitramfsToolsAuto",
     {.builders = initramfs_tools, .initramfs_tools_resume = "auto", .initramfs_tools_file = conf},
     false,
     nothing + ", no RESUME for initramfs-tools"},
    {"InitramfsOlderThanItsSetting",
     {.builders = initramfs_tools,
      .initramfs_tools_resume = "/dev/vdc",
      .initramfs_tools_file = conf,
      .initramfs_older = true},
     false,
     "RESUME=/dev/vdc in /etc/initramfs-tools/conf.d/resume is newer than the initramfs: run "
     "update-initramfs -u"},
    {"NoresumeOutweighsAll",
     {.cmdline = "noresume resume=/dev/vdc",
      .builders = initramfs_tools,
      .initramfs_tools_resume = "/dev/vdc",
      .initramfs_tools_file = conf},
     false,
     "noresume is on the kernel's command line"},
    {"InitramfsToolsReadsNoHibernateLocation",
     {.builders = initramfs_tools, .efi = true, .systemd_version = 257},
     false,
     nothing + ", no RESUME for initramfs-tools"},
    {"DracutHibernateLocation",
     {.builders = dracut, .efi = true, .systemd_version = 255},
     true,
     "systemd's HibernateLocation in EFI, read by the initramfs's systemd"},
    {"DracutSystemdTooOld",
     {.builders = dracut, .efi = true, .systemd_version = 254},
     false,
     nothing + ", and systemd before 255 writes no HibernateLocation"},
    {"DracutWithoutEfi", {.builders = dracut, .systemd_version = 256}, false, nothing},
    {"DracutCommandLine",
     {.cmdline = "resume=UUID=77", .builders = dracut},
     true,
     "resume=UUID=77 on the kernel's command line"},
    {"DracutWithoutItsResumeModule",
     {.cmdline = "resume=UUID=77",
      .builders = dracut,
      .dracut_omits_resume = true,
      .efi = true,
      .systemd_version = 257},
     false,
     "dracut leaves its resume module out (omit_dracutmodules)"},
    {"MkinitcpioResumeHook",
     {.cmdline = "resume=/dev/sda2",
      .builders = mkinitcpio,
      .mkinitcpio_hooks = "base udev resume"},
     true,
     "resume=/dev/sda2 on the kernel's command line"},
    {"MkinitcpioWithoutAResumeHook",
     {.cmdline = "resume=/dev/sda2", .builders = mkinitcpio, .mkinitcpio_hooks = "base udev block"},
     false,
     "mkinitcpio's HOOKS has neither resume nor systemd"},
    {"MkinitcpioSystemdHibernateLocation",
     {.builders = mkinitcpio,
      .mkinitcpio_hooks = "base systemd",
      .efi = true,
      .systemd_version = 256},
     true,
     "systemd's HibernateLocation in EFI, read by the initramfs's systemd"},
    {"MkinitcpioBusyboxReadsNoHibernateLocation",
     {.builders = mkinitcpio,
      .mkinitcpio_hooks = "base udev resume",
      .efi = true,
      .systemd_version = 256},
     false,
     nothing},
    {"NoBuilderCommandLine",
     {.cmdline = "resume=/dev/sda2"},
     true,
     "resume=/dev/sda2 on the kernel's command line"},
};

class Verdict : public testing::TestWithParam<verdict_case> {};

TEST_P(Verdict, RestoresOnlyWhereTheNextStartReadsTheImage) {
  const resume_verdict got = next_start_restores(GetParam().facts);
  EXPECT_EQ(got.restores, GetParam().restores);
  EXPECT_EQ(got.why, GetParam().why);
}

// The names become part of the test names, so each must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, Verdict, testing::ValuesIn(verdict_cases),
                         [](const auto& info) { return info.param.name; });

// ---- the facts, read off a machine's files ----

struct machine {
  // Stands in for the root of a machine's file system, and is removed with the struct.
  harness::temp_dir dir;
  void file(const std::string& at, std::string_view text) const {
    // Paths are given as on a real machine, and substr(1) takes off the leading slash. With it,
    // operator/ would drop dir.path, and the test would write to the real /proc or /etc.
    harness::fs::create_directories((dir.path / at.substr(1)).parent_path());
    harness::write_file(dir.path / at.substr(1), text);
  }
  /// Sets the file's modification time, in seconds since the epoch.
  void stamp(const std::string& at, time_t when) const {
    // The first entry is the access time, the second the modification time; both get the same
    // second. A failed ASSERT_EQ below returns from stamp only, and the calling test goes on.
    const timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir.path / at.substr(1)).c_str(), times, 0), 0) << at;
  }
  // The systemd version is handed in, not read from the files. The default of 0 lies below 255, so
  // HibernateLocation does not count unless a test asks for it.
  resume_facts facts(unsigned systemd = 0) const { return read_resume_facts(dir.path, systemd); }
};

std::string initramfs_image() {
  utsname system;
  ::uname(&system);
  // The image's name carries the release of the kernel the test runs on, so it differs between
  // machines: a release of 6.1.0 gives /boot/initrd.img-6.1.0.
  return std::string("/boot/initrd.img-") + system.release;
}

TEST(ResumeFacts, ReadsInitramfsToolsInTheOrderItSourcesItsFiles) {
  const machine m;
  m.file("/proc/cmdline", "root=/dev/vda ro quiet\n");
  m.file("/usr/sbin/mkinitramfs", "");
  m.file("/etc/initramfs-tools/initramfs.conf", "MODULES=most\nRESUME=none\n");
  // Read after initramfs.conf, so this value replaces the RESUME=none there.
  m.file("/etc/initramfs-tools/conf.d/resume", "RESUME=UUID=0c1b\n");
  // Neither this file nor the hidden one may be read. This name sorts after "resume", so in a
  // sorted reading its value would be the last and win.
  m.file("/etc/initramfs-tools/conf.d/resume.dpkg-old", "RESUME=/dev/old\n");
  m.file("/etc/initramfs-tools/conf.d/.hidden", "RESUME=/dev/hidden\n");
  m.file(initramfs_image(), "");
  m.stamp("/etc/initramfs-tools/conf.d/resume", 1'700'000'000);
  // The image is 100 seconds newer than the setting, so it counts as holding it.
  m.stamp(initramfs_image(), 1'700'000'100);
  const resume_facts f = m.facts();
  EXPECT_EQ(f.cmdline, "root=/dev/vda ro quiet\n");
  EXPECT_TRUE(f.builders.initramfs_tools);
  EXPECT_FALSE(f.builders.dracut || f.builders.mkinitcpio || f.efi);
  EXPECT_EQ(f.initramfs_tools_resume, "UUID=0c1b");
  EXPECT_EQ(f.initramfs_tools_file, "/etc/initramfs-tools/conf.d/resume");
  EXPECT_FALSE(f.initramfs_older);
  EXPECT_TRUE(next_start_restores(f).restores);
  // Set after the image was made, the setting is not in it yet.
  m.stamp(initramfs_image(), 1'699'999'900);
  // The facts are read again because f still holds those from before the new time stamp.
  EXPECT_TRUE(m.facts().initramfs_older);
}

TEST(ResumeFacts, ReadsDracutAndMkinitcpioAndEfi) {
  const machine m;
  m.file("/usr/bin/dracut", "");
  m.file("/usr/lib/dracut/dracut.conf.d/01-dist.conf", "hostonly=\"yes\"\n");
  // Sorts before nfs.conf, so the omission must survive a later file that appends to the same
  // variable.
  m.file("/etc/dracut.conf.d/no-resume.conf", "omit_dracutmodules+=\" resume \"\n");
  m.file("/etc/dracut.conf.d/nfs.conf", "omit_dracutmodules+=\" nfs \"\n");
  m.file("/sys/firmware/efi/efivars/.keep", "");
  resume_facts f = m.facts(257);
  EXPECT_TRUE(f.builders.dracut);
  EXPECT_TRUE(f.dracut_omits_resume);
  EXPECT_TRUE(f.efi);
  EXPECT_EQ(f.systemd_version, 257u);

  // A second root keeps dracut's files out of the facts for mkinitcpio.
  const machine arch;
  arch.file("/usr/bin/mkinitcpio", "");
  arch.file("/etc/mkinitcpio.conf", "HOOKS=(base udev autodetect resume filesystems)\n");
  // Assigns with = and so replaces the HOOKS of mkinitcpio.conf: the resume hook is gone from the
  // result.
  arch.file("/etc/mkinitcpio.conf.d/systemd.conf", "HOOKS=(base systemd autodetect)\n");
  f = arch.facts();
  EXPECT_TRUE(f.builders.mkinitcpio);
  EXPECT_EQ(f.mkinitcpio_hooks, "base systemd autodetect");
}

TEST(ResumeFacts, AMachineWithNoneOfTheFilesRestoresNothing) {
  const machine m;
  // Files that do not exist must read as empty settings and not end the process.
  const resume_facts f = m.facts();
  EXPECT_EQ(f.cmdline, "");
  EXPECT_FALSE(next_start_restores(f).restores);
}

}  // namespace
