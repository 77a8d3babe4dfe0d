// The bar "Vrstvy" of the real sample map window: "Pseudohranice" lists the
// lines that part two areas of one stand group in the geometry list window
// and a chosen entry fits the map to that line; "Ostrovy" draws the outline
// of the groups of adjacent stand groups over the map; "1. věková třída"
// makes the hatching layer SRF_1VS of the stand groups of the first age
// class, which the map draws hatched.
#include <gtest/gtest.h>

#include "checks_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QImage>
#include <QListWidget>

#include "checks/layers/firstageclass.h"
#include "core/base/numtext.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "shell/patternmonitor.h"

namespace sulka {
namespace {

using testing::ChecksJourney;
using testing::RunUntil;

class LayerToolsJourney : public ChecksJourney {
 protected:
  LayerToolsJourney() : ChecksJourney("layertoolsjourney") {}

  static TTool* ResultTool() { return Map() ? Map()->FindTool("VrstvyVysledek") : nullptr; }
  static TGeometryListForm* PseudoList() {
    TTool* t = Map() ? Map()->FindTool("SeznamPseudohranic") : nullptr;
    return t ? t->As<TGeometryListForm>() : nullptr;
  }
  static QListWidget* PseudoListWidget() {
    TGeometryListForm* list = PseudoList();
    IForm* form = list ? list->GetForm() : nullptr;
    return form ? qobject_cast<QListWidget*>(WidgetOf(form->FindControl("List"))) : nullptr;
  }
  static Tgis_PorostniSkupina* GroupOf(TElement* area) {
    TElement* g = area ? area->FindUpByClass(Tgis_PorostniSkupina::StaticClass()) : nullptr;
    return g ? g->As<Tgis_PorostniSkupina>() : nullptr;
  }
  // A detail line between the areas of two stand groups, with the groups.
  static TGeometryElement* BorderOfTwoGroups(Tgis_PorostniSkupina*& a, Tgis_PorostniSkupina*& b) {
    for (TElement* e : DataLayer("LIN_DET")->Children()) {
      auto* f = e->As<TGeometryElement>();
      TGeometry* g = f ? f->GetGeometry() : nullptr;
      if (!g) continue;
      std::vector<Tgis_PorostniSkupina*> groups;
      for (int k = 0; k < g->GetOwnersCount(); ++k)
        if (g->GetOwner(k) && g->GetOwner(k)->Is<TPolyLineAreaElement>()) groups.push_back(GroupOf(g->GetOwner(k)));
      if (groups.size() == 2 && groups[0] && groups[1] && groups[0] != groups[1]) {
        a = groups[0];
        b = groups[1];
        return f;
      }
    }
    return nullptr;
  }
  // The stand groups of the sample's forest model.
  static std::vector<TElement*> AllGroups() {
    std::vector<TElement*> out;
    std::vector<TElement*> stack(DataLayer("LESY")->Children().begin(), DataLayer("LESY")->Children().end());
    while (!stack.empty()) {
      TElement* e = stack.back();
      stack.pop_back();
      if (!e) continue;
      if (e->Is<Tgis_PorostniSkupina>()) {
        out.push_back(e);
        continue;
      }
      if (e->Is<Tgis_ForestUnit>() || e->Is<Tgis_ForestModelCollection>())
        for (TElement* c : e->AsEntity()->Children()) stack.push_back(c);
    }
    return out;
  }
};

TEST_F(LayerToolsJourney, PseudoBordersAreListedAndAChoiceZoomsToTheLine) {
  ASSERT_NE(OpenWithLayers(), nullptr) << Boxes();
  // The sample's stand groups are one area each: none has a pseudo-border.
  ASSERT_NE(Press("Vrstvy", "Pseudohranice"), nullptr) << Boxes();
  ASSERT_NE(ResultTool(), nullptr) << Boxes();
  EXPECT_EQ(Status(), "Pseudohranic: 0 (pracovní výběr, do projektu se neukládá)");
  // The status says so; no list window opens empty.
  EXPECT_EQ(PseudoList(), nullptr);

  // Two neighbouring groups made one, as the user merges them: the line
  // between their areas now parts two areas of one group.
  Tgis_PorostniSkupina* a = nullptr;
  Tgis_PorostniSkupina* b = nullptr;
  TGeometryElement* border = BorderOfTwoGroups(a, b);
  ASSERT_NE(border, nullptr);
  TGeometry* areaB = b->GetGeometry();
  a->SetNextGeometry(areaB);
  b->SetGeometry(nullptr);
  ASSERT_EQ(GroupOf(areaB), a);
  const QImage before = Shot("before");

  ASSERT_NE(Press("Vrstvy", "Pseudohranice"), nullptr) << Boxes();
  EXPECT_EQ(ToolsNamed("VrstvyVysledek"), 1);
  TTool* tool = ResultTool();
  ASSERT_NE(tool, nullptr);
  TEntity* found = tool->GetOutput() ? tool->GetOutput()->AsEntity() : nullptr;
  ASSERT_NE(found, nullptr);
  ASSERT_GE(found->GetCount(), 1);
  EXPECT_GE(found->IndexOf(border), 0);
  EXPECT_EQ(Status(), "Pseudohranic: " + IntToStr(found->GetCount()) + " (pracovní výběr, do projektu se neukládá)");
  // Hatched over the map as well.
  ASSERT_TRUE(RunUntil([&] { return Hatched() == found; }));
  Settle();
  EXPECT_GT(Changed(before, Shot("pseudoborders")), 0);

  TGeometryListForm* list = PseudoList();
  ASSERT_NE(list, nullptr) << Boxes();
  QListWidget* widget = PseudoListWidget();
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(RunUntil([&] { return widget->isVisible(); }));
  ASSERT_EQ(widget->count(), found->GetCount());
  // The position, "." and the list's text (the script's leading blank is
  // not kept).
  EXPECT_TRUE(widget->item(0)->text().startsWith("1.")) << widget->item(0)->text().toStdString();
  EXPECT_TRUE(widget->item(0)->text().endsWith("pseudohranice")) << widget->item(0)->text().toStdString();
  Shot(widget->window(), "pseudolist");

  const int row = found->IndexOf(border);
  QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier,
                    widget->visualItemRect(widget->item(row)).center());
  Settle();
  EXPECT_EQ(list->EntryElement(row), border);
  const TRectRec box{border->GetMinX() - 10, border->GetMinY() - 10, border->GetMaxX() + 10, border->GetMaxY() + 10};
  EXPECT_TRUE(Fits(Shown(), box)) << Shown().MinX << " " << Shown().MinY << " " << Shown().MaxX << " "
                                  << Shown().MaxY;
  Shot("pseudozoomed");
  EXPECT_TRUE(Boxes().empty()) << Boxes();
}

TEST_F(LayerToolsJourney, IslandsDrawTheOutlinesOfTheStandGroups) {
  ASSERT_NE(OpenWithLayers(), nullptr) << Boxes();
  const QImage before = Shot("before");
  ASSERT_NE(Press("Vrstvy", "Ostrovy"), nullptr) << Boxes();
  TTool* tool = ResultTool();
  ASSERT_NE(tool, nullptr) << Boxes();
  TEntity* islands = tool->GetOutput() ? tool->GetOutput()->AsEntity() : nullptr;
  ASSERT_NE(islands, nullptr);
  ASSERT_GE(islands->GetCount(), 1);
  EXPECT_EQ(islands->GetElement(0)->GetName(), "1");
  EXPECT_EQ(Status(), "Ostrovů: " + IntToStr(islands->GetCount()) + " (pracovní vrstva, do projektu se neukládá)");
  // The outline holds every stand group of the sample: its area is theirs.
  double groups = 0, outlines = 0;
  for (TElement* e : islands->Children()) outlines += std::fabs(e->As<TAreaElement>()->GetWholeArea());
  for (TElement* e : tool->FindElementByName("SKUPINY")->AsEntity()->Children())
    if (auto* g = e->As<Tgis_PorostniSkupina>(); g && g->GetGeometry())
      groups += std::fabs(g->GetGeometry()->As<TAreaElement>()->GetArea());
  EXPECT_NEAR(outlines, groups, 1e-6 * groups);
  ASSERT_TRUE(RunUntil([&] { return Hatched() == islands; }));
  Settle();
  EXPECT_GT(Changed(before, Shot("islands")), 100);

  // A second press frees the first outlines: one result tool stays.
  const int32_t first = tool->Handle();
  ASSERT_NE(Press("Vrstvy", "Ostrovy"), nullptr) << Boxes();
  EXPECT_EQ(ElementByHandle(first), nullptr);
  EXPECT_EQ(ToolsNamed("VrstvyVysledek"), 1);
  EXPECT_TRUE(Boxes().empty()) << Boxes();
}

// The tools of the bar that leave their result with the button's tool,
// drawn over the map until the next press, and not in the project's data:
// the result line says it is not saved.
TEST_F(LayerToolsJourney, AWorkingResultSaysItIsNotSaved) {
  const char* const layer = " (pracovní vrstva, do projektu se neukládá)";
  const char* const chosen = " (pracovní výběr, do projektu se neukládá)";
  struct Case {
    const char* caption;
    const char* count;
    const char* note;
    int least;  // what the sample gives at least
  } const cases[] = {
      {"Sloučit vrstvy", "Sloučených ploch: ", layer, 1},
      {"Hranice ploch", "Linií vnější hranice skupin: ", chosen, 1},
      {"Plochy z bodů", "Ploch z bodů: ", layer, 1},
      {"Ostrovy", "Ostrovů: ", layer, 1},
      {"Překryv vrstev", "Kusů překryvu: ", layer, 1},
      {"Překryvy ve vrstvě", "Překryvů ve vrstvě: ", layer, 0},
      {"Pseudohranice", "Pseudohranic: ", chosen, 0},
      {"Výběr podle ploch", "Skupin v těžebních plochách ARE_TEZ: ", chosen, 0},
      {"Výběr obdélníkem", "Skupin ve výřezu mapy: ", chosen, 1},
  };
  ASSERT_NE(OpenWithLayers(), nullptr) << Boxes();
  const int layers = Data()->GetCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    ASSERT_NE(Press("Vrstvy", c.caption), nullptr) << Boxes();
    TTool* tool = ResultTool();
    ASSERT_NE(tool, nullptr) << Boxes();
    TEntity* result = tool->GetOutput() ? tool->GetOutput()->AsEntity() : nullptr;
    ASSERT_NE(result, nullptr);
    ASSERT_GE(result->GetCount(), c.least);
    EXPECT_EQ(Status(), c.count + IntToStr(result->GetCount()) + c.note);
    // The project's data gained no layer.
    EXPECT_EQ(Data()->GetCount(), layers);
    EXPECT_TRUE(Boxes().empty()) << Boxes();
  }
}

