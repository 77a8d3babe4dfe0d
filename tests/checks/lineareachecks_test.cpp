// The layer checks of a line layer against an area layer, on small maps of
// square cells whose edges are shared line features: lines inside and
// outside areas, faces of the lines without an area, boundaries missing in
// the line layer, used twice by one area or shared by three, and open rings.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "checks/framework/lineareachecks.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "platform/services.h"
#include "core/tools/tool.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "support/foresttools/gridmap.h"
#include "layerchecks_fixture.h"

namespace sulka::testing {
namespace {

std::vector<std::string>& ProtocolTexts() {
  static std::vector<std::string> texts;
  return texts;
}
bool KeepProtocolText(TFenraMessage* msg) {
  if (auto* t = dynamic_cast<TFenraTextMessage*>(msg); t && msg->Message == MessageCode::ProtocolText)
    ProtocolTexts().push_back(t->Text);
  return false;
}

int Markers(TCheckTool* check) { return static_cast<int>(MarkerNames(check).size()); }

// The geometries the markers share.
std::vector<TGeometry*> Marked(TCheckTool* check) {
  std::vector<TGeometry*> out;
  if (TErrorElementCollection* errors = check->ErrorsIfAny())
    for (TElement* e : errors->Children())
      if (auto* m = e->As<TErrorGeometryElement>()) out.push_back(m->GetGeometry());
  return out;
}

TPolyLineElement* Line(std::initializer_list<std::pair<double, double>> pts) {
  auto* l = new TPolyLineElement();
  for (auto [x, y] : pts) l->AddXY(x, y);
  l->RecalculateBoundsFromCoords();
  return l;
}

class LineAreaChecksTest : public LayerChecksTest {
 protected:
  void SetUp() override {
    LayerChecksTest::SetUp();
    lin = NewNamed<TPolyLineCollection>(holder, "LIN");
    are = NewNamed<TAreaCollection>(holder, "ARE");
    grid = GridLines(lin);
  }
  // An area feature of ARE (or the layer given) holding the geometry.
  TGeometryElement* AddArea(TGeometry* g, TEntity* layer = nullptr) {
    auto* f = new TMavelAreaElement();
    f->SetGeometry(g);
    (layer ? layer : are)->As<TRectEntity>()->AddElement(f);
    return f;
  }
  TGeometryElement* AddLine(TPolyLineElement* g) {
    auto* f = new TMavelLineElement();
    f->SetGeometry(g);
    lin->AddElement(f);
    return f;
  }
  TPolyLineCollection* lin = nullptr;
  TAreaCollection* are = nullptr;
  GridLines grid;
};

// Lines inside an area, far from every area, on the areas' own boundaries,
// and features that are no usable line.
TEST_F(LineAreaChecksTest, LinesAgainstAreas) {
  AddArea(grid.Cell(0, 0, 10));
  AddArea(grid.Cell(10, 0, 10));
  TGeometryElement* inside = AddLine(Line({{2, 2}, {5, 5}}));
  TGeometryElement* far = AddLine(Line({{100, 100}, {110, 110}}));
  // Passed over whatever Inside says: no geometry, one vertex, all equal.
  lin->AddElement(new TMavelLineElement());
  AddLine(Line({{200, 200}}));
  AddLine(Line({{300, 300}, {300, 300}, {300, 300}}));
  holder->SetNextElement(new TOwnerEntity());
  struct Case {
    bool inside;
    TGeometry* marked;
  };
  for (const Case& c : {Case{true, inside->GetGeometry()}, Case{false, far->GetGeometry()}}) {
    SCOPED_TRACE(c.inside);
    auto* check = NewCheck<TCheck_LIN_ARE>("LinAre");
    check->SetLines(lin);
    check->SetAreas(are);
    check->Inside = c.inside;
    check->DoIt();
    ASSERT_EQ(Markers(check), 1);
    EXPECT_EQ(Marked(check)[0], c.marked);
    EXPECT_TRUE(services.ui.Texts().empty());
  }
}

TEST_F(LineAreaChecksTest, MissingLayersAreReported) {
  struct Case {
    bool lines, areas;
    std::string text;
  };
  const std::vector<Case> cases = {
      {false, true, "C: vrstva Lines není definována nebo je prázdná!"},
      {true, false, "C: Areas není definováno!"},
  };
  AddArea(grid.Cell(0, 0, 10));
  auto* empty = NewNamed<TPolyLineCollection>(holder, "EMPTY");
  for (const Case& c : cases) {
    for (int kind = 0; kind < 3; ++kind) {
      SCOPED_TRACE(c.text + " " + std::to_string(kind));
      TCheckTool* check = nullptr;
      if (kind == 0) {
        auto* k = NewCheck<TCheck_LIN_ARE>("C");
        k->SetLines(c.lines ? static_cast<TEntity*>(lin) : empty);
        k->SetAreas(c.areas ? are : nullptr);
        check = k;
      } else {
        TCheck_ARE_LIN_LostLines* k = kind == 1 ? NewCheck<TCheck_ARE_LIN_LostLines>("C")
                                                : NewCheck<TCheck_ARE_LIN_TooManyAres>("C");
        k->SetLines(c.lines ? static_cast<TEntity*>(lin) : nullptr);
        k->SetAreas(c.areas ? are : nullptr);
        check = k;
      }
      const size_t before = services.ui.Texts().size();
      check->DoIt();
      ASSERT_EQ(services.ui.Texts().size(), before + 1);
      EXPECT_EQ(services.ui.Texts().back(), c.text);
      EXPECT_EQ(Markers(check), 0);
    }
  }
  auto* open = NewCheck<TCheck_ARE_LIN_OpenShape>("O");
  open->DoIt();
  EXPECT_EQ(services.ui.Texts().back(), "O: Areas není definováno!");
}

// Two cells side by side and a third area over the left cell: the left
// cell's edges belong to two areas, the shared edge to three; one area uses
// a line twice; one boundary has no line feature.
TEST_F(LineAreaChecksTest, BoundaryLines) {
  AddArea(grid.Cell(0, 0, 10));
  AddArea(grid.Cell(10, 0, 10));
  TPolyLineElement* shared = grid.At(10, 5);
  AddArea(grid.Cell(0, 0, 10));
  // A cell whose ring runs along its top edge twice.
  TPolyLineAreaElement* twice = grid.Cell(30, 0, 10);
  TPolyLineElement* top = grid.At(35, 10);
  twice->AddLine(top, true);
  AddArea(twice);
  // The right edge of that cell loses its line feature.
  TPolyLineElement* lost = grid.At(40, 5);
  for (TElement* e : lin->Children())
    if (e->As<TGeometryElement>()->GetGeometry() == lost) {
      lin->FreeElement(e);
      break;
    }
  struct Case {
    const char* name;
    TGeometry* marked;
  };
  for (const Case& c : {Case{"TCheck_ARE_LIN_LostLines", lost}, Case{"TCheck_ARE_LIN_SameAre", top},
                        Case{"TCheck_ARE_LIN_TooManyAres", shared}}) {
    SCOPED_TRACE(c.name);
    TCheck_ARE_LIN_LostLines* check = nullptr;
    if (std::string(c.name) == "TCheck_ARE_LIN_LostLines") check = NewCheck<TCheck_ARE_LIN_LostLines>(c.name);
    if (std::string(c.name) == "TCheck_ARE_LIN_SameAre") check = NewCheck<TCheck_ARE_LIN_SameAre>(c.name);
    if (std::string(c.name) == "TCheck_ARE_LIN_TooManyAres") check = NewCheck<TCheck_ARE_LIN_TooManyAres>(c.name);
    check->SetLines(lin);
    check->SetAreas(are);
    check->DoIt();
    ASSERT_EQ(Markers(check), 1);
    EXPECT_EQ(Marked(check)[0], c.marked);
    // A second run marks nothing twice.
    check->DoIt();
    EXPECT_EQ(Markers(check), 1);
  }
  ASSERT_NE(lost, nullptr);
}

// A ring of three member lines with one gap, one closed ring, a ring of a
// line running backwards, and a plain area (not tested).
TEST_F(LineAreaChecksTest, OpenRings) {
  auto* open = new TPolyLineAreaElement();
  open->AddLine(Line({{0, 0}, {10, 0}}), true);
  open->AddLine(Line({{10, 0}, {5, 8}}), true);
  open->AddLine(Line({{0, 0}, {5, 8.5}}), false);
  open->RecalculateBoundsFromCoords();
  AddArea(open);
  AddArea(grid.Cell(20, 0, 10));
  AddArea(Rect(40, 0, 5, 5));
  // Every gap of a ring: two lines that meet nowhere.
  auto* apart = new TPolyLineAreaElement();
  apart->AddLine(Line({{60, 0}, {70, 0}}), true);
  apart->AddLine(Line({{70, 1}, {60, 1}}), true);
  apart->RecalculateBoundsFromCoords();
  auto* multi = new TMultiAreaElement();
  multi->SetNextElement(apart);
  AddArea(multi);
  auto* check = NewCheck<TCheck_ARE_LIN_OpenShape>("Open");
  check->SetAreas(are);
  check->DoIt();
  std::vector<std::pair<double, double>> at;
  for (TElement* e : check->ErrorsIfAny()->Children()) {
    auto* m = e->As<TErrorGeometryElement>();
    at.emplace_back(m->ErrX, m->ErrY);
  }
  const std::vector<std::pair<double, double>> expected = {{5, 8}, {70, 0}, {60, 1}};
  EXPECT_EQ(at, expected);
  EXPECT_EQ(Marked(check)[0], open);
  EXPECT_EQ(Marked(check)[1], apart);
  check->DoIt();
  EXPECT_EQ(Markers(check), 3);
}

class AreaExistsTest : public LineAreaChecksTest {
 protected:
  // Three cells in a row drawn as lines; the area layers hold plain
  // rectangles over some of them.
  void SetUp() override {
    LineAreaChecksTest::SetUp();
    for (int i = 0; i < 3; ++i) grid.Cell(i * 10, 0, 10);
    ref = NewNamed<TAreaCollection>(holder, "REF");
  }
  TAreaCollection* ref = nullptr;
};

TEST_F(AreaExistsTest, FacesWithoutAnArea) {
  struct Case {
    const char* what;
    std::vector<int> areas, refs;
    double maxArea;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"size not looked at", {0, 1}, {}, 0, {" Are: 100"}},
      {"larger than MaxArea", {0, 1}, {}, 50, {}},
      {"a hole", {0, 1}, {}, 500, {"Hole  Are: 100"}},
      {"only faces in the reference", {0}, {1}, 0, {" Are: 100"}},
      {"in the reference, no areas", {}, {2}, 500, {"Exists Are: 100", "Hole  Are: 100", "Hole  Are: 100"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    are->FreeAll();
    ref->FreeAll();
    for (int i : c.areas) AddArea(Rect(i * 10, 0, 10, 10));
    for (int i : c.refs) AddArea(Rect(i * 10, 0, 10, 10), ref);
    auto* check = NewCheck<TCHeckAreaExists>("Exists");
    check->SetLines(lin);
    check->SetAreas(c.areas.empty() ? nullptr : are);
    check->SetRefAreas(c.refs.empty() ? nullptr : ref);
    check->MaxArea = c.maxArea;
    check->DoIt();
    std::vector<std::string> names = MarkerNames(check);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names);
  }
  EXPECT_TRUE(services.ui.Texts().empty());
}

// Building the faces splits lines at crossings and joins them where they
// go on; the layer checked stays as it was all the same.
TEST_F(AreaExistsTest, LeavesTheLinesAsTheyWere) {
  TGeometryElement* crossing = AddLine(Line({{5, -5}, {5, 15}}));
  const int before = lin->GetCount();
  auto* check = NewCheck<TCHeckAreaExists>("Exists");
  check->SetLines(lin);
  check->SetAreas(are);
  check->DoIt();
  EXPECT_EQ(lin->GetCount(), before);
  ASSERT_NE(crossing->GetGeometry(), nullptr);
  EXPECT_EQ(crossing->GetGeometry()->As<TPolyLineElement>()->GetCoordsCount(), 2);
  for (TElement* e : lin->Children()) EXPECT_NE(e->As<TGeometryElement>()->GetGeometry(), nullptr);
  // The cells, one split by the crossing line: four faces, none with an area.
  EXPECT_EQ(Markers(check), 4);
}

TEST_F(AreaExistsTest, ComparesTwoAreaLayers) {
  AddArea(Rect(0, 0, 10, 10));
  AddArea(Rect(10, 0, 10, 10));
  AddArea(Rect(10, 0, 10, 10), ref);
  AddArea(Rect(20, 0, 10, 10), ref);
  auto* check = NewCheck<TCHeckAreaExists>("Cmp");
  check->SetAreas(are);
  check->SetRefAreas(ref);
  check->RefCompareOnly = true;
  check->DoIt();
  EXPECT_EQ(MarkerNames(check), (std::vector<std::string>{"REF Are: 100", "ARE Are: 100"}));
}

// With one layer missing there is nothing to compare: the protocol says
// which, and no marker is made.
TEST_F(AreaExistsTest, ComparingWithALayerMissingStops) {
  AddArea(Rect(0, 0, 10, 10));
  AddArea(Rect(20, 0, 10, 10), ref);
  Services().Set<MessageRouterService>(&KeepProtocolText);
  struct Case {
    bool areas, refs;
    std::vector<std::string> texts;
  };
  for (const Case& c : {Case{true, false, {"Alone:Ref.Areas není definováno!"}},
                        Case{false, true, {"Alone: Areas není definováno!"}},
                        Case{false, false, {"Alone: Areas není definováno!", "Alone:Ref.Areas není definováno!"}}}) {
    ProtocolTexts().clear();
    auto* alone = NewCheck<TCHeckAreaExists>("Alone");
    alone->SetAreas(c.areas ? are : nullptr);
    alone->SetRefAreas(c.refs ? ref : nullptr);
    alone->RefCompareOnly = true;
    alone->DoIt();
    services.pump.ProcessMessages();
    EXPECT_EQ(ProtocolTexts(), c.texts);
    EXPECT_EQ(alone->ErrorsIfAny(), nullptr);
  }
  EXPECT_TRUE(services.ui.Texts().empty());
}

}  // namespace
}  // namespace sulka::testing
