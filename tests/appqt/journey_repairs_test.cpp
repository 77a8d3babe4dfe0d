// Repairing what a check found, through the real map window: a check of
// the detail lines' lengths, run the way every button of the bar
// "Kontroly" runs, marks two lines of no length drawn side by side and one
// short line; "Nulové linie" on that bar then removes the two lines (their
// features stay without geometry), keeps the short line and its marker,
// and the status bar counts what it did. A second press with nothing left
// to remove changes nothing.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <fstream>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QImage>

#include "checks/framework/checktool.h"
#include "core/base/codepage.h"
#include "core/commands/commandline.h"
#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "shell/graphicform.h"
#include "ui/qt/qtwidgets.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::RunUntil;

// The length check of the detail lines, written as a button of the bar.
constexpr const char* kLengthCheck = R"(// Délky linií detailu
nastroj : TCheckAndCreateErrorElements
kontrola : TCheckPropsTool
CALL(Kontroly_Pred.zof)
nastroj = CREATE(TCheckAndCreateErrorElements, Kontrola)
WORLD.MAPA.ToolToAdd = nastroj
nastroj.Comment = 'Délky linií'
kontrola = CREATE(TCheckPropsTool, Delky)
kontrola.ErrorCode = '5010'
kontrola.CheckGeometry = 'TRUE'
kontrola.TestCondition = 'Length > 0.5'
kontrola.MsgProp = 'Length'
nastroj.ToolToAdd = kontrola
nastroj.Input = WORLD.ObjectModel.DATA.LIN_DET
nastroj.DOIT()
CALL(Kontroly_Po.zof)
)";

class RepairsJourney : public MapJourney {
 protected:
  RepairsJourney() : MapJourney("repairsjourney") {}

  // A detail line of the block format through the points.
  TMavelLineElement* DetailLine(const std::vector<TPointRec>& points) {
    TEntity* lin = DataLayer("LIN_DET");
    auto* f = new TMavelLineElement();
    auto* l = new TPolyLineElement();
    for (const TPointRec& p : points) l->AddXY(p.X, p.Y);
    l->RecalculateBoundsFromCoords();
    l->UpdateLabelPoint();
    f->SetGeometry(l);
    lin->As<TRectEntity>()->AddElement(f);
    return f;
  }
  void RunScript(const std::string& name, const std::string& text) {
    std::ofstream(base_ / name, std::ios::binary) << Utf8ToCodePage(text, CodePage::Win1250);
    Owned<TCommandLine> line(new TCommandLine());
    line->SetActualDirectory(base_.string());
    line->SetFileName(name);
    line->DoIt();
    EXPECT_EQ(line->Error, 0) << Boxes();
    Settle();
  }
  static TEntity* Markers() {
    TTool* run = Map()->FindTool("Kontrola");
    TElement* list = run ? run->FindElementByName("CHYBY") : nullptr;
    return list ? list->AsEntity() : nullptr;
  }
  // The detail lines no longer than the check allows, the sample's own
  // among them.
  static int ShortDetailLines() {
    int n = 0;
    for (TElement* e : DataLayer("LIN_DET")->Children()) {
      auto* f = e->As<TGeometryElement>();
      auto* l = f && f->GetGeometry() ? f->GetGeometry()->As<TPolyLineElement>() : nullptr;
      if (l && !(l->GetLength() > 0.5)) ++n;
    }
    return n;
  }
};

TEST_F(RepairsJourney, ZeroLinesFoundByALengthCheckAreRemoved) {
  ASSERT_NE(Start(), nullptr);
  Settle();
  ASSERT_NE(Map(), nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Kontroly", "Kontroly"));
  ASSERT_NE(DataLayer("LIN_DET"), nullptr);

  // Three faulty lines in the middle of the picture: two of no length next
  // to each other in the layer, one short.
  const QPoint middle(Image()->width() / 2, Image()->height() / 2);
  const TPointRec at = ModelAt(middle);
  const int sampleShort = ShortDetailLines();
  TMavelLineElement* zero1 = DetailLine({at, at});
  TMavelLineElement* zero2 = DetailLine({{at.X + 20, at.Y}, {at.X + 20, at.Y}});
  TMavelLineElement* shortLine = DetailLine({{at.X - 20, at.Y}, {at.X - 19.8, at.Y}});
  const ElementRef<TMavelLineElement> z1(zero1), z2(zero2), s(shortLine);
  Shot(Image(), "0_before");

  RunScript("Kontroly_Delky.zof", kLengthCheck);
  TEntity* markers = Markers();
  ASSERT_NE(markers, nullptr) << Boxes();
  const int found = markers->GetCount();
  EXPECT_EQ(found, sampleShort + 3);
  EXPECT_EQ(Map()->GetText(), "Počet chyb: " + std::to_string(found));
  Shot(Image(), "1_checked");

  QAbstractButton* button = Press("Kontroly", "Nulové linie");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(RunUntil([&] { return Map()->GetText().rfind("Zrušeno", 0) == 0; })) << Boxes();
  // Both lines of no length are gone, however close their markers stood in
  // the list; their features stay without geometry.
  ASSERT_TRUE(z1.get() && z2.get() && s.get());
  EXPECT_TRUE(z1->GetNoGeometry());
  EXPECT_TRUE(z2->GetNoGeometry());
  ASSERT_FALSE(s->GetNoGeometry());
  EXPECT_NEAR(s->GetGeometry()->As<TPolyLineElement>()->GetLength(), 0.2, 1e-9);
  markers = Markers();
  ASSERT_NE(markers, nullptr);
  const int removed = found - markers->GetCount();
  EXPECT_GE(removed, 2);
  for (TElement* m : markers->Children()) {
    auto* marker = m->As<TErrorGeometryElement>();
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->GetNoGeometry());
    EXPECT_GT(marker->GetGeometry()->As<TPolyLineElement>()->GetLength(), 0);
  }
  EXPECT_EQ(Map()->GetText(), "Zrušeno nulových linií: " + std::to_string(removed) +
                                  ", počet chyb: " + std::to_string(markers->GetCount()));
  Shot(Image(), "2_repaired");

  // Nothing left to remove: the list stays as it is.
  const int left = markers->GetCount();
  Map()->SetText("");
  ASSERT_NE(Press("Kontroly", "Nulové linie"), nullptr);
  ASSERT_TRUE(RunUntil([&] { return Map()->GetText() == "Zrušeno nulových linií: 0, počet chyb: " +
                                                            std::to_string(left); }))
      << Map()->GetText() << Boxes();
  ASSERT_NE(Markers(), nullptr);
  EXPECT_EQ(Markers()->GetCount(), left);
  EXPECT_FALSE(s->GetNoGeometry());
}

}  // namespace
}  // namespace sulka
