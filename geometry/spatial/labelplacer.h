#pragma once
// Label points inside areas: the reference point of a bent, ring-shaped or
// perforated area is put on the widest inside span of the area's middle row,
// found on a coarse pixel grid first and on finer grids only when the coarse
// answer falls outside the area. It lives beside the face builder, so that
// every process that builds faces places their points, drawing or not.

#include <cstdint>
#include <vector>

#include "core/tools/tool.h"
#include "core/walk/walker.h"
#include "geometry/canvas.h"
#include "geometry/coordinate.h"

namespace sulka {

class TAreaElement;

// One ring in device pixels.
class TIntegerPolygon : public TElement {
  SULKA_CLASS(TIntegerPolygon, TElement)
 public:
  TIntegerPolygon() = default;
  int32_t GetPointCount() const { return static_cast<int32_t>(Points.size()); }
  int32_t GetByteSize() const { return static_cast<int32_t>(8 * Points.size()); }
  std::vector<TPixelPoint> Points;
};

// The rings of the area being analysed: the outer ring first, then the holes.
class TPolygonList : public TEntity {
  SULKA_CLASS(TPolygonList, TEntity)
 public:
  TPolygonList() = default;
  int32_t GetTotalPointCount() const;
};

class T_Page;
class TPageProjection;

// A page and a projection without a canvas: an N x N grid at 200 dots per
// inch. It never draws, so it needs no more of a device than these two.
class TAnalDevice : public TOwnerEntity {
  SULKA_CLASS(TAnalDevice, TOwnerEntity)
 public:
  // Makes the page and the projection as children.
  TAnalDevice();
  explicit TAnalDevice(RawInit r) : TOwnerEntity(r) {}
  T_Page* GetPage() const;
  TPageProjection* GetProjection() const;
  int32_t GetSize() const { return size_; }
  void SetSize(int32_t size) { size_ = size; }
  void UpdatePage(int32_t);
  // The ring's vertices as pixels, clamped to -32000 .. 32000, consecutive
  // duplicates dropped.
  void DevicePoints(TElement* ring, std::vector<TPixelPoint>& points) const;

 private:
  ElementRef<T_Page> page_;
  ElementRef<TPageProjection> projection_;
  int32_t size_ = 500;
};

// The edge table of the scan-line engine over a polygon list.
class TAnalArea : public TElement {
  SULKA_CLASS(TAnalArea, TElement)
 public:
  TAnalArea() = default;
  struct Edge {
    int32_t StartRow;
    int32_t Column;  // thousandths of a pixel, at the start row
    int32_t Rows;
    int32_t Step;  // thousandths of a pixel per row
  };
  // The middle of the widest inside span on the middle row of the rings.
  TPixelPoint FindSpan(const TPolygonList& list);
  // The same over rings held outside elements.
  TPixelPoint FindSpan(const std::vector<std::vector<TPixelPoint>>& rings, size_t count);

 private:
  // Kept between areas, so that placing many areas allocates nothing.
  std::vector<Edge> edges_, live_;
};

class TAreaPointPlacer : public TTool {
  SULKA_CLASS(TAreaPointPlacer, TTool)
 public:
  TAreaPointPlacer() = default;
  void DoIt() override;
  // The finest grid the last placement needed (0: none fitted, the ray was used).
  int32_t GetLastGrid() const { return lastGrid_; }

 private:
  void PlaceBySpans(TAreaElement* area);
  bool TryGrid(TAreaElement* area, int32_t size);
  void RayFallback(TAreaElement* area);
  void AddRing(TAreaElement* ring);
  // Whether the point lies inside the area, as IsPointInside answers.
  bool Inside(TAreaElement* area, double x, double y) const;
  TAnalArea* Analysis();
  TAnalDevice* Device();

  ElementRef<TAnalArea> analysis_;
  ElementRef<TAnalDevice> device_;
  int32_t lastGrid_ = 0;
  // The rings of the area being placed in device pixels (the first
  // ringCount_ of them; the rest are kept for their storage), and its outer
  // ring in model units when it is built of lines.
  std::vector<std::vector<TPixelPoint>> rings_;
  size_t ringCount_ = 0;
  std::vector<TPointRec> modelRing_;
  bool haveModelRing_ = false;
};

// Places the reference points of every area under its input.
class TMultiAreaPointPlacer : public TRecursor {
  SULKA_CLASS(TMultiAreaPointPlacer, TRecursor)
 public:
  TMultiAreaPointPlacer() = default;
  void DoIt() override;
  bool QProcessBefore(TElement* e) override;
  bool QGoInside(TElement* e) override;
  void Process(TElement* e) override;

 private:
  TAreaPointPlacer* placer_ = nullptr;
};

void RegisterLabelPlacerModule();

}  // namespace sulka
