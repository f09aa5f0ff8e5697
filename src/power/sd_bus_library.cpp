/*
 * Loads libsystemd on demand and hands out a table of its functions. sd_bus_library() fills one
 * static table through load(), which looks up each symbol with find(), and gives the table's
 * address once every lookup has succeeded. Until then callers get null, and each further call
 * tries the load again.
 */
#include "sd_bus_library.hpp"

#include <dlfcn.h>

namespace {

constexpr char library_name[] = "libsystemd.so.0";

template <typename F>
bool find(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(::dlsym(library, name));
  return function != nullptr;
}

bool load(sd_bus_calls& c) {
  void* library = ::dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
  const bool found =
      find(library, "sd_bus_open_system", c.open_system) &&
      find(library, "sd_bus_flush_close_unref", c.flush_close_unref) &&
      find(library, "sd_bus_message_new_method_call", c.new_method_call) &&
      find(library, "sd_bus_message_append", c.append) && find(library, "sd_bus_call", c.call) &&
      find(library, "sd_bus_message_read", c.read) &&
      find(library, "sd_bus_message_unref", c.message_unref) &&
      find(library, "sd_bus_error_free", c.error_free) &&
      find(library, "sd_bus_error_has_name", c.error_has_name) &&
      find(library, "sd_bus_add_match", c.add_match) &&
      find(library, "sd_bus_process", c.process) && find(library, "sd_bus_wait", c.wait) &&
      find(library, "sd_bus_message_is_signal", c.is_signal) &&
      find(library, "sd_bus_message_enter_container", c.enter_container);
  // Closing makes the pointers already stored in c unusable, so the table is offered only on true.
  // On success the handle stays open for good, which keeps them valid.
  if (!found) ::dlclose(library);
  return found;
}

}  // namespace

const sd_bus_calls* sd_bus_library() {
  static sd_bus_calls calls{};
  static bool loaded = false;
  if (!loaded) loaded = load(calls);
  return loaded ? &calls : nullptr;
}
