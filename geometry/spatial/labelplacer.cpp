#include "geometry/spatial/labelplacer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "geometry/clipmath.h"
#include "geometry/geometryclasses.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "platform/ui.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_AreaPointPlacer";
// Rings larger than this many bytes of pixels are left empty.
constexpr size_t kMaxRingBytes = 2500000;
constexpr int32_t kGrids[] = {500, 1000, 5000, 10000};

// Puts the reference point at fractions of the box. Through the absolute
// point, so that the box stays on the vertices: setting the fractions
// themselves would move the box around the old point.
// The vertices of a member line in the direction it is used, without its
// first one when SKIPFIRST: read from the line's store, except for composite
// lines, whose vertices are their parts'.
template <class Fn>
void ForEachMemberPoint(const TPolyLineElement& line, bool forward, bool skipFirst, Fn&& fn) {
  if (line.Is<TMultiPolyLineElement>()) {
    const int n = line.GetCoordsCount();
    TPointRec v;
    for (int j = skipFirst ? 1 : 0; j < n; ++j) {
      line.GetPointDirected(j, forward, v);
      fn(v);
    }
    return;
  }
  const auto pts = line.Points();
  const size_t n = pts.size();
  for (size_t j = skipFirst ? 1 : 0; j < n; ++j) fn(pts[forward ? j : n - 1 - j]);
}

// A stable sort that allocates nothing for the few edges of most rings.
template <class T, class Less>
void StableSort(std::vector<T>& v, Less less) {
  if (v.size() > 64) {
    std::stable_sort(v.begin(), v.end(), less);
    return;
  }
  for (size_t i = 1; i < v.size(); ++i) {
    const T x = v[i];
    size_t k = i;
    for (; k > 0 && less(x, v[k - 1]); --k) v[k] = v[k - 1];
    v[k] = x;
  }
}

void SetRefAt(TAreaElement* area, double fx, double fy) {
  area->SetAbsRefX(area->GetMinX() + fx * area->GetWidth());
  area->SetAbsRefY(area->GetMinY() + fy * area->GetHeight());
}
}  // namespace

SULKA_DEFINE_CLASS(TIntegerPolygon, kUnit) {
  b.Integer<&TIntegerPolygon::GetPointCount>("PointCount");
  b.Integer<&TIntegerPolygon::GetByteSize>("ByteSize");
}
SULKA_DEFINE_CLASS(TPolygonList, kUnit) { b.Integer<&TPolygonList::GetTotalPointCount>("TotalPointCount"); }
SULKA_DEFINE_CLASS(TAnalDevice, kUnit) { b.Integer<&TAnalDevice::GetSize, &TAnalDevice::SetSize>("Size"); }
SULKA_DEFINE_CLASS(TAnalArea, kUnit) {}
SULKA_DEFINE_CLASS(TAreaPointPlacer, kUnit) {}
SULKA_DEFINE_CLASS(TMultiAreaPointPlacer, kUnit) {}

int32_t TPolygonList::GetTotalPointCount() const {
  int32_t n = 0;
  for (TElement* e : Children())
    if (auto* p = e->As<TIntegerPolygon>()) n += p->GetPointCount();
  return n;
}

TAnalDevice::TAnalDevice() {
  auto* page = new T_Page();
  auto* projection = new TPageProjection();
  SetNextElement(page);
  SetNextElement(projection);
  page_ = page;
  projection_ = projection;
  projection->SetPage(page);
}

T_Page* TAnalDevice::GetPage() const { return page_.get(); }

TPageProjection* TAnalDevice::GetProjection() const { return projection_.get(); }

void TAnalDevice::UpdatePage(int32_t) {
  T_Page* page = GetPage();
  if (!page) {
    page = new T_Page();
    SetNextElement(page);
    page_ = page;
  }
  if (size_ < 500) size_ = 500;
  page->PageRect = {0, 0, size_, size_};
  page->SetDrawRect({0, 0, size_, size_});
  page->SetResolution(7874.0157480314965, 7874.0157480314965);
  if (TPageProjection* p = GetProjection()) p->Recalculate({p->GetCenter_X(), p->GetCenter_Y()}, page, p->GetScale());
}