TEST_F(LayerToolsJourney, TheFirstAgeClassLayerIsDrawnHatched) {
  ASSERT_NE(OpenWithLayers(), nullptr) << Boxes();
  // The sample's stand groups are marked with symbol 1, which keeps a group
  // out of the layer; here they are not marked yet. The groups of the first
  // age class are those whose designation names class 1.
  int firstClass = 0;
  for (TElement* e : AllGroups()) {
    auto* g = e->As<Tgis_PorostniSkupina>();
    g->Znacka = 0;
    const std::vector<int32_t> n = DesignationNumbers(g->GetName(), 0);
    if (g->GetGeometry() && std::find(n.begin(), n.end(), 1) != n.end()) ++firstClass;
  }
  ASSERT_GT(firstClass, 1);
  Map()->SetPropertyText("ViewAll", "TRUE");
  Settle();
  const QImage before = Shot("before1vs");
  ASSERT_NE(Press("Vrstvy", "1. věková třída"), nullptr) << Boxes();
  TEntity* layer = DataLayer("SRF_1VS");
  ASSERT_NE(layer, nullptr) << Boxes();
  EXPECT_EQ(layer->GetCount(), firstClass);
  for (TElement* e : layer->Children()) {
    auto* u = e->As<TSRFPlocha>();
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->Barva, 14);
    EXPECT_TRUE(u->Znacka == 1004 || u->Znacka == 1009) << u->Znacka;
    EXPECT_NE(u->GetGeometry(), nullptr);
  }
  EXPECT_EQ(Status(), "Ploch 1. věkové třídy: " + IntToStr(layer->GetCount()));
  EXPECT_EQ(Map()->FindTool("VekovaTrida"), nullptr);
  Settle();
  EXPECT_GT(Changed(before, Shot("firstageclass")), 1000);

  // A second press makes the layer anew.
  ASSERT_NE(Press("Vrstvy", "1. věková třída"), nullptr) << Boxes();
  ASSERT_NE(DataLayer("SRF_1VS"), nullptr);
  EXPECT_EQ(DataLayer("SRF_1VS")->GetCount(), firstClass);
  EXPECT_TRUE(Boxes().empty()) << Boxes();
}

}  // namespace
}  // namespace sulka
