#pragma once
// The parts of the management-set derivation that its tests and benchmark
// reach: the parsed rows of the categories table, the stand's codes as the
// row tests compare them, the vote, and the conditions of one derivation.
// Not for use outside the record model.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "forestdata/codelists/tables/planrows.h"

namespace sulka {

class TEtaz;
class TLHC;
class ConditionLease;

namespace mgmtsets {

inline constexpr size_t kOchrana = static_cast<size_t>(TDrKtgPhs::Ochrana::Count);

// A row of the categories table read into the lists its tests compare:
// codes of the stand's lists normalised as those lists compare them
// (trimmed, a to z upper-cased), species lists as CommaListContains takes
// them. Kept with the texts it was read from.
struct ParsedDrKtgRow {
  struct Source {
    std::string Ktg_ZvlSt, KtgPhs, ZvlStPHS, ZkrDrev, DrevPodpur, SpecPodminka;
    std::array<std::string, kOchrana> ochrana;
  } source;
  int32_t cisRadku = 0;
  std::vector<std::string> ktgZvlSt;            // items of Ktg_ZvlSt, blanks removed
  std::vector<std::string> mainSpecies, supportingSpecies;
  std::vector<std::string> togetherCategories;  // every category item of Ktg_ZvlSt
  std::vector<std::string> togetherStatuses;    // every status item of Ktg_ZvlSt
  std::vector<std::string> separateCategories, separateStatuses;
  std::array<std::vector<std::string>, 3> protectionLists;  // EVL, NPP, NPR
  bool hasCondition = false;

  void Parse(const TDrKtgPhs& row);
  bool SameSource(const TDrKtgPhs& row) const;
  const std::vector<std::string>& Species(bool supporting) const;
};

// The table's rows parsed, the rows whose texts changed since the last call
// parsed again.
const std::vector<ParsedDrKtgRow>& ParsedRowsOf(const TDrKtgPhsMN* table, std::vector<const TDrKtgPhs*>* rows);
void ForgetParsedRows();

// The storey's stand and stand group as the row tests see them.
struct StandCodes {
  explicit StandCodes(TEtaz* etaz);
  bool HasCategory(const std::string& normalised) const;
  bool HasStatus(const std::string& normalised) const;
  // The stand's part of the tests of a row (categories, statuses and, for
  // the separate columns, the protection codes); species and condition apart.
  bool PassesTogether(const ParsedDrKtgRow& row) const;
  bool PassesSeparate(const ParsedDrKtgRow& row) const;

  std::vector<std::string> categories, statuses;
  std::array<std::vector<std::string>, 3> protection;  // EVL, NPP, NPR numbers as text
  std::array<int32_t, 6> codes{};                      // PO, CHKO, NP, PP, PR, SCHU
};

// The conditions of one derivation, evaluated over the storey's unit; each
// text at most once.
class RowConditions {
 public:
  explicit RowConditions(TEtaz* etaz);
  ~RowConditions();
  bool Holds(const std::string& text);

 private:
  TLHC* lhc_ = nullptr;
  std::vector<std::pair<std::string, bool>> results_;
};

// The condition over the unit, on a rule-vocabulary record bound to it.
bool EvalOnUnit(TLHC* lhc, const ConditionLease& condition);

// The vote of the species rows for management sets.
class HsVote {
 public:
  void AddMain(int32_t number, int32_t share) { Add(number, share, true); }
  void AddSupporting(int32_t number, int32_t share) { Add(number, share, false); }
  // The set with the greatest main total; below 50 the greatest sum of
  // both totals (of equal sums the first, unless a later one has the
  // greater main total). 0 without a vote.
  int32_t Choice() const;
  size_t SlotCount() const { return slots_.size(); }

 private:
  struct Slot {
    int32_t number = 0;
    int64_t main = 0;
    int64_t supporting = 0;
  };
  void Add(int32_t number, int32_t share, bool main);
  std::vector<Slot> slots_;
};

// A problem of the derivation for the protocol, once per storey until
// another one comes.
void TellHsProblem(TEtaz* etaz, const std::string& text);

// Storey values the decisions read.
int32_t ProcHsOf(TEtaz* etaz);
int32_t EtazToOf(TEtaz* etaz);
std::string ZalDruhOf(TEtaz* etaz);
int32_t EtazTvOf(TEtaz* etaz);
std::string ToZpusobOf(TEtaz* etaz);
std::string ToNalOf(TEtaz* etaz);
std::string ToZpusobJenomNazevOf(TEtaz* etaz);
std::string ZalDruhJenomNazevOf(TEtaz* etaz);

}  // namespace mgmtsets
}  // namespace sulka
