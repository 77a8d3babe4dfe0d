// The texts of the codes of the unit's records: owner and manager names,
// organisation levels, cadastral areas, offices, protected areas, kinds of
// land. One pattern serves them all: the state forests' code lists when
// the unit was read from their database, else the plan-setting set's own
// list, else the table of the code-list holder, else an empty text. A text
// beginning with "*" marks a code its list does not know; the validity
// tests rely on that mark.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/orazaz.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/recordhelpers.h"
#include "forestdata/records/model/records.h"
#include "tables/dataset.h"
#include "tables/table.h"
#include "platform/ui.h"

namespace sulka {

using records::AsRecord;
using records::CodeListsOf;
using records::CodeTableOf;

// ---------------------------------------------------------------------------
// Shared helpers of the record files

namespace records {

// A nil record and a record without a holder both give nil. CodeTableOf passes that nil on, so
// callers can test either result instead of checking the record first.
tciselnik* CodeListsOf(TObecnyLesniPrvek* r) {
  TOwnerEntity* c = r ? r->GetCiselnik() : nullptr;
  return c ? c->As<tciselnik>() : nullptr;
}

Table* CodeTableOf(TObecnyLesniPrvek* r, CodeTable t) {
  tciselnik* c = CodeListsOf(r);
  return c ? c->GetTable(t) : nullptr;
}

// Narrows the species table for as long as the view lives. Without a table, table_ stays nil and
// the destructor has nothing to put back.
MelDrevView::MelDrevView(TObecnyLesniPrvek* r) {
  Table* t = CodeTableOf(r, CodeTable::TB_Mel_Drev);
  if (!t) return;
  if (!t->Active()) t->Open();
  // The guard and the remembered order must be taken before the order and the range are changed
  // below; otherwise the view's own state would be put back at the end.
  keep_ = std::make_unique<DatasetStateGuard>(*t);
  order_ = t->IndexFieldNames();
  table_ = t;
  // A table that already has an order keeps it. The order is settled before the range because
  // range values are matched to the fields of the order.
  if (order_.empty()) t->SetIndexFieldNames("Cislo_HS;Mel_DR1");
  t->SetRangeText({std::to_string(kMelDrevHsFirst), "AAA"}, {std::to_string(kMelDrevHsLast), "ZZZ"});
}

MelDrevView::~MelDrevView() {
  // The guard is a member, so it is released only after this body has run. That is what lets the
  // order go back ahead of the guard's range.
  if (!table_) return;
  // The order goes back first, so that the guard's range is placed in the
  // order it was taken in.
  if (table_->IndexFieldNames() != order_) {
    try {
      table_->SetIndexFieldNames(order_);
    } catch (const std::exception&) {
      // The order was the table's before the view; putting it back cannot
      // meet a missing field, and a destructor must not throw.
    }
  }
}

// The lines are joined with "@$&" between them and none at the end: "a" and "b" give "a@$&b". No
// lines give an empty text.
std::string StandText(const TPorost* p) {
  std::string out;
  for (size_t i = 0; i < p->POR_TEXT.size(); ++i) {
    if (i) out += "@$&";
    out += p->POR_TEXT[i];
  }
  return out;
}

void SetStandText(TPorost* p, std::string_view text) {
  // An empty text means no lines at all. A stand holding one empty line is also written as an
  // empty text, so it reads back without lines.
  if (text.empty()) {
    p->POR_TEXT.clear();
    return;
  }
  SplitMultiValue(p->POR_TEXT, text);
}

}  // namespace records

namespace {

// The lists of the plan-setting set that hold code texts.
enum class SetList { Majetky, OLH, OrgUr1, OrgUr2, OrgUr3, Katastry, CisSCHU };

// Gives nil when there is no set, when the set is not a TCiselFenra, or when the list itself is
// missing. The lists still belong to the set, so callers must not free them.
TLesniMnozina* PlanSetList(TOwnerEntity* set, SetList which) {
  auto* f = set ? set->As<TCiselFenra>() : nullptr;
  if (!f) return nullptr;
  switch (which) {
    case SetList::Majetky: return f->majetkyMN.get();
    case SetList::OLH: return f->OLHMN.get();
    case SetList::OrgUr1: return f->OrgUr1MN.get();
    case SetList::OrgUr2: return f->OrgUr2MN.get();
    case SetList::OrgUr3: return f->OrgUr3MN.get();
    case SetList::Katastry: return f->katastryMN.get();
    case SetList::CisSCHU: return f->CisSCHUMN.get();
  }
  return nullptr;
}

// An empty list counts as a missing one, so a set whose list was never filled lets the look-up go
// on to the next source.
bool HasRows(TLesniMnozina* m) { return m && m->GetCount() > 0; }

TOwnerEntity* SetOf(TObecnyLesniPrvek* r) { return r ? r->GetCiselFenraOwnEnt() : nullptr; }

// The state forests' code lists the set holds (a unit read from their
// database); nil otherwise.
TFOraZAZ* StateForestOf(TOwnerEntity* set) {
  // The first child of the class is taken; any further one is not looked at.
  if (!set) return nullptr;
  for (TElement* e : set->Children())
    if (e && e->Is<TFOraZAZ>()) return e->As<TFOraZAZ>();
  return nullptr;
}

// Step 3 alone: the holder's table, empty without a holder.
std::string CodeTableText(TObecnyLesniPrvek* r, CodeTable t, std::string_view code, std::string_view keyField = "Kod",
                      std::string_view textField = "POPIS") {
  // Without a holder the text is empty and carries no "*", so a missing code list is not mistaken
  // for an unknown code.
  if (!CodeListsOf(r)) return std::string();
  return LookupCodeText(CodeTableOf(r, t), keyField, code, textField);
}

// Steps 2 to 4, after the state forests' step has not answered.
struct ListStep {
  // May be nil or empty, in which case the table is asked instead.
  TLesniMnozina* list;
  // The key and text fields belong to the set's list. The table's fields are passed separately
  // because the two can differ, as with "JMENO" in the list and "POPIS" in the table for the OLH
  // names.
  const char* key;
  const char* text;
};

std::string FromListOrTable(TObecnyLesniPrvek* r, const ListStep& step, CodeTable t, std::string_view code,
                            std::string_view keyField = "Kod", std::string_view textField = "POPIS") {
  // A list with rows gives the final answer: a code it does not know is not looked for in the
  // table.
  if (HasRows(step.list)) return step.list->LookupPropertyValue(step.key, code, step.text);
  return CodeTableText(r, t, code, keyField, textField);
}

// The lists are found through the record r, but the owner's code and kind are read from the stand.
// This lets non-stand land show the owner of the stand it belongs to. Only the state forests'
// lists are asked with the kind as well as the code.
std::string OwnerName(TObecnyLesniPrvek* r, TPorost* stand, bool reportWithoutHolder) {
  TOwnerEntity* set = SetOf(r);
  if (TFOraZAZ* zaz = StateForestOf(set)) return zaz->ZazGetMajNazev(stand->MAJ_KOD, std::to_string(stand->MAJ_DRUH));
  if (TLesniMnozina* m = PlanSetList(set, SetList::Majetky); HasRows(m))
    return m->LookupPropertyValue("MAJ_KOD_C", stand->MAJ_KOD, "MAJ_NAZ_C");
  if (CodeListsOf(r)) return LookupCodeText(CodeTableOf(r, CodeTable::tb_Majetky), "MAJ_KOD", stand->MAJ_KOD, "MAJ_NAZ");
  // Reached only when no source is left. The stand asks for the message, while non-stand land
  // passes false and just gets the empty text.
  if (reportWithoutHolder) Report("Jak muze byt tady nil???");
  return std::string();
}

std::string IntCode(int32_t v) { return std::to_string(v); }

}  // namespace

// ---------------------------------------------------------------------------
// The stand

std::string TPorost::GetMAJ_NAZ() { return OwnerName(this, this, true); }

std::string TPorost::GetOLH_nazev() {
  TOwnerEntity* set = SetOf(this);
  if (TFOraZAZ* zaz = StateForestOf(set)) return zaz->ZazGetOlhJmeno(OLH_98n);
  return FromListOrTable(this, {PlanSetList(set, SetList::OLH), "KOD", "JMENO"}, CodeTable::tb_OLH, OLH_98n);
}

std::string TPorost::GetORG_UROVEN1_nazev() {
  const std::string code = GetORG_UROVEN1();
  TOwnerEntity* set = SetOf(this);
  if (TFOraZAZ* zaz = StateForestOf(set)) return zaz->ZazGetOrgUrPopis("1", code);
  return FromListOrTable(this, {PlanSetList(set, SetList::OrgUr1), "KOD", "POPIS"}, CodeTable::Tb_OrgUr1, code);
}

std::string TPorost::GetORG_UROVEN2_nazev() {
  const std::string code = GetORG_UROVEN2();
  TOwnerEntity* set = SetOf(this);
  if (TFOraZAZ* zaz = StateForestOf(set)) return zaz->ZazGetOrgUrPopis("2", code);
  // The level lists are filled together: the first one tells whether the set has them.
  TLesniMnozina* list = HasRows(PlanSetList(set, SetList::OrgUr1)) ? PlanSetList(set, SetList::OrgUr2) : nullptr;
  // Once the first level's list has rows, the second level's list answers even if it is empty
  // itself. The table is asked only when the first list has no rows or the second list is missing.
  if (list) return list->LookupPropertyValue("KOD", code, "POPIS");
  return CodeTableText(this, CodeTable::Tb_OrgUr2, code);
}

std::string TPorost::GetORG_UROVEN3_nazev() {
  const std::string code = GetORG_UROVEN3();
  TOwnerEntity* set = SetOf(this);
  // With the state forests' lists this fixed text stands for every third-level code, even an empty
  // one, and no list is asked.
  if (StateForestOf(set)) return "ORG_UROVEN3 neumím";
  TLesniMnozina* list = HasRows(PlanSetList(set, SetList::OrgUr1)) && HasRows(PlanSetList(set, SetList::OrgUr2))
                            ? PlanSetList(set, SetList::OrgUr3)
                            : nullptr;
  // The third list is used only when both lists before it have rows; otherwise the table answers.
  if (list) return list->LookupPropertyValue("KOD", code, "POPIS");
  return CodeTableText(this, CodeTable::Tb_OrgUr3, code);
}

// This getter and the table getters after it go straight to the holder's table, even when the unit
// has state forests' lists or a plan-setting set.
std::string TPorost::GetMAJ_DR_NAZ() { return CodeTableText(this, CodeTable::tb_Druh_vla, IntCode(MAJ_DRUH), "KOD"); }
// Finds the row by the owner's code and returns its OLH field, so the result does not depend on
// the stand's own OLH_98n.
std::string TPorost::GetOlH_DleTb_Majetky() { return CodeTableText(this, CodeTable::tb_Majetky, MAJ_KOD, "MAJ_KOD", "OLH"); }
std::string TPorost::GetOLH_LIC() { return CodeTableText(this, CodeTable::tb_OLH, OLH_98n, "Kod", "OLH_LIC"); }
std::string TPorost::GetOLH_PRAV_TIT() { return CodeTableText(this, CodeTable::tb_OLH, OLH_98n, "Kod", "OLH_PRAV_TIT"); }
std::string TPorost::GetOLH_ID() { return CodeTableText(this, CodeTable::tb_OLH, OLH_98n, "Kod", "OLH_ID"); }
std::string TPorost::GetLES_OBL_nazev() { return CodeTableText(this, CodeTable::tb_LeOb98, LES_OBL); }
std::string TPorost::GetLES_PODOBL_nazev() { return CodeTableText(this, CodeTable::tb_Podob, LES_PODOBL); }
std::string TPorost::GetSDR_POR_nazev() { return CodeTableText(this, CodeTable::tb_sdr_por, SDR_POR); }
std::string TPorost::GetPAS_OHR_nazev() { return CodeTableText(this, CodeTable::Tb_PaOh, PAS_OHR); }
std::string TPorost::GetDRUH_POZ_nazev() { return CodeTableText(this, CodeTable::tb_Druh_poz, DRUH_POZ); }
// Each status gives its text from the table of short names, and the texts are joined in the order
// of the statuses.
std::string TPorost::GetZVL_STATUT_nazev() { return GetZvlStMN()->JoinPropertyValues("ZVL_STATUT_nazevZkr", "/"); }

// ---------------------------------------------------------------------------
// Area records

std::string TLesniPlosnyPrvek::GetNazevKatastru() {
  // This text remains when the code lists are needed but the record has no holder. It has no "*",
  // so it does not read as an unknown code.
  std::string result = "xx";
  const std::string code = IntCode(KU_KOD);
  // The size of the code picks the sources. From 10000001 up, the state forests' list, the set's
  // list and tb_Katastry are tried in turn. Codes up to and including 10000000 are looked up in
  // tb_KU6a only.
  if (KU_KOD > 10000000) {
    TOwnerEntity* set = SetOf(this);
    // The state forests' list is asked for the code itself: a key with a
    // prefix could never be one of their codes.
    if (TFOraZAZ* zaz = StateForestOf(set)) return zaz->ZazGetKuPopis(code);
    if (TLesniMnozina* m = PlanSetList(set, SetList::Katastry); HasRows(m))
      return m->LookupPropertyValue("KOD", code, "POPIS");
    if (CodeListsOf(this)) result = LookupCodeText(CodeTableOf(this, CodeTable::tb_Katastry), "Kod", code, "POPIS");
    return result;
  }
  if (CodeListsOf(this)) result = LookupCodeText(CodeTableOf(this, CodeTable::tb_KU6a), "Kod", code, "POPIS");
  return result;
}

namespace {
// The last number belonging to the older kind of office: 199999 is looked up in tb_LDU, 200000 in
// tb_ORP. GetKRAJ uses the same border, because it reads the region from tb_ORP.
constexpr int32_t kOrpBase = 199999;
}  // namespace

std::string TLesniPlosnyPrvek::GetLES_URAD_Nazev() {
  return CodeTableText(this, LLES_URAD > kOrpBase ? CodeTable::tb_ORP : CodeTable::tb_LDU, IntCode(LLES_URAD));
}

std::string TLesniPlosnyPrvek::GetLES_URAD_NazevBezCisla() {
  const std::string name = GetLES_URAD_Nazev();
  // The last hyphen decides: "12-5-abc" gives "abc". A name without a hyphen is returned whole.
  return name.find('-') == std::string::npos ? name : AfterLastChar(name, U'-');
}

std::string TLesniPlosnyPrvek::GetKRAJ() {
  // Begins with "*" like the texts of unknown codes, so a test of the first character catches a
  // missing region too.
  constexpr const char* kFailed = "*++";
  // Offices up to kOrpBase have no row in tb_ORP to take a region from, so they fail before any
  // look-up.
  if (LLES_URAD <= kOrpBase || !CodeListsOf(this)) return kFailed;
  std::string kraj;
  try {
    kraj = LookupCodeText(CodeTableOf(this, CodeTable::tb_ORP), "Kod", IntCode(LLES_URAD), "KN");
  } catch (const std::exception&) {
    // Every failure of this look-up reads as the one failure mark.
    return kFailed;
  }
  // An empty answer and an unknown code both turn into the failure mark. The empty test must come
  // first, because the next one reads the first character.
  if (kraj.empty() || kraj[0] == '*') return kFailed;
  // Three regions kept their old codes in the office table.
  if (kraj == "CZ011") return "CZ010";
  if (kraj == "CZ021") return "CZ020";
  if (kraj == "CZ081") return "CZ080";
  return kraj;
}

// In this group a code of 0 is looked up like any other, as "0". The _HEL getters further down
// give an empty text for it instead.
std::string TLesniPlosnyPrvek::GetKVAL_P_nazev() { return CodeTableText(this, CodeTable::tb_Kval_P, IntCode(KVAL_P)); }
std::string TLesniPlosnyPrvek::GetPLT_nazev() { return CodeTableText(this, CodeTable::tb_PLT, PLT); }
std::string TLesniPlosnyPrvek::GetLVS_Nazev() { return CodeTableText(this, CodeTable::tb_LVS, IntCode(LVS)); }
std::string TLesniPlosnyPrvek::GetPO_Nazev() { return CodeTableText(this, CodeTable::tb_PO, IntCode(PO_KOD)); }
std::string TLesniPlosnyPrvek::GetCHKO_Nazev() { return CodeTableText(this, CodeTable::tb_CHKO, IntCode(CHKO_KOD)); }
std::string TLesniPlosnyPrvek::GetCHKO_Z_Nazev() { return CodeTableText(this, CodeTable::tb_ZONA, IntCode(CHKO_Z_KOD)); }
std::string TLesniPlosnyPrvek::GetNP_Nazev() { return CodeTableText(this, CodeTable::tb_NP, IntCode(NP_KOD)); }
std::string TLesniPlosnyPrvek::GetNP_Z_Nazev() { return CodeTableText(this, CodeTable::tb_ZONA, IntCode(NP_Z_KOD)); }
std::string TLesniPlosnyPrvek::GetPP_Nazev() { return CodeTableText(this, CodeTable::tb_PP, IntCode(PP_KOD)); }
std::string TLesniPlosnyPrvek::GetPR_Nazev() { return CodeTableText(this, CodeTable::tb_PR, IntCode(PR_KOD)); }

std::string TLesniPlosnyPrvek::GetSCHU_Nazev() {
  // Protected areas without a code have no name, which is not an error. A code with no list to
  // look it up in gives "*", the mark of an unknown code; the holder's tables are not asked.
  if (SCHU_KOD == 0) return std::string();
  TLesniMnozina* m = PlanSetList(SetOf(this), SetList::CisSCHU);
  if (!HasRows(m)) return "*";
  return m->LookupPropertyValue("SCHU_KOD", IntCode(SCHU_KOD), "SCHU_NAZEV");
}

namespace {
// The text is built before the call even when the code is 0, so this suits plain numbers only. The
// name getters below test the code first and so spare the look-up.
std::string UnlessZero(int32_t code, const std::string& text) { return code == 0 ? std::string() : text; }
}  // namespace

std::string TLesniPlosnyPrvek::GetPO_Nazev_HEL() { return PO_KOD ? GetPO_Nazev() : std::string(); }
std::string TLesniPlosnyPrvek::GetCHKO_Nazev_HEL() { return CHKO_KOD ? GetCHKO_Nazev() : std::string(); }
std::string TLesniPlosnyPrvek::GetNP_Nazev_HEL() { return NP_KOD ? GetNP_Nazev() : std::string(); }
std::string TLesniPlosnyPrvek::GetPP_Nazev_HEL() { return PP_KOD ? GetPP_Nazev() : std::string(); }
std::string TLesniPlosnyPrvek::GetPR_Nazev_HEL() { return PR_KOD ? GetPR_Nazev() : std::string(); }
std::string TLesniPlosnyPrvek::GetSCHU_Nazev_HEL() { return SCHU_KOD ? GetSCHU_Nazev() : std::string(); }
std::string TLesniPlosnyPrvek::GetCHKO_Z_KOD_HEL() { return UnlessZero(CHKO_Z_KOD, IntCode(CHKO_Z_KOD)); }
std::string TLesniPlosnyPrvek::GetNP_Z_KOD_HEL() { return UnlessZero(NP_Z_KOD, IntCode(NP_Z_KOD)); }

namespace {

std::string ItemName(TLesniPlosnyPrvek* r, TNasobny_LongIntMN* list, int index, CodeTable t) {
  const std::vector<int32_t> values = list->Values();
  // The index counts from 0. One outside the list gives an empty text, so a caller may ask for a
  // fixed number of columns whatever the length of the list.
  if (index < 0 || index >= static_cast<int>(values.size())) return std::string();
  return CodeTableText(r, t, IntCode(values[static_cast<size_t>(index)]));
}

std::string ItemNames(TLesniPlosnyPrvek* r, TNasobny_LongIntMN* list, CodeTable t) {
  std::string out;
  // Gives one text per code, in the order of the list, with the same "@$&" mark that StandText
  // uses. An empty text still keeps its place: three codes on a record without a holder give two
  // marks and nothing else.
  const std::vector<int32_t> values = list->Values();
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += "@$&";
    out += CodeTableText(r, t, IntCode(values[i]));
  }
  return out;
}

}  // namespace

