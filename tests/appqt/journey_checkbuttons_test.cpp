// The map checks of the sample's "Kontroly" bar through the real map
// window with Qt's test events: with a spike drawn into a detail line,
// "Úhly linií" marks its sharp tip over the map and says the number of
// markers in the status bar,
// "Chyby" lists the markers and choosing one zooms the map to it; the other
// map-check buttons run on the open project as well.
#include <gtest/gtest.h>

#include "checks_fixture.h"

#include <cmath>
#include <string>
#include <vector>

#include <QImage>

#include "checks/framework/propchecks.h"
#include "core/base/strutil.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "forestmodel/forestunits.h"
#include "geometry/geometryclasses.h"

namespace sulka {
namespace {

using testing::ChecksJourney;

class MapCheckButtonsJourney : public ChecksJourney {
 protected:
  MapCheckButtonsJourney() : ChecksJourney("checkbuttons") {}

  // The sample's detail lines are straight from node to node: a spike is
  // drawn into the shortest one, as a slip of the digitiser leaves it, its
  // tip half the line's length off it and 1 m wide. Answers the tip.
  static TPointRec DrawSpike() {
    TPolyElement* line = nullptr;
    for (TElement* e : DataLayer("LIN_DET")->Children()) {
      auto* f = e->As<TGeometryElement>();
      auto* l = f && f->GetGeometry() ? f->GetGeometry()->As<TPolyElement>() : nullptr;
      if (l && l->GetCoordsCount() == 2 && (!line || l->GetLength() < line->GetLength())) line = l;
    }
    if (!line) return {};
    const double ax = line->GetCoordX(0), ay = line->GetCoordY(0);
    const double bx = line->GetCoordX(1), by = line->GetCoordY(1);
    const double len = std::hypot(bx - ax, by - ay);
    const double ux = (bx - ax) / len, uy = (by - ay) / len;
    const double mx = (ax + bx) / 2, my = (ay + by) / 2;
    const TPointRec tip{mx - uy * len / 2 + ux * 0.5, my + ux * len / 2 + uy * 0.5};
    line->InsertXY(1, mx, my);
    line->InsertXY(2, tip.X, tip.Y);
    line->InsertXY(3, mx + ux, my + uy);
    line->RecalculateBoundsFromCoords();
    PostMessageTo(Map(), MessageCode::Redraw, Map(), nullptr);
    Settle();
    return tip;
  }

  // Pixels that differ between two pictures of the same size.
  static int Differing(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x)
        if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
  }
};

TEST_F(MapCheckButtonsJourney, AnAngleCheckMarksTheMapAndTheListZooms) {
  ASSERT_NE(OpenWithChecks(), nullptr) << Boxes();
  const TPointRec tip = DrawSpike();
  const QImage before = Shot("before");

  ASSERT_NE(Press("Kontroly", "Úhly linií"), nullptr) << Boxes();
  TTool* run = CheckTool();
  ASSERT_NE(run, nullptr) << Boxes();
  ASSERT_NE(run->As<TCheckAndCreateErrorElements>(), nullptr);
  ASSERT_NE(Markers(), nullptr);
  // Only the spike's tip is that sharp: the corners beside it are right
  // angles.
  const int found = Markers()->GetCount();
  ASSERT_EQ(found, 1);
  EXPECT_EQ(Markers()->GetElement(0)->As<TErrorGeometryElement>()->ErrX, tip.X);
  EXPECT_EQ(Markers()->GetElement(0)->As<TErrorGeometryElement>()->ErrY, tip.Y);
  // Every marker is the angle check's, placed at an inner vertex of its
  // line and named by the angle there.
  for (TElement* e : Markers()->Children()) {
    auto* marker = e->As<TErrorGeometryElement>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->ErrorCode, 5000);
    auto* line = marker->GetGeometry() ? marker->GetGeometry()->As<TPolyElement>() : nullptr;
    ASSERT_NE(line, nullptr);
    std::vector<TPointRec> pts;
    line->GetPoints(pts);
    bool atInnerVertex = false;
    for (size_t i = 1; i + 1 < pts.size(); ++i)
      atInnerVertex = atInnerVertex || (pts[i].X == marker->ErrX && pts[i].Y == marker->ErrY);
    EXPECT_TRUE(atInnerVertex) << marker->GetName();
    EXPECT_LT(StrToFloatAny(marker->GetName()), 0.52) << marker->GetName();
  }
  EXPECT_EQ(Status(), "Počet chyb: " + std::to_string(found));
  const QImage marked = Shot("marked");
  ASSERT_EQ(marked.size(), before.size());
  EXPECT_GT(Differing(before, marked), 0);

  // Pressed again, the first run is freed: one tool, as many markers.
  ASSERT_NE(Press("Kontroly", "Úhly linií"), nullptr);
  EXPECT_EQ(ToolsNamed("Kontrola"), 1);
  ASSERT_NE(Markers(), nullptr);
  EXPECT_EQ(Markers()->GetCount(), found);

  const TRectRec whole = Shown();
  ASSERT_NE(Press("Kontroly", "Chyby"), nullptr) << Boxes();
  ASSERT_NE(ErrorList(), nullptr) << Boxes();
  ASSERT_EQ(ErrorList()->EntryCount(), found);
  ASSERT_NO_FATAL_FAILURE(ChooseEntry(0));
  const TRectRec zoomed = Shown();
  EXPECT_LT(zoomed.MaxX - zoomed.MinX, whole.MaxX - whole.MinX);
  auto* first = Markers()->GetElement(0)->As<TErrorGeometryElement>();
  const TRectRec box{first->GetMinX() - 10, first->GetMinY() - 10, first->GetMaxX() + 10, first->GetMaxY() + 10};
  EXPECT_TRUE(Fits(zoomed, box));
  EXPECT_GE(first->ErrX, zoomed.MinX);
  EXPECT_LE(first->ErrX, zoomed.MaxX);
  EXPECT_GE(first->ErrY, zoomed.MinY);
  EXPECT_LE(first->ErrY, zoomed.MaxY);
  Shot("zoomed");
}

// The other map checks of the bar run on the open project, each freeing the
// run before it and saying its count in the status bar: the sample's
// segments and texts are right; a stand group whose label point was moved
// onto its corner is found.
TEST_F(MapCheckButtonsJourney, TheOtherMapChecksRunOnTheProject) {
  ASSERT_NE(OpenWithChecks(), nullptr) << Boxes();
  auto* forest = Data()->FindElementByName("LESY")->As<Tgis_ForestModel>();
  ASSERT_NE(forest, nullptr);
  Tgis_PorostniSkupina* group = forest->FindOrCreateSkupinaByPath(412, 1, 1, "a", "1", "1a1");
  ASSERT_NE(group, nullptr);
  auto* area = group->GetGeometry()->As<TAreaElement>();
  area->SetAbsRefX(area->GetMinX());
  area->SetAbsRefY(area->GetMinY());
  const std::vector<std::pair<const char*, int>> runs = {
      {"Délky úseků", 0}, {"Popisné body", 1}, {"Kódování textů", 0}};
  for (const auto& [caption, markers] : runs) {
    SCOPED_TRACE(caption);
    ASSERT_NE(Press("Kontroly", caption), nullptr) << Boxes();
    EXPECT_EQ(ToolsNamed("Kontrola"), 1);
    ASSERT_NE(Markers(), nullptr) << Boxes();
    EXPECT_EQ(Markers()->GetCount(), markers);
    EXPECT_EQ(Status(), "Počet chyb: " + std::to_string(markers));
  }
}

}  // namespace
}  // namespace sulka
