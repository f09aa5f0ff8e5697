#pragma once

#include <optional>
#include <source_location>
#include <string_view>
#include <variant>

#include "cause.hpp"
#include "number.hpp"

/// Gives descriptors 0, 1 and 2 a file (/dev/null) where they have none, so
/// that nothing the program opens later can take their place, and ignores
/// SIGPIPE and SIGXFSZ so that a report to a vanished reader or to a file past
/// the size limit fails quietly instead of killing the process.
void start_up();

/// Writes straight to descriptor 2, unbuffered; a failed write is given up
/// quietly.
void write_error(std::string_view bytes);

/// Reports the failure on standard error, naming where it was raised, and
/// ends the process with status 101.
[[noreturn]] void fatal(std::string_view message, std::optional<std::string_view> cause = {},
                        std::source_location at = std::source_location::current());

/// text as a number of type T, or the end of the program with message and
/// the parse failure as its cause.
template <typename T>
T parse_or_fatal(std::string_view text, std::string_view message,
                 std::source_location at = std::source_location::current()) {
  const auto parsed = parse_number<T>(text);
  if (const auto* error = std::get_if<parse_error>(&parsed))
    fatal(message, parse_cause(*error), at);
  return std::get<T>(parsed);
}
