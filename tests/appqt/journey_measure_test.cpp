// Measuring on the sample's forest map through the real map window with
// Qt's test events: "Délka" on the bar "Měření" takes three clicks and the
// measure monitor in the bottom bar shows the polyline's length; the right
// button starts again; "Plocha" then measures a triangle in hectares.
// Nothing is stored: the project stays unchanged.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include "core/base/numformat.h"
#include "core/tools/world.h"
#include "editing/editors/measuretools.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "shell/graphicform.h"
#include "shell/measuremonitor.h"
#include "shell/toolgroup.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::RunUntil;

class MeasureJourney : public MapJourney {
 protected:
  MeasureJourney() : MapJourney("measurejourney") {}

  // The whole window: the monitor is in its bottom bar.
  void WindowShot(const std::string& name) const {
    Settle();
    Shot(WidgetOf(Map()->GetForm()), name);
  }
  static TMeasureMonitorFrame* Monitor() {
    TTool* bar = Map()->FindTool("Monitory");
    auto* group = bar ? bar->As<TTechnology>() : nullptr;
    TTool* tool = group ? group->FindTool("Mereni") : nullptr;
    return tool ? tool->As<TMeasureMonitorFrame>() : nullptr;
  }
  static double Distance(QPoint a, QPoint b) {
    const TPointRec p = ModelAt(a), q = ModelAt(b);
    return std::hypot(q.X - p.X, q.Y - p.Y);
  }
  // The sample's map window with its bar "Měření" shown.
  void OpenWithMeasureBar() {
    ASSERT_NE(Start(), nullptr);
    Settle();
    ASSERT_NE(Map(), nullptr);
    ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Mereni", "Měření"));
  }
  template <class Tool> Tool* Choose(const char* caption) {
    return Press("Mereni", caption) ? ActiveTool<Tool>() : nullptr;
  }
};

TEST_F(MeasureJourney, ALengthAndAnAreaReachTheMonitor) {
  ASSERT_NO_FATAL_FAILURE(OpenWithMeasureBar());
  TMeasureMonitorFrame* monitor = Monitor();
  ASSERT_NE(monitor, nullptr);
  ASSERT_NE(monitor->GetFrame(), nullptr);
  QWidget* label = WidgetOf(monitor->GetFrame()->FindControl("l_Text"));
  ASSERT_NE(label, nullptr);

  auto* length = Choose<TMeasureLengthTool>("Délka");
  ASSERT_NE(length, nullptr) << Boxes();
  const QPoint a(150, 90), b(370, 90), c(370, 250);
  Click(a);
  Click(b);
  Click(c);
  const double measured = Distance(a, b) + Distance(b, c);
  EXPECT_NEAR(length->GetLength(), measured, 1e-6);
  const std::string shown = "Délka " + FormatFloatPicture("0.00", measured) + " m";
  ASSERT_TRUE(RunUntil([&] { return monitor->GetText() == shown; })) << monitor->GetText();
  EXPECT_TRUE(label->isVisible());
  WindowShot("1_length");

  // The right button finishes: a new, empty measurement.
  Click(c, Qt::RightButton);
  ASSERT_TRUE(RunUntil([&] { return monitor->GetText() == "Délka " + FormatFloatPicture("0.00", 0) + " m"; }))
      << monitor->GetText();
  EXPECT_EQ(length->Working()->GetCoordsCount(), 0);

  auto* area = Choose<TMeasureAreaTool>("Plocha");
  ASSERT_NE(area, nullptr) << Boxes();
  EXPECT_TRUE(area->GetUsePattern());
  Click(a);
  Click(b);
  Click(c);
  const double hectares = Distance(a, b) * Distance(b, c) / 2 / 10000;
  EXPECT_NEAR(area->GetArea() / 10000, hectares, 1e-9);
  const std::string areaShown = "Plocha " + FormatFloatPicture("0.0000", area->GetArea() / 10000) + " ha";
  ASSERT_TRUE(RunUntil([&] { return monitor->GetText() == areaShown; })) << monitor->GetText();
  WindowShot("2_area");
  EXPECT_EQ(Boxes(), "");
}

// The monitor shows a measure only while the tool that made it is at work:
// the shape editor, which reports nothing, and the shape selector leave it
// empty, and the measuring tool's fresh start as it is left does not come
// back over it.
TEST_F(MeasureJourney, AnotherToolTakesTheMeasureAway) {
  ASSERT_NO_FATAL_FAILURE(OpenWithMeasureBar());
  TMeasureMonitorFrame* monitor = Monitor();
  ASSERT_NE(monitor, nullptr);
  struct Row {
    const char* measure;
    const char* then;  // on the bar "Editace"
  };
  for (const Row& r : {Row{"Délka", "Tvar"}, Row{"Plocha", "Výběr tvarů"}}) {
    SCOPED_TRACE(r.measure);
    ASSERT_NE(Press("Mereni", r.measure), nullptr) << Boxes();
    Click(QPoint(150, 90));
    Click(QPoint(370, 90));
    Click(QPoint(370, 250));
    ASSERT_TRUE(RunUntil([&] { return monitor->GetText().rfind(r.measure, 0) == 0; })) << monitor->GetText();
    ASSERT_NE(Press("Editace", r.then), nullptr) << Boxes();
    Settle();
    EXPECT_EQ(monitor->GetText(), "");
  }
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace sulka
