#pragma once

#include <string_view>

// Every fixed message the program ends with. The missing "n" in the open
// failure is part of the program's established output.
inline constexpr std::string_view too_few_arguments =
    "Too few arguments, provide battery id and values with warning levels";
inline constexpr std::string_view invalid_sleep_value = "Invalid sleep value";
inline constexpr std::string_view unknown_notification_level = "Unknown notification level";
inline constexpr std::string_view invalid_battery_value = "Invalid battery value";
inline constexpr std::string_view could_not_open_file = "Could't open file";
inline constexpr std::string_view could_not_read_file = "Couldn't read file";
inline constexpr std::string_view could_not_parse_capacity = "Couldn't parse capacity value";
inline constexpr std::string_view could_not_send_notification = "Couldn't send notification";