std::string TLesniPlosnyPrvek::GetEVL_NazevAt(int index) { return ItemName(this, GetEVL_KODmn(), index, CodeTable::tb_EVL); }
std::string TLesniPlosnyPrvek::GetNPP_NazevAt(int index) { return ItemName(this, GetNPP_KODmn(), index, CodeTable::tb_NPP); }
std::string TLesniPlosnyPrvek::GetNPR_NazevAt(int index) { return ItemName(this, GetNPR_KODmn(), index, CodeTable::tb_NPR); }
std::string TLesniPlosnyPrvek::GetEVL_NazevMN_HEL() { return ItemNames(this, GetEVL_KODmn(), CodeTable::tb_EVL); }
std::string TLesniPlosnyPrvek::GetNPP_NazevMN_HEL() { return ItemNames(this, GetNPP_KODmn(), CodeTable::tb_NPP); }
std::string TLesniPlosnyPrvek::GetNPR_NazevMN_HEL() { return ItemNames(this, GetNPR_KODmn(), CodeTable::tb_NPR); }

// ---------------------------------------------------------------------------
// Non-stand land

std::string TLesniPlosnyNeporostniPrvek::GetMAJ_NAZ() {
  // The owner is that of the stand the land belongs to; land without a stand has no owner name.
  TPorost* p = GetOwnerPorost();
  return p ? OwnerName(this, p, false) : std::string();
}

