#pragma once
// libsystemd's sd-bus, loaded only when the machine is to act: the watcher
// then stays as small as sleep between falls, since a library it has not
// loaded takes no memory.

#include <systemd/sd-bus.h>

/// The sd-bus calls watch-power and qirsa-power-check make on the system bus.
struct sd_bus_calls {
  decltype(&::sd_bus_open_system) open_system;
  decltype(&::sd_bus_flush_close_unref) flush_close_unref;
  decltype(&::sd_bus_message_new_method_call) new_method_call;
  decltype(&::sd_bus_message_append) append;
  decltype(&::sd_bus_call) call;
  decltype(&::sd_bus_message_read) read;
  decltype(&::sd_bus_message_unref) message_unref;
  decltype(&::sd_bus_error_free) error_free;
  decltype(&::sd_bus_error_has_name) error_has_name;
  decltype(&::sd_bus_add_match) add_match;
  decltype(&::sd_bus_process) process;
  decltype(&::sd_bus_wait) wait;
  decltype(&::sd_bus_message_is_signal) is_signal;
  decltype(&::sd_bus_message_enter_container) enter_container;
};

/// The calls, from libsystemd loaded at the first use and kept; null where
/// it cannot be loaded.
const sd_bus_calls* sd_bus_library();
