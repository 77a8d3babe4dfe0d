/*
 * Checks the layout elements: how a view turns its box, scale and centre into a piece of the
 * model, how it reads its model from a script, and how a multi-page layout numbers, deletes and
 * finds pages. NewView and Layout build the inputs, while AreaFeatures and Texts boil a model or a
 * page down to values that can be compared. Setters such as SetReadModel, SetFillNumbers and
 * SetReadInfo act as commands and do their work at once, so boxes, scales, scripts and file names
 * have to be in place before they are called.
 */
#include "render/layout/desktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "geometry/features.h"
#include "platform/ui.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "render/models/modelscript.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// With an owner the view goes into it and the returned pointer is only borrowed; with nullptr the
// caller has to hold the view, as the tests do with Owned. The projection is recalculated last so
// that it works from the finished box.
TView* NewView(TEntity* owner, const std::string& name, double w, double h) {
  auto* v = new TView();
  v->SetName(name);
  v->GetRectangle()->SetMinX(0);
  v->GetRectangle()->SetMinY(0);
  v->GetRectangle()->SetMaxX(w);
  v->GetRectangle()->SetMaxY(h);
  v->GetProjection()->Recalculate();
  if (owner) owner->SetNextElement(v);
  return v;
}

TEST(View, ShowsTheModelRectangleOfItsScaleAndCentre) {
  Owned<TView> view(NewView(nullptr, "v", 0.2, 0.1));
  view->SetScale(5000);
  view->SetModelCenterX(1000);
  view->SetModelCenterY(2000);
  // At 1:5000 the 0.2 x 0.1 box covers 1000 x 500 model units, so X runs 500 either side of 1000
  // and Y runs 250 either side of 2000.
  const TRectRec r = view->GetModelRect();
  EXPECT_DOUBLE_EQ(r.MinX, 500);
  EXPECT_DOUBLE_EQ(r.MinY, 1750);
  EXPECT_DOUBLE_EQ(r.MaxX, 1500);
  EXPECT_DOUBLE_EQ(r.MaxY, 2250);

  // Fitting takes the larger of the two scales needed: 2000 / 0.2 = 10000 for the width against
  // 500 / 0.1 = 5000 for the height. The smaller one would cut the rectangle off at the sides.
  view->GetProjection()->FitRect({0, 0, 2000, 500});
  EXPECT_DOUBLE_EQ(view->GetScale(), 10000);
  EXPECT_DOUBLE_EQ(view->GetModelCenterX(), 1000);

  Owned<TView> unscaled(NewView(nullptr, "u", 0.2, 0.1));
  const TRectRec none = unscaled->GetModelRect();
  EXPECT_EQ(none.MaxX, 0);
}

TEST(View, FollowsItsControlView) {
  Owned<TDesktop> desk(new TDesktop());
  TView* main = NewView(desk.get(), "Main", 0.2, 0.1);
  TView* follower = NewView(desk.get(), "Follower", 0.2, 0.1);
  main->SetModelCenterX(100);
  main->SetModelCenterY(200);
  // The control view is looked up without regard to case: "MAIN" finds Main. The follower's centre
  // is that view's centre plus its own delta, so 100 + 50 = 150 along X and an unchanged 200 along
  // Y.
  follower->ControlViewName = "MAIN";
  follower->ModelDeltaX = 50;
  EXPECT_DOUBLE_EQ(follower->GetModelCenterX(), 150);
  EXPECT_DOUBLE_EQ(follower->GetModelCenterY(), 200);
  EXPECT_EQ(FindView(desk.get(), "follower"), follower);

  // Views following each other round in a ring still answer.
  main->ControlViewName = "Follower";
  // Inside the ring the answer is 250, no longer the 150 read before it was closed. The value
  // depends on where the walk round the ring is cut off, so a change to that rule shows up here.
  EXPECT_DOUBLE_EQ(follower->GetModelCenterX(), 250);
}

