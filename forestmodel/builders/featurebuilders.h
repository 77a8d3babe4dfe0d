#pragma once
// The builders of the forest map's other layers: felling proposals (points
// and areas attached to their stand groups), the hatched layer (areas and
// points), forest-type polygons, districts gathered by name, and the upper
// levels of the forest model (units, compartments, sub-compartments) with
// boundary areas of their own. Each keeps the reading and layer naming of
// TCreateModelFromLayer and replaces the transfer step.
//
// A plain transfer here copies, item by item, the source feature's property
// named by the item's name into the new element's property named by its
// value, through the base's guarded write (plain values only).
//
// As the forest builder does, each fills its targets incrementally but never
// takes a feature twice: a geometry of the same shape that a target (the
// stand group's felling areas, the target layer, the district or unit)
// already holds from an earlier run is not added again. What no element
// takes is reported once per run with its count.

#include <cstdint>
#include <string>

#include "forestmodel/builders/forestbuilder.h"

namespace sulka {

class TGeometryElementCollection;
class TStringListElement;
class Tgis_PorostniSkupina;

// Felling-proposal points and areas; the areas go to the stand group the
// forest selector finds under them, else to the one their attributes name.
class TCreateTEZModel : public TCreateForestModel {
  SULKA_CLASS(TCreateTEZModel, TCreateForestModel)
 public:
  TCreateTEZModel() = default;
  int32_t AreasGroup = 0;
  void TransferToModel() override;

 private:
  void Points();
  void Areas();
  // The stand group the area's own attributes name (found or created), or
  // nil when they are incomplete; sets UseAttributes.
  Tgis_PorostniSkupina* GroupByAttributes(TElement* source);
};

// The hatched layer: areas of AreasGroup and points of every group.
class TCreateSRFModel : public TCreateModelFromLayer {
  SULKA_CLASS(TCreateSRFModel, TCreateModelFromLayer)
 public:
  TCreateSRFModel() = default;
  int32_t AreasGroup = 0;
  void TransferToModel() override;
};

// Forest-type polygons from the areas of AreasGroup, after handing the lines
// on; kept only when a transfer model puts them into AreasLayer.
class TCreateTYPModel : public TCreateModelFromLayer {
  SULKA_CLASS(TCreateTYPModel, TCreateModelFromLayer)
 public:
  TCreateTYPModel() = default;
  int32_t AreasGroup = 0;
  void TransferToModel() override;
};

// One district (Tgis_LS) per district name in AreasLayer, gathering the
// areas of that district as its geometry parts.
class TCreateREV : public TCreateForestModel {
  SULKA_CLASS(TCreateREV, TCreateForestModel)
 public:
  TCreateREV() = default;
  int32_t AreasGroup = 0;
  std::string RevPropertyName;
  void TransferToModel() override;
};

// Units, compartments and sub-compartments of the forest model with their
// own boundary areas, by the areas' groups.
class TCreateSimpleHighLevelForestModel : public TCreateForestModel {
  SULKA_CLASS(TCreateSimpleHighLevelForestModel, TCreateForestModel)
 public:
  TCreateSimpleHighLevelForestModel() = default;
  int32_t LHCGroup = 0;
  int32_t OddeleniGroup = 0;
  int32_t DilecGroup = 0;
  void TransferToModel() override;
};

void RegisterFeatureBuilderModule();

}  // namespace sulka
