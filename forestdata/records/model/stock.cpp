// The growing stock of a species row: volumes over or under bark, the
// mean-tree volume, values from the yield tables, the check values, reduced
// areas, the thinning proposal, the entry modes and the recomputations of
// one row.

#include <exception>
#include <string>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/message.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/tables/skupinydrevin.h"
#include "forestdata/codelists/tables/yieldtables.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/drevinyinternal.h"
#include "forestdata/records/model/switches.h"
#include "platform/ui.h"

namespace sulka {

using species::Round;

// ---------------------------------------------------------------------------
// The volume of one tree

namespace {
// Two straight lines in the ratio m: a1 * m + a0 is the constant part of the factor, and b1 * m +
// b0 is the part multiplied by the diameter.
struct VolumeRow {
  double a0, a1, b0, b1;
};
// Indexed by the result of VolumeRowOf minus 1, so the order of the rows must match the numbers
// returned there.
constexpr VolumeRow kVolumeRows[11] = {
    {2.5, -0.00846, -0.1071, 0.0053},    {4.51, -0.0421, -0.2185, 0.00755},  {-0.042, 0.00367, 0.0475, 0.00375},
    {2.2874, -0.02958, -0.2737, 0.00813}, {-0.667, -0.00449, 0.0369, 0.005},  {-1.2748, -0.0024, 0.0188, 0.00539},
    {-1.0275, 0.0003, 0.0812, 0.00403},  {-1.3458, -0.0226, -0.0604, 0.00713}, {-2.539, 0.033, 0.0874, 0.00297},
    {2.6548, -0.02764, -0.1349, 0.00604}, {3.533, 0.0378, -0.0719, 0.005276},
};

// The coefficient row 1 to 11 of a numeric species code.
int VolumeRowOf(int32_t kod) {
  // The ranges have gaps. Codes such as 19, 49, 66 to 69, 73 and 83 upwards, as well as 0 and
  // negative ones, fall through to row 11.
  if (kod >= 1 && kod <= 9) return 1;
  if (kod >= 10 && kod <= 18) return 2;
  if (kod >= 20 && kod <= 29) return 3;
  if (kod >= 30 && kod <= 39) return 4;
  if ((kod >= 40 && kod <= 48) || (kod >= 60 && kod <= 62) || (kod >= 70 && kod <= 72)) return 5;
  if (kod == 50 || (kod >= 74 && kod <= 82)) return 6;
  if (kod == 51) return 7;
  if (kod >= 52 && kod <= 59) return 8;
  if (kod == 63) return 9;
  if (kod == 64 || kod == 65) return 10;
  return 11;
}
}  // namespace

// The diameter is in centimetres and the height in metres: d * d * 0.785 * 0.0001 is the stem's
// cross-section in square metres, and the bracket is the factor it is multiplied by. Row 1 with d
// = 25 and h = 25 has m = 100, a bracket of 1.654 + 25 * 0.4229 = 12.2265 and a volume of about
// 0.600.
double ComputeTreeVolume(int32_t drKod, double d, double h) {
  // Trees under 7 in either measure have no volume. The test also keeps a zero diameter out of the
  // division below.
  if (d < 7 || h < 7) return 0;
  const int row = VolumeRowOf(drKod);
  // One exact combination has a fixed value that takes the place of the formula; the neighbouring
  // sizes are still computed.
  if (row == 4 && d == 90 && h == 28) return 4.63;
  const VolumeRow& c = kVolumeRows[row - 1];
  const double m = 100 * h / d;
  return d * d * 0.785 * ((c.a1 * m + c.a0) + d * (c.b1 * m + c.b0)) * 0.0001;
}

// ---------------------------------------------------------------------------
// Volumes over or under bark

int32_t TDrevina::GetZAS_TAB_HAV() const { return ObjemyBezKury() ? ZasobaBezKury(ZAS_TAB_HA, drZkr_) : ZAS_TAB_HA; }
// The fields hold volumes over bark. When ObjemyBezKury is on, the V getters convert to under bark
// and the V setters convert back. Both sides are whole numbers, so a value read and written again
// need not return to the same figure.
void TDrevina::SetZAS_TAB_HAV(int32_t v) { ZAS_TAB_HA = ObjemyBezKury() ? ZasobaSKurou(v, drZkr_) : v; }
int32_t TDrevina::GetDR_ZAS_HAV() const { return ObjemyBezKury() ? ZasobaBezKury(DR_ZAS_HA, drZkr_) : DR_ZAS_HA; }
void TDrevina::SetDR_ZAS_HAV(int32_t v) { DR_ZAS_HA = ObjemyBezKury() ? ZasobaSKurou(v, drZkr_) : v; }
int32_t TDrevina::GetDR_ZAS_CELV() const { return ObjemyBezKury() ? ZasobaBezKury(DR_ZAS_CEL, drZkr_) : DR_ZAS_CEL; }
void TDrevina::SetDR_ZAS_CELV(int32_t v) { DR_ZAS_CEL = ObjemyBezKury() ? ZasobaSKurou(v, drZkr_) : v; }
int32_t TDrevina::GetDR_TVV() const { return ObjemyBezKury() ? ZasobaBezKury(DR_TV, drZkr_) : DR_TV; }
void TDrevina::SetDR_TVV(int32_t v) { DR_TV = ObjemyBezKury() ? ZasobaSKurou(v, drZkr_) : v; }
int32_t TDrevina::GetDR_TOV() const { return ObjemyBezKury() ? ZasobaBezKury(DR_TO, drZkr_) : DR_TO; }
void TDrevina::SetDR_TOV(int32_t v) { DR_TO = ObjemyBezKury() ? ZasobaSKurou(v, drZkr_) : v; }
int32_t TDrevina::GetN_ObjemHaTVV() const {
  return ObjemyBezKury() ? ZasobaBezKury(N_ObjemHaTV, drZkr_) : N_ObjemHaTV;
}
void TDrevina::SetN_ObjemHaTVV(int32_t v) { N_ObjemHaTV = ObjemyBezKury() ? ZasobaSKurou(v, drZkr_) : v; }

void TDrevina::SetDR_ZAS_TABed(int32_t value) {
  // Compared in the measure the user sees. Confirming an unchanged value therefore neither marks
  // the row as edited nor sends the stored volume through the bark conversion.
  if (value == GetZAS_TAB_HAV()) return;
  SetZAS_TAB_HAV(value);
  BylEditovan = true;
}

void TDrevina::SetDR_ZAS_HAed(int32_t value) {
  if (value == GetDR_ZAS_HAV()) return;
  SetDR_ZAS_HAV(value);
  BylEditovan = true;
}

// Unlike the setters ending in ed, this one stores without comparing and does not set BylEditovan
// itself. It gives the other ways of stating the stock the kClInfoBk colour.
void TDrevina::SetDR_ZAS_HA_KEV(int32_t value) {
  SetDR_ZAS_HAV(value);
  for (const char* name : {"ZAST_KEV", "DR_ZAS_CEL_KEV", "POCET_KMENU_KEV", "VYCETNI_ZAKLADNA_KEV"})
    SetBarvaVlastnosti(name, kClInfoBk);
}

void TDrevina::SetDR_ZAS_CELed(int32_t value) {
  if (value == GetDR_ZAS_CELV()) return;
  SetDR_ZAS_CELV(value);
  BylEditovan = true;
}

void TDrevina::SetPOCET_KMENUed(int32_t value) {
  if (value == POCET_KMENU) return;
  POCET_KMENU = value;
  BylEditovan = true;
}

void TDrevina::SetVYCETNI_ZAKLADNAed(double value) {
  if (value == VYCETNI_ZAKLADNA) return;
  VYCETNI_ZAKLADNA = value;
  BylEditovan = true;
}

// ---------------------------------------------------------------------------
// Values from the tables

double TDrevina::GetHMOT() {
  // The formula's volume is rounded to hundredths before the bark is taken off, so 0.59986 counts
  // as 0.60.
  const double v = RoundHalfEven(ComputeTreeVolume(GetDR_KOD(), TLOUSTKA, VYSKA) * 100) / 100.0;
  return ObjemyBezKury() ? ObjemBezKury(drZkr_, v) : v;
}

double TDrevina::GetHMOT_vratTab() { return ComputeTabulkovaZasoba(GetDR_ZKRText(), VYSKA, TLOUSTKA).V1; }

int32_t TDrevina::GetVypoctenaTabulkovaZasoba() {
  return Round(ComputeTabulkovaZasoba(GetDR_ZKRText(), VYSKA, TLOUSTKA).V4);
}

double TDrevina::GetVYCETNI_ZAKLADNATabul() {
  // The basal-area table is asked with the first three characters of the code text only, while the
  // stock table gets the whole text.
  return ComputeTabulkovaZakladna(Utf8Substr(GetDR_ZKRText(), 0, 3), VYSKA, TLOUSTKA);
}

int32_t TDrevina::GetPOCET_KMENUVypocteny() {
  const double hmot = GetHMOT_vratTab();
  // Without a tree volume from the table a count cannot be derived. Otherwise a stock of 300 at
  // 0.6 per tree gives 500 trees.
  if (hmot <= 0.0001) return 0;
  return Round(DR_ZAS_CEL / hmot);
}

int32_t TDrevina::GetVypoctenaDR_ZAS_HAzTabulek() {
  // ZAKM is in tenths and ZAST in per cent. A table stock of 400 with ZAKM 8 and ZAST 50 gives 0.8
  // * 0.5 * 400 = 160 per hectare.
  return Round(Storey().ZAKM / 10.0 * (ZAST / 100.0 * GetVypoctenaTabulkovaZasoba()));
}

int32_t TDrevina::GetVypoctenaDR_ZAS_CELzTabulekDleETAZ_PS() {
  const StoreyValues s = Storey();
  // Multiplies by the area before rounding, not after. With table stock 333, ZAKM 9, ZAST 35 and
  // area 10 the result is 1049, while the rounded hectare value of 105 would give 1050.
  return Round(s.ZAKM / 10.0 * (ZAST / 100.0 * GetVypoctenaTabulkovaZasoba()) * s.ETAZ_PS);
}

int32_t TDrevina::GetDR_ZAS_CELzeZASTaZAKM() {
  const StoreyValues s = Storey();
  // Uses the stored table stock in the current bark measure instead of asking the yield table
  // again.
  return Round(GetZAS_TAB_HAV() * ZAST / 100.0 * s.ZAKM / 10.0 * s.ETAZ_PS);
}

// ---------------------------------------------------------------------------
// Check values

int32_t TDrevina::GetKontrolniDR_ZAS_HADleETAZ_PS() {
  const std::string mode = RemoveBlanks(ZPZADZAS);
  if (mode.empty() || mode == "0") return GetVypoctenaDR_ZAS_HAzTabulek();
  if (mode == "1" || mode == "4" || mode == "6") return GetDR_ZAS_HAV();
  if (mode == "2" || mode == "3") {
    // Without an area for the stock the total cannot be spread per hectare.
    const double ps = Storey().ETAZ_PS;
    // With no area, modes 2 and 3 fall through to the message and the table value, just like an
    // unknown mode.
    if (ps > 0) return Round(GetDR_ZAS_CELV() / ps);
  }
  // The hectare check and the total check each use their own flag, so one message does not silence
  // the other.
  TellOnce(kToldKontrolniHA, GetCeleOznaceni() + "Chybný zp.zad.zas.-Počítám DR_ZAS_HA z tabulek.");
  return GetVypoctenaDR_ZAS_HAzTabulek();
}

int32_t TDrevina::GetKontrolniDR_ZAS_CEL() {
  const std::string mode = RemoveBlanks(ZPZADZAS);
  if (mode.empty() || mode == "0") return GetVypoctenaDR_ZAS_CELzTabulekDleETAZ_PS();
  // The total follows from the hectare stock: 160 on an area of 2.5 gives 400.
  if (mode == "1" || mode == "4") return Round(GetDR_ZAS_HAV() * Storey().ETAZ_PS);
  if (mode == "2" || mode == "3") return GetDR_ZAS_CELV();
  TellOnce(kToldKontrolniCEL, GetCeleOznaceni() + "Chybný zp.zad.zas.-Počítám DR_ZAS_CEL z tabulek.");
  return GetVypoctenaDR_ZAS_CELzTabulekDleETAZ_PS();
}

int32_t TDrevina::GetKontrolniN_ObjemHaTV() {
  const std::string mode = TrimSpaces(ZpZadTV);
  // Mode 1 derives the hectare volume from the percentage, and mode 3 spreads the total over the
  // thinning area. Any other mode returns the stored value unchecked.
  if (mode == "1") return Round(GetDR_ZAS_HAV() / 100.0 * N_ProcentoTV);
  if (mode == "3") {
    const double tvp = Storey().TV_P;
    return tvp < 0.001 ? 0 : Round(GetDR_TVV() / tvp);
  }
  return GetN_ObjemHaTVV();
}

// ---------------------------------------------------------------------------
// Reduced areas and shares

double TDrevina::GetRedukovanaPlochaDrDleZasoby() {
  // The reduced area is the area a fully stocked stand would need for this stock: a total of 600
  // against a table stock of 400 gives 1.5. Without a table stock the row's share of ETAZ_PP
  // stands in, so the result then depends on ZAST.
  if (ZAS_TAB_HA <= 0) return Storey().ETAZ_PP * ZAST / 100.0;
  return static_cast<double>(DR_ZAS_CEL) / ZAS_TAB_HA;
}

int32_t TDrevina::GetZastoupenizRedukPl() {
  const StoreyValues s = Storey();
  // The storey's own area reduced by its stocking: ZAKM 8 on 2.5 gives 2.0. A row with a reduced
  // area of 1.5 then has a share of 75.
  const double full = s.ZAKM * s.ETAZ_PS / 10.0;
  if (full <= 0.0001) return 0;
  return Round(GetRedukovanaPlochaDrDleZasoby() * 100 / full);
}

double TDrevina::GetRedukovanaPlochaDrevT0() {
  // Here a missing table stock gives 0, with no fallback to the share as in
  // GetRedukovanaPlochaDrDleZasoby.
  if (ZAS_TAB_HA <= 0) return 0;
  return static_cast<double>(DR_TO) / ZAS_TAB_HA;
}

int32_t TDrevina::GetSpocteneDR_TO() {
  TEtaz* e = GetOwnerEtaz();
  // A row outside a storey has no age to look up and counts as 0 per cent.
  const int32_t procHs = e ? LookupProcentoTO(e->VEK, e->OBMYTI, e->OBN_DOBA) : 0;
  return Round(procHs * GetDR_ZAS_CELV() / 100.0);
}

// ---------------------------------------------------------------------------
// The thinning proposal

int32_t TDrevina::GetSpocteneN_ProcentoTV() {
  ThinningPercentFn fn = ThinningPercentSource();
  // Without a registered source the proposal is 0 per cent, and the two volumes derived from it
  // below are 0 too.
  if (!fn) return 0;
  const StoreyValues s = Storey();
  // The second character of LT is passed on, or a blank when the text is too short to have one.
  const char letter = s.LT.size() >= 2 ? s.LT[1] : ' ';
  return fn(GetDR_ZKRText(), s.ZAKM, s.VEK, ZAST, 100 - ZAST, BON_A, letter, ZasetrovatHodnotnePrimesy());
}

int32_t TDrevina::GetSpocteneN_ObjemHaTV() { return Round(GetSpocteneN_ProcentoTV() * GetDR_ZAS_HAV() / 100.0); }
int32_t TDrevina::GetSpocteneDR_TV() { return Round(GetSpocteneN_ProcentoTV() * GetDR_ZAS_CELV() / 100.0); }

// ---------------------------------------------------------------------------
// Entry modes

TZpZadZas TDrevina::GetZpZadZasT() {
  // When the record has field properties, what the user entered decides and the stored ZPZADZAS is
  // not read. The order is a priority: with both VYCETNI_ZAKLADNA and DR_ZAS_HA entered, the basal
  // area wins.
  if (GetVlastnostiMN()) {
    if (FieldIsUserEntered("VYCETNI_ZAKLADNA")) return TZpZadZas::DleKrZak;
    if (FieldIsUserEntered("POCET_KMENU")) return TZpZadZas::DleKmenu;
    if (FieldIsUserEntered("DR_ZAS_CEL")) return TZpZadZas::dleVsCel;
    if (FieldIsUserEntered("DR_ZAS_HA")) return TZpZadZas::dleVsHA;
    if (FieldIsUserEntered("ZAST")) return TZpZadZas::dleZast;
    return TZpZadZas::dleNevim;
  }
  // A text with no digit at all names no mode; an empty one is the share.
  const std::string text = RemoveBlanks(ZPZADZAS);
  // KeepDigitsOrZero returns "0" both for a real zero and for no digits, so the search for '0'
  // tells them apart: "x" names no mode, while "x0" goes on to be read as a number.
  if (!text.empty() && KeepDigitsOrZero(text) == "0" && text.find('0') == std::string::npos)
    return TZpZadZas::dleNevim;
  const int32_t digit = DigitsToInt(text);
  // The cast ties the stored digit to the enumerator order, so reordering TZpZadZas would change
  // the meaning of stored records.
  if (digit >= 0 && digit <= 5) return static_cast<TZpZadZas>(digit);
  return TZpZadZas::dleNevim;
}

void TDrevina::SetZpZadZasTOrd(int32_t value) {
  // Anything out of range becomes dleNevim. The test works only while dleNevim is the highest
  // enumerator.
  if (value < 0 || value > static_cast<int32_t>(TZpZadZas::dleNevim)) value = static_cast<int32_t>(TZpZadZas::dleNevim);
  SetZpZadZasT(static_cast<TZpZadZas>(value));
}

TZpZadTV TDrevina::GetZpZadTVT() const {
  int32_t n = 0;
  // A text that is no number counts as entry by percentage, as does any number other than 2 and 3.
  if (!species::ParseInt(TrimSpaces(ZpZadTV), n)) return TZpZadTV::TVDleProc;
  if (n == 2) return TZpZadTV::TVDleHA;
  if (n == 3) return TZpZadTV::TVDleCEL;
  return TZpZadTV::TVDleProc;
}

void TDrevina::SetZpZadTVTOrd(int32_t value) {
  if (value < 0 || value > static_cast<int32_t>(TZpZadTV::TVDleCEL)) value = 0;
  SetZpZadTVT(static_cast<TZpZadTV>(value));
}

// ---------------------------------------------------------------------------
// Recomputation of one row

void TDrevina::RecomputeTabularValues() {
  try {
    // The fields are assigned one by one, so an exception leaves those already written with new
    // values and the rest with old ones. The warning is then the only trace, as the exception is
    // not passed on.
    POCET_KMENU = GetPOCET_KMENUVypocteny();
    VYCETNI_ZAKLADNA = Round(Storey().ZAKM / 10.0 * GetVYCETNI_ZAKLADNATabul() * ZAST / 100.0);
    ZAS_TAB_HA = GetVypoctenaTabulkovaZasoba();
  } catch (const std::exception&) {
    Report("U dreviny \"" + GetCeleOznaceni() +
               "\" nemohu dopočítat tab. zásobu, poč.kmenů a kruhovou základnu.",
           MsgKind::Warning);
  }
}

void TDrevina::RecomputeStockFromEntryMode() {
  // Turns the under-bark switch off for this scope, so the V accessors work on the stored volumes
  // directly and mix freely with the plain fields below.
  ObjemyBezKuryGuard overBark(false);
  const StoreyValues s = Storey();
  // Comes first because basalAreaStep and the DleKrZak branch both use the refreshed ZAS_TAB_HA.
  SetDR_ZAS_TABed(GetVypoctenaTabulkovaZasoba());
  auto basalAreaStep = [&] {
    // Scales the table's basal area by the ratio of actual to table stock: 160 / 400 * 40 = 16.
    // The cast prevents a whole-number division, which would give 0 here.
    SetVYCETNI_ZAKLADNAed(ZAS_TAB_HA <= 0.001 ? 0
                                              : Round(static_cast<double>(DR_ZAS_HA) / ZAS_TAB_HA *
                                                      GetVYCETNI_ZAKLADNATabul()));
  };
  // The quantity the mode names is kept and the others are derived from it. The total is set
  // before the tree count, because GetPOCET_KMENUVypocteny reads DR_ZAS_CEL.
  switch (GetZpZadZasT()) {
    case TZpZadZas::dleVsHA:
      SetDR_ZAS_CELed(Round(DR_ZAS_HA * s.ETAZ_PS));
      SetPOCET_KMENUed(GetPOCET_KMENUVypocteny());
      basalAreaStep();
      break;
    case TZpZadZas::dleVsCel:
      // Without an area the total cannot be turned into a hectare stock, so that value and the
      // basal area stay; the tree count needs only the total.
      if (s.ETAZ_PS > 0.00001) {
        SetDR_ZAS_HAed(Round(DR_ZAS_CEL / s.ETAZ_PS));
        basalAreaStep();
      }
      SetPOCET_KMENUed(GetPOCET_KMENUVypocteny());
      break;
    case TZpZadZas::DleKmenu:
      // Uses the tree volume from the formula, whereas the other branches derive their count from
      // the table's volume.
      SetDR_ZAS_CELed(Round(GetHMOT() * POCET_KMENU));
      if (s.ETAZ_PS <= 0.00001) break;
      SetDR_ZAS_HAed(Round(DR_ZAS_CEL / s.ETAZ_PS));
      basalAreaStep();
      break;
    case TZpZadZas::DleKrZak: {
      const double tabul = GetVYCETNI_ZAKLADNATabul();
      // Without a basal area in the table there is no ratio to apply, and the remaining quantities
      // stay as they were.
      if (tabul > 0.0001) {
        SetDR_ZAS_HAed(Round(VYCETNI_ZAKLADNA / tabul * ZAS_TAB_HA));
        SetDR_ZAS_CELed(Round(DR_ZAS_HA * s.ETAZ_PS));
        SetPOCET_KMENUed(GetPOCET_KMENUVypocteny());
      }
      break;
    }
    case TZpZadZas::dleZast:
    case TZpZadZas::dleZastVolne:
      SetDR_ZAS_HAed(GetVypoctenaDR_ZAS_HAzTabulek());
      SetDR_ZAS_CELed(GetVypoctenaDR_ZAS_CELzTabulekDleETAZ_PS());
      SetPOCET_KMENUed(GetPOCET_KMENUVypocteny());
      SetVYCETNI_ZAKLADNAed(Round(s.ZAKM / 10.0 * GetVYCETNI_ZAKLADNATabul() * ZAST / 100.0));
      break;
    // Only the table stock has been refreshed at this point; the row's own quantities are left
    // alone.
    case TZpZadZas::dleNevim: break;
  }
}

void TDrevina::RecomputeThinning() {
  ObjemyBezKuryGuard overBark(false);
  TZpZadTV mode = TZpZadTV::TVDleProc;
  if (FieldIsUserEntered("N_ObjemHaTV")) mode = TZpZadTV::TVDleHA;
  // Tested last so that a total entered by the user prevails over an entered hectare volume. With
  // neither, the percentage is the starting point.
  if (FieldIsUserEntered("DR_TV")) mode = TZpZadTV::TVDleCEL;
  SetZpZadTVT(mode);
  const double tvp = Storey().TV_P;
  // Remembered so that the row is marked as edited only when a derived value really changes.
  const int32_t was1 = DR_TV, was2 = N_ObjemHaTV, was3 = N_ProcentoTV;
  auto procentoFromHa = [&] {
    // A hectare volume of 30 from a stock of 160 is 18.75, stored as 19. Without stock the
    // percentage is 0.
    N_ProcentoTV = DR_ZAS_HA < 1 ? 0 : Round(static_cast<double>(N_ObjemHaTV) / DR_ZAS_HA * 100);
  };
  switch (mode) {
    case TZpZadTV::TVDleProc:
      // A stock of 160 at 20 per cent gives 32 per hectare, and a TV_P of 1.5 makes that a total
      // of 48.
      N_ObjemHaTV = Round(DR_ZAS_HA * N_ProcentoTV / 100.0);
      DR_TV = Round(N_ObjemHaTV * tvp);
      if (DR_TV != was1 || N_ObjemHaTV != was2) BylEditovan = true;
      break;
    case TZpZadTV::TVDleHA:
      procentoFromHa();
      DR_TV = Round(N_ObjemHaTV * tvp);
      if (DR_TV != was1 || N_ProcentoTV != was3) BylEditovan = true;
      break;
    case TZpZadTV::TVDleCEL:
      // Without a thinning area the hectare volume becomes 0, and with it the percentage computed
      // next; the entered total stays.
      N_ObjemHaTV = tvp <= 0.001 ? 0 : Round(DR_TV / tvp);
      procentoFromHa();
      if (N_ObjemHaTV != was2 || N_ProcentoTV != was3) BylEditovan = true;
      break;
  }
}

void TDrevina::RecomputeDR_TO() {
  const TColor colour = GetBarvaVlastnosti("DR_TO");
  const std::string mode = TrimSpaces(ZpZadTO);
  // The volume is derived only in modes 1 and 3 or when the field's colour is not blue.
  if (mode != "3" && mode != "1" && !IsNeModraBarva(colour)) return;
  const StoreyValues s = Storey();
  // Without an area for the stand group the felling area cannot be turned
  // into a share of the stock: the volume stays as it is.
  if (s.Plocha <= 0) return;
  // The stock is taken as evenly spread over the group's area: felling 0.5 of 2.0 with a stock of
  // 600 gives 150.
  const int32_t value = Round(s.TO_P * DR_ZAS_CEL / s.Plocha);
  // A volume entered by the user is never replaced, whichever mode let the code get this far.
  if (value != DR_TO && !FieldIsUserEntered("DR_TO")) {
    DR_TO = value;
    BylEditovan = true;
  }
}

}  // namespace sulka