void TAnalDevice::DevicePoints(TElement* ring, std::vector<TPixelPoint>& points) const {
  points.clear();
  const TPageProjection* p = GetProjection();
  if (!p || !ring) return;
  const auto add = [&](double x, double y) {
    const TPixelPoint pt{std::clamp(p->ModelXToPage(x), -32000, 32000), std::clamp(p->ModelYToPage(y), -32000, 32000)};
    if (points.empty() || points.back().X != pt.X || points.back().Y != pt.Y) points.push_back(pt);
  };
  if (const auto* lined = ring->As<TPolyLineAreaElement>()) {
    // The vertices the plain area made of the ring would have, in its
    // order (each member in its direction, a later one without its first
    // vertex), read in place rather than through a copy of the area.
    const auto& members = lined->Children();
    bool first = true;
    for (size_t i = 0; i < members.size(); ++i) {
      const auto* line = members[i] ? members[i]->As<TPolyLineElement>() : nullptr;
      if (!line) continue;
      ForEachMemberPoint(*line, lined->GetLineOrigin(static_cast<int>(i)), !first,
                         [&](const TPointRec& v) { add(v.X, v.Y); });
      first = false;
    }
    return;
  }
  ForEachRingVertex(ring, add);
}

// ---------------------------------------------------------------------------
// The span search

TPixelPoint TAnalArea::FindSpan(const TPolygonList& list) {
  std::vector<std::vector<TPixelPoint>> rings;
  for (TElement* e : list.Children())
    if (auto* polygon = e->As<TIntegerPolygon>()) rings.push_back(polygon->Points);
  return FindSpan(rings, rings.size());
}

TPixelPoint TAnalArea::FindSpan(const std::vector<std::vector<TPixelPoint>>& rings, size_t count) {
  std::vector<Edge>& edges = edges_;
  edges.clear();
  int32_t low = 10000;
  for (size_t ri = 0; ri < count && ri < rings.size(); ++ri) {
    const std::vector<TPixelPoint>& pts = rings[ri];
    const size_t n = pts.size();
    for (const TPixelPoint& p : pts) low = std::min(low, p.Y);
    for (size_t i = 0; i < n; ++i) {
      const TPixelPoint& p = pts[i];
      const TPixelPoint& q = pts[(i + n - 1) % n];
      if (q.Y == p.Y) continue;
      // The row of the next vertex off P's row: whether the outline goes on
      // in the same direction through P.
      int32_t r = p.Y;
      for (size_t k = 1; k < n; ++k) {
        const int32_t y = pts[(i + k) % n].Y;
        if (y != p.Y) {
          r = y;
          break;
        }
      }
      const double s = static_cast<double>(p.X - q.X) / static_cast<double>(p.Y - q.Y);
      // A vertex the outline passes straight through belongs to one edge
      // only, so that the row through it is not crossed twice.
      double px = p.X;
      int32_t py = p.Y;
      if (q.Y < p.Y && p.Y < r) {
        py = p.Y - 1;
        px = p.X - s;
      } else if (q.Y > p.Y && p.Y > r) {
        py = p.Y + 1;
        px = p.X + s;
      }
      Edge edge{};
      edge.StartRow = std::max(q.Y, py);
      edge.Rows = std::abs(py - q.Y) + 1;
      edge.Column = q.Y > py ? q.X * 1000 : static_cast<int32_t>(std::lround(px * 1000));
      edge.Step = static_cast<int32_t>(std::lround(s * 1000));
      edges.push_back(edge);
    }
  }
  if (edges.empty()) return {0, 0};
  // From the highest start row down; edges starting on one row in the order
  // they were made.
  StableSort(edges, [](const Edge& a, const Edge& b) { return a.StartRow > b.StartRow; });
  const int32_t high = edges.front().StartRow;
  const int32_t target = low + (high - low) / 2;

  // The edges met on the way down to the target row, as a scan from the
  // top row would leave them there: an edge comes in on its start row and
  // moves one row (and Step thousandths of a pixel) at every row down to
  // the target, while it has rows left. Those without rows left drop out;
  // the others keep the order they came in.
  std::vector<Edge>& live = live_;
  live.clear();
  for (const Edge& e : edges) {
    if (e.StartRow < target) break;  // the rest start lower still
    const int64_t rows = std::min<int64_t>(e.Rows, int64_t{e.StartRow} - target + 1);
    if (e.Rows - rows <= 0) continue;
    Edge x = e;
    x.Rows = static_cast<int32_t>(e.Rows - rows);
    x.Column = static_cast<int32_t>(int64_t{e.Column} - int64_t{e.Step} * rows);
    live.push_back(x);
  }
  StableSort(live, [](const Edge& a, const Edge& b) { return a.Column < b.Column; });

  int32_t bestLeft = 0, bestRight = 0, bestWidth = 0;
  for (size_t i = 0; i + 1 < live.size(); i += 2) {
    const int32_t left = live[i].Column / 1000;
    const int32_t right = live[i + 1].Column / 1000;
    if (right - left > bestWidth) {
      bestWidth = right - left;
      bestLeft = left;
      bestRight = right;
    }
  }
  return {bestLeft + (bestRight - bestLeft) / 2, target};
}

