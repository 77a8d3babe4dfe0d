// The map checks of the sample's "Kontroly" bar through the real map
// window with Qt's test events: "Úhly linií" marks the sharp vertex angles
// of the detail lines over the map and says their number in the status bar,
// "Chyby" lists the markers and choosing one zooms the map to it; the other
// check buttons run on the open project as well.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <string>
#include <vector>

#include <QAbstractButton>
#include <QImage>

#include "checks/framework/checktool.h"
#include "checks/framework/geometrylist.h"
#include "checks/framework/propchecks.h"
#include "checks/framework/spatialchecks.h"
#include "core/tools/world.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "shell/graphicform.h"

namespace sulka {
namespace {

using testing::MapJourney;

class CheckButtonsJourney : public MapJourney {
 protected:
  CheckButtonsJourney() : MapJourney("checkbuttons") {}

  // The tool of the last check run and its flat list of markers.
  static TTool* LastRun() { return Map()->FindTool("Kontrola"); }
  static TEntity* Markers() {
    TTool* run = LastRun();
    TElement* list = run ? run->FindElementByName("CHYBY") : nullptr;
    return list ? list->AsEntity() : nullptr;
  }
  static int MarkerCount() { return Markers() ? Markers()->GetCount() : -1; }
  // The model rectangle the map window shows.
  static TRectRec Shown() {
    TRectRec r{};
    Map()->GetDevice()->GetProjection()->PageToModelPoint(0, 0, r.MinX, r.MaxY);
    Map()->GetDevice()->GetProjection()->PageToModelPoint(Image()->width(), Image()->height(), r.MaxX, r.MinY);
    return r;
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

TEST_F(CheckButtonsJourney, AnAngleCheckMarksTheMapAndTheListZooms) {
  ASSERT_NE(Start(), nullptr);
  Settle();
  ASSERT_NE(Map(), nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Kontroly", "Kontroly"));
  const QImage before = Shot("before");

  ASSERT_NE(Press("Kontroly", "Úhly linií"), nullptr) << Boxes();
  TTool* run = LastRun();
  ASSERT_NE(run, nullptr) << Boxes();
  ASSERT_NE(run->As<TCheckAndCreateErrorElements>(), nullptr);
  const int found = MarkerCount();
  ASSERT_GT(found, 0);
  // Every marker is the angle check's, placed at a vertex of its line.
  for (TElement* e : Markers()->Children()) {
    auto* marker = e->As<TErrorGeometryElement>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->ErrorCode, 5000);
    auto* line = marker->GetGeometry() ? marker->GetGeometry()->As<TPolyElement>() : nullptr;
    ASSERT_NE(line, nullptr);
    bool atVertex = false;
    std::vector<TPointRec> pts;
    line->GetPoints(pts);
    for (const TPointRec& p : pts) atVertex = atVertex || (p.X == marker->ErrX && p.Y == marker->ErrY);
    EXPECT_TRUE(atVertex) << marker->GetName();
  }
  EXPECT_NE(Map()->GetPropertyText("Text").find(std::to_string(found)), std::string::npos)
      << Map()->GetPropertyText("Text");
  const QImage marked = Shot("marked");
  ASSERT_EQ(marked.size(), before.size());
  EXPECT_GT(Differing(before, marked), 0);

  // Pressing it again frees the first run: the same number of markers.
  ASSERT_NE(Press("Kontroly", "Úhly linií"), nullptr);
  EXPECT_EQ(MarkerCount(), found);

  ASSERT_NE(Press("Kontroly", "Chyby"), nullptr) << Boxes();
  TTool* listTool = Map()->FindTool("SeznamChyb");
  ASSERT_NE(listTool, nullptr) << Boxes();
  auto* list = listTool->As<TGeometryListForm>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->EntryCount(), found);
  const TRectRec whole = Shown();
  list->ChooseEntry(0);
  Settle();
  const TRectRec zoomed = Shown();
  EXPECT_LT(zoomed.MaxX - zoomed.MinX, whole.MaxX - whole.MinX);
  auto* first = Markers()->GetElement(0)->As<TErrorGeometryElement>();
  EXPECT_GE(first->ErrX, zoomed.MinX);
  EXPECT_LE(first->ErrX, zoomed.MaxX);
  EXPECT_GE(first->ErrY, zoomed.MinY);
  EXPECT_LE(first->ErrY, zoomed.MaxY);
  Shot("zoomed");
}

// The other map checks of the bar run on the open project: the lengths of
// the segments, the label points and the texts' code page are right on the
// sample, so no marker is drawn and the status bar says none.
TEST_F(CheckButtonsJourney, TheOtherMapChecksFindTheSampleRight) {
  ASSERT_NE(Start(), nullptr);
  Settle();
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Kontroly", "Kontroly"));
  for (const char* caption : {"Délky úseků", "Popisné body", "Kódování textů"}) {
    SCOPED_TRACE(caption);
    ASSERT_NE(Press("Kontroly", caption), nullptr) << Boxes();
    ASSERT_NE(LastRun(), nullptr) << Boxes();
    EXPECT_EQ(MarkerCount(), 0);
  }
}

}  // namespace
}  // namespace sulka
