// The map checks of the sample's "Kontroly" bar through the real map
// window with Qt's test events: "Úhly linií" marks the sharp vertex angles
// of the detail lines over the map and says their number in the status bar,
// "Chyby" lists the markers and choosing one zooms the map to it; the other
// map-check buttons run on the open project as well.
#include <gtest/gtest.h>

#include "checks_fixture.h"

#include <string>
#include <vector>

#include <QImage>

#include "checks/framework/propchecks.h"
#include "core/base/strutil.h"
#include "geometry/geometryclasses.h"

namespace sulka {
namespace {

using testing::ChecksJourney;

class MapCheckButtonsJourney : public ChecksJourney {
 protected:
  MapCheckButtonsJourney() : ChecksJourney("checkbuttons") {}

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
  const QImage before = Shot("before");

  ASSERT_NE(Press("Kontroly", "Úhly linií"), nullptr) << Boxes();
  TTool* run = CheckTool();
  ASSERT_NE(run, nullptr) << Boxes();
  ASSERT_NE(run->As<TCheckAndCreateErrorElements>(), nullptr);
  ASSERT_NE(Markers(), nullptr);
  const int found = Markers()->GetCount();
  ASSERT_GT(found, 0);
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

  ASSERT_NE(Press("Kontroly", "Chyby"), nullptr) << Boxes();
  ASSERT_NE(ErrorList(), nullptr) << Boxes();
  ASSERT_EQ(ErrorList()->EntryCount(), found);
  const TRectRec whole = Shown();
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
// run before it, and say their count in the status bar.
TEST_F(MapCheckButtonsJourney, TheOtherMapChecksRunOnTheProject) {
  ASSERT_NE(OpenWithChecks(), nullptr) << Boxes();
  for (const char* caption : {"Délky úseků", "Popisné body", "Kódování textů"}) {
    SCOPED_TRACE(caption);
    ASSERT_NE(Press("Kontroly", caption), nullptr) << Boxes();
    EXPECT_EQ(ToolsNamed("Kontrola"), 1);
    ASSERT_NE(Markers(), nullptr) << Boxes();
    EXPECT_EQ(Status(), "Počet chyb: " + std::to_string(Markers()->GetCount()));
  }
}

}  // namespace
}  // namespace sulka
