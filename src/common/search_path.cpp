/*
 * Splits a PATH value at its colons, filters the entries and joins them into a quoted line. The
 * entries are views, so the text behind path must outlive them.
 */
#include "search_path.hpp"

#include <algorithm>

std::vector<std::string_view> path_entries(std::string_view path) {
  std::vector<std::string_view> entries;
  for (;;) {
    const std::size_t end = path.find(':');
    entries.push_back(path.substr(0, end));
    // Tested after the push, so "" gives one empty entry and "a:" gives "a" and an empty one.
    if (end == std::string_view::npos) return entries;
    path.remove_prefix(end + 1);
  }
}

std::vector<std::string_view> entries_without(std::string_view path, std::string_view dropped) {
  std::vector<std::string_view> entries = path_entries(path);
  std::erase(entries, dropped);
  return entries;
}

std::optional<std::string> environment_line(std::string_view naming_dir,
                                            const std::vector<std::string_view>& entries) {
  std::string value(naming_dir);
  for (const std::string_view entry : entries) value.append(":").append(entry);
  if (value.find_first_of("'\n") != std::string::npos) return std::nullopt;
  return "PATH='" + value + "'\n";
}
