#pragma once
// The upgrade of a parcel model of version 1, whose parcels were the
// features of the parcel area layer and hung only in their groups, to
// version 2: parcels belong to their cadastral area and their geometry is
// carried by parcel parts, which take the parcels' place in the layer.
// Everything that can stop the run is checked before the model changes;
// elements of the layer that are no parcels stay in it.

#include <cstdint>

#include "core/tools/tool.h"

namespace sulka {

class Tgis_ParcelModel;

class TUpgradeParcelModel : public TTool {
  SULKA_CLASS(TUpgradeParcelModel, TTool)
 public:
  TUpgradeParcelModel() = default;

  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* m);
  TEntity* GetAreas() const { return areas_.get(); }
  void SetAreas(TEntity* e) { areas_ = e; }

  // What the last run did.
  int32_t ConvertedParcels = 0;
  int32_t CreatedParts = 0;
  int32_t FreedParcels = 0;
  int32_t KeptElements = 0;

  void DoIt() override;

 private:
  ElementRef<TElement> model_;
  ElementRef<TEntity> areas_;
};

void RegisterParcelUpgradeModule();

}  // namespace sulka
