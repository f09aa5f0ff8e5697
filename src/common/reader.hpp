#pragma once

#include <string>

/// The whole content of the file at path, valid UTF-8 with the White_Space
/// at both ends removed; any failure ends the program.
std::string read_file(const std::string& path);
