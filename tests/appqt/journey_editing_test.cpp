// Choosing lines of the sample's forest map through the real map window
// with Qt's test events: the bar "Editace" with "Výběr linií", a click on a
// line of LIN_DET, a Shift click on another one, and a band dragged with
// Ctrl over the first; the project's selection layer holds exactly what was
// chosen, and the pictures show the highlights come and go.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include "app/maintool/maintool.h"
#include "app/qt/mainform.h"
#include "app/qt/program.h"
#include "core/base/paths.h"
#include "core/tools/world.h"
#include "editing/editors/selectors.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "render/drawing/device.h"
#include "shell/graphicform.h"
#include "shell/toolgroup.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using testing::ProgramJourney;
using testing::RunUntil;

class EditingJourney : public ProgramJourney {
 protected:
  EditingJourney() : ProgramJourney("editingjourney") {}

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
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held, Qt::KeyboardModifiers keys) {
    QMouseEvent e(type, QPointF(at), QPointF(Image()->mapToGlobal(at)), button, held, keys);
    QApplication::sendEvent(Image(), &e);
    QApplication::processEvents();
  }
  void Click(QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, keys);
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, keys);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, keys);
    Settle();
  }
  void Band(QPoint from, QPoint to, Qt::KeyboardModifiers keys) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, keys);
    for (int step = 1; step <= 4; ++step)
      Mouse(QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton, keys);
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, keys);
    Settle();
  }
  QImage Shot(const std::string& name) {
    Settle();
    QImage picture = Image()->grab().toImage();
    const char* dir = std::getenv("SULKA_SAVE_IMAGES");
    picture.save(QString::fromStdString(std::string(dir ? dir : "/tmp") + "/editingjourney_" + name + ".png"));
    return picture;
  }
  static std::vector<TElement*> Members(TEntity* e) {
    std::vector<TElement*> out(e->Children().begin(), e->Children().end());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// A line of the layer and the pixel in the middle of its longest segment,
// where the selector's own index finds that very line.
struct Target {
  TElement* line = nullptr;
  QPoint at;
};

std::vector<Target> Targets(TGraphicForm* map, TEntity* layer, TRectEntityQTree* tree, double tolerance,
                            QSize image) {
  std::vector<Target> out;
  TPageProjection* p = map->GetDevice()->GetProjection();
  for (TElement* e : layer->Children()) {
    TGeometry* g = e->Is<TGeometryElement>() ? e->As<TGeometryElement>()->GetGeometry() : e->As<TGeometry>();
    auto* line = g ? g->As<TPolyLineElement>() : nullptr;
    if (!line) continue;
    const auto pts = line->Points();
    size_t best = 0;
    double longest = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
      const double d = std::hypot(pts[i].X - pts[i - 1].X, pts[i].Y - pts[i - 1].Y);
      if (d > longest) longest = d, best = i;
    }
    if (best == 0) continue;
    const double x = (pts[best].X + pts[best - 1].X) / 2, y = (pts[best].Y + pts[best - 1].Y) / 2;
    const TPagePoint page = p->ModelToPagePoint(x, y);
    const QPoint at(static_cast<int>(std::lround(page.X)), static_cast<int>(std::lround(page.Y)));
    if (at.x() < 40 || at.y() < 40 || at.x() > image.width() - 40 || at.y() > image.height() - 40) continue;
    // The model point of that very pixel, as the selector will see it.
    double mx = 0, my = 0;
    p->PageToModelPoint(at.x(), at.y(), mx, my);
    if (tree->PickAt(mx, my, tolerance) == e) out.push_back({e, at});
  }
  return out;
}

TEST_F(EditingJourney, LinesChosenByClicksAndBandsFillTheSelectionLayer) {
  ASSERT_NE(Start(), nullptr);
  Settle();
  ASSERT_NE(Map(), nullptr);
  IForm* window = Map()->GetForm();
  // The bar "Editace", listed in the window's view menu, shown.
  IControl* item = window->FindControl("bar_Editace");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Caption(), "Editace");
  if (!item->Checked()) item->Click();
  QAbstractButton* button = ProgramJourney::Button(Map(), "Editace", "Výběr linií");
  ASSERT_NE(button, nullptr);
  EXPECT_LE(button->statusTip().size(), 40);
  TEntity* selection = DataLayer("VYBER_LIN");
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(selection->GetCount(), 0);
  const QImage before = Shot("0_map");

  QTest::mouseClick(button, Qt::LeftButton);
  Settle();
  auto* tool = Map()->GetActiveTool() ? Map()->GetActiveTool()->As<TPolyLineSelectorNoFrame>() : nullptr;
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->Error, 0);
  ASSERT_NE(tool->LevelTree(), nullptr);
  const double tolerance = Map()->GetDevice()->GetProjection()->PageToModelLength(tool->PixelTolerance);
  const std::vector<Target> targets =
      Targets(Map(), DataLayer("LIN_DET"), tool->LevelTree(), tolerance, Image()->size());
  ASSERT_GE(targets.size(), 2u);
  const Target a = targets.front();
  const auto far = std::find_if(targets.begin(), targets.end(), [&](const Target& t) {
    return (t.at - a.at).manhattanLength() > 80;
  });
  ASSERT_NE(far, targets.end());
  const Target b = *far;

  Click(a.at);
  ASSERT_TRUE(RunUntil([&] { return selection->GetCount() == 1; }));
  EXPECT_EQ(Members(selection), std::vector<TElement*>{a.line});
  const QImage one = Shot("1_click");
  EXPECT_NE(one, before);

  Click(b.at, Qt::ShiftModifier);
  ASSERT_TRUE(RunUntil([&] { return selection->GetCount() == 2; }));
  std::vector<TElement*> both{a.line, b.line};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(Members(selection), both);
  const QImage two = Shot("2_shift");
  EXPECT_NE(two, one);

  // Ctrl over the first line only takes it out.
  Band(a.at - QPoint(6, 6), a.at + QPoint(6, 6), Qt::ControlModifier);
  ASSERT_TRUE(RunUntil([&] { return selection->GetCount() == 1; }));
  EXPECT_EQ(Members(selection), std::vector<TElement*>{b.line});
  EXPECT_FALSE(tool->BandActive());
  const QImage three = Shot("3_ctrlband");
  EXPECT_NE(three, two);
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace sulka
