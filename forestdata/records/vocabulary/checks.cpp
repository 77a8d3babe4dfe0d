// The vocabulary's checks: getters that test codes, designations and the
// colours of the stock fields for the data-entry rules' conditions, and the
// actions that only warn or that ask before they change anything.
//
// Getters run for every condition and every repaint of a grid: they follow
// the current path without adding records, never open a box (whatever the
// records they read would report goes to the protocol, once per record), and
// a level the path does not reach answers as a new blank record would.
// An action shows its one message, or asks before it changes anything; an
// action that needs a record the path lacks says so and adds none.

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/classinfo.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/recordhelpers.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/vocabulary/registration_parts.h"
#include "platform/questions.h"
#include "platform/ui.h"

namespace sulka {

namespace {

using records::AsRecord;

constexpr PathMode kCheckRead = PathMode::Read;

TLHCPrezCele& Self(const TElement& e) { return const_cast<TLHCPrezCele&>(static_cast<const TLHCPrezCele&>(e)); }

// --- reading without boxes -------------------------------------------------------

// What the records a getter reads would tell the user goes to the protocol
// instead, once per record: a grid asks on every repaint.
void TellProtocolOnce(TElement* about, const std::string& text) {
  static std::mutex mutex;
  static std::unordered_set<std::string> told;
  if (!about) return;
  const std::string key = std::to_string(HandleOf(about)) + '\n' + text;
  {
    std::lock_guard lock(mutex);
    // Handles are never reused, so an old key only costs memory: forget
    // them all now and then.
    if (told.size() > 4096) told.clear();
    if (!told.insert(key).second) return;
  }
  PostText(about, MessageCode::ProtocolText, text);
}

class QuietRead {
 public:
  explicit QuietRead(TElement* about) : about_(about) {}
  QuietRead(const QuietRead&) = delete;
  QuietRead& operator=(const QuietRead&) = delete;
  ~QuietRead() {
    for (const ReportItem& item : scope_.Take()) TellProtocolOnce(about_, item.text);
  }

