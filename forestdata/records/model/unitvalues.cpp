// The values the unit, compartment, sub-compartment and stand records
// compute: the forest-land area sums, the cadastral-area tally of a stand,
// the owner and forest manager of a stand, its natural forest area and text
// lines, and the unit's values in the forms the exchange files take.

#include <cstdint>
#include <exception>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/codes/databaseclass.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/planlists.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "platform/ui.h"
#include "tables/table.h"

namespace sulka {

// ---------------------------------------------------------------------------
// The area-sum table

TRadekPole* TFPole::RadekVzdy(int k) {
  if (k < 1) return nullptr;
  while (GetCount() < k) SetNextElement(new TRadekPole());
  return Radek(k);
}

// ---------------------------------------------------------------------------
// Area sums
//
// A composite record's children are visited in order; a child that is a
// collection gives each of its elements in order. Stand groups (and, for
// the forest-land sums, unstocked and other land) add their area; a
// composite record met on the way adds its own sum. The walk keeps its
// frames on a list of its own, so records nested by scripts to any depth
// cannot overflow the stack, and a record already on the path (a cycle)
// adds nothing.

namespace {

enum class AreaSum : uint8_t { PlochaPUPFL, VymeraPUPFL, PorP, PorV };

double RoundHundredthsEven(double x) { return static_cast<double>(RoundHalfEven(x * 100.0)) / 100.0; }

// The value an area record adds to the sum, or false when it adds nothing.
bool AreaOf(TElement* e, AreaSum kind, double& value) {
  const bool groupOnly = kind == AreaSum::PorP || kind == AreaSum::PorV;
  const bool counted = e->InheritsFrom(TPorostniSkupina::StaticClass()) ||
                       (!groupOnly && (e->InheritsFrom(TBezlesi::StaticClass()) ||
                                       e->InheritsFrom(TJinyPozemek::StaticClass())));
  if (!counted) return false;
  auto* r = static_cast<TLesniPlosnyPrvek*>(e);
  value = (kind == AreaSum::PlochaPUPFL || kind == AreaSum::PorP) ? r->GetPlocha() : r->Vymera;
  return true;
}

double SumAreas(TLesniSlozenyPrvek* root, AreaSum kind) {
  struct Frame {
    TLesniSlozenyPrvek* record;
    size_t child = 0;
    int element = -1;  // the element of the child collection last given
    double sum = 0;
  };
  const bool running = kind == AreaSum::PorP || kind == AreaSum::PorV;
  auto add = [running](Frame& f, double v) { f.sum = (running ? RoundHundredthsEven(f.sum) : f.sum) + v; };

  std::vector<Frame> frames{Frame{root}};
  std::unordered_set<const TElement*> onPath{root};
  while (true) {
    Frame& f = frames.back();
    const auto& children = f.record->Children();
    if (f.child >= children.size()) {
      const double result = f.sum;
      onPath.erase(f.record);
      frames.pop_back();
      if (frames.empty()) return result;
      add(frames.back(), result);
      continue;
    }
    TElement* c = children[f.child];
    TElement* next = c;
    if (auto* m = c ? c->As<TLesniMnozina>() : nullptr; m && f.element + 1 < m->GetCount()) {
      next = m->GetElement(++f.element);
    } else {
      // The child itself comes after its elements.
      ++f.child;
      f.element = -1;
    }
    if (!next) continue;
    double v = 0;
    if (AreaOf(next, kind, v)) {
      add(f, v);
    } else if (auto* s = next->As<TLesniSlozenyPrvek>(); s && onPath.insert(s).second) {
      frames.push_back(Frame{s});
    }
  }
}

}  // namespace

double TLesniSlozenyPrvek::GetPlochaPUPFL() { return SumAreas(this, AreaSum::PlochaPUPFL); }
double TLesniSlozenyPrvek::GetVymeraPUPFL() { return SumAreas(this, AreaSum::VymeraPUPFL); }
double TLesniSlozenyPrvek::GetPOR_P() { return SumAreas(this, AreaSum::PorP); }
double TLesniSlozenyPrvek::GetPOR_V() { return SumAreas(this, AreaSum::PorV); }

// ---------------------------------------------------------------------------
// The unit

std::string TLHC::GetUHUL_KOD() const { return UHUL_KOD.empty() ? std::string("0") : UHUL_KOD; }

void TLHC::SetLHO(const std::string& value) { LHO = RemoveBlanks(UpperCase(value)) == "A" ? "A" : "N"; }

std::string TLHC::GetMVYCH_DO40_XML() const { return CommaToDot(FloatToStrWidth(0, 2, MVYCH_DO40)); }
void TLHC::SetMVYCH_DO40_XML(const std::string& value) { MVYCH_DO40 = StrToFloatOrZero(value); }
std::string TLHC::GetVYCH_DO40_XML() const { return CommaToDot(FloatToStrWidth(0, 2, VYCH_DO40)); }
void TLHC::SetVYCH_DO40_XML(const std::string& value) { VYCH_DO40 = StrToFloatOrZero(value); }

int32_t TLHC::GetETAT_TO_XML() const { return ExportDoXML() ? ETAT_TO - (LHC_IND - LHC_IND_TV) : ETAT_TO; }
int32_t TLHC::GetETAT_TV_XML() const { return ExportDoXML() ? ETAT_TV - LHC_IND_TV : ETAT_TV; }

namespace {

// The text of the result column for the key in a table of the code-list
// folder; false when the table cannot be read or the key is not there.
bool LookupInCodeListTable(std::string_view file, std::string_view keyField, const std::string& key,
                           std::string_view resultField, int32_t& result) {
  Table table;
  table.SetTableName(CodeListFolder() + std::string(file));
  table.ReadOnly = true;
  std::string text;
  try {
    table.Open();
    text = LookupCodeText(&table, keyField, key, resultField);
    table.Close();
  } catch (const std::exception&) {
    // A conversion table that is missing or unreadable is told to the user
    // by the caller, which then gives the unit's own code.
    return false;
  }
  text = TrimSpaces(text);
  if (text.empty() || !IsDigitsOnly(text)) return false;
  return TryStrToInt(text, result);
}

}  // namespace

int32_t TLHC::GetLHC_KOD_XML() {
  int32_t result = LHC_KOD;
  bool ok = true;
  if (ExportProZAZ && LHC_KOD > 99999)
    ok = LookupInCodeListTable("LHC_ZAZ.DB", "LHC_KOD", std::to_string(LHC_KOD), "LHC_KOD_ZAZ", result);
  else if (!ExportProZAZ && LHC_KOD < 100000)
    ok = LookupInCodeListTable("LHC_SSL_ZAZ.DB", "LHC_KOD_ZAZ", std::to_string(LHC_KOD), "LHC_KOD", result);
  if (ok) return result;
  Report("V tabulce \"\\ciselnik\\LHC_ZAZ.DB\" není uveden LHC_KOD A LHC_KOD_ZAZ exportovaného LHC. V XML bude "
         "uveden LHC_KOD pro státní správu.",
         MsgKind::Warning);
  return LHC_KOD;
}

// ---------------------------------------------------------------------------
// The compartment

int32_t TOddeleni::GetOwnerLHC_KOD() {
  TLHC* lhc = GetOwnerLHC();
  return lhc ? lhc->LHC_KOD : 0;
}

std::string TOddeleni::GetOwnerLHC_NAZ() {
  TLHC* lhc = GetOwnerLHC();
  return lhc ? lhc->LHC_NAZ : std::string();
}

// ---------------------------------------------------------------------------
// The stand: cadastral tally

void TPorost::SectiPlochyKatastruZeSkupin() {
  PocetKatastru = 0;
  TFPole* pole = GetFPole();
  TPorostniSkupinaMN* skupiny = GetPorostniSkupinaMN();
  for (int i = 0; i < skupiny->GetCount(); ++i) {
    auto* s = skupiny->GetElement(i) ? skupiny->GetElement(i)->As<TPorostniSkupina>() : nullptr;
    if (!s) continue;
    const std::string key = std::to_string(s->KU_KOD);
    const double plocha = s->GetPlocha();
    bool matched = false;
    for (int k = 1; k <= PocetKatastru; ++k)
      if (TRadekPole* row = pole->Radek(k); row && row->GetKlasifikator() == key) {
        row->ProPlocha += plocha;
        matched = true;
      }
    if (matched) continue;
    ++PocetKatastru;
    TRadekPole* row = pole->RadekVzdy(PocetKatastru);
    row->SetKlasifikator(key);
    row->ProPlocha = plocha;
  }
}

int32_t TPorost::GetPocetKatastruZeSkupin() {
  SectiPlochyKatastruZeSkupin();
  return PocetKatastru;
}

// ---------------------------------------------------------------------------
// The stand: plain values in their forms

std::string TPorost::GetPAS_OHR() const { return RemoveBlanks(UpperCase(PAS_OHR)); }

std::string TPorost::GetPAS_OHR_XML() const {
  std::string v = GetPAS_OHR();
  return v.empty() || v == "-" ? std::string("D") : v;
}

void TPorost::SetLES_OBL(const std::string& value) {
  std::string v = value;
  NormalizeShortCode(v);
  LES_OBL = v;
}

void TPorost::SetLES_PODOBL(const std::string& value) {
  std::string v = value;
  NormalizeShortCode(v);
  LES_PODOBL = v;
}

std::string TPorost::GetLES_OBL() {
  if (GetTypDat() == 6) return Utf8Substr(LES_OBL, 0, 2) + " ";
  return LES_OBL;
}

std::string TPorost::GetLES_OBL_XML() { return RemoveBlanks(GetLES_OBL()); }
std::string TPorost::GetLES_PODOBL_XML() const { return RemoveBlanks(LES_PODOBL); }

// ---------------------------------------------------------------------------
// The stand: owner and forest manager

std::string TPorost::GetVLASTNIK() const { return std::to_string(MAJ_DRUH) + PadLeft(MAJ_KOD, 5, U'0'); }

void TPorost::SetVLASTNIK(const std::string& value) {
  if (Utf8Length(value) != 6) {
    Report("U porostu " + GetCeleOznaceni() + " není vlastník \"" + value + "\" šestimístný.", MsgKind::Warning);
    return;
  }
  MAJ_DRUH = DigitsToInt(Utf8Substr(value, 0, 1));
  MAJ_KOD = Utf8Substr(value, 1, 5);
}

// The owner's name is the code text of the owner (code texts); reading it
// by name keeps this file free of the code-text look-ups.
std::string TPorost::GetMAJ_NAZ_xml() { return HasProperty("MAJ_NAZ") ? GetPropertyText("MAJ_NAZ") : std::string(); }

// The name goes only into the new owner row: it is personal data of an
// owner who is a person, and no message or protocol line carries it.
void TPorost::SetMAJ_NAZ_xml(const std::string& value) {
  TLesniMnozina* majetky = PlanSetList(this, PlanList::Majetky);
  if (!majetky) return;
  majetky->SetNovyPrvek(MAJ_KOD);
  auto* row = majetky->GetAktualniPrvek() ? majetky->GetAktualniPrvek()->As<Tmajetky>() : nullptr;
  if (!row) return;  // the owner is there already
  row->MAJ_KOD_C = MAJ_KOD;
  row->MAJ_DRUH_C = std::to_string(MAJ_DRUH);
  row->MAJ_NAZ_C = value;
}

void TPorost::SetOLH_XML(const std::string& value) {
  OLH_98n = value;
  TLesniMnozina* olh = PlanSetList(this, PlanList::OLH);
  if (!olh) return;
  olh->SetNovyPrvek(value);
  auto* row = olh->GetAktualniPrvek() ? olh->GetAktualniPrvek()->As<TOLH>() : nullptr;
  if (!row) return;  // the manager is there already
  // The licence text of the new code, from the code texts.
  const std::string licence = HasProperty("OLH_LIC") ? GetPropertyText("OLH_LIC") : std::string();
  row->KOD = value;
  row->CIS_LIC = licence;
  row->JMENO = licence;
}

// ---------------------------------------------------------------------------
// The stand: text lines

namespace {
constexpr std::string_view kLineSeparator = "@$&";
}

std::string TPorost::GetPOR_TEXT_1Radek() const { return POR_TEXT.empty() ? std::string() : POR_TEXT[0]; }

std::string TPorost::GetPOR_TEXT_Vse() const {
  if (POR_TEXT.empty()) return std::string();
  std::string text = TrimSpaces(POR_TEXT[0]);
  for (size_t i = 1; i < POR_TEXT.size(); ++i) {
    text += (i == 3 || i == 4 || i == 6) ? std::string(kLineSeparator) : std::string(" ");
    text += TrimSpaces(POR_TEXT[i]);
  }
  return text;
}

void TPorost::SetPOR_TEXT_Vse(const std::string& value) { SplitMultiValue(POR_TEXT, value); }

std::string TPorost::GetPOR_TEXT_Vse_BezZavin() const {
  if (POR_TEXT.empty()) return std::string();
  std::string text = TrimSpaces(POR_TEXT[0]);
  for (size_t i = 1; i < POR_TEXT.size(); ++i) text += "  " + TrimSpaces(POR_TEXT[i]);
  return text;
}

void TPorost::SetPRIDPOZN(const std::string& value) {
  const std::string all = GetPOR_TEXT_Vse();
  if (all.find(value) != std::string::npos) return;
  SetPOR_TEXT_Vse(all + " " + value);
}

// ---------------------------------------------------------------------------
// The stand: counts of its areas

int32_t TPorost::GetPocetSkupinBezlaJPaOst() {
  return GetPorostniSkupinaMN()->GetCount() + GetBezlesiMN()->GetCount() + GetJinyPozemekMN()->GetCount() +
         GetOstatniMN()->GetCount();
}

int32_t TPorost::GetNejvyssiPocetzBzlJPOst() {
  return MaxInt2(GetBezlesiMN()->GetCount(), MaxInt2(GetJinyPozemekMN()->GetCount(), GetOstatniMN()->GetCount()));
}

}  // namespace sulka
