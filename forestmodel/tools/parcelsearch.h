#pragma once
// Small tools over the parcel layers: whether a boundary line lies inside
// one parcel group or bounds one, whether a line belongs to the parcel line
// layer, and the searches for parts too small to be taken into the plan,
// for areas bounded by lines of a given accuracy and for multi-part areas.
// The group-building tools keep exactly the lines the border test answers
// false as the boundaries of the groups.

#include <cstdint>
#include <string>
#include <vector>

#include "core/tools/tool.h"

namespace sulka {

class TAreaElement;
class TPolyLineElement;
class TRectEntity;
class Tgis_ParcelaCast;

// The part an area geometry belongs to, found upwards through its owners;
// a hole is looked up from the area holding it. Nil when there is none.
Tgis_ParcelaCast* PartOfArea(TElement* area);

// The border test on one line geometry: true when it lies inside one
// parcel group (or touches no part), false when it bounds a group. With
// useParZar a part not taken into the plan counts as no part.
bool LineInsideOneGroup(const TPolyLineElement* line, bool useParZar);

class THraniceSKPTestTool : public TBooleanTool {
  SULKA_CLASS(THraniceSKPTestTool, TBooleanTool)
 public:
  THraniceSKPTestTool() = default;
  bool UseParZar = false;
  void DoIt() override;
};

class TPolyLineISFromPARTool : public TBooleanTool {
  SULKA_CLASS(TPolyLineISFromPARTool, TBooleanTool)
 public:
  TPolyLineISFromPARTool() = default;
  void DoIt() override;
};

// Marks the parts that, with the neighbours of their group joined to them,
// stay below the minimum area: they are not taken into the plan.
class TFindParcelyNoParZar : public TTool {
  SULKA_CLASS(TFindParcelyNoParZar, TTool)
 public:
  TFindParcelyNoParZar() = default;
  bool Test = false;
  // Square metres; 0 reads as 50.
  double MinArea = 0;
  std::string Comment;
  // The search, then one line that tells how many parts it marked.
  void DoIt() override;
  // The search alone, for a tool that runs it as one of its steps; answers
  // the number of parts newly marked.
  int32_t Search();
  // "PARZAR-": the parts marked, created on first use.
  TRectEntity* ResultLayer();

 private:
  // Floods from the part over the lines inside its group; true when the
  // parts reached make the minimum. The walk keeps its own stack, so a
  // region of any number of small parts does not deepen the call stack.
  bool LargeEnough(Tgis_ParcelaCast* start, double minArea, std::vector<Tgis_ParcelaCast*>& collected);
};

class TFindAreasWithLinePresnost : public TTool {
  SULKA_CLASS(TFindAreasWithLinePresnost, TTool)
 public:
  TFindAreasWithLinePresnost() = default;
  TEntity* GetAreas() const { return areas_.get(); }
  void SetAreas(TEntity* e) { areas_ = e; }
  TEntity* GetLines() const { return lines_.get(); }
  void SetLines(TEntity* e) { lines_ = e; }
  int32_t Presnost = 0;
  std::string Comment;
  void DoIt() override;
  // "ATR_PUV " and the accuracy code, created on first use.
  TRectEntity* ResultLayer();

 private:
  ElementRef<TEntity> areas_;
  ElementRef<TEntity> lines_;
};

class TFindMultiAreas : public TTool {
  SULKA_CLASS(TFindMultiAreas, TTool)
 public:
  TFindMultiAreas() = default;
  std::string Comment;
  void DoIt() override;
  // "Multi-Areas ", created on first use.
  TRectEntity* ResultLayer();
};

void RegisterParcelSearchModule();

}  // namespace sulka
