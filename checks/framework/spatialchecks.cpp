/*
 * Tests one map feature per Check call and passes an input whose geometry is not of the kind the
 * check handles. On a fault a check sets State before it asks GetFailureCode, since the code is a
 * base plus State, and keeps the position in X and Y for the message. The overlay and
 * point-to-point checks build a quadtree of the inputs they have met, so one instance has to serve
 * a whole run and the order of inputs decides which one is reported. The point-to-line check fills
 * its tree once from the lines and then searches it for each point.
 */
#include "checks/framework/spatialchecks.h"

#include <cmath>
#include <span>
#include <vector>

#include "checks/framework/propchecks.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/joinlines.h"
#include "geometry/spatial/qtree.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "C_SpatialChecks";

TGeometry* GeometryOf(TElement* input) {
  auto* feature = input ? input->As<TGeometryElement>() : nullptr;
  return feature ? feature->GetGeometry() : nullptr;
}

// The vertices without a copy where the geometry keeps its own store;
// composites gather their members' chain into the scratch list.
std::span<const TPointRec> VertexSpan(const TPolyElement& poly, std::vector<TPointRec>& scratch) {
  // The span borrows either the geometry's store or scratch, so both have to outlive it and stay
  // unchanged while it is read.
  std::span<const TPointRec> own = poly.Points();
  if (!own.empty()) return own;
  poly.GetPoints(scratch);
  return scratch;
}

// The rings in the order their angles are examined: each part of a
// multi-area followed by its holes, an area's ring and then its holes.
void CollectRings(TAreaElement* area, std::vector<TAreaElement*>& out) {
  if (auto* multi = area->As<TMultiAreaElement>()) {
    // Parts are collected recursively, so nested multi-areas flatten. Two parts, the first with
    // one hole, give part 1, its hole, part 2.
    for (TElement* e : multi->Children())
      if (auto* part = e ? e->As<TAreaElement>() : nullptr) CollectRings(part, out);
    return;
  }
  out.push_back(area);
  if (THolesEntity* holes = area->GetHoles())
    for (TElement* e : holes->Children())
      if (auto* hole = e ? e->As<TAreaElement>() : nullptr) out.push_back(hole);
}

bool InsideArea(TAreaElement* area, double x, double y) {
  if (auto* multi = area->As<TMultiAreaElement>()) {
    for (TElement* e : multi->Children())
      if (auto* part = e ? e->As<TAreaElement>() : nullptr)
        if (InsideArea(part, x, y)) return true;
    return false;
  }
  return area->IsPointInside(x, y);
}

// Gives a new line with only X and Y of each vertex, which the caller has to free or hand to an
// owner. The bounds are worked out once, after the last vertex is in.
TPolyLineElement* CopyOfLine(const TPolyLineElement& line) {
  auto* copy = new TPolyLineElement();
  std::vector<TPointRec> scratch;
  for (const TPointRec& p : VertexSpan(line, scratch)) copy->AddXY(p.X, p.Y);
  copy->RecalculateBoundsFromCoords();
  return copy;
}

}  // namespace

// ---------------------------------------------------------------------------
// Vertex angles

bool TCheckPolyAngle::CheckRing(TPolyElement* ring, bool closed, bool& passed) {
  std::vector<TPointRec> scratch;
  std::span<const TPointRec> pts = VertexSpan(*ring, scratch);
  // A ring kept with its closing vertex would show a zero leg there.
  if (closed && pts.size() > 1 && pts.front().X == pts.back().X && pts.front().Y == pts.back().Y)
    pts = pts.first(pts.size() - 1);
  const size_t n = pts.size();
  if (n < 3) return true;
  // Measures the angle at one vertex between its two neighbours and returns whether to go on: true
  // for an angle in range, and after a fault only when FullCheck asks for all of them. It can
  // clear passed but never sets it, so one variable gathers the verdict over several rings.
  auto test = [&](size_t prev, size_t at, size_t next) {
    Value = GeoMath::VectorsAngle(pts[prev], pts[at], pts[next]);
    State = RangeState();
    if (State <= 0) return true;
    X = pts[at].X;
    Y = pts[at].Y;
    Error = GetFailureCode();
    passed = false;
    RecordError();
    return FullCheck;
  };
  if (!closed) {
    for (size_t i = 1; i + 1 < n; ++i)
      if (!test(i - 1, i, i + 1)) return false;
    return true;
  }
  // The walk starts at vertex 1 and vertex 0 comes last, where the ring closes. With n = 4 the
  // triples are 0-1-2, 1-2-3, 2-3-0 through the modulo, and then 3-0-1.
  for (size_t i = 1; i < n; ++i)
    if (!test(i - 1, i, (i + 1) % n)) return false;
  return test(n - 1, 0, 1);
}

