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

using testing::MapJourney;
using testing::RunUntil;

class PointJourney : public MapJourney {
 protected:
  PointJourney() : MapJourney("pointjourney") {}

  static TGeometry* GeometryOf(TElement* e) { return e->As<TGeometryElement>()->GetGeometry(); }
};

TEST_F(PointJourney, APointIsPlacedMovedTurnedAndKeptBySaving) {
  ScopedDialogDriver driver;
  TMainTool* program = Start();
  ASSERT_NE(program, nullptr);
  Settle();
  ASSERT_NE(Map(), nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Editace"));
  TEntity* layer = DataLayer("PNT");
  ASSERT_NE(layer, nullptr);
  EXPECT_NE(layer->As<TPointCollection>(), nullptr);
  const int before = layer->GetCount();
  const QImage untouched = Shot("0_before");

  ASSERT_NE(Press("Editace", "Bod"), nullptr);
  auto* editor = ActiveTool<TPointEditor>();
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
  EXPECT_EQ(GeometryOf(point)->GetX(), ModelAt(at).X);
  EXPECT_EQ(GeometryOf(point)->GetY(), ModelAt(at).Y);
  EXPECT_TRUE(program->GetProject()->GetModified());
  EXPECT_NE(Shot("1_placed"), untouched);

  // Dragged; "Starý" stores it where it was dropped.
  const QPoint moved = at + QPoint(80, 40);
  driver->Queue(DialogAnswer().Expect("Starý").Result(kResultOK));
  Drag(at, moved);
  ASSERT_TRUE(RunUntil([&] { return point->IsOwnedBy(layer); })) << Boxes();
  EXPECT_EQ(GeometryOf(point)->GetX(), ModelAt(moved).X);
  EXPECT_EQ(GeometryOf(point)->GetY(), ModelAt(moved).Y);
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
  ASSERT_NO_FATAL_FAILURE(SaveAndReopen(program));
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
