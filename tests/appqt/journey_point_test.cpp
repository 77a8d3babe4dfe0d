// Points of the sample project through the real map window with Qt's test
// events: "Bod" on the bar "Editace" places a point into the project's layer
// PNT with a click, moves it with a drag, turns it after the mouse through
// the dialog's "Úhel" and stores it with a click; saved and opened again, the
// point is there with its place and angle.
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
#include "app/qt/mainform.h"
#include "core/tools/world.h"
#include "editing/editors/pointeditor.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "shell/fenradialog.h"
#include "shell/graphicform.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using testing::ProgramJourney;
using testing::RunUntil;

class PointJourney : public ProgramJourney {
 protected:
  PointJourney() : ProgramJourney("pointjourney") {}

  static TGraphicForm* Map() { return MapWindow(); }
  // Quiet rounds of the program without a drawing: the posted work of an
  // event, and the redraw it asked for, are over.
  void Settle() {
    int quiet = 0;
    RunUntil([&] {
      quiet = Map() && Map()->GetBusy() ? 0 : quiet + 1;
      return quiet > 25;
    });
  }
  QWidget* Image() { return WidgetOf(Map()->Image()); }
  TEntity* DataLayer(const char* name) {
    TElement* e = World()->GetObjectModel()->FindElementByName("DATA")->AsEntity()->FindElementByName(name);
    return e ? e->AsEntity() : nullptr;
  }
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(Image()->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(Image(), &e);
    QApplication::processEvents();
  }
  void Click(QPoint at) {
    Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    Settle();
  }
  void Drag(QPoint from, QPoint to) {
    Mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
      Mouse(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    Settle();
  }
  QImage Shot(const std::string& name) {
    Settle();
    QImage picture = Image()->grab().toImage();
    const char* dir = std::getenv("SULKA_SAVE_IMAGES");
    picture.save(QString::fromStdString(std::string(dir ? dir : "/tmp") + "/pointjourney_" + name + ".png"));
    return picture;
  }
  // The model point of the picture's pixel.
  TPointRec ModelOf(QPoint at) {
    TPointRec p{};
    Map()->GetDevice()->GetProjection()->PageToModelPoint(at.x(), at.y(), p.X, p.Y);
    return p;
  }
  static TGeometry* GeometryOf(TElement* e) { return e->As<TGeometryElement>()->GetGeometry(); }
};

TEST_F(PointJourney, APointIsPlacedMovedTurnedAndKeptBySaving) {
  ScopedDialogDriver driver;
  TMainTool* program = Start();
  ASSERT_NE(program, nullptr);
  Settle();
  ASSERT_NE(Map(), nullptr);
  IControl* item = Map()->GetForm()->FindControl("bar_Editace");
  ASSERT_NE(item, nullptr) << Boxes();
  if (!item->Checked()) item->Click();
  TEntity* layer = DataLayer("PNT");
  ASSERT_NE(layer, nullptr);
  EXPECT_NE(layer->As<TPointCollection>(), nullptr);
  const int before = layer->GetCount();
  const QImage untouched = Shot("0_before");

  QAbstractButton* button = ProgramJourney::Button(Map(), "Editace", "Bod");
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  Settle();
  auto* editor = Map()->GetActiveTool() ? Map()->GetActiveTool()->As<TPointEditor>() : nullptr;
  ASSERT_NE(editor, nullptr) << Boxes();
  EXPECT_EQ(editor->EditState, 1);
  ASSERT_NE(editor->LevelTree(), nullptr);

  // A click on empty map: the dialog "Nový" stores the new point.
  const QPoint at(Image()->width() / 2 - 100, Image()->height() / 2);
  driver->Queue(DialogAnswer().Expect("Nový").Result(kResultOK));
  Click(at);
  ASSERT_TRUE(RunUntil([&] { return layer->GetCount() == before + 1; })) << Boxes();
  TElement* point = layer->GetElement(layer->GetCount() - 1);
  ASSERT_NE(point->As<TMavelPointElement>(), nullptr);
  EXPECT_EQ(GeometryOf(point)->GetX(), ModelOf(at).X);
  EXPECT_EQ(GeometryOf(point)->GetY(), ModelOf(at).Y);
  EXPECT_TRUE(program->GetProject()->GetModified());
  EXPECT_NE(Shot("1_placed"), untouched);

  // Dragged; "Starý" stores it where it was dropped.
  const QPoint moved = at + QPoint(80, 40);
  driver->Queue(DialogAnswer().Expect("Starý").Result(kResultOK));
  Drag(at, moved);
  ASSERT_TRUE(RunUntil([&] { return point->IsOwnedBy(layer); })) << Boxes();
  EXPECT_EQ(GeometryOf(point)->GetX(), ModelOf(moved).X);
  EXPECT_EQ(GeometryOf(point)->GetY(), ModelOf(moved).Y);
  Shot("2_moved");

  // Clicked, "Úhel" turns it after the mouse; the next click stores it.
  driver->Queue(DialogAnswer().Expect("Starý").Click("b_Angle"));
  Click(moved);
  ASSERT_EQ(editor->EditState, 4) << Boxes();
  const QPoint target = moved + QPoint(120, 0);
  Mouse(QEvent::MouseMove, target, Qt::NoButton, Qt::NoButton);
  Settle();
  Shot("3_turning");
  driver->Queue(DialogAnswer().Expect("Starý").Result(kResultOK));
  Click(target);
  ASSERT_TRUE(RunUntil([&] { return editor->EditState == 1 && point->IsOwnedBy(layer); })) << Boxes();
  // The mouse right of the point: a quarter turn clockwise.
  EXPECT_NEAR(GeometryOf(point)->Angle, -1.5707963267948966, 1e-9);
  Shot("4_turned");
  EXPECT_EQ(DialogDriver::Instance().Pending(), 0u);
  const TPointRec stored{GeometryOf(point)->GetX(), GeometryOf(point)->GetY()};
  const double angle = GeometryOf(point)->Angle;

  // Saved and opened again: the object file holds the point.
  QAbstractButton* save = ProgramJourney::Button(Map(), "Projekt", "Uložit");
  ASSERT_NE(save, nullptr);
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return !program->GetProject()->GetModified(); })) << Boxes();
  Stop();
  program = Start();
  ASSERT_NE(program, nullptr);
  layer = DataLayer("PNT");
  ASSERT_NE(layer, nullptr);
  ASSERT_EQ(layer->GetCount(), before + 1);
  bool found = false;
  for (TElement* e : layer->Children()) {
    TGeometry* g = e->As<TMavelPointElement>() ? GeometryOf(e) : nullptr;
    found = found || (g && g->GetX() == stored.X && g->GetY() == stored.Y && std::fabs(g->Angle - angle) < 1e-9);
  }
  EXPECT_TRUE(found);
  Shot("5_reopened");
}

}  // namespace
}  // namespace sulka