bool TCheckPolyAngle::Check() {
  TGeometry* g = GeometryOf(GetInput());
  bool passed = true;
  // Areas are tested before the general branch because a ring is a TPolyElement too; that branch
  // would treat it as open and leave out its first and last vertex.
  if (auto* area = g ? g->As<TAreaElement>() : nullptr) {
    std::vector<TAreaElement*> rings;
    CollectRings(area, rings);
    // The result is not used: without FullCheck a fault ends only its own ring, and the next ring
    // can still report one.
    for (TAreaElement* ring : rings) CheckRing(ring, true, passed);
  } else if (auto* line = g ? g->As<TPolyElement>() : nullptr) {
    CheckRing(line, false, passed);
  }
  return passed;
}

std::string TCheckPolyAngle::GetErrorMsg() {
  if (Error <= 0) return {};
  return "Hodnota:" + FloatToStr(Value) + " sour:" + GetPositionText();
}

// ---------------------------------------------------------------------------
// Segment lengths

bool TCheckPolyDistance::Check() {
  auto* poly = GeometryOf(GetInput()) ? GeometryOf(GetInput())->As<TPolyElement>() : nullptr;
  if (!poly) return true;
  std::vector<TPointRec> scratch;
  const std::span<const TPointRec> pts = VertexSpan(*poly, scratch);
  bool passed = true;
  // Writing i + 1 < size() keeps the unsigned test right for an empty list, where size() - 1 would
  // wrap round. A fault is placed at the start of its segment: from (0,0) to (3,4) Value is 5 and
  // the position (0,0).
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    Value = std::hypot(pts[i + 1].X - pts[i].X, pts[i + 1].Y - pts[i].Y);
    State = RangeState();
    if (State <= 0) continue;
    X = pts[i].X;
    Y = pts[i].Y;
    Error = GetFailureCode();
    passed = false;
    RecordError();
    if (!FullCheck) break;
  }
  return passed;
}

std::string TCheckPolyDistance::GetErrorMsg() {
  if (Error <= 0) return {};
  return "Hodnota: " + FloatToStr(Value) + " sour:" + GetPositionText();
}

// ---------------------------------------------------------------------------
// Lines overlapping the lines before them

void TCheckPolyLineOverlay::Destroying() {
  // The tree lets go of the copies; the store frees them.
  if (tree_) tree_->Free();
  tree_ = nullptr;
  if (store_) store_->Free();
  store_ = nullptr;
  TCheckSpaceEntitySingleValue::Destroying();
}

bool TCheckPolyLineOverlay::Check() {
  Error = 0;
  TGeometry* g = GeometryOf(GetInput());
  auto* line = g ? g->As<TPolyLineElement>() : nullptr;
  if (!line) return true;
  bool passed = true;
  if (tree_) {
    // The probe is compared and thrown away. The tree later gets a second, fresh copy of the
    // input, so vertices moved on the probe do not reach later comparisons.
    TPolyLineElement* probe = CopyOfLine(*line);
    TLinComparator cmp;
    cmp.SetInput(probe);
    cmp.QTree = tree_;
    cmp.SelfTest = true;
    cmp.SnapDistance = Tolerance;
    cmp.DoIt();
    auto* list = cmp.GetOutput() ? cmp.GetOutput()->As<TLinesAbscEntity>() : nullptr;
    // State grades what is left of the probe in the output: no line at all gives 3, a first line
    // that is not the probe 2, the probe with a change 1, and an untouched probe 0. The failure
    // codes so run from 5021 to 5023.
    if (!list || list->GetCount() == 0)
      State = 3;
    else if (list->GetAbscissaLine(0) != probe)
      State = 2;
    else
      State = list->HasChangedAbscissa() ? 1 : 0;
    if (list) list->Free();
    probe->Free();
    if (State >= 1) {
      X = line->GetX();
      Y = line->GetY();
      Error = GetFailureCode();
      passed = false;
    }
  } else {
    // The first line has nothing to be compared with: it passes and founds the tree and the store.
    tree_ = new TQTreeMavLin();
    store_ = new TEntity();
  }
  TPolyLineElement* kept = CopyOfLine(*line);
  // A failing line is kept too, so later lines are also compared with those already reported.
  store_->SetNextElement(kept);
  tree_->SetNextRectEntity(kept);
  return passed;
}

std::string TCheckPolyLineOverlay::GetErrorMsg() { return " sour:" + GetPositionText(); }

// ---------------------------------------------------------------------------
// Points near points

void TCheckPointPointDistance::Destroying() {
  if (tree_) tree_->Free();
  tree_ = nullptr;
  TCheckSpaceEntitySingleValue::Destroying();
}

