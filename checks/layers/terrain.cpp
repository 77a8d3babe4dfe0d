/*
 * Turns contour lines and spot heights into a network of terrain edges, and works out slope and
 * steepest descent for single triangles. DoIt reads the layers into plain vertex records with
 * matching vertex elements, lets BuildTinNetwork choose the edges by index, and maps the result
 * back to elements held in named containers and a quadtree. Messages may run during the work and
 * free the layers or the tool, so the run keeps asking whether they still stand. Calculate is
 * independent of the network and needs just the first three corners of its own area. The class
 * records at the end publish the fields as named properties, and RegisterTerrainModule makes the
 * classes known.
 */
#include "checks/layers/terrain.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "checks/layers/tinnetwork.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "geometry/spatial/pump.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"

namespace sulka {

namespace {

const char* const kUnitTIN = "e_3D";
const char* const kUnitTerrain = "e_Terrain";
constexpr double kTerrainPi = std::numbers::pi;

// The containers a run leaves under the tool. Both the cleanup of a broken-off run and the start
// of a new one free by this list, so a container made under another name would outlive them.
const char* const kContainers[] = {"SameOriginEdges", "Edges", "RealEdges", "VERTEXES", "RealEdgesQTree",
                                   "VertexesQTree"};

}  // namespace

// ---------------------------------------------------------------------------
// Vertices and edges

void TPoint3DElement::Place(double x, double y, double z) {
  SetMinX(x);
  SetMinY(y);
  Z = z;
}

// The range is tested before the cast, since a negative index would become a huge size_t. A child
// of another type gives nil as well.
TPoint3DElement* TEdge3DElement::Vertex(int i) const {
  if (i < 0 || i >= GetCount()) return nullptr;
  TElement* e = Children()[static_cast<size_t>(i)];
  return e ? e->As<TPoint3DElement>() : nullptr;
}

// Ascending: 5 against 3 gives 1. A nil or an element that is not an edge counts as length 0 and
// so sorts among the shortest.
int TSortEdges3D::Compare(TElement* a, TElement* b) {
  auto* ea = a ? a->As<TEdge3DElement>() : nullptr;
  auto* eb = b ? b->As<TEdge3DElement>() : nullptr;
  const double la = ea ? ea->Length : 0, lb = eb ? eb->Length : 0;
  return la > lb ? 1 : (la < lb ? -1 : 0);
}

// ---------------------------------------------------------------------------
// The network

TRectEntity* TCreate_TIN::GetRealEdges() const {
  TElement* e = FindElementByName("RealEdges");
  return e ? e->As<TRectEntity>() : nullptr;
}

TRectEntityQTree* TCreate_TIN::GetRealEdgesQTree() const {
  TElement* e = FindElementByName("RealEdgesQTree");
  return e ? e->As<TRectEntityQTree>() : nullptr;
}

namespace {
// A feature the network refuses, as the user finds it: its number in the
// layer, its name when it has one, and the layer.
std::string FeatureInLayer(const char* kind, size_t index, const TElement* feature, const TEntity* layer) {
  // The index counts all children of the layer from 0, skipped ones included: index 4 is shown as
  // number 5.
  std::string text = std::string(kind) + " č. " + std::to_string(index + 1);
  if (const std::string name = feature->GetName(); !name.empty()) text += " (" + name + ")";
  if (const std::string name = layer->GetName(); !name.empty()) text += " ve vrstvě " + name;
  return text;
}
}  // namespace

std::string TCreate_TIN::Who() const {
  return Comment.empty() ? "Síť terénu" : Comment;
}

// Borders count as inside. A minimum above its maximum admits nothing.
bool TCreate_TIN::InFilter(double x, double y) const {
  return x >= FilterMinX && x <= FilterMaxX && y >= FilterMinY && y <= FilterMaxY;
}

// Error tells how the run ended: 1 for no lines or a run broken off, 2 for no Z_LIN, 3 for points
// without Z_PNT, 0 otherwise. The three input checks return before anything is freed, so the
// network of an earlier run survives them.
void TCreate_TIN::DoIt() {
  Error = 0;
  TEntity* lines = GetLines();
  TEntity* points = GetPoints();
  const bool withPoints = points && !points->IsEmpty();
  if (!lines || lines->IsEmpty()) {
    Error = 1;
    return;
  }
  if (Z_LIN.empty()) {
    Error = 2;
    return;
  }
  if (withPoints && Z_PNT.empty()) {
    Error = 3;
    return;
  }
  // From here on each return comes after a gone() that ended the progress, or after the
  // EndProgress at the bottom. A new early exit must do the same.
  StartProgress(Comment.empty() ? GetName() : Comment, 0, 0);
  ThrottledPump pump;
  // The messages the progress lets run may free the layers read or the tool
  // itself (a second run of the window's script frees the tool running):
  // they stay readable, marked, and the run stops with no network.
  auto gone = [&] {
    // When the tool itself is being freed, its containers are left alone and nothing is reported;
    // just Error and the progress are still settled.
    const bool self = IsBeingFreed();
    if (!self && !lines->IsBeingFreed() && !(points && points->IsBeingFreed())) return false;
    if (!self) {
      for (const char* name : kContainers)
        if (TElement* made = FindElementByName(name)) FreeElement(made);
      Report(Who() + ": vrstva linií nebo bodů byla během výpočtu uvolněna; síť nebyla vytvořena.",
             MsgKind::Warning);
    }
    Error = 1;
    EndProgress();
    return true;
  };
  if (gone()) return;
  // A new run replaces the network of the one before.
  for (const char* name : kContainers)
    if (TElement* old = FindElementByName(name)) FreeElement(old);
  // The name is set before the container is attached, because the getters and the cleanup find it
  // by name.
  auto make = [&](const char* name) {
    auto* c = new TRectEntity();
    c->SetName(name);
    SetNextElement(c);
    return c;
  };
  make("SameOriginEdges");
  make("Edges");
  TRectEntity* realEdges = make("RealEdges");
  TRectEntity* vertexes = make("VERTEXES");

  // recs[i] and elems[i] are the same vertex, and the ends of a TinEdge are these indices. Growing
  // both through addVertex alone keeps them in step, which the mapping back to elements relies on.
  std::vector<TinVertex> recs;
  std::vector<TPoint3DElement*> elems;
  std::vector<TinEdge> fixed;
  auto addVertex = [&](double x, double y, double z, bool end, TElement* source) {
    auto* p = new TPoint3DElement();
    p->Place(x, y, z);
    p->End = end;
    p->SetSourceFeature(source);
    vertexes->AddElement(p);
    elems.push_back(p);
    recs.push_back({x, y, z, end});
    return static_cast<int32_t>(recs.size() - 1);
  };

  ProgressText("* Vertexes LIN");
  SetProgressMax(lines->GetLastIndex());
  // Zero means unset and becomes 1, and the field keeps that value after the run. A feature at
  // height 0.5 is therefore dropped with MinZ 0 but kept with MinZ 0.1 or -5.
  if (MinZ == 0) MinZ = 1.0;
  std::vector<TPointRec> pts;
  const auto& lineKids = lines->Children();
  for (size_t i = 0; i < lineKids.size(); ++i) {
    // Asked before child i is read, as the messages just run may have marked the layer as being
    // freed.
    if (pump.Pump()) {
      SetProgress(static_cast<int32_t>(i));
      if (gone()) return;
    }
    auto* feature = lineKids[i] ? lineKids[i]->As<TGeometryElement>() : nullptr;
    TGeometry* g = feature ? feature->GetGeometry() : nullptr;
    auto* line = g ? g->As<TPolyLineElement>() : nullptr;
    if (!line) continue;
    // One height serves the whole line, read from the feature's property and not from its
    // vertices.
    const double z = StrToFloatAny(feature->GetPropertyText(Z_LIN));
    if (z < MinZ) continue;
    pts.clear();
    line->GetPoints(pts);
    const size_t n = pts.size();
    // first is the index of the line's opening vertex, prev that of the vertex just before, -1
    // when that one was left out. The reset keeps a fixed edge from bridging a gap: of five
    // vertices with the third outside the filter, only 0-1 and 3-4 are joined.
    int32_t first = -1, prev = -1;
    bool told = false;
    for (size_t k = 0; k < n; ++k) {
      const TPointRec& p = pts[k];
      // A place that is no number would lie on every side of every edge:
      // the vertex is left out, as one outside the filter.
      if (!std::isfinite(p.X) || !std::isfinite(p.Y)) {
        if (!told)
          Report(Who() + ": " + FeatureInLayer("Linie", i, feature, lines) +
                     " má vrchol, jehož souřadnice není konečné číslo; vrchol je vynechán.",
                 MsgKind::Warning);
        told = true;
        prev = -1;
        continue;
      }
      if (UseRectFilter && !InFilter(p.X, p.Y)) {
        prev = -1;
        continue;
      }
      int32_t idx;
      // A closed line repeats its first vertex at the end, and sharing the index closes the ring
      // without a twin vertex. A square given as five points makes four vertices and four edges,
      // the last from 3 back to 0.
      if (k == n - 1 && k > 0 && first >= 0 && p.X == pts[0].X && p.Y == pts[0].Y) {
        idx = first;
      } else {
        // Ends are those of the source line, not of the pieces a filter cuts it into. The flag
        // matters to TinBetweenHeights, which lets two ends of one height join as if their heights
        // differed.
        idx = addVertex(p.X, p.Y, z, k == 0 || k == n - 1, feature);
        if (k == 0) first = idx;
      }
      // Equal indices arise when a line of two points has both at one place; an edge from a vertex
      // to itself is not wanted.
      if (prev >= 0 && prev != idx) {
        // These references are taken after addVertex, which may move the records as the vector
        // grows.
        const TinVertex &a = recs[static_cast<size_t>(prev)], &b = recs[static_cast<size_t>(idx)];
        fixed.push_back({prev, idx, std::hypot(b.x - a.x, b.y - a.y), false});
      }
      prev = idx;
    }
  }

  if (withPoints) {
    ProgressText("* Vertexes PNT");
    SetProgressMax(points->GetLastIndex());
    const auto& pointKids = points->Children();
    for (size_t i = 0; i < pointKids.size(); ++i) {
      if (pump.Pump()) {
        SetProgress(static_cast<int32_t>(i));
        if (gone()) return;
      }
      auto* feature = pointKids[i] ? pointKids[i]->As<TGeometryElement>() : nullptr;
      TGeometry* g = feature ? feature->GetGeometry() : nullptr;
      if (!g || !g->Is<TPointElement>()) continue;
      const double z = StrToFloatAny(feature->GetPropertyText(Z_PNT));
      if (z < MinZ) continue;
      const double x = g->GetX(), y = g->GetY();
      if (!std::isfinite(x) || !std::isfinite(y)) {
        Report(Who() + ": " + FeatureInLayer("Bod", i, feature, points) +
                   " má souřadnici, která není konečné číslo; bod je vynechán.",
               MsgKind::Warning);
        continue;
      }
      if (UseRectFilter && !InFilter(x, y)) continue;
      // A spot height is no line end, so it can join vertices of its own height only in the second
      // pass, as an SO edge.
      addVertex(x, y, z, false, feature);
    }
  }
  NVertexes = static_cast<int32_t>(recs.size());

  // Values too small to be useful are replaced, and the fields keep the replacement. Tolerance
  // bounds the X and Y differences separately: at 1000, vertices 900 apart along both axes still
  // qualify, though they lie about 1273 apart. EdgeTolerance 100 lets two line ends of one height
  // join in the first pass when they are less than 200 apart.
  if (Tolerance < 10) Tolerance = 1000;
  if (EdgeTolerance < 1) EdgeTolerance = 100;
  ProgressText("Vertex processing ");
  pump.PumpNow();
  if (gone()) return;
  TinStats stats;
  TinProgress progress;
  TinPhase shown = TinPhase::Edges;
  // Makes the first call set its text even though shown already holds that phase.
  bool any = false;
  // Thrown from a step whose messages freed the layers or the tool: the
  // search stops there instead of running to its end for nothing.
  struct Freed {};
  // Called at each 4096th candidate examined in a phase; the count starts anew with the second
  // phase.
  progress.step = [&](TinPhase phase, int64_t count) {
    if (!any || phase != shown) {
      ProgressText(phase == TinPhase::Edges ? "Edges processing" : "S.O.Edges processing");
      shown = phase;
      any = true;
    }
    if (!pump.Pump()) return;
    SetProgress(static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX)));
    // The same condition as in gone(), which the handler below calls to clean up. If the two
    // differed, a run could stop without its containers being freed or its progress ended.
    if (IsBeingFreed() || lines->IsBeingFreed() || (points && points->IsBeingFreed())) throw Freed{};
  };
  std::vector<TinEdge> network;
  try {
    network = BuildTinNetwork(recs, fixed, {Tolerance, EdgeTolerance}, stats, progress);
  } catch (const Freed&) {
    gone();
    return;
  }
  // The time covers the two search passes, not the filing of the fixed edges before them.
  VertexesTime = static_cast<uint32_t>(std::lround(stats.searchMs));
  // NEdges and NSOEdges count candidates examined in the first and second pass, not edges
  // accepted. The accepted ones, fixed edges included, are counted in NRealEdges.
  NEdges = static_cast<int32_t>(std::min<int64_t>(stats.edges, INT32_MAX));
  NSOEdges = static_cast<int32_t>(std::min<int64_t>(stats.sameOrigin, INT32_MAX));
  if (gone()) return;

  ProgressText("* Edges QTree");
  std::vector<TElement*> edges;
  edges.reserve(network.size());
  for (const TinEdge& e : network) {
    auto* edge = new TEdge3DElement();
    edge->Length = e.length;
    // True for edges found in the second pass. Contour segments and short joins between line ends
    // carry false although their two heights are equal.
    edge->SO = e.sameOrigin;
    edge->AddElement(elems[static_cast<size_t>(e.a)]);
    edge->AddElement(elems[static_cast<size_t>(e.b)]);
    realEdges->AddElement(edge);
    edges.push_back(edge);
  }
  NRealEdges = static_cast<int32_t>(edges.size());
  auto* tree = new TRectEntityQTree();
  tree->SetName("RealEdgesQTree");
  SetNextElement(tree);
  // An empty network has no box to set a root from, so the tree is left without one. Otherwise the
  // root must cover all the edges before they are inserted.
  if (!edges.empty()) {
    tree->SetRootForBox(realEdges->GetMinX(), realEdges->GetMinY(), realEdges->GetMaxX(), realEdges->GetMaxY());
    tree->InsertAllIntoLeaves(edges);
  }

  // Vertices on an edge live on as its children; the others go with the list.
  ProgressText("Vertexes free");
  FreeElement(vertexes);
  EndProgress();
}

