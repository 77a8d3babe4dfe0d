#pragma once
// The units of one level of the forest model (by default the stands) drawn
// anew from the detail lines of the forest map: the lines that bound units
// of that level are picked, areas are built from them, and each area goes
// to the unit whose stand group lies under it. Everything is worked out
// before the first unit loses its geometry, so a run that ends early leaves
// the model and the layers as they were; the closing message names the
// units that were left without geometry.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"

namespace sulka {

class Tgis_ForestModel;
class Tgis_ForestUnit;
class TPolyLineElement;
class ElementClass;

class TCreateLHCGeometry : public TTool {
  SULKA_CLASS(TCreateLHCGeometry, TTool)
 public:
  TCreateLHCGeometry() = default;

  Tgis_ForestModel* GetForestModel() const;
  void SetForestModel(Tgis_ForestModel* m);
  TEntity* GetLIN_DET() const { return linDet_.get(); }
  void SetLIN_DET(TEntity* e) { linDet_ = e; }
  TEntity* GetLIN_Unit() const { return linUnit_.get(); }
  void SetLIN_Unit(TEntity* e) { linUnit_ = e; }
  TEntity* GetARE_Unit() const { return areUnit_.get(); }
  void SetARE_Unit(TEntity* e) { areUnit_ = e; }

  std::string UnitClassName;
  int32_t UnitColor = 0;
  std::string Comment;
  bool DontRemoveOldGeometry = false;
  bool WithoutFinishPrompt = false;
  bool FreeEmptyUnit = false;

  // What the last run did: the units of the level that received geometry,
  // the boundary lines, the areas given to units and those under no unit,
  // and the units left without geometry (one a line).
  int32_t UpdatedUnits = 0;
  int32_t BoundaryLines = 0;
  int32_t AssignedAreas = 0;
  int32_t DroppedAreas = 0;
  std::string UnitsWithoutGeometry;

  void DoIt() override;

 private:
  ElementRef<TElement> model_;
  ElementRef<TEntity> linDet_, linUnit_, areUnit_;
};

// The unit of exactly the class on the way up from u (u itself included);
// nil when there is none.
Tgis_ForestUnit* ForestUnitOfClass(Tgis_ForestUnit* u, const ElementClass* unitClass);
// Whether a detail line bounds units of the class: the stand-group areas
// built on it lie in different units, or on one side only.
bool LineBoundsUnits(TPolyLineElement* line, const ElementClass* unitClass);
// How a unit is named in messages: compartment, sub-compartment and stand
// ("2b1"), a stand group after a slash.
std::string ForestUnitLabel(Tgis_ForestUnit* u);

void RegisterLHCGeometryModule();

}  // namespace sulka
