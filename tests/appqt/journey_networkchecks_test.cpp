// The line-network and overlay check buttons through the real sample map
// window: two detail lines drawn into the sample at 3 degrees to each
// other, and two crossing ones, are found by "Úhly v uzlech" and "Blízké
// linie", whose markers draw over the map and are counted in the status
// bar; the stand-group overlap and merge-mark buttons run on the sample
// without a box.
#include <gtest/gtest.h>

#include "checks_fixture.h"

#include <cmath>
#include <string>

#include <QImage>

#include "checks/framework/networkchecks.h"
#include "core/base/numtext.h"
#include "exchange/block/blockelements.h"
#include "geometry/geometryclasses.h"

namespace sulka {
namespace {

using testing::ChecksJourney;

class NetworkChecksJourney : public ChecksJourney {
 protected:
  NetworkChecksJourney() : ChecksJourney("networkchecksjourney") {}

  static TMavelLineElement* AddDetailLine(double x0, double y0, double x1, double y1) {
    auto* g = new TPolyLineElement();
    g->AddXY(x0, y0);
    g->AddXY(x1, y1);
    g->RecalculateBoundsFromCoords();
    auto* f = new TMavelLineElement();
    f->SetGeometry(g);
    DataLayer("LIN_DET")->SetNextElement(f);
    return f;
  }
  // The markers of the last run on the feature's geometry.
  static int MarkersOn(TGeometryElement* f) {
    int n = 0;
    for (TElement* e : Markers()->Children())
      if (e->As<TErrorGeometryElement>()->GetGeometry() == f->GetGeometry()) ++n;
    return n;
  }
  static int MarkersAt(TGeometryElement* f, const std::string& name, double x, double y) {
    int n = 0;
    for (TElement* e : Markers()->Children()) {
      auto* m = e->As<TErrorGeometryElement>();
      if (m->GetGeometry() == f->GetGeometry() && m->GetName() == name && std::fabs(m->ErrX - x) < 1e-6 &&
          std::fabs(m->ErrY - y) < 1e-6)
        ++n;
    }
    return n;
  }
};

TEST_F(NetworkChecksJourney, NodeAngleAndApproachButtonsMarkTheLinesDrawnIn) {
  ASSERT_NE(OpenWithChecks(), nullptr) << Boxes();
  ASSERT_NE(DataLayer("LIN_DET"), nullptr);
  // Short lines in the middle of the view, where the markers' squares show
  // at any scale; too short to meet the sample's own lines there.
  const TRectRec shown = Shown();
  const double x = 0.5 * (shown.MinX + shown.MaxX), y = 0.5 * (shown.MinY + shown.MaxY);
  const double len = 4;
  const double a = 3 * 3.14159265358979323846 / 180;
  TMavelLineElement* first = AddDetailLine(x, y, x + len, y);
  TMavelLineElement* second = AddDetailLine(x, y, x + len * std::cos(a), y + len * std::sin(a));
  const QImage before = Shot("before");

  ASSERT_NE(Press("Kontroly", "Úhly v uzlech"), nullptr);
  ASSERT_NE(CheckTool(), nullptr) << Boxes();
  ASSERT_NE(CheckTool()->As<TCheck_LIN_NodeAngles>(), nullptr);
  ASSERT_NE(Markers(), nullptr);
  EXPECT_EQ(MarkersOn(first), 1);
  EXPECT_EQ(MarkersOn(second), 1);
  EXPECT_EQ(Status(), "Počet chyb: " + IntToStr(Markers()->GetCount()));
  const QImage angles = Shot("angles");
  EXPECT_GT(Pixels(angles, qRgb(255, 0, 0)), Pixels(before, qRgb(255, 0, 0)));

  // Two lines crossing in the middle: one crossing marked on each, and
  // the 3-degree pair approaches along its first stretch.
  TMavelLineElement* cross1 = AddDetailLine(x, y - 2 * len, x + len, y - len);
  TMavelLineElement* cross2 = AddDetailLine(x, y - len, x + len, y - 2 * len);
  ASSERT_NE(Press("Kontroly", "Blízké linie"), nullptr);
  ASSERT_NE(CheckTool()->As<TCheck_LIN_Approaching>(), nullptr) << Boxes();
  ASSERT_NE(Markers(), nullptr);
  // The sample's own lines run there too: only the crossing of the two
  // counts.
  EXPECT_EQ(MarkersAt(cross1, "LL", x + len / 2, y - 1.5 * len), 1);
  EXPECT_EQ(MarkersAt(cross2, "LL", x + len / 2, y - 1.5 * len), 1);
  EXPECT_GE(MarkersOn(first), 1);
  EXPECT_EQ(ToolsNamed("Kontrola"), 1);
  EXPECT_EQ(Status(), "Počet chyb: " + IntToStr(Markers()->GetCount()));
  Shot("approaching");

  ASSERT_NE(Press("Kontroly", "Překryvy skupin"), nullptr);
  ASSERT_NE(CheckTool()->As<TCheck_ARE_Overlay>(), nullptr) << Boxes();
  EXPECT_EQ(Status().rfind("Počet chyb: ", 0), 0u) << Status();
  Shot("overlay");
  ASSERT_NE(Press("Kontroly", "Půlslučky"), nullptr);
  ASSERT_NE(CheckTool()->As<TCheck_PULSLU_Pairs>(), nullptr) << Boxes();
  EXPECT_EQ(Status().rfind("Počet chyb: ", 0), 0u) << Status();
  EXPECT_TRUE(Boxes().empty()) << Boxes();
}

}  // namespace
}  // namespace sulka