// ---------------------------------------------------------------------------
// One area

TAnalArea* TAreaPointPlacer::Analysis() {
  if (!analysis_) {
    auto* a = new TAnalArea();
    SetNextElement(a);
    analysis_ = a;
  }
  return analysis_.get();
}

TAnalDevice* TAreaPointPlacer::Device() {
  if (!device_) {
    auto* d = new TAnalDevice();
    SetNextElement(d);
    device_ = d;
  }
  return device_.get();
}

void TAreaPointPlacer::AddRing(TAreaElement* ring) {
  if (rings_.size() <= ringCount_) rings_.emplace_back();
  std::vector<TPixelPoint>& points = rings_[ringCount_++];
  Device()->DevicePoints(ring, points);
  if (points.size() * 8 > kMaxRingBytes) points.clear();
}

bool TAreaPointPlacer::Inside(TAreaElement* area, double x, double y) const {
  if (!haveModelRing_) return area->IsPointInside(x, y);
  return ClipMath::PointInRing(modelRing_, x, y) && !area->FindHoleAt(x, y);
}

bool TAreaPointPlacer::TryGrid(TAreaElement* area, int32_t size) {
  ringCount_ = 0;
  TAnalDevice* device = Device();
  try {
    device->SetSize(size);
    device->UpdatePage(0);
    device->GetProjection()->FitRectangleToPage(area->GetRectangle(), device->GetPage());
  } catch (...) {
    // A page the area cannot be fitted to leaves the grid as it was; the
    // caller falls back to the area's centre when no point is found.
  }
  AddRing(area);
  if (THolesEntity* holes = area->GetHoles()) {
    for (TElement* e : holes->Children()) {
      auto* hole = e ? e->As<TAreaElement>() : nullptr;
      if (hole && hole->GetCoordsCount() > 0) AddRing(hole);
    }
  }
  const TPixelPoint p = Analysis()->FindSpan(rings_, ringCount_);
  const TPageProjection* projection = device->GetProjection();
  const double x = projection->PageXToModel(p.X);
  const double y = projection->PageYToModel(p.Y);
  area->SetAbsRefX(x);
  area->SetAbsRefY(y);
  return Inside(area, x, y);
}

