// The sample block's texts turned into labels of the block's areas and back,
// through the real map window with Qt's test events. "Texty na popisy": the
// compartment numbers among the texts of the block VRANOV.BLK become visible
// labels of the project's layer POPISY_TXT, each standing where its text
// stood on an area of its compartment, and no number is left in the tool's
// list "TXT".
// "Popisy na texty": every visible label comes back as one block text of the
// same text and place in TEXTY_POPISU, every leader as a block line in
// CARY_POPISU. Saved and opened again, the labels are there.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QImage>
#include <QTest>

#include "app/maintool/maintool.h"
#include "app/maintool/project.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/tools/world.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation/textsandlines.h"
#include "exchange/block/blockelements.h"
#include "geometry/coordinate.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/strokefont.h"
#include "shell/graphicform.h"
#include "shell/toolgroup.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::RunUntil;

class FromTextsJourney : public MapJourney {
 protected:
  FromTextsJourney() : MapJourney("fromtextsjourney") {}

  // The block's own text layer.
  // The block's layers stand each under an interpret layer of the block's
  // name.
  static TEntity* BlockTexts() {
    for (TElement* block : Data()->Children()) {
      if (block->GetName() != "VRANOV.BLK" || !block->AsEntity()) continue;
      if (TElement* e = block->AsEntity()->FindElementByName("VRANOV.BLK TXT")) return e->AsEntity();
    }
    return nullptr;
  }
  static void PressLabels(const char* caption) {
    QAbstractButton* button = Press("Popisy", caption);
    ASSERT_NE(button, nullptr) << caption;
    EXPECT_LE(button->statusTip().size(), 40);
  }
  static std::vector<TGeometryTextAnnotation*> VisibleLabels(TEntity* layer) {
    std::vector<TGeometryTextAnnotation*> out;
    for (TElement* e : layer->Children())
      if (auto* label = e ? e->As<TGeometryTextAnnotation>() : nullptr; label && label->Visible)
        out.push_back(label);
    return out;
  }
};

TEST_F(FromTextsJourney, BlockTextsBecomeLabelsAndComeBack) {
  TMainTool* program = Open();
  ASSERT_NE(program, nullptr);
  ASSERT_NE(Map(), nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Popisy", "Popisy"));
  TEntity* blockTexts = BlockTexts();
  ASSERT_NE(blockTexts, nullptr);
  // The compartment numbers of the block (texts of kind 3) by their place.
  std::map<std::string, std::pair<double, double>> numbers;
  for (TElement* e : blockTexts->Children())
    if (auto* t = e->As<TMavelTextElement>(); t && t->Druh == 3)
      numbers[t->GetText()] = {t->GetStartPoint()->GetX(), t->GetStartPoint()->GetY()};
  ASSERT_EQ(numbers.size(), 2u);
  const QImage before = Shot("0_map");

  // "Texty na popisy": each number becomes a visible label where it stood,
  // anchored to an area of its compartment.
  ASSERT_NO_FATAL_FAILURE(PressLabels("Texty na popisy"));
  TEntity* labels = DataLayer("POPISY_TXT");
  ASSERT_NE(labels, nullptr) << Boxes();
  ASSERT_TRUE(RunUntil([&] { return VisibleLabels(labels).size() == numbers.size(); })) << Boxes();
  for (TGeometryTextAnnotation* label : VisibleLabels(labels)) {
    ASSERT_EQ(numbers.count(label->GetText()), 1u) << label->GetText();
    EXPECT_DOUBLE_EQ(label->GetX(), numbers[label->GetText()].first);
    EXPECT_DOUBLE_EQ(label->GetY(), numbers[label->GetText()].second);
    TElement* anchor = label->FindElementByClass<TGeometry>();
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(LabelledElementOf(label)->GetPropertyText("ODD"), label->GetText());
  }
  auto* tool = Map()->FindTool("PrevodTextu") ? Map()->FindTool("PrevodTextu")->As<TCreateTextAnnotationFromTextsAndLines>()
                                               : nullptr;
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Error, 0);
  ASSERT_NE(tool->FindElementByName("TXT"), nullptr);
  EXPECT_EQ(tool->FindElementByName("TXT")->AsEntity()->GetCount(), 0) << "every number found its area";
  const QImage withLabels = Shot("1_labels");
  EXPECT_NE(withLabels, before);

  // "Popisy na texty": the visible labels back as block texts, their
  // leaders as block lines.
  ASSERT_NO_FATAL_FAILURE(PressLabels("Popisy na texty"));
  ASSERT_TRUE(RunUntil([&] { return DataLayer("TEXTY_POPISU") != nullptr; })) << Boxes();
  TEntity* written = DataLayer("TEXTY_POPISU");
  TEntity* lines = DataLayer("CARY_POPISU");
  ASSERT_NE(lines, nullptr);
  ASSERT_EQ(written->GetCount(), static_cast<int>(numbers.size()));
  for (TElement* e : written->Children()) {
    auto* t = e->As<TMavelTextElement>();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(numbers.count(t->GetText()), 1u);
    EXPECT_DOUBLE_EQ(t->GetStartPoint()->GetX(), numbers[t->GetText()].first);
    EXPECT_EQ(t->CodePage, TCodePage::cpLatin2);
  }
  int leaders = 0;
  for (TGeometryTextAnnotation* label : VisibleLabels(labels))
    for (TElement* c : label->Children()) leaders += c->Is<TAnnotationAbscissa>() ? 1 : 0;
  EXPECT_EQ(lines->GetCount(), leaders);
  Shot("2_texts");

  // Saved and opened again: the labels are there, on the block's areas.
  ASSERT_NO_FATAL_FAILURE(SaveAndReopen(program));
  labels = DataLayer("POPISY_TXT");
  ASSERT_NE(labels, nullptr);
  const auto again = VisibleLabels(labels);
  ASSERT_EQ(again.size(), numbers.size());
  for (TGeometryTextAnnotation* label : again) EXPECT_EQ(numbers.count(label->GetText()), 1u) << label->GetText();
  Shot("3_reopened");
}

}  // namespace
}  // namespace sulka
