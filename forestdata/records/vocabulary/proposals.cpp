// The computing and proposing actions of the rule vocabulary: stocking,
// shares, partial areas, rotation and management method from the
// management set, the management set itself, stock and thinning values of
// the species rows, afforestation shares and areas, the site type, and the
// proposals of cleaning, thinning, regeneration felling and afforestation.
//
// Every action is a write-only Boolean property: writing it runs it once.
// The records are those of the bound unit's current path; an action that
// writes a level follows the path create-if-missing, one that only works
// on a record when there is one follows it nil-if-missing.
//
// Getters and actions of the vocabulary's other families (the stock-colour
// check, adding an afforestation row) are reached by their published names,
// as a rule reaches them; what the vocabulary lacks, and a unit without the
// plan setting the management-set actions need, makes the action tell the
// protocol once per unit and do nothing, instead of computing with a
// made-up value.

#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/tables/planrows.h"
#include "forestdata/codelists/tables/plansets.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/conditioncache.h"
#include "forestdata/records/model/recordhelpers.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "forestdata/records/vocabulary/proposalrules.h"
#include "forestdata/records/vocabulary/registration_parts.h"
#include "forestdata/records/vocabulary/vocabulary.h"
#include "platform/questions.h"

namespace sulka {

using proposals::RoundedRatio;
using records::AsRecord;
using proposals::SafeRound;

namespace {

// --- what the records lack -------------------------------------------------------

// The pairs (unit, text) told already: a rule runs an action for every
// record the user passes, and one notice per unit is enough.
std::set<std::pair<int32_t, std::string>>& Told() {
  // Allocated once and never deleted, so the set has no destructor running at program exit and can
  // still be used by code that runs late.
  static auto* told = new std::set<std::pair<int32_t, std::string>>();
  return *told;
}

void TellOnce(TLHC* lhc, const std::string& text) {
  // The key holds the whole text, so one unit still gets separate notices for different actions or
  // different missing things; only an exact repeat is dropped.
  if (!Told().emplace(HandleOf(lhc), text).second) return;
  PostText(lhc, MessageCode::ProtocolText, text);
}

void TellLacking(TLHC* lhc, std::string_view action, std::string_view what) {
  TellOnce(lhc, "Akce " + std::string(action) + " se neprovede: záznamy nemají " + std::string(what) + ".");
}

// A published property of the record's class that can be read (or written),
// nil when the class has none.
const PropInfo* Readable(TElement* r, std::string_view name) {
  // A null record is answered like a class without the property, so callers need a single test.
  const PropInfo* p = r ? r->ClassType().FindProp(name) : nullptr;
  return p && p->CanRead() ? p : nullptr;
}
const PropInfo* Writable(TElement* r, std::string_view name) {
  const PropInfo* p = r ? r->ClassType().FindProp(name) : nullptr;
  return p && p->CanWrite() ? p : nullptr;
}

// Takes the first accessor present, in this order. A real number is rounded through SafeRound, a
// text is read by its digits, and a property with none of the four counts as 0.
int32_t OrdOf(const PropInfo* p, TElement* r) {
  if (p->GetOrd) return p->GetOrd(*r);
  if (p->GetFloat) return SafeRound(static_cast<double>(p->GetFloat(*r)));
  if (p->GetInt64) return static_cast<int32_t>(p->GetInt64(*r));
  if (p->GetStr) return DigitsToInt(p->GetStr(*r));
  return 0;
}
// One action's run: the vocabulary object, its unit and the action's name
// for what it tells the user.
struct Run {
  // Both are borrowed for a single call. Act builds the Run only once it has a unit, so actions
  // use lhc without testing it.
  TLHCPrezCele& v;
  TLHC* lhc;
  std::string_view name;

  // Another action of the vocabulary, by name.
  bool HasAction(std::string_view action) { return Writable(&v, action) != nullptr || Lacks(action); }
  // Silent when the name is missing; an action that cannot go on without it calls HasAction first,
  // which also tells the user.
  void Do(std::string_view action) {
    if (const PropInfo* p = Writable(&v, action); p && p->SetOrd) p->SetOrd(v, 1);
  }
  // Always answers false, so that HasAction can report the gap and refuse in one expression.
  bool Lacks(std::string_view prop) {
    TellLacking(lhc, name, "vlastnost " + std::string(prop));
    return false;
  }