// ---------------------------------------------------------------------------
// Terrain faces

namespace {

struct Corner {
  double x, y, z;
};

// Counter-clockwise from +X, with negative results of atan2 moved up a turn: (-1, -1) gives -3/4
// pi and then 5/4 pi. Two zeros give pi / 2.
double Direction(double dx, double dy) {
  double a;
  if (dx == 0) {
    a = dy >= 0 ? kTerrainPi / 2 : 3 * kTerrainPi / 2;
  } else {
    a = std::atan2(dy, dx);
  }
  return a < 0 ? a + 2 * kTerrainPi : a;
}

}  // namespace

// Finds the level line through the middle corner and drops a perpendicular on it from the far
// corner; its length against the height difference gives the slope. For (0,0,10), (10,0,0) and
// (0,10,0) the level line joins the last two, the foot is (5,5), the slope atan(10 / 7.07), about
// 54.7 degrees, and the descent points to 45 degrees. The results are zeroed first, so an
// unsuitable area ends with zeros.
void TTerrainGeometryElement::Calculate() {
  Slope = Orientation = MinZ = MaxZ = 0;
  TGeometry* g = GetGeometry();
  auto* area = g ? g->As<TAreaElement>() : nullptr;
  if (!area || area->GetCoordsCount() <= 2) return;
  Corner c[3];
  for (int i = 0; i < 3; ++i) {
    Owned<TCoordinate> v(area->CreateCoord(i));
    if (!v || !v->Is<T3DCoordinate>()) return;
    c[i] = {v->GetX(), v->GetY(), v->GetZ()};
  }
  // A level face has no single level line, so it is settled here. Past this test the highest and
  // lowest corners differ in height, which the division below needs.
  if (std::fabs(c[1].z - c[0].z) < 1e-4 && std::fabs(c[2].z - c[0].z) < 1e-4) {
    MinZ = MaxZ = c[0].z;
    return;
  }
  // Highest, middle and lowest corner.
  int order[3] = {0, 1, 2};
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j)
      if (c[order[j]].z > c[order[i]].z) std::swap(order[i], order[j]);
  const Corner &h = c[order[0]], &m = c[order[1]], &l = c[order[2]];
  // The corner whose height is nearer the middle one, and the far corner.
  const bool lowNear = std::fabs(l.z - m.z) <= std::fabs(h.z - m.z);
  const Corner& n = lowNear ? l : h;
  const Corner& f = lowNear ? h : l;
  // Where the heights along n - f equal the middle corner's: the level line
  // runs through it and the middle corner.
  double px = n.x, py = n.y;
  if (std::fabs(n.z - m.z) >= 1e-4) {
    const double nf = std::hypot(f.x - n.x, f.y - n.y);
    // Distance from n by linear interpolation. With heights n 0, m 4 and f 10 the point lies 40
    // percent of the way from n to f.
    const double at = std::fabs(m.z - n.z) * nf / std::fabs(f.z - n.z);
    if (nf > 0) {
      px = n.x + (f.x - n.x) * at / nf;
      py = n.y + (f.y - n.y) * at / nf;
    }
  }
  const double lx = px - m.x, ly = py - m.y;
  if (std::hypot(lx, ly) < 1e-12) {
    // Collinear corners: no level line, no face.
    return;
  }
  double qx, qy;
  // For a level line along an axis the foot is read straight from the coordinates; otherwise it is
  // a projection. The factor t is not clamped, as the foot may lie beyond the two points that
  // define the line.
  if (std::fabs(lx) < 1e-9) {
    qx = m.x;
    qy = f.y;
  } else if (std::fabs(ly) < 1e-9) {
    qx = f.x;
    qy = m.y;
  } else {
    const double t = ((f.x - m.x) * lx + (f.y - m.y) * ly) / (lx * lx + ly * ly);
    qx = m.x + lx * t;
    qy = m.y + ly * t;
  }
  const double hh = std::hypot(f.x - qx, f.y - qy);
  const double v = std::fabs(f.z - m.z);
  if (hh == 0 && v == 0) {
    return;
  }
  // Written this late so that collinear corners leave both heights at 0 along with the slope.
  MaxZ = h.z;
  MinZ = l.z;
  // A foot directly under or over the far corner means an upright face.
  Slope = hh == 0 ? kTerrainPi / 2 : std::atan(v / hh);
  // Downhill in either case: from the foot to the far corner when that is the lower, else from the
  // far corner to the foot.
  Orientation = m.z >= f.z ? Direction(f.x - qx, f.y - qy) : Direction(qx - f.x, qy - f.y);
}

