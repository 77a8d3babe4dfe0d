// A storey's management set: its texts and settings from the unit's
// management-set list, the two ways of deriving the set from the tables the
// management-set program writes for the unit, and the minimum share of
// ameliorating species that the set prescribes.
//
// The derivations look up one row of the categories table per species and
// list, and a storey has up to about ten species against tables of several
// hundred rows, each with an optional condition over the whole unit. The
// rows are therefore read into a parsed form once and kept while their texts
// stay the same, the stand's categories and statuses are gathered once per
// derivation, the cheap tests of a row run before its condition, and a
// condition's result is kept for the rest of the derivation: conditions
// read the records and never change them, so a second evaluation within one
// derivation could not give another result.

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/codelists/tables/yieldtables.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/conditioncache.h"
#include "forestdata/records/model/mgmtsetsinternal.h"
#include "forestdata/records/model/recordhelpers.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/records/vocabulary/vocabulary.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

using records::AsRecord;
using records::CodeTableOf;
using records::OwnerOf;

namespace {

TCiselFenra* PlanSetOf(TObecnyLesniPrvek* r) {
  TOwnerEntity* f = r->GetCiselFenraOwnEnt();
  return f ? f->As<TCiselFenra>() : nullptr;
}

// A collection not made yet (nil) has no rows.
template <class T> std::vector<T*> MgmtRowsOf(const TLesniMnozina* m) {
  std::vector<T*> rows;
  if (!m) return rows;
  for (TElement* e : m->Children())
    if (auto* r = e ? e->As<T>() : nullptr) rows.push_back(r);
  return rows;
}

// The management set's row of the unit's list made current (none when
// there is no such row); nil without a list.
TCisHs* SelectCisHsRow(TEtaz* etaz) {
  TCiselFenra* f = PlanSetOf(etaz);
  TCisHsMN* list = f ? f->CisHsMN.get() : nullptr;
  if (!list) return nullptr;
  TElement* row = list->PrvekPodleHodnotyProperty("CISLO_HS", std::to_string(etaz->HS));
  list->SetAktualniPrvek(row);
  return AsRecord<TCisHs>(row);
}

// A value of the management-set list when it has rows, else of the code
// list Tb_HS.
std::string ManagementSetValue(TEtaz* etaz, std::string_view listField, std::string_view tableField) {
  TCiselFenra* f = PlanSetOf(etaz);
  const std::string key = std::to_string(etaz->HS);
  if (f && f->CisHsMN && f->CisHsMN->GetCount() > 0) return f->CisHsMN->LookupPropertyValue("CISLO_HS", key, listField);
  return LookupCodeText(CodeTableOf(etaz, CodeTable::Tb_HS), "CISLO_HS", key, tableField);
}

// The value of a management-set column as a number; above 9999 the error
// text is set and 9999 given.
int32_t ManagementSetNumber(const THospSoubPhs* row, int column, std::string& error) {
  const int32_t value = DigitsToInt(row->GetSlHospSoubOrLower(column));
  if (value <= 9999) return value;
  error = "  Hosp.soub=" + std::to_string(value) + ". Příliš vysoké číslo.";
  return 9999;
}

// Letters a to z upper-cased, blanks trimmed: how the stand's lists compare
// codes (the collections' SameValue).
std::string Norm(std::string_view text) { return AsciiUpperCase(TrimSpaces(text)); }

std::vector<std::string> SplitItems(std::string_view text, char sep, bool emptyIsOneItem) {
  std::vector<std::string> items;
  if (text.empty()) {
    if (emptyIsOneItem) items.emplace_back();
    return items;
  }
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    items.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return items;
}

// CommaListContains's items: blanks removed, split at ",".
std::vector<std::string> CommaItems(std::string_view list) { return SplitItems(RemoveBlanks(list), ',', true); }

bool ListContains(const std::vector<std::string>& items, std::string_view value) {
  return std::find(items.begin(), items.end(), value) != items.end();
}

}  // namespace

