#pragma once
// A logind of the test's own on a private system bus: the test's connection
// owns org.freedesktop.login1 and answers the Manager's CanX and X calls as
// told, recording each call. It answers only while the test serves it.

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "fake_bus.hpp"

namespace harness {

/// How an action call (Hibernate, HybridSleep, Suspend, PowerOff) is answered.
enum class logind_reply { done, access_denied, block_inhibited };

struct fake_logind {
  bus_ptr bus;
  std::map<std::string, std::string> can;         // "CanHibernate" -> "yes"; unlisted: "no"
  std::map<std::string, logind_reply> replies;    // "Hibernate" -> ...; unlisted: done
  std::vector<std::string> calls;                 // every method called, in order
  std::chrono::milliseconds first_answer_late{};  // a slow logind: the first call waits this long

  /// Connects and takes org.freedesktop.login1.
  explicit fake_logind(const std::string& address);
  /// Answers every call waiting; true while the connection holds.
  bool serve();
  /// The action calls (not the Can ones) so far.
  std::vector<std::string> actions() const;
};

}  // namespace harness
