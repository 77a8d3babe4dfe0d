/*
 * Runs the checks of approaching lines, node angles, overlapping areas and paired marks on small
 * layers built in code, and compares the markers they leave. A marker shares the geometry of the
 * feature at fault, so the tests trace it back to a feature by comparing geometry pointers while
 * the layer is still alive. Most tests walk a table of cases with a new layer and a new check for
 * each case, so no markers carry over. A check that finds nothing may have no error collection at
 * all, which the helpers treat as no markers. Complaints about missing input are read from the
 * headless user interface or, for the overlay check, from the message queue.
 */
#include "checks/framework/networkchecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "checks/framework/lineapproach.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/services.h"
#include "support/foresttools/gridmap.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using Pts = std::vector<TPointRec>;

// Builds a feature with its geometry and hands it to the layer, so the returned pointer is good as
// long as the layer keeps the feature. The bounds are worked out after the last vertex, so that
// they cover the whole line.
TGeometryElement* Line(TEntity* layer, const std::string& name, const Pts& pts) {
  auto* g = new TPolyLineElement();
  for (const TPointRec& p : pts) g->AddXY(p.X, p.Y);
  g->RecalculateBoundsFromCoords();
  auto* f = new TGeometryElement();
  f->SetName(name);
  f->SetGeometry(g);
  layer->SetNextElement(f);
  return f;
}

// A marker as "owner name|text|x|y", the owner being the feature of the
// layer whose geometry the marker shares.
std::vector<std::string> Markers(TCheckTool* check, TEntity* layer) {
  std::vector<std::string> out;
  TErrorElementCollection* errors = check->ErrorsIfAny();
  // No collection means no marker was made, so the caller gets an empty list to compare with.
  if (!errors) return out;
  for (int k = 0; k < errors->GetCount(); ++k) {
    auto* m = errors->GetElement(k)->As<TErrorGeometryElement>();
    // The question mark stays when no feature of the layer has the marker's geometry. A marker on
    // a wrong line thus fails the comparison visibly instead of being dropped.
    std::string owner = "?";
    for (int i = 0; layer && i < layer->GetCount(); ++i) {
      auto* f = layer->GetElement(i)->As<TGeometryElement>();
      if (f && f->GetGeometry() == m->GetGeometry()) owner = f->GetName();
    }
    char pos[64];
    // %g drops trailing zeros, so 5.0 is written "5" and 0.25 stays "0.25". The comma here only
    // separates x from y, while in the fault text, which comes from the check, it is the decimal
    // sign.
    std::snprintf(pos, sizeof pos, "%g,%g", m->ErrX, m->ErrY);
    out.push_back(owner + "|" + m->GetName() + "|" + pos);
  }
  return out;
}

// The headless services live as long as one test's fixture, so the texts one test collects are not
// seen by the next.
class NetworkChecks : public ::testing::Test {
 protected:
  ScopedHeadlessServices services;
};

// ---------------------------------------------------------------------------
// Approaching lines

struct ApproachCase {
  const char* name;
  std::vector<std::pair<const char*, Pts>> lines;
  double tolerance;
  bool ends;
  bool full;
  bool old;
  // Compared in order, so the sequence in which the check makes its markers is part of what is
  // tested.
  std::vector<std::string> markers;
  // Number of features expected in the separate layer of error lines. Only the fully checked
  // collinear overlap puts any there.
  int errLines = 0;
};