namespace mgmtsets {

// --- parsed rows of the categories table ---------------------------------------------

void ParsedDrKtgRow::Parse(const TDrKtgPhs& r) {
  row = &r;
  ParseTogether();
  ParseSeparate();
  ParseSpecies();
  // Parsed just now: the next derivation still compares once, cheaply.
  checkedTogether = checkedSeparate = checkedSpecies = 0;
}

void ParsedDrKtgRow::ParseTogether() {
  source.Ktg_ZvlSt = row->Ktg_ZvlSt;
  ktgZvlSt = CommaItems(row->Ktg_ZvlSt);
  togetherCategories.clear();
  togetherStatuses.clear();
  for (const std::string& item : SplitItems(row->Ktg_ZvlSt, ',', true)) {
    const size_t colon = item.find(':');
    const std::string_view category = std::string_view(item).substr(0, colon);
    for (const std::string& c : SplitItems(category, '/', true)) togetherCategories.push_back(Norm(c));
    if (colon != std::string::npos)
      for (const std::string& st : SplitItems(std::string_view(item).substr(colon + 1), '/', false))
        togetherStatuses.push_back(Norm(st));
  }
}

void ParsedDrKtgRow::ParseSeparate() {
  source.KtgPhs = row->KtgPhs;
  source.ZvlStPHS = row->ZvlStPHS;
  for (size_t i = 0; i < kOchrana; ++i) source.ochrana[i] = row->GetOchrana(static_cast<TDrKtgPhs::Ochrana>(i));
  separateCategories.clear();
  for (const std::string& c : SplitItems(row->KtgPhs, '/', true)) separateCategories.push_back(Norm(c));
  separateStatuses.clear();
  for (const std::string& st : SplitItems(row->ZvlStPHS, '/', false)) separateStatuses.push_back(Norm(st));
  using O = TDrKtgPhs::Ochrana;
  const O lists[3] = {O::EVL, O::NPP, O::NPR};
  for (int i = 0; i < 3; ++i) protectionLists[i] = SplitItems(row->GetOchrana(lists[i]), '/', false);
}

void ParsedDrKtgRow::ParseSpecies() {
  source.ZkrDrev = row->ZkrDrev;
  source.DrevPodpur = row->DrevPodpur;
  source.SpecPodminka = row->SpecPodminka;
  cisRadku = row->CisRadku;
  mainSpecies = CommaItems(row->ZkrDrev);
  supportingSpecies = CommaItems(row->DrevPodpur);
  hasCondition = !RemoveBlanks(row->SpecPodminka).empty();
}

// Each part is compared with the row's texts once per derivation and read
// again only when they changed.
void ParsedDrKtgRow::EnsureTogether(uint64_t derivation) {
  if (checkedTogether == derivation) return;
  checkedTogether = derivation;
  if (source.Ktg_ZvlSt != row->Ktg_ZvlSt) ParseTogether();
}

void ParsedDrKtgRow::EnsureSeparate(uint64_t derivation) {
  if (checkedSeparate == derivation) return;
  checkedSeparate = derivation;
  bool same = source.KtgPhs == row->KtgPhs && source.ZvlStPHS == row->ZvlStPHS;
  for (size_t i = 0; same && i < kOchrana; ++i)
    same = source.ochrana[i] == row->GetOchrana(static_cast<TDrKtgPhs::Ochrana>(i));
  if (!same) ParseSeparate();
}

void ParsedDrKtgRow::EnsureSpecies(uint64_t derivation) {
  if (checkedSpecies == derivation) return;
  checkedSpecies = derivation;
  if (cisRadku != row->CisRadku || source.ZkrDrev != row->ZkrDrev || source.DrevPodpur != row->DrevPodpur ||
      source.SpecPodminka != row->SpecPodminka)
    ParseSpecies();
}

const std::vector<std::string>& ParsedDrKtgRow::Species(bool supporting) const {
  return supporting ? supportingSpecies : mainSpecies;
}

uint64_t NextDerivation() {
  static uint64_t counter = 0;
  return ++counter;
}

namespace {

std::unordered_map<const TDrKtgPhsMN*, std::vector<ParsedDrKtgRow>>& ParsedTables() {
  // Kept to the end of the process like the compiled conditions.
  static auto* tables = new std::unordered_map<const TDrKtgPhsMN*, std::vector<ParsedDrKtgRow>>();
  return *tables;
}

}  // namespace

std::vector<ParsedDrKtgRow>& ParsedRowsOf(const TDrKtgPhsMN* table) {
  auto& tables = ParsedTables();
  if (tables.size() > 16 && !tables.contains(table)) tables.clear();
  std::vector<ParsedDrKtgRow>& parsed = tables[table];
  size_t n = 0;
  for (TElement* e : table->Children()) {
    const TDrKtgPhs* row = e ? e->As<TDrKtgPhs>() : nullptr;
    if (!row) continue;
    if (n == parsed.size()) parsed.emplace_back().Parse(*row);
    else if (parsed[n].row != row) parsed[n].Parse(*row);
    ++n;
  }
  parsed.resize(n);
  return parsed;
}

std::unordered_map<const THospSoubPhsMN*, SetRows>& SetTables();

void ForgetParsedRows() {
  ParsedTables().clear();
  SetTables().clear();
}

// --- the management-set table by row number -------------------------------------------

std::unordered_map<const THospSoubPhsMN*, SetRows>& SetTables() {
  static auto* tables = new std::unordered_map<const THospSoubPhsMN*, SetRows>();
  return *tables;
}

const THospSoubPhs* SetRows::Find(int32_t rowNumber) const {
  auto it = byNumber.find(rowNumber);
  return it == byNumber.end() ? nullptr : it->second;
}

const SetRows& SetRowsOf(const THospSoubPhsMN* table) {
  auto& tables = SetTables();
  if (tables.size() > 16 && !tables.contains(table)) tables.clear();
  SetRows& t = tables[table];
  // The same rows with the same numbers keep the index; any change builds
  // it again (the last row of a number wins, as IndexOfCisRadku finds it).
  size_t n = 0;
  bool same = true;
  for (TElement* e : table->Children()) {
    const THospSoubPhs* row = e ? e->As<THospSoubPhs>() : nullptr;
    if (!row) continue;
    if (n >= t.rows.size() || t.rows[n].first != row || t.rows[n].second != row->CisRad1) {
      same = false;
      break;
    }
    ++n;
  }
  if (same && n == t.rows.size()) return t;
  t.rows.clear();
  t.byNumber.clear();
  for (TElement* e : table->Children())
    if (const THospSoubPhs* row = e ? e->As<THospSoubPhs>() : nullptr) {
      t.rows.emplace_back(row, row->CisRad1);
      t.byNumber[row->CisRad1] = row;
    }
  return t;
}

// --- the stand as the row tests see it ------------------------------------------------

StandCodes::StandCodes(TEtaz* etaz) {
  if (TPorost* p = OwnerOf<TPorost>(etaz)) {
    for (TElement* e : p->GetKategorie1MN()->Children())
      if (auto* k = AsRecord<TKategorie1>(e)) categories.push_back(Norm(k->KATEGORIE));
    for (TElement* e : p->GetZvlStMN()->Children())
      if (auto* z = AsRecord<TZvlSt>(e)) statuses.push_back(Norm(z->GetZVL_STATUT()));
  }
  if (TPorostniSkupina* s = etaz->GetOwnerPorostniSkupina()) {
    TNasobny_LongIntMN* lists[3] = {s->GetEVL_KODmn(), s->GetNPP_KODmn(), s->GetNPR_KODmn()};
    for (int i = 0; i < 3; ++i)
      for (TElement* e : lists[i]->Children())
        if (auto* n = AsRecord<TNasobny_LongInt>(e)) protection[i].push_back(std::to_string(n->GetCISLO_LongInt()));
    codes = {s->PO_KOD, s->CHKO_KOD, s->NP_KOD, s->PP_KOD, s->PR_KOD, s->SCHU_KOD};
  }
}

bool StandCodes::HasCategory(const std::string& normalised) const { return ListContains(categories, normalised); }
bool StandCodes::HasStatus(const std::string& normalised) const { return ListContains(statuses, normalised); }

bool StandCodes::PassesTogether(const ParsedDrKtgRow& row) const {
  bool anyCategory = false;
  for (const std::string& c : row.togetherCategories)
    if (HasCategory(c)) {
      anyCategory = true;
      break;
    }
  if (!anyCategory) return false;
  for (const std::string& s : row.togetherStatuses)
    if (!HasStatus(s)) return false;
  return true;
}

bool StandCodes::PassesSeparate(const ParsedDrKtgRow& row) const {
  for (const std::string& c : row.separateCategories)
    if (!HasCategory(c)) return false;
  for (const std::string& s : row.separateStatuses)
    if (!HasStatus(s)) return false;
  for (int i = 0; i < 3; ++i)
    for (const std::string& item : row.protectionLists[i]) {
      if (item == "V") {
        if (protection[i].empty()) return false;
      } else if (!ListContains(protection[i], item)) {
        return false;
      }
    }
  using O = TDrKtgPhs::Ochrana;
  const O single[6] = {O::PO, O::CHKO, O::NP, O::PP, O::PR, O::SCHU};
  for (int i = 0; i < 6; ++i) {
    const std::string& value = row.source.ochrana[static_cast<size_t>(single[i])];
    if (value.empty()) continue;
    if (value == "V") {
      if (codes[static_cast<size_t>(i)] == 0) return false;
    } else if (value != std::to_string(codes[static_cast<size_t>(i)])) {
      return false;
    }
  }
  return true;
}

// --- conditions within one derivation -------------------------------------------------

RowConditions::RowConditions(TEtaz* etaz) : lhc_(etaz->GetOwnerLHC()) {}
RowConditions::~RowConditions() = default;

bool RowConditions::Holds(const std::string& text) {
  for (const auto& [t, value] : results_)
    if (t == text) return value;
  bool value = false;
  if (lhc_) {
    ConditionLease lease(text);
    value = EvalOnUnit(lhc_, lease);
  }
  results_.emplace_back(text, value);
  return value;
}

}  // namespace mgmtsets

