#pragma once
// The rule vocabulary: one forest-management unit seen as a single flat
// record. Conditions of the data-entry rules name its properties; each
// property reads (and many write) one property of the record that is
// current at one level of the unit's tree. An instance is made for one
// evaluation or one action: construct, bind the unit, use, free.
//
// Two ways down the current path:
//  - reading never adds a record: at each level the current element, else
//    the last one (which becomes current); an empty collection ends the
//    path with nil and the property gives its default value. Evaluating a
//    condition therefore never changes the records.
//  - writing (the setters and the actions that write) creates what is
//    missing: the collection's current element, else the element keyed
//    "Vzdy", which is created as a new record of the tree when missing.

#include <cstdint>
#include <string>
#include <string_view>

#include "forestdata/codelists/base/lesniprvek.h"

namespace sulka {

class TLHC;
class TOddeleni;
class TDilec;
class TPorost;
class TPorostniSkupina;
class TEtaz;
class TDrevina;
class TPoskozeni;
class TZalesneni;
class TRadekLHEvidence;
class TBezlesi;
class TJinyPozemek;
class TOstatni;
class TCondition;

// The levels of the current path below (and including) the unit.
enum class VocabularyLevel : uint8_t {
  Unit,
  Compartment,
  SubCompartment,
  Stand,
  StandGroup,
  Storey,
  Species,
  Damage,
  Afforestation,
  RecordBookRow,
  Unstocked,
  OtherLand,
  OtherArea,
};
inline constexpr int kVocabularyLevels = 13;

enum class PathMode : uint8_t {
  Read,   // never adds a record; nil when the path ends
  Write,  // creates the missing records keyed "Vzdy"
};

class TLHCPrezCele : public TObecnyLesniPrvek {
  SULKA_CLASS(TLHCPrezCele, TObecnyLesniPrvek)
 public:
  TLHCPrezCele() = default;
  explicit TLHCPrezCele(TLHC* unit) : unit_(unit) {}

  // The bound unit; not owned. Bound before any property is used.
  TLHC* GetAktualniLHC() const { return unit_; }
  void SetAktualniLHC(TLHC* unit) { unit_ = unit; }
  // The set of named items behind ZkrUznDr; not owned, nothing assigns it.
  TLesniMnozina* GetZdrojZkrUznDr() const { return zdrojZkrUznDr_; }
  void SetZdrojZkrUznDr(TLesniMnozina* source) { zdrojZkrUznDr_ = source; }

  // The record of a level; nil without a bound unit, and in Read mode when
  // the path ends above the level.
  TObecnyLesniPrvek* Record(VocabularyLevel level, PathMode mode);

  // Typed forms of Record for the actions.
  TOddeleni* Oddeleni(PathMode mode);
  TDilec* Dilec(PathMode mode);
  TPorost* Porost(PathMode mode);
  TPorostniSkupina* PorostniSkupina(PathMode mode);
  TEtaz* Etaz(PathMode mode);
  TDrevina* Drevina(PathMode mode);
  TPoskozeni* Poskozeni(PathMode mode);
  TZalesneni* Zalesneni(PathMode mode);
  TRadekLHEvidence* RadekLHEvidence(PathMode mode);
  TBezlesi* Bezlesi(PathMode mode);
  TJinyPozemek* JinyPozemek(PathMode mode);
  TOstatni* Ostatni(PathMode mode);

 private:
  TLHC* unit_ = nullptr;
  TLesniMnozina* zdrojZkrUznDr_ = nullptr;
};

// The condition evaluated over the unit's current records through a fresh
// vocabulary instance; compile the text once and evaluate it many times.
bool EvaluateOnUnit(TCondition& condition, TLHC& unit);
// Compiles and evaluates a condition text once (SyntaxExcept on a bad text).
bool EvaluateOnUnit(std::string_view conditionText, TLHC& unit);

void RegisterVocabularyModule();

}  // namespace sulka
