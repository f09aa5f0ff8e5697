#include "fake_logind.hpp"

#include <string_view>
#include <thread>

namespace harness {

namespace {

constexpr char manager_interface[] = "org.freedesktop.login1.Manager";
constexpr const char* can_methods[] = {"CanHibernate", "CanHybridSleep", "CanSuspend",
                                       "CanPowerOff"};
constexpr const char* action_methods[] = {"Hibernate", "HybridSleep", "Suspend", "PowerOff"};

void answer_can(fake_logind& logind, sd_bus_message* call, const char* method) {
  if (logind.calls.size() == 1) std::this_thread::sleep_for(logind.first_answer_late);
  const auto found = logind.can.find(method);
  const std::string answer = found == logind.can.end() ? "no" : found->second;
  ::sd_bus_reply_method_return(call, "s", answer.c_str());
}

/// logind's answers: polkit's refusal, and a block inhibitor's.
void answer_action(fake_logind& logind, sd_bus_message* call, const char* method) {
  int interactive = -1;
  if (::sd_bus_message_read(call, "b", &interactive) < 0) {
    ::sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.InvalidArgs", "want b");
    return;
  }
  logind.calls.back() += interactive ? "(true)" : "(false)";
  const auto found = logind.replies.find(method);
  const logind_reply reply = found == logind.replies.end() ? logind_reply::done : found->second;
  if (reply == logind_reply::access_denied) {
    ::sd_bus_reply_method_errorf(call, "org.freedesktop.DBus.Error.AccessDenied", "Access denied");
  } else if (reply == logind_reply::block_inhibited) {
    ::sd_bus_reply_method_errorf(call, "org.freedesktop.login1.BlockedByInhibitorLock",
                                 "Operation denied due to active block inhibitor");
  } else {
    ::sd_bus_reply_method_return(call, "");
  }
}

void answer(fake_logind& logind, sd_bus_message* m) {
  for (const char* method : can_methods) {
    if (::sd_bus_message_is_method_call(m, manager_interface, method) > 0) {
      logind.calls.emplace_back(method);
      return answer_can(logind, m, method);
    }
  }
  for (const char* method : action_methods) {
    if (::sd_bus_message_is_method_call(m, manager_interface, method) > 0) {
      logind.calls.emplace_back(method);
      return answer_action(logind, m, method);
    }
  }
}

}  // namespace

fake_logind::fake_logind(const std::string& address)
    : bus(connect_as(address, "org.freedesktop.login1")) {}

bool fake_logind::serve() {
  if (!bus) return false;
  for (;;) {
    sd_bus_message* raw = nullptr;
    const int r = ::sd_bus_process(bus.get(), &raw);
    if (r < 0) return false;
    const message_ptr m(raw);
    if (m) answer(*this, raw);
    if (r == 0) return true;
  }
}

std::vector<std::string> fake_logind::actions() const {
  std::vector<std::string> found;
  for (const std::string& call : calls)
    if (!call.starts_with("Can")) found.push_back(call);
  return found;
}

bool wait_serving(fake_logind& logind, const std::function<bool()>& test) {
  return wait_until([&] {
    logind.serve();
    return test();
  });
}

}  // namespace harness
