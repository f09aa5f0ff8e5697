#pragma once
// The kernel's uevent socket: the power supplies' changes as they happen.

#include "uevent_text.hpp"

/// A socket on the kernel's uevent group, non-blocking; -1 where none can be
/// had (the program then goes by its polls alone).
int open_uevents();

/// Reads every message waiting, without blocking, and gives the most they
/// say: added over changed over none. A lost message (the queue overran)
/// counts as added.
uevent_news drain_uevents(int socket);
