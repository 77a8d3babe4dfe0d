/*
 * Decides whether two geometries meet, and builds the union of two line-bounded areas. The tests
 * copy vertices out of the elements, take multi-areas part by part and go from cheap to costly:
 * boxes, then points inside, then segment against segment. Overlap is their shared state: the Test
 * methods clear it on entry and their helpers only raise it, so it must be read before the next
 * test. The tools report through Error and an output they own: DoIt drops the old output,
 * validates, and for a union hands the boundary lines that are not shared to an area builder found
 * by class name.
 */
#include "geometry/spatial/spatialanalysis.h"
#include "core/elements/classbuilder.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "core/elements/catalogue.h"
#include "geometry/geomath.h"

namespace sulka {

namespace {
const char* const kUnit = "S_SpatialAnalysis";
const char* const kToolUnit = "S_GeometryTools";

enum ErrorCode : int32_t {
  kDone = 0,
  kNotAnArea = 1,
  kMissing = 2,
  kDifferentClasses = 3,
  kNothingShared = 4,
  kNotAvailable = 6,
};

// GetPoints is asked first, and the element's own Points() serves only when that gave nothing. The
// result is a copy and may still be empty; the loops of the callers then find no vertex and
// BoundaryCrossing refuses the chain.
std::vector<TPointRec> VerticesOf(const TPolyElement* g) {
  std::vector<TPointRec> pts;
  g->GetPoints(pts);
  if (pts.empty()) {
    const auto own = g->Points();
    pts.assign(own.begin(), own.end());
  }
  return pts;
}

bool Same(const TPointRec& a, const TPointRec& b) { return GeoMath::SamePoint(a.X, a.Y, b.X, b.Y); }

bool OnSegment(const TPointRec& p, const TPointRec& s1, const TPointRec& s2) {
  return GeoMath::PointOnSegment(p.X, p.Y, s1.X, s1.Y, s2.X, s2.Y);
}

// The parts an area is tested by: those of a multi-area, else the area.
std::vector<TAreaElement*> PartsOf(TAreaElement* a) {
  std::vector<TAreaElement*> parts;
  // Children that are null or no areas are dropped, so a multi-area without usable parts gives an
  // empty list and meets nothing. The pointers are borrowed, not owned.
  if (a->Is<TMultiAreaElement>()) {
    for (TElement* e : a->Children())
      if (auto* p = e ? e->As<TAreaElement>() : nullptr) parts.push_back(p);
  } else {
    parts.push_back(a);
  }
  return parts;
}

// A line-bounded area is tested as a plain copy of its ring, freed after.
class PlainArea {
 public:
  explicit PlainArea(TAreaElement* a) {
    if (auto* pl = a->As<TPolyLineAreaElement>()) {
      // Only a copy made here is kept in made_, so the destructor frees the copy and leaves a
      // borrowed area alone.
      made_ = pl->CreateAreaElement();
      area_ = made_;
    } else {
      area_ = a;
    }
  }
  ~PlainArea() {
    if (made_) made_->Free();
  }
  // Two holders of the same copy would free it twice, hence no copying.
  PlainArea(const PlainArea&) = delete;
  PlainArea& operator=(const PlainArea&) = delete;
  TAreaElement* get() const { return area_; }

