// A stand group's new area and what follows it: the storeys' areas, their
// cleaning, thinning, regeneration-felling and afforestation areas (except
// the values the user entered), the partial areas, and the merging of
// groups that a loader finds listed together.

#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/model/switches.h"
#include "platform/questions.h"

namespace sulka {

AreaChangeQuestions& AreaChangeSwitches() {
  // One object shared by all groups, made at the first call. An answer given for one group
  // therefore holds for later ones until it is changed.
  static AreaChangeQuestions switches;
  return switches;
}

namespace {

// Exact halves go to the even neighbour: 0.125 becomes 0.12.
double RoundChangeTo2(double x) { return static_cast<double>(RoundHalfEven(x * 100)) / 100; }

std::vector<TEtaz*> Storeys(TPorostniSkupina* s) {
  std::vector<TEtaz*> out;
  TEtazMN* etaze = s->GetEtazMN();
  for (int i = 0; i < etaze->GetCount(); ++i)
    if (auto* e = etaze->GetElement(i)->As<TEtaz>()) out.push_back(e);
  return out;
}

std::vector<TDrevina*> ChangeSpeciesRows(TEtaz* e) {
  std::vector<TDrevina*> out;
  TDrevinaMN* rows = e->GetDrevinaMN();
  for (int i = 0; i < rows->GetCount(); ++i)
    if (auto* d = rows->GetElement(i)->As<TDrevina>()) out.push_back(d);
  return out;
}

// Bare land keeps its own area beside the stocked storeys: no age, no
// species row, afforestation kind "1" or "4".
bool IsBareLand(TEtaz* e) {
  if (e->VEK != 0 || e->GetDrevinaMN()->GetCount() > 0) return false;
  const std::string kind = RemoveBlanks(e->GetZAL_DRUH());
  return kind == "1" || kind == "4";
}

// Whether a storey whose regeneration-felling area the user entered is to
// follow the group area after all: asked once per storey, or answered for
// all storeys by an earlier "Ano všem" or "Ne všem".
bool ToAreaFollows(TEtaz* e) {
  // Held by reference so that the answer outlasts this call. Unless it was given for all, the next
  // storey asks again and overwrites it.
  AreaChangeQuestions& q = AreaChangeSwitches();
  if (!q.ToAreaForAll) {
    TdotazF1 dotaz;
    dotaz.Caption = "Dotaz na změnu těž.plochy.";
    dotaz.Line1 = "V etáži " + e->GetCeleOznaceni() + " je plocha TO modrá, ale zpZadTO je 3.";
    dotaz.Line2 = "Má se plocha to změnit?";
    dotaz.ShowForAll = true;
    dotaz.ShowModal();
    q.ToAreaAnswer = dotaz.Answer;
    q.ToAreaForAll = dotaz.ForAll;
  }
  return q.ToAreaAnswer;
}

}  // namespace

// ---------------------------------------------------------------------------
// A new area

void TPorostniSkupina::SetPSK_P_KEV(double value) {
  if (value <= 0.001) return;
  // Must be taken before SetPSK_P replaces the area: ApplyAreaChange scales by the ratio of new to
  // old, so that from 4.00 to 5.00 a PRO_P of 2.00 becomes 2.50.
  StaraPlocha = GetPSK_P();
  SetPSK_P(value);
  SetMenitFromColours();
  RecomputeAfterAreaChange();
}

void TPorostniSkupina::SetPSK_KVAL_Vypocet(int32_t value) {
  const double before = GetPSK_P();
  SetKVAL_Vypocet(value);
  // A value that leaves the group without area is not carried further: the earlier area is put
  // back and the storeys stay untouched.
  if (GetPSK_P() < 0.001) {
    SetPSK_P(before);
    return;
  }
  RecomputeAfterAreaChange();
}

void TPorostniSkupina::SetPSK_KVAL_BezVypoctu(int32_t value) {
  const double before = GetPSK_P();
  SetKVAL_Vypocet(value);
  if (GetPSK_P() < 0.001) {
    SetPSK_P(before);
    return;
  }
  // Unlike SetPSK_KVAL_Vypocet, this does not call RecomputeStock on the storeys.
  RecomputeAfterAreaChangeNoStock();
}

// ApplyAreaChange goes first because ComputeETAZ_PP divides the group area by the ETAZ_PS values
// it sets.
void TPorostniSkupina::RecomputeAfterAreaChange() {
  ApplyAreaChange();
  for (TEtaz* e : Storeys(this)) e->RecomputeStock();
  ComputeETAZ_PP();
}

void TPorostniSkupina::RecomputeAfterAreaChangeNoStock() {
  ApplyAreaChange();
  ComputeETAZ_PP();
}

int32_t TPorostniSkupina::ShareOfArea(double storeyArea, int32_t currentShare) {
  const double area = GetPSK_P();
  // The area value is rounded to hundredths: anything below is no area.
  if (area < 0.005) return currentShare;
  return static_cast<int32_t>(RoundHalfEven(storeyArea / area * 100));
}

void TPorostniSkupina::ApplyAreaChange() {
  const double oldArea = StaraPlocha;
  const double newArea = GetPSK_P();
  // Without an old area there is no ratio to scale by, so the storeys keep their values. The
  // notice can be silenced for later groups by answering no.
  if (oldArea < 0.001) {
    AreaChangeQuestions& q = AreaChangeSwitches();
    if (q.ReportZeroAreas) {
      TdotazF1 dotaz;
      dotaz.Caption = "Oznámení nulové plochy.";
      dotaz.Line1 = "U skupiny " + GetCeleOznaceni() + " je plocha skupiny rovna 0. Pravděpodobně chyba v P0110.";
      dotaz.Line2 = "Má se tento fakt oznamovat i u dalších porostních skupin ?";
      dotaz.ShowModal();
      q.ReportZeroAreas = dotaz.Answer;
    }
    return;
  }
  const std::vector<TEtaz*> etaze = Storeys(this);
  for (TEtaz* e : etaze) {
    // The storey's area, or its share when the user entered the area.
    if (etaze.size() > 1) {
      // With several storeys an entered area is kept and the share follows from it; otherwise the
      // area follows from the share, 30 percent of 5.00 giving 1.50. An entered share gives way to
      // an entered area and loses its user colour.
      if (e->FieldIsUserEntered("ETAZ_PS")) {
        if (e->FieldIsUserEntered("PODIL_ET")) e->SetBarvaVlastnosti("PODIL_ET", kClYellow);
        e->PODIL_ET = ShareOfArea(e->ETAZ_PS, e->PODIL_ET);
      } else {
        e->ETAZ_PS = static_cast<double>(RoundHalfEven(newArea * e->PODIL_ET)) / 100;
      }
    } else if (!e->FieldIsUserEntered("ETAZ_PS")) {
      // A single storey covers the whole group, unless the user entered its area.
      e->ETAZ_PS = newArea;
    }
    if (e->PRO_PMenit) e->PRO_P = RoundChangeTo2(newArea * (e->PRO_P / oldArea));
    if (e->TV_PMenit) e->TV_P = RoundChangeTo2(newArea * (e->TV_P / oldArea));

    const std::vector<TDrevina*> rows = ChangeSpeciesRows(e);
    // Has to run before the search for "3": a row whose DR_TO the user entered no longer counts as
    // one that follows the area, and so does not bring up the question.
    for (TDrevina* d : rows)
      if (d->FieldIsUserEntered("DR_TO")) d->ZpZadTO = "2";
    bool someThree = false;
    for (TDrevina* d : rows) someThree = someThree || d->ZpZadTO == "3";
    if (e->FieldIsUserEntered("TO_P_KEV") && someThree) {
      // A yes sets all species rows to "3", even those just set to "2"; a no sets them all to "2"
      // and fixes the felling area.
      if (ToAreaFollows(e)) {
        e->SetBarvaVlastnosti("TO_P_KEV", kClYellow);
        for (TDrevina* d : rows) d->ZpZadTO = "3";
        e->TO_PMenit = true;
      } else {
        for (TDrevina* d : rows) {
          d->ZpZadTO = "2";
          d->SetBarvaVlastnosti("DR_TO", kClAqua);
        }
        e->TO_PMenit = false;
      }
    }

    // Kept from before the rescaling, since the afforestation step below must know whether its
    // area equalled the old felling area.
    const double oldTO = e->TO_P;
    if (e->TO_PMenit) {
      // The fraction is kept from the first rescaling on, so that repeated
      // changes scale from the same fraction.
      if (e->Podil_TO_P < 0.0001) e->Podil_TO_P = e->TO_P / oldArea;
      // With 1.00 of 3.00 the fraction is one third: a group area of 1.00 gives 0.33, and going
      // back to 3.00 gives 1.00 again, where scaling the rounded 0.33 would give 0.99.
      e->SetTO_P_KEV(RoundChangeTo2(newArea * e->Podil_TO_P));
    }
    if (e->PlochaZalesneniMenit) {
      const double held = e->GetZAL_P();
      double area = held;
      // An afforestation area equal to the old felling area follows the felling area; failing
      // that, one equal to the old group area takes the new group area; another value stays. When
      // both are equal, the felling area wins.
      if (SameValueToDecimals(4, held, oldTO) && held > 0.004) {
        if (oldTO > 0.004) area = RoundChangeTo2(held / oldTO * e->TO_P);
      } else if (SameValueToDecimals(4, held, oldArea)) {
        area = newArea;
      }
      if (area != held) e->SetZAL_P(area);
      e->SetZAL_P_KEV(area);
    }
  }
}

// ---------------------------------------------------------------------------
// Partial areas

void TPorostniSkupina::ComputeETAZ_PP() {
  // Shares out the group area among the storeys so that the ETAZ_PP values add up to it. Storeys
  // set aside keep their own area; the others divide the rest by stocking times area.
  const std::vector<TEtaz*> etaze = Storeys(this);
  if (etaze.empty()) return;
  const double area = GetPSK_P();
  std::vector<bool> aside(etaze.size());
  double besideArea = 0;  // storeys that keep their own area
  double weight = 0;      // stocking times area of the others
  for (size_t i = 0; i < etaze.size(); ++i) {
    TEtaz* e = etaze[i];
    aside[i] = IsBareLand(e) || e->EtVedle == "A";
    if (aside[i])
      besideArea += e->ETAZ_PS;
    else
      weight += e->ZAKM * e->ETAZ_PS;
  }
  double sum = 0;
  for (size_t i = 0; i < etaze.size(); ++i) {
    TEtaz* e = etaze[i];
    // For a group of 10 with 2 set aside and two storeys of area 8 and stocking 6 and 4, the
    // weight is 80 and they get 4.80 and 3.20. A weight near zero cannot be divided by, so those
    // storeys keep their own area.
    if (aside[i] || weight < 0.001)
      e->ETAZ_PP = e->ETAZ_PS;
    else
      e->ETAZ_PP = RoundChangeTo2(e->ETAZ_PS * (area - besideArea) * e->ZAKM / weight);
    sum += e->ETAZ_PP;
  }
  TEtaz* greatest = etaze[0];
  for (TEtaz* e : etaze)
    if (e->ETAZ_PP > greatest->ETAZ_PP) greatest = e;
  // The greatest partial area takes the rounding remainder, and also a real gap: storeys keeping
  // 3.00 and 2.00 in a group of 6.00 end with 4.00 and 2.00.
  greatest->ETAZ_PP += area - sum;
}

// ---------------------------------------------------------------------------
// Follow-the-area flags from the values

void TOddeleni::SetMenitFromValues() {
  TDilecMN* dilce = GetDilecMN();
  for (int i = 0; i < dilce->GetCount(); ++i) {
    auto* d = dilce->GetElement(i)->As<TDilec>();
    if (!d) continue;
    TPorostMN* porosty = d->GetPorostMN();
    for (int j = 0; j < porosty->GetCount(); ++j) {
      auto* p = porosty->GetElement(j)->As<TPorost>();
      if (!p) continue;
      TPorostniSkupinaMN* skupiny = p->GetPorostniSkupinaMN();
      for (int k = 0; k < skupiny->GetCount(); ++k) {
        auto* s = skupiny->GetElement(k)->As<TPorostniSkupina>();
        if (!s) continue;
        const double area = s->GetPSK_P();
        for (TEtaz* e : Storeys(s)) {
          // A value equal to the group's area is taken as following it; one that differs is left
          // alone by later area changes.
          e->ETAZ_PSMenit = SameValueToDecimals(2, e->ETAZ_PS, area);
          e->PRO_PMenit = SameValueToDecimals(2, e->PRO_P, area);
          e->TV_PMenit = SameValueToDecimals(2, e->TV_P, area);
          TDrevina* first = e->GetDrevinaMN()->GetCount() > 0 ? e->GetDrevinaAt(0) : nullptr;
          // The first species row speaks for the whole storey; without species rows the felling
          // area does not follow.
          const std::string how = first ? TrimSpaces(first->ZpZadTO) : std::string();
          e->TO_PMenit = how == "1" || how == "3";
          e->PlochaZalesneniMenit = SameValueToDecimals(4, e->GetZAL_P(), area);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Merging

void TDilec::MergePorostniSkupiny(const std::string& list) {
  std::string rest = list;
  TPorostMN* porosty = GetPorostMN();
  for (int i = 0; i < porosty->GetCount(); ++i) {
    auto* p = porosty->GetElement(i)->As<TPorost>();
    // A list without "/" names no second group to merge. A used-up list is empty, so the remaining
    // stands are passed over here too.
    if (!p || rest.find('/') == std::string::npos) continue;
    TPorostniSkupinaMN* skupiny = p->GetPorostniSkupinaMN();
    skupiny->SetJmenoAktualnihoPrvku(NormalizeOznaceniNoZero(BeforeFirstChar(rest, U'/')));
    TPorostniSkupina* a = skupiny->GetAktualni();
    // The list is not shortened yet, so the next stand is tried with the same first group.
    if (!a) continue;
    rest = AfterFirstChar(rest, U'/');
    // The list is used up by the first stand that has its first group.
    while (!rest.empty()) {
      const std::string next = BeforeFirstChar(rest, U'/');
      // The last name has no "/" after it, and emptying the rest ends the loop: "1/2/3" gives "2",
      // then "3".
      rest = rest.find('/') == std::string::npos ? std::string() : AfterFirstChar(rest, U'/');
      skupiny->SetJmenoAktualnihoPrvku(NormalizeOznaceniNoZero(next));
      TPorostniSkupina* b = skupiny->GetAktualni();
      if (b && b != a) {
        TEtazMN* from = b->GetEtazMN();
        TEtazMN* into = a->GetEtazMN();
        // Counted down because each removal shortens the collection. The storeys must leave the
        // old group before it is freed below, and its current element must not keep pointing to
        // one that has moved.
        for (int k = from->GetCount() - 1; k >= 0; --k) {
          TElement* e = from->GetElement(k);
          from->DeleteElement(k);
          if (from->GetAktualniPrvek() == e) from->SetAktualniPrvek(nullptr);
          into->SetNextElement(e);
        }
        skupiny->FreeElement(b);
        // The lookup by name had made the freed group the current one.
        skupiny->SetAktualniPrvek(a);
      }
      // The group's designation is derived again from the storeys it now holds, and its name must
      // match it.
      a->SetPSK(a->GetPSKzEtazi3());
      a->SetName("SKUP " + a->GetPSK());
    }
    // Lookups in the loop may have moved the selection even when nothing was merged.
    skupiny->SetAktualniPrvek(a);
  }
}

}  // namespace sulka
