#pragma once
// Process-wide settings of the record model: one value for the running
// program, shared by every record of every unit in memory.
//
// A switch that an operation turns on for its own work (an export, a table
// writer) is set through ScopedSwitch, which puts the previous value back
// however the operation ends, an exception included, so that a failed run
// never leaves the records reading their values in the wrong form.

#include <string>
#include <string_view>

namespace sulka {

// While on, the unit's felling-limit exchange values are given net of the
// indicative amounts already set aside. Off at start.
bool ExportDoXML();
void SetExportDoXML(bool on);

// How a forest-office number below 200000 is taken when it is written:
// "DLEDAT" (keep the kind of the number already stored), "KU6MIST" (a
// municipality number), "KU9MIST" (a forest-office number). Kept upper-cased
// and without blanks; empty until the inventory's settings have been read.
const std::string& Katastr6mist9Mist();
void SetKatastr6mist9Mist(std::string_view mode);

// Sets a switch for the life of the guard and restores the value it had.
class ScopedSwitch {
 public:
  using Getter = bool (*)();
  using Setter = void (*)(bool);
  ScopedSwitch(Getter get, Setter set, bool value) : set_(set), previous_(get()) { set_(value); }
  ~ScopedSwitch() { set_(previous_); }
  ScopedSwitch(const ScopedSwitch&) = delete;
  ScopedSwitch& operator=(const ScopedSwitch&) = delete;

 private:
  Setter set_;
  bool previous_;
};

// The mode text for the life of the guard (tests and batch runs that read
// another unit's settings).
class ScopedKatastr6mist9Mist {
 public:
  explicit ScopedKatastr6mist9Mist(std::string_view mode) : previous_(Katastr6mist9Mist()) {
    SetKatastr6mist9Mist(mode);
  }
  ~ScopedKatastr6mist9Mist() { SetKatastr6mist9Mist(previous_); }
  ScopedKatastr6mist9Mist(const ScopedKatastr6mist9Mist&) = delete;
  ScopedKatastr6mist9Mist& operator=(const ScopedKatastr6mist9Mist&) = delete;

 private:
  std::string previous_;
};

// The questions asked while a stand group's storeys follow a new area; the
// guard keeps all three for a scope.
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
