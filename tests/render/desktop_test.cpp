#include "render/desktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "render/modelscript.h"

namespace sulka {
namespace {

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
  const TRectRec r = view->GetModelRect();
  EXPECT_DOUBLE_EQ(r.MinX, 500);
  EXPECT_DOUBLE_EQ(r.MinY, 1750);
  EXPECT_DOUBLE_EQ(r.MaxX, 1500);
  EXPECT_DOUBLE_EQ(r.MaxY, 2250);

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
  follower->ControlViewName = "MAIN";
  follower->ModelDeltaX = 50;
  EXPECT_DOUBLE_EQ(follower->GetModelCenterX(), 150);
  EXPECT_DOUBLE_EQ(follower->GetModelCenterY(), 200);
  EXPECT_EQ(FindView(desk.get(), "follower"), follower);

  // Views following each other round in a ring still answer.
  main->ControlViewName = "Follower";
  EXPECT_DOUBLE_EQ(follower->GetModelCenterX(), 250);
}

TEST(View, ModelScriptAndBuildingTheModel) {
  Owned<TView> view(NewView(nullptr, "v", 0.2, 0.1));
  view->CreateEmptyModel();
  TElement* before = view->GetModel();
  view->BuildModel();
  EXPECT_EQ(view->GetModel(), before);
  EXPECT_EQ(before->GetName(), "Předmět zájmu");

  TModelScript* script = view->GetModelScript();
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(script->GetName(), "Model Script");
  EXPECT_EQ(view->GetModelScript(), script);
  script->AddLayer("ELEMENT", "TInterpretLayer");
  view->SetReadModel(true);
  TElement* model = view->GetModel();
  ASSERT_NE(model, nullptr);
  EXPECT_NE(model, before);
  EXPECT_EQ(model->GetName(), "VIEWMODEL");
  ASSERT_NE(model->AsEntity(), nullptr);
  EXPECT_EQ(model->AsEntity()->GetCount(), 1);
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
  m->SetFindPageNumber(9);
  EXPECT_EQ(m->GetActualNumber(), 4);
  m->SetFindPageNumber(-3);
  EXPECT_EQ(m->GetActualNumber(), 1);
}

}  // namespace
}  // namespace sulka
