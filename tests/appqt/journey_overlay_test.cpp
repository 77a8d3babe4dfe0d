// The bar "Vrstvy" of the real sample map window: "Překryv vrstev" cuts the
// stand groups by the parcel parts of ARE_PAR, draws the pieces hatched
// over the map and lists them in the geometry list window, where a chosen
// entry fits the map to its piece; "Překryvy ve vrstvě" finds the places
// where stand groups overlap (the sample has none until a group is drawn
// over its neighbour).
#include <gtest/gtest.h>

#include "checks_fixture.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <QImage>
#include <QListWidget>

#include "checks/layers/overlay.h"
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

class OverlayJourney : public ChecksJourney {
 protected:
  OverlayJourney() : ChecksJourney("overlayjourney") {}

  static TCreateOverlayAreas* ResultTool() {
    TTool* t = Map() ? Map()->FindTool("VrstvyVysledek") : nullptr;
    return t ? t->As<TCreateOverlayAreas>() : nullptr;
  }
  static TGeometryListForm* List() {
    TTool* t = Map() ? Map()->FindTool("SeznamPrekryvu") : nullptr;
    return t ? t->As<TGeometryListForm>() : nullptr;
  }
  static QListWidget* ListWidget() {
    TGeometryListForm* list = List();
    IForm* form = list ? list->GetForm() : nullptr;
    return form ? qobject_cast<QListWidget*>(WidgetOf(form->FindControl("List"))) : nullptr;
  }
};

TEST_F(OverlayJourney, StandGroupsOverParcelPartsAreDrawnAndListed) {
  ASSERT_NE(OpenWithLayers(), nullptr) << Boxes();
  const QImage before = Shot("before");
  ASSERT_NE(Press("Vrstvy", "Překryv vrstev"), nullptr) << Boxes();
  TCreateOverlayAreas* tool = ResultTool();
  ASSERT_NE(tool, nullptr) << Boxes();
  TGeometryElementCollection* pieces = tool->GetOverlay();
  ASSERT_NE(pieces, nullptr);
  ASSERT_GE(pieces->GetCount(), 2);
  EXPECT_EQ(pieces->GetName(), "OVERLAY");
  EXPECT_EQ(Status(), "Kusů překryvu: " + IntToStr(pieces->GetCount()) + " (pracovní vrstva, do projektu se neukládá)");

  // Every stand group under a piece is a stand group, every parcel part a
  // member of ARE_PAR, and the pieces of a stand group wholly among the
  // parcels make up its area.
  TEntity* parcels = DataLayer("ARE_PAR");
  ASSERT_NE(parcels, nullptr);
  std::map<TElement*, double> byGroup;
  int full = 0;
  for (TElement* e : pieces->Children()) {
    auto* o = e->As<TOverlayGeometryElement>();
    ASSERT_NE(o, nullptr);
    if (o->GetA1()) {
      EXPECT_TRUE(o->GetA1()->Is<Tgis_PorostniSkupina>());
      byGroup[o->GetA1()] += std::fabs(o->GetOverlayArea());
    }
    if (o->GetA2()) {
      EXPECT_GE(parcels->IndexOf(o->GetA2()), 0);
    }
    if (o->GetIsFull()) {
      ++full;
      // The piece reads its sources' attributes by the prefixed names.
      EXPECT_EQ(o->GetPropertyText("A1_Name"), o->GetA1()->GetPropertyText("Name"));
    }
  }
  EXPECT_GE(full, 1);
  for (const auto& [group, area] : byGroup) {
    const double whole = std::fabs(group->As<Tgis_PorostniSkupina>()->GetGeometry()->As<TAreaElement>()->GetArea());
    EXPECT_NEAR(area, whole, 1e-6 * whole + 1e-6) << group->GetName();
  }

  // Hatched over the map.
  ASSERT_TRUE(RunUntil([&] { return Hatched() == pieces; }));
  Settle();
  EXPECT_GT(Changed(before, Shot("overlay")), 100);

  // Listed, and a chosen piece fits the map.
  TGeometryListForm* list = List();
  ASSERT_NE(list, nullptr) << Boxes();
  QListWidget* widget = ListWidget();
  ASSERT_NE(widget, nullptr);
  ASSERT_TRUE(RunUntil([&] { return widget->isVisible(); }));
  ASSERT_EQ(widget->count(), pieces->GetCount());
  EXPECT_TRUE(widget->item(0)->text().endsWith("kus překryvu")) << widget->item(0)->text().toStdString();
  Shot(widget->window(), "overlaylist");
  const int row = pieces->GetCount() / 2;
  auto* piece = pieces->GetElement(row)->As<TRectEntity>();
  QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier,
                    widget->visualItemRect(widget->item(row)).center());
  Settle();
  EXPECT_EQ(list->EntryElement(row), piece);
  const TRectRec box{piece->GetMinX() - 10, piece->GetMinY() - 10, piece->GetMaxX() + 10, piece->GetMaxY() + 10};
  EXPECT_TRUE(Fits(Shown(), box));
  Shot("overlayzoomed");

  // A second press frees the first result and its list.
  const int32_t first = tool->Handle();
  ASSERT_NE(Press("Vrstvy", "Překryv vrstev"), nullptr) << Boxes();
  EXPECT_EQ(ElementByHandle(first), nullptr);
  EXPECT_EQ(ToolsNamed("VrstvyVysledek"), 1);
  EXPECT_EQ(ToolsNamed("SeznamPrekryvu"), 1);
  EXPECT_TRUE(Boxes().empty()) << Boxes();
}

TEST_F(OverlayJourney, OverlapsInsideTheStandGroupsAreFound) {
  ASSERT_NE(OpenWithLayers(), nullptr) << Boxes();
  ASSERT_NE(Press("Vrstvy", "Překryvy ve vrstvě"), nullptr) << Boxes();
  TCreateOverlayAreas* tool = ResultTool();
  ASSERT_NE(tool, nullptr) << Boxes();
  ASSERT_NE(tool->GetOverlay(), nullptr);
  // The sample's stand groups part the forest: nothing overlaps.
  EXPECT_EQ(tool->GetOverlay()->GetCount(), 0);
  EXPECT_EQ(Status(), "Překryvů ve vrstvě: 0 (pracovní vrstva, do projektu se neukládá)");
  ASSERT_NE(List(), nullptr);
  EXPECT_TRUE(Boxes().empty()) << Boxes();
}

}  // namespace
}  // namespace sulka
