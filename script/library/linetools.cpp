/*
 * Answers point queries on line geometry and turns lines round for scripts. Each tool first sets
 * its output to the failure value and replaces it only once it has found what it needs. The two
 * line tools share a helper that accepts either a feature or a bare line, while the hit query
 * needs a feature and leaves the search to it. The class definitions publish the parameters by
 * name, and the argument lookup returns those same names by position.
 */
#include "script/library/linetools.h"
#include "core/elements/classbuilder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"

namespace sulka {

SULKA_DEFINE_CLASS(TGetSimpleGeometryByXY, "t_ZofPro1") {
  b.Float<&TGetSimpleGeometryByXY::X, &TGetSimpleGeometryByXY::X>("X");
  b.Float<&TGetSimpleGeometryByXY::Y, &TGetSimpleGeometryByXY::Y>("Y");
  b.Float<&TGetSimpleGeometryByXY::Tolerance, &TGetSimpleGeometryByXY::Tolerance>("Tolerance");
}
SULKA_DEFINE_CLASS(TLineAngleAtXY, "t_ZofPro1") {
  b.Float<&TLineAngleAtXY::X, &TLineAngleAtXY::X>("X");
  b.Float<&TLineAngleAtXY::Y, &TLineAngleAtXY::Y>("Y");
  b.Float<&TLineAngleAtXY::Tolerance, &TLineAngleAtXY::Tolerance>("Tolerance");
}
SULKA_DEFINE_CLASS(TLineSwapDirection, "t_ZofPro1") {}

void RegisterLineToolsModule() {
  for (const ElementClass* c :
       {&TGetSimpleGeometryByXY::StaticClass(), &TLineAngleAtXY::StaticClass(), &TLineSwapDirection::StaticClass()})
    RegisterElementClass(*c);
}

namespace {

// Shared by the two tools that take a point and a tolerance. The strings must match the property
// names published above; an index outside 0 to 2 gives an empty name.
std::string XYToleranceName(int index) {
  if (index == 0) return "X";
  if (index == 1) return "Y";
  if (index == 2) return "Tolerance";
  return {};
}

// The line of the input: a feature's geometry or the input itself.
TPolyLineElement* InputLine(TElement* input) {
  if (!input) return nullptr;
  // A feature is settled here: if its geometry is missing or is not a line the answer is null,
  // without trying the cast below.
  if (auto* feature = input->As<TGeometryElement>()) {
    TGeometry* g = feature->GetGeometry();
    return g ? g->As<TPolyLineElement>() : nullptr;
  }
  return input->As<TPolyLineElement>();
}

}  // namespace

std::string TGetSimpleGeometryByXY::GetArgumentName(int index) { return XYToleranceName(index); }

void TGetSimpleGeometryByXY::DoIt() {
  // Cleared first, so that a run without a feature does not leave the element of an earlier run as
  // its output.
  SetOutput(nullptr);
  auto* feature = GetInput() ? GetInput()->As<TGeometryElement>() : nullptr;
  if (feature) SetOutput(feature->GetHitGeometry(X, Y, Tolerance));
}

std::string TLineAngleAtXY::GetArgumentName(int index) { return XYToleranceName(index); }

void TLineAngleAtXY::DoIt() {
  Result = "0";
  // The raised value is written back to the property. As the comparison below is strict, a
  // tolerance of 0 would reject even a point lying exactly on the line.
  if (Tolerance < 0.001) Tolerance = 0.001;
  TPolyLineElement* line = InputLine(GetInput());
  if (!line || line->GetCoordsCount() < 2) return;
  TPointRec a{}, b{};
  line->GetPointAt(0, a);
  // The step a = b sits in the loop header so that it also runs after each continue; otherwise a
  // skipped segment would leave the next one starting from the wrong vertex.
  for (int i = 1; i < line->GetCoordsCount(); ++i, a = b) {
    line->GetPointAt(i, b);
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    const double length2 = dx * dx + dy * dy;
    // Repeated vertices give a segment without direction, and the division below would be by zero.
    if (length2 <= 0) continue;
    // t is the place of the perpendicular foot as a fraction of the segment. From (0, 0) to (10,
    // 0) with the point (4, 1), t = 40 / 100 = 0.4, the foot is (4, 0) and the distance 1.
    const double t = ((X - a.X) * dx + (Y - a.Y) * dy) / length2;
    if (t < 0 || t > 1) continue;
    const double distance = std::hypot(a.X + t * dx - X, a.Y + t * dy - Y);
    if (distance >= Tolerance) continue;
    Result = FloatToStr(GeoMath::VectorAngle(dx, dy) + GeoMath::kPi / 2);
    // The first segment that fits ends the search, even if a later one lies nearer.
    return;
  }
}

void TLineSwapDirection::DoIt() {
  Result = "0";
  TPolyLineElement* line = InputLine(GetInput());
  if (!line) return;
  struct Vertex {
    double x, y, z;
    uint8_t cs;
  };
  // The vertices are saved from last to first before the line is emptied, because the same line
  // object is then refilled and must keep its identity for its owners.
  std::vector<Vertex> vertices;
  const int n = line->GetCoordsCount();
  vertices.reserve(static_cast<size_t>(n));
  for (int i = n - 1; i >= 0; --i)
    vertices.push_back({line->GetCoordX(i), line->GetCoordY(i), line->GetCoordZ(i), line->GetCoordCS(i)});
  while (line->GetCoordsCount() > 0) line->DeleteCoord(line->GetCoordsCount() - 1);
  for (const Vertex& v : vertices) {
    // Taken before the vertex is added, so it is the index that vertex will get and SetCoordCS
    // below addresses the right one.
    const int i = line->GetCoordsCount();
    // -1 stands for a vertex without Z.
    if (std::isnan(v.z) || v.z == -1) line->AddXY(v.x, v.y);
    else line->AddXYZ(v.x, v.y, v.z);
    if (v.cs != 0) line->SetCoordCS(i, v.cs);
  }
  // An area keeps a direction flag for each line it holds. Turning the flag makes up for the
  // reversed vertices, so the area's outline still runs the same way.
  for (int i = 0; i < line->GetOwnersCount(); ++i) {
    auto* area = line->GetOwner(i) ? line->GetOwner(i)->As<TPolyLineAreaElement>() : nullptr;
    if (!area) continue;
    for (int k = 0; k < area->GetCount(); ++k)
      if (area->GetElement(k) == line) area->SetLineOrigin(k, !area->GetLineOrigin(k));
  }
  line->UpdateLabelPoint();
  Result = "1";
}

}  // namespace sulka
