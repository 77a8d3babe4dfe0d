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

#include "core/base/exceptions.h"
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
  // One header item: the field's name and its value on the row.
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

  TPrenasecZeStandarduData* reader_ = nullptr;
  TLHC* lhc_ = nullptr;
  uint8_t kind_ = 0;
};

// Lets the user pick the standard folder ("gmr.ini" "IS_HUL" is the start
// and keeps the choice): a folder or "NicSeNevybralo".
std::string ChooseIsHulFolder();

std::unique_ptr<TPlanDataSource> MakeStandardSource(TLesniCelek& unit);

void RegisterStandardImportModule();

}  // namespace sulka