using mgmtsets::ParsedDrKtgRow;
using mgmtsets::RowConditions;
using mgmtsets::StandCodes;

namespace {

// One derivation of a storey's management set: the plan-setting sets, the
// stand's codes and the conditions' results, gathered once.
class Derivation {
 public:
  explicit Derivation(TEtaz* etaz) : etaz_(etaz), conditions_(etaz) {
    f_ = PlanSetOf(etaz);
    TPorostniSkupina* s = etaz->GetOwnerPorostniSkupina();
    lt_ = s ? s->LT : std::string();
  }

  TCiselFenra* PlanSet() const { return f_; }

  // The vote over the storey's species (else afforestation) rows; lookup(D,
  // supporting, error) gives one set number.
  template <class Lookup> int32_t Vote(std::string& error, Lookup lookup) {
    struct Row {
      std::string code;
      int32_t share;
    };
    std::vector<Row> rows;
    for (TDrevina* d : MgmtRowsOf<TDrevina>(etaz_->GetDrevinaMN())) rows.push_back({d->GetDR_ZKRText(), d->ZAST});
    if (rows.empty())
      for (TZalesneni* z : MgmtRowsOf<TZalesneni>(etaz_->ZalesneniMNOrNull())) rows.push_back({z->GetZAL_DRText(), z->ZAL_DR_P});
    if (rows.empty()) return 0;

    mgmtsets::HsVote vote;
    std::string collected;
    for (const Row& r : rows) {
      std::string e;
      int32_t n1 = lookup(r.code, false, e);
      if (!e.empty()) {
        collected += e + " ";
        n1 = -1;
      }
      vote.AddMain(n1, r.share);
      const int32_t n2 = lookup(r.code, true, e);
      if (e.empty()) vote.AddSupporting(n2, r.share);
    }
    const int32_t chosen = vote.Choice();
    if (chosen == -1) {
      error = collected;
      return 0;
    }
    return chosen;
  }

