// Repairing what a check found, through the real map window: a check of
// the detail lines' lengths, run the way every button of the bar
// "Kontroly" runs, marks two lines of no length drawn side by side and one
// short line; "Nulové linie" on that bar then removes the two lines (their
// features stay without geometry), keeps the short line and its marker,
// and the status bar counts what it did. A second press with nothing left
// to remove changes nothing.
#include <gtest/gtest.h>

#include "checks_fixture.h"

#include <string>
#include <vector>

#include <QAbstractButton>

#include "checks/framework/checktool.h"
#include "core/elements/element.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "shell/graphicform.h"

namespace sulka {
namespace {

using testing::ChecksJourney;
using testing::RunUntil;

class RepairsJourney : public ChecksJourney {
 protected:
  RepairsJourney() : ChecksJourney("repairsjourney") {}

  // A detail line of the block format through the points.
  static TMavelLineElement* DetailLine(const std::vector<TPointRec>& points) {
    auto* f = new TMavelLineElement();
    auto* l = new TPolyLineElement();
    for (const TPointRec& p : points) l->AddXY(p.X, p.Y);
    l->RecalculateBoundsFromCoords();
    l->UpdateLabelPoint();
    f->SetGeometry(l);
    DataLayer("LIN_DET")->As<TRectEntity>()->AddElement(f);
    return f;
  }
  // The detail lines no longer than the check allows, the sample's own
  // among them.
  static int ShortDetailLines(double most) {
    int n = 0;
    for (TElement* e : DataLayer("LIN_DET")->Children()) {
      auto* f = e->As<TGeometryElement>();
      auto* l = f && f->GetGeometry() ? f->GetGeometry()->As<TPolyLineElement>() : nullptr;
      if (l && !(l->GetLength() > most)) ++n;
    }
    return n;
  }
};

TEST_F(RepairsJourney, ZeroLinesFoundByALengthCheckAreRemoved) {
  ASSERT_NE(OpenWithChecks(), nullptr);
  ASSERT_NE(DataLayer("LIN_DET"), nullptr);

  // Three faulty lines in the middle of the picture: two of no length next
  // to each other in the layer, one short.
  const QPoint middle(Image()->width() / 2, Image()->height() / 2);
  const TPointRec at = ModelAt(middle);
  const int sampleShort = ShortDetailLines(0.5);
  const int sampleZero = ShortDetailLines(0);
  TMavelLineElement* zero1 = DetailLine({at, at});
  TMavelLineElement* zero2 = DetailLine({{at.X + 20, at.Y}, {at.X + 20, at.Y}});
  TMavelLineElement* shortLine = DetailLine({{at.X - 20, at.Y}, {at.X - 19.8, at.Y}});
  const ElementRef<TMavelLineElement> z1(zero1), z2(zero2), s(shortLine);
  Shot(Image(), "0_before");

  // The length check of the detail lines, as a button of the bar runs it.
  ASSERT_TRUE(RunChecks("LIN_DET", "kontrola : TCheckPropsTool\n",
                        "kontrola = CREATE(TCheckPropsTool, Delky)\n"
                        "kontrola.ErrorCode = '5010'\n"
                        "kontrola.CheckGeometry = 'TRUE'\n"
                        "kontrola.TestCondition = 'Length > 0.5'\n"
                        "kontrola.MsgProp = 'Length'\n"
                        "nastroj.ToolToAdd = kontrola\n"))
      << Boxes();
  TErrorElementCollection* markers = Markers();
  ASSERT_NE(markers, nullptr) << Boxes();
  const int found = markers->GetCount();
  EXPECT_EQ(found, sampleShort + 3);
  EXPECT_EQ(Status(), "Počet chyb: " + std::to_string(found));
  Shot(Image(), "1_checked");

  QAbstractButton* button = Press("Kontroly", "Nulové linie");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(RunUntil([&] { return Status().rfind("Zrušeno", 0) == 0; })) << Boxes();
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
  EXPECT_EQ(removed, 2 + sampleZero);
  for (TElement* m : markers->Children()) {
    auto* marker = m->As<TErrorGeometryElement>();
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->GetNoGeometry());
    EXPECT_GT(marker->GetGeometry()->As<TPolyLineElement>()->GetLength(), 0);
  }
  EXPECT_EQ(Status(), "Zrušeno nulových linií: " + std::to_string(removed) +
                                  ", počet chyb: " + std::to_string(markers->GetCount()));
  Shot(Image(), "2_repaired");

  // Nothing left to remove: the list stays as it is.
  const int left = markers->GetCount();
  Map()->SetText("");
  ASSERT_NE(Press("Kontroly", "Nulové linie"), nullptr);
  ASSERT_TRUE(RunUntil([&] { return Status() == "Zrušeno nulových linií: 0, počet chyb: " +
                                                            std::to_string(left); }))
      << Status() << Boxes();
  ASSERT_NE(Markers(), nullptr);
  EXPECT_EQ(Markers()->GetCount(), left);
  EXPECT_FALSE(s->GetNoGeometry());
}

}  // namespace
}  // namespace sulka
