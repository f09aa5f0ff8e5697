#pragma once

#include <string>
#include <string_view>

#include "number.hpp"

// One-line renderings of the errors that end the program, appended to its
// message after ": ".

/// The cause for content that is not UTF-8.
inline constexpr std::string_view invalid_data_cause =
    R"(Error { kind: InvalidData, message: "stream did not contain valid UTF-8" })";

/// ParseIntError { kind: InvalidDigit } and its kin.
std::string parse_cause(parse_error error);

/// The kind name of a Linux error number; Uncategorized for the unnamed ones.
std::string_view kind_name(int code);

/// Os { code: 2, kind: NotFound, message: "No such file or directory" } and its
/// kin, with the C library's text in the C locale.
std::string os_cause(int code);
