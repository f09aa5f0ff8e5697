#pragma once
// Reading a small file that may be missing or unreadable, where that is an
// answer and not the end of the program.

#include <cstddef>
#include <optional>
#include <string>

/// Up to most bytes of the file at path; none when it cannot be read. Opened
/// without blocking, so that a FIFO put there reads as empty.
std::optional<std::string> read_at_most(const std::string& path, std::size_t most);
