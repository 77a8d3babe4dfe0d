#pragma once
// Maintenance of a parcel model: freeing what has become empty (parts
// without geometry, parcels without parts, groups without members, empty
// cadastral areas and owners left without features), renumbering the
// groups of each cadastral area, and colouring the groups by area.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"

namespace sulka {

class Tgis_ParcelModel;

class TSolveParcelModelMishMash : public TTool {
  SULKA_CLASS(TSolveParcelModelMishMash, TTool)
 public:
  TSolveParcelModelMishMash() = default;

  // The tool's Input.
  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* m);
  // Empty parts, parcels, groups and areas are freed only with it set;
  // setting it sets FreeEmptyMajitel alike.
  bool GetFreeEmptyItems() const { return freeEmptyItems_; }
  void SetFreeEmptyItems(bool v) { freeEmptyItems_ = v, FreeEmptyMajitel = v; }
  // Owners left without features are freed only with it set.
  bool FreeEmptyMajitel = true;
  TEntity* GetPARAreas() const { return parAreas_.get(); }
  void SetPARAreas(TEntity* e) { parAreas_ = e; }
  bool SilentMode = false;

  // What the last run freed, in all (Freed) and by kind, and what it kept.
  int32_t Freed = 0;
  int32_t FreedParts = 0, FreedParcels = 0, FreedGroups = 0, FreedAreas = 0, FreedOwners = 0;
  int32_t KeptParts = 0, AddedParts = 0;

  void DoIt() override;
  bool ChangedData() const override { return Freed > 0 || AddedParts > 0; }

 private:
  bool freeEmptyItems_ = true;
  ElementRef<TEntity> parAreas_;
};

class TRenumberSkupinyParcel : public TTool {
  SULKA_CLASS(TRenumberSkupinyParcel, TTool)
 public:
  TRenumberSkupinyParcel() = default;

  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* m);

  int32_t FreedGroups = 0;
  int32_t RenumberedGroups = 0;

  void DoIt() override;
  bool ChangedData() const override { return FreedGroups > 0 || RenumberedGroups > 0; }

 private:
  ElementRef<TElement> model_;
};

class TSetPSKColorByKatastr : public TTool {
  SULKA_CLASS(TSetPSKColorByKatastr, TTool)
 public:
  TSetPSKColorByKatastr() = default;

  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* m);

  // The colour code that follows the given one (13 is never used).
  static int32_t NextColour(int32_t code) { return code == 12 ? 14 : code == 14 ? 1 : code + 1; }

  void DoIt() override;
  // The last run gave a parcel group another colour.
  bool ChangedData() const override { return recoloured_; }

 private:
  ElementRef<TElement> model_;
  bool recoloured_ = false;
};

void RegisterParcelCleanupModule();

}  // namespace sulka