TEST_F(NetworkChecks, ApproachingLines) {
  // A fault is marked on both lines, and the letters of the text swap with the side. In "end near
  // the other's body" the end of B at (5, 0.25) is 0.25 from A, within the tolerance of 0.5: A
  // gets "LB 0,25" at the nearest point (5, 0), and B gets "BL 0,25" at its own vertex. Lines that
  // merely meet end to end are reported only with Ends set. Without the full check a pair of lines
  // stops at its first fault, which cuts the collinear overlap from five markers to two.
  const std::vector<ApproachCase> cases = {
      {"end to end", {{"A", {{0, 0}, {10, 0}}}, {"B", {{10, 0}, {20, 0}}}}, 0.5, false, true, false, {}},
      {"end to end with Ends",
       {{"A", {{0, 0}, {10, 0}}}, {"B", {{10, 0}, {20, 0}}}},
       0.5, true, true, false,
       {"A|BB 0|10,0", "B|BB 0|10,0"}},
      {"crossing mid-segment",
       {{"A", {{0, 0}, {10, 10}}}, {"B", {{0, 10}, {10, 0}}}},
       0.5, false, true, false,
       {"A|LL|5,5", "B|LL|5,5"}},
      {"end near the other's body",
       {{"A", {{0, 0}, {10, 0}}}, {"B", {{5, 0.25}, {5, 10}}}},
       0.5, false, true, false,
       {"A|LB 0,25|5,0", "B|BL 0,25|5,0.25"}},
      {"collinear overlap, full",
       {{"A", {{0, 0}, {10, 0}}}, {"B", {{5, 0}, {15, 0}}}},
       0.5, false, true, false,
       {"A|LB 0|5,0", "A|ERR|0,0", "A|BL 0|10,0", "B|BL 0|5,0", "B|LB 0|10,0"}, 2},
      {"collinear overlap, first fault only",
       {{"A", {{0, 0}, {10, 0}}}, {"B", {{5, 0}, {15, 0}}}},
       0.5, false, false, false,
       {"A|LB 0|5,0", "B|BL 0|5,0"}},
      {"zero-length segment and coincident nodes",
       {{"A", {{0, 0}, {0, 0}, {10, 0}}}, {"B", {{10, 0}, {10, 0}, {20, 0}}}, {"C", {{10, 0}, {10, 10}}}},
       0.5, false, true, false, {}},
      {"one vertex and all vertices equal",
       {{"A", {{0, 0}}}, {"B", {{0, 0}, {0, 0}}}, {"C", {{0, 0}, {10, 0}}}},
       0.5, true, true, false, {}},
      {"older mode: end to end", {{"A", {{0, 0}, {10, 0}}}, {"B", {{10, 0}, {20, 0}}}}, 0.5, false, true, true, {}},
      {"older mode: end on the other's body",
       {{"A", {{0, 0}, {10, 0}}}, {"B", {{5, 0}, {5, 10}}}},
       0.5, false, true, true,
       {"B|LB 0|5,0"}},
      {"older mode: end near the other's body",
       {{"A", {{0, 0}, {10, 0}}}, {"B", {{5, 0.25}, {5, 10}}}},
       0.5, false, true, true,
       {"B||5,0.25"}},
  };
  for (const ApproachCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Layer, error layer and check are all made anew for each case, since the check keeps its
    // markers and the error lines would add up.
    auto layer = MakeOwned<TPolyLineCollection>();
    for (const auto& [name, pts] : c.lines) Line(layer.get(), name, pts);
    auto errLines = MakeOwned<TGeometryElementCollection>();
    auto check = MakeOwned<TCheck_LIN_Approaching>();
    check->SetNoProgress(true);
    check->ErrorCode = 7200;
    check->CreateErrorElements = true;
    check->FullCheck = c.full;
    check->Tolerance = c.tolerance;
    check->Ends = c.ends;
    check->Old = c.old;
    check->SetLines(layer.get());
    check->SetErrLines(errLines.get());
    check->DoIt();
    std::vector<std::string> got = Markers(check.get(), layer.get());
    if (c.old) {
      // The older mode leaves the fault text as it was.
      std::vector<std::string> plain;
      // Cuts out the text between the two bars: "B|LB 0|5,0" becomes "B||5,0". An expectation
      // already written with an empty text, such as "B||5,0.25", comes through unchanged, so both
      // spellings can stand in the table.
      for (const std::string& m : got) {
        const auto bar = m.find('|');
        plain.push_back(m.substr(0, bar + 1) + m.substr(m.find('|', bar + 1)));
      }
      got = plain;
      std::vector<std::string> want;
      for (const std::string& m : c.markers) {
        const auto bar = m.find('|');
        want.push_back(m.substr(0, bar + 1) + m.substr(m.find('|', bar + 1)));
      }
      EXPECT_EQ(got, want);
    } else {
      EXPECT_EQ(got, c.markers);
    }
    EXPECT_EQ(errLines->GetCount(), c.errLines);
  }
}