  // --- the category-text derivation ---

  int32_t LookupInKolbet(std::string_view category, std::string_view species, bool supporting, std::string& error) {
    const std::string d = RemoveBlanks(species);
    error.clear();
    TLesTypPhsMN* lt = f_->LTPhsMN.get();
    if (!lt) {
      TellMissing("Chybí údaje v KOLBET(LesTypPhsMN).");
      return 0;
    }
    const int column = Column(lt);
    if (column < 0) {
      error = "Lesni typ \"" + lt_ + "\" neni v KOLBet.";
      return 0;
    }
    TDrKtgPhsMN* table = f_->DrKtgPhsMN.get();
    if (!table) {
      TellMissing("Chybí údaje v KOLBET(DrKtgPhsMN).");
      return 0;
    }
    const int32_t rowNumber = FindDrKtgRow(table, category, d, supporting);
    if (rowNumber == -1) {
      error = "Pro drevinu \"" + d + "\" a kategorii \"" + std::string(category) +
              "\" jsem v KolBet nenašel odpovídající řádek.";
      return 0;
    }
    THospSoubPhsMN* sets = f_->HsPhsMN.get();
    if (!sets) {
      TellMissing("Chybí údaje v KOLBET(HospSoubPhsMN).");
      return 0;
    }
    return SetNumber(sets, rowNumber, column, error);
  }

  // The row number of the last row listing the category text and the
  // species whose condition holds; -1 when none. Scanned from the end: the
  // first fit found there is the last one.
  int32_t FindDrKtgRow(TDrKtgPhsMN* table, std::string_view category, const std::string& species, bool supporting) {
    auto& rows = Rows(table);
    // Every species of one attempt asks with the same category text: the
    // rows listing it are found once, the last first.
    if (!categoryKnown_ || category != category_) {
      category_ = std::string(category);
      categoryKnown_ = true;
      categoryRows_.clear();
      for (size_t i = rows.size(); i-- > 0;) {
        rows[i].EnsureTogether(generation_);
        if (ListContains(rows[i].ktgZvlSt, category)) categoryRows_.push_back(i);
      }
    }
    for (size_t i : categoryRows_) {
      ParsedDrKtgRow& r = rows[i];
      r.EnsureSpecies(generation_);
      if (!ListContains(r.Species(supporting), species)) continue;
      if (r.hasCondition && !conditions_.Holds(r.source.SpecPodminka)) continue;
      return r.cisRadku;
    }
    return -1;
  }

