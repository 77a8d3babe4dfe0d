// Areas built from boundary lines get their label points inside them, where
// the box centre of a bent area would fall outside, in any process: this
// test program links no drawing library.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/areasfromlines.h"
#include "geometry/spatial/faces.h"
#include "geometry/spatial/walkers.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

struct Corner {
  double x, y;
};
using Boundary = std::vector<Corner>;

struct Row {
  const char* name;
  std::vector<Boundary> lines;
  size_t areas;
} const kRows[] = {
    {"square of four lines", {{{0, 0}, {0, 10}}, {{0, 10}, {10, 10}}, {{10, 10}, {10, 0}}, {{10, 0}, {0, 0}}}, 1},
    // The box centre (50, 50) lies in the opening of the C.
    {"C open to the right",
     {{{0, 0}, {100, 0}, {100, 10}, {10, 10}, {10, 90}, {100, 90}, {100, 100}, {0, 100}, {0, 0}}},
     1},
    // Two stands sharing a boundary; the left one is an L whose box centre
    // lies in the right one.
    {"L beside a square sharing the bend",
     {{{0, 0}, {100, 0}, {100, 40}}, {{100, 40}, {40, 40}, {40, 100}}, {{40, 100}, {0, 100}, {0, 0}},
      {{100, 40}, {100, 100}, {40, 100}}},
     2},
    // The big square's point, placed at the centre when its face is built,
    // moves off the island once the island is its hole.
    {"square with an island",
     {{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}}, {{40, 40}, {40, 60}, {60, 60}, {60, 40}, {40, 40}}},
     2},
};

TPolyLineString* BoundaryLayer(const std::vector<Boundary>& lines) {
  auto* layer = new TPolyLineString();
  for (const Boundary& l : lines) {
    auto* line = new TPolyLineElement();
    for (const Corner& p : l) line->AddXY(p.x, p.y);
    line->RecalculateBoundsFromCoords();
    layer->AddElement(line);
  }
  return layer;
}

TEST(BuiltAreasTest, EveryBuiltAreaGetsItsLabelPointInside) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    ScopedHeadlessServices services;
    auto* world = new TWorld();
    world->SetMainTool(new TTechnology());
    TPolyLineString* layer = BoundaryLayer(r.lines);
    auto* tool = new TCreateAreasFromLinesTool();
    tool->SetInput(layer);
    tool->DoIt();
    services.pump.ProcessMessages();
    auto* areas = tool->GetOutput() ? tool->GetOutput()->As<TAreaString>() : nullptr;
    EXPECT_NE(areas, nullptr);
    size_t seen = 0;
    if (areas)
      for (TElement* e : areas->Children()) {
        auto* a = e->As<TAreaElement>();
        if (!a) continue;
        ++seen;
        const double x = a->GetAbsRefX(), y = a->GetAbsRefY();
        EXPECT_TRUE(a->IsPointInside(x, y)) << "area of " << a->GetArea() << " has its point at " << x << " ; " << y;
      }
    EXPECT_EQ(seen, r.areas);
    if (TElement* out = tool->GetOutput()) out->Free();
    tool->Free();
    layer->Free();
    services.pump.ProcessMessages();
    world->Free();
  }
}

// The face builder places the point itself, so tools that build faces without
// the areas-from-lines pipeline get them too.
TEST(BuiltAreasTest, FacesGetTheirLabelPointsAsTheyAreBuilt) {
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.name);
    ScopedHeadlessServices services;
    auto* world = new TWorld();
    world->SetMainTool(new TTechnology());
    TPolyLineString* layer = BoundaryLayer(r.lines);
    auto run = [](TTool* step, TElement* input) {
      step->SetInput(input);
      step->DoIt();
      TElement* out = step->GetOutput();
      step->Free();
      return out;
    };
    TElement* ends = run(new TReadLinesIntoQTree(), layer);
    ASSERT_NE(ends, nullptr);
    run(new TPutNodesIntoQTree(), ends);
    run(new TNodesConector(), ends);
    auto* faces = run(new TCreateAreasForQTree(), ends);
    ASSERT_NE(faces, nullptr);
    auto* collect = new THledacPloch();
    collect->SetInput(faces);
    collect->DoIt();
    size_t seen = 0;
    if (auto* areas = collect->GetOutput() ? collect->GetOutput()->AsEntity() : nullptr)
      for (TElement* e : areas->Children()) {
        auto* a = e->As<TAreaElement>();
        if (!a || a->GetIsHole()) continue;
        ++seen;
        EXPECT_TRUE(a->IsPointInside(a->GetAbsRefX(), a->GetAbsRefY()))
            << "area of " << a->GetArea() << " has its point at " << a->GetAbsRefX() << " ; " << a->GetAbsRefY();
      }
    EXPECT_EQ(seen, r.areas);
    collect->Free();
    faces->Free();
    ends->Free();
    layer->Free();
    services.pump.ProcessMessages();
    world->Free();
  }
}

}  // namespace
}  // namespace sulka
