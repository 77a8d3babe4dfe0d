// Editing the sample's stand-group labels by hand through the real map
// window. "Popisy skupin" makes the labels, "Úprava popisů" takes them: a
// label dragged with the mouse moves with it, a right click and "Úhel"
// turn it after the mouse until the next click, a right click and "Storno"
// change nothing. Saved and opened again, the label is where it was left.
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
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/tools/world.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation/annotationeditor.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "render/drawing/device.h"
#include "shell/graphicform.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::ProgramJourney;
using testing::RunUntil;

constexpr int32_t kResultStorno = 2;
constexpr int32_t kResultAngle = 9;

class AnnEditorJourney : public MapJourney {
 protected:
  AnnEditorJourney() : MapJourney("anneditorjourney") {}

  static TGeometryAnnotationCollection* Labels() {
    TEntity* layer = DataLayer("POPISY_SKP");
    return layer ? layer->As<TGeometryAnnotationCollection>() : nullptr;
  }
  static QPoint Pixel(double x, double y) { return PixelAt(x, y); }
  static void PressTool(const char* group, const char* caption) {
    ASSERT_NE(Press(group, caption), nullptr) << caption;
  }
};

TEST_F(AnnEditorJourney, ALabelDraggedAndTurnedStaysWhereItWasLeft) {
  ScopedDialogDriver driver;
  TMainTool* program = Open();
  ASSERT_NE(program, nullptr);
  ASSERT_NE(Map(), nullptr);
  IControl* bar = Map()->GetForm()->FindControl("bar_Popisy");
  ASSERT_NE(bar, nullptr);
  if (!bar->Checked()) bar->Click();
  PressTool("Popisy", "Popisy skupin");
  ASSERT_TRUE(RunUntil([&] { return Labels() && Labels()->GetCount() > 0; })) << Boxes();
  TGeometryAnnotationCollection* layer = Labels();

  PressTool("Popisy", "Úprava popisů");
  auto* editor =
      Map()->GetActiveTool() ? Map()->GetActiveTool()->As<TGeometryTextAnnotationEditor>() : nullptr;
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(RunUntil([&] { return editor->EditState == 1; })) << Boxes();
  ASSERT_NE(editor->LevelTree(), nullptr);

  // A label well inside the picture that the mouse finds at its centre.
  TGeometryTextAnnotation* label = nullptr;
  QPoint at;
  const QSize size = Image()->size();
  for (TElement* e : layer->Children()) {
    auto* l = e->As<TGeometryTextAnnotation>();
    if (!l) continue;
    const QPoint p = Pixel(l->GetCenterX(), l->GetCenterY());
    if (p.x() < 80 || p.y() < 80 || p.x() > size.width() - 80 || p.y() > size.height() - 80) continue;
    Mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
    if (editor->Edited() == l) {
      label = l;
      at = p;
      break;
    }
  }
  ASSERT_NE(label, nullptr);
  const QImage before = Shot("0_labels");

  // Dragged 40 pixels right and 24 down.
  const QPoint shift(40, 24);
  Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  for (int step = 1; step <= 4; ++step)
    Mouse(QEvent::MouseMove, at + shift * step / 4, Qt::NoButton, Qt::LeftButton);
  Shot("1_dragging");
  Mouse(QEvent::MouseButtonRelease, at + shift, Qt::LeftButton, Qt::NoButton);
  Settle();
  const QPoint moved = Pixel(label->GetCenterX(), label->GetCenterY());
  EXPECT_LE(std::abs(moved.x() - (at + shift).x()), 1);
  EXPECT_LE(std::abs(moved.y() - (at + shift).y()), 1);
  EXPECT_TRUE(program->GetProject()->GetModified());
  const QImage dragged = Shot("2_dragged");
  EXPECT_NE(dragged, before);

  // Turned: a right click with "Úhel", the mouse straight above the
  // label's start point, a left click fixes the angle.
  at += shift;
  driver->Queue().Result(kResultAngle);
  Click(at, Qt::RightButton);
  ASSERT_EQ(editor->EditState, 2);
  const QPoint start = Pixel(label->GetX(), label->GetY());
  const QPoint above = start - QPoint(0, 60);
  Mouse(QEvent::MouseMove, above, Qt::NoButton, Qt::NoButton);
  Click(above, Qt::LeftButton);
  EXPECT_EQ(editor->EditState, 1);
  EXPECT_NEAR(label->Angle, 1.5707963267948966, 0.05);
  Shot("3_turned");

  // A right click on the label and Storno change nothing.
  const double x = label->GetX(), y = label->GetY(), angle = label->Angle;
  const QPoint centre = Pixel(label->GetCenterX(), label->GetCenterY());
  Mouse(QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
  ASSERT_EQ(editor->Edited(), label);
  driver->Queue().Result(kResultStorno);
  Click(centre, Qt::RightButton);
  EXPECT_EQ(driver->Pending(), 0u);
  EXPECT_EQ(label->GetX(), x);
  EXPECT_EQ(label->GetY(), y);
  EXPECT_EQ(label->Angle, angle);
  EXPECT_EQ(editor->EditState, 1);
  Shot("4_storno");

  // Saved and opened again: the label is where it was left.
  const int index = layer->IndexOf(label);
  const std::string text = label->GetText();
  QAbstractButton* save = ProgramJourney::Button(Map(), "Projekt", "Uložit");
  ASSERT_NE(save, nullptr);
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return !program->GetProject()->GetModified(); })) << Boxes();
  Stop();
  program = Open();
  ASSERT_NE(program, nullptr);
  layer = Labels();
  ASSERT_NE(layer, nullptr);
  ASSERT_GT(layer->GetCount(), index);
  auto* again = layer->GetElement(index)->As<TGeometryTextAnnotation>();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetText(), text);
  EXPECT_NEAR(again->GetX(), x, 1e-6);
  EXPECT_NEAR(again->GetY(), y, 1e-6);
  EXPECT_NEAR(again->Angle, angle, 1e-9);
  Shot("5_reopened");
}

}  // namespace
}  // namespace sulka
