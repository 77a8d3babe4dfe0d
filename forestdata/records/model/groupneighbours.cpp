/*
 * Reads and sets a storey's afforestation and felling areas and renews the species volumes that
 * depend on them. No state is kept here: everything lives in the storey and its rows. The setters
 * do not start the recomputations, so a caller changes the areas first and recomputes afterwards.
 */
#include "forestdata/records/model/groupneighbours.h"

#include <vector>

#include "core/base/strutil.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/records.h"

namespace sulka::groupneighbours {

double AfforestationArea(TEtaz* e) { return e->GetZalesneniMN()->GetPlochaZalesneni(); }

void SetAfforestationArea(TEtaz* e, double area) { e->GetZalesneniMN()->SetPlochaZalesneni(area); }

double StoreyZAL_P_KEV(TEtaz* e) { return e->ZalP > 0.001 ? e->ZalP : AfforestationArea(e); }

void SetStoreyZAL_P_KEV(TEtaz* e, double area) { e->ZalP = area; }

std::string StoreyZAL_DRUH(TEtaz* e) {
  TZalesneniMN* rows = e->GetZalesneniMN();
  if (rows->GetCount() > 0 && DigitsToInt(e->ZalDruh) <= 0)
    if (auto* z = rows->GetElement(0)->As<TZalesneni>()) return z->ZAL_DRUH;
  return e->ZalDruh;
}

void SetStoreyTO_P_KEV(TEtaz* e, double area) { e->TO_P = area; }

void SetStoreyTO_P_ZAL(TEtaz* e, double area) {
  // The afforestation area follows only while it equals the old felling area, so the test must
  // come before TO_P is overwritten. With both at 0.5, setting 0.8 changes both; an afforestation
  // area of 0.3 stays.
  if (SameValueToDecimals(3, AfforestationArea(e), e->TO_P)) SetAfforestationArea(e, area);
  e->TO_P = area;
}

bool StoreyIsBareLand(TEtaz* e) {
  if (e->VEK != 0 || e->GetDrevinaMN()->GetCount() > 0) return false;
  const std::string kind = RemoveBlanks(StoreyZAL_DRUH(e));
  return kind == "1" || kind == "4";
}

namespace {
std::vector<TDrevina*> Rows(TEtaz* e) {
  std::vector<TDrevina*> out;
  TDrevinaMN* rows = e->GetDrevinaMN();
  for (int i = 0; i < rows->GetCount(); ++i)
    if (auto* d = rows->GetElement(i)->As<TDrevina>()) out.push_back(d);
  return out;
}
}  // namespace

void RecomputeStoreyDR_TO(TEtaz* e) {
  const std::string how = RemoveBlanks(e->TO_ZPUSOB);
  // With these three kinds the felling volumes stay as they are.
  if (how == "6" || how == "5" || how == "4") return;
  TPorostniSkupina* s = e->GetOwnerPorostniSkupina();
  // The whole stock is felled when the felling takes the whole group.
  if (s && SameValueToDecimals(2, e->TO_P, s->GetPlocha()))
    for (TDrevina* d : Rows(e))
      if (!d->FieldIsUserEntered("DR_TO")) d->DR_TO = d->DR_ZAS_CEL;
  // Runs after the whole-stock copy, so each row's own recomputation has the last word.
  if (e->TO_P > 0.004)
    for (TDrevina* d : Rows(e)) d->RecomputeDR_TO();
}

void RecomputeStoreyThinning(TEtaz* e) {
  for (TDrevina* d : Rows(e)) d->RecomputeThinning();
}

void RecomputeStoreyStock(TEtaz*) {}

}  // namespace sulka::groupneighbours
