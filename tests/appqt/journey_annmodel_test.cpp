// An annotation layer labelling the block areas of the sample, put among the
// project's data as a script line would put it: the map window draws its
// labels over the areas; saved and opened again, the labels are anchored to
// the very geometries of the reopened areas and read their texts from them.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QImage>
#include <QTest>

#include "app/maintool/maintool.h"
#include "app/maintool/project.h"
#include "core/elements/catalogue.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation/annotationinterpret.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"
#include "shell/graphicform.h"
#include "ui/qt/qtwidgets.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::RunUntil;

class LabelLayerJourney : public MapJourney {
 protected:
  LabelLayerJourney() : MapJourney("annmodeljourney") {}

  // The first layer of the data holding block areas.
  static TEntity* AreaLayer() {
    for (TElement* e : Data()->Children()) {
      TEntity* layer = e->AsEntity();
      if (!layer || layer->GetCount() == 0 || layer->Is<TGeometryAnnotationCollection>()) continue;
      TElement* first = layer->GetElement(0);
      if (first->ClassName() == "TMavelAreaElement" && first->As<TGeometryElement>()->GetGeometry()) return layer;
    }
    return nullptr;
  }
};

TEST_F(LabelLayerJourney, LabelsAmongTheDataAreDrawnSavedAndOpenedAgain) {
  TMainTool* program = Open();
  ASSERT_NE(program, nullptr);
  Settle();
  ASSERT_NE(Map(), nullptr);
  TEntity* areas = AreaLayer();
  ASSERT_NE(areas, nullptr);
  const QImage before = Shot("0_map");

  // One label an area, measured with the font and centred on its label
  // point, in the style of the stand numbers.
  auto* labels = new TGeometryAnnotationCollection();
  labels->SetName("POPISY");
  labels->SetPropertyText("ElementClassName", "TMavelAreaElement");
  labels->SetPropertyText("PropertyName", "Cislo");
  labels->SetPropertyText("Style", "2");
  ASSERT_EQ(labels->Error, 0);
  Owned<TBGIFont> font(new TBGIFont());
  Owned<TBGIText> text(new TBGIText());
  font->SetText(text.get());
  font->SetDevice(Map()->GetDevice());
  std::vector<std::string> texts;
  for (TElement* e : areas->Children()) {
    TGeometry* g = e->As<TGeometryElement>() ? e->As<TGeometryElement>()->GetGeometry() : nullptr;
    if (!g) continue;
    auto* a = new TGeometryTextAnnotation();
    labels->SetNextElement(a);
    a->SetNextElement(g);
    a->SetX(g->GetX());
    a->SetY(g->GetY());
    MeasureAnnotation(*font, *a, *labels);
    a->OffsetBounds(-a->GetWidth() / 2, -a->GetHeight() / 2);
    texts.push_back(a->GetText());
  }
  ASSERT_GE(texts.size(), 2u);
  EXPECT_NE(texts.front(), "");
  labels->SetUpdateNoReset(true);
  Data()->SetNextElement(labels);
  program->GetProject()->SetModified(true);
  PostMessageTo(nullptr, MessageCode::Redraw, Map(), nullptr);
  const QImage labelled = Shot("1_labels");
  EXPECT_NE(labelled, before);

  ASSERT_NO_FATAL_FAILURE(SaveAndReopen(program));
  auto* reopened = Data()->FindElementByName("POPISY");
  ASSERT_NE(reopened, nullptr);
  auto* layer = reopened->As<TGeometryAnnotationCollection>();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetElementClass(), FindElementClass("TMavelAreaElement"));
  areas = AreaLayer();
  ASSERT_NE(areas, nullptr);
  ASSERT_EQ(layer->GetCount(), static_cast<int>(texts.size()));
  for (int i = 0; i < layer->GetCount(); ++i) {
    auto* a = layer->GetElement(i)->As<TGeometryTextAnnotation>();
    ASSERT_NE(a, nullptr);
    TElement* anchor = a->GetElement(0);
    // The anchor is the reopened area's own geometry, not a copy.
    TElement* feature = anchor->FindOwnerByClass(TMavelAreaElement::StaticClass());
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(feature->As<TGeometryElement>()->GetGeometry(), anchor);
    EXPECT_TRUE(feature->IsOwnedBy(areas));
    EXPECT_EQ(a->GetText(), texts[static_cast<size_t>(i)]);
  }
  EXPECT_EQ(Shot("2_reopened"), labelled);
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace sulka
