// The layer checks of the bar "Kontroly" through the real sample map window,
// on the sample project with one stand group's boundary opened: "Otevřené
// hranice" marks the gap at the end of the line before it and draws the
// marker over the map; the checks of detail lines against stand groups,
// missing areas, lost boundaries, parcels in several groups and line kinds
// run from their buttons on the open project's layers, each leaving its
// tool and its markers counted in the status bar.
#include <gtest/gtest.h>

#include "checks_fixture.h"

#include <string>
#include <vector>

#include <QImage>

#include "checks/framework/lineareachecks.h"
#include "checks/framework/parcelkindchecks.h"
#include "core/base/numtext.h"
#include "forestmodel/forestunits.h"
#include "geometry/geometryclasses.h"

namespace sulka {
namespace {

using testing::ChecksJourney;
using testing::RunUntil;

class LayerChecksJourney : public ChecksJourney {
 protected:
  LayerChecksJourney() : ChecksJourney("layerchecksjourney") {}

  // The first stand group of the sample bounded by member lines.
  static TPolyLineAreaElement* StandGroupRing() {
    TElement* lesy = Data() ? Data()->FindElementByName("LESY") : nullptr;
    TPolyLineAreaElement* found = nullptr;
    std::vector<TElement*> stack{lesy};
    while (!stack.empty() && !found) {
      TElement* e = stack.back();
      stack.pop_back();
      if (!e) continue;
      if (auto* group = e->As<Tgis_PorostniSkupina>()) {
        auto* ring = group->GetGeometry() ? group->GetGeometry()->As<TPolyLineAreaElement>() : nullptr;
        if (ring && ring->GetCount() >= 3) found = ring;
        continue;
      }
      if (TEntity* entity = e->AsEntity())
        for (TElement* c : entity->Children())
          if (c && !c->Is<TGeometry>()) stack.push_back(c);
    }
    return found;
  }
};

TEST_F(LayerChecksJourney, AnOpenRingIsMarkedAndTheChecksRunOnTheProject) {
  ASSERT_NE(OpenWithChecks(), nullptr) << Boxes();
  TPolyLineAreaElement* ring = StandGroupRing();
  ASSERT_NE(ring, nullptr);
  // The end of the ring's first member line, in its direction in the ring,
  // moves 3 m off: the ring opens there.
  auto* first = ring->GetElement(0)->As<TPolyLineElement>();
  ASSERT_NE(first, nullptr);
  const bool forward = ring->GetLineOrigin(0);
  const int end = forward ? first->GetCoordsCount() - 1 : 0;
  const double gapX = first->GetCoordX(end) + 3, gapY = first->GetCoordY(end);
  first->SetCoordX(end, gapX);
  first->RecalculateBoundsFromCoords();
  const QImage before = Shot("open-ring");

  ASSERT_NE(Press("Kontroly", "Otevřené hranice"), nullptr);
  ASSERT_TRUE(RunUntil([&] { return CheckTool() && Markers(); })) << Boxes();
  ASSERT_TRUE(CheckTool()->Is<TCheck_ARE_LIN_OpenShape>());
  const int count = Markers()->GetCount();
  ASSERT_GE(count, 1);
  bool atGap = false;
  for (TElement* e : Markers()->Children()) {
    auto* marker = e->As<TErrorGeometryElement>();
    if (marker && marker->GetGeometry() == ring && marker->ErrX == gapX && marker->ErrY == gapY) atGap = true;
  }
  EXPECT_TRUE(atGap);
  EXPECT_EQ(Status(), "Počet chyb: " + IntToStr(count));
  const QImage drawn = Shot("open-ring-marked");
  EXPECT_GT(Pixels(drawn, qRgb(255, 0, 0)), Pixels(before, qRgb(255, 0, 0)) + 20);

  // The other buttons on the project's layers: each run replaces the last.
  struct Button {
    const char* caption;
    const ElementClass& check;
  };
  const std::vector<Button> buttons = {
      {"DET ve skupinách", TCheck_LIN_ARE::StaticClass()},
      {"Chybějící plochy", TCHeckAreaExists::StaticClass()},
      {"Ztracené hranice", TCheck_ARE_LIN_LostLines::StaticClass()},
      {"Parcely ve více SKP", TCHeckPARDuplication::StaticClass()},
      {"Druhy linií", TCheck_Druhy::StaticClass()},
  };
  TElement* linDet = DataLayer("LIN_DET");
  ASSERT_NE(linDet, nullptr);
  const int lines = linDet->AsEntity()->GetCount();
  for (const Button& b : buttons) {
    SCOPED_TRACE(b.caption);
    ASSERT_NE(Press("Kontroly", b.caption), nullptr);
    ASSERT_TRUE(RunUntil([&] { return CheckTool() && &CheckTool()->ClassType() == &b.check; })) << Boxes();
    EXPECT_EQ(ToolsNamed("Kontrola"), 1);
    const int n = Markers() ? Markers()->GetCount() : 0;
    EXPECT_EQ(Status(), "Počet chyb: " + IntToStr(n));
    Shot(std::string("button-") + b.check.Name);
  }
  // No check changed the detail lines.
  EXPECT_EQ(linDet->AsEntity()->GetCount(), lines);
}

}  // namespace
}  // namespace sulka
