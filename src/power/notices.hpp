#pragma once
// watch-power's notices, sent through the notifier spawner that qirsa's
// sender has, unwaited: one that cannot start is a line on standard error,
// never the end, since the action matters more than its notice.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// Starts notify-send with arguments, once the notices before it have
/// reached the server (2 s at most), so that one that takes another's place
/// comes after it; with want_id, its standard output (the id that -p
/// prints) goes to a pipe that notice_id reads later.
void send_notice(const std::vector<std::string>& arguments, bool want_id);

/// The id the last notice sent with want_id printed, if it has by now.
std::optional<std::uint32_t> notice_id();
