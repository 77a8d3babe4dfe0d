#pragma once
// The terrain network: 3-D vertices from contour lines and spot heights,
// the edges a triangulated network joins them with, and terrain faces that
// know their slope and the direction of steepest descent.

#include <cstdint>
#include <string>

#include "core/walk/walker.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka {

class TRectEntityQTree;

class TPoint3DElement : public TPointElement {
  SULKA_CLASS(TPoint3DElement, TPointElement)
 public:
  TPoint3DElement() = default;
  double Z = 0;
  // The feature the vertex was taken from, nil once that is gone.
  TElement* GetSourceFeature() const { return source_.get(); }
  void SetSourceFeature(TElement* e) { source_ = e; }
  // The first or last vertex of its line.
  bool End = false;

  // A vertex at the position, with its box on the point.
  void Place(double x, double y, double z);

 private:
  ElementRef<TElement> source_;
};

// Its two vertices are its children, so each vertex has its edges among its
// owners and the edge's box spans both.
class TEdge3DElement : public TRectEntity {
  SULKA_CLASS(TEdge3DElement, TRectEntity)
 public:
  TEdge3DElement() = default;
  // Horizontal length.
  double Length = 0;
  // Joins two vertices of one height.
  bool SO = false;
  // Vertex 0 or 1; nil when the edge has fewer children.
  TPoint3DElement* Vertex(int i) const;
};

// Orders edges by Length.
class TSortEdges3D : public TSortElements {
  SULKA_CLASS(TSortEdges3D, TSortElements)
 public:
  TSortEdges3D() = default;
  int Compare(TElement* a, TElement* b) override;
};

class TCreate_TIN : public TTool {
  SULKA_CLASS(TCreate_TIN, TTool)
 public:
  TCreate_TIN() = default;

  TEntity* GetLines() const { return lines_.get(); }
  void SetLines(TEntity* e) { lines_ = e; }
  TEntity* GetPoints() const { return points_.get(); }
  void SetPoints(TEntity* e) { points_ = e; }
  std::string Z_LIN;
  std::string Z_PNT;
  double MinZ = 0;
  double Tolerance = 0;
  double EdgeTolerance = 0;
  bool UseRectFilter = false;
  double FilterMinX = 0, FilterMinY = 0, FilterMaxX = 0, FilterMaxY = 0;
  std::string Comment;
  int32_t NVertexes = 0;
  int32_t NEdges = 0;
  int32_t NSOEdges = 0;
  int32_t NRealEdges = 0;
  uint32_t VertexesTime = 0;

  void DoIt() override;

  // The accepted edges and their tree, nil before the first run.
  TRectEntity* GetRealEdges() const;
  TRectEntityQTree* GetRealEdgesQTree() const;

 private:
  bool InFilter(double x, double y) const;
  // The run's name in progress and reports.
  std::string Who() const;
  ElementRef<TEntity> lines_;
  ElementRef<TEntity> points_;
};

// A triangle of the terrain: an area whose first three vertices carry
// heights.
class TTerrainGeometryElement : public TPropertyGeometryElement {
  SULKA_CLASS(TTerrainGeometryElement, TPropertyGeometryElement)
 public:
  TTerrainGeometryElement() = default;
  int32_t Color = 0;
  double Slope = 0;
  // Counter-clockwise from +X, 0 .. 2 pi.
  double Orientation = 0;
  double MinZ = 0;
  double MaxZ = 0;

  void Calculate();
  void SetCalculate(bool) { Calculate(); }
  bool GetCalculate() const { return false; }
  double GetSlopeDeg() const;
  void SetSlopeDeg(double v);
  double GetOrientationDeg() const;
  void SetOrientationDeg(double v);
  double GetZ() const { return (MinZ + MaxZ) / 2; }
};

void RegisterTerrainModule();

}  // namespace sulka
