// A felling area hatched inside a stand group through the real map window
// with Qt's test events: "Šrafy" on the bar "Editace", a click into a stand
// group builds the area from the group's boundary and offers it to the
// felling dialog, whose OK files it into ARE_TEZ, where the map draws it.
// Saved and opened again, the area is in the project's object file.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include "app/maintool/maintool.h"
#include "app/maintool/project.h"
#include "core/tools/world.h"
#include "editing/editors/hatcheditor.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "render/drawing/device.h"
#include "shell/fenradialog.h"
#include "shell/graphicform.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::RunUntil;

class HatchJourney : public MapJourney {
 protected:
  HatchJourney() : MapJourney("hatchjourney") {}
};

TEST_F(HatchJourney, AnAreaHatchedInAStandGroupIsFiledAndKeptBySaving) {
  ScopedDialogDriver driver;
  TMainTool* program = Start();
  ASSERT_NE(program, nullptr);
  Settle();
  ASSERT_NE(Map(), nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Editace"));
  TEntity* felling = DataLayer("ARE_TEZ");
  ASSERT_NE(felling, nullptr);
  ASSERT_NE(DataLayer("SRF_KONSTRUKCE"), nullptr);
  ASSERT_NE(DataLayer("SRF_SLU"), nullptr);
  const int before = felling->GetCount();

  QAbstractButton* button = Press("Editace", "Šrafy");
  ASSERT_NE(button, nullptr);
  EXPECT_LE(button->statusTip().size(), 40);
  auto* editor = ActiveTool<TEditorSRFPloch>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->EditState, 1);
  ASSERT_NE(editor->FrameTree(), nullptr) << "the stand groups are the frames";
  ASSERT_GT(editor->FrameLayer()->GetCount(), 0);
  const QImage untouched = Shot("0_before");

  // A pixel well inside the picture that lies in a stand group.
  TPageProjection* projection = Map()->GetDevice()->GetProjection();
  const QSize size = Image()->size();
  QPoint at;
  for (int y = size.height() / 3; y < size.height() - 60 && at.isNull(); y += 15)
    for (int x = size.width() / 3; x < size.width() - 60 && at.isNull(); x += 15) {
      double mx = 0, my = 0;
      projection->PageToModelPoint(x, y, mx, my);
      if (editor->FrameTree()->PickAt(mx, my, 0)) at = QPoint(x, y);
    }
  ASSERT_FALSE(at.isNull());
  Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  Settle();
  EXPECT_EQ(editor->GetCursorIndex(), TEditorSRFPloch::kCursorFrame);
  EXPECT_TRUE(editor->FrameHit());

  // The forest hatch symbol, and OK;
  // the dialog's form is grabbed while it is shown.
  driver->Queue()
      .SetText("ComboSRF", "1")
      .Do([](IForm& form) { form.GrabToFile("/tmp/hatchjourney_dialog.png"); })
      .Result(kResultOK);
  Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  ASSERT_TRUE(RunUntil([&] { return felling->GetCount() == before + 1; })) << Boxes();
  ASSERT_EQ(driver->Runs().size(), 1u);
  EXPECT_EQ(driver->Runs()[0].caption, "Nová plocha");
  EXPECT_TRUE(driver->Runs()[0].problems.empty());
  TElement* filed = felling->GetElement(felling->GetCount() - 1);
  EXPECT_EQ(filed->ClassName(), "TTEZPlocha");
  EXPECT_NE(filed->GetPropertyText("ZNACKA"), "0");
  TGeometry* outline = filed->As<TGeometryElement>()->GetGeometry();
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->ClassName(), "TPolyLineAreaElement");
  double mx = 0, my = 0;
  projection->PageToModelPoint(at.x(), at.y(), mx, my);
  EXPECT_TRUE(outline->IsHit(mx, my, 0));
  const double area = outline->As<TAreaElement>()->GetArea();
  EXPECT_GT(area, 0);
  EXPECT_EQ(editor->EditState, 1);
  EXPECT_TRUE(program->GetProject()->GetModified());
  // The map draws the filed area.
  EXPECT_NE(Shot("1_filed"), untouched);
  // The hatched area is now what a click there takes.
  Mouse(QEvent::MouseMove, at + QPoint(1, 0), Qt::NoButton, Qt::NoButton);
  Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  Settle();
  EXPECT_EQ(editor->GetCursorIndex(), TEditorSRFPloch::kCursorHatched);

  ASSERT_NO_FATAL_FAILURE(SaveAndReopen(program));
  Settle();
  felling = DataLayer("ARE_TEZ");
  ASSERT_NE(felling, nullptr);
  ASSERT_EQ(felling->GetCount(), before + 1);
  TElement* kept = felling->GetElement(felling->GetCount() - 1);
  EXPECT_EQ(kept->ClassName(), "TTEZPlocha");
  TGeometry* keptOutline = kept->As<TGeometryElement>()->GetGeometry();
  ASSERT_NE(keptOutline, nullptr);
  EXPECT_NEAR(keptOutline->As<TAreaElement>()->GetArea(), area, 1e-6 * area);
  Shot("2_reopened");
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace sulka