TEST(View, ModelScriptAndBuildingTheModel) {
  Owned<TView> view(NewView(nullptr, "v", 0.2, 0.1));
  view->CreateEmptyModel();
  TElement* before = view->GetModel();
  view->BuildModel();
  // No layer has been added to a script yet, so building keeps the empty model that is already
  // there, down to the same pointer.
  EXPECT_EQ(view->GetModel(), before);
  EXPECT_EQ(before->GetName(), "Předmět zájmu");

  // The script is made on the first request and kept. The second call gives the same pointer, so
  // layers added through it are the ones the view reads later.
  TModelScript* script = view->GetModelScript();
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->GetName(), "Model Script");
  EXPECT_EQ(view->GetModelScript(), script);
  script->AddLayer("ELEMENT", "TInterpretLayer");
  // Setting the flag reads the script at once and puts a new model in place of the empty one. One
  // layer in the script gives one child in the model.
  view->SetReadModel(true);
  TElement* model = view->GetModel();
  ASSERT_NE(model, nullptr);
  EXPECT_NE(model, before);
  EXPECT_EQ(model->GetName(), "VIEWMODEL");
  ASSERT_NE(model->AsEntity(), nullptr);
  EXPECT_EQ(model->AsEntity()->GetCount(), 1);
}

TEST(View, ViewPointsToModelPoints) {
  // 0.2 x 0.1 desktop units at 1 : 5000 about (1000, 2000): the lower-left
  // corner is model (500, 1750), and Y runs upwards as in the model.
  Owned<TView> view(NewView(nullptr, "v", 0.2, 0.1));
  view->SetScale(5000);
  view->SetModelCenterX(1000);
  view->SetModelCenterY(2000);
  struct Row {
    double x, y, modelX, modelY;
  };
  // The last row lies outside the box: 1000 + (-0.1 - 0.1) * 5000 = 0 and 2000 + (0.3 - 0.05) *
  // 5000 = 3250. Such points follow the same formula and are not clamped to the view's edge.
  for (const Row& r : std::vector<Row>{{0, 0, 500, 1750}, {0.1, 0.05, 1000, 2000}, {0.2, 0.1, 1500, 2250},
                                       {0.2, 0, 1500, 1750}, {-0.1, 0.3, 0, 3250}}) {
    SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y));
    const TPointRec p = view->GetProjection()->ViewToModel(r.x, r.y);
    EXPECT_DOUBLE_EQ(p.X, r.modelX);
    EXPECT_DOUBLE_EQ(p.Y, r.modelY);
  }
  const TRectRec rect = view->GetProjection()->ViewRectToModel(0, 0, 0.2, 0.1);
  EXPECT_DOUBLE_EQ(rect.MinX, 500);
  EXPECT_DOUBLE_EQ(rect.MaxY, 2250);
}

// Features of the sources in a model (straight in it or in its layers), and
// how many of them lie wholly outside the rectangle.
std::pair<int, int> AreaFeatures(TElement* model, const TRectRec& window) {
  int all = 0, outside = 0;
  auto count = [&](TGeometryElementCollection* c) {
    for (TElement* e : c->Children())
      if (auto* f = e->As<TRectEntity>()) {
        ++all;
        // Bounding boxes are compared, and strictly: a feature that only touches the window's edge
        // does not count as outside.
        if (f->GetMaxX() < window.MinX || f->GetMinX() > window.MaxX || f->GetMaxY() < window.MinY ||
            f->GetMinY() > window.MaxY)
          ++outside;
      }
  };
  // A null model, or one that is no entity, gives {0, 0}. Callers therefore also check that
  // something was seen at all.
  auto* m = model ? model->AsEntity() : nullptr;
  for (int i = 0; m && i < m->GetCount(); ++i) {
    TElement* e = m->GetElement(i);
    if (auto* c = e->As<TGeometryElementCollection>()) count(c);
    if (auto* layer = e->As<TInterpretLayer>())
      for (TElement* s : layer->Children())
        if (auto* c = s->As<TGeometryElementCollection>()) count(c);
  }
  return {all, outside};
}

