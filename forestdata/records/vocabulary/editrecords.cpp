/*
 * Carries out the record edits on a record the caller has already found, so a null record means
 * nothing is done or a message says what to add first. The key and code edits work out the
 * normalized value, compare it with the stored one and write it and set BylEditovan only on a
 * difference. Edits that fill a stand from tables first check that the source table exists, then
 * remove the old rows and rebuild them from one source text. The switch
 * DoplnovatKtgZvlOchrZeSamostTabulek selects separate or combined tables for categories, statuses
 * and protection data alike. Storey edits pass on to the stock and partial areas, and new rows are
 * linked to their parent through its RId.
 */
#include "forestdata/records/vocabulary/editrecords.h"

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/attachedtexts.h"
#include "forestdata/records/model/recordhelpers.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/records/vocabulary/edithelpers.h"
#include "platform/questions.h"

namespace sulka::editing {

namespace {

template <class T> std::vector<T*> RowsOf(const TLesniMnozina* m) {
  std::vector<T*> rows;
  for (TElement* e : m->Children())
    if (auto* r = e ? e->As<T>() : nullptr) rows.push_back(r);
  return rows;
}

void SetColour(TObecnyLesniPrvek* r, std::string_view field, TColor colour) {
  // A record without a property list keeps no colours.
  if (r->GetVlastnostiMN()) r->SetBarvaVlastnosti(field, colour);
}

// The storey's partial areas and stock after its own area changed.
void RecomputeAfterStoreyArea(TEtaz* e, TPorostniSkupina* s) {
  // The stock belongs to the storey and is recomputed even when it has no group; the partial areas
  // are computed by the group, so they are skipped without one.
  e->RecomputeStock();
  if (s) s->ComputeETAZ_PP();
}

}  // namespace

// ---------------------------------------------------------------------------
// Keys and codes

void UpravDIL(TDilec* d) {
  if (!d) return;
  // Blanks go first, then one character is kept and upper-cased: " b12" becomes "B". A blank key
  // gives an empty result and is left as it is, not overwritten with nothing.
  const std::string key = FirstLetterKey(d->GetDIL(), true);
  if (key.empty() || key == d->GetDIL()) return;
  d->SetDIL(key);
  d->BylEditovan = true;
}

void UpravPOR(TPorost* p) {
  if (!p) return;
  // Stand keys are lower-case, unlike the upper-case keys of UpravDIL: "C1" becomes "c".
  // DuplicitaPOR steps through the same lower-case range.
  const std::string key = FirstLetterKey(p->GetPOR(), false);
  if (key.empty() || key == p->GetPOR()) return;
  p->SetPOR(key);
  p->BylEditovan = true;
}

void UpravDAN(TPorostniSkupina* s) {
  if (!s) return;
  const std::string key = FirstLetterKey(s->GetDAN(), false);
  if (key.empty() || key == s->GetDAN()) return;
  s->SetDAN(key);
  s->BylEditovan = true;
}

void UpravPSK(TPorostniSkupina* s) {
  if (!s) return;
  // There is no test for an empty result here, unlike the one-letter keys: whatever the normalizer
  // returns is stored if it differs.
  const std::string psk = NormalizeOznaceniList(s->GetPSK());
  if (psk == s->GetPSK()) return;
  s->SetPSK(psk);
  s->BylEditovan = true;
}

void UpravETAZ(TEtaz* e) {
  if (!e) return;
  const std::string etaz = NormalizeOznaceniList(e->GetETAZ());
  if (etaz == e->GetETAZ()) return;
  e->SetETAZ(etaz);
  e->BylEditovan = true;
}

void UpravLT(TPorostniSkupina* s) {
  if (!s) return;
  // The whole code is kept, upper-cased and without blanks, so "3 k1" becomes "3K1". A code of
  // blanks alone is stored as empty.
  const std::string lt = RemoveBlanks(UpperCase(s->GetLT()));
  if (lt == s->GetLT()) return;
  s->SetLT(lt);
  s->BylEditovan = true;
}

void UpravDR_ZKR(TDrevina* d) {
  if (!d) return;
  // The getter trims the code, so a code of fewer than three letters is
  // written again padded.
  const std::string shown = d->GetDR_ZKRText();
  // The normalizer changes its argument in place, so it works on a copy and the text as shown
  // stays available for the comparison.
  std::string code = shown;
  NormalizeDrevinaCode(code);
  if (code == shown) return;
  d->SetDR_ZKR(code);
  d->BylEditovan = true;
}

void UpravGEN_KLAS(TDrevina* d) {
  if (!d) return;
  const std::string klas = UpperCase(d->GetGEN_KLASText());
  // The text comes from the getter but is compared with the field itself, so a field that differs
  // from the getter's form is rewritten even when the letters were upper-case already.
  if (klas == d->GEN_KLAS) return;
  d->GEN_KLAS = klas;
  d->BylEditovan = true;
}

void UpravZAL_DR(TZalesneni* z) {
  if (!z) return;
  const std::string shown = z->GetZAL_DRText();
  std::string code = shown;
  NormalizeDrevinaCode(code);
  if (code == shown) return;
  z->SetZAL_DR(code);
  z->BylEditovan = true;
}

void UpravPlochyZalesneni(TEtaz* e) {
  if (e) e->BalanceZAL_P();
}

void UpravProcentaZalesneni(TEtaz* e) {
  if (e) e->BalanceZAL_DR_P();
}

// ---------------------------------------------------------------------------
// Categories and special statuses of the stand

namespace {

// Removes the stand's categories, the last first.
void RemoveCategories(TPorost* p) {
  TKategorie1MN* m = p->GetKategorie1MN();
  // Counting down keeps the remaining indices valid, since a removal moves only the elements
  // behind it.
  for (int i = m->GetCount() - 1; i >= 0; --i)
    if (auto* k = records::AsRecord<TKategorie1>(m->GetElement(i))) p->SmazKategorii1(k);
}

// Removes the stand's special statuses, the last first, all but `keep`.
void RemoveStatuses(TPorost* p, const TZvlSt* keep) {
  TZvlStMN* m = p->GetZvlStMN();
  for (int i = m->GetCount() - 1; i >= 0; --i) {
    auto* z = records::AsRecord<TZvlSt>(m->GetElement(i));
    if (z && z != keep) p->SmazZvlSt(z);
  }
}

// The table an action fills the stand from. Without it the source would
// read as the default ("10", or nothing), and the stand's own values would
// be replaced by it: the action says what is missing and changes nothing.
bool HasSourceTable(TPorost* p, CodeTable t, std::string_view what) {
  if (records::CodeTableOf(p, t)) return true;
  BeepAndShowMessage("Chybí tabulka " + std::string(what) + " porostů, porost " + p->GetCeleOznaceniKratce() +
                     " zůstává beze změny.");
  return false;
}

}  // namespace

void DoplnKategorii(TPorost* p) {
  if (!p) return;
  // The same flag picks the table to check and the reader of the source text. The two choices must
  // stay in step, or the check would guard a table other than the one read.
  const bool separate = DoplnovatKtgZvlOchrZeSamostTabulek;
  if (!HasSourceTable(p, separate ? CodeTable::Tb_PorKtg : CodeTable::Tb_PorKtg1, "kategorií")) return;
  const std::string source =
      separate ? p->GetKategorieFromTable() : p->GetKategorieVcetnePrekryvu_zTabulkyPorostu();
  TKategorie1MN* m = p->GetKategorie1MN();
  // An equal text ends the action before anything is removed, so the existing rows survive when
  // there is nothing to change.
  if (m->GetKategorieVcetnePrekryvu() == source) return;
  RemoveCategories(p);
  m->SetNovaKategorieVcetnePrekryvu(source);
}

void DoplnZvlSt(TPorost* p) {
  if (!p) return;
  const bool separate = DoplnovatKtgZvlOchrZeSamostTabulek;
  if (!HasSourceTable(p, separate ? CodeTable::Tb_PorZvl : CodeTable::Tb_PorKtg1, "zvláštních statutů")) return;
  TZvlStMN* m = p->GetZvlStMN();
  if (separate) {
    const std::string source = p->GetZvlStFromTable();
    if (m->GetZvlStVcetnePrekryvu() == source) return;
    RemoveStatuses(p, nullptr);
    m->SetNovaZvlStVcetnePrekryvu(source);
    return;
  }
  const std::string source = p->GetZvlStVcetnePrekryvu_zTabulkyPorostu();
  // In the combined mode blanks are left out of the comparison, so a difference in spacing alone
  // does not cause a rebuild.
  if (RemoveBlanks(m->GetZvlStVcetnePrekryvu()) == RemoveBlanks(source)) return;
  // The row the user is filling in (current, no code yet) stays: it is
  // taken out of the collection while the statuses are rebuilt, never
  // deleted or freed, and comes back as the current element.
  TZvlSt* blank = m->GetAktualni();
  // A current row that already has a code is an ordinary status and is removed with the others;
  // only one without a code is set aside.
  if (blank && !RemoveBlanks(blank->GetZVL_STATUT()).empty()) blank = nullptr;
  RemoveStatuses(p, blank);
  if (blank) {
    // The index is looked up after the removals, because they may have moved the row. The current
    // element is cleared before the row leaves the collection, so it does not point outside it.
    const int i = m->IndexOf(blank);
    m->SetAktualniPrvek(nullptr);
    if (i >= 0) m->DeleteElement(i);
  }
  m->SetAktualniPrvek(nullptr);
  m->SetNovaZvlStVcetnePrekryvu(source);
  if (blank) {
    m->SetNextElement(blank);
    m->SetAktualniPrvek(blank);
  }
}

// ---------------------------------------------------------------------------
// Storey areas and shares

void DoplnEtaz_PSDlePODIL_ET(TEtaz* e) {
  // Only a share the user entered is used as the source; otherwise the storey's area is left
  // alone.
  if (!e || !e->FieldIsUserEntered("PODIL_ET")) return;
  TPorostniSkupina* s = e->GetOwnerPorostniSkupina();
  const double area = s ? s->GetPSK_P() : 0.0;
  // An area that is no number leaves the storey as it is.
  if (!std::isfinite(area)) return;
  // An area typed by the user is marked yellow as it is about to be replaced. The test comes
  // before the write, so it concerns the old value.
  if (e->FieldIsUserEntered("ETAZ_PS")) SetColour(e, "ETAZ_PS", kClYellow);
  // The share is in percent, so share times area is the result in hundredths; rounding that to a
  // whole number keeps two decimals. With a share of 33 and an area of 2.5 the product is 82.5,
  // which goes to the even 82 and gives 0.82.
  e->ETAZ_PS = static_cast<double>(RoundHalfEven(e->PODIL_ET * area)) / 100;
  RecomputeAfterStoreyArea(e, s);
}

void DoplnPODIL_ETdleETAZ_PS(TEtaz* e) {
  // The reverse of DoplnEtaz_PSDlePODIL_ET: here the area must be the user's entry, and a share
  // entered by hand is the value marked and replaced.
  if (!e || !e->FieldIsUserEntered("ETAZ_PS")) return;
  TPorostniSkupina* s = e->GetOwnerPorostniSkupina();
  if (e->FieldIsUserEntered("PODIL_ET")) SetColour(e, "PODIL_ET", kClYellow);
  // A group without an area to divide by keeps the share the storey has.
  if (s) e->PODIL_ET = s->ShareOfArea(e->ETAZ_PS, e->PODIL_ET);
  RecomputeAfterStoreyArea(e, s);
}

void DoplnOznPSKdleEtazi(TPorostniSkupina* s) {
  if (!s) return;
  const std::string psk = s->GetPSKzEtazi3();
  if (psk == s->GetPSK()) return;
  s->SetPSK(psk);
  s->BylEditovan = true;
}

void DoplnEtaz_PS(TEtaz* e) {
  if (!e) return;
  TPorostniSkupina* s = e->GetOwnerPorostniSkupina();
  const double area = s ? s->GetPlocha() : 0.0;
  // Exact comparison is enough, as the stored value is a plain copy of the group's area. A storey
  // without a group is compared with 0 and set to it.
  if (e->ETAZ_PS == area) return;
  e->ETAZ_PS = area;
  e->BylEditovan = true;
}

void DoplnEtazZPSK(TEtaz* e) {
  if (!e) return;
  TPorostniSkupina* s = e->GetOwnerPorostniSkupina();
  // The group's key is copied down only when it passes IsOznaceni3; any other key leaves the
  // storey's own key in place.
  if (!s || !IsOznaceni3(s->GetPSK()) || e->GetETAZ() == s->GetPSK()) return;
  e->SetETAZ(s->GetPSK());
  e->BylEditovan = true;
}

void DoplnSLT(TPorostniSkupina* s) {
  if (!s) return;
  // The first two characters of LT: "3K1" gives "3K". An empty LT gives an empty result, which
  // clears an SLT that was filled.
  const std::string slt = Utf8Substr(s->GetLT(), 0, 2);
  if (s->GetSLT() == slt) return;
  s->SLT = slt;
  s->BylEditovan = true;
}

void DoplnTerenniSkupinu(TPorostniSkupina* s, bool krtiny) {
  if (!s) return;
  const std::optional<std::string> group = TerrainGroupOf(s->TER_TYP, krtiny);
  // No value and an empty value differ: the first keeps the present group, the second clears it.
  // Type 14 gives "B" in the standard table but no value with krtiny; type 16 gives an empty group
  // in the standard table and "L" with krtiny.
  if (!group || *group == s->Terenni_skupina) return;
  s->Terenni_skupina = *group;
  s->BylEditovan = true;
}

void DoplnMZD(TEtaz* e) {
  if (!e) return;
  // A share entered by hand is replaced only after the user agrees; any other answer leaves the
  // value and its colour untouched.
  if (e->FieldIsUserEntered("MZDs")) {
    TdotazF1 q;
    q.Caption = "Dotaz";
    q.Line1 = "V etáži už je MZD zadáno ručně.";
    q.Line2 = "Mám jej zrušit a navrhnout dle PHS?";
    q.ShowModal();
    if (!q.Answer) return;
    SetColour(e, "MZDs", kClWhite);
  }
  // A storey that needs no share has it cleared, and the lookup of the share is not reached.
  if (!e->GetMusiBytMZD()) {
    e->SetMZDs("");
    return;
  }
  const int32_t share = e->GetMZDDleHS();
  if (e->GetMZDi() == share) return;
  e->MZD = share;
  e->BylEditovan = true;
}

void DoplnRok_zjisteni_zasoby(TEtaz* e) {
  if (!e) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, so 124 stands for 2024. The year is that of the local time zone and
  // replaces whatever was stored.
  e->Rok_zjisteni_zasoby = local.tm_year + 1900;
}

// ---------------------------------------------------------------------------
// Protection codes and notes

namespace {

// The tables the protection codes come from in the mode set: the separate
// ones, of which any will do, or the combined stand-category table.
bool HasProtectionTables(TObecnyLesniPrvek* r) {
  if (!DoplnovatKtgZvlOchrZeSamostTabulek) return records::CodeTableOf(r, CodeTable::Tb_PorKtg1) != nullptr;
  for (CodeTable t : {CodeTable::Tb_PorPO, CodeTable::Tb_PorPP, CodeTable::Tb_PorPR, CodeTable::Tb_PorSCHU,
                      CodeTable::Tb_PorEVL, CodeTable::Tb_PorNPR, CodeTable::Tb_PorNPP, CodeTable::Tb_PorNP,
                      CodeTable::Tb_PorCHKO})
    if (records::CodeTableOf(r, t)) return true;
  return false;
}

// True means the caller must stop, and the user has been told already, so callers return without a
// message of their own.
bool TellWhenNoProtectionTables(TObecnyLesniPrvek* r) {
  if (HasProtectionTables(r)) return false;
  BeepAndShowMessage("Chybí tabulky ochrany přírody, ochranu přírody ani poznámky nedoplňuji.");
  return true;
}

}  // namespace

void DoplnOchrPrir(TLesniPlosnyPrvek* r) {
  if (!r || TellWhenNoProtectionTables(r)) return;
  LoadOchrPrir(r, true);
}

void DoplnOchrPrirDoPorostu(TPorost* p) {
  if (!p) return;
  // One message for the stand, not one per area record.
  if (TellWhenNoProtectionTables(p)) return;
  p->LoadOchrPrirAll();
}

void DoplnPoznamku(TLesniPlosnyPrvek* r) {
  if (!r || TellWhenNoProtectionTables(r)) return;
  AddOchrPrirTexts(r);
}

// ---------------------------------------------------------------------------
// Duplicate keys

namespace {

// What differs between the two kinds of record in RenameDuplicate: the property searched, the
// letters where stepping wraps, and the messages. The views refer to string literals, so they stay
// valid for the whole run.
struct DuplicateTexts {
  std::string_view property;
  char32_t last, first;
  std::string_view renamed;   // "<label> "<old>" existuje. Přejmenuji stávající ... na "
  std::string_view renamedTo;
  std::string_view allUsed;
  std::string_view noKey;
};

// The wrap from Z to A matches the upper-case keys UpravDIL writes; the stand entry below wraps in
// lower case to match UpravPOR.
constexpr DuplicateTexts kDilec{"DIL",
                                U'Z',
                                U'A',
                                "Dilec ",
                                " existuje. Přejmenuji stávající dílec na ",
                                "Oddělení už obsahuje celou abecedu dílců. Přejmenovávám dílec na \"-\".",
                                "Dílec bez označení je v oddělení vícekrát; bez označení jej přejmenovat nelze."};
constexpr DuplicateTexts kPorost{"POR",
                                 U'z',
                                 U'a',
                                 "Porost ",
                                 " existuje. Přejmenuji stávající porost na ",
                                 "Oddělení už obsahuje celou abecedu porostů. Přejmenovávám porost na \"-\".",
                                 "Porost bez označení je v dílci vícekrát; bez označení jej přejmenovat nelze."};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The new key of the record, or nothing; the messages are shown here.
std::optional<std::string> RenameDuplicate(TObecnyLesniPrvek* r, const std::string& key, const DuplicateTexts& t) {
  TLesniMnozina* m = r->GetOwnerMnozina();
  // The record itself is among those counted, so one match means the key is unique and only two or
  // more make a duplicate.
  if (!m || m->CountPropertyValue(t.property, key) <= 1) return std::nullopt;
  // Candidates are tested against the collection that owns the record. With keys A, A and B, the
  // search tries B, finds it taken, and settles on C.
  const FreeKey found = FindFreeKey(key, t.last, t.first, [&](std::string_view candidate) {
    return m->ExistujePrvekPodleHodnotyProperty(t.property, candidate);
  });
  switch (found.outcome) {
    case FreeKey::Outcome::EmptyKey:
      BeepAndShowMessage(t.noKey);
      return std::nullopt;
    case FreeKey::Outcome::Free:
      BeepAndShowMessage(std::string(t.renamed) + Quoted(key) + std::string(t.renamedTo) + Quoted(found.key));
      return found.key;
    case FreeKey::Outcome::NoneFree:
      // Reached when the round finds every candidate taken, and also when the key's first
      // character has no next one in the code page; both end with "-".
      break;
  }
  BeepAndShowMessage(t.allUsed);
  return std::string("-");
}

}  // namespace

void DuplicitaDIL(TDilec* d) {
  if (!d) return;
  if (std::optional<std::string> key = RenameDuplicate(d, d->GetDIL(), kDilec)) d->SetDIL(*key);
}

void DuplicitaPOR(TPorost* p) {
  if (!p) return;
  if (std::optional<std::string> key = RenameDuplicate(p, p->GetPOR(), kPorost)) p->SetPOR(*key);
}

// ---------------------------------------------------------------------------
// Rows

namespace {

// Three blanks serve both to open a new row and to find a blank one already there.
constexpr std::string_view kBlankKey = "   ";

// A new blank afforestation row of the storey, current; nil when a blank
// row was there already (then that one is current and the user told).
TZalesneni* NewAfforestationRow(TEtaz* e) {
  TZalesneniMN* rows = e->GetZalesneniMN();
  const int before = rows->GetCount();
  rows->SetNovyNeboAktualniPrvek(std::string(kBlankKey));
  // An unchanged count is how an existing blank row is told from a new one; the existing row must
  // not have its values overwritten.
  if (rows->GetCount() == before) {
    BeepAndShowMessage("Prázdný řádek dřeviny zalesnění existuje. Zobrazuji existujicí dřevinný řádek.");
    return nullptr;
  }
  TZalesneni* z = rows->GetAktualni();
  if (!z) return nullptr;
  z->SetZAL_DR(std::string(kBlankKey));
  z->ZAL_DRUH = e->GetZAL_DRUH();
  // Ties the row to its storey by the storey's record id.
  z->Vazba = e->RId;
  return z;
}

}  // namespace

void PridejZalesneni(TEtaz* e) {
  if (!e) {
    BeepAndShowMessage("Napřed přidej etáž");
    return;
  }
  TZalesneni* z = NewAfforestationRow(e);
  if (!z) return;
  // The new row is offered the share still missing to 100: with 85 already taken by the storey's
  // rows, it gets 15.
  z->ZAL_DR_P = 100 - e->GetZastoupeniDrevinZal();
  // The property list must exist before the colour is set, because a record without one keeps no
  // colours.
  z->CreateVlastnostiMN();
  z->SetBarvaVlastnosti("ZAL_DR_P", kClAqua);
}

void PridejZalesneniPL(TEtaz* e) {
  if (!e) {
    BeepAndShowMessage("Napřed přidej etáž");
    return;
  }
  TZalesneni* z = NewAfforestationRow(e);
  if (!z) return;
  // The same idea by area: what is left of the storey's afforestation area after its rows, so 1.20
  // with 0.75 used gives 0.45.
  z->ZAL_P = e->GetZAL_P_KEV() - e->GetZalesneniMN()->GetPlochaZalesneni();
  z->CreateVlastnostiMN();
  z->SetBarvaVlastnosti("ZAL_P_st", kClAqua);
}

void PridejPoskozeni(TDrevina* d) {
  if (!d) {
    BeepAndShowMessage("Napřed přidej dřevinu");
    return;
  }
  TPoskozeniMN* rows = d->GetPoskozeniMN();
  const int before = rows->GetCount();
  rows->SetNovyNeboAktualniPrvek(std::string(kBlankKey));
  // A blank damage row that was there already simply stays as it is; unlike afforestation rows, no
  // message is shown.
  if (rows->GetCount() == before) return;
  if (TPoskozeni* row = rows->GetAktualni()) row->Vazba = d->RId;
}

void PridejDrevinu(TEtaz* e) {
  if (!e) {
    BeepAndShowMessage("Napřed přidej etáž");
    return;
  }
  e->AddEmptyDrevina();
}

void SmazPoskozeni0(TDrevina* d) {
  if (!d) return;
  TPoskozeniMN* rows = d->GetPoskozeniMN();
  // Runs from the end because freeing a row moves the later ones down, and a forward loop would
  // skip the row after each one freed.
  for (int i = rows->GetCount() - 1; i >= 0; --i) {
    auto* row = records::AsRecord<TPoskozeni>(rows->GetElement(i));
    if (!row || row->GetPOSKOZ_D() != 0) continue;
    // The current element is cleared before its row is freed, otherwise the collection would keep
    // a pointer to a freed row.
    if (rows->GetAktualniPrvek() == row) rows->SetAktualniPrvek(nullptr);
    rows->FreeElementAt(i);
  }
}

void ZrusZalesneni(TEtaz* e) {
  if (e) e->CancelAfforestation();
}

// ---------------------------------------------------------------------------
// The current species row

void NastavNaDalsiDrevinu(TEtaz* e) {
  if (e) e->GetDrevinaMN()->SelectNext();
}

void NastavNaPrvniDrevinu(TEtaz* e) {
  if (!e) return;
  TDrevinaMN* rows = e->GetDrevinaMN();
  // A storey without species rows has no element 0 to select, so its current element is left
  // unchanged.
  if (rows->GetCount() > 0) rows->SetAktualniPrvek(rows->GetElement(0));
}

void NastavVedleDoEtaze(TEtaz* e) {
  if (e) e->SetEtVedle("A");
}

}  // namespace sulka::editing
