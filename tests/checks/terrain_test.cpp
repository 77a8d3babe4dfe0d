#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "checks/layers/terrain.h"
#include "checks/layers/tinnetwork.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "geometry/geomath.h"
#include "geometry/spatial/pump.h"
#include "geometry/spatial/qtree.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "terrain_fixture.h"

namespace sulka {
namespace {

using namespace testing_terrain;
constexpr double kPi = std::numbers::pi;

// ---------------------------------------------------------------------------
// Terrain faces

struct FaceCase {
  const char* what;
  std::vector<std::array<double, 3>> corners;
  bool threeD;
  double slope, orientation, minZ, maxZ;
};

TEST(TerrainFace, SlopeOrientationAndHeights) {
  const double q = std::atan(1.0);
  const FaceCase cases[] = {
      {"descent towards -Y", {{0, 0, 0}, {10, 0, 0}, {0, 10, 10}}, true, q, 3 * kPi / 2, 0, 10},
      {"descent towards +X", {{0, 0, 10}, {0, 10, 10}, {10, 0, 0}}, true, q, 0, 0, 10},
      {"descent towards +Y, corners in another order", {{0, 10, 0}, {0, 0, 10}, {10, 10, 0}}, true, q, kPi / 2, 0, 10},
      {"flat within 1e-4", {{0, 0, 10}, {10, 0, 10}, {0, 10, 10.00005}}, true, 0, 0, 10, 10},
      {"collinear corners", {{0, 0, 0}, {5, 0, 5}, {10, 0, 10}}, true, 0, 0, 0, 0},
      {"corners without heights", {{0, 0, 0}, {10, 0, 0}, {0, 10, 10}}, false, 0, 0, 0, 0},
      {"two corners only", {{0, 0, 0}, {10, 0, 5}}, true, 0, 0, 0, 0},
  };
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    Owned<TTerrainGeometryElement> face(new TTerrainGeometryElement());
    auto* area = new TAreaElement();
    for (const auto& p : c.corners) {
      if (c.threeD)
        area->AddXYZ(p[0], p[1], p[2]);
      else
        area->AddXY(p[0], p[1]);
    }
    area->RecalculateBoundsFromCoords();
    face->SetGeometry(area);
    face->Slope = face->Orientation = face->MinZ = face->MaxZ = 7;
    face->SetPropertyText("Calculate", "TRUE");
    EXPECT_NEAR(face->Slope, c.slope, 1e-12);
    EXPECT_NEAR(face->Orientation, c.orientation, 1e-12);
    EXPECT_NEAR(face->MinZ, c.minZ, 1e-12);
    EXPECT_NEAR(face->MaxZ, c.maxZ, 1e-12);
    EXPECT_NEAR(face->GetZ(), (c.minZ + c.maxZ) / 2, 1e-12);
  }
}

TEST(TerrainFace, DegreesBothWays) {
  Owned<TTerrainGeometryElement> face(new TTerrainGeometryElement());
  face->SetPropertyText("Slope_DEG", "45");
  EXPECT_NEAR(face->Slope, kPi / 4, 1e-12);
  face->Orientation = kPi;
  EXPECT_NEAR(StrToFloatAny(face->GetPropertyText("Orientation_DEG")), 180, 1e-9);
}

// ---------------------------------------------------------------------------
// The network tool over layers

struct Layers {
  Owned<TRectEntity> lines{new TRectEntity()};
  Owned<TRectEntity> points{new TRectEntity()};
  Owned<TCreate_TIN> tin{new TCreate_TIN()};
  Layers() {
    tin->SetLines(lines.get());
    tin->Z_LIN = "VYSKA";
    tin->Z_PNT = "KOTA";
  }
  std::vector<TEdge3DElement*> Edges() const {
    std::vector<TEdge3DElement*> out;
    if (TRectEntity* r = tin->GetRealEdges())
      for (TElement* e : r->Children()) out.push_back(e->As<TEdge3DElement>());
    return out;
  }
};

std::pair<double, double> At(TPoint3DElement* p) { return {p->GetX(), p->GetY()}; }

// Edges meeting at a place (one vertex, or two at the same place) only
// touch there.
bool AnyTwoCross(const std::vector<TEdge3DElement*>& edges) {
  for (size_t i = 0; i < edges.size(); ++i)
    for (size_t j = i + 1; j < edges.size(); ++j) {
      TPoint3DElement *a = edges[i]->Vertex(0), *b = edges[i]->Vertex(1);
      TPoint3DElement *c = edges[j]->Vertex(0), *d = edges[j]->Vertex(1);
      auto meet = [](TPoint3DElement* p, TPoint3DElement* q) { return At(p) == At(q); };
      if (meet(a, c) || meet(a, d) || meet(b, c) || meet(b, d)) continue;
      if (GeoMath::SegmentsIntersect(a->GetX(), a->GetY(), b->GetX(), b->GetY(), c->GetX(), c->GetY(), d->GetX(),
                                     d->GetY()))
        return true;
    }
  return false;
}

TEST(CreateTin, ErrorsInTheirOrder) {
  Layers w;
  w.tin->SetLines(nullptr);
  w.tin->DoIt();
  EXPECT_EQ(w.tin->Error, 1);
  w.tin->SetLines(w.lines.get());
  w.tin->DoIt();
  EXPECT_EQ(w.tin->Error, 1) << "an empty line layer";
  AddContour(w.lines.get(), "400", {{0, 0}, {10, 0}});
  w.tin->Z_LIN.clear();
  w.tin->DoIt();
  EXPECT_EQ(w.tin->Error, 2);
  w.tin->Z_LIN = "VYSKA";
  AddSpot(w.points.get(), "405", 5, 5);
  w.tin->SetPoints(w.points.get());
  w.tin->Z_PNT.clear();
  w.tin->DoIt();
  EXPECT_EQ(w.tin->Error, 3);
  EXPECT_EQ(w.tin->GetRealEdges(), nullptr) << "nothing is built on an error";
  w.tin->Z_PNT = "KOTA";
  w.tin->DoIt();
  EXPECT_EQ(w.tin->Error, 0);
}

TEST(CreateTin, TwoContoursAndASpotHeight) {
  Layers w;
  AddContour(w.lines.get(), "400", {{0, 0}, {50, 0}, {100, 0}});
  AddContour(w.lines.get(), "410", {{0, 40}, {50, 40}, {100, 40}});
  AddSpot(w.points.get(), "405", 40, 20);
  w.tin->SetPoints(w.points.get());
  w.tin->DoIt();
  ASSERT_EQ(w.tin->Error, 0);
  EXPECT_EQ(w.tin->NVertexes, 7);
  const auto edges = w.Edges();
  ASSERT_GE(edges.size(), 4u);
  // The contour segments come first, as the fixed edges.
  const std::pair<double, double> seg[4][2] = {
      {{0, 0}, {50, 0}}, {{50, 0}, {100, 0}}, {{0, 40}, {50, 40}}, {{50, 40}, {100, 40}}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(At(edges[i]->Vertex(0)), seg[i][0]);
    EXPECT_EQ(At(edges[i]->Vertex(1)), seg[i][1]);
    EXPECT_FALSE(edges[i]->SO);
  }
  // Then the shortest links: the spot height to the two nearest contour
  // vertices before anything longer.
  ASSERT_GE(edges.size(), 6u);
  EXPECT_DOUBLE_EQ(edges[4]->Length, std::sqrt(500.0));
  EXPECT_DOUBLE_EQ(edges[5]->Length, std::sqrt(500.0));
  EXPECT_FALSE(AnyTwoCross(edges));
  // A full triangulation of the 7 vertices, 6 of them on the hull's
  // sides: 3n - 3 - h.
  EXPECT_EQ(static_cast<int>(edges.size()), 3 * 7 - 3 - 6);
  EXPECT_EQ(w.tin->NRealEdges, static_cast<int32_t>(edges.size()));
  // What stays after the run.
  EXPECT_NE(w.tin->GetRealEdgesQTree(), nullptr);
  EXPECT_EQ(w.tin->FindElementByName("VERTEXES"), nullptr);
  EXPECT_EQ(w.tin->FindElementByName("VertexesQTree"), nullptr);
  ASSERT_NE(w.tin->FindElementByName("Edges"), nullptr);
  EXPECT_TRUE(w.tin->FindElementByName("Edges")->AsEntity()->IsEmpty());
  EXPECT_TRUE(w.tin->FindElementByName("SameOriginEdges")->AsEntity()->IsEmpty());
  // Each vertex knows its feature and whether it ends its line.
  TPoint3DElement* v0 = edges[0]->Vertex(0);
  EXPECT_TRUE(v0->End);
  EXPECT_FALSE(edges[0]->Vertex(1)->End);
  EXPECT_EQ(v0->GetSourceFeature(), w.lines->GetElement(0));
  EXPECT_DOUBLE_EQ(v0->Z, 400);
  // A vertex serves every edge at it: one element, many owners.
  EXPECT_EQ(edges[0]->Vertex(1), edges[1]->Vertex(0));
}

// The element's Tolerance reaches the network as it stands: a huge one
// links the small case as the default does.
TEST(CreateTin, AHugeToleranceLinksAsTheDefaultDoes) {
  auto lengths = [](double tolerance) {
    Layers w;
    AddContour(w.lines.get(), "400", {{0, 0}, {50, 0}, {100, 0}});
    AddContour(w.lines.get(), "410", {{0, 40}, {50, 40}, {100, 40}});
    AddSpot(w.points.get(), "405", 40, 20);
    w.tin->SetPoints(w.points.get());
    if (tolerance > 0) w.tin->Tolerance = tolerance;
    w.tin->DoIt();
    EXPECT_EQ(w.tin->Error, 0);
    std::vector<double> out;
    for (auto* e : w.Edges()) out.push_back(e->Length);
    return out;
  };
  const std::vector<double> sane = lengths(0);
  ASSERT_EQ(sane.size(), 3u * 7 - 3 - 6);
  for (double tolerance : {1e9, 1e11}) {
    SCOPED_TRACE(tolerance);
    EXPECT_EQ(lengths(tolerance), sane);
  }
}

TEST(CreateTin, ClosedContourClosesItsRingWithoutADuplicateVertex) {
  Layers w;
  AddContour(w.lines.get(), "400", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  w.tin->DoIt();
  EXPECT_EQ(w.tin->NVertexes, 4);
  const auto edges = w.Edges();
  ASSERT_EQ(edges.size(), 5u) << "four sides and one diagonal of one height";
  EXPECT_EQ(edges[3]->Vertex(1), edges[0]->Vertex(0));
  EXPECT_TRUE(edges[4]->SO);
  EXPECT_EQ(w.tin->NSOEdges, 2) << "both diagonals were examined";
  EXPECT_EQ(w.tin->NEdges, 0);
}

TEST(CreateTin, HeightsBelowTheLowestAreLeftOut) {
  struct Case {
    const char* height;
    double minZ;
    int vertices;
  };
  const Case cases[] = {{"", 0, 0}, {"0", 0, 0}, {"abc", 0, 0}, {"0,5", 0, 0}, {"1,5", 0, 2},
                        {"350.5", 400, 0}, {"400", 400, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    Layers w;
    AddContour(w.lines.get(), c.height, {{0, 0}, {10, 0}});
    w.tin->MinZ = c.minZ;
    w.tin->DoIt();
    EXPECT_EQ(w.tin->Error, 0);
    EXPECT_EQ(w.tin->NVertexes, c.vertices);
    EXPECT_EQ(w.tin->NRealEdges, c.vertices / 2);
  }
}

TEST(CreateTin, SettingsBelowTheirFloorsTakeTheDefaults) {
  Layers w;
  AddContour(w.lines.get(), "400", {{0, 0}, {10, 0}});
  w.tin->Tolerance = 9.5;
  w.tin->EdgeTolerance = 0.5;
  w.tin->DoIt();
  EXPECT_DOUBLE_EQ(w.tin->MinZ, 1.0);
  EXPECT_DOUBLE_EQ(w.tin->Tolerance, 1000);
  EXPECT_DOUBLE_EQ(w.tin->EdgeTolerance, 100);
}

TEST(CreateTin, FilterRectangleBreaksTheChain) {
  Layers w;
  AddContour(w.lines.get(), "400", {{0, 0}, {10, 0}, {20, 50}, {30, 0}, {40, 0}});
  w.tin->UseRectFilter = true;
  w.tin->FilterMinX = -1;
  w.tin->FilterMinY = -1;
  w.tin->FilterMaxX = 41;
  w.tin->FilterMaxY = 10;
  w.tin->Tolerance = 12;  // only neighbours along the line are partners
  w.tin->DoIt();
  EXPECT_EQ(w.tin->NVertexes, 4);
  const auto edges = w.Edges();
  ASSERT_EQ(edges.size(), 2u) << "no edge bridges the vertex outside the rectangle";
  EXPECT_EQ(At(edges[0]->Vertex(1)), std::make_pair(10.0, 0.0));
  EXPECT_EQ(At(edges[1]->Vertex(0)), std::make_pair(30.0, 0.0));

  // A rectangle away from the data takes nothing and builds nothing.
  w.tin->FilterMinX = 1000;
  w.tin->FilterMaxX = 2000;
  w.tin->DoIt();
  EXPECT_EQ(w.tin->Error, 0);
  EXPECT_EQ(w.tin->NVertexes, 0);
  EXPECT_EQ(w.tin->NRealEdges, 0);
}

TEST(CreateTin, LineEndsOfOneHeightAreLinkedWhenNear) {
  struct Case {
    double gap;
    bool so;
  };
  for (const Case c : {Case{150, false}, Case{250, true}}) {
    SCOPED_TRACE(c.gap);
    Layers w;
    AddContour(w.lines.get(), "400", {{0, 0}, {0, 100}});
    AddContour(w.lines.get(), "400", {{c.gap, 0}, {c.gap, 100}});
    w.tin->EdgeTolerance = 100;
    w.tin->DoIt();
    const auto edges = w.Edges();
    ASSERT_EQ(edges.size(), 5u);
    EXPECT_DOUBLE_EQ(edges[2]->Length, c.gap);
    EXPECT_EQ(edges[2]->SO, c.so);
    EXPECT_EQ(w.tin->NEdges > 0, !c.so);
  }
}

std::set<std::pair<int32_t, int32_t>> PlainGreedy(const ContourSet& s, const TinSettings& st);
ContourSet TinLayout(std::vector<TinVertex> vertices, const std::vector<std::pair<int32_t, int32_t>>& segments);

TEST(CreateTin, BadVerticesNeitherCrashNorLoop) {
  Layers w;
  AddContour(w.lines.get(), "400", {{5, 5}});                      // one vertex
  AddContour(w.lines.get(), "400", {{0, 0}, {0, 0}});              // closes on itself
  AddContour(w.lines.get(), "410", {{0, 0}, {0, 0}, {10, 0}});     // a repeated vertex
  AddContour(w.lines.get(), "420", {{0, 20}, {10, 20}, {20, 20}}); // collinear
  AddSpot(w.points.get(), "415", 10, 0);                          // on a vertex of the 410 line
  w.tin->SetPoints(w.points.get());
  w.tin->DoIt();
  EXPECT_EQ(w.tin->Error, 0);
  EXPECT_GT(w.tin->NRealEdges, 0);
  EXPECT_FALSE(AnyTwoCross(w.Edges()));
  // The vertices as the tool takes them (a line closing on itself takes
  // its first vertex again, a repeated vertex is a vertex of its own).
  const ContourSet s = TinLayout({{5, 5, 400, true},
                                  {0, 0, 400, true},
                                  {0, 0, 410, true},
                                  {0, 0, 410, false},
                                  {10, 0, 410, true},
                                  {0, 20, 420, true},
                                  {10, 20, 420, false},
                                  {20, 20, 420, true},
                                  {10, 0, 415, false}},
                                 {{2, 3}, {3, 4}, {5, 6}, {6, 7}});
  ASSERT_EQ(w.tin->NVertexes, static_cast<int>(s.vertices.size()));
  std::set<std::pair<int32_t, int32_t>> got;
  auto index = [&](TPoint3DElement* p) {
    for (size_t i = 0; i < s.vertices.size(); ++i) {
      const TinVertex& v = s.vertices[i];
      if (v.x == p->GetX() && v.y == p->GetY() && v.z == p->Z && v.end == p->End) return static_cast<int32_t>(i);
    }
    return int32_t{-1};
  };
  for (TEdge3DElement* e : w.Edges()) {
    const int32_t a = index(e->Vertex(0)), b = index(e->Vertex(1));
    got.insert({std::min(a, b), std::max(a, b)});
  }
  EXPECT_EQ(got, PlainGreedy(s, TinSettings{w.tin->Tolerance, w.tin->EdgeTolerance}));
}

// A place that is no number is left out with a word naming its feature:
// the network is the one without it, not every vertex joined to it.
TEST(CreateTin, VerticesWithoutAFinitePlaceAreLeftOutAndNamed) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* what;
    double x, y;
    bool spot;
    const char* report;
  };
  const Case cases[] = {
      {"a contour vertex whose X is not a number", kNaN, 5, false,
       "Síť terénu: Linie č. 2 (VADNA) ve vrstvě VRSTEVNICE má vrchol, jehož souřadnice není konečné číslo; "
       "vrchol je vynechán."},
      {"a contour vertex at infinite X", kInf, 5, false,
       "Síť terénu: Linie č. 2 (VADNA) ve vrstvě VRSTEVNICE má vrchol, jehož souřadnice není konečné číslo; "
       "vrchol je vynechán."},
      {"a contour vertex at minus infinite Y", 5, -kInf, false,
       "Síť terénu: Linie č. 2 (VADNA) ve vrstvě VRSTEVNICE má vrchol, jehož souřadnice není konečné číslo; "
       "vrchol je vynechán."},
      {"a spot height whose Y is not a number", 5, kNaN, true,
       "Síť terénu: Bod č. 2 (VADNA) ve vrstvě KOTY má souřadnici, která není konečné číslo; bod je vynechán."},
      {"a spot height at infinite X", kInf, 5, true,
       "Síť terénu: Bod č. 2 (VADNA) ve vrstvě KOTY má souřadnici, která není konečné číslo; bod je vynechán."},
  };
  // Without the bad place: a contour broken where it was, no spot height.
  auto build = [](Layers& w, const Case& c, bool bad) {
    w.lines->SetName("VRSTEVNICE");
    w.points->SetName("KOTY");
    AddContour(w.lines.get(), "400", {{0, 0}, {10, 0}, {20, 0}});
    if (c.spot) {
      AddContour(w.lines.get(), "410", {{0, 10}, {20, 10}})->SetName("VADNA");
    } else if (bad) {
      AddContour(w.lines.get(), "410", {{0, 10}, {c.x, c.y}, {20, 10}})->SetName("VADNA");
    } else {
      AddContour(w.lines.get(), "410", {{0, 10}});
      AddContour(w.lines.get(), "410", {{20, 10}});
    }
    AddSpot(w.points.get(), "405", 7, 4);
    if (c.spot && bad) AddSpot(w.points.get(), "407", c.x, c.y)->SetName("VADNA");
    w.tin->SetPoints(w.points.get());
  };
  auto network = [](const Layers& w) {
    std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> out;
    for (TEdge3DElement* e : w.Edges()) out.insert(std::minmax(At(e->Vertex(0)), At(e->Vertex(1))));
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Layers clean;
    build(clean, c, false);
    clean.tin->DoIt();
    Layers w;
    build(w, c, true);
    ReportScope scope;
    w.tin->DoIt();
    EXPECT_EQ(w.tin->Error, 0);
    EXPECT_EQ(w.tin->NVertexes, clean.tin->NVertexes);
    ASSERT_EQ(scope.Reports().size(), 1u);
    EXPECT_EQ(scope.Reports()[0].text, c.report);
    EXPECT_EQ(network(w), network(clean));
  }
}

TEST(CreateTin, SecondRunReplacesTheNetwork) {
  Layers w;
  AddContour(w.lines.get(), "400", {{0, 0}, {10, 0}, {10, 10}});
  w.tin->DoIt();
  const int first = w.tin->NRealEdges;
  w.tin->DoIt();
  EXPECT_EQ(w.tin->NRealEdges, first);
  EXPECT_EQ(w.tin->CountOfClass(TRectEntityQTree::StaticClass()), 1);
  EXPECT_EQ(static_cast<int>(w.tin->GetRealEdges()->GetCount()), first);
}

// The messages the run lets in (its progress start, the run before the
// network is built) may free the lines, the points or the tool itself (the
// terrain window's script frees the running tool when pressed again): the
// run stops, builds no network, and nothing it held is reached after it went.
TEST(CreateTin, WhatTheRunsMessagesFreeStopsTheRun) {
  enum class Freed { Lines, Points, Tool };
  struct Case {
    const char* name;
    Freed freed;
    int run;
  };
  for (const Case& c : {Case{"the lines as the run starts", Freed::Lines, 1},
                        Case{"the points before the network", Freed::Points, 2},
                        Case{"the tool as the run starts", Freed::Tool, 1},
                        Case{"the tool before the network", Freed::Tool, 2}}) {
    SCOPED_TRACE(c.name);
    ScopedHeadlessServices services;
    Layers w;
    AddContour(w.lines.get(), "400", {{0, 0}, {50, 0}, {100, 0}});
    AddContour(w.lines.get(), "410", {{0, 40}, {50, 40}, {100, 40}});
    AddSpot(w.points.get(), "405", 40, 20);
    w.tin->SetPoints(w.points.get());
    TCreate_TIN* tin = w.tin.get();
    AtMessageRun(services.pump, c.run, [&] {
      if (c.freed == Freed::Lines) w.lines.release()->Free();
      if (c.freed == Freed::Points) w.points.release()->Free();
      if (c.freed == Freed::Tool) w.tin.release()->Free();
    });
    ReportScope scope;
    tin->DoIt();
    EXPECT_EQ(tin->Error, 1);
    if (c.freed != Freed::Tool) {
      EXPECT_EQ(tin->GetRealEdges(), nullptr);
      EXPECT_EQ(tin->FindElementByName("VERTEXES"), nullptr);
      ASSERT_EQ(scope.Reports().size(), 1u);
      EXPECT_EQ(scope.Reports()[0].text,
                "Síť terénu: vrstva linií nebo bodů byla během výpočtu uvolněna; síť nebyla vytvořena.");
    }
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
}

// Freed while the network is being built (the messages a step of the search
// lets in), the run stops at that step: it does not search on to the end and
// then give up what it found.
TEST(CreateTin, AToolFreedDuringTheSearchStopsThere) {
  // Every look at the clock finds the interval passed.
  ThrottledPump::SetClock([] {
    static std::chrono::steady_clock::time_point t{};
    return t += std::chrono::seconds(1);
  });
  auto fill = [](Layers& w) {
    const ContourSet rings = RandomRings(7, 20, 500, 0);
    for (int k = 0; k < 20; ++k) {
      std::vector<std::pair<double, double>> pts;
      for (int i = 0; i < 500; ++i) pts.push_back({rings.vertices[k * 500 + i].x, rings.vertices[k * 500 + i].y});
      pts.push_back(pts.front());
      AddContour(w.lines.get(), std::to_string(100 + 10 * (k + 1)), pts);
    }
  };
  int runs = 0;
  {
    ScopedHeadlessServices services;
    Layers w;
    fill(w);
    w.tin->DoIt();
    ASSERT_GT(w.tin->NEdges, 0);
    runs = services.pump.calls;
  }
  // Freed in any run, the tool either stopped with nothing searched or had
  // finished its search.
  int stopped = 0;
  for (int k = 3; k <= runs; ++k) {
    SCOPED_TRACE(k);
    ScopedHeadlessServices services;
    Layers w;
    fill(w);
    TCreate_TIN* tin = w.tin.get();
    AtMessageRun(services.pump, k, [&] { w.tin.release()->Free(); });
    tin->DoIt();
    if (tin->Error == 1) {
      ++stopped;
      EXPECT_EQ(tin->NEdges, 0);
    }
    services.pump.RunAsOutermostLoop();
    EXPECT_EQ(DeferredObjectCount(), 0u);
  }
  EXPECT_GT(stopped, 0);
  ThrottledPump::SetClock(nullptr);
}

TEST(SortEdges3D, ComparesByLength) {
  Owned<TEdge3DElement> a(new TEdge3DElement()), b(new TEdge3DElement());
  a->Length = 5;
  b->Length = 3;
  TSortEdges3D sort;
  EXPECT_EQ(sort.Compare(a.get(), b.get()), 1);
  EXPECT_EQ(sort.Compare(b.get(), a.get()), -1);
  b->Length = 5;
  EXPECT_EQ(sort.Compare(a.get(), b.get()), 0);
}

TEST(CreateTin, ReachableByName) {
  for (const char* name : {"TPoint3DElement", "TEdge3DElement", "TSortEdges3D", "TCreate_TIN",
                           "TTerrainGeometryElement"})
    EXPECT_NE(FindElementClass(name), nullptr) << name;
}

// ---------------------------------------------------------------------------
// The lazy network against the plain greedy order

// Every pair in the square a candidate, each class sorted by length, each
// accepted when it crosses no accepted edge. An edge with an end inside the
// candidate, or crossing it surely, counts against it; otherwise an edge does not count against a
// candidate when an end of it lies where an end of the candidate lies (the
// same vertex, or another at its place); both are tested from their
// lower-numbered ends.
std::set<std::pair<int32_t, int32_t>> PlainGreedy(const ContourSet& s, const TinSettings& st) {
  std::vector<TinEdge> accepted;
  std::set<std::pair<int32_t, int32_t>> joined;
  auto key = [](int32_t a, int32_t b) { return std::make_pair(std::min(a, b), std::max(a, b)); };
  for (const TinEdge& e : s.segments)
    if (e.a != e.b && joined.insert(key(e.a, e.b)).second)
      accepted.push_back({std::min(e.a, e.b), std::max(e.a, e.b), e.length, false});
  std::vector<TinEdge> between, along;
  const auto& v = s.vertices;
  for (int32_t a = 0; a < static_cast<int32_t>(v.size()); ++a)
    for (int32_t b = a + 1; b < static_cast<int32_t>(v.size()); ++b) {
      const TinVertex &va = v[static_cast<size_t>(a)], &vb = v[static_cast<size_t>(b)];
      if (joined.count(key(a, b)) || std::fabs(va.x - vb.x) > st.tolerance || std::fabs(va.y - vb.y) > st.tolerance)
        continue;
      const double d = std::hypot(vb.x - va.x, vb.y - va.y);
      (TinBetweenHeights(va, vb, d, st.edgeTolerance) ? between : along).push_back({a, b, d, false});
    }
  for (auto* list : {&between, &along}) {
    // Equal lengths by their ends' numbers, as the network takes them.
    std::sort(list->begin(), list->end(), [](const TinEdge& x, const TinEdge& y) {
      return std::tie(x.length, x.a, x.b) < std::tie(y.length, y.a, y.b);
    });
    for (const TinEdge& c : *list) {
      bool crosses = false;
      const TinVertex &a = v[static_cast<size_t>(c.a)], &b = v[static_cast<size_t>(c.b)];
      auto at = [](const TinVertex& x, const TinVertex& y) { return x.x == y.x && x.y == y.y; };
      for (const TinEdge& e : accepted) {
        const TinVertex &p = v[static_cast<size_t>(e.a)], &q = v[static_cast<size_t>(e.b)];
        if (TinCrossesSurely(a, b, p, q)) {
          crosses = true;
          break;
        }
        if (at(p, a) || at(p, b) || at(q, a) || at(q, b)) continue;
        if (GeoMath::SegmentsIntersect(a.x, a.y, b.x, b.y, p.x, p.y, q.x, q.y)) {
          crosses = true;
          break;
        }
      }
      if (!crosses) {
        accepted.push_back(c);
        joined.insert(key(c.a, c.b));
      }
    }
  }
  return joined;
}

void ExpectThePlainGreedyNetwork(const ContourSet& s, const TinSettings& st) {
  TinStats stats;
  const auto lazy = BuildTinNetwork(s.vertices, s.segments, st, stats);
  std::set<std::pair<int32_t, int32_t>> got;
  for (const TinEdge& e : lazy) got.insert({std::min(e.a, e.b), std::max(e.a, e.b)});
  EXPECT_EQ(got.size(), lazy.size()) << "no edge twice";
  EXPECT_EQ(got, PlainGreedy(s, st));
}

TEST(TinNetwork, LazyCandidatesGiveThePlainGreedyNetwork) {
  struct Case {
    unsigned seed;
    int rings, perRing, spots;
    bool closed;
    double tolerance;
    int side = 1;  // hills a side
    double spacing = 0;
  };
  const Case cases[] = {
      {1, 4, 24, 10, true, 1000},
      {2, 5, 20, 0, true, 1000},
      {3, 3, 30, 15, false, 1000},
      {4, 5, 24, 8, true, 25},
      {5, 4, 16, 30, false, 15},
      {6, 6, 12, 0, false, 1000},
      // Hills apart: long edges across the empty pockets between them and
      // along the data's rim, where vertices look out of the data.
      {7, 3, 16, 6, true, 1000, 2, 150},
      {8, 2, 14, 4, true, 1000, 3, 110},
      {9, 3, 12, 5, false, 60, 2, 150},
      // Hills that touch: their outer rings close to each other.
      {10, 3, 16, 0, true, 1000, 2, 140},
      // Hills far apart: most cells between them hold nothing, and the
      // outer rings' triangles close only across the gaps.
      {11, 2, 12, 2, true, 1000, 3, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    const ContourSet s = c.side > 1 ? RandomHills(c.seed, c.side, c.spacing, c.rings, c.perRing, c.spots, c.closed)
                                    : RandomRings(c.seed, c.rings, c.perRing, c.spots, c.closed);
    ExpectThePlainGreedyNetwork(s, TinSettings{c.tolerance, 5});
  }
}

// A layout given by its vertices and its contour segments (by index).
ContourSet TinLayout(std::vector<TinVertex> vertices, const std::vector<std::pair<int32_t, int32_t>>& segments) {
  ContourSet s;
  s.vertices = std::move(vertices);
  for (auto [a, b] : segments) {
    const TinVertex &p = s.vertices[static_cast<size_t>(a)], &q = s.vertices[static_cast<size_t>(b)];
    s.segments.push_back({a, b, std::hypot(q.x - p.x, q.y - p.y), false});
  }
  return s;
}

// Vertex 0 at the origin and vertex 1 at (-100, 0), a contour segment of
// height 100, are the long spoke of a thin star: spot heights (0, thin) of
// 110 and (thin, -thin) of 120 close its triangles in the pass between
// heights, 100 from the origin at their farthest corner. Spot heights of
// 100 within those triangles are partners of vertex 0 along one height, so
// they are reached only after its star is closed, when it is closed from
// the first ring read. The partner lies reach × 100 towards the far corner:
// halfway across the triangle above the spoke, on the spoke itself, or
// twice (mirrored into the triangle below at the same distance).
enum class StarPartner { Inside, OnSpoke, Twins, OnFarCorner };
ContourSet SameHeightPartnerInThinStar(double thin, double reach, StarPartner partner) {
  const double x = -100 * reach, y = partner == StarPartner::Inside || partner == StarPartner::Twins
                                         ? thin * (1 - reach) / 2
                                         : 0;
  std::vector<TinVertex> v = {
      {0, 0, 100, true}, {-100, 0, 100, true}, {0, thin, 110, false}, {thin, -thin, 120, false}, {x, y, 100, false}};
  if (partner == StarPartner::Twins) v.push_back({x, -y, 100, false});
  return TinLayout(v, {{0, 1}});
}

// A closed contour of height 100, the thin triangle (0, 0), (-100, 0),
// (-100, 2 thin), and a spot height of 105 inside it, reach × 100 from the
// origin. A fan of spot heights around the origin at about half that
// distance closes the origin's star early in the pass between heights;
// one more (of 130) lies inside the fan beyond it, so that the origin's
// partners are read out to it and the star closes before the spot height
// in the contour is reached.
ContourSet PartnerInClosedContourTriangle(double thin, double reach) {
  return TinLayout({{0, 0, 100, true},
                    {-100, 0, 100, false},
                    {-100, 2 * thin, 100, false},
                    {-50, -thin, 110, false},
                    {thin, -thin, 120, false},
                    {thin, thin, 110, false},
                    {-50, 2 * thin, 120, false},
                    {-55, -0.4 * thin, 130, false},
                    {-100 * reach, thin * reach, 105, false}},
                   {{0, 1}, {1, 2}, {2, 0}});
}

// A vertex whose triangles close long before the search reaches their
// farthest corner, with a partner inside them still to be joined: it must
// keep reading out to that corner, and no farther than need be.
TEST(TinNetwork, AClosedStarStillOffersThePartnersWithinItsRim) {
  struct Case {
    const char* what;
    ContourSet set;
  };
  const Case cases[] = {
      {"same height, halfway out", SameHeightPartnerInThinStar(0.05, 0.6, StarPartner::Inside)},
      {"same height, near the far corner", SameHeightPartnerInThinStar(0.05, 0.97, StarPartner::Inside)},
      {"same height, a fat star", SameHeightPartnerInThinStar(5, 0.9, StarPartner::Inside)},
      {"same height, two at one distance", SameHeightPartnerInThinStar(0.05, 0.95, StarPartner::Twins)},
      {"same height, on the spoke", SameHeightPartnerInThinStar(0.2, 0.99, StarPartner::OnSpoke)},
      {"same height, on the far corner", SameHeightPartnerInThinStar(0.05, 1, StarPartner::OnFarCorner)},
      {"inside a closed contour, midway", PartnerInClosedContourTriangle(0.05, 0.8)},
      {"inside a closed contour, near its far corner", PartnerInClosedContourTriangle(0.01, 0.99)},
      {"inside a closed contour, a fat one", PartnerInClosedContourTriangle(1, 0.9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectThePlainGreedyNetwork(c.set, TinSettings{1000, 5});
  }
  // Contours of few long segments with spot heights between them: their
  // vertices' triangles close on the fixed segments.
  for (unsigned seed : {12u, 48u, 98u, 130u}) {
    SCOPED_TRACE(seed);
    ExpectThePlainGreedyNetwork(LongSegmentLines(seed, 4, 3, 100, 25, 40), TinSettings{1000, 5});
  }
}

// A regular grid offers its sides and diagonals at equal lengths, and
// every two diagonals of a square cross: which one the network takes must
// follow the vertices' numbers, not how candidates wait in a queue. Rows
// of one height are contours in some cases, so that ties along one height
// are met too.
TEST(TinNetwork, EqualLengthsGoByTheirEndsNumbers) {
  struct Case {
    unsigned seed;
    int side;
    bool contours;
  };
  for (const Case& c : {Case{1, 5, false}, Case{2, 7, false}, Case{3, 7, true}, Case{4, 9, true}, Case{5, 12, false}}) {
    SCOPED_TRACE(c.seed);
    const int n = c.side * c.side;
    std::vector<int32_t> number(static_cast<size_t>(n));
    std::iota(number.begin(), number.end(), 0);
    std::shuffle(number.begin(), number.end(), std::mt19937(c.seed));
    std::vector<TinVertex> vertices(static_cast<size_t>(n));
    std::vector<std::pair<int32_t, int32_t>> segments;
    for (int row = 0; row < c.side; ++row)
      for (int col = 0; col < c.side; ++col) {
        const int32_t i = number[static_cast<size_t>(row * c.side + col)];
        const double z = c.contours ? 100.0 + 10 * row : 100.0 + row * c.side + col;
        vertices[static_cast<size_t>(i)] = {10.0 * col, 10.0 * row, z, c.contours && (col == 0 || col == c.side - 1)};
        if (c.contours && col > 0) segments.push_back({number[static_cast<size_t>(row * c.side + col - 1)], i});
      }
    ExpectThePlainGreedyNetwork(TinLayout(std::move(vertices), segments), TinSettings{1000, 5});
  }
}

// Lengths a float cannot tell apart still go shortest first: of a diamond's
// two diagonals, 10 m and a ten-thousandth of a millimetre more, the shorter
// is taken and the other crosses it, while the vertex at the shorter one's
// end has a partner of a lower number a little farther still, whose length
// rounds to the same float as the shorter diagonal's. One of the diagonals
// ends at the diamond's corner that stands apart in each case.
TEST(TinNetwork, LengthsAFloatCannotTellApartGoShortestFirst) {
  struct Case {
    const char* what;
    double vertical, horizontal, partner;
  };
  const Case cases[] = {
      {"the vertical diagonal shorter", 10 + 1e-7, 10 + 2e-7, 10 + 4e-7},
      {"the horizontal diagonal shorter", 10 + 2e-7, 10 + 1e-7, 10 + 4e-7},
      {"the partner between them", 10 + 1e-7, 10 + 3e-7, 10 + 2e-7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 0 at the foot of the vertical diagonal 0-3, 2-4 the horizontal one,
    // 1 the partner of 0 along +X.
    const ContourSet s = TinLayout({{0, 0, 100, false},
                                    {c.partner, 0, 110, false},
                                    {-5, 5, 120, false},
                                    {0, c.vertical, 110, false},
                                    {c.horizontal - 5, 5, 130, false}},
                                   {});
    ExpectThePlainGreedyNetwork(s, TinSettings{1000, 5});
    TinStats stats;
    std::set<std::pair<int32_t, int32_t>> got;
    for (const TinEdge& e : BuildTinNetwork(s.vertices, s.segments, TinSettings{1000, 5}, stats))
      got.insert({std::min(e.a, e.b), std::max(e.a, e.b)});
    EXPECT_EQ(got.count({0, 3}), c.vertical < c.horizontal ? 1u : 0u);
    EXPECT_EQ(got.count({2, 4}), c.vertical < c.horizontal ? 0u : 1u);
  }
}

// Vertices at one place (the end a contour split into two features shares,
// a spot height on a contour vertex) and spot heights on contour segments:
// the network is the plain greedy one, with no hole where they lie.
TEST(TinNetwork, SharedPlacesGiveThePlainGreedyNetwork) {
  // A line end, the shared end of a split contour twice, and a vertex of
  // another height: the hull side from the line end to the shared end
  // crosses nothing, to either of the two vertices there.
  const ContourSet split = TinLayout({{104.38, 124.55, 100, true},
                                      {120.25, 92.55, 100, true},
                                      {120.25, 92.55, 100, true},
                                      {107.68, 121.79, 120, false}},
                                     {});
  for (double edgeTolerance : {5.0, 100.0}) {
    SCOPED_TRACE(edgeTolerance);
    ExpectThePlainGreedyNetwork(split, TinSettings{1000, edgeTolerance});
    TinStats stats;
    std::set<std::pair<int32_t, int32_t>> got;
    for (const TinEdge& e : BuildTinNetwork(split.vertices, split.segments, TinSettings{1000, edgeTolerance}, stats))
      got.insert({std::min(e.a, e.b), std::max(e.a, e.b)});
    EXPECT_TRUE(got.count({0, 1}) && got.count({0, 2}));
  }
  struct Case {
    const char* what;
    int splits, onVertices, onSegments;
  };
  const Case cases[] = {
      {"split contours", 6, 0, 0},
      {"spot heights on contour vertices", 0, 6, 0},
      {"spot heights on contour segments", 0, 0, 6},
      {"all together", 4, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (unsigned seed = 1; seed <= 12; ++seed) {
      SCOPED_TRACE(seed);
      const bool closed = seed % 2 == 0;
      ExpectThePlainGreedyNetwork(
          WithSharedPlaces(RandomRings(seed, 3, 14, 4, closed), seed, c.splits, c.onVertices, c.onSegments),
          TinSettings{seed % 3 ? 1000.0 : 20.0, 5});
      ExpectThePlainGreedyNetwork(
          WithSharedPlaces(RandomHills(seed, 2, 130, 2, 10, 2, closed), seed, c.splits, c.onVertices, c.onSegments),
          TinSettings{1000, 5});
      ExpectThePlainGreedyNetwork(
          WithSharedPlaces(LongSegmentLines(seed, 4, 4, 100, 25, 10), seed, c.splits, c.onVertices, c.onSegments),
          TinSettings{1000, 5});
    }
  }
  // A grid of contour rows, split, with spot heights on its vertices and
  // on the middles of its sides.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    const int side = 6;
    std::vector<TinVertex> vertices;
    std::vector<std::pair<int32_t, int32_t>> segments;
    for (int row = 0; row < side; ++row)
      for (int col = 0; col < side; ++col) {
        vertices.push_back({10.0 * col, 10.0 * row, 100.0 + 10 * row, col == 0 || col == side - 1});
        if (col > 0) segments.push_back({row * side + col - 1, row * side + col});
      }
    ExpectThePlainGreedyNetwork(WithSharedPlaces(TinLayout(vertices, segments), seed, 3, 4, 4), TinSettings{1000, 5});
  }
}

// The network of the layout, checked against the plain greedy one and for
// the edge from vertex 0 to vertex 1 missing.
std::set<std::pair<int32_t, int32_t>> GreedyNetworkWithout01(const ContourSet& s) {
  ExpectThePlainGreedyNetwork(s, TinSettings{1000, 5});
  TinStats stats;
  std::set<std::pair<int32_t, int32_t>> got;
  for (const TinEdge& e : BuildTinNetwork(s.vertices, s.segments, TinSettings{1000, 5}, stats))
    got.insert({std::min(e.a, e.b), std::max(e.a, e.b)});
  EXPECT_EQ(got.count({0, 1}), 0u);
  return got;
}

// A vertex exactly on the line between two others, at its middle: the edge
// between them would pass through it and overlap the edges there, though
// it meets them only at their ends. At national-grid places the rounded
// segment test misses the contour through the middle vertex, which crosses
// the line there.
TEST(TinNetwork, NoEdgePassesThroughAVertex) {
  struct Case {
    const char* what;
    double ax, ay, bx, by;
    std::vector<std::pair<double, double>> contour;  // around the middle vertex, height 110
  };
  const Case cases[] = {
      {"along X", 0, 0, 20, 0, {}},
      {"upright", 5, 0, 5, 20, {}},
      {"slanting, a contour through the middle",
       -600027.03,
       -1100017.53,
       -600046.28,
       -1100012.11,
       {{-600039.94, -1100019.09}, {-600036.26, -1100009.74}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const double mx = (c.ax + c.bx) / 2, my = (c.ay + c.by) / 2;
    ASSERT_TRUE(mx - c.ax == c.bx - mx && my - c.ay == c.by - my) << "the middle must be exact";
    std::vector<TinVertex> v = {{c.ax, c.ay, 100, false}, {c.bx, c.by, 120, false}, {mx, my, 110, c.contour.empty()}};
    std::vector<std::pair<int32_t, int32_t>> segments;
    for (const auto& [x, y] : c.contour) {
      segments.push_back({2, static_cast<int32_t>(v.size())});
      v.push_back({x, y, 110, true});
    }
    const ContourSet s = TinLayout(v, segments);
    const auto got = GreedyNetworkWithout01(s);
    EXPECT_TRUE(got.count({0, 2}) && got.count({1, 2}));
  }
}

// An edge from a cone's innermost ring through its centre to the next ring
// crosses a contour segment of the innermost ring a fifth of a picometre
// from its vertex, where the rounded segment test sees no crossing.
TEST(TinNetwork, NoEdgeCrossesAContourNextToItsVertex) {
  const ContourSet s = TinLayout({{-0x1.5fb58e5d4ee97p+19, -0x1.006c27c06f746p+20, 100, false},
                                  {-0x1.5fb5646040dcap+19, -0x1.006af87a3d5b5p+20, 120, false},
                                  {-0x1.5fb571a2b1169p+19, -0x1.006b583f908bap+20, 110, true},
                                  {-0x1.5fb572499800bp+19, -0x1.006b5839eb5e5p+20, 110, true}},
                                 {{2, 3}});
  GreedyNetworkWithout01(s);
}

// A vertex whose place is no number would lie on every side of every edge
// (joined to all others, or no grid at all): the network refuses it.
TEST(TinNetwork, AVertexWithoutAFinitePlaceIsRefused) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  for (const auto& [x, y] : {std::pair{kNaN, 0.0}, std::pair{0.0, kNaN}, std::pair{kInf, 0.0}, std::pair{0.0, -kInf}}) {
    SCOPED_TRACE(std::to_string(x) + " " + std::to_string(y));
    const std::vector<TinVertex> v = {{0, 0, 100, true}, {10, 0, 110, true}, {x, y, 120, false}, {0, 10, 130, false}};
    TinStats stats;
    EXPECT_THROW(BuildTinNetwork(v, {}, TinSettings{1000, 5}, stats), std::invalid_argument);
  }
}

// A search square wider than the data reaches every vertex: the network is
// the one of a tolerance just covering the data, however wide the square.
TEST(TinNetwork, AToleranceBeyondTheDataGivesTheNetworkOfTheWholeData) {
  const ContourSet s = RandomRings(7, 4, 20, 12, true);
  TinStats stats;
  auto network = [&](double tolerance) {
    std::set<std::pair<int32_t, int32_t>> got;
    for (const TinEdge& e : BuildTinNetwork(s.vertices, s.segments, TinSettings{tolerance, 5}, stats))
      got.insert({std::min(e.a, e.b), std::max(e.a, e.b)});
    return got;
  };
  const auto sane = network(1000);
  ASSERT_GT(sane.size(), s.segments.size()) << "the case must link heights";
  for (double tolerance : {1e9, 1e11, 1e300, std::numeric_limits<double>::infinity()}) {
    SCOPED_TRACE(tolerance);
    EXPECT_EQ(network(tolerance), sane);
  }
}

}  // namespace
}  // namespace sulka
