#pragma once
// Process-wide switches of the record model: one value for the running
// program, shared by every record. Each comes with a guard that keeps it
// for a scope and puts it back, so that a test or a batch step that sets one
// leaves the next as it found it.

namespace sulka {

// The questions asked while a stand group's storeys follow a new area.
struct AreaChangeQuestions {
  // The notice of a group whose old area is 0 is shown; answering "Ne" to
  // it turns it off for the rest of the run.
  bool ReportZeroAreas = true;
  // The last answer to the question on a user-entered regeneration-felling
  // area, and whether it was given for all storeys ("Ano všem", "Ne všem").
  bool ToAreaAnswer = false;
  bool ToAreaForAll = false;
};

AreaChangeQuestions& AreaChangeSwitches();

class AreaChangeSwitchesGuard {
 public:
  AreaChangeSwitchesGuard() : saved_(AreaChangeSwitches()) {}
  ~AreaChangeSwitchesGuard() { AreaChangeSwitches() = saved_; }
  AreaChangeSwitchesGuard(const AreaChangeSwitchesGuard&) = delete;
  AreaChangeSwitchesGuard& operator=(const AreaChangeSwitchesGuard&) = delete;

 private:
  AreaChangeQuestions saved_;
};

}  // namespace sulka
