/*
 * Builds the parallel of an input line: DoIt reads the input's points, passes them to ParallelLine
 * with the side, rounding and distance, and puts the result out as a new entity of 2D coordinates.
 */
#include "render/paralleltool.h"

#include <algorithm>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/coordinate.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "render/linesymbols.h"

namespace sulka {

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
  // Cleared first, so that each early return below leaves no output from an earlier run.
  SetOutput(nullptr);
  Rounding = std::clamp(Rounding, 0.0, 99.0);
  TElement* input = GetInput();
  if (!input) return;
  std::vector<TPointRec> line = LinePoints(input);
  // Input that yields no line points is read through its direct coordinate children instead; other
  // children are skipped.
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