  // --- the row-test derivation ---

  int32_t LookupByRowTests(std::string_view species, bool supporting, std::string& error) {
    error.clear();
    const std::string d = RemoveBlanks(species);
    TDrKtgPhsMN* table = f_->DrKtgPhsMN.get();
    if (!table) {
      error = "Chybí údaje v KOLBET(DrKtgPhsMN).";
      return 0;
    }
    const int32_t rowNumber = RowByTests(table, d, supporting);
    if (rowNumber == -1) {
      error = "V KOLBET jsem nenašel odpovídající řádek pro kategorii, zvl.st. a ochranu přírody.";
      return 0;
    }
    TLesTypPhsMN* lt = f_->LTPhsMN.get();
    if (!lt) {
      error = "Chybí údaje v KOLBET(LesTypPhsMN).";
      return 0;
    }
    const int column = Column(lt);
    if (column < 0) {
      error = "Lesni typ \"" + lt_ + "\" neni v KOLBet.";
      return 0;
    }
    THospSoubPhsMN* sets = f_->HsPhsMN.get();
    if (!sets) {
      error = "Chybí údaje v KOLBET(HospSoubPhsMN).";
      return 0;
    }
    return SetNumber(sets, rowNumber, column, error);
  }

  int32_t RowByTests(TDrKtgPhsMN* table, const std::string& species, bool supporting) {
    const bool together = table->GetKTGaZvlStDohromady();
    auto& rows = Rows(table);
    // The stand's part of the tests is the same for every species: once.
    if (standPasses_.empty()) {
      standPasses_.resize(rows.size());
      for (size_t i = 0; i < rows.size(); ++i) {
        if (together) rows[i].EnsureTogether(generation_);
        else rows[i].EnsureSeparate(generation_);
        standPasses_[i] = together ? Stand().PassesTogether(rows[i]) : Stand().PassesSeparate(rows[i]);
      }
    }
    for (size_t i = rows.size(); i-- > 0;) {
      ParsedDrKtgRow& r = rows[i];
      if (!standPasses_[i]) continue;
      r.EnsureSpecies(generation_);
      if (!ListContains(r.Species(supporting), species)) continue;
      if (r.hasCondition && !conditions_.Holds(r.source.SpecPodminka)) continue;
      return r.cisRadku;
    }
    return -1;
  }

  void TellMissing(const std::string& text) { mgmtsets::TellHsProblem(etaz_, text); }

 private:
  // The parsed rows, brought up to date once per derivation: the
  // conditions it evaluates read the records and change none.
  std::vector<ParsedDrKtgRow>& Rows(TDrKtgPhsMN* table) {
    if (!rows_) rows_ = &mgmtsets::ParsedRowsOf(table);
    return *rows_;
  }
  const StandCodes& Stand() {
    if (!stand_) stand_ = std::make_unique<StandCodes>(etaz_);
    return *stand_;
  }
  int Column(TLesTypPhsMN* lt) {
    if (!columnKnown_) {
      column_ = lt->IndexOfLesTyp(lt_);
      columnKnown_ = true;
    }
    return column_;
  }
  int32_t SetNumber(THospSoubPhsMN* sets, int32_t rowNumber, int column, std::string& error) {
    if (!setRows_) setRows_ = &mgmtsets::SetRowsOf(sets);
    const THospSoubPhs* row = setRows_->Find(rowNumber);
    if (!row) {
      error = "V KolBet neexistuje řádek číslo " + std::to_string(rowNumber);
      return 0;
    }
    return ManagementSetNumber(row, column, error);
  }

  TEtaz* etaz_;
  TCiselFenra* f_ = nullptr;
  std::string lt_;
  RowConditions conditions_;
  std::unique_ptr<StandCodes> stand_;
  std::vector<ParsedDrKtgRow>* rows_ = nullptr;
  std::string category_;
  bool categoryKnown_ = false;
  std::vector<size_t> categoryRows_;
  const uint64_t generation_ = mgmtsets::NextDerivation();
  std::vector<char> standPasses_;
  bool columnKnown_ = false;
  int column_ = -1;
  const mgmtsets::SetRows* setRows_ = nullptr;
};

// The error of a derivation that found no set: stored into ChybaHSDlePhs
// when the caller asked for it there, else told.
void TellDerivationError(TEtaz* etaz, const std::string& error) {
  if (etaz->ChybaHSDlePhs == "ZAPIS CHYBU") {
    etaz->ChybaHSDlePhs = error;
    return;
  }
  mgmtsets::TellHsProblem(etaz, etaz->GetCeleOznaceni() + " : " + error);
}

}  // namespace