 private:
  ReportScope scope_;
  TElement* about_;
};

// A published property of the record read by name; empty text, 0 or false
// when the record's class does not publish it.
std::string TextOf(TObecnyLesniPrvek* r, std::string_view name) {
  const PropInfo* p = r->ClassType().FindProp(name);
  if (!p || !p->GetStr) return {};
  QuietRead quiet(r);
  return p->GetStr(*r);
}
int32_t OrdOf(TObecnyLesniPrvek* r, std::string_view name) {
  const PropInfo* p = r->ClassType().FindProp(name);
  if (!p || !p->GetOrd) return 0;
  QuietRead quiet(r);
  return p->GetOrd(*r);
}

// The standard test of a code: its text is there and is no marker of a code
// the code list lacks.
bool TextNamesKnownCode(const std::string& text) { return !text.empty() && text[0] != '*'; }

// Colour code of a field; -1 for a record without a property list (and for
// no record at all). Read without the test that reports odd colours.
int32_t ColourCode(TObecnyLesniPrvek* r, std::string_view field) {
  return r ? BarvaToCislo(r->GetBarvaVlastnosti(field)) : -1;
}
bool UserEntered(TObecnyLesniPrvek* r, std::string_view field) {
  return r && r->GetVlastnostiMN() && r->GetBarvaVlastnosti(field) == kClAqua;
}

// The collection's current element, else its first, which becomes current;
// nil for an empty collection (nothing is added).
template <class T>
T* CurrentOrFirst(TLesniMnozina* m) {
  if (!m || m->GetCount() == 0) return nullptr;
  if (!m->GetAktualniPrvek()) m->SetAktualniPrvek(m->GetElement(0));
  return AsRecord<T>(m->GetAktualniPrvek());
}

// The storey's species row the checks work on: the current one, else the
// first; nil without a storey or without rows.
TDrevina* SpeciesRowOf(TEtaz* e) { return e ? CurrentOrFirst<TDrevina>(e->GetDrevinaMN()) : nullptr; }


// --- the rules the checks share ----------------------------------------------------------

// A clearing's designation begins with a blank and 0: its age is 0, and any
// other storey's age is above 0.
bool HolinaAndAgeAgree(const std::string& etaz, int32_t vek) {
  const bool clearing = etaz.size() >= 2 && etaz[0] == ' ' && etaz[1] == '0';
  return clearing ? vek == 0 : vek > 0;
}
// Stocking and age are both 0 or both not.
bool AgeAndStockingAgree(int32_t vek, int32_t zakm) { return (zakm != 0 && vek > 0) || (zakm == 0 && vek == 0); }

// The field through which the storey's stock-entry method enters the stock;
// empty for a method that names none.
std::string_view StockFieldOfMethod(int32_t method) {
  switch (method) {
    case 1: return "DR_ZAS_CEL";
    case 2:
    case 6: return "DR_ZAS_HA";
    case 3: return "VYCETNI_ZAKLADNA";
    case 4: return "ZAST";
    case 5: return "POCET_KMENU";
    default: return {};
  }
}

// The stock fields that must not be user-entered beside the row's entry mode.
std::vector<std::string_view> StockFieldsInConflictWith(TZpZadZas mode) {
  switch (mode) {
    case TZpZadZas::dleVsHA: return {"ZAST", "DR_ZAS_CEL", "POCET_KMENU", "VYCETNI_ZAKLADNA"};
    case TZpZadZas::dleVsCel: return {"POCET_KMENU", "ZAST", "DR_ZAS_HA", "VYCETNI_ZAKLADNA"};
    case TZpZadZas::DleKmenu:
    case TZpZadZas::DleKrZak: return {"DR_ZAS_CEL", "ZAST", "DR_ZAS_HA", "VYCETNI_ZAKLADNA"};
    case TZpZadZas::dleZast:
    case TZpZadZas::dleZastVolne: return {"DR_ZAS_HA", "DR_ZAS_CEL", "POCET_KMENU", "VYCETNI_ZAKLADNA"};
    case TZpZadZas::dleNevim: return {};
  }
  return {};
}

// Messages of the warnings.
constexpr std::string_view kMsgCiselnik = "Hodnota není v číselníku!";
constexpr std::string_view kMsgOznSkupiny = "Označení porostní skupiny není správné!";
constexpr std::string_view kMsgOznEtaze = "Označení etáže není správné!";
constexpr std::string_view kMsgLT = "Lesní typ není vyplněn správně!";
constexpr std::string_view kMsgHolinaAVek0 =
    "Věk je roven 0 a etáž neni označena jako holina, nebo věk není roven 0 a etáž je označena jako holina.";
constexpr std::string_view kMsgZakmAVek0 = "Pokud je věk je roven 0 a musí být zakmenění rovno 0, a naopak.";
constexpr std::string_view kMsgZakmVetsi = "Zakmenění příliš vysoké.";
constexpr std::string_view kMsgDR_ZKR = "Zkratka dřeviny je chybně.";
constexpr std::string_view kMsgZnovuDR_ZKR = "Zkratka dřeviny je chybně. Zadej ji znovu.";
constexpr std::string_view kMsgProcentaZalesneni = "Plocha zalesnění není rovna součtu plochy dřevin zalesnění.";
constexpr std::string_view kMsgStihlKoef = "Výška neodpovídá tloušťce.";
constexpr std::string_view kMsgVyskaAVek = "Výška neodpovídá věku.";
constexpr std::string_view kMsgEtazVyplnena = "Etáž vyplněna.";
constexpr std::string_view kMsgMZDNesmiByt = "MZD nesmí být vyplněno.";
constexpr std::string_view kMsgMZDzeZales = "Navržené dřeviny k zalesnění nedosahují procenta MZD.";
constexpr std::string_view kMsgBonitaChybne = "Absolutni bonita je chybně.";

std::string StockConflictMessage(const std::string& code) {
  return "Zásoba u dřeviny " + code +
         " je zadána dvěma konfliktními způsoby. Změn tlačítkem $ modrou barvu jednoho z políček.";
}
std::string TwiceInStoreyMessage(const std::string& code) {
  return "Etáž obsahuje dvakrát dřevinu \"" + code + "\".";
}


// --- code checks -------------------------------------------------------------------

enum class Where : uint8_t { Stand, StandGroup, Storey, Species, Unstocked, OtherLand, OtherArea };
enum class How : uint8_t {
  Standard,     // the text names a known code
  EmptyIsFine,  // the same, or the text is empty
  OwnTest,      // the record's own Boolean test
  SpecialStatus,
  Emission,
  Damage,
};

struct CodeCheck {
  std::string_view getter;
  Where where;
  std::string_view property;  // the text tested, or the record's own test
  How how;
};

constexpr CodeCheck kCodeChecks[] = {
    {"CisMAJ_KODvPoradku", Where::Stand, "MAJ_NAZ", How::Standard},
    {"CisMAJ_DRUHvPoradku", Where::Stand, "MAJ_DR_NAZ", How::Standard},
    {"CisPAS_OHRvPoradku", Where::Stand, "PAS_OHR_nazev", How::Standard},
    {"CisOLHvPoradku", Where::Stand, "OLH_nazev", How::Standard},
    {"CisLES_OBLvPoradku", Where::Stand, "LES_OBL_nazev", How::Standard},
    {"CisSDR_PORvPoradku", Where::Stand, "SDR_POR_nazev", How::Standard},
    {"CisDRUH_POZvPoradku", Where::Stand, "DRUH_POZ_nazev", How::Standard},
    {"CisORG_UROVEN1vPoradku", Where::Stand, "ORG_UROVEN1_nazev", How::Standard},
    {"CisORG_UROVEN2vPoradku", Where::Stand, "ORG_UROVEN2_nazev", How::Standard},
    {"CisZVL_STATUTvPoradku", Where::Stand, "ZVL_STATUT_nazev", How::SpecialStatus},
    {"CisLES_URADvPoradku", Where::StandGroup, "LES_URAD_Nazev", How::Standard},
    {"CisKU_KODvPoradku", Where::StandGroup, "NazevKatastru", How::Standard},
    {"CisKVAL_PvPoradku", Where::StandGroup, "KVAL_P_nazev", How::Standard},
    {"CisTER_TYPvPoradku", Where::StandGroup, "TER_TYP_Nazev", How::Standard},
    {"CisPLT_PSKvPoradku", Where::StandGroup, "PLT_nazev", How::Standard},
    {"CisHOSP_ZPvPoradku", Where::StandGroup, "HOSP_ZP_Nazev", How::Standard},
    {"CisDANvPoradku", Where::StandGroup, "DAN_Nazev", How::Standard},
    {"CisPOT_VLASTvPoradku", Where::StandGroup, "POT_VLAST_Nazev", How::Standard},
    {"CisPLT_BZLvPoradku", Where::Unstocked, "PLT_nazev", How::Standard},
    {"CisBZL_DRUHvPoradku", Where::Unstocked, "BZL_DRUHVPoradku", How::OwnTest},
    {"CisJP_DRUHvPoradku", Where::OtherLand, "JP_DRUHVPoradku", How::OwnTest},
    {"CisOP_DRUHvPoradku", Where::OtherArea, "OP_DRUHVPoradku", How::OwnTest},
    {"CisHSvPoradku", Where::Storey, "HS_nazev", How::EmptyIsFine},
    {"CisM_Z_ZASOBYvPoradku", Where::Storey, "M_Z_ZASOBY_nazev", How::Standard},
    {"CisPRO_NALvPoradku", Where::Storey, "PRO_NAL_nazev", How::Standard},
    {"CisTV_NALvPoradku", Where::Storey, "TV_NAL_nazev", How::Standard},
    {"CisTO_NALvPoradku", Where::Storey, "TO_NAL_nazev", How::Standard},
    {"CisZAL_DRUHvPoradku", Where::Storey, "ZAL_DRUH_nazev", How::Standard},
    {"CisTO_ZPUSOBvPoradku", Where::Storey, "TO_ZPUSOB_nazev", How::Standard},
    {"CisTO_DUVOD_nazevvPoradku", Where::Storey, "TO_DUVOD_nazev", How::Standard},
    {"CisHOSP_TVvPoradku", Where::Storey, "HOSP_TV_nazev", How::Standard},
    {"CisIMISEvPoradku", Where::Species, "IMISE_nazev", How::Emission},
    {"CisPOSKOZ_DvPoradku", Where::Species, "POSKOZ_D_nazev", How::Damage},
};

TObecnyLesniPrvek* RecordOf(TLHCPrezCele& v, Where where) {
  switch (where) {
    case Where::Stand: return v.Porost(kCheckRead);
    case Where::StandGroup: return v.PorostniSkupina(kCheckRead);
    case Where::Storey: return v.Etaz(kCheckRead);
    case Where::Species: return SpeciesRowOf(v.Etaz(kCheckRead));
    case Where::Unstocked: return v.Bezlesi(kCheckRead);
    case Where::OtherLand: return v.JinyPozemek(kCheckRead);
    case Where::OtherArea: return v.Ostatni(kCheckRead);
  }
  return nullptr;
}

// A level the path does not reach answers as a blank record would: its
// codes are empty, so only the checks that accept an empty code pass.
bool BlankRecordPasses(How how) {
  return how == How::EmptyIsFine || how == How::SpecialStatus || how == How::Emission || how == How::Damage;
}

bool RunCodeCheck(const CodeCheck& c, TLHCPrezCele& v) {
  TObecnyLesniPrvek* r = RecordOf(v, c.where);
  if (!r) return BlankRecordPasses(c.how);
  switch (c.how) {
    case How::Standard: return TextNamesKnownCode(TextOf(r, c.property));
    case How::EmptyIsFine: {
      const std::string text = TextOf(r, c.property);
      return text.empty() || text[0] != '*';
    }
    case How::OwnTest: return OrdOf(r, c.property) != 0;
    case How::SpecialStatus: {
      auto* stand = static_cast<TPorost*>(r);
      auto* status = AsRecord<TZvlSt>(stand->GetZvlStMN()->GetAktualniPrvekKdyzJe());
      if (!status || TrimSpaces(status->GetZVL_STATUT()).empty()) return true;
      return TextNamesKnownCode(TextOf(status, c.property));
    }
    case How::Emission:
      if (RemoveBlanks(TextOf(r, "IMISE")).empty()) return true;
      return TextNamesKnownCode(TextOf(r, c.property));
    case How::Damage: {
      auto* row = static_cast<TDrevina*>(r);
      TPoskozeniMN* rows = row->PoskozeniMNOrNull();
      auto* damage = rows ? AsRecord<TPoskozeni>(rows->GetAktualniPrvekKdyzJe()) : nullptr;
      if (!damage || damage->GetPOSKOZ_D() == 0) return true;
      return TextNamesKnownCode(TextOf(damage, c.property));
    }
  }
  return false;
}

template <size_t I>
int32_t CodeCheckGetter(const TElement& e) {
  return RunCodeCheck(kCodeChecks[I], Self(e)) ? 1 : 0;
}

template <size_t... I>
void RegisterCodeChecks(VocabularyBuilder& b, std::index_sequence<I...>) {
  ((b.Integer<nullptr>(kCodeChecks[I].getter).Never().GetOrd = &CodeCheckGetter<I>), ...);
}

// --- designation and consistency tests ----------------------------------------------

int32_t OznSkupinyvPoradku(const TElement& e) {
  TPorostniSkupina* s = Self(e).PorostniSkupina(kCheckRead);
  return s && IsOznaceniList(s->GetPSK()) ? 1 : 0;
}
int32_t OznEtazevPoradku(const TElement& e) {
  TEtaz* et = Self(e).Etaz(kCheckRead);
  return et && IsOznaceni3(et->GetETAZ()) ? 1 : 0;
}
int32_t LTvPoradku(const TElement& e) {
  TPorostniSkupina* s = Self(e).PorostniSkupina(kCheckRead);
  return s && IsLesTypCode(s->LT) ? 1 : 0;
}
int32_t HolinaAVek0vPoradku(const TElement& e) {
  TEtaz* et = Self(e).Etaz(kCheckRead);
  if (!et) return 0;
  return HolinaAndAgeAgree(et->GetETAZ(), et->VEK) ? 1 : 0;
}
int32_t Vek0aZakmvPoradku(const TElement& e) {
  TEtaz* et = Self(e).Etaz(kCheckRead);
  return AgeAndStockingAgree(et ? et->VEK : 0, et ? et->ZAKM : 0) ? 1 : 0;
}
int32_t JeToHolina(const TElement& e) {
  TEtaz* et = Self(e).Etaz(kCheckRead);
  if (!et) return 1;
  return et->VEK == 0 && et->GetDrevinaMN()->GetCount() == 0 ? 1 : 0;
}
int32_t MusiBytMZDi(const TElement& e) {
  TEtaz* et = Self(e).Etaz(kCheckRead);
  return et && OrdOf(et, "MusiBytMZD") != 0 ? 1 : 0;
}
int32_t MusiBytDTOi(const TElement& e) {
  TEtaz* et = Self(e).Etaz(kCheckRead);
  return et && OrdOf(et, "MusiBytDTO") != 0 && OrdOf(et, "HS_JdeDoSestavDTO") != 0 ? 1 : 0;
}
int32_t BON_AvPoradku(const TElement& e) {
  TDrevina* d = SpeciesRowOf(Self(e).Etaz(kCheckRead));
  // A blank row: no species, site class 0, which is in order.
  if (!d) return 1;
  QuietRead quiet(d);
  return d->BON_AvPoradku() ? 1 : 0;
}
int32_t DR_ZKRvPoradku(const TElement& e) {
  TEtaz* et = Self(e).Etaz(kCheckRead);
  if (!et) return 1;
  TDrevinaMN* rows = et->GetDrevinaMN();
  if (rows->GetCount() == 0) return 1;
  if (rows->GetCount() == 1) {
    auto* only = AsRecord<TDrevina>(rows->GetElement(0));
    if (only && RemoveBlanks(only->GetDR_ZKR()).empty()) return 1;
  }
  TDrevina* d = SpeciesRowOf(et);
  if (!d) return 1;
  QuietRead quiet(d);
  return d->GetDR_ZKRvPoradku() ? 1 : 0;
}
int32_t ZAL_DRvPoradku(const TElement& e) {
  TEtaz* et = Self(e).Etaz(kCheckRead);
  if (!et) return 1;
  TZalesneniMN* rows = et->ZalesneniMNOrNull();
  if (!rows || rows->GetCount() == 0) return 1;
  if (rows->GetCount() == 1) {
    auto* only = AsRecord<TZalesneni>(rows->GetElement(0));
    if (only && RemoveBlanks(only->GetZAL_DR()).empty()) return 1;
  }
  auto* z = CurrentOrFirst<TZalesneni>(rows);
  if (!z) return 1;
  QuietRead quiet(z);
  return z->GetZAL_DRvPoradku() ? 1 : 0;
}
int32_t VyskaAVekVPoradku(const TElement& e) {
  TDrevina* d = SpeciesRowOf(Self(e).Etaz(kCheckRead));
  if (!d) return 1;
  QuietRead quiet(d);
  return d->GetVyskaAVekVPoradku() ? 1 : 0;
}
int32_t PosledniDrevina(const TElement& e) {
  TEtaz* et = Self(e).Etaz(kCheckRead);
  if (!et) return 0;
  TDrevinaMN* rows = et->GetDrevinaMN();
  return rows->GetPocetPrvku() == rows->GetPoradiAktualnihoPrvku() + 1 ? 1 : 0;
}

// --- values ---------------------------------------------------------------------------

long double StihlKoef(const TElement& e) {
  TDrevina* d = SpeciesRowOf(Self(e).Etaz(kCheckRead));
  // A blank row has no diameter, and its slenderness is then 1.
  return d ? d->GetStihlKoef() : 1.0;
}

template <const std::string_view& Field>
int32_t SpeciesColour(const TElement& e) {
  return ColourCode(SpeciesRowOf(Self(e).Etaz(kCheckRead)), Field);
}
constexpr std::string_view kZAST = "ZAST";
constexpr std::string_view kDR_ZAS_HA = "DR_ZAS_HA";
constexpr std::string_view kDR_ZAS_CEL = "DR_ZAS_CEL";
constexpr std::string_view kPOCET_KMENU = "POCET_KMENU";
constexpr std::string_view kVYCETNI_ZAKLADNA = "VYCETNI_ZAKLADNA";
constexpr std::string_view kBON_A = "BON_A";

std::vector<TDrevina*> CheckSpeciesRows(TEtaz* et) {
  std::vector<TDrevina*> rows;
  TDrevinaMN* m = et->GetDrevinaMN();
  for (int i = 0; i < m->GetCount(); ++i)
    if (auto* d = AsRecord<TDrevina>(m->GetElement(i))) rows.push_back(d);
  return rows;
}

int32_t SediBarvaZasob_a_M_Z_ZASOBY(const TElement& e) {
  TEtaz* et = Self(e).Etaz(kCheckRead);
  if (!et) return 1;
  const std::string_view field = StockFieldOfMethod(et->M_Z_ZASOBY);
  if (field.empty()) return 1;
  for (TDrevina* d : CheckSpeciesRows(et))
    if (ColourCode(d, field) != 5) return 0;
  return 1;
}

int32_t PredchZadZasob(const TElement& e) {
  TEtaz* et = Self(e).Etaz(kCheckRead);
  TDrevina* d = SpeciesRowOf(et);
  if (!d) return 0;
  TDrevinaMN* m = et->GetDrevinaMN();
  int at = -1;
  for (int i = 0; i < m->GetCount(); ++i)
    if (m->GetElement(i) == d) at = i;
  if (at <= 0) return 0;
  auto* q = AsRecord<TDrevina>(m->GetElement(at - 1));
  if (!q || UserEntered(q, "ZAST")) return 0;
  if (UserEntered(q, "DR_ZAS_HA")) return 1;
  if (UserEntered(q, "DR_ZAS_CEL")) return 2;
  if (UserEntered(q, "POCET_KMENU")) return 3;
  if (UserEntered(q, "VYCETNI_ZAKLADNA")) return 4;
  return 0;
}

bool StockConflict(TDrevina* d) {
  // Without a property list nothing is user-entered, whatever the stored
  // entry mode says, so there is nothing to conflict. The stored mode text
  // is not touched: reading a condition changes no record.
  if (!d || !d->GetVlastnostiMN()) return false;
  for (std::string_view field : StockFieldsInConflictWith(d->GetZpZadZasT()))
    if (UserEntered(d, field)) return true;
  return false;
}

int32_t KonfliktBarevVZasobach(const TElement& e) {
  return StockConflict(SpeciesRowOf(Self(e).Etaz(kCheckRead))) ? 1 : 0;
}

// --- actions ----------------------------------------------------------------------------


constexpr std::string_view kNejdrivEtaz = "Napřed přidej etáž";
constexpr std::string_view kNejdrivDrevinu = "Napřed přidej dřevinu";

template <const std::string_view& Text>
void WarningAction(TLHCPrezCele&) {
  BeepAndShowMessage(Text);
}

void OzviSeNaBON_AvPoradku(TLHCPrezCele& v) {
  TDrevina* d = SpeciesRowOf(v.Etaz(kCheckRead));
  if (!d) return;
  if (!d->BON_AvPoradku()) BeepAndShowMessage(kMsgBonitaChybne);
}

void OzviSeNaKonfliktBarev(TLHCPrezCele& v) {
  TDrevina* d = SpeciesRowOf(v.Etaz(kCheckRead));
  if (!d) {
    BeepAndShowMessage(kNejdrivDrevinu);
    return;
  }
  BeepAndShowMessage(StockConflictMessage(d->GetDR_ZKRText()));
}

void OzviSeNaStejnouDR_ZKR(TLHCPrezCele& v) {
  TEtaz* et = v.Etaz(kCheckRead);
  TDrevina* d = SpeciesRowOf(et);
  if (!d) return;
  const std::string code = d->GetDR_ZKRText();
  int same = 0;
  for (TDrevina* r : CheckSpeciesRows(et))
    if (r->GetDR_ZKRText() == code) ++same;
  if (same > 1) BeepAndShowMessage(TwiceInStoreyMessage(code));
}

// A yes/no question of the rule actions.
bool AskDotaz(std::string line1, std::string line2 = {}) {
  TdotazF1 q;
  q.Caption = "Dotaz";
  q.Line1 = std::move(line1);
  q.Line2 = std::move(line2);
  q.ShowModal();
  return q.Answer;
}

// Whether the storey has an intervention the question would clear.
bool HasIntervention(TEtaz* et) {
  const bool none = et->TV_P < 0.001 && et->GetEtaz_TV() == 0 && et->TO_P < 0.001 && TrimSpaces(et->TO_NAL).empty() &&
                    TrimSpaces(et->TO_ZPUSOB).empty() && TrimSpaces(et->TO_DUVOD).empty() && et->GetEtaz_TO() == 0 &&
                    et->GetZAL_P_KEV() < 0.001 &&
                    (!et->ZalesneniMNOrNull() || et->ZalesneniMNOrNull()->GetCount() == 0);
  return !none;
}

void ZeptejZrusZasahy(TLHCPrezCele& v) {
  TEtaz* et = v.Etaz(kCheckRead);
  if (!et) return;
  if (HasIntervention(et) && !AskDotaz("V etáži už je hospodářský zásah.", "Mám jej zrušit a navrhnout dle PHS?"))
    return;
  et->ClearThinning();
  et->ClearRegenerationFelling();
  et->CancelAfforestation();
}

void ZeptejSeAPridejDrevinu(TLHCPrezCele& v) {
  TEtaz* et = v.Etaz(kCheckRead);
  // Adding needs a storey: asking first would only lead to the refusal.
  if (!et) {
    BeepAndShowMessage(kNejdrivEtaz);
    return;
  }
  if (AskDotaz("Mám přidat další dřevinu ?")) et->AddEmptyDrevina();
}

// The site class of the row recomputed; asked first because the user
// entered the stored one.
void AskAndRecomputeSiteClass(TDrevina* d) {
  const int32_t v = d->GetBON_AVypoctena();
  if (v == d->BON_A) return;
  if (!AskDotaz("Mám u dřeviny " + d->GetDR_ZKRText() + "znovu vypočítat bonitu, přestože byla zadána ručně?"))
    return;
  d->BylEditovan = true;
  d->SetBON_A(v);
  d->SetBarvaVlastnosti("BON_A", kClWhite);
}

void RecomputeSiteClass(TDrevina* d) {
  const int32_t v = d->GetBON_AVypoctena();
  if (v == d->BON_A) return;
  d->BylEditovan = true;
  d->SetBON_A(v);
}

void ZeptejSeAVypoctiBonA(TLHCPrezCele& v) {
  TDrevina* d = SpeciesRowOf(v.Etaz(kCheckRead));
  if (!d) {
    BeepAndShowMessage(kNejdrivDrevinu);
    return;
  }
  AskAndRecomputeSiteClass(d);
}

void ZeptejSeAVypoctiVsechnyBonAvEtazi(TLHCPrezCele& v) {
  TEtaz* et = v.Etaz(kCheckRead);
  if (!et) {
    BeepAndShowMessage(kNejdrivEtaz);
    return;
  }
  // A storey without rows has no site class to compute: no row is made up
  // for it.
  if (et->GetDrevinaMN()->GetCount() == 0) {
    BeepAndShowMessage(kNejdrivDrevinu);
    return;
  }
  for (TDrevina* d : CheckSpeciesRows(et)) {
    et->GetDrevinaMN()->SetAktualniPrvek(d);
    if (ColourCode(d, "BON_A") == 5)
      AskAndRecomputeSiteClass(d);
    else
      RecomputeSiteClass(d);
  }
}

struct Getter {
  std::string_view name;
  int32_t (*get)(const TElement&);
};
constexpr Getter kTests[] = {
    {"OznSkupinyvPoradku", &OznSkupinyvPoradku},
    {"OznEtazevPoradku", &OznEtazevPoradku},
    {"LTvPoradku", &LTvPoradku},
    {"HolinaAVek0vPoradku", &HolinaAVek0vPoradku},
    {"Vek0aZakmvPoradku", &Vek0aZakmvPoradku},
    {"JeToHolina", &JeToHolina},
    {"MusiBytMZDi", &MusiBytMZDi},
    {"MusiBytDTOi", &MusiBytDTOi},
    {"BON_AvPoradku", &BON_AvPoradku},
    {"DR_ZKRvPoradku", &DR_ZKRvPoradku},
    {"ZAL_DRvPoradku", &ZAL_DRvPoradku},
    {"VyskaAVekVPoradku", &VyskaAVekVPoradku},
    {"PosledniDrevina", &PosledniDrevina},
    {"ZAST_BAR", &SpeciesColour<kZAST>},
    {"DR_ZAS_HA_BAR", &SpeciesColour<kDR_ZAS_HA>},
    {"DR_ZAS_CEL_BAR", &SpeciesColour<kDR_ZAS_CEL>},
    {"POCET_KMENU_BAR", &SpeciesColour<kPOCET_KMENU>},
    {"VYCETNI_ZAKLADNA_BAR", &SpeciesColour<kVYCETNI_ZAKLADNA>},
    {"BON_A_BAR", &SpeciesColour<kBON_A>},
    {"SediBarvaZasob_a_M_Z_ZASOBY", &SediBarvaZasob_a_M_Z_ZASOBY},
    {"PredchZadZasob", &PredchZadZasob},
    {"KonfliktBarevVZasobach", &KonfliktBarevVZasobach},
};

struct Action {
  std::string_view name;
  void (*run)(TLHCPrezCele&);
};



constexpr Action kActions[] = {
    {"OzviSeNaCiselnik", &WarningAction<kMsgCiselnik>},
    {"OzviSeNaOznSkupiny", &WarningAction<kMsgOznSkupiny>},
    {"OzviSeNaOznEtaze", &WarningAction<kMsgOznEtaze>},
    {"OzviSeNaLT", &WarningAction<kMsgLT>},
    {"OzviSeHolinaAVek0", &WarningAction<kMsgHolinaAVek0>},
    {"OzviSeZakmAVek0", &WarningAction<kMsgZakmAVek0>},
    {"OzviSeZakmVetsi", &WarningAction<kMsgZakmVetsi>},
    {"OzviSeNaDR_ZKR", &WarningAction<kMsgDR_ZKR>},
    {"OzviSeNaZnovuDR_ZKR", &WarningAction<kMsgZnovuDR_ZKR>},
    {"OzviSeNaProcentaZalesneni", &WarningAction<kMsgProcentaZalesneni>},
    {"OzviSeNaStihlKoef", &WarningAction<kMsgStihlKoef>},
    {"OzviSeNaVyskaAVek", &WarningAction<kMsgVyskaAVek>},
    {"OzviSeEtazVyplnena", &WarningAction<kMsgEtazVyplnena>},
    {"OzviSeMZDNesmiByt", &WarningAction<kMsgMZDNesmiByt>},
    {"OzviSeNaMZDzeZales", &WarningAction<kMsgMZDzeZales>},
    {"OzviSeNaBON_AvPoradku", &OzviSeNaBON_AvPoradku},
    {"OzviSeNaKonfliktBarev", &OzviSeNaKonfliktBarev},
    {"OzviSeNaStejnouDR_ZKR", &OzviSeNaStejnouDR_ZKR},
    {"ZeptejZrusZasahy", &ZeptejZrusZasahy},
    {"ZeptejSeAPridejDrevinu", &ZeptejSeAPridejDrevinu},
    {"ZeptejSeAVypoctiBonA", &ZeptejSeAVypoctiBonA},
    {"ZeptejSeAVypoctiVsechnyBonAvEtazi", &ZeptejSeAVypoctiVsechnyBonAvEtazi},
};

// Write-only: writing true runs the action once; false does nothing.
template <size_t I>
void RunAction(TElement& e, int32_t on) {
  if (on) kActions[I].run(static_cast<TLHCPrezCele&>(e));
}

template <size_t... I>
void RegisterActions(VocabularyBuilder& b, std::index_sequence<I...>) {
  ((b.Boolean<nullptr>(kActions[I].name).Never().SetOrd = &RunAction<I>), ...);
}

}  // namespace

void RegisterCheckActions(VocabularyBuilder& b) {
  RegisterCodeChecks(b, std::make_index_sequence<std::size(kCodeChecks)>());
  for (const Getter& g : kTests) b.Integer<nullptr>(g.name).Never().GetOrd = g.get;
  b.Float<nullptr>("StihlKoef", FloatType::Double).Never().GetFloat = &StihlKoef;

  RegisterActions(b, std::make_index_sequence<std::size(kActions)>());
}

}  // namespace sulka
