// Points of the sample project through the real map window with Qt's test
// events: "Bod" on the bar "Editace" places a point into the project's layer
// PNT with a click, moves it with a drag, turns it after the mouse through
// the dialog's "Úhel" and stores it with a click; saved and opened again, the
// point is there with its place and angle. The dialog of a new point shows
// its fields whole and, with its defaults, makes a point the map shows.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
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

// The dialog as a quick click on the map opens it for a new point, left at
// its defaults: the kinds of the project's kind table offered by name, every
// caption beside its field with room for its letters, the widest kind whole
// in the list; OK gives the point the first kind's colour and symbol, and
// the map shows it where it was put.
TEST_F(PointJourney, TheDialogShowsItsFieldsAndItsDefaultsDrawThePoint) {
  ScopedDialogDriver driver;
  ASSERT_NE(Start(), nullptr);
  Settle();
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Editace"));
  TEntity* layer = DataLayer("PNT");
  ASSERT_NE(layer, nullptr);
  const int before = layer->GetCount();
  ASSERT_NE(Press("Editace", "Bod"), nullptr);
  ASSERT_NE(ActiveTool<TPointEditor>(), nullptr) << Boxes();
  const QPoint at(Image()->width() / 2 + 150, Image()->height() / 2 + 120);
  const QImage untouched = Shot("6_before_default");

  std::vector<std::string> kinds;
  std::vector<std::string> cramped;
  int width = 0;
  driver->Queue()
      .Expect("Nový")
      .Do([&](IForm& f) {
        QWidget* form = WidgetOf(&f);
        width = form->width();
        if (IControl* box = f.FindControl("ComboDruh")) {
          kinds = box->Items();
          QWidget* w = WidgetOf(box);
          for (const std::string& k : kinds)
            if (w->fontMetrics().horizontalAdvance(QString::fromStdString(k)) + 30 > w->width()) cramped.push_back(k);
        }
        for (const auto& [caption, field] : {std::pair{"Label4", "ColorPanel"}, std::pair{"Label5", "ed_Znacka"},
                                             std::pair{"Label6", "ed_AtrPuv"}}) {
          QWidget* label = WidgetOf(f.FindControl(caption));
          QWidget* edit = WidgetOf(f.FindControl(field));
          if (!label || !edit) {
            cramped.push_back(caption);
            continue;
          }
          const int right = label->x() + label->fontMetrics().horizontalAdvance(label->property("text").toString());
          if (right > edit->x() || edit->x() + edit->width() > form->width()) cramped.push_back(caption);
        }
        WidgetOf(&f)->grab().save(QString::fromStdString((base_ / "dialog_bodu.png").string()));
      })
      .Result(kResultOK);
  // A person's quick click: the release already waits while the press is
  // handled (the dialog lets messages run as it gives the new point its
  // kind).
  Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
  QApplication::postEvent(Image(), new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at),
                                                   QPointF(Image()->mapToGlobal(at)), Qt::LeftButton,
                                                   Qt::NoButton, Qt::NoModifier));
  Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Settle();
  ASSERT_TRUE(RunUntil([&] { return layer->GetCount() == before + 1; })) << Boxes();
  EXPECT_EQ(DialogDriver::Instance().Pending(), 0u);
  EXPECT_EQ(kinds, (std::vector<std::string>{"hraniční znak[1]", "myslivecké zařízení[5]"}));
  EXPECT_TRUE(cramped.empty()) << cramped.front();
  EXPECT_GT(width, 118);
  auto* point = layer->GetElement(layer->GetCount() - 1)->As<TMavelPointElement>();
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->Druh, 1);
  EXPECT_EQ(point->Barva, 2);
  EXPECT_EQ(point->Znacka, 1001);
  // Drawn where it was put: the square about the place differs from before.
  const auto changedAround = [&](const QImage& after) {
    int n = 0;
    for (int y = at.y() - 10; y <= at.y() + 10; ++y)
      for (int x = at.x() - 10; x <= at.x() + 10; ++x) n += untouched.pixel(x, y) != after.pixel(x, y);
    return n;
  };
  EXPECT_TRUE(RunUntil([&] { return changedAround(Shot("7_default_point")) > 10; }));
}

}  // namespace
}  // namespace sulka