namespace mgmtsets {

// --- the vote -------------------------------------------------------------------------

void HsVote::Add(int32_t number, int32_t share, bool main) {
  // A set goes into the first slot holding it or holding 0 (a free slot);
  // past the slots in use a new one is added, so any number of sets fit.
  Slot* slot = nullptr;
  for (Slot& s : slots_)
    if (s.number == number || s.number == 0) {
      slot = &s;
      break;
    }
  if (!slot) slot = &slots_.emplace_back();
  slot->number = number;
  (main ? slot->main : slot->supporting) += share;
}

int32_t HsVote::Choice() const {
  if (slots_.empty()) return 0;
  size_t best = 0;
  for (size_t i = 1; i < slots_.size(); ++i)
    if (slots_[i].main > slots_[best].main) best = i;
  if (slots_[best].main < 50) {
    best = 0;
    for (size_t i = 1; i < slots_.size(); ++i) {
      const int64_t sum = slots_[i].main + slots_[i].supporting;
      const int64_t bestSum = slots_[best].main + slots_[best].supporting;
      if (sum > bestSum || (sum == bestSum && slots_[i].main > slots_[best].main)) best = i;
    }
  }
  return slots_[best].number;
}

int32_t ProcHsOf(TEtaz* etaz) { return etaz->GetPROC_HS(); }
int32_t EtazToOf(TEtaz* etaz) { return etaz->GetEtaz_TO(); }
std::string ZalDruhOf(TEtaz* etaz) { return etaz->GetZAL_DRUH(); }
int32_t EtazTvOf(TEtaz* etaz) { return etaz->GetEtaz_TV(); }
std::string ToZpusobOf(TEtaz* etaz) { return etaz->GetTO_ZPUSOBText(); }
std::string ToNalOf(TEtaz* etaz) { return etaz->GetTO_NALText(); }
std::string ToZpusobJenomNazevOf(TEtaz* etaz) { return etaz->GetTO_ZPUSOB_JenomNazev(); }
std::string ZalDruhJenomNazevOf(TEtaz* etaz) { return etaz->GetZAL_DRUH_JenomNazev(); }

bool EvalOnUnit(TLHC* lhc, const ConditionLease& condition) { return EvaluateOnUnit(*condition.Get(), *lhc); }

void TellHsProblem(TEtaz* etaz, const std::string& text) {
  // Read by grids and conditions as often as they like: the protocol gets
  // a text once per storey until another one comes.
  if (etaz->HsToldText == text) return;
  etaz->HsToldText = text;
  PostText(etaz, MessageCode::ProtocolText, text);
}

}  // namespace mgmtsets

// ---------------------------------------------------------------------------
// Texts and settings of the management set

std::string TEtaz::GetHS_nazev() { return ManagementSetValue(this, "NAZEV_HS", "NAZEV_HS"); }

bool TEtaz::GetHS_JdeDoSestavDTO() { return ManagementSetValue(this, "JdeDoSestavDTO", "SEST_DTO") != "N"; }

std::string TEtaz::GetzasahDlePHS() {
  TCiselFenra* f = PlanSetOf(this);
  if (!f) return "neni CiselFenra";
  return f->GetCisHsValue(HS, VEK);
}

std::string TEtaz::GetODVOZ_TEZzHS() {
  TCisHs* row = SelectCisHsRow(this);
  return row ? row->ODVOZ_TEZ : std::string("D");
}

bool TEtaz::GetPovolenaTezbaPod80() {
  TCisHs* row = SelectCisHsRow(this);
  return !row || row->PovolenaTezbaPod80DleObmyti != "N";
}

// ---------------------------------------------------------------------------
// The management set from the tables

int32_t TEtaz::GetHSdleKolbetNas() {
  if (PocitatHSdleKolbetPostaru()) return GetHSdleKolbetNasStary();
  std::string error;
  const int32_t r = DeriveHSByRowTests(error);
  if (r > 0) return r;
  TellDerivationError(this, error);
  return r;
}

