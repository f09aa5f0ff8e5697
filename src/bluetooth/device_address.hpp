#pragma once
// A BlueZ device's address, from its object path, and the names other parts
// of the system give the same device.

#include <optional>
#include <string>
#include <string_view>

/// "AA:BB:CC:DD:EE:FF" for an object path ending in /dev_AA_BB_CC_DD_EE_FF,
/// upper case as bluetoothctl prints it; none for any other path.
std::optional<std::string> device_address(std::string_view object_path);

/// The kernel's power supply of the same device where it speaks HID over
/// Bluetooth: "hid-aa:bb:cc:dd:ee:ff-battery", the address in lower case.
std::string hid_battery_name(std::string_view address);

/// The unit name whose mask leaves the device out:
/// "qirsa@bluetooth-AA:BB:CC:DD:EE:FF.service".
std::string left_out_unit(std::string_view address);
