#pragma once
// The actions watch-power can take, each with every word and name it goes by:
// on the command line, in the notices, in logind's calls and in systemd's
// unit that carries it out.

#include <string_view>
#include <vector>

/// What logind is asked to do, in the order of falling back.
enum class action { hibernate, hybrid_sleep, suspend, poweroff };

struct action_names {
  action a;
  std::string_view word;     // on the command line: "hybrid-sleep"
  std::string_view doing;    // "going into hybrid sleep", in the last chance
  std::string_view to_do;    // "go into hybrid sleep", after "could not"
  std::string_view done;     // "went into hybrid sleep", once back
  const char* can_method;    // logind's question: "CanHybridSleep"
  const char* method;        // logind's call: "HybridSleep"
  std::string_view service;  // the unit that carries it out, whose result tells whether it
                             // happened; none for power-off, which ends it all
  bool writes_image;         // whether the next start must find the image to keep the work
};

/// The names of a.
const action_names& names_of(action a);

/// The action a word names: hibernate, hybrid-sleep, suspend or poweroff.
const action_names* action_named(std::string_view word);

/// The actions tried for named, in order: hibernate, hybrid sleep, suspend
/// from the named one on; power-off alone.
std::vector<action> actions_tried(action named);
