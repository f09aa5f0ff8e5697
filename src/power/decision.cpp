/*
 * Moves the state from watching through confirming and grace to spent, one reading at a time. Each
 * step returns the next state, what the caller should do and when another reading is wanted.
 * Nothing is stored here, so the caller must hand the returned state back with the next reading.
 */
#include "decision.hpp"

namespace {

bool low(const decision_config& config, const reading& r) {
  return r.kind == reading_kind::on_battery && at_or_below(r.charge, config.floor);
}

step from_watching(const decision_config& config, const reading& r, std::uint64_t now) {
  if (!low(config, r)) return {{stage::watching, 0}, effect::none, std::nullopt};
  return {{stage::confirming, now}, effect::none, now + confirm_nsec};
}

step from_confirming(const decision_config& config, decision_state state, const reading& r,
                     std::uint64_t now) {
  if (!low(config, r)) return {{stage::watching, 0}, effect::none, std::nullopt};
  // A low reading before due keeps since as it was, so extra polls cannot put off the
  // confirmation: begun at 100 s, it is due at 110 s even if polled at 105 s.
  const std::uint64_t due = state.since + confirm_nsec;
  if (now < due) return {state, effect::none, due};
  return {{stage::grace, now}, effect::last_chance, now + config.grace_nsec};
}

/// A bad reading before the grace's end changes nothing: the last one decides.
step from_grace(const decision_config& config, decision_state state, const reading& r,
                std::uint64_t now) {
  if (r.kind == reading_kind::on_power)
    return {{stage::watching, 0}, effect::plugged_in, std::nullopt};
  // Bad readings match neither this test nor the one above, so they fall through to the deadline.
  if (r.kind == reading_kind::on_battery && !low(config, r))
    return {{stage::watching, 0}, effect::rose, std::nullopt};
  const std::uint64_t due = state.since + config.grace_nsec;
  if (now < due) return {state, effect::none, due};
  // Without a sound last reading nothing is done, and a later low one needs a new confirmation and
  // a whole grace.
  if (r.kind == reading_kind::bad) return {{stage::watching, 0}, effect::withheld, std::nullopt};
  return {{stage::spent, now}, effect::act, std::nullopt};
}

/// One fall acts once: only its end (power, or a level above the floor)
/// or a resume starts watching again.
step from_spent(const decision_config& config, decision_state state, const reading& r) {
  // A bad reading does not end the fall; otherwise one glitch would let the same fall act twice.
  if (r.kind == reading_kind::bad || low(config, r)) return {state, effect::none, std::nullopt};
  return {{stage::watching, 0}, effect::none, std::nullopt};
}

}  // namespace

step decide(const decision_config& config, decision_state state, const reading& r,
            std::uint64_t now, bool afresh) {
  // Dropping the old since keeps time spent asleep from counting towards a confirmation or grace.
  if (afresh) state = {stage::watching, 0};
  switch (state.at) {
    case stage::watching:
      return from_watching(config, r, now);
    case stage::confirming:
      return from_confirming(config, state, r, now);
    case stage::grace:
      return from_grace(config, state, r, now);
    case stage::spent:
      return from_spent(config, state, r);
  }
  return {state, effect::none, std::nullopt};
}

step grace_begins(const decision_config& config, std::uint64_t noticed) {
  return {{stage::grace, noticed}, effect::none, noticed + config.grace_nsec};
}
