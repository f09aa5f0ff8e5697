#pragma once
// A command-line word as the programs take it: valid UTF-8, or a report.

#include <optional>
#include <string>
#include <string_view>

/// The report for command-line word index when it is not valid UTF-8; none
/// when it is.
std::optional<std::string> word_fault(int index, std::string_view word);
