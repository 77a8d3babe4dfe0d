// A stand's categories, special statuses and organisation levels: the list
// forms the inventory tables, the exchange files and the data-entry rules
// see, the main category, the order of the statuses and the number built
// from the organisation levels of a compartment.

#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/recordhelpers.h"
#include "forestdata/records/model/records.h"
#include "tables/table.h"

namespace sulka {

using records::AsRecord;
using records::OwnerOf;

namespace {

bool IsBlank(std::string_view text) { return RemoveBlanks(text).empty(); }

// The parts of a "$" list as the exchange forms write them: an empty part
// between two "$" is a part, a "$" at the end closes the list.
std::vector<std::string> DollarParts(std::string_view text) {
  std::vector<std::string> parts;
  // For "2$$6$" the loop takes "2", then an empty part, then "6", and stops because nothing
  // follows the last "$": three parts. An empty text gives no parts at all.
  std::string rest(text);
  while (!rest.empty()) {
    auto [part, after] = SplitAtFirst(rest, "$");
    parts.push_back(part);
    rest = after;
  }
  return parts;
}

}  // namespace

// ---------------------------------------------------------------------------
// Categories

std::string TKategorie1MN::GetKategorieVcetnePrekryvu() const { return JoinPropertyValues("KATEGORIE", "/"); }
// The setters below split on "/" or ",", so this blank-separated form is for reading only and
// cannot be handed back to them.
std::string TKategorie1MN::GetKategorieVcetnePrekryvuSMezerama() const {
  return JoinPropertyValues("KATEGORIE", " ");
}

// Replaces the categories rather than merging them. The same list is read twice, once for the
// element names and once for KATEGORIE, so both calls must get the same separator. An empty text
// leaves the collection without categories. The test is for empty, not blank, so a text of spaces
// still goes through both calls.
void TKategorie1MN::Rebuild(const std::string& value, std::string_view separator) {
  FreeChildrenOfClass(TKategorie1::StaticClass());
  if (value.empty()) return;
  SetNamesFromList(value, separator);
  SetPropertyFromList("KATEGORIE", value, separator);
}

void TKategorie1MN::SetNovaKategorieVcetnePrekryvu(const std::string& value) { Rebuild(value, "/"); }
void TKategorie1MN::SetNovaKategorieVcetnePrekryvuSCarkama(const std::string& value) { Rebuild(value, ","); }

// The number follows the stand's main category and so includes its "31c" rule. Only a category
// without an owner stand is converted from its own KATEGORIE. An empty collection gives 0.
int32_t TKategorie1MN::GetKATEGORIEint() {
  if (GetCount() == 0) return 0;
  auto* first = AsRecord<TKategorie1>(GetElement(0));
  if (!first) return 0;
  TPorost* p = first->GetOwnerPorost();
  return KategorieToInt(p ? p->GetHlavniKATEGORIE() : first->KATEGORIE);
}

// The first category is the main one, with one exception for units that have VerzeProCesSvyc set:
// "31a" or "31b" in first place gives way to a "31c" anywhere in the collection. So 31a/31c gives
// "31c", while 10/31c stays "10".
std::string TPorost::GetHlavniKATEGORIE() {
  TKategorie1MN* m = GetKategorie1MN();
  if (m->GetCount() == 0) return std::string();
  auto* first = AsRecord<TKategorie1>(m->GetElement(0));
  std::string result = first ? first->KATEGORIE : std::string();
  TLHC* lhc = GetOwnerLHC();
  if (lhc && lhc->VerzeProCesSvyc) {
    // Lower case serves the comparison only. The result keeps its stored spelling unless the
    // exception replaces it.
    const std::string main = AsciiLowerCase(result);
    if (main == "31a" || main == "31b") {
      for (int i = 0; i < m->GetCount(); ++i)
        if (auto* k = AsRecord<TKategorie1>(m->GetElement(i)); k && AsciiLowerCase(k->KATEGORIE) == "31c")
          result = "31c";
    }
  }
  return result;
}

// Turns the main category into a number text with the letter as the last digit: "10" gives 10 * 10
// = "100", and "31a" becomes "31A" and gives 310 + 65 - 64 = "311". Upper case is needed because
// the 64 is counted from the capital "A". A text of another length, the empty one included, gives
// an empty text.
std::string TPorost::GetCisHlKATEG() {
  const std::string k = AsciiUpperCase(TrimSpaces(GetHlavniKATEGORIE()));
  if (k.size() == 2) return std::to_string(DigitsToInt(k) * 10);
  if (k.size() == 3) return std::to_string(DigitsToInt(k.substr(0, 2)) * 10 + static_cast<unsigned char>(k[2]) - 64);
  return std::string();
}

// ---------------------------------------------------------------------------
// Special statuses

int32_t TZvlSt::GetCisloZvlStInduktDopredu() {
  // Taking 50 off turns 2, 6, 10 and 11 into -48, -44, -40 and -39. They fall below every status
  // numbered from 0 up and keep their order among themselves.
  const int32_t v = DigitsToInt(zvlStatut_);
  // These statuses come before all others in every list.
  if (v == 2 || v == 6 || v == 10 || v == 11) return v - 50;
  return v;
}

// Status 29 goes out as 53 unless the owning unit has ExportProZAZ set; a status without a unit is
// changed too. The stored value is untouched, and the trimming serves only the comparison.
std::string TZvlSt::GetZVL_STATUT_P() {
  if (TrimSpaces(zvlStatut_) == "29") {
    TLHC* lhc = GetOwnerLHC();
    if (!lhc || !lhc->ExportProZAZ) return "53";
  }
  return zvlStatut_;
}

// Gives the exported status only at its first occurrence in the collection and an empty text at
// each repeat. The values are compared after the change from 29 to 53, so 29 followed by 53 counts
// as a repeat when 29 is exported as 53.
std::string TZvlSt::GetZVL_STATUT_XML() {
  const std::string mine = GetZVL_STATUT_P();
  if (TLesniMnozina* m = GetOwnerMnozina()) {
    for (int i = 0; i < m->GetCount(); ++i) {
      TElement* e = m->GetElement(i);
      // Only earlier elements are compared. Without this stop each status would meet itself and
      // come out empty.
      if (e == this) break;
      if (auto* z = AsRecord<TZvlSt>(e); z && z->GetZVL_STATUT_P() == mine) return std::string();
    }
  }
  return mine;
}

std::string TZvlStMN::GetZvlStVcetnePrekryvu() const { return JoinPropertyValues("ZVL_STATUT", "/"); }

// The course is that of the categories' Rebuild, with ZVL_STATUT as the property. Only TZvlSt
// children are freed.
void TZvlStMN::Rebuild(const std::string& value, std::string_view separator) {
  FreeChildrenOfClass(TZvlSt::StaticClass());
  if (value.empty()) return;
  SetNamesFromList(value, separator);
  SetPropertyFromList("ZVL_STATUT", value, separator);
}

void TZvlStMN::SetNovaZvlStVcetnePrekryvu(const std::string& value) { Rebuild(value, "/"); }
void TZvlStMN::SetNovaZvlStVcetnePrekryvuSCarkama(const std::string& value) { Rebuild(value, ","); }

// Puts the new statuses in front of the present ones instead of replacing them. The present ones
// are taken out first, because Rebuild frees every status it finds in the collection. With 2 and 6
// held, "10/11" gives 10, 11, 2, 6.
void TZvlStMN::SetZvlStVcetnePrekryvuBezMazani(const std::string& value) {
  std::vector<TElement*> saved;
  // Going from the end keeps the remaining indexes valid while elements are taken out.
  for (int i = GetCount() - 1; i >= 0; --i) {
    TElement* e = GetElement(i);
    if (!e || !e->InheritsFrom(TZvlSt::StaticClass())) continue;
    // The collection must not keep an element as its current one after it has been taken out.
    if (GetAktualniPrvek() == e) SetAktualniPrvek(nullptr);
    DeleteElement(i);
    saved.push_back(e);
  }
  Rebuild(value, "/");
  // The elements were saved last to first, so the reverse walk restores their old order.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) SetNextElement(*it);
}

// Sorts only when some status is lower than the one before it; equal neighbours count as ordered.
// For 29 and 2 the numbers are 29 and -48, so a sort follows. With two or more elements the first
// one becomes current even if nothing was sorted, while a shorter collection keeps its current
// element.
void TZvlStMN::SortByCisloZvlSt() {
  if (GetCount() < 2) return;
  bool ordered = true;
  int32_t before = 0;
  for (int i = 0; i < GetCount(); ++i) {
    auto* z = AsRecord<TZvlSt>(GetElement(i));
    const int32_t v = z ? z->GetCisloZvlStInduktDopredu() : 0;
    if (i > 0 && v < before) ordered = false;
    before = v;
  }
  if (!ordered) SortByIntProperty("CisloZvlStInduktDopredu", true);
  SetAktualniPrvek(GetElement(0));
}

namespace {

// Gives nil when the collection is too short or the element is not a TZvlSt. Only the upper bound
// is tested, so the index must not be negative.
TZvlSt* ZvlStAt(TPorost* p, int index) {
  TZvlStMN* m = p->GetZvlStMN();
  return index < m->GetCount() ? AsRecord<TZvlSt>(m->GetElement(index)) : nullptr;
}

void AppendZvlSt(TPorost* p) { p->GetZvlStMN()->SetNextElement(new TZvlSt()); }

}  // namespace

std::string TPorost::GetZVL_STATUT() {
  TZvlSt* z = ZvlStAt(this, 0);
  return z ? z->GetZVL_STATUT() : std::string();
}

// A blank value never creates a status, but it does overwrite a first status that already exists.
void TPorost::SetZVL_STATUT(const std::string& value) {
  if (GetZvlStMN()->GetCount() == 0) {
    if (IsBlank(value)) return;
    AppendZvlSt(this);
  }
  if (TZvlSt* z = ZvlStAt(this, 0)) z->SetZVL_STATUT(value);
}

std::string TPorost::GetZVL_STATUT2() {
  TZvlSt* z = ZvlStAt(this, 1);
  return z ? z->GetZVL_STATUT() : std::string();
}

void TPorost::SetZVL_STATUT2(const std::string& value) {
  TZvlStMN* m = GetZvlStMN();
  // A blank second status adds no first one: a stand without statuses
  // stays without.
  if (IsBlank(value) && m->GetCount() < 2) return;
  // The place before the second status is filled with "0", which is not blank and therefore
  // creates an element. On a stand without statuses, setting the second to "6" gives 0, 6.
  if (m->GetCount() == 0) SetZVL_STATUT("0");
  if (m->GetCount() == 1) {
    if (IsBlank(value)) return;
    AppendZvlSt(this);
  }
  if (TZvlSt* z = ZvlStAt(this, 1)) z->SetZVL_STATUT(value);
}

std::string TPorost::GetZVL_STATUT3() {
  TZvlSt* z = ZvlStAt(this, 2);
  return z ? z->GetZVL_STATUT() : std::string();
}

void TPorost::SetZVL_STATUT3(const std::string& value) {
  TZvlStMN* m = GetZvlStMN();
  if (IsBlank(value) && m->GetCount() < 3) return;
  // The second setter fills the first place as well, so setting the third status to "10" on a
  // stand without statuses gives 0, 0, 10.
  if (m->GetCount() < 2) SetZVL_STATUT2("0");
  if (m->GetCount() == 2) {
    if (IsBlank(value)) return;
    AppendZvlSt(this);
  }
  if (TZvlSt* z = ZvlStAt(this, 2)) z->SetZVL_STATUT(value);
}

std::string TPorost::GetZVL_STATUTLom() { return GetZvlStMN()->GetZvlStVcetnePrekryvu(); }

// Each status answers through its own GetZVL_STATUT_XML, so the change from 29 to 53 and the
// blanking of repeats both apply here.
std::string TPorost::GetZVL_STATUT_XML() { return GetZvlStMN()->JoinPropertyValues("ZVL_STATUT_XML", "$"); }

// Replaces all statuses. An empty part becomes a status with an empty text, so the later parts
// keep their positions. Values are stored as read: a 53 is not turned back into 29.
void TPorost::SetZVL_STATUT_XML(const std::string& value) {
  TZvlStMN* m = GetZvlStMN();
  m->FreeChildrenOfClass(TZvlSt::StaticClass());
  if (IsBlank(value)) return;
  for (const std::string& part : DollarParts(value)) {
    auto* z = new TZvlSt();
    m->SetNextElement(z);
    z->SetZVL_STATUT(part);
  }
}

// Blanks inside the code are removed too. The value is written to whichever element is current
// after SetNovyPrvek, so nothing may change the current element between the two calls.
void TPorost::SetZVL_ST_Pridej(const std::string& value) {
  const std::string code = RemoveBlanks(value);
  if (code.empty()) return;
  TZvlStMN* m = GetZvlStMN();
  m->SetNovyPrvek(code);
  if (TZvlSt* z = m->GetAktualni()) z->SetZVL_STATUT(code);
}

bool TPorost::MaZvlSt(std::string_view code) {
  return GetZvlStMN()->ExistujePrvekPodleHodnotyProperty("ZVL_STATUT", code);
}

// Looks up the stored status, not the exported one: 29 is searched as 29. Without a holder of code
// lists the text is empty.
std::string TZvlSt::GetZVL_STATUT_nazevZkr() {
  return records::CodeListsOf(this) ? LookupCodeText(records::CodeTableOf(this, CodeTable::tb_ZVL_StatZkr), "Kod",
                                                     zvlStatut_, "POPIS")
                                    : std::string();
}

std::string TZvlSt::GetZVL_STATUT_nazev() {
  return records::CodeListsOf(this)
             ? LookupCodeText(records::CodeTableOf(this, CodeTable::tb_ZVL_Stat), "Kod", zvlStatut_, "POPIS")
             : std::string();
}

// ---------------------------------------------------------------------------
// Organisation levels

namespace {

TOrg_Uroven* LevelAt(TPorost* p, int index) {
  TOrg_UrovenMN* m = p->GetOrg_UrovenMN();
  return index < m->GetCount() ? AsRecord<TOrg_Uroven>(m->GetElement(index)) : nullptr;
}

// A missing level reads as an empty text, while a level filled in by SetLevel reads as "0".
std::string LevelText(TPorost* p, int index) {
  TOrg_Uroven* l = LevelAt(p, index);
  return l ? std::to_string(l->ORG_UROVEN) : std::string();
}

// The level collection always appends: a new element named after the key.
void AppendLevel(TPorost* p, const std::string& key, int32_t value) {
  // The number goes to the current element, so this relies on SetNovyPrvek making the new element
  // current.
  TOrg_UrovenMN* m = p->GetOrg_UrovenMN();
  m->SetNovyPrvek(key);
  if (TOrg_Uroven* l = m->GetAktualni()) l->ORG_UROVEN = value;
}

// Writes level `index` (0 to 2), first filling the missing levels before it
// with elements named "0".
void SetLevel(TPorost* p, int index, const std::string& value) {
  // A blank value changes nothing, so a level cannot be cleared through the single-level setters.
  // Setting the third level to "5" on a stand without levels gives 0, 0, 5.
  if (IsBlank(value)) return;
  TOrg_UrovenMN* m = p->GetOrg_UrovenMN();
  while (m->GetCount() < index) AppendLevel(p, "0", 0);
  if (m->GetCount() <= index)
    AppendLevel(p, value, DigitsToInt(value));
  else if (TOrg_Uroven* l = LevelAt(p, index))
    l->ORG_UROVEN = DigitsToInt(value);
}

}  // namespace

std::string TPorost::GetORG_UROVEN1() { return LevelText(this, 0); }
std::string TPorost::GetORG_UROVEN2() { return LevelText(this, 1); }
std::string TPorost::GetORG_UROVEN3() { return LevelText(this, 2); }
void TPorost::SetORG_UROVEN1(const std::string& value) { SetLevel(this, 0, value); }
void TPorost::SetORG_UROVEN2(const std::string& value) { SetLevel(this, 1, value); }
void TPorost::SetORG_UROVEN3(const std::string& value) { SetLevel(this, 2, value); }

std::string TPorost::GetORG_UROVEN() { return GetOrg_UrovenMN()->JoinPropertyValues("ORG_UROVEN", "$"); }

// A blank text removes all levels here, unlike in the single-level setters.
void TPorost::SetORG_UROVEN(const std::string& value) {
  GetOrg_UrovenMN()->FreeAllElements();
  if (IsBlank(value)) return;
  for (const std::string& part : DollarParts(value)) AppendLevel(this, part, DigitsToInt(part));
}

// The first stand of the first TDilec speaks for the whole compartment. If either is missing, the
// number is 0.
int32_t TOddeleni::Id_z_Orgur() {
  TDilecMN* dilce = GetDilecMN();
  if (!dilce || dilce->GetCount() == 0) return 0;
  auto* d = AsRecord<TDilec>(dilce->GetElement(0));
  if (!d || d->GetPorostMN()->GetCount() == 0) return 0;
  auto* p = AsRecord<TPorost>(d->GetPorostMN()->GetElement(0));
  if (!p) return 0;
  TOrg_UrovenMN* levels = p->GetOrg_UrovenMN();
  TLHC* lhc = GetOwnerLHC();
  // Units of this origin are numbered by the first level alone, without the factors below.
  if (lhc && lhc->PUVOD_DAT == "LHP 160") {
    TOrg_Uroven* first = LevelAt(p, 0);
    return first ? first->ORG_UROVEN : 0;
  }
  int64_t id = 0;
  // Levels 12, 34 and 5 give 12000000 + 34000 + 5 = 12034005. The second and third level must stay
  // below 1000, or they run into the digits of the level before. Levels after the third are
  // ignored, and missing ones add nothing.
  constexpr int64_t kFactor[3] = {1000000, 1000, 1};
  for (int i = 0; i < levels->GetCount() && i < 3; ++i)
    if (TOrg_Uroven* l = LevelAt(p, i)) id += l->ORG_UROVEN * kFactor[i];
  return static_cast<int32_t>(id);
}

}  // namespace sulka
