#pragma once
// The forest management model from the layers of a forest map. Every
// stand-group or stand area (or, in the second mode, every label point with
// the area the boundary lines enclose around it) becomes a geometry part of
// the unit its attributes name: unit, district, compartment, sub-compartment,
// stand and stand group, found in the model or created there. The stands and
// stand groups can be linked to the parcel groups of a parcel model at the
// same time.
//
// The model fills incrementally: units with the same keys are reused. A
// geometry a unit already holds (the same one, or one of the same shape, as
// a second run over the same layer reads it) is not attached again, so
// measured areas do not grow with every run.

#include <cstdint>
#include <string>
#include <string_view>

#include "forestmodel/builders/modelfromlayer.h"

namespace sulka {

class TAreaCollection;
class TFindRectEntityInQTreeByXY;
class TForestModelSelector;
class TRectEntityQTree;
class TAreaElement;
class TGeometry;
class TGeometryElement;
class TPropertyGeometryElement;
class Tgis_ForestModel;
class Tgis_ForestUnit;
class Tgis_ParcelModel;
class Tgis_SkupinaParcel;

// The keys of one feature as read from its attributes, and their normal form.
struct ForestKeys {
  int32_t lhc = 0;
  int32_t ls = 0;
  int32_t oddeleni = 0;
  std::string dilec;
  std::string porost;
  std::string skupina;
};

// A district below 1 is district 1; an empty stand is "a"; a sub-compartment
// that is empty or does not begin with an ASCII letter takes the stand's name
// in upper case. Label points (labelPoint) then lower the stand's name.
void NormaliseForestKeys(ForestKeys& keys, bool labelPoint);

// Whether the geometry is a part of the feature already: the feature's own
// geometry or a part of its multi-geometry, either the same element or one
// of the same class with the same box and vertices.
bool HoldsGeometryPart(const TGeometryElement* feature, const TGeometry* geometry);

class TCreateForestModel : public TCreateModelFromLayer {
  SULKA_CLASS(TCreateForestModel, TCreateModelFromLayer)
 public:
  TCreateForestModel() = default;

  // The forest model is the tool's output.
  Tgis_ForestModel* GetForestModel() const;
  void SetForestModel(Tgis_ForestModel* model);
  void SetOutput(TElement* e) override;
  Tgis_ParcelModel* GetParcelModel() const;
  void SetParcelModel(Tgis_ParcelModel* model);

  int32_t SkupinaGroup = 0;
  int32_t PorostGroup = 0;
  std::string LHCPropertyName;
  std::string LSPropertyName;
  std::string OddeleniPropertyName;
  std::string DilecPropertyName;
  std::string PorostPropertyName;
  std::string SkupinaPropertyName;
  std::string KatastrPropertyName;
  std::string SkupinaParcelPropertyName;
  bool CreateByLinesAndPoints = false;
  // Set by the felling-area variant; no effect here.
  bool UseAttributes = false;
  // Stored; no effect here.
  bool SKPByComment = false;

  void TransferToModel() override;

  // The selector the felling-area variant finds stand groups with: made on
  // first use as a child of the tool, over the project's forest model (the
  // first one in the object model's data), not the tool's ForestModel.
  TForestModelSelector* GetSelector();

  // The keys of the feature, read through the property names and
  // normalised; numbers that are no numbers are logged.
  ForestKeys ReadKeys(TElement* feature, bool labelPoint);

 protected:
  // The unit the feature's group and keys name, found or created: the model's
  // current stand group or stand. Nil (logged) for a feature of another
  // group or a unit that cannot be made.
  Tgis_ForestUnit* UnitFor(TGeometryElement* feature, bool labelPoint);
  // Attaches the geometry to the unit unless it holds it already, and
  // extends the boxes above; false when it was held already.
  bool Attach(Tgis_ForestUnit* unit, TGeometry* geometry);
  // The transfer model's items from the source feature to the unit and
  // the area geometry.
  void ApplyForestItems(TElement* source, Tgis_ForestUnit* unit, TAreaElement* area);
  void AddToAreasLayer(Tgis_ForestUnit* unit);
  // The parcel link; with giveValues (an empty parcel model at the start)
  // the parcel group takes the remembered values and the geometry.
  void LinkToParcels(TElement* source, Tgis_ForestUnit* unit, TGeometry* geometry, bool giveValues);

 private:
  void AreaMode();
  void LinesAndPointsMode();
  // The lines of the "LIN" layer to LinesLayer, each renamed by the line
  // transfer model on the way.
  void TransferLines(TGeometryElementCollection* lines, TEntity* target, TStringListElement* model);
  void FreeWorkPieces();
  int32_t ReadNumber(TElement* feature, const std::string& name, const char* what);
  std::string ReadName(TElement* feature, const std::string& name) const;
  void SetParcelLink(Tgis_ForestUnit* unit, Tgis_SkupinaParcel* group);

  ElementRef<Tgis_ForestModel> forest_;
  ElementRef<Tgis_ParcelModel> parcelModel_;
  // The working pieces of the lines-and-points mode, children of the tool:
  // the areas already named, the areas built from the lines, their
  // quadtree and the finder over it.
  ElementRef<TAreaCollection> solved_;
  ElementRef<TEntity> builtAreas_;
  ElementRef<TRectEntityQTree> tree_;
  ElementRef<TFindRectEntityInQTreeByXY> finder_;
  ElementRef<TForestModelSelector> selector_;
  // What the transfer remembers of the feature in hand.
  std::string fixedArea_ = "0", fixedAreaIndex_ = "0", parcelCode_ = "0";
};

void RegisterForestBuilderModule();

}  // namespace sulka