bool TCheckPointPointDistance::Check() {
  Error = 0;
  TGeometry* g = GeometryOf(GetInput());
  if (!g || !(g->Is<TPointElement>() || g->Is<TTextElement>())) return true;
  const double x = g->GetX(), y = g->GetY();
  bool passed = true;
  if (tree_) {
    State = 0;
    std::vector<TElement*> near;
    // The window query only narrows the choice; the straight distance decides. With Tolerance 1 a
    // neighbour offset by 0.8 both ways lies 1.13 away and passes, and so does one exactly 1 away.
    tree_->ElementsInWindow(x, y, x, y, Tolerance, near);
    for (TElement* e : near) {
      auto* other = e ? e->As<TRectEntity>() : nullptr;
      if (!other) continue;
      Value = std::hypot(other->GetX() - x, other->GetY() - y);
      if (Value < Tolerance) {
        State = 1;
        break;
      }
    }
    if (State == 1) {
      X = x;
      Y = y;
      Error = GetFailureCode();
      passed = false;
      RecordError();
    }
  } else {
    tree_ = new TRectEntityQTree();
  }
  // The input joins the tree only after its own search, or it would meet itself at distance 0. A
  // failing point is added as well and counts for the points after it.
  tree_->SetNextRectEntity(g);
  return passed;
}

std::string TCheckPointPointDistance::GetErrorMsg() { return " sour:" + GetPositionText(); }

// ---------------------------------------------------------------------------
// Points and lines

void TCheckPointLineDistance::Destroying() {
  if (tree_) tree_->Free();
  tree_ = nullptr;
  TCheckSpaceEntitySingleValue::Destroying();
}

TIntegerPropertyFilter* TCheckPointLineDistance::FilterIfAny() const { return filter_.get(); }

// Creates the filter on first use and makes it a child of the check. The setters come here, while
// the getters use FilterIfAny, so reading a property never creates a filter.
TIntegerPropertyFilter* TCheckPointLineDistance::Filter() {
  if (!filter_) {
    auto* f = new TIntegerPropertyFilter();
    filter_ = f;
    SetNextElement(f);
  }
  return filter_.get();
}

bool TCheckPointLineDistance::GetExclude() const { return FilterIfAny() && FilterIfAny()->Exclude; }
void TCheckPointLineDistance::SetExclude(bool v) { Filter()->Exclude = v; }
std::string TCheckPointLineDistance::GetPropertyName() const {
  return FilterIfAny() ? FilterIfAny()->PropertyName : std::string();
}
void TCheckPointLineDistance::SetPropertyName(const std::string& v) { Filter()->PropertyName = v; }
std::string TCheckPointLineDistance::GetValuesString() const {
  return FilterIfAny() ? FilterIfAny()->GetValuesString() : std::string();
}
void TCheckPointLineDistance::SetValuesString(const std::string& v) { Filter()->SetValuesString(v); }

namespace {

// Whether any line went in.
bool AddLineFeatures(TEntity* container, TQTreeMavLin& tree) {
  bool any = false;
  for (TElement* e : container->Children()) {
    auto* feature = e ? e->As<TMavelLineElement>() : nullptr;
    TGeometry* g = feature ? feature->GetGeometry() : nullptr;
    if (!g) continue;
    tree.SetNextRectEntity(g);
    any = true;
  }
  return any;
}

template <class T>
T* OwnerOf(TElement* e) {
  return e ? static_cast<T*>(e->FindOwnerByClass(T::StaticClass())) : nullptr;
}

// The line layer beside the points' layer: the one of type "LIN" in the
// container of the points' interpret layer, else its last interpret layer.
TInterpretLayer* LineLayerBeside(TElement* input) {
  auto* points = OwnerOf<TPointCollection>(input);
  auto* layer = OwnerOf<TInterpretLayer>(points);
  auto* container = OwnerOf<TRectEntity>(layer);
  if (!container) return nullptr;
  TInterpretLayer* last = nullptr;
  for (TElement* e : container->Children()) {
    auto* l = e ? e->As<TInterpretLayer>() : nullptr;
    if (!l) continue;
    if (l->LayerType == "LIN") return l;
    last = l;
  }
  return last;
}

}  // namespace

bool TCheckPointLineDistance::FillTree(TElement* input) {
  // The tree is built once and serves every later point, so a change to Lines after that has no
  // effect, nor has a point from another layer.
  if (filled_) return tree_ != nullptr;
  auto make = [&] {
    filled_ = true;
    tree_ = new TQTreeMavLin();
  };
  if (TEntity* lines = lines_.get()) {
    make();
    hasLines_ = AddLineFeatures(lines, *tree_);
    return true;
  }
  TInterpretLayer* layer = LineLayerBeside(input);
  // Without a layer the next point may still find one: nothing is kept.
  if (!layer) return false;
  make();
  // AddLineFeatures stands before the || so that it runs for every collection; the other way
  // round, the first one with lines would keep the rest out of the tree.
  for (TElement* e : layer->Children())
    if (auto* lines = e ? e->As<TPolyLineCollection>() : nullptr) hasLines_ = AddLineFeatures(lines, *tree_) || hasLines_;
  return true;
}