namespace {
// Only the "*" mark makes a kind wrong. An empty text passes, so without a holder of code lists no
// kind is reported as wrong.
bool KindInOrder(const std::string& name) { return name.empty() || name[0] != '*'; }
}  // namespace

// VYUZITI is trimmed because it serves as the key of the look-up, where padding would be part of
// the code. The check below repeats this look-up, so the name shown and the verdict come from the
// same row.
std::string TBezlesi::GetBZL_DRUH_nazev() { return CodeTableText(this, CodeTable::TB_Cis_Bezl, TrimSpaces(VYUZITI)); }
bool TBezlesi::GetBZL_DRUHVPoradku() { return KindInOrder(GetBZL_DRUH_nazev()); }
std::string TJinyPozemek::GetJP_DRUH_nazev() { return CodeTableText(this, CodeTable::TB_Cis_Jine, TrimSpaces(VYUZITI)); }
bool TJinyPozemek::GetJP_DRUHVPoradku() { return KindInOrder(GetJP_DRUH_nazev()); }
// Uses the table of the stand's DRUH_POZ, not the table of uses that GetJP_DRUH_nazev reads, so
// GetJP_DRUHVPoradku says nothing about this code.
std::string TJinyPozemek::GetDRUH_POZ_JP_nazev() { return CodeTableText(this, CodeTable::tb_Druh_poz, DRUH_POZ); }
std::string TOstatni::GetOP_DRUH_nazev() { return CodeTableText(this, CodeTable::TB_Cis_Ost, TrimSpaces(VYUZITI)); }
bool TOstatni::GetOP_DRUHVPoradku() { return KindInOrder(GetOP_DRUH_nazev()); }

}  // namespace sulka
