// The species row: what describes the species, its site class, increments,
// small derived values and damage texts; the storey's blank species row.

#include <charconv>
#include <cmath>
#include <string>

#include "core/base/exceptions.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/message.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/tables/skupinydrevin.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/drevinyinternal.h"
#include "forestdata/records/model/growthheld.h"
#include "forestdata/records/model/switches.h"
#include "tables/table.h"

namespace sulka {

namespace species {

// A tie goes to the even neighbour: 18.5 becomes 18 and 19.5 becomes 20. The volumes, increments
// and diameters below all pass through here, so they share one rounding rule.
int32_t Round(double x) { return static_cast<int32_t>(RoundHalfEven(x)); }

// from_chars takes no leading plus, so it is skipped first, and ptr must reach the end so that
// "12a" fails. In that case value has already been overwritten with 12, so callers must test the
// result before they use value.
bool ParseInt(std::string_view text, int32_t& value) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = first + text.size();
  if (*first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && ptr == last;
}

std::string GermanAbbreviation(TObecnyLesniPrvek* r, const std::string& code) {
  if (TrimSpaces(code).empty()) return {};
  Table* t = CodeTableOf(r, CodeTable::tb_DrevCis);
  std::string text = TrimSpaces(LookupCodeText(t, "CKOD", code, "KOD_NEM"));
  // This fallback is returned as the table gives it; only the KOD_NEM text above is trimmed.
  if (text.empty()) text = LookupCodeText(t, "CKOD", code, "POP_NEMEC");
  return text;
}

}  // namespace species

using species::CodeListsOf;
using species::CodeTableOf;
using species::Round;

// Copies the storey's values, with LT and Plocha taken from the stand group above it. Without a
// storey, or without a group, the fields concerned keep the defaults of StoreyValues, so callers
// need no null test. Each call walks the owners again, which is why methods that need several
// values take one copy.
TDrevina::StoreyValues TDrevina::Storey() {
  StoreyValues v;
  TEtaz* e = GetOwnerEtaz();
  if (!e) return v;
  v.VEK = e->VEK;
  v.ZAKM = e->ZAKM;
  v.OBMYTI = e->OBMYTI;
  v.HS = e->HS;
  v.ETAZ_PP = e->ETAZ_PP;
  v.ETAZ_PS = e->ETAZ_PS;
  v.TV_P = e->TV_P;
  v.TO_P = e->TO_P;
  if (TPorostniSkupina* s = e->GetOwnerPorostniSkupina()) {
    v.LT = s->LT;
    v.Plocha = s->Plocha;
  }
  return v;
}

// Each message has its own bit in told_, so a getter that is read again and again posts its text
// once for this row. The bit is set before posting, so a read of the same value during the post
// cannot repeat it.
void TDrevina::TellOnce(Told which, const std::string& text) {
  if (told_ & which) return;
  told_ |= which;
  PostText(this, MessageCode::ProtocolText, text);
}

// ---------------------------------------------------------------------------
// The species

std::string TDrevina::GetDR_ZKRText() {
  std::string code = TrimSpaces(drZkr_);
  // The share of dead wood first: finding the data kind walks the owners.
  if (PROC_SOUS == 100 && GetTypDat() == 6) return IsJehlicnan(code) ? "SOJ" : "SOL";
  return code;
}

// Gives -1 whenever no number can be had: no table, an empty or non-numeric NKOD, or a failing
// look-up. The code comes from GetDR_ZKRText, so a row shown as SOJ or SOL is looked up under that
// code.
int32_t TDrevina::GetDR_KOD() {
  Table* t = CodeTableOf(this, CodeTable::tb_DrevCis);
  if (!t) return -1;
  try {
    const std::string text = RemoveBlanksOrZero(LookupCodeText(t, "CKOD", GetDR_ZKRText(), "NKOD"));
    int32_t value = 0;
    return species::ParseInt(text, value) ? value : -1;
  } catch (const std::exception&) {
    // The code table could not be read: the species counts as unknown.
    return -1;
  }
}

// Without code lists nothing can be checked, so the code counts as valid instead of marking each
// row wrong.
bool TDrevina::GetDR_ZKRvPoradku() {
  if (!CodeListsOf(this)) return true;
  return IsCodeInTable(CodeTableOf(this, CodeTable::tb_DrevCis), "CKOD", GetDR_ZKRText(), true, false);
}

// Tests the stored code and not GetDR_ZKRText, so a wholly dead row keeps the class of its real
// species. GetDR_ZKRText itself relies on the same test to choose between SOJ and SOL.
bool TDrevina::GetJehlicnaty() { return IsJehlicnan(TrimSpaces(drZkr_)); }

std::string TDrevina::GetDR_NAZ() {
  const std::string code = GetDR_ZKRText();
  if (!CodeListsOf(this)) return code;
  if (code.empty()) return {};
  return LookupCodeText(CodeTableOf(this, CodeTable::tb_DrevCis), "CKOD", code, "POPIS_CS");
}

std::string TDrevina::GetNazev_nemecky() {
  const std::string code = GetDR_ZKRText();
  if (code.empty() || !CodeListsOf(this)) return {};
  return LookupCodeText(CodeTableOf(this, CodeTable::tb_DrevCis), "CKOD", code, "POP_NEMEC");
}

std::string TDrevina::GetZkratka_nebo_Nazev_nemecky() {
  if (!CodeListsOf(this)) return {};
  return species::GermanAbbreviation(this, GetDR_ZKRText());
}

// A blank code or missing code lists give 0, but a text that is empty or not a whole number raises
// EConvertError. This differs from GetDR_KOD, which answers -1, so callers must be ready for the
// exception.
int32_t TDrevina::GetCislo_SLHP() {
  const std::string code = GetDR_ZKRText();
  if (code.empty() || !CodeListsOf(this)) return 0;
  const std::string text = TrimSpaces(LookupCodeText(CodeTableOf(this, CodeTable::tb_DrevCis), "CKOD", code,
                                                     "Cislo_SLHP"));
  int32_t value = 0;
  if (!species::ParseInt(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

std::string TDrevina::GetDR_PUVOD_nazev() {
  const std::string puvod = TrimSpaces(DR_PUVOD);
  if (puvod.empty() || !CodeListsOf(this)) return {};
  return LookupCodeText(CodeTableOf(this, CodeTable::Tb_puvod), "Kod", DR_PUVOD, "POPIS");
}

std::string TDrevina::GetGEN_PUVOD_NAZEV() {
  if (!CodeListsOf(this)) return {};
  return LookupCodeText(CodeTableOf(this, CodeTable::tb_Gen_PUV), "Kod", std::to_string(GEN_PUVOD), "POPIS");
}

// Length and cut are counted in characters, not bytes, so an accented letter is never split.
std::string TDrevina::GetGEN_PUVOD_OBLAST_ZKR() {
  if (Utf8Length(GEN_PUVOD_OBLAST) < 4) return GEN_PUVOD_OBLAST;
  return Utf8Substr(GEN_PUVOD_OBLAST, 0, 3);
}

// A stored A, B or D is returned in upper case. A stored C is not passed through: it is derived
// again from the species and the storey's age, so it disappears when the age falls to the limit or
// below.
std::string TDrevina::GetGEN_KLASText() {
  const std::string upper = UpperCase(GEN_KLAS);
  if (upper == "A" || upper == "B" || upper == "D" || GEN_KLAS == "S") return upper;
  const std::string code = RemoveBlanks(drZkr_);
  int32_t limit = 60;
  for (const char* c : {"OL", "OLZ", "OLS", "BR", "BRX", "BRP", "VL", "VLC", "VLS", "VLX", "OS"})
    if (code == c) limit = 30;
  for (const char* c : {"DG", "JDO", "VJ"})
    if (code == c) limit = 40;
  // The age must exceed the limit. BR at 31 years gives "C" and at 30 nothing, while a species in
  // neither list needs 61 years.
  return Storey().VEK > limit ? "C" : "";
}

std::string TDrevina::GetGEN_KLAS_nazev() {
  const std::string klas = TrimSpaces(GetGEN_KLASText());
  if (klas.empty() || !CodeListsOf(this)) return {};
  return LookupCodeText(CodeTableOf(this, CodeTable::tb_genKl), "Kod", klas, "POPIS");
}

std::string TDrevina::GetIMISEText() {
  // Reading normalises the stored value, as the zone has always been read.
  IMISE = RemoveBlanks(IMISE);
  if (IMISE == "01") return "0/1";
  if (IMISE.empty()) return "0";
  // The record's kind is found through every owner up to the unit: asked
  // only for the zones it changes.
  if ((IMISE == "4a" || IMISE == "4b" || IMISE == "hol") && GetTypDat() == 6) return IMISE == "hol" ? "0" : "4";
  return IMISE;
}

// Undoes only the "0/1" form that GetIMISEText shows for "01". Other values are stored as given,
// and their blanks go at the next read.
void TDrevina::SetIMISEText(const std::string& value) { IMISE = RemoveBlanks(value) == "0/1" ? "01" : value; }

std::string TDrevina::GetIMISE_nazev() {
  if (!CodeListsOf(this)) return {};
  std::string kod = TrimSpaces(GetIMISEText());
  // The code list is searched by the stored form "01", so the displayed form is turned back before
  // the look-up.
  if (kod == "0/1") kod = "01";
  return LookupCodeText(CodeTableOf(this, CodeTable::tb_imise98), "Kod", kod, "POPIS");
}

// "V" is given the number 99. A blank or unreadable text gives 0, the same as a stored "0".
int32_t TDrevina::GetVYB_STRInt() {
  if (VYB_STR == "V") return 99;
  int32_t value = 0;
  return species::ParseInt(TrimSpaces(VYB_STR), value) ? value : 0;
}

// ---------------------------------------------------------------------------
// Site class

void TDrevina::SetBON_A(int32_t value) {
  // Values 1 to 9 are taken as an R class and converted to the A scale by SetBON_RVyhl. Anything
  // else is stored unchecked; BON_AvPoradku judges it later.
  if (value >= 1 && value <= 9) SetBON_RVyhl(value);
  else BON_A = value;
}

std::string TDrevina::GetBON_A_XML() { return BON_A == 0 ? std::string() : std::to_string(BON_A); }
// Goes through SetBON_A, so an imported 1 to 9 is converted as well and does not read back as the
// same text.
void TDrevina::SetBON_A_XML(const std::string& text) { SetBON_A(DigitsToInt(text)); }

// Looks the R class up with the storey's age as well as BON_A, whereas GetBON_RVyhl converts BON_A
// by species group alone. The two can therefore differ for one row. Groups from 13 up have no
// class and give 0.
int32_t TDrevina::GetBON_RComputed() {
  const int group = GetDrevinaSkupina(drZkr_);
  if (group >= 13) return 0;
  return LookupBonitaR2(drZkr_, Storey().VEK, BON_A);
}

std::string TDrevina::GetBON_R_XML() {
  const int32_t r = GetBON_RComputed();
  return r == 0 ? std::string() : std::to_string(r);
}
void TDrevina::SetBON_R_XML(const std::string& text) { BON_R = DigitsToInt(text); }

int32_t TDrevina::GetBON_RVyhl() {
  const int group = GetDrevinaSkupina(drZkr_);
  // BonitaAToR is asked only for groups below 13, BON_A from 10 to 50 and codes of at most four
  // characters; other rows read 0.
  if (group >= 13 || BON_A > 50 || BON_A < 10 || Utf8Length(drZkr_) > 4) return 0;
  return Round(BonitaAToR(group, BON_A));
}

void TDrevina::SetBON_RVyhl(int32_t value) {
  if (value < 0 || value > 9 || Utf8Length(drZkr_) >= 5) {
    BON_A = 0;
    return;
  }
  BON_A = Round(BonitaRToA(GetDrevinaSkupina(drZkr_), value));
}

// The distance is required by ComputeBonitaA but dropped here. GetVyskaAVekVPoradku makes the same
// call and uses only the distance.
int32_t TDrevina::GetBON_AVypoctena() {
  double distance = 0;
  return ComputeBonitaA(drZkr_, Storey().VEK, VYSKA, distance);
}

bool TDrevina::GetVyskaAVekVPoradku() {
  // Where no curve answers (groups 13 and 14, storeys of 15 years or less)
  // nothing contradicts the height: the distance starts beyond the limit
  // so that an unwritten distance never decides, and such rows read true.
  const int group = GetDrevinaSkupina(drZkr_);
  const TDrevina::StoreyValues s = Storey();
  if (group >= 13 || s.VEK <= 15) return true;
  double distance = 1e20;
  ComputeBonitaA(drZkr_, s.VEK, VYSKA, distance);
  return distance < 2;
}

// A valid BON_A is even and lies within its group's range, both ends included. Groups 13 and 14
// have no site class, so there only 0 is valid: 24 fails for them, and 25 fails for every group.
bool TDrevina::BON_AvPoradku() {
  if (BON_A % 2 != 0) return false;
  int group = GetDrevinaSkupina(drZkr_);
  if (group == 14) group = 13;
  if (group == 13) return BON_A == 0;
  const BonitaARozsah r = GetBonitaARozsah(group);
  return BON_A >= r.Low && BON_A <= r.High;
}

// ---------------------------------------------------------------------------
// Increments and small derived values

namespace {
// The look-ups held, per thread: a pass runs on one.
thread_local GrowthTablesHeld::Found* heldGrowth = nullptr;

RustTabPrirusty LookUpGrowth(Table& t, const std::string& code, int32_t vek, int32_t obmyti, int32_t bonA,
                             bool underBark) {
  try {
    // The site class goes before the rotation here, the reverse of this function's own parameters.
    // Both are int32_t, so the compiler would not notice a swap.
    return LookupRustTab(t, code, vek, bonA, obmyti, underBark);
  } catch (const std::exception&) {
    // A growth table that is missing or laid out otherwise gives no
    // tabulated increment: the increments count as 0 rather than failing
    // the drevina (its row would not be written). Opening the code lists
    // has already told the user which of them could not be opened.
    return {};
  }
}

// Answers from the cheapest source first: the last question of the hold, then its map, then the
// table itself. Without a hold each call searches the table and nothing is kept.
RustTabPrirusty GrowthTableOf(TDrevina* d, const std::string& code, int32_t vek, int32_t obmyti, int32_t bonA) {
  GrowthTablesHeld::Found* held = heldGrowth;
  // Read on every call and made part of the key, so switching the setting during a hold cannot
  // return increments of the other kind.
  const bool underBark = ObjemyBezKury();
  auto answer = [](const GrowthTablesHeld::Increments& i) {
    RustTabPrirusty out;
    out.BeznyPrir = i.current;
    out.PrumPrirHlavni = i.meanMain;
    out.PrumPrirCelkovy = i.meanTotal;
    return out;
  };
  // The row's table cannot have changed while the hold lives.
  if (held && held->lastRow == d && held->lastCode == code && held->lastAge == vek && held->lastRotation == obmyti &&
      held->lastSite == bonA && held->lastUnderBark == underBark)
    return answer(held->last);
  Table* t = CodeTableOf(d, CodeTable::Tb_RustTab);
  if (!t) return {};
  if (!held) return LookUpGrowth(*t, code, vek, obmyti, bonA, underBark);
  GrowthTablesHeld::Key key{t, code, vek, obmyti, bonA, underBark};
  auto at = held->byKey.find(key);
  if (at == held->byKey.end()) {
    const RustTabPrirusty p = LookUpGrowth(*t, code, vek, obmyti, bonA, underBark);
    // A failed look-up arrives here as zeros and is stored like any other, so a broken table is
    // not searched again for the same key.
    at = held->byKey
             .emplace(std::move(key), GrowthTablesHeld::Increments{p.BeznyPrir, p.PrumPrirHlavni, p.PrumPrirCelkovy})
             .first;
  }
  // The row pointer is only compared, never followed. The code, age, rotation and site class are
  // remembered with it, so a row edited during the hold misses the shortcut and is looked up anew.
  held->lastRow = d;
  held->lastCode = code;
  held->lastAge = vek;
  held->lastRotation = obmyti;
  held->lastSite = bonA;
  held->lastUnderBark = underBark;
  held->last = at->second;
  return answer(at->second);
}
}  // namespace

GrowthTablesHeld::GrowthTablesHeld() : outer_(heldGrowth) { heldGrowth = &found_; }
// Gives the thread back to the enclosing hold, or to none. Holds must therefore end in reverse
// order of their start and on the thread that made them, otherwise heldGrowth would point at a
// destroyed hold.
GrowthTablesHeld::~GrowthTablesHeld() { heldGrowth = outer_; }

int32_t TDrevina::GetBeznyPrirTab() {
  const StoreyValues s = Storey();
  return GrowthTableOf(this, drZkr_, s.VEK, s.OBMYTI, BON_A).BeznyPrir;
}

int32_t TDrevina::GetPMPTab() {
  const StoreyValues s = Storey();
  return GrowthTableOf(this, drZkr_, s.VEK, s.OBMYTI, BON_A).PrumPrirHlavni;
}

int32_t TDrevina::GetCPPTab() {
  const StoreyValues s = Storey();
  return GrowthTableOf(this, drZkr_, s.VEK, s.OBMYTI, BON_A).PrumPrirCelkovy;
}

// The storey's area reduced by stocking in tenths and by the species' share in percent. ZAKM 8,
// ETAZ_PP 2.5 and ZAST 60 give 0.8 * 2.5 * 0.6 = 1.2.
double TDrevina::GetRedukovanaPlocha() {
  const StoreyValues s = Storey();
  return s.ZAKM / 10.0 * s.ETAZ_PP * ZAST / 100.0;
}

// A tabulated 7 on a reduced area of 1.2 gives 8.4, so 8. A row without stock has no current
// increment, while the two mean increments below are computed without that test.
int32_t TDrevina::GetBeznyPrirSkut() {
  if (GetDR_ZAS_CELV() <= 0) return 0;
  return Round(GetBeznyPrirTab() * GetRedukovanaPlocha());
}

int32_t TDrevina::GetPMPSkut() { return Round(GetPMPTab() * GetRedukovanaPlocha()); }
int32_t TDrevina::GetCPPSkut() { return Round(GetCPPTab() * GetRedukovanaPlocha()); }

// A positive stored value wins over the computed one. The result is held to three digits: 1000 and
// more read as 999 every time, but the user is told once for the row.
int32_t TDrevina::GetDR_CBPValue() {
  const int32_t cbp = DR_CBP > 0 ? DR_CBP : GetBeznyPrirSkut();
  if (cbp < 1000) return cbp;
  TellOnce(kToldCBP, "Ve dřevině " + GetCeleOznaceni() + " příliš velký CBP.");
  return 999;
}

double TDrevina::GetStihlKoef() const { return TLOUSTKA <= 0 ? 1.0 : static_cast<double>(VYSKA) / TLOUSTKA; }

// The mean diameter of the thinned trees grows with the share taken, from 0.7 of TLOUSTKA towards
// the whole of it. 50 out of 200 with TLOUSTKA 24 gives (0.25 * 0.3 + 0.7) * 24 = 18.6, so 19. No
// thinning gives 0, not 0.7 of the diameter.
int32_t TDrevina::GetPrumerTloustTV() {
  const int32_t zas = GetDR_ZAS_CELV();
  const int32_t tv = GetDR_TVV();
  if (zas == 0 || tv == 0) return 0;
  return Round((static_cast<double>(tv) / zas * 0.3 + 0.7) * TLOUSTKA);
}

int32_t TDrevina::GetPrumerTloustTVzeSpoctenehoProcentaTV() {
  if (GetDR_ZAS_CELV() == 0) return 0;
  const int32_t proc = GetSpocteneN_ProcentoTV();
  if (proc == 0) return 0;
  return Round((proc / 100.0 * 0.3 + 0.7) * TLOUSTKA);
}

int32_t TDrevina::GetOBJ_SOUS() { return Round(GetDR_ZAS_CELV() * PROC_SOUS / 100.0); }

// Only the whole percentage is stored, so the volume may not read back exactly: 100 out of 300 is
// kept as 33 percent and reads as 99. Without stock the share becomes 0.
void TDrevina::SetOBJ_SOUS(int32_t value) {
  const int32_t zas = GetDR_ZAS_CELV();
  PROC_SOUS = zas == 0 ? 0 : Round(static_cast<double>(value) / zas * 100);
}

namespace {
std::string TwoDecimalsWithDot(double value) {
  std::string text = FloatToStrWidth(0, 2, value);
  // The number may be formatted with a decimal comma, while the XML texts need a point.
  for (char& c : text)
    if (c == ',') c = '.';
  return text;
}
}  // namespace

std::string TDrevina::GetHMOT_XML() { return TwoDecimalsWithDot(GetHMOT()); }

std::string TDrevina::GetPLOCHA_DREVINY_XML() const {
  // Rounding to hundredths first settles ties to the even side before formatting: 0.125 is written
  // as 0.12.
  return TwoDecimalsWithDot(RoundHalfEven(PLOCHA_DREVINY * 100) / 100.0);
}

void TDrevina::SetPLOCHA_DREVINY_XML(const std::string& text) { PLOCHA_DREVINY = StrToFloatOrZero(text); }

bool TDrevina::GetMamodrouBarvuVZasobach() {
  for (const char* name : {"ZAST", "DR_ZAS_CEL", "DR_ZAS_HA", "POCET_KMENU", "VYCETNI_ZAKLADNA"})
    if (FieldIsUserEntered(name)) return true;
  return false;
}

bool TDrevina::GetMamodrouBarvuVProbirkach() {
  // The thinning counterpart of the stock test: whether the user entered
  // any of the thinning values.
  for (const char* name : {"DR_TV", "N_ProcentoTV", "N_ObjemHaTV"})
    if (FieldIsUserEntered(name)) return true;
  return false;
}

std::string TDrevina::GetPoskozeni_Slovne_Prelamane() {
  // A row whose damage collection does not exist yet gives an empty text. The "@$&" between the
  // items is the mark a reader splits on, so it must stay the same in both damage texts.
  const TPoskozeniMN* rows = PoskozeniMNOrNull();
  return rows ? rows->JoinPropertyValues("POSKOZ_Slovne", "@$&") : std::string();
}

std::string TDrevina::GetPoskozeni_Ciselne_Prelamane() {
  const TPoskozeniMN* rows = PoskozeniMNOrNull();
  return rows ? rows->JoinPropertyValues("POSKOZ_ciselne", "@$&") : std::string();
}

// Each species row falls on one side of the conifer test, so the sums for true and false together
// make up the whole thinning or felling volume.
int32_t TDrevinaMN::SumTezby(bool thinning, bool conifer) const {
  int32_t sum = 0;
  for (TElement* e : Children()) {
    auto* d = e ? e->As<TDrevina>() : nullptr;
    if (!d || d->GetJehlicnaty() != conifer) continue;
    sum += thinning ? d->GetDR_TVV() : d->GetDR_TOV();
  }
  return sum;
}

// ---------------------------------------------------------------------------
// The storey's blank species row

void TEtaz::AddEmptyDrevina() {
  TDrevinaMN* rows = GetDrevinaMN();
  // The call below either adds a blank row or makes an existing one current. Only the unchanged
  // count tells the second case, in which the row must not be filled in again.
  const int before = rows->GetCount();
  rows->SetNovyNeboAktualniPrvek("   ");
  if (rows->GetCount() == before) {
    BeepAndShowMessage("Prázdný dřevinný řádek existuje. Zobrazuji existujicí dřevinný řádek.");
    return;
  }
  TDrevina* d = rows->GetAktualni();
  if (!d) return;
  d->SetDR_ZKR("   ");
  d->Vazba = RId;
  if (!NabizetZast100()) return;
  int32_t sum = 0;
  for (TElement* e : rows->Children())
    if (auto* r = e ? e->As<TDrevina>() : nullptr) sum += r->ZAST;
  // Proposes the share still missing to 100: rows of 60 and 30 leave 10 for the new one. The sum
  // runs over the new row too, so this relies on its ZAST still being 0.
  d->ZAST = 100 - sum;
  d->CreateVlastnostiMN();
  d->SetBarvaVlastnosti("ZAST", kClAqua);
}

}  // namespace sulka