bool TCheckPointLineDistance::Check() {
  Error = 0;
  TElement* input = GetInput();
  auto* point = input ? input->As<TMavelPointElement>() : nullptr;
  TGeometry* g = point ? point->GetGeometry() : nullptr;
  if (!g) return true;
  // The filter runs only when it has values to compare with; a property name alone lets every
  // point through to the test. A point the filter turns down passes untested.
  if (TIntegerPropertyFilter* f = FilterIfAny(); f && !f->GetValuesString().empty()) {
    f->SetInput(input);
    f->DoIt();
    if (!f->Result) return true;
  }
  // With no lines to compare with the point passes, even with InTolerance, where otherwise each
  // point would count as off the lines.
  if (!FillTree(input) || !hasLines_) return true;
  const double x = g->GetX(), y = g->GetY();
  std::vector<TElement*> near;
  tree_->CandidatesInWindow(x, y, x, y, Tolerance, near);
  bool hit = false;
  for (TElement* e : near) {
    auto* line = e ? e->As<TRectEntity>() : nullptr;
    if (line && line->IsHit(x, y, Tolerance)) {
      hit = true;
      break;
    }
  }
  // InTolerance turns the test round: when it is false a hit is the fault, when true a miss is. So
  // a hit with InTolerance false gives State 1 and code 6021.
  State = (hit != InTolerance) ? 1 : 0;
  if (State != 1) return true;
  X = x;
  Y = y;
  Error = GetFailureCode();
  RecordError();
  return false;
}

std::string TCheckPointLineDistance::GetErrorMsg() { return " sour:" + GetPositionText(); }

// ---------------------------------------------------------------------------
// Label points inside their areas

bool TCheckAreaPointInside::Check() {
  State = 0;
  TGeometry* g = GeometryOf(GetInput());
  auto* area = g ? g->As<TAreaElement>() : nullptr;
  if (!area) return true;
  // The label point is stored before the test, so X and Y hold it for an area that passes as well.
  X = area->GetX();
  Y = area->GetY();
  if (InsideArea(area, X, Y)) return true;
  State = 1;
  Error = GetFailureCode();
  RecordError();
  return false;
}

std::string TCheckAreaPointInside::GetErrorMsg() { return " X: " + FloatToStr(X) + " Y: " + FloatToStr(Y); }

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TCheckPolyAngle, kUnit) {}
SULKA_DEFINE_CLASS(TCheckPolyDistance, kUnit) {}

SULKA_DEFINE_CLASS(TCheckPolyLineOverlay, kUnit) {
  using C = TCheckPolyLineOverlay;
  b.Object<TQTreeMavLin, &C::GetQTree>("QTree");
  b.Float<&C::Tolerance, &C::Tolerance>("Tolerance");
}

SULKA_DEFINE_CLASS(TCheckPointPointDistance, kUnit) {
  using C = TCheckPointPointDistance;
  b.Object<TRectEntityQTree, &C::GetQTree>("QTree");
  b.Float<&C::Tolerance, &C::Tolerance>("Tolerance");
}

SULKA_DEFINE_CLASS(TCheckPointLineDistance, kUnit) {
  using C = TCheckPointLineDistance;
  b.Object<TQTreeMavLin, &C::GetQTree>("QTree");
  b.Float<&C::Tolerance, &C::Tolerance>("Tolerance");
  b.Boolean<&C::InTolerance, &C::InTolerance>("InTolerance");
  b.Boolean<&C::GetExclude, &C::SetExclude>("Exclude");
  b.String<&C::GetPropertyName, &C::SetPropertyName>("PropertyName");
  b.String<&C::GetValuesString, &C::SetValuesString>("ValuesString");
  b.Object<TEntity, &C::GetLines, &C::SetLines>("Lines");
}

SULKA_DEFINE_CLASS(TCheckAreaPointInside, kUnit) {}

// The flag makes a second call do nothing, so several callers may ask for the classes without
// registering them twice.
void RegisterSpatialChecksModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCheckPolyAngle::StaticClass());
  RegisterElementClass(TCheckPolyDistance::StaticClass());
  RegisterElementClass(TCheckPolyLineOverlay::StaticClass());
  RegisterElementClass(TCheckPointPointDistance::StaticClass());
  RegisterElementClass(TCheckPointLineDistance::StaticClass());
  RegisterElementClass(TCheckAreaPointInside::StaticClass());
}

}  // namespace sulka
