#pragma once
// Reads off the machine what decides whether the next start restores a
// hibernation image: the kernel's command line, the initramfs builders
// installed and their configuration, EFI.

#include <string>

#include "resume_text.hpp"

/// The facts as the files under root ("" for the machine itself) hold them;
/// systemd_version is PID 1's, as the bus tells it (0: unknown).
resume_facts read_resume_facts(const std::string& root, unsigned systemd_version);
