// The values of a storey: sums over its species and afforestation rows,
// stocking, age class, the kind of intervention, the felling percentage,
// urgency codes in their other forms, code texts, the exchange forms of the
// areas, the afforestation kind and area, and the setters of the felling
// areas that keep the species volumes and the afforestation consistent
// without touching what the user entered.

#include <fmt/format.h>

#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/message.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/yieldtables.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/recordhelpers.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/drevinyinternal.h"
#include "forestdata/records/model/storeyinternal.h"
#include "forestdata/records/model/urgencyforms.h"
#include "platform/ui.h"
#include "tables/table.h"

namespace sulka {

using species::Round;

namespace storey {

// The pointers are borrowed from the storey's collection, in its order; null children and children
// of another type are dropped. The vector is a copy of the list, so a caller may change the rows
// themselves while walking it, but must not delete them through it.
std::vector<TDrevina*> SpeciesRows(TEtaz* e) {
  std::vector<TDrevina*> out;
  for (TElement* c : e->GetDrevinaMN()->Children())
    if (auto* d = c ? c->As<TDrevina>() : nullptr) out.push_back(d);
  return out;
}

std::vector<TZalesneni*> AfforestationRows(TEtaz* e) {
  std::vector<TZalesneni*> out;
  // Reading makes no collection for a storey without afforestation.
  const TZalesneniMN* rows = e->ZalesneniMNOrNull();
  if (!rows) return out;
  for (TElement* c : rows->Children())
    if (auto* z = c ? c->As<TZalesneni>() : nullptr) out.push_back(z);
  return out;
}

// Scales to hundredths, rounds to a whole number and scales back: 0.126 becomes 12.6, then 13,
// then 0.13.
double RoundTo2(double x) { return static_cast<double>(RoundHalfEven(x * 100)) / 100; }

bool IsBlue(TLesniPrvek* r, std::string_view field) { return IsModraBarva(r->GetBarvaVlastnosti(field)); }
bool IsNotBlue(TLesniPrvek* r, std::string_view field) { return IsNeModraBarva(r->GetBarvaVlastnosti(field)); }

}  // namespace storey

using storey::AfforestationRows;
using storey::RoundTo2;
using storey::SpeciesRows;

namespace {

// Adds in double and leaves the rounding to the caller. The whole-number getters below round the
// total once: three rows of 0.4 give 1.2 and so 1, where rounding row by row would give 0. A
// storey without species gives 0.
template <class Fn> double SumRows(TEtaz* e, Fn value) {
  double sum = 0;
  for (TDrevina* d : SpeciesRows(e)) sum += value(d);
  return sum;
}

std::string CodeText(TEtaz* e, CodeTable table, std::string_view key) {
  return LookupCodeText(records::CodeTableOf(e, table), "Kod", TrimSpaces(key), "POPIS", false);
}

// A blank code counts as 0, but text that is no number raises EConvertError. The lookup forms
// below answer such a code with an empty string instead.
int32_t UrgencyNumber(const std::string& code) {
  const std::string text = RemoveBlanks(code);
  if (text.empty()) return 0;
  int32_t value = 0;
  if (!species::ParseInt(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

std::string AreaXml(double area) { return CommaToDot(fmt::format("{:.2f}", area)); }

}  // namespace

// The digit is the index into the table: 1 and 4 give "1", while 0, 2, 3 and 5 give "0". Nothing
// is trimmed here, so an empty code, a longer one or one with a blank gives an empty string.
std::string UrgencyXml(const std::string& code) {
  static const char* const kForm[] = {"0", "1", "0", "0", "1", "0"};
  return code.size() == 1 && code[0] >= '0' && code[0] <= '5' ? kForm[code[0] - '0'] : std::string();
}

// Folds six codes into three: 0 and 3 give "3", 2 and 4 give "2", 1 and 5 give "1". The care
// plan's urgency groups its codes the same way, so the two must change together.
std::string UrgencyHosp(const std::string& code) {
  static const char* const kForm[] = {"3", "1", "2", "3", "2", "1"};
  return code.size() == 1 && code[0] >= '0' && code[0] <= '5' ? kForm[code[0] - '0'] : std::string();
}

// Turns the two written forms back into one code by trying each candidate in both directions'
// tables. Neither form is enough alone: exchange "1" fits codes 1 and 4, and only management "2"
// settles it as 4. Two blank forms give the empty code.
std::optional<std::string> UrgencyOfForms(std::string_view exchange, std::string_view management) {
  const std::string e = TrimSpaces(exchange), m = TrimSpaces(management);
  // 3 before 0, which writes the same forms; none last.
  for (const char* code : {"1", "2", "3", "4", "5", ""})
    if (UrgencyXml(code) == e && UrgencyHosp(code) == m) return std::string(code);
  // A pair that no code writes, such as "1" with "3", ends here. The caller can tell this from the
  // empty string, which is a valid answer for no urgency.
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Sums

int32_t TEtaz::GetEtaz_ZAS_CELK() { return Round(SumRows(this, [](TDrevina* d) { return d->GetDR_ZAS_CELV(); })); }
int32_t TEtaz::GetEtaz_ZAS_HA() { return Round(SumRows(this, [](TDrevina* d) { return d->GetDR_ZAS_HAV(); })); }
int32_t TEtaz::GetEtaz_OBJ_SOUS() { return Round(SumRows(this, [](TDrevina* d) { return d->GetOBJ_SOUS(); })); }
int32_t TEtaz::GetEtazN_ObjemHaTV() {
  return Round(SumRows(this, [](TDrevina* d) { return d->GetN_ObjemHaTVV(); }));
}
int32_t TEtaz::GetEtaz_TV() { return Round(SumRows(this, [](TDrevina* d) { return d->GetDR_TVV(); })); }
int32_t TEtaz::GetEtaz_TO() { return Round(SumRows(this, [](TDrevina* d) { return d->GetDR_TOV(); })); }
int32_t TEtaz::GetEtazZAS_CELzeZASTaZAKM() {
  return Round(SumRows(this, [](TDrevina* d) { return d->GetDR_ZAS_CELzeZASTaZAKM(); }));
}
int32_t TEtaz::GetZastoupeniDrevin() { return Round(SumRows(this, [](TDrevina* d) { return d->ZAST; })); }
double TEtaz::GetRedukovanaPlochaT0() {
  return SumRows(this, [](TDrevina* d) { return d->GetRedukovanaPlochaDrevT0(); });
}
double TEtaz::GetRedukovanaPlochaEtDleZasoby() {
  return SumRows(this, [](TDrevina* d) { return d->GetRedukovanaPlochaDrDleZasoby(); });
}

int32_t TEtaz::GetZastoupeniDrevinZal() {
  double sum = 0;
  for (TZalesneni* z : AfforestationRows(this)) sum += z->ZAL_DR_P;
  return Round(sum);
}

// Without a collection the area is 0, and asking for it does not make one. The setter goes through
// the other accessor, because the area needs a collection to be written to.
double TEtaz::GetZAL_P() {
  const TZalesneniMN* rows = ZalesneniMNOrNull();
  return rows ? rows->GetPlochaZalesneni() : 0;
}
void TEtaz::SetZAL_P(double value) { GetZalesneniMN()->SetPlochaZalesneni(value); }

// ---------------------------------------------------------------------------
// Derived values

double TEtaz::GetPocitaneZakmeneniFlo() {
  // An area this small counts as none, which also keeps the division below from running on zero.
  if (ETAZ_PS < 0.005) return 0;
  // Stocking is in tenths: a reduced area of 1.6 on a storey area of 2.0 gives 8, and a fully
  // covered area gives 10.
  return GetRedukovanaPlochaEtDleZasoby() / ETAZ_PS * 10;
}

int32_t TEtaz::GetPocitaneZakmeneniInt() { return Round(GetPocitaneZakmeneniFlo()); }

// Integer division after adding 9 closes each class at a full ten: age 0 gives 0, ages 1 to 10
// give 1, age 11 gives 2.
int32_t TEtaz::GetVekovyStupen() const { return (VEK + 9) / 10; }

// 9999 stands for "no species seen yet" and is turned back into 0 at the end, so a storey without
// species gives 0 and a table stock of 9999 or more cannot be told from none.
int32_t TEtaz::GetNejmensiTabulkovaZasoba() {
  int32_t least = 9999;
  for (TDrevina* d : SpeciesRows(this)) least = MinInt2(least, d->GetZAS_TAB_HAV());
  return least == 9999 ? 0 : least;
}

// The first test that holds decides. Volumes come first; if the TO volume is not above the TV
// volume, both being 0 included, the areas decide. TV_P 1.0 with PRO_P 0.5 gives 11, while equal
// areas of 1.0 give 12.
int32_t TEtaz::GetDruhVykonu() {
  if (GetEtaz_TO() > GetEtaz_TV()) return 10;
  if (TV_P - PRO_P > 0.005) return 11;
  if (PRO_P > 0.005) return 12;
  return 0;
}

// The position counts the elements of the group's collection from 0. Both a storey without an
// owner group and one not found there give -1.
int32_t TEtaz::GetIEtaze() {
  TPorostniSkupina* s = GetOwnerPorostniSkupina();
  if (!s) return -1;
  TEtazMN* etaze = s->GetEtazMN();
  for (int i = 0; i < etaze->GetCount(); ++i)
    if (etaze->GetElement(i) == this) return i;
  return -1;
}

bool TEtaz::GetJeIndex_vxyz() const { return etaz_.find_first_of("vxyz") != std::string::npos; }

int32_t TEtaz::GetPROC_HS() const { return LookupProcentoTO(VEK, OBMYTI, OBN_DOBA); }

// -1 means no percentage of its own, so the table value by age, rotation and regeneration period
// is used. An entered 0 is a value and stays 0.
int32_t TEtaz::GetM_TEZ_PROCValue() const { return M_TEZ_PROC == -1 ? GetPROC_HS() : M_TEZ_PROC; }

std::string TEtaz::GetTO_NALText() const { return RemoveBlanks(TO_NAL); }
std::string TEtaz::GetTO_DUVODText() const { return RemoveBlanks(TO_DUVOD); }
std::string TEtaz::GetTO_ZPUSOBText() const { return TO_ZPUSOB == "0" ? std::string() : RemoveBlanks(TO_ZPUSOB); }

int32_t TEtaz::GetZAKM_XML() {
  // A bare area is fully stocked for the exchange files.
  if (ZAKM == 0 && VEK == 0 && GetDrevinaMN()->GetCount() == 0) return 10;
  return ZAKM;
}

// Starts at 'D', and each condition can only turn it to 'I', so the order of the checks does not
// affect the result. A storey without an owner group stays 'D'; with a group but no stand, only
// the group's own codes at the end are checked.
std::string TEtaz::GetODVOZ_TEZValue() {
  char result = 'D';
  TPorostniSkupina* s = GetOwnerPorostniSkupina();
  if (TPorost* p = s ? s->GetOwnerPorost() : nullptr) {
    TKategorie1MN* kategorie = p->GetKategorie1MN();
    for (int i = 0; i < kategorie->GetCount(); ++i)
      if (auto* k = kategorie->GetElement(i)->As<TKategorie1>(); k && RemoveBlanks(k->KATEGORIE).starts_with("21"))
        result = 'I';
    // The unit is asked only for a status 2: finding it walks the owners,
    // and most stands have no such status.
    TZvlStMN* statuty = p->GetZvlStMN();
    for (int i = 0; i < statuty->GetCount(); ++i) {
      auto* z = statuty->GetElement(i)->As<TZvlSt>();
      if (!z) continue;
      const int32_t n = DigitsToInt(RemoveBlanks(z->GetZVL_STATUT()));
      if (n == 6 || n == 10 || n == 11) result = 'I';
      if (n == 2) {
        TLHC* lhc = GetOwnerLHC();
        // A status 2 is waived only by a unit with VerzeProCesSvyc set. If no unit is found, the
        // status counts.
        if (!(lhc && lhc->VerzeProCesSvyc)) result = 'I';
      }
    }
  }
  if (s && (s->GetNPR_KOD().find_first_of("123456789") != std::string::npos || s->PR_KOD > 0 ||
            s->CHKO_Z_KOD == 1 || s->NP_Z_KOD == 1))
    result = 'I';
  return std::string(1, result);
}

// ---------------------------------------------------------------------------
// Urgency codes

std::string TEtaz::GetPRO_NAL_XML() const { return UrgencyXml(PRO_NAL); }
std::string TEtaz::GetTV_NAL_XML() const { return UrgencyXml(TV_NAL); }
std::string TEtaz::GetTO_NAL_XML() const { return UrgencyXml(TO_NAL); }
std::string TEtaz::GetTVYB_NAL_XML() const { return UrgencyXml(TVYB_NAL); }
std::string TEtaz::GetPRO_NAL_HOSP() const { return UrgencyHosp(PRO_NAL); }
std::string TEtaz::GetTV_NAL_HOSP() const { return UrgencyHosp(TV_NAL); }
std::string TEtaz::GetTO_NAL_HOSP() const { return UrgencyHosp(TO_NAL); }
std::string TEtaz::GetTVYB_NAL_HOSP() const { return UrgencyHosp(TVYB_NAL); }
int32_t TEtaz::GetPRO_NALi() const { return UrgencyNumber(PRO_NAL); }
int32_t TEtaz::GetTV_NALi() const { return UrgencyNumber(TV_NAL); }

// ---------------------------------------------------------------------------
// Code texts

std::string TEtaz::GetHOSP_TV_nazev() { return CodeText(this, CodeTable::tb_tvar, HOSP_TV); }
std::string TEtaz::GetM_Z_ZASOBY_nazev() { return CodeText(this, CodeTable::tb_ZJZ, std::to_string(M_Z_ZASOBY)); }
std::string TEtaz::GetPRO_NAL_nazev() { return CodeText(this, CodeTable::tb_nal, PRO_NAL); }
std::string TEtaz::GetTV_NAL_nazev() { return CodeText(this, CodeTable::tb_nal, TV_NAL); }
std::string TEtaz::GetTVYB_NAL_nazev() { return CodeText(this, CodeTable::tb_nal, TVYB_NAL); }
std::string TEtaz::GetTO_NAL_nazev() { return CodeText(this, CodeTable::tb_nal, GetTO_NALText()); }
std::string TEtaz::GetTO_DUVOD_nazev() { return CodeText(this, CodeTable::tb_Duv_tezb, GetTO_DUVODText()); }
std::string TEtaz::GetTO_ZPUSOB_nazev() { return CodeText(this, CodeTable::TB_Zp_TEZBY, GetTO_ZPUSOBText()); }
std::string TEtaz::GetZAL_DRUH_nazev() { return CodeText(this, CodeTable::tb_Druh_Zal, GetZAL_DRUH()); }
std::string TEtaz::GetTO_ZPUSOB_JenomNazev() { return AfterFirstChar(GetTO_ZPUSOB_nazev(), U'-'); }
std::string TEtaz::GetZAL_DRUH_JenomNazev() { return AfterFirstChar(GetZAL_DRUH_nazev(), U'-'); }

// ---------------------------------------------------------------------------
// Exchange forms

std::string TEtaz::GetPRO_P_XML() const { return AreaXml(RoundTo2(PRO_P)); }
void TEtaz::SetPRO_P_XML(const std::string& text) { PRO_P = StrToFloatAny(text); }
// The felling areas pass through RoundTo2 before formatting, so that function decides the second
// decimal. ETAZ_PP, ETAZ_PS and TVYB_P leave the rounding to the formatter.
std::string TEtaz::GetTV_P_XML() const { return AreaXml(RoundTo2(TV_P)); }
void TEtaz::SetTV_P_XML(const std::string& text) { TV_P = StrToFloatAny(text); }
std::string TEtaz::GetTO_P_XML() const { return AreaXml(RoundTo2(TO_P)); }
void TEtaz::SetTO_P_XML(const std::string& text) { TO_P = StrToFloatAny(text); }
std::string TEtaz::GetETAZ_PP_XML() const { return AreaXml(ETAZ_PP); }
void TEtaz::SetETAZ_PP_XML(const std::string& text) { ETAZ_PP = StrToFloatAny(RemoveBlanks(text)); }
std::string TEtaz::GetETAZ_PS_XML() const { return AreaXml(ETAZ_PS); }
void TEtaz::SetETAZ_PS_XML(const std::string& text) { ETAZ_PS = StrToFloatAny(RemoveBlanks(text)); }
std::string TEtaz::GetTVYB_P_XML() const { return AreaXml(TVYB_P); }
void TEtaz::SetTVYB_P_XML(const std::string& text) { TVYB_P = StrToFloatOrZero(text); }

// An area of exactly 0 is written as empty text, not as "0.00". The number is formatted to a fixed
// width, so blanks are removed afterwards.
std::string TEtaz::GetZAL_P_xml() {
  const double area = GetZAL_P();
  if (area == 0) return {};
  return CommaToDot(RemoveBlanks(FloatToStrWidth(6, 2, area)));
}
// Reading goes through the setter that also spreads the area over the afforestation rows by their
// shares, while the getter above takes its area from those rows.
void TEtaz::SetZAL_P_xml(const std::string& text) { SetZAL_P_KEV(StrToFloatAny(text)); }

std::string TEtaz::GetETAZ_XML() const { return RemoveBlanks(etaz_); }
void TEtaz::SetETAZ_XML(const std::string& text) {
  std::string code = text;
  NormalizeShortCode3(code);
  SetETAZ(code);
}

// ---------------------------------------------------------------------------
// Afforestation

std::string TEtaz::GetZAL_DRUH() {
  // The storey's own kind counts only if it holds a number above 0; otherwise the first
  // afforestation row speaks for the storey. If there is no row either, the storey's value is
  // returned as it stands, "-" included.
  if (DigitsToInt(ZalDruh) <= 0)
    if (const TZalesneniMN* rows = ZalesneniMNOrNull(); rows && rows->GetCount() > 0)
      if (TZalesneni* first = GetZalesneniAt(0)) return first->ZAL_DRUH;
  return ZalDruh;
}

// Storey and rows get the same kind, so the fallback in the getter agrees with the storey. Only
// rows whose kind differs are marked as edited, which is why the comparison comes before the
// assignment.
void TEtaz::SetZAL_DRUH(const std::string& value) {
  ZalDruh = value;
  for (TZalesneni* z : AfforestationRows(this)) {
    if (z->ZAL_DRUH != value) z->BylEditovan = true;
    z->ZAL_DRUH = value;
  }
}

std::string TEtaz::GetZAL_DRUH_xml() {
  std::string kind = GetZAL_DRUH();
  return kind == "-" ? std::string() : kind;
}

// Blank text is ignored, so an import without a kind does not erase the one already held.
void TEtaz::SetZAL_DRUH_xml(const std::string& text) {
  if (!RemoveBlanks(text).empty()) SetZAL_DRUH(text);
}

std::string TEtaz::GetZAL_DRUH_Sumav() {
  const std::string kind = RemoveBlanks(GetZAL_DRUH());
  if (kind == "1") return "H";
  if (kind == "2") return "V";
  if (kind == "3") return "HP";
  if (kind == "5") return "P";
  return {};
}

// The storey's own area wins once it is above 0.001; otherwise the area of the rows is used.
double TEtaz::GetZAL_P_KEV() { return ZalP > 0.001 ? ZalP : GetZAL_P(); }

// Sets the storey's own area, then brings the rows into line according to the sum of their shares.
// At 0 there is nothing to spread by; below 100 each row gets its part; at exactly 100 the
// collection sets the areas; above 100 the rows stay as they are.
void TEtaz::SetZAL_P_KEV(double value) {
  ZalP = value;
  const int32_t shares = GetZastoupeniDrevinZal();
  if (shares == 0) return;
  if (shares < 100) {
    for (TZalesneni* z : AfforestationRows(this)) {
      // Value times percent is already in hundredths, so rounding it and dividing by 100 gives two
      // decimals: 2.0 at 40 percent is 80, then 0.80.
      const double area = static_cast<double>(RoundHalfEven(value * z->ZAL_DR_P)) / 100;
      if (!SameValueToDecimals(3, area, z->ZAL_P)) z->BylEditovan = true;
      z->ZAL_P = area;
    }
  } else if (shares == 100) {
    SetZAL_P(value);
  }
}

// Derives the share from the row's area: 0.5 of a storey area of 2.0 gives 25. Returns true only
// if the share changed, and only then is the row marked as edited.
bool TEtaz::DopoctiZAL_DR_P(TZalesneni* z) {
  const double area = GetZAL_P_KEV();
  // Without an afforestation area there is nothing to take a share of: the
  // share stays as it is rather than becoming a division by zero.
  if (!z || area <= 0.001) return false;
  const int32_t share = Round(z->ZAL_P / area * 100);
  if (share == z->ZAL_DR_P) return false;
  z->BylEditovan = true;
  z->ZAL_DR_P = share;
  return true;
}

// Closes the gap that rounded shares leave to 100: shares of 33, 33 and 33 make 99, so one row
// becomes 34. A total above 100 is taken off in the same way. The largest share takes the
// difference, the first of them if several are equal.
void TEtaz::BalanceZAL_DR_P() {
  std::vector<TZalesneni*> rows = AfforestationRows(this);
  if (rows.empty()) return;
  double area = 0;
  int32_t shares = 0;
  // With no share above the others (all 0 included) the first row takes it.
  TZalesneni* largest = rows.front();
  for (TZalesneni* z : rows) {
    area += z->ZAL_P;
    shares += z->ZAL_DR_P;
    if (z->ZAL_DR_P > largest->ZAL_DR_P) largest = z;
  }
  // The shares are completed only when the rows' areas add up to the storey's area. Otherwise the
  // gap to 100 may be real area not yet given to a row.
  if (!SameValueToDecimals(3, area, GetZAL_P_KEV())) return;
  largest->ZAL_DR_P += 100 - shares;
  largest->BylEditovan = true;
}

void TEtaz::CancelAfforestation() {
  TZalesneniMN* rows = GetZalesneniMN();
  // Runs from last to first, so that deleting a row does not shift the ones still to be visited.
  for (int i = rows->GetCount() - 1; i >= 0; --i)
    if (auto* z = rows->GetElement(i)->As<TZalesneni>()) SmazZalesneni(z);
  // Comes after the rows are deleted: with no shares left the setter just stores 0, and the kind
  // below is then written to the storey alone.
  SetZAL_P_KEV(0);
  SetZAL_DRUH("-");
  if (GetVlastnostiMN()) {
    SetBarvaVlastnosti("ZAL_P_KEV", kClInfoBk);
    SetBarvaVlastnosti("ZAL_DRUH", kClInfoBk);
  }
  BylEditovan = true;
}

void TEtaz::ApplyStockEntryMode() {
  TZpZadZas mode;
  switch (M_Z_ZASOBY) {
    case 1: mode = TZpZadZas::dleVsCel; break;
    case 2: case 6: mode = TZpZadZas::dleVsHA; break;
    case 3: mode = TZpZadZas::DleKrZak; break;
    case 4: mode = TZpZadZas::dleZast; break;
    case 5: mode = TZpZadZas::DleKmenu; break;
    // No mode goes with another code: the rows keep theirs.
    default: return;
  }
  for (TDrevina* d : SpeciesRows(this)) d->SetZpZadZasT(mode);
}

// ---------------------------------------------------------------------------
// Felling areas

void TEtaz::SetTV_P_KEV(double value) {
  // An unchanged area leaves the species alone, so they are neither recomputed nor marked as
  // edited.
  if (value == TV_P) return;
  // Must be stored before the loop: RecomputeThinning is given no area, so the storey has to hold
  // the new one by then.
  TV_P = value;
  for (TDrevina* d : SpeciesRows(this)) {
    d->RecomputeThinning();
    d->BylEditovan = true;
  }
}

// TO_P keeps the old area until the last line, because both the scaling of the afforestation and
// the choice of volume formula need it. Setting it earlier would change both results. Fields
// coloured blue, the afforestation area or a species' DR_TO, are left as they are.
void TEtaz::SetTO_P_KEV(double value) {
  if (value == TO_P) return;
  if (RemoveBlanks(GetZAL_DRUH()) == "3" && storey::IsNotBlue(this, "ZAL_P_KEV")) {
    // Afforestation after the felling follows the felling area.
    const double area = GetZAL_P();
    // Keeps the proportion to the felling area: afforestation of 1.0 on a felling area of 2.0
    // becomes 1.5 when the felling area becomes 3.0. With practically no old felling area there is
    // no proportion to keep, so the new area is taken whole.
    if (area > 0.004) SetZAL_P(TO_P <= 0.004 ? value : RoundTo2(area / TO_P * value));
    SetZAL_P_KEV(GetZAL_P());
  }
  TPorostniSkupina* s = GetOwnerPorostniSkupina();
  const bool wholeGroup = s && SameValueToDecimals(3, value, s->GetPlocha());
  for (TDrevina* d : SpeciesRows(this)) {
    if (!storey::IsNotBlue(d, "DR_TO")) continue;
    // A storey that had no felling area takes the same volume as one that
    // had: the felling area's stock plus the TBH share.
    if (TO_P > 0.001 && wholeGroup)
      d->DR_TO = d->DR_ZAS_CEL;
    else
      d->DR_TO = Round(d->DR_ZAS_HA * value + d->DR_ZAS_HA * TBH_P * ProcentoTBH / 100.0);
    // The felling cannot exceed the species' total stock. With 300 per hectare, an area of 0.5
    // gives 150, and a TBH_P of 1.0 at 10 percent adds 30; if the total stock is 170, the 180 is
    // cut to 170.
    d->DR_TO = MinInt2(d->DR_TO, d->DR_ZAS_CEL);
    d->BylEditovan = true;
  }
  TO_P = value;
}

// The afforestation area follows only while it equals the old felling area to three decimals, so
// the comparison must come before TO_P is overwritten. The species volumes are not recomputed
// here, unlike in SetTO_P_KEV.
void TEtaz::SetTO_P_ZAL(double value) {
  if (SameValueToDecimals(3, GetZAL_P(), TO_P)) SetZAL_P(value);
  TO_P = value;
}

// Keeps the lower of the two codes: 1 replaces 3, but 3 does not replace 1. A code without a
// number above changes nothing, and a storey without one takes whatever comes.
void TEtaz::SetTO_NAL_P0135(const std::string& code) {
  const int32_t c = DigitsToInt(code);
  if (c == 0) return;
  const int32_t current = DigitsToInt(TO_NAL);
  if (current == 0 || current > c) TO_NAL = RemoveBlanks(code);
}

// Works the other way round from the urgency above: here the higher code stays.
void TEtaz::SetTO_ZPUSOB_P0135(const std::string& code) {
  const int32_t c = DigitsToInt(code);
  if (c == 0) return;
  const int32_t current = DigitsToInt(TO_ZPUSOB);
  if (current == 0 || current < c) TO_ZPUSOB = RemoveBlanks(code);
}

// Only "A" in either case sets the mark and only blank text clears it. Other text leaves the
// present value.
void TEtaz::SetEtVedle(const std::string& text) {
  const std::string t = RemoveBlanks(text);
  if (UpperCase(t) == "A") EtVedle.assign(1, 'A');
  else if (t.empty()) EtVedle.clear();
}

// ---------------------------------------------------------------------------
// Felling areas written at two species

struct StoreyTold {
  static uint8_t& Bits(TEtaz* e) { return e->toldTwice_; }
};

namespace {
// Tells whether some species carries the flag and, on the way, reports each one after the first:
// three flagged species give two messages. The bit remembers on the storey that this was told, so
// repeated reads do not repeat the messages.
bool FlagAtOneSpecies(TEtaz* e, bool TDrevina::*flag, const char* what, uint8_t bit) {
  bool found = false;
  std::vector<std::string> texts;
  for (TDrevina* d : SpeciesRows(e)) {
    if (!(d->*flag)) continue;
    if (found) texts.push_back("Pozor v etáži \"" + e->GetCeleOznaceni() + "\" je " + what + " zapsána u dvou dřevin");
    found = true;
  }
  uint8_t& told = StoreyTold::Bits(e);
  if (!texts.empty() && !(told & bit)) {
    // Set before posting, so a read of the same value caused by the messages does not post them
    // again.
    told |= bit;
    for (const std::string& t : texts) PostText(e, MessageCode::ProtocolText, t);
  }
  return found;
}
}  // namespace

// The two getters share one byte on the storey, so each needs a bit of its own; with the same bit,
// a message about TO_P would silence the one about TV_P.
bool TEtaz::GetExistujeJedinaProTO_P() { return FlagAtOneSpecies(this, &TDrevina::JedinaProTO_P, "TO_P", 1); }
bool TEtaz::GetExistujeJedinaProTV_P() { return FlagAtOneSpecies(this, &TDrevina::JedinaProTV_P, "TV_P", 2); }

}  // namespace sulka
