#pragma once
// How the forest unit reads one kind of plan data. Each kind that can be
// loaded registers a factory of its source; the unit makes one source per
// kind the first time it needs it, owns it, and walks it the same way for
// every kind: the header record, the compartment list, the compartments one
// at a time in source order. A kind without a registered source cannot be
// loaded (the unit says so once).
//
// A source keeps its own cursor over the data (a table, a record stream, a
// query): Rewind puts it on the first compartment, NextCompartment reads
// the one under it and moves it on, AtEnd says that no compartment is left.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/exceptions.h"
#include "core/elements/owned.h"

namespace sulka {

class TElement;
class TLesniCelek;
class TOddeleni;
class Table;

class TPlanDataSource {
 public:
  virtual ~TPlanDataSource() = default;
  // Fills the unit's header record and what belongs with it (JakBylNacten,
  // the code lists, AdresarStandardu, the edition flags).
  virtual void LoadHeader(TLesniCelek& unit) = 0;
  // The compartment designations of the source; the unit right-aligns them,
  // drops repeats and sorts them. A source whose list grows while it loads
  // (the unit adds entries through AddToSeznamOddeleni) answers none here.
  virtual std::vector<std::string> CompartmentList(TLesniCelek& unit) = 0;
  virtual void Rewind(TLesniCelek& unit) = 0;
  virtual bool AtEnd(TLesniCelek& unit) = 0;
  // False when the source could not be opened (it has told why): being at
  // its end then is no unit without compartments.
  virtual bool Opened(TLesniCelek& /*unit*/) { return true; }
  // The compartment under the cursor, which moves on; the unit owns it.
  // Nil when it could not be read (the source has told why).
  virtual TOddeleni* NextCompartment(TLesniCelek& unit, bool showProgress) = 0;
  // Puts the cursor straight on the compartment of that designation, for a
  // source that knows where each one starts (a file index built by the
  // compartment list); the next NextCompartment reads it. False, the cursor
  // where it was, when the source cannot or has no such compartment.
  virtual bool SeekCompartment(TLesniCelek& /*unit*/, std::string_view /*odd*/) { return false; }
  // The status text after a compartment was loaded ("Z kevu 97 načteno
  // oddělení "); the unit appends the compartment's number.
  virtual std::string LoadedText() const = 0;
  // The files read so far that hold fewer rows than they say (told when
  // found): read as far as they go, so the unit lacks what the rest held.
  virtual std::vector<std::string> ShortFiles() const { return {}; }
};

using PlanDataSourceFactory = std::function<std::unique_ptr<TPlanDataSource>(TLesniCelek&)>;

// Registers (or replaces) the source of a data kind (kTypDat...).
void RegisterPlanDataSource(uint8_t kind, PlanDataSourceFactory factory);
bool HasPlanDataSource(uint8_t kind);
// A new source of the kind; nil when none is registered.
std::unique_ptr<TPlanDataSource> MakePlanDataSource(uint8_t kind, TLesniCelek& unit);

// The values of a column over the rows of a table, for a compartment list:
// a progress window with the caption and the row count as its maximum shows
// the count at every 10th row; the table ends on its first row.
std::vector<std::string> ColumnWithProgress(TElement* owner, std::string_view caption, Table& table,
                                            std::string_view column);

// The messages a read lets run closed the unit it reads: the read stops,
// and nothing of the unit may be touched on the way out.
class EUnitClosedWhileReading : public Exception {
 public:
  EUnitClosedWhileReading();
};

// A progress window of the running world's monitor, shown while the
// object lives; nothing off the main thread. The messages it lets run may
// close the unit that reads (the owner): it is looked up again after each
// run, and when gone the window closes and EUnitClosedWhileReading is
// thrown.
class PlanProgressWindow {
 public:
  PlanProgressWindow(TElement* owner, std::string_view caption, int32_t max);
  ~PlanProgressWindow();
  PlanProgressWindow(const PlanProgressWindow&) = delete;
  PlanProgressWindow& operator=(const PlanProgressWindow&) = delete;
  void Position(int32_t position);

 private:
  void RunMessages();
  void End();

  int32_t owner_;
  // The window's own sender: its end still finds it when the owner is gone.
  Owned<TElement> sender_;
  bool shown_;
};

}  // namespace sulka
