#pragma once
// Where the kernel shows a power supply's attributes.

#include <string>
#include <string_view>

/// The path of a power supply's attribute. Taken as given: a battery id
/// holding "/" reaches deeper into the tree.
std::string attribute_path(std::string_view battery, std::string_view attribute);
