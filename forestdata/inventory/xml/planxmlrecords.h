#pragma once
// The record side of the forest-plan XML reader: every record element of
// the file becomes a record of the forest-plan record model inside a forest
// unit, and the unit's Kev 98 tables receive the records one compartment at
// a time (the unit keeps only the compartment being read).

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "script/xml/xmlstream.h"

namespace sulka {

class TOvr98;

class PlanXmlRecords {
 public:
  // Over a unit a caller hands over (owned: freed by Finish or when this ends).
  PlanXmlRecords(TLesniCelek* unit, bool owned);
  ~PlanXmlRecords();
  PlanXmlRecords(const PlanXmlRecords&) = delete;
  PlanXmlRecords& operator=(const PlanXmlRecords&) = delete;

  // A new unit over the Kev 98 folder (empty: the user picks one, with the
  // new-folder button; an empty folder gets the tables of a new unit), its
  // tables emptied when the user agreed (by the first element: a file found
  // damaged before any leaves them as they are), else kept and added to;
  // nil (told to the user) when the folder holds no Kev 98 tables or cannot
  // be opened.
  static std::unique_ptr<PlanXmlRecords> Prepare(const std::string& folder);

  TLesniCelek* Unit() const { return unit_.get(); }
  // One element of the file (OP already handed over as OST).
  void Element(std::string_view name, const std::vector<XmlAttribute>& attrs);
  // Writes the current compartment and the unit row, completes the code
  // lists and frees an owned unit.
  void Finish();
  // Records whose loading or completion failed (each reported).
  int64_t Failures() const { return failures_; }
  // Compartments written to the tables so far.
  int64_t CompartmentsWritten() const { return written_; }
  // Records written to the tables so far (the unit row, compartments and
  // every record below them).
  int64_t RowsWritten() const { return rowsWritten_; }
  // Values of the file that a record refused (each reported).
  int64_t ValuesRefused() const { return refused_; }
  // A value the reader refused before the records saw it.
  void NoteRefused() { ++refused_; }
  // Compartments of the file not written because the folder (or the file
  // before them) already had one of that number, in file order.
  const std::vector<int32_t>& CompartmentsKept() const { return kept_; }
  // The file is of another unit than the kept data of the folder: nothing
  // of it was written (told to the user).
  bool OtherUnit() const { return otherUnit_; }

 private:
  static std::unique_ptr<PlanXmlRecords> PrepareIn(const std::string& folder);
  TOvr98* Module();
  void WriteCompartment();
  void OrgLevel(int level, const std::vector<XmlAttribute>& attrs);
  void Build(std::string_view name, const std::vector<XmlAttribute>& attrs);
  ElementRef<TLesniCelek> unit_;
  bool owned_ = false;
  int64_t failures_ = 0;
  int64_t written_ = 0;
  int64_t rowsWritten_ = 0;
  int64_t refused_ = 0;
  // Numbers of the compartments the folder holds, those written included.
  std::set<int32_t> present_;
  std::vector<int32_t> kept_;
  bool received_ = false;
  bool emptyFirst_ = false;
  // The unit code of the folder's kept data (0: none).
  int32_t folderUnit_ = 0;
  bool otherUnit_ = false;
};

}  // namespace sulka
