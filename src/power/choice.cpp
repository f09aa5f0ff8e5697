/*
 * Walks the order from the named action, asking logind about each and noting why one is passed
 * over, until one can be taken; nothing is carried out here.
 */
#include "choice.hpp"

#include "resume.hpp"

using namespace std::string_view_literals;

resume_verdict restores_now(const system_bus& bus) {
  return next_start_restores(read_resume_facts("", systemd_version(bus)));
}

choice choose(const system_bus& bus, action named, const resume_verdict& restores) {
  choice c;
  for (const action a : actions_tried(named)) {
    const can_answer can = ask_can(bus, a);
    if (can.word != "yes"sv) {
      if (can.word.empty())
        c.passed.push_back({a, can.reason, passed_for::no_answer});
      else
        c.passed.push_back({a, "logind answers " + can.word, passed_for::logind_answer});
      // The later actions would meet the same unreachable logind, so chosen stays empty.
      if (can.unreachable) return c;
      continue;
    }
    if (names_of(a).writes_image && !restores.restores) {
      c.passed.push_back({a, restores.why, passed_for::unrestorable});
      continue;
    }
    c.chosen = a;
    return c;
  }
  return c;
}