TEST(View, ReadingTheModelCutsItsLayersToTheView) {
  ScopedHeadlessServices services;
  const std::string block = std::string(SULKA_SOURCE_DIR) + "/data/samples/VRANOV.BLK";
  // The sample block spans model X -720620 .. -719980; the view shows its
  // western part only.
  Owned<TView> view(NewView(nullptr, "v", 0.1, 0.1));
  // A 0.1 box at 1:3000 is 300 model units wide, so the window runs from X -720600 to -720300.
  // Scale and centre are set before the model is read because the cut uses them.
  view->SetScale(3000);
  view->SetModelCenterX(-720450);
  view->SetModelCenterY(-1050100);
  TModelScript* script = view->GetModelScript();
  script->AddLayer("ARE", block);
  script->ExpandAll("");
  view->SetReadModel(true);
  const TRectRec window = view->GetModelRect();
  const auto [seen, outside] = AreaFeatures(view->GetModel(), window);

  // The second view reads the same block without a scale or centre. Both models are measured
  // against the first view's window, and a count above zero outside it proves that the sample had
  // something to cut away.
  Owned<TView> whole(NewView(nullptr, "w", 0.1, 0.1));
  whole->GetModelScript()->AddLayer("ARE", block);
  whole->GetModelScript()->ExpandAll("");
  whole->SetReadModel(true);
  const auto [all, wholeOutside] = AreaFeatures(whole->GetModel(), window);
  EXPECT_GT(seen, 0);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(wholeOutside, 0);
  EXPECT_LT(seen, all);
}

TEST(View, AViewNamedVektorHandsItsModelForTesting) {
  ScopedHeadlessServices services;
  auto* world = new TWorld();
  struct Row {
    const char* name;
    bool handed;
  };
  // This name is compared with its case, unlike the control view's name: "vektor" hands nothing
  // over.
  for (const Row& r : std::vector<Row>{{"VEKTOR", true}, {"vektor", false}, {"Mapa", false}}) {
    SCOPED_TRACE(r.name);
    // Clears what the row before handed over, so that a row expecting nothing does not find an
    // older model.
    world->HoldTestElement(nullptr);
    Owned<TView> view(NewView(nullptr, r.name, 0.2, 0.1));
    view->CreateEmptyModel();
    // Without reading the model too.
    view->SetReadModel(false);
    EXPECT_EQ(world->GetTestElement(), r.handed ? view->GetModel() : nullptr);
  }
  // A freed model is not held on to.
  EXPECT_EQ(world->GetTestElement(), nullptr);
  world->Free();
}

// A 2 x 2 layout of 10 x 10 pages added row by row, each with its texts.
Owned<TMultiPageDesktop> Layout() {
  Owned<TMultiPageDesktop> m(new TMultiPageDesktop());
  m->NumberTextName = "N";
  m->LeftNumberTextName = "L";
  m->RightNumberTextName = "R";
  m->TopNumberTextName = "T";
  m->BottomNumberTextName = "B";
  m->NoNumberText = "-";
  // Y runs upwards, so the pages at Y 10 come first and form the top row: pages 1 and 2 above
  // pages 3 and 4.
  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 10}, {10, 10}, {0, 0}, {10, 0}}) {
    auto* page = new TDesktop();
    TRectangle* r = page->GetRectangle();
    r->SetMinX(x);
    r->SetMinY(y);
    r->SetMaxX(x + 10);
    r->SetMaxY(y + 10);
    for (const char* name : {"N", "L", "R", "T", "B"}) {
      auto* t = new TText();
      t->SetName(name);
      page->SetNextElement(t);
    }
    m->SetNextElement(page);
  }
  return m;
}

std::string Texts(TDesktop* page) {
  std::string out;
  for (const char* name : {"N", "L", "R", "T", "B"}) {
    TElement* e = page->FindElementByName(name);
    // A text missing from the page shows as "?", which keeps it apart from the "-" written where
    // there is no neighbour.
    out += std::string(name) + "=" + (e ? e->As<TText>()->Text : "?") + " ";
  }
  return out;
}

