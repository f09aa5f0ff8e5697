/*
 * Scans a word for its first invalid UTF-8 byte and reports the word's index with that byte's
 * zero-based offset.
 */
#include "command_word.hpp"

#include "utf8.hpp"

std::optional<std::string> word_fault(int index, std::string_view word) {
  const std::size_t valid = utf8_valid_up_to(word);
  if (valid == word.size()) return std::nullopt;
  return "Command-line word " + std::to_string(index) +
         " is not valid UTF-8 (invalid byte at index " + std::to_string(valid) + ")";
}
