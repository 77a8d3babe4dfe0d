/*
 * Registers the named columns of the plan's code-list rows and answers the look-ups made on them:
 * by forest type, age, tree species or row number. Each collection's constructor sets the class of
 * its rows and a name prefix; the look-ups then walk the children and pass over those of another
 * class. Columns registered with a getter alone are worked out from other values and cannot be
 * set. Texts that hold several values are taken apart by one splitter, at commas for the
 * membership tests and at "$" when minimum-share rows are expanded. The order of registration
 * matters, because the search by row number reads a row's first integer column.
 */
#include "forestdata/codelists/tables/planrows.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/classbuilder.h"
#include "forestdata/codelists/util/routines.h"
#include "platform/ui.h"

namespace sulka {

namespace {

// A null element gives null, so callers need only the one test on the result to skip a child they
// cannot use.
template <class T> T* AsPlanRow(TElement* e) { return e ? e->As<T>() : nullptr; }

// Columns named prefix0, prefix1 ... of a row class (first, from 0 or 1).
template <class C, size_t... I>
void StringColumns(ClassBuilder<C>& b, std::string_view prefix, std::index_sequence<I...>) {
  (b.template String<&C::template GetSl<I>, &C::template SetSl<I>>(std::string(prefix) + std::to_string(I)), ...);
}

// The template index counts from 0 but the column names from 1: index 0 is registered as
// "ProcTV1".
template <class C, size_t... I>
void ThinningColumns(ClassBuilder<C>& b, std::index_sequence<I...>) {
  (b.template Integer<&C::template GetTV<I>, &C::template SetTV<I>>("ProcTV" + std::to_string(I + 1)), ...);
}

// The parts of a text at the separator; a text without one is one part,
// an empty text one empty part.
std::vector<std::string> SplitAll(std::string_view text, char separator) {
  // Empty parts are kept: "a,,b" gives three parts, and a separator at the end adds an empty last
  // one. The result therefore has at least one part.
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Management sets by forest-type column

SULKA_DEFINE_CLASS(THospSoubPhs, "CiselFenra") {
  b.Integer<&THospSoubPhs::CisRad1, &THospSoubPhs::CisRad1>("CisRad1");
  StringColumns(b, "SlHospSoub", std::make_index_sequence<THospSoubPhs::kSloupcu>());
}

// An empty cell takes the value of the nearest filled column below it. With columns 0 to 3 holding
// "A", "", "", "D", asking for 2 gives "A" and asking for 3 gives "D". The result is empty only
// when column 0 is reached and is empty too.
std::string THospSoubPhs::GetSlHospSoubOrLower(int k) const {
  // An index out of range is moved to the first or last column, which keeps the array accesses
  // below within bounds.
  k = std::clamp(k, 0, kSloupcu - 1);
  while (k > 0 && SlHospSoub[static_cast<size_t>(k)].empty()) --k;
  return SlHospSoub[static_cast<size_t>(k)];
}

SULKA_DEFINE_CLASS(THospSoubPhsMN, "CiselFenra") {}

THospSoubPhsMN::THospSoubPhsMN() {
  TridaPrvku = &THospSoubPhs::StaticClass();
  PredponaName = "HospSoubPhs";
}

// ---------------------------------------------------------------------------
// Forest types

SULKA_DEFINE_CLASS(TLesTypPhs, "CiselFenra") {
  StringColumns(b, "SlLesTyp", std::make_index_sequence<TLesTypPhs::kSloupcu>());
}

SULKA_DEFINE_CLASS(TLesTypPhsMN, "CiselFenra") {}

TLesTypPhsMN::TLesTypPhsMN() {
  TridaPrvku = &TLesTypPhs::StaticClass();
  PredponaName = "LesTypPhs";
}

int32_t TLesTypPhsMN::IndexOfLesTyp(std::string_view code) const {
  // Only the code asked for is normalised. The cells are compared as they stand, so one holding
  // blanks or small letters is not found.
  const std::string key = UpperCase(RemoveBlanks(code));
  // No forest type is in no column; it would match the table's empty cells.
  if (key.empty()) return -1;
  // The scan does not stop at a match, so with duplicates the last matching row decides, and
  // within it the last column. The result is -1 when no cell matches.
  auto columnOf = [this](std::string_view wanted) {
    int32_t column = -1;
    for (TElement* e : Children())
      if (auto* row = AsPlanRow<TLesTypPhs>(e))
        for (int i = 0; i < TLesTypPhs::kSloupcu; ++i)
          if (row->SlLesTyp[static_cast<size_t>(i)] == wanted) column = i;
    return column;
  };
  // The full code goes first, so that a type listed on its own wins over its group: "3K5" is
  // searched as such and only then as "3K".
  int32_t column = columnOf(key);
  // A forest type not in the table falls back on its group.
  if (column < 0) column = columnOf(Utf8Substr(key, 0, 2));
  return column;
}

// ---------------------------------------------------------------------------
// Categories, special statuses and nature protection

SULKA_DEFINE_CLASS(TDrKtgPhs, "CiselFenra") {
  using C = TDrKtgPhs;
  using O = TDrKtgPhs::Ochrana;
  b.Integer<&C::CisRadku, &C::CisRadku>("CisRadku");
  b.String<&C::Ktg_ZvlSt, &C::Ktg_ZvlSt>("Ktg_ZvlSt");
  b.String<&C::KtgPhs, &C::KtgPhs>("KtgPhs");
  b.String<&C::ZvlStPHS, &C::ZvlStPHS>("ZvlStPHS");
  b.String<&C::GetO<O::EVL>, &C::SetO<O::EVL>>("EVLphs");
  b.String<&C::GetO<O::PO>, &C::SetO<O::PO>>("POphs");
  b.String<&C::GetO<O::CHKO>, &C::SetO<O::CHKO>>("CHKOphs");
  b.String<&C::GetO<O::CHKO_Z>, &C::SetO<O::CHKO_Z>>("CHKO_Zphs");
  b.String<&C::GetO<O::NP>, &C::SetO<O::NP>>("NPphs");
  b.String<&C::GetO<O::NP_Z>, &C::SetO<O::NP_Z>>("NP_Zphs");
  b.String<&C::GetO<O::NPP>, &C::SetO<O::NPP>>("NPPphs");
  b.String<&C::GetO<O::NPR>, &C::SetO<O::NPR>>("NPRphs");
  b.String<&C::GetO<O::PP>, &C::SetO<O::PP>>("PPphs");
  b.String<&C::GetO<O::PR>, &C::SetO<O::PR>>("PRphs");
  b.String<&C::GetO<O::SCHU>, &C::SetO<O::SCHU>>("SCHUphs");
  b.String<&C::ZkrDrev, &C::ZkrDrev>("ZkrDrev");
  b.String<&C::DrevPodpur, &C::DrevPodpur>("DrevPodpur");
  b.String<&C::SpecPodminka, &C::SpecPodminka>("SpecPodminka");
}

// Stores the value in upper case and without blanks, or reports the refusal, returns false and
// leaves the old value in place. An empty value is accepted and clears the field.
bool TDrKtgPhs::SetOchrana(Ochrana which, std::string_view value) {
  // Indexed by the enumeration value, so the names must stay in the order of Ochrana.
  static constexpr std::string_view kNames[] = {"EVL", "PO", "CHKO", "CHKO_Z", "NP", "NP_Z",
                                                "NPP", "NPR", "PP", "PR", "SCHU"};
  const std::string_view name = kNames[static_cast<size_t>(which)];
  std::string v = UpperCase(RemoveBlanks(value));
  const bool lists = which == Ochrana::EVL || which == Ochrana::NPP || which == Ochrana::NPR;
  bool ok = false;
  if (lists) {
    // Backslashes count as slashes, and one slash is dropped at each end: "\12/14/" becomes
    // "12/14". A lone "/" becomes empty and so clears the field.
    std::replace(v.begin(), v.end(), '\\', '/');
    if (!v.empty() && v.front() == '/') v.erase(0, 1);
    if (!v.empty() && v.back() == '/') v.pop_back();
    ok = v.empty() || v == "V" || IsDigitsAndSlashes(v);
    if (!ok)
      Report(std::string(name) + " může být jen číslo, čísla oddělená lomítkem nebo písmeno \"V\".");
  } else {
    ok = v.empty() || v == "V" || IsDigitsOnly(v);
    if (!ok) Report(std::string(name) + " může být jen číslo nebo písmeno \"V\".");
  }
  if (ok) ochrana_[static_cast<size_t>(which)] = v;
  return ok;
}

bool TDrKtgPhs::HasDrevina(std::string_view drevina, bool podpurna) const {
  return CommaListContains(podpurna ? DrevPodpur : ZkrDrev, drevina);
}

bool TDrKtgPhs::HasKtgZvlSt(std::string_view text) const { return CommaListContains(Ktg_ZvlSt, text); }

SULKA_DEFINE_CLASS(TDrKtgPhsMN, "CiselFenra") {
  using C = TDrKtgPhsMN;
  b.Integer<&C::iKTGaZvlStDohromady, &C::iKTGaZvlStDohromady>("iKTGaZvlStDohromady");
  // The raw value above is what a file keeps.
  b.Boolean<&C::GetKTGaZvlStDohromady, &C::SetKTGaZvlStDohromady>("KTGaZvlStDohromady").Never();
}

TDrKtgPhsMN::TDrKtgPhsMN() {
  TridaPrvku = &TDrKtgPhs::StaticClass();
  PredponaName = "DrKtgPhs";
  SetKTGaZvlStDohromady(true);
}

// ---------------------------------------------------------------------------
// Special management-set conditions

SULKA_DEFINE_CLASS(TSpecPodHSPhs, "CiselFenra") {
  using C = TSpecPodHSPhs;
  b.String<&C::UrciHS, &C::UrciHS>("UrciHS");
  b.String<&C::PodminHS, &C::PodminHS>("PodminHS");
  b.Integer<&C::ZastoupHS, &C::ZastoupHS>("ZastoupHS");
  b.String<&C::MinZastoupHS, &C::MinZastoupHS>("MinZastoupHS");
}

SULKA_DEFINE_CLASS(TSpecPodHSPhsMN, "CiselFenra") {}

TSpecPodHSPhsMN::TSpecPodHSPhsMN() {
  TridaPrvku = &TSpecPodHSPhs::StaticClass();
  PredponaName = "SpecPodHSPhs";
}

// ---------------------------------------------------------------------------
// Thinning percentages

SULKA_DEFINE_CLASS(TProbirkaPhs, "CiselFenra") {
  b.String<&TProbirkaPhs::Drevina, &TProbirkaPhs::Drevina>("Drevina");
  b.String<&TProbirkaPhs::Podminka, &TProbirkaPhs::Podminka>("Podminka");
  ThinningColumns(b, std::make_index_sequence<TProbirkaPhs::kSloupcu>());
}

bool TProbirkaPhs::HasDrevina(std::string_view drevina) const { return CommaListContains(Drevina, drevina); }

// Interpolates linearly between columns five years apart, column 1 standing for age 10, column 2
// for age 15 and so on. For age 23, a is 18, k is 3 and r is 3; with 20 in column 3 and 10 in
// column 4 the result is (20 * 2 + 3 * 10) / 5 = 14.
int32_t TProbirkaPhs::GetProcTVProVek(int32_t vek) const {
  const int32_t a = vek - 5;
  const int32_t k = a / 5;
  const int32_t r = a % 5;
  // Clamping makes both neighbours the same column outside the table. As the weights add up to 5,
  // ages below 10 get the first column's value and ages past the last column get the last one's.
  auto column = [this](int32_t i) { return ProcTV[static_cast<size_t>(std::clamp(i, 1, kSloupcu) - 1)]; };
  const double v = (static_cast<double>(column(k)) * (5 - r) + static_cast<double>(r) * column(k + 1)) / 5.0;
  return static_cast<int32_t>(RoundHalfEven(v));
}

SULKA_DEFINE_CLASS(TProbirkaPhsMN, "CiselFenra") {}

TProbirkaPhsMN::TProbirkaPhsMN() {
  TridaPrvku = &TProbirkaPhs::StaticClass();
  PredponaName = "ProbirkaPhs";
}

// ---------------------------------------------------------------------------
// The management-set code list

SULKA_DEFINE_CLASS(TCisHs, "CiselFenra") {
  using C = TCisHs;
  b.Integer<&C::GetLHC_KOD>("LHC_KOD");
  b.Integer<&C::CISLO_HS, &C::CISLO_HS>("CISLO_HS");
  b.String<&C::NAZEV_HS, &C::NAZEV_HS>("NAZEV_HS");
  b.Integer<&C::HOSP_ZP, &C::HOSP_ZP>("HOSP_ZP");
  b.Integer<&C::OBMYTI, &C::OBMYTI>("OBMYTI");
  b.Integer<&C::OBN_DOBA, &C::OBN_DOBA>("OBN_DOBA");
  b.Integer<&C::GetPOC_OBNOVY>("POC_OBNOVY");
  b.String<&C::PovolenaTezbaPod80DleObmyti, &C::PovolenaTezbaPod80DleObmyti>("PovolenaTezbaPod80DleObmyti");
  b.String<&C::GetJdeDoSestavDTO, &C::SetJdeDoSestavDTO>("JdeDoSestavDTO");
  b.Integer<&C::MZD, &C::MZD>("MZD");
  b.Integer<&C::POC_PROR, &C::POC_PROR>("POC_PROR");
  b.Integer<&C::POC_PROB, &C::POC_PROB>("POC_PROB");
  b.Integer<&C::POC_MYTKLID, &C::POC_MYTKLID>("POC_MYTKLID");
  b.String<&C::ODVOZ_TEZ, &C::ODVOZ_TEZ>("ODVOZ_TEZ");
}

// Integer division cuts down to the decade before 1 is added. OBMYTI 110 and OBN_DOBA 30 give 110
// - 15 = 95, then 90, then 91.
int32_t TCisHs::GetPOC_OBNOVY() const { return ((OBMYTI - OBN_DOBA / 2) / 10) * 10 + 1; }

void TCisHs::SetJdeDoSestavDTO(const std::string& value) {
  // Only the first letter counts: " ne" is stored as "N", while an empty text or anything else
  // becomes "A". Comparisons with "N" rely on this.
  const std::string v = UpperCase(RemoveBlanks(value));
  JdeDoSestavDTO_ = !v.empty() && v.front() == 'N' ? "N" : "A";
}

SULKA_DEFINE_CLASS(TCisHsMN, "CiselFenra") { b.String<&TCisHsMN::GetHScoNejdouDoSestavDTO>("HScoNejdouDoSestavDTO"); }

TCisHsMN::TCisHsMN() {
  TridaPrvku = &TCisHs::StaticClass();
  PredponaName = "CiHS";
}

// Lists the numbers in child order, with duplicates kept, as in "451,453"; empty when no row is
// marked "N".
std::string TCisHsMN::GetHScoNejdouDoSestavDTO() const {
  std::string out;
  for (TElement* e : Children()) {
    auto* row = AsPlanRow<TCisHs>(e);
    if (!row || row->GetJdeDoSestavDTO() != "N") continue;
    if (!out.empty()) out += ',';
    out += std::to_string(row->CISLO_HS);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Minimum shares

SULKA_DEFINE_CLASS(TMZDHospSoub, "CiselFenra") {
  using C = TMZDHospSoub;
  b.Integer<&C::GetLHC_KOD>("LHC_KOD");
  b.Integer<&C::CISLO_HS, &C::CISLO_HS>("CISLO_HS");
  b.Integer<&C::MZD, &C::MZD>("MZD");
  b.String<&C::DR_ZKR, &C::DR_ZKR>("DR_ZKR");
  b.String<&C::LT_SLT, &C::LT_SLT>("LT_SLT");
  b.String<&C::GetCISLOHS_LTSLT>("CISLOHS_LTSLT");
}

// A fixed-width key: number 451 with "3K" gives "00451" followed by "3K" and one blank.
std::string TMZDHospSoub::GetCISLOHS_LTSLT() const {
  return PadLeft(std::to_string(CISLO_HS), 5, U'0') + PadRight(LT_SLT, 3, U' ');
}

SULKA_DEFINE_CLASS(TMZDHospSoubMN, "CiselFenra") {}

TMZDHospSoubMN::TMZDHospSoubMN() {
  TridaPrvku = &TMZDHospSoub::StaticClass();
  PredponaName = "MzdHS";
}

// Replaces each row by one row for every pair of species and type. DR_ZKR "SM$BK" with LT_SLT
// "3K$3S" gives four rows. A row without "$" is replaced as well, by a single row with a longer
// name.
void TMZDHospSoubMN::RozvinSeznamy() {
  // The sources are gathered before anything is added, so the new rows are not expanded again.
  // References are held because the message handling below may free a row.
  std::vector<ElementRef<TMZDHospSoub>> sources;
  for (TElement* e : Children())
    if (auto* row = AsPlanRow<TMZDHospSoub>(e)) sources.emplace_back(row);
  for (auto it = sources.rbegin(); it != sources.rend(); ++it) {
    TMZDHospSoub* source = it->get();
    if (!source) continue;  // freed by a handler that ran meanwhile
    // Everything needed is copied first, since the source may be gone after the first
    // ProcessMessages call.
    const std::string name = source->GetName();
    const int32_t cislo = source->CISLO_HS;
    const int32_t mzd = source->MZD;
    // An empty field still gives one empty part, so the loops run and the row's number and share
    // are carried over.
    const std::vector<std::string> species = SplitAll(source->DR_ZKR, '$');
    const std::vector<std::string> types = SplitAll(source->LT_SLT, '$');
    for (const std::string& s : species) {
      for (const std::string& t : types) {
        auto* row = new TMZDHospSoub();
        row->CISLO_HS = cislo;
        row->MZD = mzd;
        row->DR_ZKR = s;
        row->LT_SLT = t;
        row->SetName(name + "_" + s + "_" + t);
        SetNextElement(row);
        MessagePump().ProcessMessages();
      }
    }
    // Looked up afresh, because added rows and handlers may have shifted positions or removed the
    // source already.
    if (TMZDHospSoub* still = it->get()) {
      const int i = IndexOf(still);
      if (i >= 0) FreeElementAt(i);
    }
    MessagePump().ProcessMessages();
  }
}

// ---------------------------------------------------------------------------
// Helpers

int32_t IndexOfCisRadku(const TLesniMnozina* collection, int32_t row) {
  // Returns the position among all children, skipped ones included, so it can index the child list
  // directly. With duplicates the last match wins; -1 means none or no collection.
  if (!collection) return -1;
  int32_t found = -1;
  const auto& children = collection->Children();
  for (size_t i = 0; i < children.size(); ++i) {
    TElement* e = children[i];
    if (!e || !e->InheritsFrom(TObecnyLesniPrvek::StaticClass()) || e->InheritsFrom(TLesniMnozina::StaticClass()))
      continue;
    // The row classes' own columns follow those every forest record has.
    const ElementClass& cls = e->ClassType();
    // Only the first readable integer column is compared, then the loop ends. CisRad1 and CisRadku
    // are found this way, so no other integer column may be registered ahead of them.
    for (size_t p = TObecnyLesniPrvek::StaticClass().Props.size(); p < cls.Props.size(); ++p) {
      if (cls.Props[p].Kind != tkInteger || !cls.Props[p].GetOrd) continue;
      if (cls.Props[p].GetOrd(*e) == row) found = static_cast<int32_t>(i);
      break;
    }
  }
  return found;
}

// Compares whole items and their case: "SM" is not found in "SMP,BK". Blanks are removed from the
// list but not from the value, and an empty value matches an empty list.
bool CommaListContains(std::string_view list, std::string_view value) {
  for (const std::string& item : SplitAll(RemoveBlanks(list), ','))
    if (item == value) return true;
  return false;
}

}  // namespace sulka
