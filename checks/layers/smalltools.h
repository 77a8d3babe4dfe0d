#pragma once
// Small script tools that keep layers usable: the lines that part two areas
// of one and the same feature (pseudo-borders), features without geometry
// freed or only taken out of a layer, the parcels of one colour freed with
// the lines left bounding nothing, a text shown, and a plain holder of a
// layer for scripts.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"

namespace sulka {

class ElementClass;
class TOwnerEntity;

class TFindAreaPseudoBorders : public TTool {
  SULKA_CLASS(TFindAreaPseudoBorders, TTool)
 public:
  TFindAreaPseudoBorders() = default;

  TEntity* GetRefAreasLayer() const { return refAreas_.get(); }
  void SetRefAreasLayer(TEntity* e) { refAreas_ = e; }
  std::string GetRefAreaClassName() const { return refClassName_; }
  // The class is looked up in the catalogue at once; an unknown name finds
  // no reference feature.
  void SetRefAreaClassName(const std::string& name);

  // Output: a new list at every run, held by the tool; the list of the run
  // before goes unless another container (a list window) still holds it.
  void DoIt() override;

 private:
  ElementRef<TEntity> refAreas_;
  std::string refClassName_;
  const ElementClass* refClass_ = nullptr;
  ElementRef<TOwnerEntity> found_;
};

// Features without geometry, from the last to the first: freed.
class TFreeNoGeometryElements : public TTool {
  SULKA_CLASS(TFreeNoGeometryElements, TTool)
 public:
  TFreeNoGeometryElements() = default;
  void DoIt() override;
  bool ChangedData() const override { return freed_; }

 private:
  bool freed_ = false;
};

// Features without geometry, from the last to the first: only taken out of
// the layer (they may live on elsewhere).
class TRemoveNoGeometryElements : public TTool {
  SULKA_CLASS(TRemoveNoGeometryElements, TTool)
 public:
  TRemoveNoGeometryElements() = default;
  void DoIt() override;
};

// Frees the parcels of one colour, then, from the last line backwards and
// as long as the lines are block lines, the lines that bound no area any
// more.
class TTestTool : public TTool {
  SULKA_CLASS(TTestTool, TTool)
 public:
  TTestTool() = default;

  TEntity* GetAreasEntity() const { return areas_.get(); }
  void SetAreasEntity(TEntity* e) { areas_ = e; }
  TEntity* GetLinesEntity() const { return lines_.get(); }
  void SetLinesEntity(TEntity* e) { lines_ = e; }
  int32_t AreaColor = 0;

  void DoIt() override;

 private:
  ElementRef<TEntity> areas_, lines_;
};

// Shows its text as an information.
class TShowMessage : public TTool {
  SULKA_CLASS(TShowMessage, TTool)
 public:
  TShowMessage() = default;
  std::string Text;
  void DoIt() override;
  std::string GetArgumentName(int) override { return "Text"; }
};

// Holds a layer for scripts; does nothing itself.
class TGeometryCheckTool : public TTool {
  SULKA_CLASS(TGeometryCheckTool, TTool)
 public:
  TGeometryCheckTool() = default;
  TEntity* GetLayer() const { return layer_.get(); }
  void SetLayer(TEntity* e) { layer_ = e; }

 private:
  ElementRef<TEntity> layer_;
};

// The area an area's line bounds stands for: a hole stands for the area
// that holds it.
class TAreaElement;
TAreaElement* OuterArea(TAreaElement* a);

void RegisterSmallLayerToolsModule();

}  // namespace sulka
