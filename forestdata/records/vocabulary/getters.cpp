// The vocabulary's own read-only getters: the module switches, the
// special-status tests, field colours, the owner's values from the plan
// settings, the owner name cut into pieces, designations, damage degrees
// over a storey, the bark-beetle months and the name list. They read the
// current records by the reading path, so none of them adds a record; a
// missing record gives the default (0, -1 for a colour, empty text).

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "core/base/text.h"
#include "forestdata/codelists/tables/transfer.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/recordbook.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/records/vocabulary/registration_parts.h"

namespace sulka {

namespace {

// Gives a rule computed values of the bound unit: each function takes the element, turns it back
// into TLHCPrezCele through Prez, follows the current path with kGetterRead and answers one number
// or text. RegisterVocabularyGetters hangs the functions on named properties as GetOrd, GetStr or
// GetFloat. Families that differ only by a number are templates, because a property holds a plain
// function pointer and the number has to be part of the function. The owner values also need
// gOwnerProps, which AddOwnerValues fills during registration, before a getter can use it. The
// bark-beetle getters share the year in gRokKurovce.
TLHCPrezCele& Prez(const TElement& e) { return const_cast<TLHCPrezCele&>(static_cast<const TLHCPrezCele&>(e)); }
constexpr PathMode kGetterRead = PathMode::Read;

int32_t GetProvadetDrevinaExit(const TElement&) { return ProvadetDrevinaExit(); }
int32_t GetZobrazovatPoskozeni(const TElement&) { return ZobrazovatPoskozeni(); }

// --- special statuses ----------------------------------------------------------

template <int N> int32_t ExistujeZvlSt(const TElement& e) {
  // The status is asked for as text without leading zeros, so N = 7 looks for "7". Without a stand
  // the answer is 0, the same as for a stand that lacks the status.
  TPorost* p = Prez(e).Porost(kGetterRead);
  return p && p->MaZvlSt(std::to_string(N)) ? 1 : 0;
}

// The sequence starts at 0 while the statuses start at 1, hence Ns + 1 in both the name and the
// getter. The two must shift together, or a property would test another status than its name says.
// The 62 indices give ExistujeZVL_ST_1 to ExistujeZVL_ST_62.
template <int... Ns> void AddZvlStTests(VocabularyBuilder& b, std::integer_sequence<int, Ns...>) {
  ((b.Boolean<nullptr>("ExistujeZVL_ST_" + std::to_string(Ns + 1)).Never().GetOrd = &ExistujeZvlSt<Ns + 1>), ...);
}

// --- field colours -------------------------------------------------------------

int32_t GetterColourCode(TObecnyLesniPrvek* record, std::string_view field) {
  // A missing record takes kCl3DLight through the same BarvaToCislo translation as a real colour,
  // so both cases answer in the same set of codes.
  return BarvaToCislo(record ? record->GetBarvaVlastnosti(field) : kCl3DLight);
}
int32_t GetMAJ_KOD_BAR(const TElement& e) { return GetterColourCode(Prez(e).Porost(kGetterRead), "MAJ_KOD"); }
int32_t GetHOSP_ZP_BAR(const TElement& e) { return GetterColourCode(Prez(e).PorostniSkupina(kGetterRead), "HOSP_ZP"); }
int32_t GetETAZ_PS_BAR(const TElement& e) { return GetterColourCode(Prez(e).Etaz(kGetterRead), "ETAZ_PS"); }
int32_t GetMZDs_BAR(const TElement& e) { return GetterColourCode(Prez(e).Etaz(kGetterRead), "MZDs"); }
int32_t GetZAL_P_st_BAR(const TElement& e) { return GetterColourCode(Prez(e).Zalesneni(kGetterRead), "ZAL_P_st"); }
// Stops at the first afforestation row whose ZAL_P_st has the code kEntered and answers that code.
// No storey, no list and no such row all give 0, unlike the getters above, which translate a
// default colour for a missing record.
int32_t GetAlesponJednoZAL_P_st_BAR(const TElement& e) {
  constexpr int32_t kEntered = 5;
  TEtaz* s = Prez(e).Etaz(kGetterRead);
  if (!s) return 0;
  // The list may be null here; the loop condition tests it, so a storey without a list runs no
  // pass.
  TLesniMnozina* rows = s->ZalesneniMNOrNull();
  for (int i = 0; rows && i < rows->GetCount(); ++i)
    if (auto* z = rows->GetElement(i)->As<TZalesneni>(); z && GetterColourCode(z, "ZAL_P_st") == kEntered) return kEntered;
  return 0;
}

// --- the owner's values ----------------------------------------------------------

// The stand's owner row in the plan settings' owner list; nil when any link
// is missing.
Tmajetky* OwnerRow(TLHCPrezCele& v) {
  TPorost* p = v.Porost(kGetterRead);
  TLHC* unit = v.GetAktualniLHC();
  // The cast yields nil both for a unit without settings and for settings of another type, and the
  // owner is then simply missing.
  auto* settings = unit ? dynamic_cast<TCiselFenra*>(unit->GetCiselFenra()) : nullptr;
  TmajetkyMN* owners = settings ? settings->majetkyMN.get() : nullptr;
  // An owner is identified by kind and code together, the kind passed as text. The stand is read
  // only after the test has shown that it exists.
  return p && owners ? owners->FindMajetek(std::to_string(p->MAJ_DRUH), p->MAJ_KOD) : nullptr;
}

// name, the owner row's property
constexpr std::pair<const char*, const char*> kOwnerValues[] = {
    {"LV_C", "LV_C"}, {"PARCIS_C", "PARCIS_C"}, {"PARPOD_C", "PARPOD_C"}, {"PARDIL_C", "PARDIL_C"},
    {"PARVYM_C", "PARVYM_C"}, {"DRUH_POZ_C", "DRUH_POZ_C"}, {"PUPFL_C", "PUPFL_C"}, {"RodneCis_C", "RodneCis_C"},
    {"JmePrijm_C", "JmePrijm_C"}, {"ICO_C", "ICO_C"}, {"ObchodJm_C", "ObchodJm_C"}, {"Zastupce_C", "Zastupce_C"},
    {"AdrObec_C", "AdrObec_C"}, {"AdrUlice_C", "AdrUlice_C"}, {"AdrCDomu_C", "AdrCDomu_C"}, {"Obec_C", "Obec_C"},
    {"OSTATNI_C", "OSTATNI_C"}, {"CISJEDN_C", "CISJEDN_C"}, {"DATVYDANI_C", "DATVYDANI_C"},
    {"UZIVATEL_C", "UZIVATEL_C"}, {"ZADATEL_C", "ZADATEL_C"}, {"CISORG_C", "CISORG_C"}, {"ODB_SPR_C", "ODB_SPR_C"},
    {"NAJDATE_C", "NAJDATE_C"}, {"NAJPLAT_C", "NAJPLAT_C"}, {"CJ_ROZHOD_C", "CJ_ROZHOD_C"},
    {"NAHRADA_C", "NAHRADA_C"}, {"POZN_C", "POZN_C"}, {"UZIV_C", "UZIV_C"}, {"DOHODA_C", "DOHODA_C"},
    {"CjOU_C", "CjOU_C"}, {"LES_URAD_nazev_C", "LES_URAD_nazev_C1"}, {"JmePrijmZpln_C", "JmePrijmZpln_C"},
    {"PSCZpln_C", "PSCZpln_C"}, {"EMailZpln_C", "EMailZpln_C"}, {"ObecZpln_C", "ObecZpln_C"},
    {"TelefonZpln_C", "TelefonZpln_C"}, {"UliceZpln_C", "UliceZpln_C"}, {"CDomuZpln_C", "CDomuZpln_C"},
    {"FaxZpln_C", "FaxZpln_C"}, {"VPred_C", "VPred_C"}, {"DnePred_C", "DnePred_C"}, {"PrilohyPred_C", "PrilohyPred_C"},
    {"ZastOU_C", "ZastOU_C"}, {"PSC_txt_C", "PSC_txt_C"},
    {"TEZB_VYP_C", "TEZB_VYP_C"}, {"TEZB_MAX_C", "TEZB_MAX_C"}, {"PSC_C", "PSC_C"}, {"KOD_C", "KOD_C"},
    {"DOPLKOD_C", "DOPLKOD_C"}, {"TEZB_VYCH_C", "TEZB_VYCH_C"}, {"ZAS_CEL_C", "ZAS_CEL_C"},
    {"LesniPoz_C", "LesniPoz_C"}, {"JinePoz_C", "JinePoz_C"},
};
// Sizes gOwnerProps and the index sequence from the table, so a row added to kOwnerValues gets its
// slot and its getters without a further change.
constexpr size_t kOwnerCount = std::size(kOwnerValues);
// The owner row's properties, looked up when the class is described.
const PropInfo* gOwnerProps[kOwnerCount] = {};

template <size_t I> std::string OwnerStr(const TElement& e) {
  Tmajetky* row = OwnerRow(Prez(e));
  return row ? gOwnerProps[I]->GetStr(*row) : std::string();
}
// Attached only where the owner row's own property has a GetOrd, so the call through the slot has
// a target. OwnerStr and OwnerFloat rest on the same rule.
template <size_t I> int32_t OwnerOrd(const TElement& e) {
  Tmajetky* row = OwnerRow(Prez(e));
  return row ? gOwnerProps[I]->GetOrd(*row) : 0;
}
template <size_t I> long double OwnerFloat(const TElement& e) {
  Tmajetky* row = OwnerRow(Prez(e));
  return row ? gOwnerProps[I]->GetFloat(*row) : 0.0L;
}

// The lambda gets the position as a run-time value and the three getters already instantiated for
// it, since a template argument cannot come from the variable i.
template <size_t... Is> void AddOwnerValues(VocabularyBuilder& b, std::index_sequence<Is...>) {
  auto add = [&b](size_t i, auto str, auto ord, auto flt) {
    // The search uses the second name of the pair and the publication the first: LES_URAD_nazev_C
    // reads the row's LES_URAD_nazev_C1.
    const PropInfo* row = Tmajetky::StaticClass().FindProp(kOwnerValues[i].second);
    if (!row || !row->CanRead()) return;  // the owner row has no such value: nothing to publish
    gOwnerProps[i] = row;
    // The kind comes from the row's property, so a text is published as a text and a number as a
    // number without the table having to say which.
    PropInfo& p = AddOrReplaceProp(b.Class(), kOwnerValues[i].first, row->Kind);
    p.Ord = row->Ord;
    p.Flt = row->Flt;
    p.Never();
    // Only accessors the source property has are passed on; this is what lets the getters call
    // through gOwnerProps without testing the pointer.
    if (row->GetStr) p.GetStr = str;
    if (row->GetOrd) p.GetOrd = ord;
    if (row->GetFloat) p.GetFloat = flt;
  };
  (add(Is, &OwnerStr<Is>, &OwnerOrd<Is>, &OwnerFloat<Is>), ...);
}

// --- the owner's name in pieces of 255 characters --------------------------------

template <size_t Piece> std::string MajNazPiece(const TElement& e) {
  // Counted in characters, not bytes, as both the length and the cut go through the UTF-8 helpers;
  // an accented letter is not split between two pieces.
  constexpr size_t kPiece = 255;
  TPorost* p = Prez(e).Porost(kGetterRead);
  if (!p) return {};
  const std::string name = p->GetMAJ_NAZ();
  // A name of 300 characters gives 255 in piece 0, 45 in piece 1 and nothing in piece 2, as 300 is
  // not above 510. A name of exactly 255 leaves piece 1 empty.
  if (Utf8Length(name) <= Piece * kPiece) return {};
  return Utf8Substr(name, Piece * kPiece, kPiece);
}

// --- designations ----------------------------------------------------------------

std::string GetOddDilPorPskEtMinus(const TElement& e) {
  // Each level is fetched on its own, so a missing one adds nothing and the others still show.
  // Only the leading number always takes its place, padded to four with dashes: 12 gives "--12", a
  // missing record "---0".
  TLHCPrezCele& v = Prez(e);
  TOddeleni* o = v.Oddeleni(kGetterRead);
  TDilec* d = v.Dilec(kGetterRead);
  TPorost* p = v.Porost(kGetterRead);
  TPorostniSkupina* s = v.PorostniSkupina(kGetterRead);
  TEtaz* t = v.Etaz(kGetterRead);
  return PadLeft(std::to_string(o ? o->GetODD() : 0), 4, U'-') + (d ? d->GetDIL() : "") + (p ? p->GetPOR() : "") +
         (s ? s->GetPSK() : "") + (t ? t->GetETAZ() : "");
}

// Climbs from the group through its owners instead of reading each level off the path. A Dilec
// found at the end proves that the group exists too, which is why s is used below without another
// test.
std::string GetPSK_CELEOZNACENI(const TElement& e) {
  TPorostniSkupina* s = Prez(e).PorostniSkupina(kGetterRead);
  TPorost* p = s ? s->GetOwnerPorost() : nullptr;
  TDilec* d = p ? p->GetOwnerDilec() : nullptr;
  if (!d) return {};
  // The first four characters are cut before the blanks go, so the cut counts positions in the
  // padded text: "  12A 3b" becomes "A 3b" and then "A3b".
  const std::string whole = d->GetCeleOznaceni() + s->GetPSK();
  std::string out;
  for (char c : Utf8Substr(whole, 4))
    if (c != ' ') out += c;
  return out;
}

// --- damage degrees ----------------------------------------------------------------

template <class T> T* At(TLesniMnozina* m, int i) { return m->GetElement(i)->template As<T>(); }
// Brings the various list types to their common base, so that At and the loops below handle one
// type; null passes through unchanged.
TLesniMnozina* Rows(TLesniMnozina* m) { return m; }

// A sum beyond the whole numbers a getter answers is held at their ends.
int32_t RoundToNearestEven(double x) {
  // Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives
  // 4.
  const double r = std::nearbyint(x);
  // Must come before the range tests: comparisons with NaN are false, so it would pass both of
  // them and reach a cast whose result is undefined.
  if (std::isnan(r)) return 0;
  if (r >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (r <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

// The storey and current species row the sums need, or nothing.
bool DamageBase(TLHCPrezCele& v, TEtaz*& storey) {
  // Hands the storey back through the reference and answers whether it has a species row at all;
  // the list is asked for only when the storey exists.
  storey = v.Etaz(kGetterRead);
  return storey && Rows(storey->GetDrevinaMN())->GetCount() > 0;
}

// Looks at the current species row only. When several of its damage rows have kind 26, the degree
// of the last one is given; without any the answer is 0.
int32_t GetPOSKOZ_R26(const TElement& e) {
  TEtaz* storey = nullptr;
  if (!DamageBase(Prez(e), storey)) return 0;
  TDrevina* d = Prez(e).Drevina(kGetterRead);
  TLesniMnozina* damage = d ? Rows(d->PoskozeniMNOrNull()) : nullptr;
  int32_t last = 0;
  for (int i = 0; damage && i < damage->GetCount(); ++i)
    if (auto* r = At<TPoskozeni>(damage, i); r && r->GetPOSKOZ_D() == 26) last = r->POSKOZ_R;
  return last;
}

// Sums degree times share over the damage rows of either kind: degree 40 on a share of 50 adds 20,
// degree 10 on a share of 30 adds 3, together 23. Naming the same kind twice, as <26, 26> does,
// counts no row twice because the test is an "or".
template <int KindA, int KindB> int32_t WeightedOverStorey(const TElement& e) {
  TEtaz* storey = nullptr;
  if (!DamageBase(Prez(e), storey)) return 0;
  TLesniMnozina* species = Rows(storey->GetDrevinaMN());
  double sum = 0;
  for (int i = 0; i < species->GetCount(); ++i) {
    auto* d = At<TDrevina>(species, i);
    if (!d) continue;
    TLesniMnozina* damage = Rows(d->PoskozeniMNOrNull());
    for (int j = 0; damage && j < damage->GetCount(); ++j)
      if (auto* r = At<TPoskozeni>(damage, j); r && (r->GetPOSKOZ_D() == KindA || r->GetPOSKOZ_D() == KindB))
        sum += static_cast<double>(r->POSKOZ_R) * d->ZAST / 100.0;
  }
  // Rounded once at the end, so that small parts are not lost: two parts of 0.4 make 0.8 and give
  // 1, where rounding each would give 0.
  return RoundToNearestEven(sum);
}

bool HasDamageKind(TDrevina* d, int32_t kind) {
  TLesniMnozina* damage = Rows(d->PoskozeniMNOrNull());
  for (int j = 0; damage && j < damage->GetCount(); ++j)
    if (auto* r = At<TPoskozeni>(damage, j); r && r->GetPOSKOZ_D() == kind) return true;
  return false;
}

// The kind is taken from the current damage row, and the result depends on which species row is
// current, not only on the storey.
int32_t GetPOSKOZ_RZaEtaz(const TElement& e) {
  TLHCPrezCele& v = Prez(e);
  TEtaz* storey = nullptr;
  if (!DamageBase(v, storey)) return 0;
  TLesniMnozina* species = Rows(storey->GetDrevinaMN());
  TDrevina* current = v.Drevina(kGetterRead);
  TPoskozeni* damage = v.Poskozeni(kGetterRead);
  if (!damage) return 0;
  const int32_t kind = damage->GetPOSKOZ_D();
  // Given once per storey: on the first species row that carries the kind.
  const int k = species->IndexOf(current);
  // With the kind on rows 0 and 2, row 2 finds it on row 0 and gives 0, while row 0 has nothing
  // before it and gives the whole sum. A total over the species rows thus counts the storey once.
  for (int i = 0; i < k; ++i)
    if (auto* d = At<TDrevina>(species, i); d && HasDamageKind(d, kind)) return 0;
  // Degree and share are both taken as fractions: 40 and 50 add 0.4 * 0.5 = 0.2, and the final
  // factor of 100 brings it to 20, the scale of WeightedOverStorey.
  double sum = 0;
  for (int i = 0; i < species->GetCount(); ++i) {
    auto* d = At<TDrevina>(species, i);
    if (!d) continue;
    TLesniMnozina* rows = Rows(d->PoskozeniMNOrNull());
    for (int j = 0; rows && j < rows->GetCount(); ++j)
      if (auto* r = At<TPoskozeni>(rows, j); r && r->GetPOSKOZ_D() == kind)
        sum += (r->POSKOZ_R / 100.0) * (d->ZAST / 100.0);
  }
  return RoundToNearestEven(sum * 100.0);
}

// --- bark-beetle months ------------------------------------------------------------

// The year the bark-beetle properties are read for; nothing sets it.
int32_t gRokKurovce = 0;

// Walks from the unit to its evidence, the year's months and the month, and ends with nil at the
// first missing link, which the three getters below turn into 0.
TMesicKurovce* BarkBeetleMonth(const TElement& e, int month) {
  TLHC* unit = Prez(e).GetAktualniLHC();
  TRadekLHEvidenceMN* book = unit ? unit->GetLHEvidence() : nullptr;
  TMesicKurovceMN* months = book ? book->MesiceKurovce(gRokKurovce) : nullptr;
  return months ? months->Mesic(month) : nullptr;
}
template <int M> int32_t KonStav(const TElement& e) {
  TMesicKurovce* m = BarkBeetleMonth(e, M);
  return m ? m->KonecnyStav : 0;
}
template <int M> int32_t Prirustek(const TElement& e) {
  TMesicKurovce* m = BarkBeetleMonth(e, M);
  return m ? m->Prirustek : 0;
}
template <int M> int32_t Ubytek(const TElement& e) {
  TMesicKurovce* m = BarkBeetleMonth(e, M);
  return m ? m->Ubytek : 0;
}

// Index 0 gets a closing state only; increase and decrease start at 1. For index 0 the conditional
// does not evaluate the registering arm, so no property is added, and nullptr merely gives the
// other arm a fitting type.
template <int... Ms> void AddBarkBeetleMonths(VocabularyBuilder& b, std::integer_sequence<int, Ms...>) {
  ((b.Integer<nullptr>("KonStavKurovce" + std::to_string(Ms)).Never().GetOrd = &KonStav<Ms>), ...);
  ((Ms > 0 ? (b.Integer<nullptr>("PrirustekKurovce" + std::to_string(Ms)).Never().GetOrd = &Prirustek<Ms>) : nullptr),
   ...);
  ((Ms > 0 ? (b.Integer<nullptr>("UbytekKurovce" + std::to_string(Ms)).Never().GetOrd = &Ubytek<Ms>) : nullptr), ...);
}

// --- the name list -----------------------------------------------------------------

std::string GetZkrUznDr(const TElement& e) {
  // Without a source the answer is the word "nil", not an empty text, so a test for emptiness does
  // not detect that case.
  TEntity* source = Prez(e).GetZdrojZkrUznDr();
  return source ? DistinctNamesList(source) : "nil";
}

}  // namespace

void RegisterVocabularyGetters(VocabularyBuilder& b) {
  b.Integer<nullptr>("ProvadetDrevinaExit").Never().GetOrd = &GetProvadetDrevinaExit;
  b.Integer<nullptr>("ZobrazovatPoskozeni").Never().GetOrd = &GetZobrazovatPoskozeni;

  // 62 is the highest status number published, thanks to the shift by one inside AddZvlStTests.
  AddZvlStTests(b, std::make_integer_sequence<int, 62>{});

  b.Integer<nullptr>("MAJ_KOD_BAR").Never().GetOrd = &GetMAJ_KOD_BAR;
  b.Integer<nullptr>("HOSP_ZP_BAR").Never().GetOrd = &GetHOSP_ZP_BAR;
  b.Integer<nullptr>("ETAZ_PS_BAR").Never().GetOrd = &GetETAZ_PS_BAR;
  b.Integer<nullptr>("MZDs_BAR").Never().GetOrd = &GetMZDs_BAR;
  b.Integer<nullptr>("ZAL_P_st_BAR").Never().GetOrd = &GetZAL_P_st_BAR;
  b.Integer<nullptr>("AlesponJednoZAL_P_st_BAR").Never().GetOrd = &GetAlesponJednoZAL_P_st_BAR;

  AddOwnerValues(b, std::make_index_sequence<kOwnerCount>{});

  // Three pieces cover 765 characters; what a longer name has beyond that is not reachable through
  // these properties.
  b.String<nullptr>("MAJ_NAZ1").Never().GetStr = &MajNazPiece<0>;
  b.String<nullptr>("MAJ_NAZ2").Never().GetStr = &MajNazPiece<1>;
  b.String<nullptr>("MAJ_NAZ3").Never().GetStr = &MajNazPiece<2>;

  b.String<nullptr>("PSK_CELEOZNACENI").Never().GetStr = &GetPSK_CELEOZNACENI;
  b.String<nullptr>("OddDilPorPskEtMinus").Never().GetStr = &GetOddDilPorPskEtMinus;

  b.Integer<nullptr>("POSKOZ_R26").Never().GetOrd = &GetPOSKOZ_R26;
  b.Integer<nullptr>("POSKOZ_R26ZaEtaz").Never().GetOrd = &WeightedOverStorey<26, 26>;
  b.Integer<nullptr>("POSKOZ_R26_17ZaEtaz").Never().GetOrd = &WeightedOverStorey<26, 17>;
  b.Integer<nullptr>("POSKOZ_RZaEtaz").Never().GetOrd = &GetPOSKOZ_RZaEtaz;

  // Thirteen indices stand for 0 to 12, with 0 as the opening entry that has a state but no
  // movement.
  AddBarkBeetleMonths(b, std::make_integer_sequence<int, 13>{});

  b.String<nullptr>("ZkrUznDr").Never().GetStr = &GetZkrUznDr;
}

}  // namespace sulka
