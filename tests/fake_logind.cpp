#include "fake_logind.hpp"

#include <string_view>
#include <thread>

namespace harness {

namespace {

/// Records the call by its method's name, which it returns.
const char* record(fake_logind& logind, sd_bus_message* call) {
  const char* method = ::sd_bus_message_get_member(call);
  logind.calls.emplace_back(method);
  return method;
}

void answer_can(fake_logind& logind, sd_bus_message* call) {
  const char* method = record(logind, call);
  if (logind.calls.size() == 1) std::this_thread::sleep_for(logind.first_answer_late);
  const auto found = logind.can.find(method);
  const std::string answer = found == logind.can.end() ? "no" : found->second;
  ::sd_bus_reply_method_return(call, "s", answer.c_str());
}

/// logind's answers: polkit's refusal, and a block inhibitor's.
void answer_action(fake_logind& logind, sd_bus_message* call) {
  const char* method = record(logind, call);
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

constexpr char manager[] = "org.freedesktop.login1.Manager";

constexpr method_answer<fake_logind> methods[] = {
    {manager, "CanHibernate", answer_can}, {manager, "CanHybridSleep", answer_can},
    {manager, "CanSuspend", answer_can},   {manager, "CanPowerOff", answer_can},
    {manager, "Hibernate", answer_action}, {manager, "HybridSleep", answer_action},
    {manager, "Suspend", answer_action},   {manager, "PowerOff", answer_action},
};

}  // namespace

fake_logind::fake_logind(const std::string& address)
    : bus(connect_as(address, "org.freedesktop.login1")) {}

bool fake_logind::serve() {
  return serve_methods(*this, methods);
}

std::vector<std::string> fake_logind::actions() const {
  std::vector<std::string> found;
  for (const std::string& call : calls)
    if (!call.starts_with("Can")) found.push_back(call);
  return found;
}

}  // namespace harness
