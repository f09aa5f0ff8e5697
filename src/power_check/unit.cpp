/*
 * Reads one systemd user unit over the session bus and returns its file state, active state and
 * parsed settings. LoadUnit yields the unit's object path, and the property reads that follow all
 * use that path. If the bus, the call or the path fails, the result carries only a reason; a
 * property that can't be read just comes back empty.
 */
#include "unit.hpp"

#include <systemd/sd-bus.h>

#include <memory>
#include <string_view>
#include <variant>
#include <vector>

namespace {

constexpr char systemd_name[] = "org.freedesktop.systemd1";
constexpr char unit_interface[] = "org.freedesktop.systemd1.Unit";
constexpr char service_interface[] = "org.freedesktop.systemd1.Service";

struct user_bus_closer {
  void operator()(sd_bus* bus) const { ::sd_bus_flush_close_unref(bus); }
};
struct message_releaser {
  void operator()(sd_bus_message* m) const { ::sd_bus_message_unref(m); }
};
// Frees what the error holds, not the struct itself, which is a local of read_unit.
struct error_freer {
  void operator()(sd_bus_error* e) const { ::sd_bus_error_free(e); }
};
using message_ptr = std::unique_ptr<sd_bus_message, message_releaser>;

// A failed read and an empty property both give an empty string, so callers can't tell them apart.
std::string string_property(sd_bus* bus, const char* path, const char* interface,
                            const char* name) {
  char* value = nullptr;
  if (::sd_bus_get_property_string(bus, systemd_name, path, interface, name, nullptr, &value) < 0)
    return {};
  const std::unique_ptr<char, decltype(&::free)> freed(value, &::free);
  return value;
}

/// The words after the program's name on the unit's one ExecStart line.
std::vector<std::string> exec_words(sd_bus* bus, const char* path) {
  sd_bus_message* raw = nullptr;
  std::vector<std::string> words;
  if (::sd_bus_get_property(bus, systemd_name, path, service_interface, "ExecStart", nullptr, &raw,
                            "a(sasbttttuii)") < 0)
    return words;
  const message_ptr reply(raw);
  const char* program = nullptr;
  char** argv = nullptr;
  // Entering a container gives 0 at the end of the array, so a unit with no ExecStart ends here
  // with no words. The program path is read only to move on to the argument list.
  if (::sd_bus_message_enter_container(raw, 'a', "(sasbttttuii)") <= 0 ||
      ::sd_bus_message_enter_container(raw, 'r', "sasbttttuii") <= 0 ||
      ::sd_bus_message_read(raw, "s", &program) < 0 || ::sd_bus_message_read_strv(raw, &argv) < 0)
    return words;
  // An argv of watch-power, BAT0, 60 gives BAT0 and 60. The first word is skipped but still freed,
  // and argv stays null for an empty list.
  for (char** word = argv; word && *word; ++word) {
    if (word != argv) words.emplace_back(*word);
    ::free(*word);
  }
  ::free(argv);
  return words;
}

std::optional<power_settings> settings_of(const std::vector<std::string>& words) {
  // The views borrow from words, which must outlive the parse.
  const std::vector<std::string_view> views(words.begin(), words.end());
  const auto read = read_settings(views);
  if (const auto* settings = std::get_if<power_settings>(&read)) return *settings;
  return std::nullopt;
}

}  // namespace

unit_view read_unit() {
  sd_bus* raw = nullptr;
  if (::sd_bus_open_user(&raw) < 0) return {{}, {}, std::nullopt, "no session bus"};
  const std::unique_ptr<sd_bus, user_bus_closer> bus(raw);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const std::unique_ptr<sd_bus_error, error_freer> freed(&error);
  sd_bus_message* reply = nullptr;
  if (::sd_bus_call_method(raw, systemd_name, "/org/freedesktop/systemd1",
                           "org.freedesktop.systemd1.Manager", "LoadUnit", &error, &reply, "s",
                           "qirsa-power.service") < 0)
    return {{}, {}, std::nullopt, error.message ? error.message : "the manager does not answer"};
  // Keeps the reply alive while path, which points into it, is in use.
  const message_ptr held(reply);
  const char* path = nullptr;
  if (::sd_bus_message_read(reply, "o", &path) < 0) return {{}, {}, std::nullopt, "no unit"};
  unit_view view{string_property(raw, path, unit_interface, "UnitFileState"),
                 string_property(raw, path, unit_interface, "ActiveState"),
                 settings_of(exec_words(raw, path)),
                 {}};
  // LoadUnit can succeed for a unit with no file, so the empty state is what shows it.
  if (view.file_state.empty()) view.unread = "it is not installed where the manager looks";
  return view;
}