// The lines cross at (5, 5), but the reference line only serves for comparison. A marker on it
// would appear as "?|LL|5,5", because Markers looks for owners in the checked layer alone.
TEST_F(NetworkChecks, ApproachingAgainstReferenceLinesMarksOnlyTheLayer) {
  auto layer = MakeOwned<TPolyLineCollection>();
  auto ref = MakeOwned<TPolyLineCollection>();
  Line(layer.get(), "A", {{0, 0}, {10, 10}});
  Line(ref.get(), "R", {{0, 10}, {10, 0}});
  auto check = MakeOwned<TCheck_LIN_Approaching>();
  check->SetNoProgress(true);
  check->CreateErrorElements = true;
  check->FullCheck = true;
  check->Tolerance = 0.5;
  check->TwoLayers = true;
  check->SetLines(layer.get());
  check->SetRefLines(ref.get());
  check->DoIt();
  EXPECT_EQ(Markers(check.get(), layer.get()), std::vector<std::string>{"A|LL|5,5"});
}

TEST_F(NetworkChecks, ApproachingWithoutLinesSaysSo) {
  auto empty = MakeOwned<TPolyLineCollection>();
  auto check = MakeOwned<TCheck_LIN_Approaching>();
  check->SetLines(empty.get());
  check->DoIt();
  check->TwoLayers = true;
  // The check already holds this layer, so adding a line now gets the next run past the complaint
  // about Lines and on to the missing reference lines.
  Line(empty.get(), "A", {{0, 0}, {1, 1}});
  check->DoIt();
  // Four runs leave three texts. The silent run adds none, while the older mode still speaks up
  // with SilentMode on.
  check->SilentMode = true;
  check->DoIt();
  check->Old = true;
  check->SetLines(nullptr);
  check->DoIt();
  EXPECT_EQ(services.ui.Texts(),
            (std::vector<std::string>{"CheckLinApproaching - Lines !!!!", "CheckLinApproaching - RefLines !!!!",
                                      "CheckLinApproaching - Input si žádá linie a ty nejsou !!!!"}));
}

