// The "Opravy" bar of the sample's map window with Qt's test events: a
// stand group of the sample project duplicated over itself (as a repeated
// import leaves it) is removed by "Duplicity ploch" and the map is drawn
// again without it; "Oprava těžby" rebuilds
// the felling layer and says what it did.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <cmath>
#include <string>
#include <utility>

#include <QAbstractButton>
#include <QImage>

#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/tools/world.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "shell/graphicform.h"

namespace sulka {
namespace {

using testing::MapJourney;

class RemoversJourney : public MapJourney {
 protected:
  RemoversJourney() : MapJourney("removers") {}
  static Tgis_ForestModel* Forest() {
    TElement* e = Data()->FindElementByName("LESY");
    return e ? e->As<Tgis_ForestModel>() : nullptr;
  }
};

TEST_F(RemoversJourney, DuplicityPlochRemovesAStackedStandGroupAndTheMapIsRedrawn) {
  TMainTool* program = Open();
  ASSERT_NE(program, nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Opravy", "Opravy"));
  const QImage before = Shot("before");

  ASSERT_NE(Forest(), nullptr);
  Tgis_PorostniSkupina* group = Forest()->FindOrCreateSkupinaByPath(412, 1, 1, "a", "1", "1a1");
  ASSERT_NE(group, nullptr);
  ASSERT_NE(group->GetGeometry(), nullptr);
  Tgis_Porost* stand = group->Get_Porost();
  ASSERT_NE(stand, nullptr);
  const int groups = stand->GetItems()->GetCount();
  auto* copy = new Tgis_PorostniSkupina();
  copy->SetSkupina(group->GetSkupina());
  copy->Set_Porost(stand);
  // Drawn over a quarter of the group around its label point, so that it
  // shows on the map; stacked on the group all the same.
  auto* original = group->GetGeometry()->As<TAreaElement>();
  ASSERT_NE(original, nullptr);
  const double cx = original->GetX(), cy = original->GetY();
  const double w = original->GetWidth() / 4, h = original->GetHeight() / 4;
  auto* square = new TAreaElement();
  for (auto [x, y] : {std::pair{cx - w, cy - h}, {cx - w, cy + h}, {cx + w, cy + h}, {cx + w, cy - h}})
    square->AddXY(x, y);
  square->RecalculateBoundsFromCoords();
  square->SetAbsRefX(cx);
  square->SetAbsRefY(cy);
  copy->SetGeometry(square);
  ElementRef<Tgis_PorostniSkupina> copyRef(copy);
  ASSERT_EQ(stand->GetItems()->GetCount(), groups + 1);
  PostMessageTo(Map(), MessageCode::Redraw, Map(), nullptr);
  const QImage duplicated = Shot("duplicated");

  ASSERT_NE(Press("Opravy", "Duplicity ploch"), nullptr) << Boxes();
  EXPECT_FALSE(copyRef);
  EXPECT_EQ(stand->GetItems()->GetCount(), groups);
  EXPECT_NE(group->GetGeometry(), nullptr);
  EXPECT_NE(Boxes().find("SKUPINY Bylo odstraněno 0 interních a 1 externích překryvů. 0 nelze řešit automaticky."),
            std::string::npos)
      << Boxes();
  const QImage after = Shot("after");
  // The sample's map is drawn from the block's layers over the model, so
  // the duplicate never showed; the map drawn again is the map as it was.
  EXPECT_EQ(after, before);
  EXPECT_EQ(duplicated, before);

  // A second press finds nothing more.
  ASSERT_NE(Press("Opravy", "Duplicity ploch"), nullptr);
  EXPECT_NE(Boxes().find("SKUPINY Bylo odstraněno 0 interních a 0 externích překryvů."), std::string::npos);
  EXPECT_EQ(stand->GetItems()->GetCount(), groups);
}

TEST_F(RemoversJourney, OpravaTezbyRebuildsTheFellingLayerAndSaysWhatItDid) {
  TMainTool* program = Open();
  ASSERT_NE(program, nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Opravy"));
  TEntity* felling = DataLayer("ARE_TEZ");
  ASSERT_NE(felling, nullptr);
  ASSERT_EQ(felling->GetCount(), 1);
  const double area = felling->Children()[0]->As<TGeometryElement>()->GetGeometry()->As<TAreaElement>()->GetArea();
  Tgis_PorostniSkupina* group = felling->Children()[0]->As<TTEZPlocha>()->Get_Skupina();
  ASSERT_NE(group, nullptr);
  Shot("felling_before");
  ASSERT_NE(Press("Opravy", "Oprava těžby"), nullptr);
  ASSERT_EQ(felling->GetCount(), 1) << Boxes();
  // The rebuilt area stays with its stand group.
  EXPECT_EQ(felling->Children()[0]->As<TTEZPlocha>()->Get_Skupina(), group);
  EXPECT_NEAR(std::abs(felling->Children()[0]->As<TGeometryElement>()->GetGeometry()->As<TAreaElement>()->GetArea()),
              std::abs(area), 1e-6);
  EXPECT_NE(Boxes().find("Oprava ARE_TEZ: 1 ploch"), std::string::npos) << Boxes();
  Shot("felling_after");
  // The repair stays in the window, its error sets hatched by the monitor.
  EXPECT_NE(Map()->FindTool("Oprava"), nullptr);
  // The other bars' buttons are where they were.
  EXPECT_NE(Button(Map(), "Opravy", "Duplicity linií"), nullptr);
  EXPECT_NE(Button(Map(), "Opravy", "Duplicity bodů"), nullptr);
  EXPECT_NE(Button(Map(), "Opravy", "Oprava šraf"), nullptr);
  ASSERT_NE(Press("Opravy", "Duplicity linií"), nullptr);
  EXPECT_NE(Boxes().find("LIN_DET Bylo odstraněno 0 duplicit, 0 násobných vlastnictví"), std::string::npos) << Boxes();
  ASSERT_NE(Press("Opravy", "Oprava šraf"), nullptr);
  EXPECT_EQ(Map()->GetText(), "Vrstva SRF_PLOCHY v datech projektu chybí.");
}

}  // namespace
}  // namespace sulka