void TAreaPointPlacer::RayFallback(TAreaElement* area) {
  Owned<TAreaElement> plain;
  TAreaElement* ring = area;
  if (auto* lined = area->As<TPolyLineAreaElement>()) {
    plain.reset(lined->CreateAreaElement());
    ring = plain.get();
  }
  SetRefAt(area, 0, 0.5);
  const double x = area->GetAbsRefX();
  const auto check = [&] {
    const double px = area->GetAbsRefX(), py = area->GetAbsRefY();
    if (!area->IsPointInside(px, py))
      PostText(this, MessageCode::ProtocolText,
               "Chyba umístění pop.bodu u plochy \r\n" + FloatToStr(px) + " ; " + FloatToStr(py));
  };
  double nearest = 0, second = 0;
  int32_t count = 0;
  ClipMath::HorizontalCrossingsEx(ring->Points(), nearest, second, count, x - 1, area->GetAbsRefY());
  if (count >= 2 && count % 2 == 0) {
    area->SetAbsRefX((nearest + second) / 2);
    check();
    return;
  }
  SetRefAt(area, 0, 0.3);
  ClipMath::HorizontalCrossingsEx(ring->Points(), nearest, second, count, x - 1e10, area->GetAbsRefY());
  if (count > 1 && count % 2 == 0) {
    area->SetAbsRefX((nearest + second) / 2);
    check();
  }
}

void TAreaPointPlacer::PlaceBySpans(TAreaElement* area) {
  SetRefAt(area, 0, 0.5);
  lastGrid_ = 0;
  // The outer ring in model units once for every grid tried: the ring
  // TPolyLineAreaElement::IsPointInRing tests, read the way it reads it.
  haveModelRing_ = false;
  if (&area->ClassType() == &TPolyLineAreaElement::StaticClass()) {
    const auto* lined = static_cast<TPolyLineAreaElement*>(area);
    modelRing_.clear();
    const auto& members = lined->Children();
    bool first = true;
    for (size_t i = 0; i < members.size(); ++i) {
      const auto* line = members[i] ? members[i]->As<TPolyLineElement>() : nullptr;
      if (!line) continue;
      ForEachMemberPoint(*line, lined->GetLineOrigin(static_cast<int>(i)), !first,
                         [&](const TPointRec& v) { modelRing_.push_back(v); });
      first = false;
    }
    haveModelRing_ = true;
  }
  for (int32_t size : kGrids) {
    if (TryGrid(area, size)) {
      lastGrid_ = size;
      break;
    }
  }
  haveModelRing_ = false;
  if (lastGrid_ == 0) RayFallback(area);
  ringCount_ = 0;
  // A very large ring's storage is not kept for the next area.
  for (auto& r : rings_)
    if (r.capacity() * sizeof(TPixelPoint) > kMaxRingBytes) std::vector<TPixelPoint>().swap(r);
}

void TAreaPointPlacer::DoIt() {
  SetOutput(GetInput());
  auto* area = GetInput() ? GetInput()->As<TAreaElement>() : nullptr;
  if (!area) return;
  try {
    PlaceBySpans(area);
  } catch (...) {
    try {
      area->SetAbsRefX(area->GetCenterX());
      area->SetAbsRefY(area->GetCenterY());
    } catch (...) {
      // An area whose point cannot even be set to its centre keeps the one it had.
    }
  }
}

// ---------------------------------------------------------------------------
// Every area under an element

void TMultiAreaPointPlacer::DoIt() {
  WaitCursor wait;
  TElement* input = GetInput();
  if (!input || !input->AsEntity()) return;
  Owned<TAreaPointPlacer> placer(new TAreaPointPlacer());
  placer_ = placer.get();
  try {
    TRecursor::DoIt();
  } catch (...) {
    // Placing label points never stops the caller's work: the areas placed
    // so far keep their points, the others the ones they had.
  }
  placer_ = nullptr;
}

bool TMultiAreaPointPlacer::QProcessBefore(TElement* e) { return e->Is<TAreaElement>() && !e->Is<TMultiAreaElement>(); }

bool TMultiAreaPointPlacer::QGoInside(TElement* e) { return e->AsEntity() != nullptr; }

void TMultiAreaPointPlacer::Process(TElement* e) {
  if (!placer_ || !e->Is<TAreaElement>()) return;
  try {
    placer_->SetInput(e);
    placer_->DoIt();
  } catch (...) {
    // One area that cannot be placed keeps its old point; the others go on.
  }
}

void RegisterLabelPlacerModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TMultiAreaPointPlacer::StaticClass());
}

}  // namespace sulka
