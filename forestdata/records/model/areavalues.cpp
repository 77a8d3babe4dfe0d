// The values of the records that have an area of their own: the area and
// its text forms, the cadastral code, the forest-office number, the forest
// types with their fallbacks, and the dominant forest-type complex and
// vegetation zone of a stand or a compartment.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/codes/standlookups.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/dominants.h"
#include "forestdata/records/model/planlists.h"
#include "forestdata/records/model/recordhelpers.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "platform/ui.h"
#include "tables/table.h"

namespace sulka {

namespace {

constexpr int32_t kOrpPosun = 200000;  // municipality numbers are kept above this

bool g_exportDoXML = false;
bool g_collectMZDOnExport = false;
std::string g_katastrMode;

}  // namespace

// ---------------------------------------------------------------------------
// Process-wide settings

bool ExportDoXML() { return g_exportDoXML; }
void SetExportDoXML(bool on) { g_exportDoXML = on; }
bool CollectMZDOnExport() { return g_collectMZDOnExport; }
void SetCollectMZDOnExport(bool on) { g_collectMZDOnExport = on; }
const std::string& Katastr6mist9Mist() { return g_katastrMode; }
void SetKatastr6mist9Mist(std::string_view mode) { g_katastrMode = RemoveBlanks(UpperCase(mode)); }

// ---------------------------------------------------------------------------
// The area

double TLesniPlosnyPrvek::GetPlocha() const {
  return RoundToPowerOf10(-2, PouzivatPlochuJakoVymeru ? Vymera : Plocha);
}

std::string TLesniPlosnyPrvek::GetPlocha_st() const { return FloatToStrWidth(6, 2, GetPlocha()); }
std::string TLesniPlosnyPrvek::GetVymera_st() const { return FloatToStrWidth(6, 2, Vymera); }

// The exchange form's setter: blanks removed, "," or "." taken alike, stored
// as it is (no rounding, no recomputation).
void TLesniPlosnyPrvek::SetPlochaZTextu(const std::string& text) { Plocha = StrToFloatAny(RemoveBlanks(text)); }
void TLesniPlosnyPrvek::SetVymeraZTextu(const std::string& text) { Vymera = StrToFloatAny(RemoveBlanks(text)); }

void TLesniPlosnyPrvek::RecomputePlochaFromKVAL_P() {
  StaraPlocha = GetPlocha();
  Plocha = RoundToPowerOf10(-2, (KVAL_P == 0 || KVAL_P == 1) ? Vymera : Plocha0);
}

void TLesniPlosnyPrvek::SetKVAL_Vypocet(int32_t value) {
  KVAL_P = value;
  RecomputePlochaFromKVAL_P();
}

// ---------------------------------------------------------------------------
// Cadastral code and the forest-office number

std::string TLesniPlosnyPrvek::GetKU_KOD_xml() const { return KU_KOD == 0 ? std::string() : std::to_string(KU_KOD); }

void TLesniPlosnyPrvek::SetKU_KOD_xml(const std::string& value) {
  if (TLesniMnozina* katastry = PlanSetList(this, PlanList::Katastry)) {
    katastry->SetNovyPrvek(value);
    if (TElement* novy = katastry->GetAktualniPrvek())
      if (auto* row = novy->As<TKodPopis>()) row->Kod = value;
  }
  KU_KOD = DigitsToInt(value);
}

int32_t TLesniPlosnyPrvek::GetLLES_URAD() {
  SettlePendingLesUrad();
  return LLES_URAD;
}

void TLesniPlosnyPrvek::SetLLES_URAD(int32_t value) {
  lesUradCekani_ = false;
  LLES_URAD = value;
}

int32_t TLesniPlosnyPrvek::GetLES_URAD() {
  const int32_t stored = GetLLES_URAD();
  return stored >= kOrpPosun ? stored - kOrpPosun : stored;
}

void TLesniPlosnyPrvek::SetORP(int32_t value) { SetLLES_URAD(value < kOrpPosun ? value + kOrpPosun : value); }

void TLesniPlosnyPrvek::SetLES_URAD_Z_KU_KOD(int32_t value) { SetLLES_URAD(value / 100000); }

void TLesniPlosnyPrvek::SetLES_URAD(int32_t value) {
  if (value >= kOrpPosun) {
    SetLLES_URAD(value);
    return;
  }
  // Before the inventory's settings are read the kind of a small number is
  // not known: the number waits for them instead of being lost.
  lesUradCeka_ = value;
  lesUradCekani_ = true;
  SettlePendingLesUrad();
}

void TLesniPlosnyPrvek::SettlePendingLesUrad() {
  if (!lesUradCekani_) return;
  const std::string& mode = Katastr6mist9Mist();
  if (mode.empty()) return;
  lesUradCekani_ = false;
  const int32_t value = lesUradCeka_;
  if (mode == "DLEDAT")
    LLES_URAD = LLES_URAD < kOrpPosun ? value : value + kOrpPosun;
  else if (mode == "KU6MIST")
    LLES_URAD = value + kOrpPosun;
  else if (mode == "KU9MIST")
    LLES_URAD = value;
  else
    Report("Číslo lesního úřadu nebo ORP " + std::to_string(value) +
               " nebylo uloženo: nastavení Katastr6mist9Mist \"" + mode +
               "\" není DLEDAT, KU6MIST ani KU9MIST.",
           MsgKind::Warning);
}

namespace {

using records::CodeListsOf;

// A look-up's answer, empty when it is one of the look-up's markers (they
// begin with "*" and would read as a number through their digits).
std::string FoundText(std::string text) { return !text.empty() && text[0] == '*' ? std::string() : text; }

}  // namespace

void TLesniPlosnyPrvek::SetNactiORPzKU(int32_t kuKod) {
  std::string orp;
  if (tciselnik* c = CodeListsOf(this))
    orp = FoundText(LookupCodeText(c->GetTable(CodeTable::tb_Katastry), "Kod", std::to_string(kuKod), "ORP"));
  SetLES_URAD(DigitsToInt(orp));
}

void TLesniPlosnyPrvek::SetNactiORPzKU6(const std::string& ku6) {
  tciselnik* c = CodeListsOf(this);
  if (!c) return;
  SetLES_URAD(OrpFromKu6(c, ku6));
}

// ---------------------------------------------------------------------------
// Forest types

void TLesniPlosnyPrvek::SetLT(const std::string& value) { LT = UpperCase(value); }

std::string TLesniPlosnyPrvek::GetSLT() const {
  if (SLT.find_first_not_of(' ') != std::string::npos) return SLT;
  if (Utf8Length(LT) > 1) return Utf8Substr(LT, 0, 2);
  return LT;
}

std::string TLesniPlosnyPrvek::GetSLT_XML() {
  std::string slt = GetSLT();
  TPorost* p = GetOwnerPorost();
  if (slt.empty() && p) slt = p->DominantSLT();
  if (slt.empty())
    if (TDilec* d = p ? p->GetOwnerDilec() : nullptr)
      if (TOddeleni* o = d->GetOwnerOddeleni()) slt = o->DominantSLT();
  return slt;
}

int32_t TLesniPlosnyPrvek::GetLVS_XML() {
  if (LVS != 0) return LVS;
  TPorost* p = GetOwnerPorost();
  const int32_t zone = p ? p->DominantLVS() : 0;
  if (zone != 0) return zone;
  if (TDilec* d = p ? p->GetOwnerDilec() : nullptr)
    if (TOddeleni* o = d->GetOwnerOddeleni()) return o->DominantLVS();
  return 0;
}

std::string TLesniPlosnyPrvek::GetPLT_XML() const { return PLT == "***" ? std::string() : PLT; }

std::string TLesniPlosnyPrvek::GetVypoctenyPLT() {
  tciselnik* c = CodeListsOf(this);
  if (!c) return "není čísel";
  TPorost* p = GetOwnerPorost();
  std::string plt;
  FindPltForLt(LT, p ? p->GetLES_OBL() : std::string(), p ? p->GetLES_PODOBL() : std::string(), plt,
               c->GetTable(CodeTable::tb_PLT_LT));
  return plt;
}

// ---------------------------------------------------------------------------
// Non-stand land

std::string TLesniPlosnyNeporostniPrvek::GetMAJ_KOD() {
  TPorost* p = GetOwnerPorost();
  return p ? p->MAJ_KOD : std::string();
}

int32_t TLesniPlosnyNeporostniPrvek::GetMAJ_DRUH() {
  TPorost* p = GetOwnerPorost();
  return p ? p->MAJ_DRUH : 0;
}

// ---------------------------------------------------------------------------
// Dominant forest-type complex and vegetation zone
//
// A tally of areas per value: a value goes to the first slot that holds it
// or is still empty (an area added under an empty value thus counts for the
// next new value), and the winner is the first slot whose sum is strictly
// larger than that of every slot before it, an unused slot (empty, 0)
// included. The tally grows with the number of distinct values.

namespace {

template <class Key> class Tally {
 public:
  void Add(const Key& key, double area) {
    for (auto& slot : slots_)
      if (slot.first == key || slot.first == Key{}) {
        slot.first = key;
        slot.second += area;
        return;
      }
    slots_.emplace_back(key, area);
  }
  Key Winner() const {
    Key best{};
    double bestArea = 0;
    bool first = true;
    for (const auto& slot : slots_) {
      if (first || slot.second > bestArea) {
        best = slot.first;
        bestArea = slot.second;
      }
      first = false;
    }
    // The slots after the used ones are empty with 0.
    return bestArea < 0 ? Key{} : best;
  }

 private:
  std::vector<std::pair<Key, double>> slots_;
};

// The zone of a group's SLT: its first character as a number; 0 (skipped)
// for a group without SLT.
int32_t ZoneOf(const std::string& slt) { return slt.empty() ? 0 : DigitsToInt(Utf8Substr(slt, 0, 1)); }

void TallyGroups(TPorost* p, Tally<std::string>* slt, Tally<int32_t>* lvs) {
  TPorostniSkupinaMN* skupiny = p->GetPorostniSkupinaMN();
  for (int i = 0; i < skupiny->GetCount(); ++i) {
    auto* s = skupiny->GetElement(i) ? skupiny->GetElement(i)->As<TPorostniSkupina>() : nullptr;
    if (!s) continue;
    const std::string value = s->GetSLT();
    if (slt) slt->Add(value, s->GetPlocha());
    if (lvs)
      if (const int32_t zone = ZoneOf(value); zone != 0) lvs->Add(zone, s->GetPlocha());
  }
}

template <class Fn> void ForEachStandOf(TOddeleni* o, Fn fn) {
  TDilecMN* dilce = o->GetDilecMN();
  if (!dilce) return;
  for (int i = 0; i < dilce->GetCount(); ++i) {
    auto* d = dilce->GetElement(i) ? dilce->GetElement(i)->As<TDilec>() : nullptr;
    if (!d) continue;
    TPorostMN* porosty = d->GetPorostMN();
    for (int j = 0; j < porosty->GetCount(); ++j)
      if (auto* p = porosty->GetElement(j) ? porosty->GetElement(j)->As<TPorost>() : nullptr) fn(p);
  }
}

}  // namespace

std::string TPorost::DominantSLT() {
  Tally<std::string> tally;
  TallyGroups(this, &tally, nullptr);
  return tally.Winner();
}

int32_t TPorost::DominantLVS() {
  Tally<int32_t> tally;
  TallyGroups(this, nullptr, &tally);
  return tally.Winner();
}

namespace {
// The compartment held, per thread: a pass runs on one.
thread_local DominantsHeld::Kept held;
}  // namespace

DominantsHeld::DominantsHeld(const TOddeleni& odd) : outer_(std::move(held)) {
  held = Kept{};
  held.odd = &odd;
}

DominantsHeld::~DominantsHeld() { held = std::move(outer_); }

std::string TOddeleni::DominantSLT() {
  const bool kept = held.odd == this;
  if (kept && held.slt) return *held.slt;
  Tally<std::string> tally;
  ForEachStandOf(this, [&](TPorost* p) { TallyGroups(p, &tally, nullptr); });
  std::string winner = tally.Winner();
  if (kept) held.slt = winner;
  return winner;
}

int32_t TOddeleni::DominantLVS() {
  const bool kept = held.odd == this;
  if (kept && held.lvs) return *held.lvs;
  Tally<int32_t> tally;
  ForEachStandOf(this, [&](TPorost* p) { TallyGroups(p, nullptr, &tally); });
  const int32_t winner = tally.Winner();
  if (kept) held.lvs = winner;
  return winner;
}

}  // namespace sulka
