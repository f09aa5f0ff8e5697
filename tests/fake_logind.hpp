#pragma once
// A logind of the test's own on a private system bus: the test's connection
// owns org.freedesktop.login1 and answers the Manager's CanX and X calls as
// told, recording each call, and signals PrepareForSleep around each sleep
// it accepts. It owns org.freedesktop.systemd1 too, for what systemd tells
// of the sleep's unit afterwards and of its own version. It answers only
// while the test serves it.

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fake_bus.hpp"

namespace harness {

/// How an action call (Hibernate, HybridSleep, Suspend, PowerOff) is answered.
enum class logind_reply { done, access_denied, block_inhibited };

/// What comes of a sleep logind accepted.
enum class sleep_course {
  slept,          // PrepareForSleep true, then false; the unit succeeded and was unloaded
  failed,         // the same signals, and the unit failed as they came
  failed_before,  // slept, but the unit still shows a failure from before the call
};

/// A block or delay inhibitor, as ListInhibitors gives it.
struct inhibitor {
  std::string what, who, why, mode;
};

struct fake_logind {
  bus_ptr bus;
  std::map<std::string, std::string> can;         // "CanHibernate" -> "yes"; unlisted: "no"
  std::map<std::string, logind_reply> replies;    // "Hibernate" -> ...; unlisted: done
  std::vector<std::string> calls;                 // every method called, in order
  std::chrono::milliseconds first_answer_late{};  // a slow logind: the first call waits this long
  std::map<std::string, sleep_course> sleeps;     // "Hibernate" -> ...; unlisted: slept
  std::vector<inhibitor> inhibitors;
  std::string systemd_version = "257.9-1~deb13u1";
  /// The sleep units that failed (systemd-hibernate.service), with when
  /// they started, in microseconds of the monotonic clock.
  std::map<std::string, std::uint64_t> failed_units;

  /// Connects and takes org.freedesktop.login1.
  explicit fake_logind(const std::string& address);
  /// Answers every call waiting; true while the connection holds.
  bool serve();
  /// The action calls (not the Can ones) so far.
  std::vector<std::string> actions() const;
};

}  // namespace harness
