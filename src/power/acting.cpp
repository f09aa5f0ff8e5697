#include "acting.hpp"

#include <optional>
#include <string>

#include "choice.hpp"
#include "frame.hpp"
#include "logind.hpp"
#include "notice_text.hpp"
#include "notices.hpp"

namespace {

using namespace std::string_view_literals;

constexpr std::string_view nothing_available = "no action is available";

std::string to_do(action a) {
  return std::string(names_of(a).to_do);
}

/// Where the action's course stands while the order is gone through.
struct attempt {
  std::string first_reason;      // the first refusal or failure, for the last notice
  std::optional<action> failed;  // the last one accepted that did not happen
  std::string failed_reason;
  bool image_failed = false;  // an image could not be written: the next would fail alike
};

/// Whether a is to be tried at all; why not goes to the reasons.
bool worth_trying(action a, const resume_verdict& restores, attempt& at) {
  if (!names_of(a).writes_image) return true;
  if (at.image_failed) return false;
  if (restores.restores) return true;
  if (at.first_reason.empty()) at.first_reason = restores.why;
  return false;
}

/// Asks for a, after the notice that names it where one before it did not
/// happen; true once the machine has done it.
bool try_action(const system_bus& bus, action a, std::uint8_t percent, attempt& at) {
  if (at.failed) {
    send_notice(fallback_notice(percent, *at.failed, a, at.failed_reason, notice_id()), false);
    write_error("watch-power: trying to " + to_do(a) + " instead\n");
  }
  const asked call = ask_for(bus, a);
  if (call.accepted) write_error("watch-power: asked logind to " + to_do(a) + "\n");
  const outcome result = follow(bus, a, call);
  if (result.kind == outcome_kind::happened) {
    if (call.following)
      write_error("watch-power: the machine " + std::string(names_of(a).done) + " and is back\n");
    return true;
  }
  if (at.first_reason.empty()) at.first_reason = result.reason;
  if (result.kind == outcome_kind::not_happened) {
    write_error("watch-power: could not " + to_do(a) + ": " + one_line(result.reason) + "\n");
    at.failed = a;
    at.failed_reason = result.reason;
    if (names_of(a).writes_image) at.image_failed = true;
  }
  return false;
}

}  // namespace

void act_at_floor(action named, std::uint8_t percent) {
  const system_bus bus = open_system_bus();
  const resume_verdict restores = restores_now(bus);
  attempt at;
  for (const action a : actions_tried(named)) {
    if (!worth_trying(a, restores, at)) continue;
    const can_answer can = ask_can(bus, a);
    if (can.unreachable) {
      at.first_reason = can.reason;
      break;
    }
    if (at.first_reason.empty()) at.first_reason = can.reason;
    if (can.word != "yes"sv) continue;
    if (try_action(bus, a, percent, at)) return;
  }
  const std::string reason =
      one_line(at.first_reason.empty() ? nothing_available : at.first_reason);
  write_error("watch-power: could not " + to_do(named) + ": " + reason + "\n");
  send_notice(cannot_act_notice(percent, named, reason, notice_id()), false);
}
