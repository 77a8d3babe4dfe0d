#pragma once
// The parcels of a parcel model by number, and a parcel's first part, for
// the readers' tests.

#include <cstdint>

#include "forestmodel/parcels.h"

namespace sulka::testing {

inline Tgis_Parcela* FindParcel(Tgis_ParcelModel* model, int32_t parcis, int32_t parpod) {
  for (TElement* k : model->Children())
    if (auto* ku = k->As<Tgis_Katastr>(); ku && ku->GetParcely())
      for (TElement* p : ku->GetParcely()->Children())
        if (auto* parcel = p->As<Tgis_Parcela>(); parcel && parcel->GetCislo() == parcis && parcel->GetPARPOD() == parpod)
          return parcel;
  return nullptr;
}

inline Tgis_ParcelaCast* FirstPart(Tgis_Parcela* parcel) {
  if (!parcel) return nullptr;
  for (TElement* e : parcel->Children())
    if (auto* part = e->As<Tgis_ParcelaCast>()) return part;
  return nullptr;
}

inline int ParcelCount(Tgis_ParcelModel* model) {
  int n = 0;
  for (TElement* k : model->Children())
    if (auto* ku = k->As<Tgis_Katastr>(); ku && ku->GetParcely()) n += ku->GetParcely()->GetCount();
  return n;
}

}  // namespace sulka::testing
