#pragma once
// Filters that pick elements of a layer into an output set for the tools
// that follow: features in or meeting the areas of another layer, elements
// meeting a rectangle, the border lines of an area layer (or only its outer
// edge), lines shared with features of named layers, and the area of a
// layer that a line bounds. The output only shares what it picks: every
// element stays in its layer unchanged.

#include <string>
#include <vector>

#include "core/tools/tool.h"

namespace sulka {

// The features of Input lying in or meeting the features of Areas. Without
// StrictlyInside an area or line counts when it meets a filter area; with
// it, an area's label point (any part's for a multi-area) or a line's
// middle must lie in one. Points and texts count by their reference point.
// Each feature comes into the output once. The filter areas are indexed in
// the quadtree "Filter QT", a child of the tool.
class TSelectGeometryElementsByAreas : public TTool {
  SULKA_CLASS(TSelectGeometryElementsByAreas, TTool)
 public:
  TSelectGeometryElementsByAreas() = default;

  TEntity* GetAreas() const { return areas_.get(); }
  void SetAreas(TEntity* e) { areas_ = e; }
  bool StrictlyInside = false;
  std::string Comment;

  void DoIt() override;
  std::string GetArgumentName(int index) override;

 private:
  ElementRef<TEntity> areas_;
};

// The rectangle entities of Input whose boxes meet the rectangle MinX, MinY,
// MaxX, MaxY (closed), or the box of RectElement when that is set. Four
// zero bounds are no rectangle: nothing is selected.
class TSelectGeometryElementsByRect : public TTool {
  SULKA_CLASS(TSelectGeometryElementsByRect, TTool)
 public:
  TSelectGeometryElementsByRect() = default;

  TElement* GetRectElement() const { return rect_.get(); }
  void SetRectElement(TElement* e) { rect_ = e; }
  double MinX = 0;
  double MinY = 0;
  double MaxX = 0;
  double MaxY = 0;
  std::string Comment;

  void DoIt() override;
  // RectElement first; then Output once RectElement is set, otherwise the
  // four bounds and Output.
  std::string GetArgumentName(int index) override;

 private:
  ElementRef<TElement> rect_;
};

// The block line features of Lines bordering an area of Areas; with Outer
// only those bordering exactly one distinct area of it (the layer's outer
// edge and the edges of its gaps).
class TSelectAreasBorders : public TTool {
  SULKA_CLASS(TSelectAreasBorders, TTool)
 public:
  TSelectAreasBorders() = default;

  TEntity* GetLines() const { return lines_.get(); }
  void SetLines(TEntity* e) { lines_ = e; }
  TEntity* GetAreas() const { return areas_.get(); }
  void SetAreas(TEntity* e) { areas_ = e; }
  bool Outer = false;
  std::string Comment;

  void DoIt() override;

 private:
  ElementRef<TEntity> lines_, areas_;
};

// The line features of Input whose geometry is also held by a feature of
// a layer named in LayerName and by none of a layer named in NotLayerName
// (comma text, names compared case-sensitively). The input feature is
// among the holders, so its own layer's name counts too.
class TFindLinesForLayerName : public TTool {
  SULKA_CLASS(TFindLinesForLayerName, TTool)
 public:
  TFindLinesForLayerName() = default;

  std::string LayerName;
  std::string NotLayerName;

  void DoIt() override;
  // LayerName first, NotLayerName for every later argument.
  std::string GetArgumentName(int index) override { return index == 0 ? "LayerName" : "NotLayerName"; }
};

// The area geometry of Layer that the line geometry Input bounds (a hole
// standing for the area holding it), or nil, as Output.
class TLineFindAreaForLayer : public TTool {
  SULKA_CLASS(TLineFindAreaForLayer, TTool)
 public:
  TLineFindAreaForLayer() = default;

  TEntity* GetLayer() const { return layer_.get(); }
  void SetLayer(TEntity* e) { layer_ = e; }

  void DoIt() override;
  std::string GetArgumentName(int index) override { return index == 0 ? "Layer" : std::string(); }

 private:
  ElementRef<TEntity> layer_;
};

void RegisterLayerFiltersModule();

}  // namespace sulka
