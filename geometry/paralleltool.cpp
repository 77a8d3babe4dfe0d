/*
 * Computes a line parallel to a given one and wraps that calculation as a tool. ParallelLine
 * offsets the end vertices at right angles and turns each inner vertex into one point or an arc of
 * points. DoIt collects the input's vertices, either through LinePoints or from coordinate
 * children, and puts the result into a new entity as its output. SetParams only stores the values;
 * the rounding is limited when the tool runs.
 */
#include "geometry/paralleltool.h"

#include <algorithm>
#include <cmath>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/coordinate.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"

namespace sulka {

using namespace GeoMath;

std::vector<TPointRec> ParallelLine(const std::vector<TPointRec>& line, int side, double rounding, double distance) {
  std::vector<TPointRec> out;
  if (line.size() < 2) return out;
  rounding = std::clamp(rounding, 0.0, 99.0);
  // Angles below are measured from the direction back to the previous vertex, and s turns them to
  // the wanted side. Any side other than 1 counts as left.
  const double s = side == 1 ? 1.0 : -1.0;
  TPointRec q;
  auto dir = [](const TPointRec& a, const TPointRec& b) { return VectorAngle(b.X - a.X, b.Y - a.Y); };
  PolarPoint(line[0], q, dir(line[1], line[0]) + s * kPi / 2, distance);
  out.push_back(q);
  for (size_t i = 1; i + 1 < line.size(); ++i) {
    const TPointRec& p0 = line[i - 1];
    const TPointRec& p1 = line[i];
    const TPointRec& p2 = line[i + 1];
    const double qa = dir(p1, p0);
    const double g = VectorsAngle(p0, p1, p2);
    // A corner is outer when the line bends away from the offset side; there the two shifted
    // segments part and the gap needs filling.
    const bool outer = IsRightOfLine(p0, p1, p2) != (side == 1);
    if (outer && rounding != 0) {
      const double c = kPi - g;
      if (rounding / 100 <= 2 * std::sin(c / 2)) {
        // A chord spanning the angle 2 * acos(1 - r) departs from the arc by r distances, so this
        // picks enough points to stay within r. For a right-angle turn and rounding 1, 1.571 /
        // 0.283 is cut to 5, which gives 7 points 15 degrees apart. There are at least two points,
        // so m - 1 is never zero.
        const int m = static_cast<int>(c / (2 * std::acos(1 - rounding / 100))) + 2;
        for (int j = 1; j <= m; ++j) {
          PolarPoint(p1, q, qa + s * kPi / 2 + s * (j - 1) * c / (m - 1), distance);
          out.push_back(q);
        }
      } else {
        PolarPoint(p1, q, qa + s * g / 2, distance);
        out.push_back(q);
      }
    } else if (outer) {
      // The mitre lies on the bisector, at 1.414 distances for a right angle. A line folding
      // straight back has g = 0 and would divide by zero, so it gets the perpendicular point
      // instead.
      if (g != 0)
        PolarPoint(p1, q, qa + s * (2 * kPi - g) / 2, distance / std::sin(g / 2));
      else
        PolarPoint(p1, q, qa + s * kPi / 2, distance);
      out.push_back(q);
    } else {
      if (g < 0.000001)
        PolarPoint(p1, q, qa + s * kPi / 2, distance);
      else
        PolarPoint(p1, q, qa + s * g / 2, distance / std::sin(g / 2));
      out.push_back(q);
    }
  }
  const size_t n = line.size();
  PolarPoint(line[n - 1], q, dir(line[n - 1], line[n - 2]) + s * kPi / 2, distance);
  out.push_back(q);
  return out;
}

std::vector<TPointRec> LinePoints(TElement* geometry) {
  std::vector<TPointRec> out;
  if (auto* poly = dynamic_cast<TPolyElement*>(geometry)) poly->GetPoints(out);
  return out;
}


SULKA_DEFINE_CLASS(TParalel, "T_Paralel") {}

void RegisterParallelToolClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TParalel::StaticClass());
}

void TParalel::SetParams(int side, double rounding, double distance) {
  Side = static_cast<uint8_t>(side);
  Rounding = rounding;
  Distance = distance;
}

void TParalel::DoIt() {
  // Cleared first, so an early return leaves no output from a previous run.
  SetOutput(nullptr);
  Rounding = std::clamp(Rounding, 0.0, 99.0);
  TElement* input = GetInput();
  if (!input) return;
  std::vector<TPointRec> line = LinePoints(input);
  // Tried only when LinePoints found nothing; children that are not coordinates are passed over.
  if (TEntity* entity = line.empty() ? input->AsEntity() : nullptr)
    for (int i = 0; i < entity->GetCount(); ++i)
      if (auto* c = dynamic_cast<TCoordinate*>(entity->GetElement(i))) line.push_back(TPointRec{c->GetX(), c->GetY()});
  if (line.size() < 2) return;
  auto* out = new TRectEntity();
  for (const TPointRec& p : ParallelLine(line, Side, Rounding, Distance)) {
    auto* c = new T2DCoordinate();
    c->SetX(p.X);
    c->SetY(p.Y);
    out->SetNextElement(c);
  }
  SetOutput(out);
}

}  // namespace sulka
