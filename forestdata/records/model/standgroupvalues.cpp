// The values of a stand group: sums over its storeys, the felling areas
// handed down to them, the intervention-area slots, the note with its NMD
// and DTO parts, the code texts and the exchange forms of the areas.

#include <fmt/format.h>

#include <string>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/records.h"
#include "platform/ui.h"
#include "tables/table.h"

namespace sulka {

namespace {

// Visits the storeys in collection order and skips any element that is not a TEtaz. The count is
// read again on each step, so fn should not add or remove storeys.
template <class Fn> void ForEachStorey(TPorostniSkupina* s, Fn fn) {
  TEtazMN* etaze = s->GetEtazMN();
  for (int i = 0; i < etaze->GetCount(); ++i)
    if (auto* e = etaze->GetElement(i)->As<TEtaz>()) fn(e);
}

// The member pointer selects which area is added up, so one loop serves ETAZ_PP, TO_P, TV_P and
// PRO_P. A group without storeys gives 0.
double SumOverStoreys(TPorostniSkupina* s, double TEtaz::*field) {
  double sum = 0;
  ForEachStorey(s, [&](TEtaz* e) { sum += e->*field; });
  return sum;
}

// Scales to hundredths, rounds a half to the even neighbour and scales back: 0.125 becomes 12.5,
// then 12, and returns as 0.12.
double RoundGroupTo2(double x) { return static_cast<double>(RoundHalfEven(x * 100)) / 100; }

// The code lists come from the holder of the record. When there is none, or it is not a tciselnik,
// the lookup is still called with a null table, so LookupCodeText has to accept one.
std::string GroupCodeText(TObecnyLesniPrvek* r, CodeTable table, std::string_view key) {
  tciselnik* c = nullptr;
  if (TOwnerEntity* holder = r->GetCiselnik()) c = holder->As<tciselnik>();
  Table* t = c ? c->GetTable(table) : nullptr;
  return LookupCodeText(t, "Kod", key, "POPIS", false);
}

// The part of the note after the first occurrence of the marker, cut before
// the first occurrence of the other; empty when the marker is missing.
std::string NotePart(const std::string& note, std::string_view marker, std::string_view other) {
  // Works for either order of the two parts, because the other marker is sought only behind this
  // one. In "DTO:a NMD:b" the NMD part is "b" and the DTO part is "a " with its blank kept.
  const size_t at = note.find(marker);
  if (at == std::string::npos) return {};
  std::string part = note.substr(at + marker.size());
  const size_t cut = part.find(other);
  if (cut != std::string::npos) part.resize(cut);
  return part;
}

}  // namespace

// ---------------------------------------------------------------------------
// Areas

double TPorostniSkupina::GetPSK_P() { return GetPlocha(); }

void TPorostniSkupina::SetPSK_P(double value) {
  // A zero, negative or negligible area is ignored without a message, and the previous Plocha
  // stays.
  if (value > 0.001) Plocha = value;
}

std::string TLesniPlosnyPrvek::GetPlochaXML() const {
  // The PouzivatPlochuJakoVymeru switch decides which of the two areas is exported. The decimal
  // sign is forced to a dot after formatting.
  return CommaToDot(fmt::format("{:.2f}", RoundGroupTo2(PouzivatPlochuJakoVymeru ? Vymera : Plocha)));
}
std::string TLesniPlosnyPrvek::GetPlocha0XML() const { return CommaToDot(fmt::format("{:.4f}", RoundGroupTo2(Plocha0))); }
std::string TLesniPlosnyPrvek::GetVymeraXML() const { return CommaToDot(fmt::format("{:.4f}", RoundGroupTo2(Vymera))); }
// Blanks are removed before parsing, so digits grouped by blanks can be read. The value is stored
// as parsed, without the rounding the getter applies.
void TLesniPlosnyPrvek::SetPlocha0XML(const std::string& text) { Plocha0 = StrToFloatAny(RemoveBlanks(text)); }

// ---------------------------------------------------------------------------
// Values taken from the storeys

std::string TPorostniSkupina::GetPSKzEtazi3() {
  // A designation must sort above three blanks to be listed, which leaves out empty and blank
  // ones.
  static const std::string kBlank = "   ";
  // The starting limit is a strict upper bound in text order: a designation equal to "ZZZ" or
  // sorting after it is not listed.
  std::string limit = "ZZZ";
  std::string out;
  // Each pass takes the greatest designation below the last one taken, so a
  // repeated designation is listed once; at most one pass per storey.
  for (int pass = 0; pass <= GetEtazMN()->GetCount(); ++pass) {
    // Keeps the address of the storey's own string beyond the callback, so GetETAZ must return a
    // reference. With a returned copy the pointer would dangle.
    const std::string* best = nullptr;
    ForEachStorey(this, [&](TEtaz* e) {
      const std::string& d = e->GetETAZ();
      if (d < limit && d > kBlank && (!best || d > *best)) best = &d;
    });
    // Nothing is left below the limit. Storeys "1", "3", "3", "2" give "3/2/1", and the fourth
    // pass ends here.
    if (!best) break;
    if (!out.empty()) out += '/';
    out += *best;
    limit = *best;
  }
  return out;
}

std::string TPorostniSkupina::GetPSKzEtaziProKont1() {
  std::string out;
  bool first = true;
  ForEachStorey(this, [&](TEtaz* e) {
    std::string d = e->GetETAZ();
    // At most one trailing blank is dropped; a designation padded with two keeps one of them.
    if (!d.empty() && d.back() == ' ') d.pop_back();
    // Each storey is put in front, so the list runs against collection order: "1", "2", "3" give
    // "3/2/1". Unlike GetPSKzEtazi3 it neither sorts nor drops repeats. The flag, not an empty
    // out, marks the first storey, because its designation may itself be empty.
    out = first ? d : d + "/" + out;
    first = false;
  });
  return out;
}

double TPorostniSkupina::GetPSK_PzEtaz_PP() { return SumOverStoreys(this, &TEtaz::ETAZ_PP); }

int32_t TPorostniSkupina::GetCelZakmZEtazi() {
  double sum = 0;
  ForEachStorey(this, [&](TEtaz* e) { sum += e->ZAKM; });
  return static_cast<int32_t>(RoundHalfEven(sum));
}

double TPorostniSkupina::GetSkup_TO_P() { return SumOverStoreys(this, &TEtaz::TO_P); }
double TPorostniSkupina::GetSkup_TV_P() { return SumOverStoreys(this, &TEtaz::TV_P); }
double TPorostniSkupina::GetSkup_PRO_P() { return SumOverStoreys(this, &TEtaz::PRO_P); }
double TPorostniSkupina::GetSkup_TV_PRO_P() { return GetSkup_TV_P() + GetSkup_PRO_P(); }

// The area is not divided. Every storey that already carries a felling area above 0.001 is passed
// the whole value, and when none does the oldest storey takes it.
void TPorostniSkupina::SetSkup_TO_P(double value) {
  std::vector<TEtaz*> carrying;
  if (GetSkup_TO_P() > 0.001)
    ForEachStorey(this, [&](TEtaz* e) {
      if (e->TO_P > 0.001) carrying.push_back(e);
    });
  // No storey carries a felling area of its own (none at all, or only
  // slivers that add up above the threshold): the oldest storey takes it.
  if (carrying.empty()) {
    TEtaz* oldest = nullptr;
    ForEachStorey(this, [&](TEtaz* e) {
      // The strict comparison keeps the first storey in collection order when several share the
      // greatest age.
      if (!oldest || e->VEK > oldest->VEK) oldest = e;
    });
    // A group without storeys has nowhere to put the area, and the value is dropped without a
    // message.
    if (!oldest) return;
    oldest->SetTO_P_KEV(value);
    oldest->SetTO_P_ZAL(value);
    // The rows' felling volumes are derived from the storey's area, so this has to follow the
    // setters.
    oldest->RecomputeDR_TO();
    return;
  }
  // Starts at the second carrying storey, so three of them produce two messages. These storeys get
  // only SetTO_P_KEV; SetTO_P_ZAL is called for the first one alone, below.
  for (size_t i = 1; i < carrying.size(); ++i) {
    Report(" Ve skupině " + GetCeleOznaceni() +
               " je mytní těžba ve více etážích. Bude načtena do všech etáží, kde je nenulová plocha TO.",
           MsgKind::Information);
    carrying[i]->SetTO_P_KEV(value);
    carrying[i]->RecomputeDR_TO();
  }
  carrying[0]->SetTO_P_ZAL(value);
  carrying[0]->SetTO_P_KEV(value);
  carrying[0]->RecomputeDR_TO();
}

namespace {
// The one storey that carries the felling area, or nil after telling why
// the group-level area cannot be handed down.
TEtaz* SoleStoreyWith(TPorostniSkupina* s, double TEtaz::*field, double sum, const char* noneText,
                      const char* manyText) {
  // The caller passes the group sum so that "none at all" is told apart from "more than one", each
  // with its own text.
  if (sum <= 0.001) {
    Report(" Ve skupině " + s->GetCeleOznaceni() + noneText, MsgKind::Information);
    return nullptr;
  }
  TEtaz* found = nullptr;
  TEtazMN* etaze = s->GetEtazMN();
  for (int i = 0; i < etaze->GetCount(); ++i) {
    auto* e = etaze->GetElement(i)->As<TEtaz>();
    // The same threshold as for the sum: a storey at or below 0.001 counts as carrying nothing.
    if (!e || e->*field <= 0.001) continue;
    // A second carrying storey makes the target ambiguous, so nothing is handed down rather than
    // guessing a split.
    if (found) {
      Report(" Ve skupině " + s->GetCeleOznaceni() + manyText, MsgKind::Information);
      return nullptr;
    }
    found = e;
  }
  // This can still be nil without a message: two storeys of 0.0006 add up to 0.0012 and pass the
  // sum test, yet neither exceeds 0.001. Callers must test the result.
  return found;
}
}  // namespace

void TPorostniSkupina::SetSkup_TV_P(double value) {
  TEtaz* e = SoleStoreyWith(this, &TEtaz::TV_P, GetSkup_TV_P(), " neni v Kevu předmýtní těžba. Ale v těžební mapě je.",
                            " je předmýtní těžba ve více etážích. To neumím načíst.");
  if (!e) return;
  e->TV_P = value;
  // DR_TV and N_ObjemHaTV of the species rows depend on TV_P, so they are brought into line with
  // the new area.
  e->RecomputeThinningAll();
}

void TPorostniSkupina::SetSkup_PRO_P(double value) {
  TEtaz* e = SoleStoreyWith(this, &TEtaz::PRO_P, GetSkup_PRO_P(), " neni v Kevu prořezávka. Ale v těžební mapě je.",
                            " je prořezávka ve více etážích. To neumím načíst.");
  // No recomputation follows, since the thinning and felling recomputations of the rows do not
  // read PRO_P.
  if (e) e->PRO_P = value;
}

// A single combined figure does not say how to split it between TV_P and PRO_P. The value is
// dropped and only the message is given.
void TPorostniSkupina::SetSkup_TV_PRO_P(double) {
  Report(" Ve skupině " + GetCeleOznaceni() + " je kombinovaný zásah prořezávka - probírka. To neumím načíst.",
         MsgKind::Information);
}

void TPorostniSkupina::SetSkup_PomRek_DomVyst(double) {
  Report(" Ve skupině " + GetCeleOznaceni() +
             " je pomístná rekonstrukce nebo domýcení výstavků. To neumím načíst.",
         MsgKind::Information);
}

// ---------------------------------------------------------------------------
// Intervention-area slots

int TPorostniSkupina::SlotForSrafa(int32_t srafa) {
  // Slots count from 1 to 5, and 0 means that the code has no slot. Callers subtract 1 for the
  // array index, so 31006 gives slot 2 and index 1.
  switch (srafa) {
    case 1: case 31002: case 31003: case 31005: case 31020: case 31030: case 31050: case 31052: case 31053:
    case 31054: case 31102: case 31103: case 31105: case 31107: case 31202: case 31203: case 31205:
      return 1;
    case 31006: case 31106: case 31109:
      return 2;
    case 31004: case 31014: case 31041: case 31104: case 31110:
      return 3;
    case 31046:
      return 4;
    case 31108: case 31320: case 31330: case 31350:
      return 5;
    default:
      return 0;
  }
}

double TPorostniSkupina::GetPl_Zasahu() const {
  const int slot = SlotForSrafa(SRAFA);
  return slot ? Pl_Zasahu_P0135[slot - 1] : 0;
}

void TPorostniSkupina::SetPl_Zasahu(double value) {
  // With a code that has no slot the value is dropped silently, and GetPl_Zasahu then reads 0.
  if (const int slot = SlotForSrafa(SRAFA)) Pl_Zasahu_P0135[slot - 1] = value;
}

// ---------------------------------------------------------------------------
// Designation and note

std::string TPorostniSkupina::GetPSK_XML() const { return RemoveBlanks(psk_); }

bool TPorostniSkupina::GetJePritomenNMD_DTO() const {
  return PSK_TEXT.find("NMD:") != std::string::npos || PSK_TEXT.find("DTO:") != std::string::npos;
}

std::string TPorostniSkupina::GetPoznamka_Text() const {
  if (!GetJePritomenNMD_DTO()) return PSK_TEXT;
  // When "NMD:" is missing, find returns npos and substr takes the whole note; the cut at "DTO:"
  // then follows. Together they stop at whichever marker comes first.
  std::string text = PSK_TEXT.substr(0, PSK_TEXT.find("NMD:"));
  const size_t cut = text.find("DTO:");
  if (cut != std::string::npos) text.resize(cut);
  return text;
}

std::string TPorostniSkupina::GetNMD_Text() const { return NotePart(PSK_TEXT, "NMD:", "DTO:"); }
std::string TPorostniSkupina::GetDTO_Text() const { return NotePart(PSK_TEXT, "DTO:", "NMD:"); }

void TPorostniSkupina::SetPRIDPOZN(const std::string& text) {
  // A plain substring test, so adding the same text twice changes nothing. An empty text is found
  // in any note and also ends here.
  if (PSK_TEXT.find(text) != std::string::npos) return;
  const std::string nmd = GetNMD_Text();
  const std::string dto = GetDTO_Text();
  // The note is rebuilt in a fixed order: plain text, the addition, NMD, DTO. The addition
  // therefore stays outside both marked parts, and a note that had DTO first comes out with NMD
  // first.
  std::string note = GetPoznamka_Text() + " " + text;
  // A part holding only blanks is left out together with its marker.
  if (!RemoveBlanks(nmd).empty()) note += " NMD:" + nmd;
  if (!RemoveBlanks(dto).empty()) note += " DTO:" + dto;
  // The note column holds 255 characters: a longer note would be cut where
  // it is stored, so the text is refused whole rather than kept in part.
  constexpr size_t kMaxNote = 255;
  // Counts characters, not bytes: Czech letters with diacritics take two bytes in UTF-8. PSK_TEXT
  // is assigned only after this test, so a refusal leaves the old note whole.
  if (Utf8Length(note) > kMaxNote) {
    Report("Do poznámky skupiny " + GetCeleOznaceni() + " nelze přidat.", MsgKind::Warning);
    return;
  }
  PSK_TEXT = note;
}

void TPorostniSkupina::SetDAN(const std::string& value) { DAN = UpperCase(value); }

// ---------------------------------------------------------------------------
// Code texts and values from the owners

std::string TPorostniSkupina::GetHOSP_ZP_Nazev() { return GroupCodeText(this, CodeTable::tb_HZ, std::to_string(HOSP_ZP)); }
std::string TPorostniSkupina::GetTER_TYP_Nazev() { return GroupCodeText(this, CodeTable::tb_TeTy1, TER_TYP); }
std::string TPorostniSkupina::GetTypManag_Nazev() { return GroupCodeText(this, CodeTable::tb_TypManag, TypManag); }
std::string TPorostniSkupina::GetDAN_Nazev() { return GroupCodeText(this, CodeTable::tb_Dan, TrimSpaces(DAN)); }
std::string TPorostniSkupina::GetPOT_VLAST_Nazev() {
  return GroupCodeText(this, CodeTable::tb_Pot_vla, std::to_string(POT_VLAST));
}
std::string TPorostniSkupina::GetTypPrirStan() { return GroupCodeText(this, CodeTable::tb_Biotop, Biotop); }

std::string TPorostniSkupina::GetSTAN_RADA() {
  const std::string slt = GetSLT();
  // Takes the second character of the SLT text; a shorter text has none and gives an empty result.
  return Utf8Length(slt) < 2 ? std::string() : Utf8Substr(slt, 1, 1);
}

std::string TPorostniSkupina::GetMAJ_KOD() {
  TPorost* p = GetOwnerPorost();
  return p ? p->MAJ_KOD : std::string();
}

int32_t TPorostniSkupina::GetMAJ_DRUH() {
  TPorost* p = GetOwnerPorost();
  return p ? p->MAJ_DRUH : 0;
}

std::string TPorostniSkupina::GetPocetCastiSlovne() const {
  // One part or fewer needs no mention. Czech uses one plural for 2 to 4 and another from 5 up: "3
  // části." but "5 částí.".
  if (PocetCasti <= 1) return {};
  return std::to_string(PocetCasti) + (PocetCasti <= 4 ? " části." : " částí.");
}

}  // namespace sulka
