/*
 * Defines forest owners with their stand lists, the owner-based change records and several small
 * code lists, and publishes their fields as named properties. A list class names its row class and
 * its name prefix in its constructor. An owner has one full stand list and up to three managers'
 * lists, which are told apart by child name and take their entries from the full list. Text typed
 * for a manager is parsed and looked up in the full list before any stand moves. Searches over
 * owners and stands run to the end, so the last match counts.
 */
#include "forestdata/codelists/tables/ownerrows.h"

#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/util/routines.h"
#include "platform/ui.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka {

namespace {

constexpr int kPorostuNaJmena = 100;  // more stands than this are not listed

// The names of the further managers' stand lists.
std::string OlhListName(int manager) { return "MajPoPorostechOLH" + std::to_string(manager) + "MN"; }

// Runs of spaces and spaces at either end give no empty items: " 12A1  13B2 " yields "12A1" and
// "13B2". Only the space separates, so a tab stays inside its item.
std::vector<std::string> SplitAtBlanks(std::string_view text) {
  std::vector<std::string> items;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    size_t j = i;
    while (j < text.size() && text[j] != ' ') ++j;
    if (j > i) items.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return items;
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the UTF-8 sequence that begins at the byte.
size_t SequenceLength(unsigned char lead) {
  // A byte that cannot begin a sequence falls through to the last return and counts as one, so
  // TakeChar moves forward even in malformed text.
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Takes one whole character and moves the position past it; "at" must lie inside the text. The
// length is cut to what is left, so a sequence broken off at the end does not read beyond it.
std::string TakeChar(std::string_view text, size_t& at) {
  const size_t n = std::min(SequenceLength(static_cast<unsigned char>(text[at])), text.size() - at);
  std::string c(text.substr(at, n));
  at += n;
  return c;
}

// Passes null through, so the result of a search by name can be given to it directly.
template <class T> T* AsOwnerRow(TElement* e) { return e ? e->As<T>() : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// TMajPoPorostech

SULKA_DEFINE_CLASS(TMajPoPorostech, "Ciselnik") {
  using C = TMajPoPorostech;
  b.Integer<&C::MAJ_DRUH, &C::MAJ_DRUH>("MAJ_DRUH");
  b.String<&C::MAJ_KOD, &C::MAJ_KOD>("MAJ_KOD");
  b.Integer<&C::ODD, &C::ODD>("ODD");
  b.String<&C::DIL, &C::DIL>("DIL");
  b.String<&C::POR, &C::POR>("POR");
  b.String<&C::GetPSK, &C::SetPSK>("PSK");
  b.Integer<&C::JP, &C::JP>("JP");
  b.Integer<&C::KU_KOD, &C::KU_KOD>("KU_KOD");
  b.String<&C::OLH, &C::OLH>("OLH");
  // Has a getter only. The owner's stand texts join this property by its name, so the name must
  // stay the same in both places.
  b.String<&C::GetODD_DIL_POR>("ODD_DIL_POR");
}

// Blanks are removed on storing, and FindPorostInList removes them from the group it looks for, so
// "3 b" and "3b" are the same group.
void TMajPoPorostech::SetPSK(const std::string& value) { PSK_ = RemoveBlanks(value); }

// With ODD 12, DIL "A", no POR and PSK "3b" the text is "12A3b"; a JP of 1 makes it "12A3b1",
// while a JP of 0 adds nothing.
std::string TMajPoPorostech::GetODD_DIL_POR() const {
  std::string s = std::to_string(ODD) + DIL + POR + PSK_;
  if (JP != 0) s += std::to_string(JP);
  return s;
}

SULKA_DEFINE_CLASS(TMajPoPorostechMN, "Ciselnik") {}

TMajPoPorostechMN::TMajPoPorostechMN() {
  TridaPrvku = &TMajPoPorostech::StaticClass();
  PredponaName = "MajPoPor";
}

// ---------------------------------------------------------------------------
// Tmajetky

SULKA_DEFINE_CLASS(Tmajetky, "Ciselnik") {
  using C = Tmajetky;
  b.String<&C::MAJ_KOD_C, &C::MAJ_KOD_C>("MAJ_KOD_C");
  b.String<&C::GetMAJ_KOD_C0, &C::SetMAJ_KOD_C0>("MAJ_KOD_C0");
  b.String<&C::KU_KOD_C, &C::KU_KOD_C>("KU_KOD_C");
  b.String<&C::MAJ_NAZ_C, &C::MAJ_NAZ_C>("MAJ_NAZ_C");
  // The name's other forms: MAJ_NAZ_C itself is what a file keeps.
  b.String<&C::GetMAJ_NAZ_C1, &C::SetMAJ_NAZ_C1>("MAJ_NAZ_C1").Never();
  b.String<&C::GetMAJ_NAZ_C2, &C::SetMAJ_NAZ_C2>("MAJ_NAZ_C2").Never();
  b.String<&C::GetMAJ_NAZ_C_DBF, &C::SetMAJ_NAZ_C_DBF>("MAJ_NAZ_C_DBF").Never();
  b.String<&C::MAJ_DRUH_C, &C::MAJ_DRUH_C>("MAJ_DRUH_C");
  b.String<&C::LV_C, &C::LV_C>("LV_C");
  b.String<&C::PARCIS_C, &C::PARCIS_C>("PARCIS_C");
  b.String<&C::PARPOD_C, &C::PARPOD_C>("PARPOD_C");
  b.String<&C::PARDIL_C, &C::PARDIL_C>("PARDIL_C");
  b.String<&C::PARVYM_C, &C::PARVYM_C>("PARVYM_C");
  b.String<&C::DRUH_POZ_C, &C::DRUH_POZ_C>("DRUH_POZ_C");
  b.String<&C::PUPFL_C, &C::PUPFL_C>("PUPFL_C");
  b.Integer<&C::TEZB_VYP_C, &C::TEZB_VYP_C>("TEZB_VYP_C");
  b.Integer<&C::TEZB_MAX_C, &C::TEZB_MAX_C>("TEZB_MAX_C");
  // Bound to the getters, so whoever reads this property or the next one gets the value rounded to
  // four decimals.
  b.Float<&C::GetLesniPoz_C, &C::SetLesniPoz_C>("LesniPoz_C");
  b.Float<&C::GetJinePoz_C, &C::SetJinePoz_C>("JinePoz_C");
  b.String<&C::RodneCis_C, &C::RodneCis_C>("RodneCis_C");
  b.String<&C::JmePrijm_C, &C::JmePrijm_C>("JmePrijm_C");
  b.String<&C::ICO_C, &C::ICO_C>("ICO_C");
  b.String<&C::ObchodJm_C, &C::ObchodJm_C>("ObchodJm_C");
  b.String<&C::Zastupce_C, &C::Zastupce_C>("Zastupce_C");
  b.Integer<&C::PSC_C, &C::PSC_C>("PSC_C");
  b.String<&C::GetPSC_txt_C, &C::SetPSC_txt_C>("PSC_txt_C");
  b.String<&C::AdrObec_C, &C::AdrObec_C>("AdrObec_C");
  b.String<&C::AdrUlice_C, &C::AdrUlice_C>("AdrUlice_C");
  b.String<&C::AdrCDomu_C, &C::AdrCDomu_C>("AdrCDomu_C");
  b.String<&C::Obec_C, &C::Obec_C>("Obec_C");
  b.String<&C::OSTATNI_C, &C::OSTATNI_C>("OSTATNI_C");
  b.Integer<&C::KOD_C, &C::KOD_C>("KOD_C");
  b.Integer<&C::DOPLKOD_C, &C::DOPLKOD_C>("DOPLKOD_C");
  b.String<&C::CISJEDN_C, &C::CISJEDN_C>("CISJEDN_C");
  b.String<&C::DATVYDANI_C, &C::DATVYDANI_C>("DATVYDANI_C");
  b.String<&C::UZIVATEL_C, &C::UZIVATEL_C>("UZIVATEL_C");
  b.String<&C::ZADATEL_C, &C::ZADATEL_C>("ZADATEL_C");
  b.String<&C::CISORG_C, &C::CISORG_C>("CISORG_C");
  b.String<&C::OLH_C, &C::OLH_C>("OLH_C");
  b.String<&C::OLH_C, &C::OLH_C>("ODB_SPR_C").Never();  // the same field under its other name
  b.String<&C::NAJDATE_C, &C::NAJDATE_C>("NAJDATE_C");
  b.String<&C::NAJPLAT_C, &C::NAJPLAT_C>("NAJPLAT_C");
  b.String<&C::CJ_ROZHOD_C, &C::CJ_ROZHOD_C>("CJ_ROZHOD_C");
  b.String<&C::NAHRADA_C, &C::NAHRADA_C>("NAHRADA_C");
  b.String<&C::POZN_C, &C::POZN_C>("POZN_C");
  b.String<&C::UZIV_C, &C::UZIV_C>("UZIV_C");
  b.String<&C::DOHODA_C, &C::DOHODA_C>("DOHODA_C");
  b.String<&C::LES_URAD_nazev_C1, &C::LES_URAD_nazev_C1>("LES_URAD_nazev_C1");
  b.String<&C::CjOU_C, &C::CjOU_C>("CjOU_C");
  b.String<&C::JmePrijmZpln_C, &C::JmePrijmZpln_C>("JmePrijmZpln_C");
  b.String<&C::PSCZpln_C, &C::PSCZpln_C>("PSCZpln_C");
  b.String<&C::EMailZpln_C, &C::EMailZpln_C>("EMailZpln_C");
  b.String<&C::ObecZpln_C, &C::ObecZpln_C>("ObecZpln_C");
  b.String<&C::TelefonZpln_C, &C::TelefonZpln_C>("TelefonZpln_C");
  b.String<&C::UliceZpln_C, &C::UliceZpln_C>("UliceZpln_C");
  b.String<&C::CDomuZpln_C, &C::CDomuZpln_C>("CDomuZpln_C");
  b.String<&C::FaxZpln_C, &C::FaxZpln_C>("FaxZpln_C");
  b.String<&C::VPred_C, &C::VPred_C>("VPred_C");
  b.String<&C::DnePred_C, &C::DnePred_C>("DnePred_C");
  b.String<&C::PrilohyPred_C, &C::PrilohyPred_C>("PrilohyPred_C");
  b.String<&C::ZastOU_C, &C::ZastOU_C>("ZastOU_C");
  b.Integer<&C::TEZB_VYCH_C, &C::TEZB_VYCH_C>("TEZB_VYCH_C");
  b.Integer<&C::ZAS_CEL_C, &C::ZAS_CEL_C>("ZAS_CEL_C");
  b.String<&C::PoznamkaDoMapy_C, &C::PoznamkaDoMapy_C>("PoznamkaDoMapy_C");
  b.String<&C::OLH1_C, &C::OLH1_C>("OLH1_C");
  b.String<&C::OLH2_C, &C::OLH2_C>("OLH2_C");
  b.String<&C::OLH3_C, &C::OLH3_C>("OLH3_C");
  // Without a setter, because the full list is changed through its elements and not through this
  // text.
  b.String<&C::GetNamePorostu>("NamePorostu");
  // The managers' lists are children of the owner; these are their views.
  b.String<&C::GetNamePorostuOLH1, &C::SetNamePorostuOLH1>("NamePorostuOLH1").Never();
  b.String<&C::GetNamePorostuOLH2, &C::SetNamePorostuOLH2>("NamePorostuOLH2").Never();
  b.String<&C::GetNamePorostuOLH3, &C::SetNamePorostuOLH3>("NamePorostuOLH3").Never();
}

Tmajetky::Tmajetky() = default;

// The code "123" comes out with twelve zeros before it, 15 characters in all.
std::string Tmajetky::GetMAJ_KOD_C0() const { return PadLeft(MAJ_KOD_C, 15, U'0'); }

// Lengths count characters, not bytes, so a cut never splits a letter. Up to 254 characters stay
// whole here and leave the second part empty; a name of 300 gives 254 here and 46 in
// GetMAJ_NAZ_C2. Both methods must keep the same limit, or characters would be lost or doubled
// between the parts.
std::string Tmajetky::GetMAJ_NAZ_C1() const {
  if (Utf8Length(MAJ_NAZ_C) < 255) return MAJ_NAZ_C;
  return Utf8Substr(MAJ_NAZ_C, 0, 254);
}

std::string Tmajetky::GetMAJ_NAZ_C2() const {
  if (Utf8Length(MAJ_NAZ_C) < 255) return {};
  return Utf8Substr(MAJ_NAZ_C, 254);
}

void Tmajetky::SetMAJ_NAZ_C_DBF(const std::string& bytes) { MAJ_NAZ_C = CodeTable3ToCp1250(bytes); }

namespace {
// For example, 1.23456 becomes 12345.6, is rounded to 12346 and returns as 1.2346.
double Round4(double v) { return static_cast<double>(RoundHalfEven(v * 10000.0)) / 10000.0; }
}  // namespace

double Tmajetky::GetLesniPoz_C() const { return Round4(lesniPoz_); }
double Tmajetky::GetJinePoz_C() const { return Round4(jinePoz_); }

// Text that was entered takes precedence over the number, so while it is there a change made
// directly to PSC_C does not show. A value of "0", with or without blanks, is given as empty text.
std::string Tmajetky::GetPSC_txt_C() const {
  std::string text = !pscEntered_.empty() ? pscEntered_ : std::to_string(PSC_C);
  if (RemoveBlanks(text) == "0") text.clear();
  return text;
}

void Tmajetky::SetPSC_txt_C(const std::string& value) {
  // The number comes from the part before "@", and the text is kept whole: "12345@x" sets PSC_C to
  // 12345 and still reads back as "12345@x". Without an "@" the whole text is used.
  const size_t at = value.find('@');
  PSC_C = DigitsToInt(std::string_view(value).substr(0, at));
  pscEntered_ = value;
}

// Returns the remembered list, else looks for one among the children, else creates it, so the
// result is never null. A mere read can therefore add an empty list to the owner.
TMajPoPorostechMN* Tmajetky::GetMajPoPorostechMN() {
  if (TMajPoPorostechMN* list = porosty_.get()) return list;
  // An owner read from an object file brings its lists back as children:
  // the full list is the first of its class that is not a manager's.
  for (TElement* c : Children()) {
    auto* list = AsOwnerRow<TMajPoPorostechMN>(c);
    if (!list) continue;
    bool managers = false;
    // The managers' lists have the same class as the full one and differ only by name. Without
    // this test the first of them could be taken for the full list.
    for (int m = 1; m <= 3; ++m) managers = managers || NameEquals(list, OlhListName(m));
    if (managers) continue;
    porosty_ = list;
    return list;
  }
  auto* list = new TMajPoPorostechMN();
  // The new list becomes a child of the owner, and porosty_ only spares the next call the search.
  SetNextElement(list);
  porosty_ = list;
  return list;
}

// Manager 1 has the child named "MajPoPorostechOLH1MN". With create false a missing list stays
// missing and null is returned, so reading leaves the owner unchanged.
TMajPoPorostechMN* Tmajetky::GetOlhList(int manager, bool create) {
  const std::string name = OlhListName(manager);
  if (auto* list = AsOwnerRow<TMajPoPorostechMN>(FindElementByName(name))) return list;
  if (!create) return nullptr;
  auto* list = new TMajPoPorostechMN();
  // The name is given before the list joins the owner, since it is what this method finds the list
  // by and what keeps GetMajPoPorostechMN from taking it as the full list.
  list->SetName(name);
  SetNextElement(list);
  return list;
}

const std::string& Tmajetky::GetOLH_C(int manager) const {
  switch (manager) {
    case 1: return OLH1_C;
    case 2: return OLH2_C;
    case 3: return OLH3_C;
    // Any number outside 1 to 3 gives the owner's general OLH_C.
    default: return OLH_C;
  }
}

bool Tmajetky::IsPersonalData(std::string_view name) const {
  // The other forms of the name and of PSC_C are listed too, because they give out the same data
  // under another property name. A new property that carries such data has to be added here by
  // hand.
  static constexpr std::string_view kPersonal[] = {
      "RodneCis_C", "JmePrijm_C", "ObchodJm_C", "Zastupce_C", "PSC_C", "PSC_txt_C", "AdrObec_C",
      "AdrUlice_C", "AdrCDomu_C", "Obec_C", "JmePrijmZpln_C", "PSCZpln_C", "EMailZpln_C", "ObecZpln_C",
      "TelefonZpln_C", "UliceZpln_C", "CDomuZpln_C", "FaxZpln_C", "MAJ_NAZ_C", "MAJ_NAZ_C1", "MAJ_NAZ_C2",
      "MAJ_NAZ_C_DBF"};
  for (std::string_view p : kPersonal)
    if (SameTextUpper(p, name)) return true;
  return false;
}

std::string Tmajetky::GetNamePorostu() {
  TMajPoPorostechMN* list = GetMajPoPorostechMN();
  // Exactly 100 stands are still listed; 101 give the message instead.
  if (list->GetCount() > kPorostuNaJmena) return "příliš mnoho";
  // The leading blank puts a blank before each stand, the first one included.
  return " " + list->JoinPropertyValues("ODD_DIL_POR", " ");
}

// Unlike GetNamePorostu it has no upper limit, because SetNamePorostuOLH compares this text with
// the new one and splits it into stands.
std::string Tmajetky::GetNamePorostuOLH(int manager) {
  TMajPoPorostechMN* list = GetOlhList(manager, false);
  if (!list) return {};
  return " " + list->JoinPropertyValues("ODD_DIL_POR", " ");
}

bool Tmajetky::SetNamePorostuOLH(int manager, const std::string& text) {
  const std::string current = GetNamePorostuOLH(manager);
  // Writing back the text just read ends here, without parsing or messages.
  if (text == current) return true;
  const std::string wanted = TrimSpaces(text);
  const std::string wantedBlank = wanted + " ";
  for (const std::string& item : SplitAtBlanks(current)) {
    if (wantedBlank.find(item + " ") == std::string::npos) {
      Report("V porostech OLH nelze mazat, pokud chcete ubrat porost, zapište jej k novému OLH. Oddělujte mezerou.");
      return false;
    }
  }
  TMajPoPorostechMN* full = GetMajPoPorostechMN();
  const std::vector<std::string> items = SplitAtBlanks(wanted);
  // The work is done in two passes: all items are parsed and looked up first, and only then are
  // stands moved. A parse error in the last item thus returns false with no stand moved.
  std::vector<TMajPoPorostech*> entries;
  for (const std::string& item : items) {
    const OznaceniPorostu o = ParseOznaceniPorostu(item);
    if (!o.Error.empty()) {
      Report("Chyba při vkládání porostu u OLH" + std::to_string(manager) + ":\"" + o.Error + "\"");
      return false;
    }
    TMajPoPorostech* entry = FindPorostInList(DigitsToInt(o.Odd), o.Dil, o.Por, o.Psk, full);
    // A stand the owner does not have is reported but does not stop the rest. Its null entry is
    // skipped in the second pass, and the method still returns true.
    if (!entry) Report(" Porost \"" + item + "\" nepatří majiteli.");
    entries.push_back(entry);
  }
  for (TMajPoPorostech* entry : entries) {
    if (!entry) continue;
    // Asked for without creating, since a stand already in the list needs no work. This also
    // covers a stand typed twice: the second time it is found here and skipped.
    TMajPoPorostechMN* own = GetOlhList(manager, false);
    if (own && own->ContainsElement(entry)) continue;
    own = GetOlhList(manager, true);
    // The entry put into the manager's list is the very object found in the full list, not a copy,
    // so a change to the stand shows in both.
    own->SetNextElement(entry);
    // Takes the stand out of the other two managers' lists, which is how entering it for a new
    // manager moves it.
    for (int other = 1; other <= 3; ++other) {
      if (other == manager) continue;
      if (TMajPoPorostechMN* list = GetOlhList(other, false)) {
        const int i = list->IndexOf(entry);
        if (i < 0) continue;
        list->DeleteElement(i);
        // The list's current element must not go on pointing to a stand that has left the list.
        if (list->GetAktualniPrvek() == entry) list->SetAktualniPrvek(nullptr);
      }
    }
  }
  return true;
}

SULKA_DEFINE_CLASS(TmajetkyMN, "Ciselnik") {
  b.String<&TmajetkyMN::TridenoPodle, &TmajetkyMN::TridenoPodle>("TridenoPodle");
}

TmajetkyMN::TmajetkyMN() {
  TridaPrvku = &Tmajetky::StaticClass();
  PredponaName = "CiMaj";
}

// Both keys are compared without the blanks around them. The loop does not stop at a hit, so with
// duplicate rows the last one is returned; null means there is no such owner.
Tmajetky* TmajetkyMN::FindMajetek(std::string_view druh, std::string_view kod) const {
  const std::string d = TrimSpaces(druh);
  const std::string k = TrimSpaces(kod);
  Tmajetky* found = nullptr;
  for (TElement* e : Children())
    if (auto* m = AsOwnerRow<Tmajetky>(e); m && TrimSpaces(m->MAJ_DRUH_C) == d && TrimSpaces(m->MAJ_KOD_C) == k)
      found = m;
  return found;
}

std::string TmajetkyMN::GetOlhForPorost(std::string_view druh, std::string_view kod, int32_t odd,
                                        std::string_view dil, std::string_view por, std::string_view psk) const {
  Tmajetky* m = FindMajetek(druh, kod);
  if (!m) return {};
  std::string olh = m->OLH_C;
  // Starts from the owner's general manager and lets each list that holds the stand override it,
  // so with the stand in lists 1 and 3 the answer is OLH3_C. A manager without a list passes null,
  // which FindPorostInList treats as not found.
  for (int manager = 1; manager <= 3; ++manager)
    if (FindPorostInList(odd, dil, por, psk, m->GetOlhList(manager, false))) olh = m->GetOLH_C(manager);
  return olh;
}

// Searches the full list of each owner and keeps the last hit together with its owner. The owner
// argument may be null; otherwise it is always written, with null when nothing was found.
TMajPoPorostech* TmajetkyMN::FindMajetekForPorost(int32_t odd, std::string_view dil, std::string_view por,
                                                  std::string_view psk, Tmajetky** owner) const {
  TMajPoPorostech* found = nullptr;
  Tmajetky* foundOwner = nullptr;
  for (TElement* e : Children()) {
    auto* m = AsOwnerRow<Tmajetky>(e);
    if (!m) continue;
    // An owner that has no stand list yet gets an empty one from this call.
    if (TMajPoPorostech* hit = FindPorostInList(odd, dil, por, psk, m->GetMajPoPorostechMN())) {
      found = hit;
      foundOwner = m;
    }
  }
  if (owner) *owner = foundOwner;
  return found;
}

// ODD, DIL and POR must match exactly, blanks included; only the group is compared without blanks.
// JP is not compared, so of stands that differ in JP alone the last one is returned. A null list
// finds nothing.
TMajPoPorostech* FindPorostInList(int32_t odd, std::string_view dil, std::string_view por, std::string_view psk,
                                  const TLesniMnozina* list) {
  if (!list) return nullptr;
  const std::string skupina = RemoveBlanks(psk);
  TMajPoPorostech* found = nullptr;
  for (TElement* e : list->Children())
    if (auto* p = AsOwnerRow<TMajPoPorostech>(e);
        p && p->ODD == odd && p->DIL == dil && p->POR == por && p->GetPSK() == skupina)
      found = p;
  return found;
}

// Splits the text from the left: digits, one character of DIL, then either one character of POR or
// a group that begins with a digit. "12A3b" gives "12", "A" and group "3b"; "12AB" gives "12", "A"
// and POR "B". The parts are filled in even when Error is set, so the caller has to look at Error
// first.
OznaceniPorostu ParseOznaceniPorostu(std::string_view text) {
  OznaceniPorostu o;
  size_t at = 0;
  while (at < text.size() && IsAsciiDigit(text[at])) o.Odd += text[at++];
  // A whole UTF-8 character is taken, so an accented letter is not cut in half.
  if (at < text.size()) o.Dil = TakeChar(text, at);
  if (at < text.size()) {
    if (!IsAsciiDigit(text[at])) o.Por = TakeChar(text, at);
    // Whatever follows goes into the group, even after a POR. "12AB3" therefore has both parts
    // filled and is turned down below.
    o.Psk = std::string(text.substr(at));
  }
  const std::string x(text);
  // The checks run in order and the first that fails supplies the message, so later ones can rely
  // on the digits and DIL being there.
  if (o.Odd.empty()) {
    o.Error = "Jmeno porostu nebo porostni skupiny \"" + x + "\" musí obsahovat císlo oddělení.";
  } else if (o.Dil.empty()) {
    o.Error = "Jmeno porostu nebo porostni skupiny \"" + x + "\" musí obsahovat označení dílce.";
  } else if (o.Dil.size() == 1 && o.Dil[0] >= 'a' && o.Dil[0] <= 'z') {
    o.Error = "Jmeno porostu nebo porostni skupiny \"" + x + "\" musí být označení dílce velkým písmenem.";
  } else if (o.Por.empty() && o.Psk.empty()) {
    o.Error = "V \"" + x + "\" musí být jméno porostu nebo porostni skupiny.";
  } else if (!o.Por.empty() && !o.Psk.empty()) {
    o.Error = "V \"" + x + "\" je jméno porostu \"" + o.Por +
              "\" a zaroveň jméno por.skupiny \"\" Může být uvedeno buď jedno nebo druhé.";
  } else if (!o.Psk.empty()) {
    // The group is replaced by its normalised form only when that form is valid; otherwise the
    // message quotes it as it was typed.
    const std::string normalised = NormalizeOznaceniList(o.Psk);
    if (!IsOznaceni3(normalised))
      o.Error = "V \"" + x + "\" je jméno porostní skupiny  \"" + o.Psk + "\" uvedeno chybně. ";
    else
      o.Psk = normalised;
  }
  return o;
}

namespace {

// Positions the table on the key value of the field: the table's order is
// set to that field first when it is not already.
bool FindByField(Table& table, std::string_view field, const std::string& value) {
  const std::vector<std::string> index = SplitFieldList(table.IndexFieldNames());
  // With no index fields set, the primary key stands for the table's order. Only the first field
  // of that order matters, since a single value is searched for.
  const std::vector<std::string> primary = index.empty() ? table.PrimaryKeyFields() : index;
  // The new order stays set after the search, so the caller's table may come back sorted
  // differently.
  if (primary.empty() || !SameTextUpper(primary.front(), field)) table.SetIndexFieldNames(field);
  return table.FindKeyText({value});
}

}  // namespace

// Goes from the KU6 row to its KODOB and from there to the municipality's CISORP, to which 200000
// is added: 1234 gives 201234. A code that cannot be resolved gives 0. The searches may move both
// tables to other rows.
int32_t GetOrpFromKu6(int32_t ku6, Table& ku6Table, Table& obceTable) {
  // A code the KU6 table does not know has no municipality: the row the
  // table happened to be on says nothing about it.
  if (!FindByField(ku6Table, "KODKU6", std::to_string(ku6))) return 0;
  const std::string kodob = ku6Table.FieldByName("KODOB").AsString();
  // When the table already stands on the wanted municipality the search is skipped, which helps
  // when neighbouring codes share one. The test for an empty table comes first, as there would be
  // no row to read.
  if (!obceTable.IsEmpty() && obceTable.FieldByName("KODOB").AsString() == kodob)
    return static_cast<int32_t>(obceTable.FieldByName("CISORP").AsInteger()) + 200000;
  if (!FindByField(obceTable, "KODOB", kodob)) return 0;
  // The row reached is compared once more, so a number is taken only from a row with exactly this
  // KODOB.
  if (obceTable.FieldByName("KODOB").AsString() != kodob) return 0;
  return static_cast<int32_t>(obceTable.FieldByName("CISORP").AsInteger()) + 200000;
}

// ---------------------------------------------------------------------------
// TTransforDleMajitele

SULKA_DEFINE_CLASS(TTransforDleMajitele, "Ciselnik") {
  using C = TTransforDleMajitele;
  b.Integer<&C::ODD, &C::ODD>("ODD");
  b.String<&C::DIL, &C::DIL>("DIL");
  b.String<&C::POR, &C::POR>("POR");
  b.Integer<&C::MAJ_DRUH, &C::MAJ_DRUH>("MAJ_DRUH");
  b.String<&C::MAJ_KOD, &C::MAJ_KOD>("MAJ_KOD");
  b.String<&C::GetZmena_nazev, &C::SetZmena_nazev>("Zmena_nazev");
  b.String<&C::GetceleOzn>("celeOzn");
  b.String<&C::GetOddDilPor>("OddDilPor");
}

std::string TTransforDleMajitele::GetZmena_nazev() const { return TypZmenyToStr(Zmena); }

// Only the numeric kind is stored; the property turns it into text on reading and back on writing.
void TTransforDleMajitele::SetZmena_nazev(const std::string& text) {
  Zmena = static_cast<uint8_t>(StrToTypZmeny(text));
}

std::string TTransforDleMajitele::GetceleOzn() const {
  return "MAJDR:" + std::to_string(MAJ_DRUH) + "MAJKOD:" + MAJ_KOD + " por:\"" + std::to_string(ODD) + DIL + POR +
         "\"";
}

// Adding 10000 gives numbers from 0 to 9999 five digits, so the texts sort in numeric order: 2 and
// 12 become "10002" and "10012", whereas plain "12" would come before "2".
std::string TTransforDleMajitele::GetOddDilPor() const { return std::to_string(ODD + 10000) + DIL + POR; }

SULKA_DEFINE_CLASS(TTransforDleMajiteleMN, "Ciselnik") {}

TTransforDleMajiteleMN::TTransforDleMajiteleMN() {
  TridaPrvku = &TTransforDleMajitele::StaticClass();
  PredponaName = "Transf";
}

// ---------------------------------------------------------------------------
// The small code lists

SULKA_DEFINE_CLASS(TOLH, "Ciselnik") {
  using C = TOLH;
  b.Integer<&C::GetLHC_KOD>("LHC_KOD");
  b.String<&C::KOD, &C::KOD>("KOD");
  b.String<&C::JMENO, &C::JMENO>("JMENO");
  b.String<&C::OKR_URAD, &C::OKR_URAD>("OKR_URAD");
  b.String<&C::CIS_LIC, &C::CIS_LIC>("CIS_LIC");
}

SULKA_DEFINE_CLASS(TOLHMN, "Ciselnik") {}

TOLHMN::TOLHMN() {
  TridaPrvku = &TOLH::StaticClass();
  PredponaName = "CiOLH";
}

SULKA_DEFINE_CLASS(TKodPopis, "Ciselnik") {
  b.String<&TKodPopis::Kod, &TKodPopis::Kod>("Kod");
  b.String<&TKodPopis::Popis, &TKodPopis::Popis>("Popis");
}

SULKA_DEFINE_CLASS(TKodPopisMN, "Ciselnik") {}

TKodPopisMN::TKodPopisMN() {
  TridaPrvku = &TKodPopis::StaticClass();
  PredponaName = "KodPop";
}

SULKA_DEFINE_CLASS(TOrgUr, "Ciselnik") { b.Integer<&TOrgUr::GetLHC_KOD>("LHC_KOD"); }

SULKA_DEFINE_CLASS(TOrgUrMN, "Ciselnik") {}

TOrgUrMN::TOrgUrMN() {
  TridaPrvku = &TOrgUr::StaticClass();
  PredponaName = "OrgUr";
}

SULKA_DEFINE_CLASS(TCisSCHU, "Ciselnik") {
  using C = TCisSCHU;
  b.Integer<&C::SCHU_KOD, &C::SCHU_KOD>("SCHU_KOD");
  b.String<&C::SCHU_NAZEV, &C::SCHU_NAZEV>("SCHU_NAZEV");
  b.String<&C::SCHU_SML, &C::SCHU_SML>("SCHU_SML");
  b.String<&C::SCHU_POPIS, &C::SCHU_POPIS>("SCHU_POPIS");
  b.Integer<&C::GetLHC_KOD>("LHC_KOD");
}

SULKA_DEFINE_CLASS(TCisSCHUMN, "Ciselnik") {}

TCisSCHUMN::TCisSCHUMN() {
  TridaPrvku = &TCisSCHU::StaticClass();
  PredponaName = "SCHU";
}

SULKA_DEFINE_CLASS(TTypRozhodnuti, "Ciselnik") {
  using C = TTypRozhodnuti;
  b.String<&C::Typ_Dokum, &C::Typ_Dokum>("Typ_Dokum");
  b.String<&C::Kod, &C::Kod>("Kod");
  b.String<&C::Popis, &C::Popis>("Popis");
  b.String<&C::GetJedinecnyTyp>("JedinecnyTyp");
}

// Blanks in the code do not count, so type "R" with code "A 1" or "A1" gives the same key "RA1".
std::string TTypRozhodnuti::GetJedinecnyTyp() const { return Typ_Dokum + RemoveBlanks(Kod); }

SULKA_DEFINE_CLASS(TTypRozhodnutiMN, "Ciselnik") {}

TTypRozhodnutiMN::TTypRozhodnutiMN() {
  TridaPrvku = &TTypRozhodnuti::StaticClass();
  PredponaName = "TypRozh";
}

SULKA_DEFINE_CLASS(TVybText, "Ciselnik") { b.String<&TVybText::VybTxt, &TVybText::VybTxt>("VybTxt"); }

SULKA_DEFINE_CLASS(TVybTextMN, "Ciselnik") {}

TVybTextMN::TVybTextMN() {
  TridaPrvku = &TVybText::StaticClass();
  PredponaName = "VybTxt";
}

SULKA_DEFINE_CLASS(TPoznNmdDto, "Ciselnik") {
  // Read from a file, its lists come from the file.
  b.Class().ReaderBuildsRaw = true;
}

TPoznNmdDto::TPoznNmdDto() {
  // List finds these three by their order among the children, so they are added at once, before
  // anything else can come between them.
  for (int i = 0; i < 3; ++i) SetNextElement(new TVybTextMN());
}

// Counts down n over the text lists only and passes over children of other classes. List(1) skips
// the first list, lowers n to 0 and returns the second. A negative n, or one beyond the last list,
// gives null.
TVybTextMN* TPoznNmdDto::List(int n) const {
  for (TElement* c : Children())
    if (auto* list = AsOwnerRow<TVybTextMN>(c)) {
      if (n == 0) return list;
      --n;
    }
  return nullptr;
}

}  // namespace sulka
