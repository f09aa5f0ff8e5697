#pragma once
// PATH as the naming helper and its pre-step read it: entries, the naming
// directory among them, and the line that hands qirsa its PATH.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The C library's search path where PATH is unset.
inline constexpr std::string_view default_search_path = "/bin:/usr/bin";

/// The entries of a PATH value, empty ones included, in order.
std::vector<std::string_view> path_entries(std::string_view path);

/// The entries of path, less every one equal to dropped.
std::vector<std::string_view> entries_without(std::string_view path, std::string_view dropped);

/// "PATH='NAMING-DIR:ENTRY:...'\n" in the syntax of systemd's EnvironmentFile=,
/// where single quotes keep the value as it is; none for a value that holds a
/// quote or a newline, which they cannot keep.
std::optional<std::string> environment_line(std::string_view naming_dir,
                                            const std::vector<std::string_view>& entries);
