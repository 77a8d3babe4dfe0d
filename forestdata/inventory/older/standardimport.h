#pragma once
// National-standard rows into the forest-plan records. The import tool
// walks the header items of a data-file reader on a row, in header order,
// twice per row: the positioning pass creates or selects the records the
// row describes (compartment down to species, treeless and other land),
// the value pass writes the row's values into exactly those records.
//
// The readers give UTF-8 already; values are taken as they are. An
// integer field whose text is no number raises EStandardImportError naming
// the file, the row and the field.
//
// The forest unit's source of the standard folders (kinds 3, 4 and 8)
// keeps three sorted row streams ("PP.FST", "BZL.FST", "JP.FST"; the 1998
// and 2000 editions also "LHC.FST"), indexes the position of every
// compartment's first row in one pass, and loads a compartment by merging
// the three streams.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/exceptions.h"
#include "core/elements/forward.h"
#include "core/walk/walker.h"

namespace sulka {

class TLHC;
class TLesniCelek;
class TPlanDataSource;
class TPrenasecZeStandarduData;

class EStandardImportError : public Exception {
 public:
  using Exception::Exception;
};

class TImportStandardPP_FST : public TRecursor {
  SULKA_CLASS(TImportStandardPP_FST, TRecursor)
 public:
  TImportStandardPP_FST() = default;

  // The reader on a row and the unit record the row goes into.
  void Bind(TPrenasecZeStandarduData* reader, TLHC* lhc, uint8_t kind);
  void DoIt() override;
  bool QGoInside(TElement*) override { return true; }
  bool QProcessBefore(TElement*) override { return true; }
  void Process(TElement* item) override;
  // One header item: the field's name and its value on the row. DoIt
  // gives the same records as Apply over every item, but resolves each
  // column's field once per reader and reaches the row's records once per
  // pass.
  void Apply(std::string_view field, const std::string& value);

  std::string PUVOD_DAT_PP;
  std::string Oddelovac;
  std::string JmenoTextFile;
  bool Nastavuj = true;
  bool NevytvaretNoveOddeleni = false;

 private:
  void Position(std::string_view field, const std::string& value);
  void Values(std::string_view field, const std::string& value);
  // The plain integer conversion; raises for a text that is no number.
  int64_t Int(std::string_view field, const std::string& text) const;
  // A value in a plain target's conversion.
  std::string Convert(std::string_view field, int conversion, const std::string& text) const;

  // What a header column does, resolved from its field name once.
  struct Column {
    std::string Field;
    // Whether the positioning pass knows the field at all.
    bool Positions = false;
    // The key of a collection the positioning pass selects row after row
    // (ODD, DIL, POR, PSK, ETAZ), else -1.
    int8_t Level = -1;
    // The plain value target's number, else -1 (handled by Values).
    int16_t Target = -1;
    bool ValueField = false;
  };
  // The last selection of a key collection: while the row names the same
  // key and the collection is unchanged, selecting again changes nothing.
  struct Selected {
    int32_t List = 0;
    int32_t Record = 0;
    int Count = -1;
    std::string Key;
    // What selecting the key again leaves as the collection's former key.
    std::string Former;
  };
  // A plain target's property, looked up once per class.
  struct Resolved {
    const ElementClass* Class = nullptr;
    const PropInfo* Prop = nullptr;
  };
  void Resolve();
  void PositionKey(const Column& c, const std::string& value);
  void ValueFast(const Column& c, const std::string& value);
  // A record of the row (one of the value pass's kinds): through the unit
  // record's getters, once per pass while DoIt runs.
  TElement* Reach(int which);

  TPrenasecZeStandarduData* reader_ = nullptr;
  TLHC* lhc_ = nullptr;
  uint8_t kind_ = 0;
  std::vector<Column> columns_;
  std::vector<Resolved> resolved_;
  Selected selected_[5];
  // The row's records in the value pass, reached once each.
  struct RowRecords;
  RowRecords* row_ = nullptr;
};

// Lets the user pick the standard folder ("gmr.ini" "IS_HUL" is the start
// and keeps the choice): a folder or "NicSeNevybralo".
std::string ChooseIsHulFolder();

std::unique_ptr<TPlanDataSource> MakeStandardSource(TLesniCelek& unit);

void RegisterStandardImportModule();

}  // namespace sulka