 private:
  TAreaElement* area_ = nullptr;
  TAreaElement* made_ = nullptr;
};

bool BoxesMeet(const TRectEntity* a, const TRectEntity* b) {
  return a->IntersectsRect(b->GetMinX(), b->GetMinY(), b->GetMaxX(), b->GetMaxY());
}

// A vertex of the chain, or the midpoint of two consecutive ones, inside the area.
bool ChainEntersArea(const std::vector<TPointRec>& chain, TAreaElement* area) {
  // Samples the chain only at points: (0,0), (10,0) is probed at x = 0, 10 and 5. A segment can
  // still cut through the area between these probes, so a false answer has to be followed by
  // BoundaryCrossing.
  for (size_t i = 0; i < chain.size(); ++i) {
    if (area->IsHit(chain[i].X, chain[i].Y, 0)) return true;
    if (i > 0 && area->IsHit((chain[i].X + chain[i - 1].X) / 2, (chain[i].Y + chain[i - 1].Y) / 2, 0)) return true;
  }
  return false;
}
}  // namespace

SULKA_DEFINE_CLASS(TSpatialAnalysisTool, kUnit) {}

SULKA_DEFINE_CLASS(TGeometryTool, kToolUnit) {
  using C = TGeometryTool;
  // The same names that GetArgumentName gives for indexes 0 and 1; keep the two places in step.
  b.Object<TGeometry, &C::GetGeometry1, &C::SetGeometry1>("Geometry1");
  b.Object<TGeometry, &C::GetGeometry2, &C::SetGeometry2>("Geometry2");
}
SULKA_DEFINE_CLASS(TGeometryUnion, kToolUnit) {}
SULKA_DEFINE_CLASS(TGeometryDifference, kToolUnit) {}
SULKA_DEFINE_CLASS(TGeometryIntersection, kToolUnit) {}

void RegisterSpatialAnalysisClasses() {
  // Only the first call registers the classes; later calls return at once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TSpatialAnalysisTool::StaticClass());
  RegisterElementClass(TGeometryTool::StaticClass());
  RegisterElementClass(TGeometryUnion::StaticClass());
  RegisterElementClass(TGeometryDifference::StaticClass());
  RegisterElementClass(TGeometryIntersection::StaticClass());
}

// ---------------------------------------------------------------------------
// TSpatialAnalysisTool

bool TSpatialAnalysisTool::TestGeometries(TGeometry* g1, TGeometry* g2) {
  Overlap = false;
  if (!g1 || !g2) return false;
  // As gives null for another class, so a geometry that is neither line nor area falls through
  // every case to false.
  auto* l1 = g1->As<TPolyLineElement>();
  auto* l2 = g2->As<TPolyLineElement>();
  auto* a1 = g1->As<TAreaElement>();
  auto* a2 = g2->As<TAreaElement>();
  if (l1 && l2) return TestLines(l1, l2);
  if (l1 && a2) return TestLineArea(l1, a2);
  // TestLineArea wants the line first, so the arguments change places here.
  if (a1 && l2) return TestLineArea(l2, a1);
  if (a1 && a2) return TestAreas(a1, a2);
  return false;
}

bool TSpatialAnalysisTool::BoundaryCrossing(const std::vector<TPointRec>& p, const std::vector<TPointRec>& q,
                                            bool countTouches, bool closeQ, bool closeP) {
  if (p.size() < 2 || q.size() < 2) return false;
  // Answers 1 for a meeting pair, 0 to go on.
  auto pair = [&](const TPointRec& a1, const TPointRec& a2, const TPointRec& b1, const TPointRec& b2) {
    // Repeated vertices make segments without length, which have no direction to cross or overlap
    // with; they are passed over.
    if (Same(a1, a2) || Same(b1, b2)) return false;
    const bool e1 = OnSegment(a1, b1, b2), e2 = OnSegment(a2, b1, b2);
    const bool e3 = OnSegment(b1, a1, a2), e4 = OnSegment(b2, a1, a2);
    const bool sharedEnd = Same(a1, b1) || Same(a1, b2) || Same(a2, b1) || Same(a2, b2);
    // Collinear overlap is read from which ends lie on the other segment. Both ends of one do for
    // (0,0)-(10,0) with (2,0)-(5,0); one end of each does for (0,0)-(10,0) with (5,0)-(15,0). Two
    // segments that merely join, as (0,0)-(10,0) with (10,0)-(10,5), also have one end of each on
    // the other, and sharedEnd keeps these out.
    const bool touch = (e1 && e2) || (e3 && e4) || ((e1 || e2) && (e3 || e4) && !sharedEnd);
    if (touch) {
      // Without countTouches a common stretch is no meeting by itself, and the search goes on with
      // the next pair.
      if (!countTouches) return false;
      Overlap = true;
      return true;
    }
    // Reached with an end on the other segment, the pair touches at a single point and does not
    // count: (0,0)-(10,0) with (5,0)-(5,5) has b1 on the first segment and ends in false.
    if (!e1 && !e2 && !e3 && !e4) return GeoMath::SegmentsIntersect(a1.X, a1.Y, a2.X, a2.Y, b1.X, b1.Y, b2.X, b2.Y);
    return false;
  };
  for (size_t i = 1; i < p.size(); ++i)
    for (size_t j = 1; j < q.size(); ++j)
      if (pair(p[i - 1], p[i], q[j - 1], q[j])) return true;
  // The closing segment runs from the last vertex to the first. Where a ring already repeats its
  // first vertex at the end, that segment has no length and pair passes over it.
  if (closeP)
    for (size_t j = 1; j < q.size(); ++j)
      if (pair(p.back(), p.front(), q[j - 1], q[j])) return true;
  if (closeQ)
    for (size_t i = 1; i < p.size(); ++i)
      if (pair(p[i - 1], p[i], q.back(), q.front())) return true;
  return false;
}

bool TSpatialAnalysisTool::TestLines(TPolyLineElement* l1, TPolyLineElement* l2) {
  Overlap = false;
  if (!l1 || !l2) return false;
  const double t = tolerance_;
  // Lines whose boxes lie farther apart than the tolerance cannot meet.
  if (!l1->IntersectsRect(l2->GetMinX() - t, l2->GetMinY() - t, l2->GetMaxX() + t, l2->GetMaxY() + t))
    return false;
  const std::vector<TPointRec> a = VerticesOf(l1), b = VerticesOf(l2);
  // The per-axis comparisons lose nothing, because a pair within t overall is within t on each
  // axis; they spare the distance for most far pairs.
  for (const TPointRec& p : a)
    for (const TPointRec& r : b)
      if (std::fabs(p.X - r.X) <= t && std::fabs(p.Y - r.Y) <= t && GeoMath::Distance(p.X, p.Y, r.X, r.Y) <= t)
        return true;
  // The distance counts only when the foot of the perpendicular falls on the segment; nearness to
  // a segment's end is already covered by the vertex loop above.
  auto footWithin = [t](const std::vector<TPointRec>& pts, const std::vector<TPointRec>& chain) {
    for (const TPointRec& p : pts)
      for (size_t j = 1; j < chain.size(); ++j) {
        bool in = false;
        double fx = 0, fy = 0, d = 0;
        GeoMath::PointSegmentDistance(p.X, p.Y, chain[j - 1].X, chain[j - 1].Y, chain[j].X, chain[j].Y, in, fx, fy,
                                      d);
        if (in && d <= t) return true;
      }
    return false;
  };
  // Both directions are needed, since a vertex of either line may lie on the inside of the other's
  // segment.
  if (footWithin(a, b) || footWithin(b, a)) return true;
  // Last come lines that cross away from any vertex, as (0,0)-(10,10) and (0,10)-(10,0), which
  // meet at (5,5) with every vertex far off.
  for (size_t i = 1; i < a.size(); ++i)
    for (size_t j = 1; j < b.size(); ++j)
      if (GeoMath::SegmentsIntersect(a[i - 1].X, a[i - 1].Y, a[i].X, a[i].Y, b[j - 1].X, b[j - 1].Y, b[j].X,
                                     b[j].Y))
        return true;
  return false;
}

bool TSpatialAnalysisTool::LineMeetsAreaPart(const std::vector<TPointRec>& line, TAreaElement* part) {
  // The holder has to outlive the last use of area, which may be the copy it frees.
  const PlainArea plain(part);
  TAreaElement* area = plain.get();
  if (!area) return false;
  if (ChainEntersArea(line, area)) {
    Overlap = true;
    return true;
  }
  // Only the area's ring is closed, not the line. A proper crossing answers true and leaves
  // Overlap false: against a square from 0 to 10, the line (-100,5)-(20,5) has its ends and its
  // midpoint at x = -40 outside, so only this step finds it.
  return BoundaryCrossing(line, VerticesOf(area), true, true, false);
}

bool TSpatialAnalysisTool::TestLineArea(TPolyLineElement* line, TAreaElement* area) {
  Overlap = false;
  if (!line || !area || !BoxesMeet(line, area)) return false;
  const std::vector<TPointRec> pts = VerticesOf(line);
  for (TAreaElement* part : PartsOf(area))
    if (LineMeetsAreaPart(pts, part)) return true;
  return false;
}

bool TSpatialAnalysisTool::AreaPartsMeet(TAreaElement* p, TAreaElement* q) {
  if (!BoxesMeet(q, p)) return false;
  // An area lying wholly inside the other crosses no boundary, so points have to be tried as well:
  // first the position of each area in the other, then the vertices and midpoints.
  if (q->IsHit(p->GetX(), p->GetY(), 0) || p->IsHit(q->GetX(), q->GetY(), 0)) return true;
  const std::vector<TPointRec> pv = VerticesOf(p), qv = VerticesOf(q);
  if (ChainEntersArea(qv, p) || ChainEntersArea(pv, q)) return true;
  // Touches are not counted, so areas side by side do not meet through a common edge in this step,
  // and TestAreas leaves Overlap false whatever it answers.
  return BoundaryCrossing(qv, pv, false, true, true);
}

bool TSpatialAnalysisTool::TestAreas(TAreaElement* a1, TAreaElement* a2) {
  Overlap = false;
  if (!a1 || !a2) return false;
  const std::vector<TAreaElement*> qs = PartsOf(a2);
  for (TAreaElement* part : PartsOf(a1)) {
    // Built once for each part of the first area and kept through the inner loop, so one copy
    // serves all parts of the second.
    const PlainArea p(part);
    for (TAreaElement* q : qs)
      if (AreaPartsMeet(p.get(), q)) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Geometry tools

bool TGeometryTool::CheckGeometries() {
  // The base tool accepts nothing; a derived tool has to override this to go on.
  Error = kNotAnArea;
  return false;
}

std::string TGeometryTool::GetArgumentName(int index) {
  if (index == 0) return "Geometry1";
  if (index == 1) return "Geometry2";
  return {};
}

void TGeometryTool::SetOutput(TElement* e) {
  TElement* old = owned_.get();
  if (old && old != e) {
    // Both references are cleared before the element is freed, so that neither is left pointing at
    // it. Setting the same element again skips this block and keeps it alive.
    owned_ = nullptr;
    TTool::SetOutput(nullptr);
    // An old output that is no longer a child has passed to another owner and must not be freed
    // here.
    if (IndexOf(old) >= 0) FreeElement(old);
  }
  owned_ = e;
  if (e && IndexOf(e) < 0) SetNextElement(e);
  TTool::SetOutput(e);
}

bool TGeometryUnion::CheckGeometries() {
  TGeometry* g1 = GetGeometry1();
  TGeometry* g2 = GetGeometry2();
  if (!g1 || !g2) {
    Error = kMissing;
    return false;
  }
  const auto& plain = TAreaElement::StaticClass();
  const auto& lined = TPolyLineAreaElement::StaticClass();
  // The first geometry is compared by exact class, not with Is, so classes derived from the two
  // are refused with code 1. The second need only be an area here; if its class differs from the
  // first it is refused below with code 3.
  if (!g1->Is<TAreaElement>() || !g2->Is<TAreaElement>() || (&g1->ClassType() != &plain && &g1->ClassType() != &lined)) {
    Error = kNotAnArea;
    return false;
  }
  if (&g1->ClassType() != &g2->ClassType()) {
    Error = kDifferentClasses;
    return false;
  }
  Error = kDone;
  return true;
}

namespace {
// The member lines of a line-bounded area and of its line-bounded holes.
void BoundaryLinesOf(TAreaElement* area, std::vector<TPolyLineElement*>& out) {
  // A plain area contributes no lines of its own, but its holes are still searched. The lines stay
  // with their areas; out only borrows them.
  if (area->Is<TPolyLineAreaElement>())
    for (TElement* e : area->Children())
      if (auto* l = e ? e->As<TPolyLineElement>() : nullptr) out.push_back(l);
  if (THolesEntity* holes = area->GetHoles())
    for (TElement* e : holes->Children())
      if (auto* h = e ? e->As<TAreaElement>() : nullptr)
        if (h->Is<TPolyLineAreaElement>())
          for (TElement* m : h->Children())
            if (auto* l = m ? m->As<TPolyLineElement>() : nullptr) out.push_back(l);
}

// The first line-bounded area among the built ones (parts of multi-areas
// included) that holds the point.
TPolyLineAreaElement* FirstBuiltAt(TEntity* built, double x, double y) {
  for (TElement* e : built->Children()) {
    if (!e) continue;
    if (auto* a = e->As<TPolyLineAreaElement>()) {
      if (a->IsHit(x, y, 0)) return a;
    } else if (e->Is<TMultiAreaElement>()) {
      for (TElement* part : e->AsEntity()->Children())
        if (auto* a = part ? part->As<TPolyLineAreaElement>() : nullptr)
          if (a->IsHit(x, y, 0)) return a;
    }
  }
  return nullptr;
}
}  // namespace

void TGeometryUnion::DoIt() {
  // Dropped before the check, so a run that fails leaves no result of an earlier one.
  SetOutput(nullptr);
  if (!CheckGeometries()) return;
  // The casts rest on CheckGeometries having confirmed that both are areas.
  auto* g1 = static_cast<TAreaElement*>(GetGeometry1());
  auto* g2 = static_cast<TAreaElement*>(GetGeometry2());
  // Two plain areas pass the check but have no member lines to build from.
  if (!g1->Is<TPolyLineAreaElement>()) {
    Error = kNotAvailable;
    return;
  }
  auto* outline = new TRectEntity();
  auto* shared = new TRectEntity();
  // The sets follow the two collections by address: inOutline holds lines met once, inShared lines
  // met again.
  std::unordered_set<const TElement*> inOutline, inShared;
  bool sharedFlag = false;
  for (TAreaElement* g : {g1, g2}) {
    // Reset for each area, so after the loop it tells whether the second area met a line already
    // in the outline; a line listed twice in the first alone does not count.
    sharedFlag = false;
    std::vector<TPolyLineElement*> lines;
    BoundaryLinesOf(g, lines);
    for (TPolyLineElement* l : lines) {
      if (inOutline.erase(l) > 0) {
        outline->SetElementToRemove(l);
        shared->AddElement(l);
        inShared.insert(l);
        sharedFlag = true;
      } else if (!inShared.count(l)) {
        outline->AddElement(l);
        inOutline.insert(l);
      }
    }
  }
  TTool* builder = nullptr;
  if (!sharedFlag) {
    Error = kNothingShared;
  } else {
    outline->RecalculateBounds();
    TElement* made = FindElementClass("TAreasFromClearLines") ? CreateElementByName("TAreasFromClearLines") : nullptr;
    builder = made ? made->As<TTool>() : nullptr;
    // A created element that is no tool would otherwise have no one to free it.
    if (made && !builder) made->Free();
    if (!builder) {
      Error = kNotAvailable;
    } else {
      try {
        builder->SetInput(outline);
        builder->DoIt();
        TElement* out = builder->GetOutput();
        // The output is looked up again through this reference after the builder is freed; out
        // must not be used from then on.
        ElementRef<TElement> built(out);
        TEntity* areas = out ? out->AsEntity() : nullptr;
        // The lines may enclose several areas; the one holding the first area's position is taken.
        // SetOutput makes it this tool's child before the builder and the remaining areas go.
        if (TPolyLineAreaElement* u = areas ? FirstBuiltAt(areas, g1->GetX(), g1->GetY()) : nullptr) SetOutput(u);
        Error = kDone;
        builder->Free();
        // Cleared so that the common cleanup below does not free it a second time; after an
        // exception in the build it is still set and is freed there.
        builder = nullptr;
        // The areas not taken go with their collection.
        if (TElement* rest = built.get(); rest && rest->HasNoOwner()) rest->Free();
      } catch (const std::exception&) {
        Error = kNotAvailable;
      }
    }
  }
  if (builder) builder->Free();
  shared->Free();
  outline->Free();
}

void TGeometryDifference::DoIt() {
  SetOutput(nullptr);
  Error = 6;
}

void TGeometryIntersection::DoIt() {
  SetOutput(nullptr);
  Error = 6;
}

}  // namespace sulka