TEST(MultiPageDesktop, NumbersPagesAndTheirNeighbours) {
  Owned<TMultiPageDesktop> m = Layout();
  m->SetFillNumbers(true);
  const std::vector<std::string> expected = {"N=1 L=- R=2 T=- B=3 ", "N=2 L=1 R=- T=- B=4 ",
                                             "N=3 L=- R=4 T=1 B=- ", "N=4 L=3 R=- T=2 B=- "};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Texts(m->GetPage(i)), expected[i]);
    EXPECT_EQ(m->GetPage(i)->GetName(), "Page " + std::to_string(i + 1));
  }
  EXPECT_EQ(m->GetActualNumber(), 4);
}

TEST(MultiPageDesktop, DeletingPages) {
  struct Row {
    int n;
    int pagesLeft;
  };
  // Numbers count from 1, so 0 and 5 name no page and delete nothing. After a real deletion the
  // remaining pages are numbered afresh without a gap, and the actual number is the last page.
  for (const Row& row : std::vector<Row>{{0, 4}, {5, 4}, {2, 3}, {4, 3}}) {
    SCOPED_TRACE(row.n);
    Owned<TMultiPageDesktop> m = Layout();
    m->SetFillNumbers(true);
    m->SetPageNumberToDelete(row.n);
    EXPECT_EQ(m->PageCount(), row.pagesLeft);
    for (int i = 0; i < m->PageCount(); ++i) EXPECT_EQ(m->GetPage(i)->GetName(), "Page " + std::to_string(i + 1));
    EXPECT_EQ(m->GetActualNumber(), m->PageCount());
  }
  Owned<TMultiPageDesktop> m = Layout();
  // Page numbers asked for beyond the ends are drawn back to the nearest page: 9 becomes 4 and -3
  // becomes 1.
  m->SetFindPageNumber(9);
  EXPECT_EQ(m->GetActualNumber(), 4);
  m->SetFindPageNumber(-3);
  EXPECT_EQ(m->GetActualNumber(), 1);
}

TEST(MultiPageDesktop, OverlapsAreKeptWithTheLayout) {
  Owned<TMultiPageDesktop> m = Layout();
  m->Overlap = 0.02;
  m->RealOverlap = 0.015;
  m->SetFillNumbers(true);
  Owned<TElement> copy = CopyElement(m.get());
  auto* c = copy ? copy->As<TMultiPageDesktop>() : nullptr;
  ASSERT_NE(c, nullptr);
  EXPECT_DOUBLE_EQ(c->Overlap, 0.02);
  EXPECT_DOUBLE_EQ(c->RealOverlap, 0.015);
  // Numbering leaves them as they are.
  EXPECT_DOUBLE_EQ(m->RealOverlap, 0.015);
}

TEST(DeskTopFile, AFileElementMadeByName) {
  ScopedHeadlessServices services;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("sulka-desktopfile-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the file is written out and closed by the end of this statement.
  // Its 15 bytes are 11 for the first line and 4 for the second, newlines included.
  std::ofstream(dir / "list.sab") << "[TDesktop]\nEND\n";
  struct Row {
    const char* file;
    bool exists;
    int32_t size;
  };
  for (const Row& r : std::vector<Row>{{"list.sab", true, 15}, {"missing.sab", false, 0}}) {
    SCOPED_TRACE(r.file);
    Owned<TElement> e = CreateElementByName("TDeskTopFile");
    auto* f = e ? e->As<TDeskTopFile>() : nullptr;
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->Is<TFileElement>());
    f->SetFileName((dir / r.file).string());
    // The name alone does not fill in the details; this call looks at the disk. The extension
    // comes from the name, so the missing file has one too.
    f->SetReadInfo(true);
    EXPECT_EQ(f->GetExists(), r.exists);
    EXPECT_EQ(f->GetFileExt(), "sab");
    EXPECT_EQ(f->GetFileSize(), r.size);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sulka