int32_t TEtaz::GetHSdleKolbetNasStary() {
  std::string error;
  int32_t r = 0;
  try {
    r = FindHSByCategories(error);
  } catch (const std::exception& e) {
    // A table or condition that fails leaves the storey without a set; the
    // reason goes with the error text.
    error += e.what();
    r = 0;
  }
  if (r > 0) return r;
  TellDerivationError(this, error);
  return r;
}

int32_t TEtaz::FindHSByCategories(std::string& error) {
  if (!PlanSetOf(this)) return 0;
  Derivation d(this);
  TPorost* p = OwnerOf<TPorost>(this);
  std::vector<std::string> categories, statuses;
  std::string k, z;
  if (p) {
    k = p->GetKategorie1MN()->GetKategorieVcetnePrekryvu();
    z = p->GetZvlStMN()->GetZvlStVcetnePrekryvu();
    for (TElement* e : p->GetKategorie1MN()->Children())
      if (auto* c = AsRecord<TKategorie1>(e)) categories.push_back(c->KATEGORIE);
    for (TElement* e : p->GetZvlStMN()->Children())
      if (auto* s = AsRecord<TZvlSt>(e)) statuses.push_back(s->GetZVL_STATUT());
  }
  bool first = true;
  int32_t r = 0;
  auto attempt = [&](const std::string& category) {
    std::string ignored;
    std::string& e = first ? error : ignored;
    first = false;
    r = d.Vote(e, [&](std::string_view species, bool supporting, std::string& err) {
      return d.LookupInKolbet(category, species, supporting, err);
    });
    return r > 0;
  };
  if (attempt(RemoveBlanks(z).empty() ? k : k + ":" + z)) return r;
  for (const std::string& s : statuses)
    if (attempt(k + ":" + s)) return r;
  if (attempt(k)) return r;
  if (!categories.empty()) {
    for (const std::string& s : statuses)
      if (attempt(categories.front() + ":" + s)) return r;
    if (attempt(categories.front())) return r;
  }
  for (const std::string& c : categories)
    for (const std::string& s : statuses)
      if (attempt(c + ":" + s)) return r;
  for (const std::string& c : categories)
    if (attempt(c)) return r;
  return r;
}

int32_t TEtaz::DeriveHSByRowTests(std::string& error) {
  if (!PlanSetOf(this)) return 0;
  Derivation d(this);
  return d.Vote(error, [&](std::string_view species, bool supporting, std::string& err) {
    return d.LookupByRowTests(species, supporting, err);
  });
}

bool TEtaz::MatchDrKtgRowTogether(TDrKtgPhs* row, std::string_view drevina, bool supporting) {
  ParsedDrKtgRow r;
  r.Parse(*row);
  if (!StandCodes(this).PassesTogether(r)) return false;
  if (r.hasCondition && !RowConditions(this).Holds(r.source.SpecPodminka)) return false;
  return ListContains(r.Species(supporting), RemoveBlanks(drevina));
}

bool TEtaz::MatchDrKtgRowSeparate(TDrKtgPhs* row, std::string_view drevina, bool supporting) {
  ParsedDrKtgRow r;
  r.Parse(*row);
  if (!StandCodes(this).PassesSeparate(r)) return false;
  if (!ListContains(r.Species(supporting), RemoveBlanks(drevina))) return false;
  return !r.hasCondition || RowConditions(this).Holds(r.source.SpecPodminka);
}

// ---------------------------------------------------------------------------
// The minimum share

std::string TEtaz::GetMZDs() const { return MZD == -1 ? std::string() : std::to_string(MZD); }

void TEtaz::SetMZDs(const std::string& text) {
  if (TrimSpaces(text).empty()) {
    MZD = -1;
    return;
  }
  MZD = StrToInt(TrimSpaces(text));  // raises before anything is stored
}

std::string TEtaz::GetMZD_xml() {
  if (!GetMusiBytMZD()) return {};
  return MZD == -1 ? std::string("0") : std::to_string(MZD);
}

bool TEtaz::GetMusiBytMZD() {
  TLHC* lhc = GetOwnerLHC();
  const int32_t mode = lhc ? lhc->ZpusobVyplneniPovinnehoMZD : 0;
  const bool regenerationAge = POC_OBNOVY > 0 && VEK >= POC_OBNOVY;
  if (mode == 0 || mode == 1) {
    return VEK > 80 || TO_P > 0.004 || regenerationAge || (mode == 1 && mgmtsets::ProcHsOf(this) > 0) ||
           GetJeHolina();
  }
  if (mode == 2) {
    bool result = VEK > 80 || TO_P > 0.004 || (regenerationAge && GetPovolenaTezbaPod80());
    if (GetJeHolina()) result = ETAZ_PS >= 0.081 || !GetMZDs().empty();
    return result;
  }
  return false;
}