double TTerrainGeometryElement::GetSlopeDeg() const { return Slope * 180 / kTerrainPi; }
void TTerrainGeometryElement::SetSlopeDeg(double v) { Slope = v * kTerrainPi / 180; }
double TTerrainGeometryElement::GetOrientationDeg() const { return Orientation * 180 / kTerrainPi; }
// Radians are what is stored. The value is not brought into one turn: -90 is kept as -pi / 2.
void TTerrainGeometryElement::SetOrientationDeg(double v) { Orientation = v * kTerrainPi / 180; }

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TPoint3DElement, kUnitTIN) { b.Float<&TPoint3DElement::Z, &TPoint3DElement::Z>("Z"); }
SULKA_DEFINE_CLASS(TEdge3DElement, kUnitTIN) {
  b.Float<&TEdge3DElement::Length, &TEdge3DElement::Length>("Length");
  b.Boolean<&TEdge3DElement::SO, &TEdge3DElement::SO>("SO");
}
SULKA_DEFINE_CLASS(TSortEdges3D, kUnitTIN) {}
SULKA_DEFINE_CLASS(TCreate_TIN, kUnitTIN) {
  using C = TCreate_TIN;
  b.Object<TEntity, &C::GetLines, &C::SetLines>("Lines");
  b.Object<TEntity, &C::GetPoints, &C::SetPoints>("Points");
  b.String<&C::Z_LIN, &C::Z_LIN>("Z_LIN");
  b.String<&C::Z_PNT, &C::Z_PNT>("Z_PNT");
  b.Float<&C::MinZ, &C::MinZ>("MinZ");
  b.Float<&C::Tolerance, &C::Tolerance>("Tolerance");
  b.Float<&C::EdgeTolerance, &C::EdgeTolerance>("EdgeTolerance");
  b.Boolean<&C::UseRectFilter, &C::UseRectFilter>("UseRectFilter");
  b.Float<&C::FilterMinX, &C::FilterMinX>("FilterMinX");
  b.Float<&C::FilterMinY, &C::FilterMinY>("FilterMinY");
  b.Float<&C::FilterMaxX, &C::FilterMaxX>("FilterMaxX");
  b.Float<&C::FilterMaxY, &C::FilterMaxY>("FilterMaxY");
  b.String<&C::Comment, &C::Comment>("Comment");
  // From here down the properties are results that DoIt writes, not settings.
  b.Integer<&C::NVertexes, &C::NVertexes>("NVertexes");
  b.Integer<&C::NEdges, &C::NEdges>("NEdges");
  b.Integer<&C::NSOEdges, &C::NSOEdges>("NSOEdges");
  b.Integer<&C::NRealEdges, &C::NRealEdges>("NRealEdges");
  b.Integer<&C::VertexesTime, &C::VertexesTime>("VertexesTime", OrdType::ULong);
}
SULKA_DEFINE_CLASS(TTerrainGeometryElement, kUnitTerrain) {
  using C = TTerrainGeometryElement;
  b.Integer<&C::Color, &C::Color>("Color");
  // A trigger in the guise of a property: writing either value, even false, recalculates the face,
  // and reading gives false. Never() stands on the properties without a field of their own: this
  // one, the two in degrees and Z.
  b.Boolean<&C::GetCalculate, &C::SetCalculate>("Calculate").Never();
  b.Float<&C::Slope, &C::Slope>("Slope");
  b.Float<&C::Orientation, &C::Orientation>("Orientation");
  b.Float<&C::GetSlopeDeg, &C::SetSlopeDeg>("Slope_DEG").Never();
  b.Float<&C::GetOrientationDeg, &C::SetOrientationDeg>("Orientation_DEG").Never();
  b.Float<&C::MinZ, &C::MinZ>("MinZ");
  b.Float<&C::MaxZ, &C::MaxZ>("MaxZ");
  // No setter: Z is the middle of MinZ and MaxZ, 110 for 100 and 120.
  b.Float<&C::GetZ>("Z").Never();
}

// Repeated calls do nothing after the first. A class defined above needs its own line here to be
// registered with the others.
void RegisterTerrainModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TPoint3DElement::StaticClass());
  RegisterElementClass(TEdge3DElement::StaticClass());
  RegisterElementClass(TSortEdges3D::StaticClass());
  RegisterElementClass(TCreate_TIN::StaticClass());
  RegisterElementClass(TTerrainGeometryElement::StaticClass());
}

}  // namespace sulka