// The check over a random layer with long lines marks exactly what the
// plain comparison of every pair of lines finds.
TEST_F(NetworkChecks, ApproachingMarksWhatThePlainComparisonFinds) {
  // The fixed seed makes a failure repeatable with the same standard library. Another library may
  // draw other shapes from it, which does no harm, as the expected markers are worked out from the
  // shapes themselves.
  std::mt19937 rng(1072);
  std::uniform_real_distribution<double> u(0, 1);
  auto layer = MakeOwned<TPolyLineCollection>();
  std::vector<Pts> shapes;
  for (int k = 0; k < 40; ++k) {
    // Every fifth line has 200 vertices and the others 3 to 22, so long lines that wander through
    // many neighbours are mixed with short ones.
    const int n = k % 5 == 0 ? 200 : 3 + static_cast<int>(u(rng) * 20);
    Pts pts;
    double x = u(rng) * 60, y = u(rng) * 60, dir = u(rng) * 6.283;
    for (int v = 0; v < n; ++v) {
      // Rounding to quarters, 0.37 to 0.25 for example, makes shared vertices likely and can even
      // give segments of no length. Quarters are also exact in binary, so the layer and the plain
      // comparison start from identical numbers.
      pts.push_back({std::round(x * 4) / 4, std::round(y * 4) / 4});
      // Each step turns by at most 0.6 radians either way, which gives winding lines rather than
      // scribbles.
      dir += (u(rng) - 0.5) * 1.2;
      x += std::cos(dir) * (0.3 + u(rng));
      y += std::sin(dir) * (0.3 + u(rng));
    }
    shapes.push_back(pts);
    Line(layer.get(), "L" + std::to_string(k), pts);
  }
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "full check" : "first fault of a pair");
    auto check = MakeOwned<TCheck_LIN_Approaching>();
    check->SetNoProgress(true);
    check->CreateErrorElements = true;
    check->FullCheck = full;
    check->Tolerance = 0.4;
    check->SetLines(layer.get());
    check->DoIt();
    // Sets, because a line may be marked at the same place on account of several others. Repeats
    // therefore count once on both sides, and the number of markers is not tested here.
    std::set<std::tuple<std::string, double, double>> want;
    std::vector<approach::Fault> faults;
    for (size_t a = 0; a < shapes.size(); ++a)
      for (size_t b = 0; b < shapes.size(); ++b) {
        if (a == b) continue;
        // The faults are booked on the first line of the pair, so each pair is compared both ways
        // round. The tolerance has to equal the one given to the check above. The vector is shared
        // by all pairs, so the test relies on each call starting it afresh: leftovers would be
        // booked on the wrong line.
        approach::ComparePlain(shapes[a], shapes[b], {0.4, false, false}, !full, faults);
        for (const approach::Fault& f : faults) want.insert({"L" + std::to_string(a), f.x, f.y});
      }
    std::set<std::tuple<std::string, double, double>> got;
    TErrorElementCollection* errors = check->ErrorsIfAny();
    ASSERT_NE(errors, nullptr);
    for (int k = 0; k < errors->GetCount(); ++k) {
      auto* m = errors->GetElement(k)->As<TErrorGeometryElement>();
      for (int i = 0; i < layer->GetCount(); ++i)
        if (layer->GetElement(i)->As<TGeometryElement>()->GetGeometry() == m->GetGeometry())
          got.insert({"L" + std::to_string(i), m->ErrX, m->ErrY});
    }
    // Guards against a pass on two nearly empty sets, should the random layer ever come out too
    // sparse.
    EXPECT_GT(want.size(), 20u);
    // Positions are compared as exact doubles, with no margin. The check has to reach a fault's
    // point by the same arithmetic as the plain comparison, so even a reordered formula can make
    // this fail.
    EXPECT_EQ(got, want);
  }
}

// ---------------------------------------------------------------------------
// Node angles

TEST_F(NetworkChecks, NodeAngles) {
  const double deg = 3.14159265358979323846 / 180;
  struct Case {
    const char* name;
    std::vector<double> angles;  // of lines leaving the node at (0, 0)
    size_t markers;
  };
  // Angles are compared in radians: 3 degrees are about 0.0524, below the limit of 0.1 (some 5.7
  // degrees), while 120 degrees are about 2.09. One narrow pair gives two markers, one on each
  // line, and a single line has nothing to make an angle with.
  const std::vector<Case> cases = {
      {"three lines at 120 degrees", {0, 120, 240}, 0},
      {"two lines at 3 degrees", {0, 3}, 2},
      {"a free end only", {45}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = MakeOwned<TPolyLineCollection>();
    int k = 0;
    for (double a : c.angles)
      Line(layer.get(), "N" + std::to_string(k++), {{0, 0}, {10 * std::cos(a * deg), 10 * std::sin(a * deg)}});
    auto check = MakeOwned<TCheck_LIN_NodeAngles>();
    check->SetName("Uhly");
    check->SetNoProgress(true);
    check->CreateErrorElements = true;
    check->FullCheck = true;
    check->SetLines(layer.get());
    check->DoIt();
    // Nothing in the test sets the limit, so this pins the default on which the cases rest.
    EXPECT_DOUBLE_EQ(check->MinValue, 0.1);
    TErrorElementCollection* errors = check->ErrorsIfAny();
    ASSERT_EQ(errors ? static_cast<size_t>(errors->GetCount()) : 0u, c.markers);
    // Equal sets show that the two markers lie on two different lines and not twice on one. Taking
    // the layer's lines by marker index works because the case with markers has as many markers as
    // lines.
    std::set<TGeometry*> marked, lines;
    for (int m = 0; errors && m < errors->GetCount(); ++m) {
      auto* marker = errors->GetElement(m)->As<TErrorGeometryElement>();
      // Named by the angle, at the node, once on each line of the pair.
      EXPECT_EQ(marker->GetName().substr(0, 6), "0,0523");
      EXPECT_EQ(marker->ErrX, 0);
      marked.insert(marker->GetGeometry());
      lines.insert(layer->GetElement(m)->As<TGeometryElement>()->GetGeometry());
    }
    EXPECT_EQ(marked, lines);
  }
}

TEST_F(NetworkChecks, NodeAnglesWithoutLinesSaysSo) {
  auto check = MakeOwned<TCheck_LIN_NodeAngles>();
  check->SetName("Uhly");
  check->DoIt();
  EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{"Uhly- Input si žádá linie a ty nejsou !!!!"});
}

