// The bar "Vrstvy" of the real sample map window rebuilding area layers:
// "Rekonstrukce ploch" after a detail line was drawn anew gives the two
// stand groups it parts their new areas and redraws the map; "Sloučit
// vrstvy" and "Plochy z bodů" hatch their results over the map. Labels made
// by "Popisy skupin" stay on the stand groups through a reconstruction, and
// a group that keeps its old area is named in the protocol pane.
#include <gtest/gtest.h>

#include "checks_fixture.h"

#include <cmath>
#include <string>
#include <vector>

#include <QDockWidget>
#include <QImage>
#include <QPlainTextEdit>

#include "core/base/numtext.h"
#include "core/elements/catalogue.h"
#include "editing/annotation/annotation.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "shell/patternmonitor.h"

namespace sulka {
namespace {

using testing::ChecksJourney;
using testing::RunUntil;

class RebuildJourney : public ChecksJourney {
 protected:
  RebuildJourney() : ChecksJourney("rebuildjourney") {}

  static Tgis_PorostniSkupina* GroupOf(TElement* area) {
    TElement* g = area ? area->FindUpByClass(Tgis_PorostniSkupina::StaticClass()) : nullptr;
    return g ? g->As<Tgis_PorostniSkupina>() : nullptr;
  }
  // A detail line of two vertices between the areas of two stand groups.
  static TGeometryElement* BorderOfTwoGroups(Tgis_PorostniSkupina*& a, Tgis_PorostniSkupina*& b) {
    for (TElement* e : DataLayer("LIN_DET")->Children()) {
      auto* f = e->As<TGeometryElement>();
      auto* line = f && f->GetGeometry() ? f->GetGeometry()->As<TPolyLineElement>() : nullptr;
      if (!line || line->GetCoordsCount() != 2 || line->GetLength() < 20) continue;
      std::vector<Tgis_PorostniSkupina*> groups;
      for (int k = 0; k < line->GetOwnersCount(); ++k)
        if (line->GetOwner(k) && line->GetOwner(k)->Is<TPolyLineAreaElement>())
          groups.push_back(GroupOf(line->GetOwner(k)));
      if (groups.size() == 2 && groups[0] && groups[1] && groups[0] != groups[1]) {
        a = groups[0];
        b = groups[1];
        return f;
      }
    }
    return nullptr;
  }
  static double AreaOf(Tgis_PorostniSkupina* g) {
    auto* a = g && g->GetGeometry() ? g->GetGeometry()->As<TAreaElement>() : nullptr;
    return a ? std::fabs(a->GetArea()) : 0;
  }
  static TTool* ResultTool() { return Map() ? Map()->FindTool("VrstvyVysledek") : nullptr; }
};

TEST_F(RebuildJourney, AMovedDetailLineChangesTheStandGroupsAfterReconstruction) {
  ASSERT_NE(OpenWithLayers(), nullptr) << Boxes();
  Tgis_PorostniSkupina* a = nullptr;
  Tgis_PorostniSkupina* b = nullptr;
  TGeometryElement* border = BorderOfTwoGroups(a, b);
  ASSERT_NE(border, nullptr);
  auto* line = border->GetGeometry()->As<TPolyLineElement>();
  TPointRec p, q;
  line->GetPointAt(0, p);
  line->GetPointAt(1, q);
  // The user draws the border anew with a bend towards group a and deletes
  // the old line: the detail lines differ from the groups' areas now.
  const double length = std::hypot(q.X - p.X, q.Y - p.Y);
  const double shift = std::min(3.0, length / 10);
  double nx = -(q.Y - p.Y) / length, ny = (q.X - p.X) / length;
  const double mx = (p.X + q.X) / 2, my = (p.Y + q.Y) / 2;
  if (!a->GetGeometry()->As<TAreaElement>()->IsPointInside(mx + nx * shift, my + ny * shift)) {
    nx = -nx;
    ny = -ny;
  }
  ASSERT_TRUE(a->GetGeometry()->As<TAreaElement>()->IsPointInside(mx + nx * shift, my + ny * shift));
  Owned<TElement> made = CopyElement(border);
  auto* moved = made ? made->As<TGeometryElement>() : nullptr;
  ASSERT_NE(moved, nullptr);
  auto* bent = new TPolyLineElement();
  bent->AddXY(p.X, p.Y);
  bent->AddXY(mx + nx * shift, my + ny * shift);
  bent->AddXY(q.X, q.Y);
  bent->RecalculateBoundsFromCoords();
  bent->UpdateLabelPoint();
  moved->SetGeometry(bent);
  auto* lines = DataLayer("LIN_DET")->As<TRectEntity>();
  ASSERT_NE(lines, nullptr);
  lines->AddElement(made.release());
  lines->FreeElement(border);
  const double triangle = length * shift / 2;
  const double areaA = AreaOf(a), areaB = AreaOf(b);
  TGeometry* oldA = a->GetGeometry();
  Map()->SetPropertyText("ViewAll", "TRUE");
  Settle();
  const QImage before = Shot("before");

  ASSERT_NE(Press("Vrstvy", "Rekonstrukce ploch"), nullptr) << Boxes();
  EXPECT_NE(a->GetGeometry(), oldA);
  EXPECT_NEAR(AreaOf(a), areaA - triangle, 1e-3 * areaA);
  EXPECT_NEAR(AreaOf(b), areaB + triangle, 1e-3 * areaB);
  // The reconstruction's tool is gone and the map was drawn again.
  EXPECT_EQ(Map()->FindTool("RekonstrukcePloch"), nullptr);
  // What it rebuilt and kept is said.
  EXPECT_EQ(Map()->GetText().rfind("Rekonstrukce ploch: ploch s novou plochou ", 0), 0u) << Map()->GetText();
  EXPECT_NE(Map()->GetText().find(", se starou plochou "), std::string::npos) << Map()->GetText();
  Settle();
  EXPECT_GT(Changed(before, Shot("rebuilt")), 0);
  EXPECT_TRUE(Boxes().empty()) << Boxes();
}

TEST_F(RebuildJourney, LabelsStayOnTheGroupsAndALostAreaIsNamedInTheProtocol) {
  ASSERT_NE(OpenWithLayers(), nullptr) << Boxes();
  ASSERT_TRUE(Choose("Popisy", "Popisy skupin"));
  TEntity* labels = DataLayer("POPISY_SKP");
  ASSERT_NE(labels, nullptr);
  const int count = labels->GetCount();
  ASSERT_GT(count, 0);
  // Each label stands on a geometry of its group and none on a lost anchor.
  const auto anchored = [&] {
    int n = 0;
    for (TElement* label : labels->Children()) {
      bool geometry = false, lost = false;
      for (TElement* c : label->AsEntity()->Children()) {
        geometry = geometry || c->Is<TGeometry>();
        lost = lost || c->Is<TAnnotationLostAnchor>();
      }
      n += geometry && !lost && !label->As<TGeometryTextAnnotation>()->GetText().empty();
    }
    return n;
  };
  ASSERT_EQ(anchored(), count);
  // The border of two groups taken away: one of them finds no new area.
  Tgis_PorostniSkupina* a = nullptr;
  Tgis_PorostniSkupina* b = nullptr;
  TGeometryElement* border = BorderOfTwoGroups(a, b);
  ASSERT_NE(border, nullptr);
  DataLayer("LIN_DET")->As<TRectEntity>()->FreeElement(border);
  form_->ProtocolText()->clear();
  form_->ProtocolPane()->hide();

  ASSERT_NE(Press("Vrstvy", "Rekonstrukce ploch"), nullptr) << Boxes();
  EXPECT_EQ(labels->GetCount(), count);
  EXPECT_EQ(anchored(), count);
  EXPECT_NE(Map()->GetText().find(", se starou plochou 1 "), std::string::npos) << Map()->GetText();
  EXPECT_TRUE(form_->ProtocolPane()->isVisible());
  const std::string protocol = form_->ProtocolText()->toPlainText().toStdString();
  EXPECT_TRUE(protocol.find("NewArea lost: " + a->GetName()) != std::string::npos ||
              protocol.find("NewArea lost: " + b->GetName()) != std::string::npos)
      << protocol;
  EXPECT_TRUE(Boxes().empty()) << Boxes();
}

TEST_F(RebuildJourney, IntegrationAndAreasFromPointsAreHatched) {
  ASSERT_NE(OpenWithLayers(), nullptr) << Boxes();
  // Both results lie over the stand groups: each is set against the map
  // without hatching.
  const QImage before = Shot("before");
  for (const char* caption : {"Sloučit vrstvy", "Plochy z bodů"}) {
    SCOPED_TRACE(caption);
    ASSERT_NE(Press("Vrstvy", caption), nullptr) << Boxes();
    TTool* tool = ResultTool();
    ASSERT_NE(tool, nullptr) << Boxes();
    TEntity* out = tool->GetOutput() ? tool->GetOutput()->AsEntity() : nullptr;
    ASSERT_NE(out, nullptr);
    EXPECT_GT(out->GetCount(), 0);
    EXPECT_NE(Status().find(IntToStr(out->GetCount())), std::string::npos) << Status();
    ASSERT_TRUE(RunUntil([&] { return Hatched() == out; }));
    Settle();
    EXPECT_GT(Changed(before, Shot(caption[0] == 'S' ? "integrated" : "frompoints")), 100);
    EXPECT_EQ(ToolsNamed("VrstvyVysledek"), 1);
  }
  EXPECT_TRUE(Boxes().empty()) << Boxes();
}

}  // namespace
}  // namespace sulka
