#pragma once
// Which action comes at the floor: the first of the order that logind
// offers and, for one that writes an image, that the next start would
// restore; with why each one before it is passed over.

#include <optional>
#include <string>
#include <vector>

#include "actions.hpp"
#include "logind.hpp"
#include "resume_text.hpp"

/// What passed an action over.
enum class passed_for {
  logind_answer,  // logind answered other than yes: "na", "no", "challenge"
  no_answer,      // logind could not be asked
  unrestorable,   // nothing would restore its image
};

struct passed_over {
  action a;
  std::string why;
  passed_for cause;
};

struct choice {
  std::optional<action> chosen;     // none where nothing can act
  std::vector<passed_over> passed;  // each one before it, and why not
};

/// Whether the next start would restore an image written now.
resume_verdict restores_now(const system_bus& bus);

/// The first action of the order from named that logind offers and, for one
/// that writes an image, that the next start would restore.
choice choose(const system_bus& bus, action named, const resume_verdict& restores);