// ---------------------------------------------------------------------------
// Overlapping areas

std::vector<std::string>& Protocol() {
  // The list outlives the single test, so a test has to clear it before its own run.
  static std::vector<std::string> texts;
  return texts;
}
// Keeps a text only if both the message type and its code fit; other text messages pass by
// unrecorded.
bool KeepProtocol(TFenraMessage* msg) {
  if (auto* t = dynamic_cast<TFenraTextMessage*>(msg); t && msg->Message == MessageCode::ProtocolText)
    Protocol().push_back(t->Text);
  return false;
}

TGeometryElement* Area(TEntity* layer, const std::string& name, TAreaElement* g) {
  auto* f = new TGeometryElement();
  f->SetName(name);
  f->SetGeometry(g);
  layer->SetNextElement(f);
  return f;
}

// The parts go into the new area first, as its bounds are worked out from them.
TMultiAreaElement* Multi(std::vector<TAreaElement*> parts) {
  auto* m = new TMultiAreaElement();
  for (TAreaElement* p : parts) m->SetNextElement(p);
  m->RecalculateBounds();
  return m;
}

TEST_F(NetworkChecks, OverlappingAreas) {
  using testing::Rect;
  struct Case {
    const char* name;
    // Chooses which of two stacked areas is marked: the later one, S2, without it, and the earlier
    // one, S1, with it.
    bool down;
    // A function rather than finished geometry, so that each case builds its areas straight into
    // its own layer, which then owns them.
    std::function<void(TEntity*)> make;
    std::vector<std::string> markers;  // name of the marker, owner of its geometry
  };
  // The check goes by label points, not by shared surface: W covers x 0 to 10 and E x 8 to 18, yet
  // their common strip from 8 to 10 gives no marker. For a multi-area the parts count: C has one
  // part inside F and one at x 30, so its overlap is partial, while M has a part within its own
  // first part, which is an internal overlap.
  const std::vector<Case> cases = {
      {"stacked areas", false,
       [](TEntity* l) {
         Area(l, "S1", Rect(0, 0, 10, 10));
         Area(l, "S2", Rect(0, 0, 10, 10));
       },
       {"S2  úplný externí překryv!|S2"}},
      {"stacked areas, down", true,
       [](TEntity* l) {
         Area(l, "S1", Rect(0, 0, 10, 10));
         Area(l, "S2", Rect(0, 0, 10, 10));
       },
       {"S1  úplný externí překryv!|S1"}},
      {"neighbours sharing an edge", false,
       [](TEntity* l) {
         Area(l, "W", Rect(0, 0, 10, 10));
         Area(l, "E", Rect(10, 0, 10, 10));
       },
       {}},
      {"overlap that misses the label point", false,
       [](TEntity* l) {
         Area(l, "W", Rect(0, 0, 10, 10));
         Area(l, "E", Rect(8, 0, 10, 10));
       },
       {}},
      {"a part inside the first part", false,
       [](TEntity* l) { Area(l, "M", Multi({Rect(0, 0, 10, 10), Rect(2, 2, 2, 2), Rect(20, 0, 5, 5)})); },
       {"M interní překryv!|M"}},
      {"a multi-area half on another", false,
       [](TEntity* l) {
         Area(l, "F", Rect(0, 0, 10, 10));
         Area(l, "C", Multi({Rect(2, 2, 2, 2), Rect(30, 0, 5, 5)}));
       },
       {"C  částečný externí překryv!|C"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = MakeOwned<TAreaCollection>();
    c.make(layer.get());
    auto check = MakeOwned<TCheck_ARE_Overlay>();
    check->SetNoProgress(true);
    check->CreateErrorElements = true;
    check->FullCheck = true;
    check->Down = c.down;
    check->SetAreas(layer.get());
    check->DoIt();
    std::vector<std::string> got;
    if (TErrorElementCollection* errors = check->ErrorsIfAny())
      for (int k = 0; k < errors->GetCount(); ++k) {
        auto* m = errors->GetElement(k)->As<TErrorGeometryElement>();
        std::string owner = "?";
        for (int i = 0; i < layer->GetCount(); ++i) {
          auto* f = layer->GetElement(i)->As<TGeometryElement>();
          TGeometry* g = f->GetGeometry();
          // A marker may carry the geometry of the whole feature or of just one part of a
          // multi-area, so the parts are searched too.
          if (g == m->GetGeometry() || (g->As<TMultiAreaElement>() && g->AsEntity()->IndexOf(m->GetGeometry()) >= 0))
            owner = f->GetName();
        }
        got.push_back(m->GetName() + "|" + owner);
      }
    EXPECT_EQ(got, c.markers);
  }
}

// The first run has no input at all, the second a layer with lines but no areas. Both end with a
// protocol text, which starts with the check's name and no space after it, and neither makes a
// marker.
TEST_F(NetworkChecks, OverlapOfALayerWithoutAreasSaysSo) {
  Services().Set<MessageRouterService>(&KeepProtocol);
  Protocol().clear();
  auto lines = MakeOwned<TPolyLineCollection>();
  Line(lines.get(), "L", {{0, 0}, {1, 1}});
  auto check = MakeOwned<TCheck_ARE_Overlay>();
  check->SetName("Prekryv");
  check->CreateErrorElements = true;
  check->DoIt();
  check->SetAreas(lines.get());
  check->DoIt();
  // The texts wait in the message queue until it is processed; comparing before this call would
  // find the list empty.
  services.pump.ProcessMessages();
  EXPECT_EQ(Protocol(), (std::vector<std::string>{"PrekryvInput není nastaven nebo není entitou",
                                                  "PrekryvVrstva neobsahuje plochy"}));
  EXPECT_EQ(check->ErrorsIfAny(), nullptr);
}

// ---------------------------------------------------------------------------
// Merge-mark pairs

TMavelPointElement* Mark(TEntity* layer, int druh, int presnost, double x, double y, double angle) {
  // A point keeps its position in the minimum corner of its bounds. The casts below narrow the
  // values, so a Presnost in the tables has to fit into 0 to 255.
  auto* g = new TPointElement();
  g->SetMinX(x);
  g->SetMinY(y);
  g->Angle = angle;
  auto* p = new TMavelPointElement();
  p->Druh = static_cast<int16_t>(druh);
  p->Presnost = static_cast<uint8_t>(presnost);
  p->SetGeometry(g);
  layer->SetNextElement(p);
  return p;
}

TEST_F(NetworkChecks, MergeMarkPairs) {
  const double pi = 3.14159265358979323846;
  struct Case {
    const char* name;
    std::vector<std::tuple<int, double, double, double>> marks;  // Presnost, x, y, angle
    std::vector<std::string> markers;                              // "index:message"
  };
  // A 10 is matched with an 11. In the first case the 11 at y -1 goes with the 10 at y 0, which
  // leaves the 10 at y 10 odd. A good pair has opposite angles and, for a 10 with angle 0, its 11
  // on the side of lower y; an 11 at y 1, or one with the same angle, gets both marks reported.
  // Any Presnost other than these two is reported by its value.
  const std::vector<Case> cases = {
      {"10, 10, 11", {{10, 0, 10, 0}, {10, 0, 0, 0}, {11, 0, -1, pi}}, {"0:Lichá: 10"}},
      {"a pair facing each other", {{10, 0, 0, 0}, {11, 0, -1, pi}}, {}},
      {"a pair on one side", {{10, 0, 0, 0}, {11, 0, 1, pi}}, {"0:Uhel: 10", "1:Uhel: 11"}},
      {"a pair turned alike", {{10, 0, 0, 0}, {11, 0, -1, 0}}, {"0:Uhel: 10", "1:Uhel: 11"}},
      {"closing alone, another role, left open",
       {{11, 0, 0, 0}, {3, 5, 0, 0}, {10, 9, 0, 0}},
       {"0:Lichá: 11", "1:Presnost: 3", "2:Lichá: 10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = MakeOwned<TPointCollection>();
    for (const auto& [presnost, x, y, angle] : c.marks) Mark(layer.get(), 5, presnost, x, y, angle);
    // Added last, so the indexes in the expected markers stay those of the table. If its kind were
    // not told apart from group 5, this lone 11 would be reported as odd.
    Mark(layer.get(), 6, 11, 50, 50, 0);  // another kind takes no part
    auto check = MakeOwned<TCheck_PULSLU_Pairs>();
    check->SetNoProgress(true);
    check->CreateErrorElements = true;
    check->FullCheck = true;
    check->PulsluGroup = 5;
    check->SetPoints(layer.get());
    check->DoIt();
    std::vector<std::string> got;
    if (TErrorElementCollection* errors = check->ErrorsIfAny())
      for (int k = 0; k < errors->GetCount(); ++k) {
        auto* m = errors->GetElement(k)->As<TErrorGeometryElement>();
        for (int i = 0; i < layer->GetCount(); ++i)
          if (layer->GetElement(i)->As<TGeometryElement>()->GetGeometry() == m->GetGeometry())
            got.push_back(std::to_string(i) + ":" + m->GetName());
      }
    EXPECT_EQ(got, c.markers);
  }
}

// The two marks form a good pair by position and angle, so any marker must come from comparing the
// properties of the areas beneath them.
TEST_F(NetworkChecks, MergeMarksComparedByProperties) {
  const double pi = 3.14159265358979323846;
  for (bool oneArea : {true, false}) {
    SCOPED_TRACE(oneArea ? "one area across" : "two areas");
    auto level = MakeOwned<TAreaCollection>();
    // One area under both marks gives them equal values and no marker. The two areas meet at y 0,
    // between the marks at 0.5 and -0.5, so each mark falls into another one.
    if (oneArea) {
      Area(level.get(), "Les", testing::Rect(-10, -10, 20, 20));
    } else {
      Area(level.get(), "Sever", testing::Rect(-10, 0, 20, 10));
      Area(level.get(), "jih", testing::Rect(-10, -10, 20, 10));
    }
    auto layer = MakeOwned<TPointCollection>();
    Mark(layer.get(), 5, 10, 0, 0.5, 0);
    Mark(layer.get(), 5, 11, 0, -0.5, pi);
    auto check = MakeOwned<TCheck_PULSLU_Pairs>();
    check->SetNoProgress(true);
    check->CreateErrorElements = true;
    check->FullCheck = true;
    check->PulsluGroup = 5;
    check->ByProperties = true;
    check->SetByPropertiesLevel(level.get());
    // The spaces around the name are deliberate: the property must be found all the same.
    check->ByPropertiesList = " Name ";
    check->ByPropertiesComment = "Jiné";
    check->SetPoints(layer.get());
    check->DoIt();
    std::vector<std::string> got;
    if (TErrorElementCollection* errors = check->ErrorsIfAny())
      for (int k = 0; k < errors->GetCount(); ++k) got.push_back(errors->GetElement(k)->GetName());
    // The text holds the comment, the mark's Presnost, the value under the mark itself and then
    // the value under its partner. That is why the names change places between the two markers.
    if (oneArea)
      EXPECT_TRUE(got.empty());
    else
      EXPECT_EQ(got, (std::vector<std::string>{"Jiné 10:Sever :jih ", "Jiné 11:jih :Sever "}));
  }
}

}  // namespace
}  // namespace sulka
