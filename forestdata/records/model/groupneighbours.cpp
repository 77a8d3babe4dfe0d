#include "forestdata/records/model/groupneighbours.h"

#include "core/base/strutil.h"
#include "forestdata/codelists/util/routines.h"
#include "forestdata/records/model/records.h"

namespace sulka::groupneighbours {

double AfforestationArea(TEtaz* e) { return e->GetZalesneniMN()->SumProperty("ZAL_P"); }

void SetAfforestationArea(TEtaz* e, double area) {
  TZalesneniMN* rows = e->GetZalesneniMN();
  const double held = rows->SumProperty("ZAL_P");
  if (held <= 0) return;
  for (int i = 0; i < rows->GetCount(); ++i)
    if (auto* z = rows->GetElement(i)->As<TZalesneni>()) {
      const double share = z->ZAL_P / held * area;
      if (!SameValueToDecimals(3, share, z->ZAL_P)) z->BylEditovan = true;
      z->ZAL_P = share;
    }
}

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
  if (SameValueToDecimals(3, AfforestationArea(e), e->TO_P)) SetAfforestationArea(e, area);
  e->TO_P = area;
}

bool StoreyIsBareLand(TEtaz* e) {
  if (e->VEK != 0 || e->GetDrevinaMN()->GetCount() > 0) return false;
  const std::string kind = RemoveBlanks(StoreyZAL_DRUH(e));
  return kind == "1" || kind == "4";
}

// The species volumes stay as stored until the storey computes them itself.
void RecomputeStoreyDR_TO(TEtaz*) {}
void RecomputeStoreyThinning(TEtaz*) {}
void RecomputeStoreyStock(TEtaz*) {}

bool IsUnstockedLandCode(std::string_view) { return false; }
bool IsOtherLandCode(std::string_view) { return false; }
bool IsOtherAreaCode(std::string_view) { return false; }

}  // namespace sulka::groupneighbours
