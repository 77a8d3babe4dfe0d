// The filters on the bar "Vrstvy" of the real sample map window: "Výběr
// podle ploch" selects the stand groups meeting a logging area drawn into
// ARE_TEZ, "Výběr obdélníkem" those in the shown part of the map; both
// hatch the selection and list it in the geometry list window. "Hranice
// ploch" hatches the detail lines on the outer border of the stand groups.
#include <gtest/gtest.h>

#include "checks_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QImage>
#include <QListWidget>

#include "core/base/numtext.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/features.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "shell/patternmonitor.h"
#include "geometry/spatial/spatialanalysis.h"
#include "core/elements/owned.h"
#include "support/foresttools/gridmap.h"

namespace sulka {
namespace {

using testing::ChecksJourney;
using testing::RunUntil;

class FiltersJourney : public ChecksJourney {
 protected:
  FiltersJourney() : ChecksJourney("filtersjourney") {}

  static TTool* ResultTool() { return Map() ? Map()->FindTool("VrstvyVysledek") : nullptr; }
  static TEntity* Selection() {
    TTool* t = ResultTool();
    return t && t->GetOutput() ? t->GetOutput()->AsEntity() : nullptr;
  }
  static QListWidget* ListWidget() {
    TTool* t = Map() ? Map()->FindTool("SeznamVyberu") : nullptr;
    auto* list = t ? t->As<TGeometryListForm>() : nullptr;
    IForm* form = list ? list->GetForm() : nullptr;
    return form ? qobject_cast<QListWidget*>(WidgetOf(form->FindControl("List"))) : nullptr;
  }
  // The stand groups the tool gathered for its run.
  static int Groups() {
    TElement* s = ResultTool() ? ResultTool()->FindElementByName("SKUPINY") : nullptr;
    return s && s->AsEntity() ? s->AsEntity()->GetCount() : 0;
  }
  // The listed selection, hatched over the map and shown in the list.
  void ExpectListedAndHatched(TEntity* selection, const QImage& before, const char* shot) {
    ASSERT_TRUE(RunUntil([&] { return Hatched() == selection; }));
    QListWidget* widget = ListWidget();
    ASSERT_NE(widget, nullptr) << Boxes();
    ASSERT_TRUE(RunUntil([&] { return widget->isVisible(); }));
    EXPECT_EQ(widget->count(), selection->GetCount());
    Settle();
    EXPECT_GT(Changed(before, Shot(shot)), 0);
    Shot(widget->window(), std::string(shot) + "list");
  }
};

TEST_F(FiltersJourney, TheGroupsMeetingALoggingAreaAreListedAndHatched) {
  ASSERT_NE(OpenWithLayers(), nullptr) << Boxes();
  // A logging area over the middle of the forest, a quarter of its extent.
  TEntity* lin = DataLayer("LIN_DET");
  ASSERT_NE(lin, nullptr);
  auto* box = lin->As<TRectEntity>();
  const double w = box->GetMaxX() - box->GetMinX(), h = box->GetMaxY() - box->GetMinY();
  auto* area = testing::Rect(box->GetMinX() + w * 3 / 8, box->GetMinY() + h * 3 / 8, w / 4, h / 4);
  auto* logging = new TMavelAreaElement();
  logging->SetGeometry(area);
  DataLayer("ARE_TEZ")->SetNextElement(logging);
  const QImage before = Shot("before");

  ASSERT_NE(Press("Vrstvy", "Výběr podle ploch"), nullptr) << Boxes();
  TEntity* selection = Selection();
  ASSERT_NE(selection, nullptr) << Boxes();
  ASSERT_GE(selection->GetCount(), 1);
  EXPECT_LT(selection->GetCount(), Groups());
  Owned<TSpatialAnalysisTool> analysis(new TSpatialAnalysisTool());
  int mine = 0;
  for (TElement* e : selection->Children()) {
    auto* g = e->As<Tgis_PorostniSkupina>();
    ASSERT_NE(g, nullptr);
    // The sample may bring logging areas of its own.
    bool meets = false;
    for (TElement* t : DataLayer("ARE_TEZ")->Children()) {
      auto* f = t->As<TGeometryElement>();
      auto* a = f && f->GetGeometry() ? f->GetGeometry()->As<TAreaElement>() : nullptr;
      if (a && analysis->TestAreas(g->GetGeometry()->As<TAreaElement>(), a)) meets = true;
    }
    EXPECT_TRUE(meets) << g->GetName();
    mine += analysis->TestAreas(g->GetGeometry()->As<TAreaElement>(), area) ? 1 : 0;
    // Only shared: the group stays in its stand.
    EXPECT_GE(g->GetOwnersCount(), 2);
  }
  EXPECT_GE(mine, 1);
  EXPECT_EQ(Status(), "Skupin v těžebních plochách ARE_TEZ: " + IntToStr(selection->GetCount()) + " (pracovní výběr, do projektu se neukládá)");
  ExpectListedAndHatched(selection, before, "byareas");

  // A second press replaces the first selection and its list.
  ASSERT_NE(Press("Vrstvy", "Výběr podle ploch"), nullptr) << Boxes();
  EXPECT_EQ(ToolsNamed("VrstvyVysledek"), 1);
  EXPECT_EQ(ToolsNamed("SeznamVyberu"), 1);
  EXPECT_TRUE(Boxes().empty()) << Boxes();
}

TEST_F(FiltersJourney, TheGroupsInTheShownMapAreListedAndHatched) {
  ASSERT_NE(OpenWithLayers(), nullptr) << Boxes();
  Tgis_PorostniSkupina* group = nullptr;
  for (TElement* e : DataLayer("LIN_DET")->Children()) {
    TGeometry* g = e->As<TGeometryElement>() ? e->As<TGeometryElement>()->GetGeometry() : nullptr;
    for (int k = 0; g && !group && k < g->GetOwnersCount(); ++k)
      if (TElement* o = g->GetOwner(k))
        if (TElement* up = o->FindUpByClass(Tgis_PorostniSkupina::StaticClass()))
          group = up->As<Tgis_PorostniSkupina>();
    if (group) break;
  }
  ASSERT_NE(group, nullptr);
  Map()->SetPropertyText("ReViewByElement", IntToStr(group->Handle()));
  Settle();
  const QImage before = Shot("beforerect");

  ASSERT_NE(Press("Vrstvy", "Výběr obdélníkem"), nullptr) << Boxes();
  TEntity* selection = Selection();
  ASSERT_NE(selection, nullptr) << Boxes();
  EXPECT_GE(selection->IndexOf(group), 0);
  EXPECT_LT(selection->GetCount(), Groups());
  const TRectRec shown = Shown();
  for (TElement* e : selection->Children())
    EXPECT_TRUE(e->As<TRectEntity>()->IntersectsRect(shown.MinX, shown.MinY, shown.MaxX, shown.MaxY));
  EXPECT_EQ(Status(), "Skupin ve výřezu mapy: " + IntToStr(selection->GetCount()) + " (pracovní výběr, do projektu se neukládá)");
  ExpectListedAndHatched(selection, before, "byrect");
  EXPECT_TRUE(Boxes().empty()) << Boxes();
}

TEST_F(FiltersJourney, TheOuterBorderOfTheGroupsIsHatched) {
  ASSERT_NE(OpenWithLayers(), nullptr) << Boxes();
  const QImage before = Shot("beforeborder");
  ASSERT_NE(Press("Vrstvy", "Hranice ploch"), nullptr) << Boxes();
  TEntity* lines = Selection();
  ASSERT_NE(lines, nullptr) << Boxes();
  ASSERT_GE(lines->GetCount(), 3);
  EXPECT_LT(lines->GetCount(), DataLayer("LIN_DET")->GetCount());
  for (TElement* e : lines->Children()) {
    TGeometry* g = e->As<TGeometryElement>()->GetGeometry();
    std::vector<TElement*> groups;
    for (int k = 0; k < g->GetOwnersCount(); ++k)
      if (TElement* o = g->GetOwner(k); o && o->Is<TAreaElement>())
        if (TElement* up = o->FindUpByClass(Tgis_PorostniSkupina::StaticClass()))
          if (std::find(groups.begin(), groups.end(), up) == groups.end()) groups.push_back(up);
    EXPECT_EQ(groups.size(), 1u);
  }
  EXPECT_EQ(Status(), "Linií vnější hranice skupin: " + IntToStr(lines->GetCount()) +
                        " (pracovní výběr, do projektu se neukládá)");
  ASSERT_TRUE(RunUntil([&] { return Hatched() == lines; }));
  Settle();
  EXPECT_GT(Changed(before, Shot("border")), 0);
  EXPECT_TRUE(Boxes().empty()) << Boxes();
}

}  // namespace
}  // namespace sulka