  // Goes by the creating path, which is why the actions use the storey without a null test. An
  // action that must not create one has to read the path itself, as SpoctiZAL_P does.
  TEtaz* Etaz() { return v.Etaz(PathMode::Write); }
};

void Colour(TObecnyLesniPrvek* r, std::initializer_list<std::string_view> fields, TColor colour) {
  for (std::string_view f : fields) r->SetBarvaVlastnosti(f, colour);
}

// Entries that are not of type T are skipped, so fn is never called with null.
template <class T, class Fn> void ForEachIn(TLesniMnozina* mn, Fn fn) {
  for (int i = 0; i < mn->GetCount(); ++i)
    if (T* r = AsRecord<T>(mn->GetElement(i))) fn(r);
}

// --- storey-level computations ----------------------------------------------------

void VypoctiParcialniPlochy(Run& r) { r.v.PorostniSkupina(PathMode::Write)->ComputeETAZ_PP(); }

// Leaves the storey alone in two cases: the stocking already equals the computed one, or it
// differs but the two stock totals compared below agree.
void VypoctiZakmeneni(Run& r) {
  TEtaz* e = r.Etaz();
  const int32_t computed = e->GetPocitaneZakmeneniInt();
  if (e->ZAKM == computed) return;
  if (e->GetEtazZAS_CELzeZASTaZAKM() == e->GetEtaz_ZAS_CELK()) return;
  e->ZAKM = computed;
  e->BylEditovan = true;
  // A value entered by hand is overwritten as well, but the user is told and the field turns
  // yellow.
  if (e->FieldIsUserEntered("ZAKM")) {
    BeepAndShowMessage("Zakmenění bylo zadáno ručně, ale neodpovídá vypočítanému, bude změněno.");
    e->SetBarvaVlastnosti("ZAKM", kClYellow);
  }
  // Comes last, so that the partial areas are computed with the new stocking already in place.
  VypoctiParcialniPlochy(r);
}

// Tells the protocol when the setting is missing. VypoctiHospSoub fetches the setting directly
// instead, because it can still do part of its work without it.
TCiselFenra* PlanSet(Run& r) {
  auto* set = AsRecord<TCiselFenra>(r.lhc->GetCiselFenra());
  if (!set) TellLacking(r.lhc, r.name, "nastavení plánu (hospodářské soubory)");
  return set;
}

// The management-set row of the storey's HS, made the list's current row;
// nil when none matches. `ok` is false when the unit has no plan setting.
TCisHs* ManagementSetRow(Run& r, TEtaz* e, bool& ok) {
  // Two kinds of nil have to be told apart: without a plan setting the callers write nothing,
  // while a set that is merely not found makes them write defaults.
  TCiselFenra* set = PlanSet(r);
  ok = set != nullptr;
  if (!set) return nullptr;
  TCisHsMN* mn = set->CisHsMN.get();
  if (!mn) return nullptr;
  TElement* row = mn->PrvekPodleHodnotyProperty("CISLO_HS", std::to_string(e->HS));
  // Also done when nothing was found, so that the list does not keep a current row belonging to
  // another storey's HS.
  mn->SetAktualniPrvek(row);
  return AsRecord<TCisHs>(row);
}

void VypoctiObmytiObnDobu(Run& r) {
  TEtaz* e = r.Etaz();
  bool ok = false;
  TCisHs* row = ManagementSetRow(r, e, ok);
  if (!ok) return;
  // An HS with no matching row clears all three values to 0 instead of leaving those of the former
  // set.
  e->OBMYTI = row ? row->OBMYTI : 0;
  e->OBN_DOBA = row ? row->OBN_DOBA : 0;
  e->POC_OBNOVY = row ? row->GetPOC_OBNOVY() : 0;
  e->BylEditovan = true;
}

void VypoctiHOSP_ZP(Run& r) {
  TEtaz* e = r.Etaz();
  bool ok = false;
  TCisHs* row = ManagementSetRow(r, e, ok);
  if (!ok) return;
  // 1 is the value written when no management set matches; a storey without an owning group is
  // passed over.
  if (TPorostniSkupina* s = e->GetOwnerPorostniSkupina()) s->HOSP_ZP = row ? row->HOSP_ZP : 1;
}

// Works in three steps: the computed set is stored, the special conditions may replace it, and
// only then is the result compared with the old value to decide whether to ask the user.
void VypoctiHospSoub(Run& r) {
  TEtaz* e = r.Etaz();
  const int32_t computed = e->GetHSdleKolbetNas();
  // Without a plan setting there are no special conditions to apply.
  auto* set = AsRecord<TCiselFenra>(r.lhc->GetCiselFenra());
  const int32_t old = e->HS;
  // Stored before the conditions are tested, because they are evaluated on r.v and so meet the
  // storey with its computed set. It also remains the result when no condition decides.
  e->HS = computed;
  TSpecPodHSPhsMN* special = set ? set->SpecPPhsMN.get() : nullptr;
  std::vector<TSpecPodHSPhs*> rows;
  if (special) ForEachIn<TSpecPodHSPhs>(special, [&](TSpecPodHSPhs* row) { rows.push_back(row); });
  TDrevinaMN* species = e->GetDrevinaMN();
  // With no species there are no shares to add up: each row whose condition holds writes its set
  // at once, and the last such row wins.
  if (species->GetCount() == 0) {
    for (TSpecPodHSPhs* row : rows)
      if (ConditionLease(row->PodminHS).Holds(&r.v)) e->HS = DigitsToInt(row->UrciHS);
  } else {
    // The sums live in the plan setting's own rows, which outlast this call; without the reset the
    // shares of the storey handled before would be added in.
    for (TSpecPodHSPhs* row : rows) row->ZastoupHS = 0;
    for (int i = 0; i < species->GetCount(); ++i) {
      auto* d = AsRecord<TDrevina>(species->GetElement(i));
      if (!d) continue;
      // Conditions read the current records, so each species row, and below each damage row, must
      // be made current before they are tested.
      species->SetAktualniPrvek(d);
      TPoskozeniMN* damage = d->GetPoskozeniMN();
      if (damage->GetCount() == 0) {
        for (TSpecPodHSPhs* row : rows)
          if (ConditionLease(row->PodminHS).Holds(&r.v)) row->ZastoupHS += d->ZAST;
        continue;
      }
      // Stops at the first damage row on which any condition holds, so a species enters a
      // condition's sum at most once: a share of 40 with two matching damage rows adds 40, not 80.
      for (int k = 0; k < damage->GetCount(); ++k) {
        damage->SetAktualniPrvek(damage->GetElement(k));
        bool any = false;
        for (TSpecPodHSPhs* row : rows)
          if (ConditionLease(row->PodminHS).Holds(&r.v)) {
            row->ZastoupHS += d->ZAST;
            any = true;
          }
        if (any) break;
      }
    }
    std::vector<proposals::SpecialConditionShare> shares;
    for (TSpecPodHSPhs* row : rows)
      shares.push_back({row->ZastoupHS, DigitsToInt(row->MinZastoupHS), DigitsToInt(row->UrciHS)});
    // The set stored above goes in as the fallback and comes back when no share is large enough.
    e->HS = proposals::HsFromSpecialConditions(shares, e->HS);
  }
  // An unchanged set leaves the edit mark alone and raises no question.
  if (e->HS == old) return;
  e->BylEditovan = true;
  // A set that was not entered by hand is replaced without asking; the dialog is only for
  // overriding the user.
  if (!e->FieldIsUserEntered("HS")) return;
  const int32_t now = e->HS;
  TdotazF1 dotaz;
  dotaz.Caption = "Dotaz na změnu hospodářského souboru.";
  dotaz.Line1 = "Hospodářský soubor " + std::to_string(old) + " byl zadán ručně, ale dle Kolbet zde má být soubor " +
                std::to_string(now) + ".";
  dotaz.Line2 = "Ma se soubor " + std::to_string(old) + " přepsat na " + std::to_string(now) + "?";
  dotaz.ShowModal();
  // Agreement keeps the new set and marks it yellow; refusal puts back the number remembered in
  // `old`.
  if (dotaz.Answer) e->SetBarvaVlastnosti("HS", kClYellow);
  else e->HS = old;
}

void VypoctiZastoupeni(Run& r) { r.Etaz()->RecomputeZASTFromStock(); }
void VypoctiDR_TOPoTBH(Run& r) { r.Etaz()->ComputeDR_TOAfterTBH(); }

void HOSP_TVnaV(Run& r) {
  TEtaz* e = r.Etaz();
  // A field the user entered is left alone even when it holds only blanks; otherwise blanks count
  // as empty.
  if (e->FieldIsUserEntered("HOSP_TV")) return;
  if (RemoveBlanks(e->HOSP_TV).empty()) e->HOSP_TV = "V";
}

void M_Z_ZASOBYVypln4(Run& r) {
  TEtaz* e = r.Etaz();
  // Here 0 means not filled in, so any other number stays, as does a 0 the user entered.
  if (!e->FieldIsUserEntered("M_Z_ZASOBY") && e->M_Z_ZASOBY == 0) e->M_Z_ZASOBY = 4;
}

// Does nothing itself, but its row in kProposalActions keeps the name published, so a rule that
// writes it still finds the property.
void ObnovObrazovku(Run&) {}

// --- species rows -------------------------------------------------------------------

void VypoctiBonA(Run& r) {
  TDrevina* d = r.v.Drevina(PathMode::Write);
  const int32_t v = d->GetBON_AVypoctena();
  // Compared first, so that a run without effect does not mark the row as edited.
  if (v == d->BON_A) return;
  d->BylEditovan = true;
  d->SetBON_A(v);
}

void VypoctiZasoby(Run& r) {
  TDrevinaMN* mn = r.Etaz()->GetDrevinaMN();
  if (mn->GetCount() == 0) return;
  auto* d = AsRecord<TDrevina>(mn->GetAktualniPrvekVzdyN());
  if (!d) return;
  // The stock comes first because thinning is a share of it, as ThinningVolumes shows; recomputing
  // it later would leave the other two based on the old stock.
  d->RecomputeStockFromEntryMode();
  d->RecomputeDR_TO();
  d->RecomputeThinning();
}

void VypoctiVsechnyZasobyvEtazi(Run& r) {
  // Both names are checked before the loop starts, so a missing one stops the action before any
  // row has been changed.
  if (!r.HasAction("OzviSeNaKonfliktBarev")) return;
  const PropInfo* conflict = Readable(&r.v, "KonfliktBarevVZasobach");
  if (!conflict) {
    r.Lacks("KonfliktBarevVZasobach");
    return;
  }
  TDrevinaMN* mn = r.Etaz()->GetDrevinaMN();
  for (int i = 0; i < mn->GetCount(); ++i) {
    // The conflict getter and VypoctiZasoby both look at the current row, so moving it is what
    // makes them work on row i.
    mn->SetAktualniPrvek(mn->GetElement(i));
    if (OrdOf(conflict, &r.v) < 1) VypoctiZasoby(r);
    else r.Do("OzviSeNaKonfliktBarev");
  }
}

template <class Fn> void ForEachSpecies(Run& r, Fn fn) {
  ForEachIn<TDrevina>(r.Etaz()->GetDrevinaMN(), fn);
}

void DopoctiTV(Run& r) {
  ForEachSpecies(r, [](TDrevina* d) { d->RecomputeThinning(); });
}

// Starts from the entered volume per hectare. 40 per hectare on a TV_P of 2.5 gives a total of
// 100, and against a stock of 200 per hectare it is 20 percent.
void DopoctiDRTV_Proc(Run& r) {
  const double tvP = r.Etaz()->TV_P;
  ForEachSpecies(r, [&](TDrevina* d) {
    if (!d->FieldIsUserEntered("N_ObjemHaTV")) return;
    const int32_t perHa = d->GetN_ObjemHaTVV();
    d->SetDR_TVV(SafeRound(perHa * tvP));
    d->N_ProcentoTV = RoundedRatio(perHa * 100.0, d->GetDR_ZAS_HAV());
    // Marks the two derived fields only; the entered one keeps the colour it has.
    Colour(d, {"N_ProcentoTV", "DR_TV"}, kClInfoBk);
  });
}

// The reverse of DopoctiDRTV_Proc, starting from the entered total: 100 over a TV_P of 2.5 gives
// 40 per hectare, and of a total stock of 500 it is 20 percent.
void DopoctiTVHa_Proc(Run& r) {
  const double tvP = r.Etaz()->TV_P;
  ForEachSpecies(r, [&](TDrevina* d) {
    if (!d->FieldIsUserEntered("DR_TV")) return;
    const int32_t tv = d->GetDR_TVV();
    // A thinning area of 0.001 or less gives a volume of 0 per hectare instead of a huge quotient.
    d->SetN_ObjemHaTVV(RoundedRatio(tv, tvP, 0.001));
    d->N_ProcentoTV = RoundedRatio(tv * 100.0, d->GetDR_ZAS_CELV());
    Colour(d, {"N_ProcentoTV", "N_ObjemHaTV"}, kClInfoBk);
  });
}

// The share from the reduced areas for the rows whose `entered` field the
// user gave; the other stock fields follow it.
void DopoctiPo(Run& r, std::string_view entered) {
  static constexpr std::string_view kFields[] = {"DR_ZAS_CEL", "DR_ZAS_HA", "POCET_KMENU", "VYCETNI_ZAKLADNA"};
  ForEachSpecies(r, [&](TDrevina* d) {
    if (!d->FieldIsUserEntered(entered)) return;
    // Only the share is written here; the loop below changes the colour of the other stock fields,
    // not their values, and leaves out the field the user entered.
    d->ZAST = d->GetZastoupenizRedukPl();
    d->SetBarvaVlastnosti("ZAST", kClInfoBk);
    for (std::string_view f : kFields)
      if (f != entered) d->SetBarvaVlastnosti(f, kClInfoBk);
  });
}
void DopoctiPoDR_ZAS_CEL(Run& r) { DopoctiPo(r, "DR_ZAS_CEL"); }
void DopoctiPoDR_ZAS_HA(Run& r) { DopoctiPo(r, "DR_ZAS_HA"); }
void DopoctiPoPOCET_KMENU(Run& r) { DopoctiPo(r, "POCET_KMENU"); }
void DopoctiPoVYCETNI_ZAKLADNA(Run& r) { DopoctiPo(r, "VYCETNI_ZAKLADNA"); }

// --- afforestation and land ------------------------------------------------------------

void SpoctiZAL_P(Run& r) {
  // Read paths, so running this on a place without afforestation creates nothing.
  TZalesneni* z = r.v.Zalesneni(PathMode::Read);
  TEtaz* e = r.v.Etaz(PathMode::Read);
  if (!z || !e) return;
  const double kev = e->GetZAL_P_KEV();
  // Percent times area is in hundredths: 50 of 1.5 gives 75, stored as 0.75.
  const int32_t hundredths = SafeRound(z->ZAL_DR_P * kev);
  // Compared as whole hundredths, since 0.75 read back as a floating value need not match exactly
  // and would count as an edit.
  if (SafeRound(z->ZAL_P * 100) == hundredths) return;
  z->ZAL_P = hundredths / 100.0;
  z->BylEditovan = true;
}

// The reverse of SpoctiZAL_P: an area of 0.75 out of 1.5 gives a share of 50.
void DopoctiZAL_DR_P(Run& r) {
  TEtaz* e = r.Etaz();
  // Has to come before the creating path below, which would otherwise add an afforestation row to
  // a storey that has none.
  if (!e->ZalesneniMNOrNull() || e->ZalesneniMNOrNull()->GetCount() == 0) return;
  const double kev = e->GetZAL_P_KEV();
  // No afforestation area to take a share of: the shares stay as entered.
  if (!(kev >= 0.001)) return;
  TZalesneni* z = r.v.Zalesneni(PathMode::Write);
  const int32_t share = SafeRound(z->ZAL_P / kev * 100);
  if (z->ZAL_DR_P == share) return;
  z->BylEditovan = true;
  z->ZAL_DR_P = share;
}

// Shared by groups and bare land. Both callers use the read path, so a null record means there is
// nothing to do.
void SpoctiPLT(TLesniPlosnyPrvek* p) {
  if (!p) return;
  std::string plt = p->GetVypoctenyPLT();
  if (plt == p->PLT) return;
  p->PLT = std::move(plt);
  p->BylEditovan = true;
}
void SpoctiPLT_PSK(Run& r) { SpoctiPLT(r.v.PorostniSkupina(PathMode::Read)); }
void SpoctiPLT_BZL(Run& r) { SpoctiPLT(r.v.Bezlesi(PathMode::Read)); }

// --- proposals ----------------------------------------------------------------------------

bool HasList(TEtaz* e) { return e->GetVlastnostiMN() != nullptr; }

// Proposes one cleaning over the whole area of the storey and replaces whatever was entered
// before.
void NavrhniPror(Run& r) {
  TEtaz* e = r.Etaz();
  e->PRO_P = e->ETAZ_PS;
  e->PRO_NAL = "1";
  e->PRO_POC = 1;
  e->BylEditovan = true;
  // The colours are set only on a storey that has a property list; the values above are written
  // either way.
  if (HasList(e)) Colour(e, {"PRO_P", "PRO_POC", "PRO_NAL"}, kClInfoBk);
}

void ThinningArea(TEtaz* e) {
  e->BylEditovan = true;
  e->TV_P = e->ETAZ_PS;
  // The limit belongs to the younger side: age 40 gives "1", age 41 gives "0".
  e->TV_NAL = e->VEK <= 40 ? "1" : "0";
  e->TV_POC = 1;
  if (HasList(e)) Colour(e, {"TV_P", "TV_POC", "TV_NAL"}, kClInfoBk);
}

void NavrhniTVJenPlochu(Run& r) { ThinningArea(r.Etaz()); }

// The species' thinning volumes from its percentage.
void ThinningVolumes(TDrevina* d, bool colour) {
  // 20 percent of a stock of 500 gives 100. The cast makes the product a real number, so it
  // neither overflows nor loses its fraction before SafeRound.
  d->SetDR_TVV(SafeRound(d->N_ProcentoTV * static_cast<double>(d->GetDR_ZAS_CELV()) / 100));
  d->SetN_ObjemHaTVV(SafeRound(d->N_ProcentoTV * static_cast<double>(d->GetDR_ZAS_HAV()) / 100));
  if (colour) Colour(d, {"N_ProcentoTV", "DR_TV", "N_ObjemHaTV"}, kClInfoBk);
}

// Takes each species' percentage from the record's own computation, where ThinningFromTable uses
// the plan setting's rows; both end in ThinningVolumes.
void NavrhniTVDleVyhlPuv(Run& r) {
  TEtaz* e = r.Etaz();
  ThinningArea(e);
  const bool list = HasList(e);
  ForEachSpecies(r, [&](TDrevina* d) {
    d->BylEditovan = true;
    d->N_ProcentoTV = d->GetSpocteneN_ProcentoTV();
    ThinningVolumes(d, list);
  });
}

// WithArea also proposes the thinning area. VolumesOnly leaves the area alone and makes the
// reduction of admixed species depend on a switch. SkipEntered keeps percentages on rows where the
// user entered a thinning value.
enum class TableThinning : uint8_t { WithArea, VolumesOnly, SkipEntered };

void ThinningFromTable(Run& r, TableThinning how) {
  TEtaz* e = r.Etaz();
  TCiselFenra* set = PlanSet(r);
  // Tested before ThinningArea, so that without a plan setting the storey is not left half
  // proposed.
  if (!set) return;
  if (how == TableThinning::WithArea) ThinningArea(e);
  TProbirkaPhsMN* table = set->ProbirkaPhsMN.get();
  std::vector<TProbirkaPhs*> rows;
  if (table) ForEachIn<TProbirkaPhs>(table, [&](TProbirkaPhs* row) { rows.push_back(row); });
  const bool list = HasList(e);
  const bool reduce = how != TableThinning::VolumesOnly || ZasetrovatHodnotnePrimesy();
  TDrevinaMN* species = e->GetDrevinaMN();
  // The loop moves the current species row for the conditions' sake; the former one is put back at
  // the end, so the caller's path is unchanged.
  TElement* remembered = species->GetAktualniPrvek();
  for (int i = 0; i < species->GetCount(); ++i) {
    auto* d = AsRecord<TDrevina>(species->GetElement(i));
    if (!d) continue;
    species->SetAktualniPrvek(d);
    d->BylEditovan = true;
    const std::string code = d->GetDR_ZKRText();
    // There is no stop at the first match: every fitting row is applied and the last one decides.
    // The percentage is fetched anew each time, so adjustments do not pile up.
    for (TProbirkaPhs* row : rows) {
      if (!row->HasDrevina(code)) continue;
      // An empty condition and "VZDY", in any case and spacing, count as fulfilled without being
      // evaluated.
      const std::string when = UpperCase(RemoveBlanks(row->Podminka));
      if (!when.empty() && when != "VZDY" && !ConditionLease(row->Podminka).Holds(&r.v)) continue;
      const bool keep = how == TableThinning::SkipEntered &&
                        (d->FieldIsUserEntered("N_ProcentoTV") || d->FieldIsUserEntered("N_ObjemHaTV") ||
                         d->FieldIsUserEntered("DR_TV"));
      if (!keep) {
        d->N_ProcentoTV = row->GetProcTVProVek(e->VEK);
        d->BylEditovan = true;
        // For a conifer with a share of 10, a table value of 24 becomes 8 when `reduce` is set;
        // with a share of 25 it would stay 24.
        d->N_ProcentoTV = proposals::AdjustThinningPercent(code, d->N_ProcentoTV, d->ZAST, reduce);
      }
      ThinningVolumes(d, list && how != TableThinning::SkipEntered);
    }
  }
  species->SetAktualniPrvek(remembered);
}

void NavrhniTVPuv(Run& r) { ThinningFromTable(r, TableThinning::WithArea); }
void NavrhniJenKubikyTVTabul(Run& r) { ThinningFromTable(r, TableThinning::VolumesOnly); }
void NavrhniKubikyTVTabulVynechModre(Run& r) { ThinningFromTable(r, TableThinning::SkipEntered); }

// The switch ProbirkyZTabulky chooses between the table of the plan setting and the percentages
// computed by the records.
void NavrhniTVDleVyhl(Run& r) {
  if (ProbirkyZTabulky()) NavrhniTVPuv(r);
  else NavrhniTVDleVyhlPuv(r);
}

void NavrhniTO(Run& r) {
  TEtaz* e = r.Etaz();
  e->TO_NAL = "0";
  // Set before the species loop, which spreads exactly this area over the stock.
  e->TO_P = proposals::ProposedFellingArea(e->GetPROC_HS(), e->ETAZ_PS);
  e->TO_DUVOD = "0";
  e->TO_ZPUSOB = "2";
  if (HasList(e)) Colour(e, {"TO_P_KEV", "TO_ZPUSOB", "TO_NAL"}, kClInfoBk);
  e->BylEditovan = true;
  TPorostniSkupina* s = e->GetOwnerPorostniSkupina();
  // A group without area has nothing to spread the felling over: the
  // species' felling volumes are then 0, never a division by zero.
  const double area = s ? s->GetPlocha() : 0;
  ForEachSpecies(r, [&](TDrevina* d) {
    d->BylEditovan = true;
    // The stock scaled by the felled part of the group's area: 600 with a TO_P of 0.5 and an area
    // of 2 gives 150.
    d->SetDR_TOV(RoundedRatio(d->GetDR_ZAS_CELV() * e->TO_P, area));
  });
}

void NavrhniZalesneni(Run& r) {
  TEtaz* e = r.Etaz();
  // Proposes only where there is practically no afforestation area yet, so a second run after a
  // successful one adds no further row.
  if (!(e->GetZAL_P_KEV() < 0.001)) return;
  if (!r.HasAction("PridejZalesneni")) return;
  r.Do("PridejZalesneni");
  // Fetched after the new row has been added, and its first row is made current before the values
  // are set.
  TZalesneniMN* mn = e->GetZalesneniMN();
  if (mn->GetCount() > 0) mn->SetAktualniPrvek(mn->GetElement(0));
  if (e->TO_P > 0.001) {
    e->SetZAL_DRUH("3");
    e->SetZAL_P_KEV(e->TO_P);
  }
  // Comes after the felling case on purpose: at age 0 the group's whole area replaces the felling
  // area just written.
  if (e->VEK == 0) {
    TPorostniSkupina* s = e->GetOwnerPorostniSkupina();
    e->SetZAL_DRUH("1");
    e->SetZAL_P_KEV(s ? s->GetPSK_P() : 0);
  }
}

// Chooses the proposal by the text code: "p1" cleaning, "v10" thinning, anything beginning with
// "t" regeneration felling; other codes and an empty text do nothing. The proposals run inside the
// same Run, so their notices carry this action's name.
void NavrhniZasahDlePHS(Run& r) {
  const std::string t = r.Etaz()->GetzasahDlePHS();
  if (t == "p1") NavrhniPror(r);
  else if (t == "v10") NavrhniTVDleVyhl(r);
  else if (!t.empty() && t[0] == 't') NavrhniTO(r);
}

// --- registration --------------------------------------------------------------------------

struct ProposalAction {
  // Run keeps only a view of the name, which stays valid because the table holds string literals.
  const char* name;
  void (*run)(Run&);
};
// The position in this table is the template argument of Act, which finds both name and function
// by it; a new action needs its function and one row here.
constexpr ProposalAction kProposalActions[] = {
    {"VypoctiZakmeneni", VypoctiZakmeneni},
    {"VypoctiZastoupeni", VypoctiZastoupeni},
    {"VypoctiParcialniPlochy", VypoctiParcialniPlochy},
    {"vypoctiDR_TOPoTBH", VypoctiDR_TOPoTBH},
    {"VypoctiObmytiObnDobu", VypoctiObmytiObnDobu},
    {"VypoctiHOSP_ZP", VypoctiHOSP_ZP},
    {"VypoctiHospSoub", VypoctiHospSoub},
    {"HOSP_TVnaV", HOSP_TVnaV},
    {"M_Z_ZASOBYVypln4", M_Z_ZASOBYVypln4},
    {"ObnovObrazovku", ObnovObrazovku},
    {"VypoctiBonA", VypoctiBonA},
    {"VypoctiZasoby", VypoctiZasoby},
    {"VypoctiVsechnyZasobyvEtazi", VypoctiVsechnyZasobyvEtazi},
    {"DopoctiTV", DopoctiTV},
    {"DopoctiDRTV_Proc", DopoctiDRTV_Proc},
    {"DopoctiTVHa_Proc", DopoctiTVHa_Proc},
    {"DopoctiPoDR_ZAS_CEL", DopoctiPoDR_ZAS_CEL},
    {"DopoctiPoDR_ZAS_HA", DopoctiPoDR_ZAS_HA},
    {"DopoctiPoPOCET_KMENU", DopoctiPoPOCET_KMENU},
    {"DopoctiPoVYCETNI_ZAKLADNA", DopoctiPoVYCETNI_ZAKLADNA},
    {"SpoctiZAL_P", SpoctiZAL_P},
    {"DopoctiZAL_DR_P", DopoctiZAL_DR_P},
    {"SpoctiPLT_PSK", SpoctiPLT_PSK},
    {"SpoctiPLT_BZL", SpoctiPLT_BZL},
    {"NavrhniPror", NavrhniPror},
    {"NavrhniTVJenPlochu", NavrhniTVJenPlochu},
    {"NavrhniTVDleVyhl", NavrhniTVDleVyhl},
    {"NavrhniTVDleVyhlPuv", NavrhniTVDleVyhlPuv},
    {"NavrhniTVPuv", NavrhniTVPuv},
    {"NavrhniJenKubikyTVTabul", NavrhniJenKubikyTVTabul},
    {"NavrhniKubikyTVTabulVynechModre", NavrhniKubikyTVTabulVynechModre},
    {"NavrhniTO", NavrhniTO},
    {"NavrhniZalesneni", NavrhniZalesneni},
    {"NavrhniZasahDlePHS", NavrhniZasahDlePHS},
};

// The setter of action I: the value written is ignored, every write runs it.
template <size_t I> void Act(TElement& e, int32_t) {
  auto& v = static_cast<TLHCPrezCele&>(e);
  // Without a bound unit there are no records to work on, and nobody to tell, so the write has no
  // effect.
  TLHC* lhc = v.GetAktualniLHC();
  if (!lhc) return;
  Run run{v, lhc, kProposalActions[I].name};
  kProposalActions[I].run(run);
}

template <size_t... I>
void RegisterAll(VocabularyBuilder& b, std::index_sequence<I...>) {
  ((b.template Boolean<nullptr, nullptr>(kProposalActions[I].name).SetOrd = &Act<I>), ...);
}

}  // namespace

// The index sequence takes its length from the table, so every row is registered and no count has
// to be kept in step.
void RegisterComputingActions(VocabularyBuilder& b) {
  RegisterAll(b, std::make_index_sequence<std::size(kProposalActions)>());
}

}  // namespace sulka
