#pragma once
// What a kernel uevent says about power supplies: the message is
// NUL-separated fields, "ACTION@DEVPATH" then KEY=VALUE (udev's messages
// carry the same fields after a header of their own).

#include <string_view>

enum class uevent_news {
  none,     // about another subsystem
  changed,  // a power supply changed: read them again
  added,    // a power supply came or went: look for them again, then read
};

/// What one message means for the power supplies.
uevent_news uevent_meaning(std::string_view message);