int32_t TEtaz::GetMZDzeZales() {
  std::vector<TZalesneni*> rows = MgmtRowsOf<TZalesneni>(ZalesneniMNOrNull());
  if (rows.empty()) return 100;
  int32_t sum = 0;
  for (TZalesneni* z : rows)
    if (z->GetZAL_DRjeMelioracni()) sum += z->ZAL_DR_P;
  return sum;
}

namespace {

// The rows of TB_Mel_Drev for the storey's management set in the three
// passes (the group's forest type, its first two characters and a blank,
// then rows for any forest type); visit(table) for each matching row.
// Returns false without a table.
template <class Visit> bool MelDrevPasses(TEtaz* etaz, Table* t, bool everyPass, Visit visit) {
  TPorostniSkupina* s = etaz->GetOwnerPorostniSkupina();
  const std::string lt = s ? s->LT : std::string();
  const std::string hs = std::to_string(etaz->HS);
  t->SetRangeText({hs, "AAA"}, {hs, "ZZZ"});
  auto pass = [&](auto fits) {
    bool found = false;
    for (t->First(); !t->Eof(); t->Next())
      if (fits(t->FieldByName("LT").AsString())) {
        visit(t);
        found = true;
      }
    return found;
  };
  bool found = pass([&](const std::string& rowLt) { return !lt.empty() && rowLt.find(lt) != std::string::npos; });
  if (found && !everyPass) return true;
  const std::string prefix = Utf8Substr(lt, 0, 2) + " ";
  found = pass([&](const std::string& rowLt) { return rowLt.find(prefix) != std::string::npos; }) || found;
  if (found && !everyPass) return true;
  pass([](const std::string& rowLt) {
    const std::string v = RemoveBlanks(rowLt);
    return v.empty() || v == "X";
  });
  return true;
}

}  // namespace

int32_t TEtaz::GetMZDDleHS() {
  records::MelDrevView view(this);
  Table* t = view.get();
  if (!t || t->IsEmpty()) {
    TPorostniSkupina* s = GetOwnerPorostniSkupina();
    return FindMzdForHs(s ? s->LT : std::string(), GetDrevinaSMaxZast()).MinPodil;
  }
  int32_t mzd = 0;
  MelDrevPasses(this, t, false, [&](Table* row) { mzd = static_cast<int32_t>(row->FieldByName("MZD").AsInteger()); });
  return mzd;
}

std::string TEtaz::GetVsechnyMZDr() {
  records::MelDrevView view(this);
  Table* t = view.get();
  if (!t) return {};
  std::string result;
  MelDrevPasses(this, t, true, [&](Table* row) {
    for (int i = 1; i <= 10; ++i) {
      Field* f = row->FindField("Mel_dr" + std::to_string(i));
      const std::string code = f ? UpperCase(RemoveBlanks(f->AsString())) : std::string();
      if (code.empty()) continue;
      if (!result.empty()) result += ",";
      result += code;
    }
  });
  return result;
}

std::string TEtaz::GetDrevinaSMaxZast() {
  std::vector<TDrevina*> species = MgmtRowsOf<TDrevina>(GetDrevinaMN());
  if (!species.empty()) {
    TDrevina* best = species.front();
    for (TDrevina* d : species)
      if (d->ZAST > best->ZAST) best = d;
    return best->GetDR_ZKRText();
  }
  std::vector<TZalesneni*> rows = MgmtRowsOf<TZalesneni>(ZalesneniMNOrNull());
  if (!rows.empty()) {
    TZalesneni* best = rows.front();
    for (TZalesneni* z : rows)
      if (z->ZAL_DR_P > best->ZAL_DR_P) best = z;
    return best->GetZAL_DRText();
  }
  return "xxx";
}

// ---------------------------------------------------------------------------
// Other decisions

bool TEtaz::GetJeHolina() {
  if (VEK != 0 || !MgmtRowsOf<TDrevina>(GetDrevinaMN()).empty()) return false;
  const std::string kind = mgmtsets::ZalDruhOf(this);
  return kind == "1" || kind == "4";
}

bool TEtaz::GetMusiBytDTO() {
  if (VEK < 80 && (mgmtsets::EtazToOf(this) > 0 || TO_P > 0.001)) return true;
  const int32_t reason = DigitsToInt(RemoveBlanks(TO_DUVOD));
  return (reason >= 1 && reason <= 6) || TO_P > 1.001;
}

}  // namespace sulka
