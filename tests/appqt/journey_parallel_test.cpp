// Drawing an axis with its parallel lines in the sample's map window with
// Qt's test events: "Paralelní linie" on the bar "Editace", three clicks,
// the right button's dialog with a new distance and OK. The axis is in
// LIN_DET, the two lines beside it at the distance in the project's own
// PARALELY; saved and opened again, they are in the object file.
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
#include "app/maintool/project.h"
#include "app/qt/mainform.h"
#include "core/tools/world.h"
#include "editing/editors/paralleleditor.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "shell/graphicform.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::RunUntil;

class ParallelJourney : public MapJourney {
 protected:
  ParallelJourney() : MapJourney("paralleljourney") {}
};

std::vector<TPointRec> ElementVerticesOf(TElement* e) {
  auto* feature = e->As<TGeometryElement>();
  TGeometry* g = feature ? feature->GetGeometry() : e->As<TGeometry>();
  auto* line = g ? g->As<TPolyElement>() : nullptr;
  std::vector<TPointRec> out;
  if (line) line->GetPoints(out);
  return out;
}

// Kind of each block line of the layer, sorted.
std::vector<int> KindsOf(TEntity* layer) {
  std::vector<int> out;
  for (TElement* e : layer->Children())
    if (auto* l = e->As<TMavelLineElement>()) out.push_back(l->Druh);
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(ParallelJourney, AnAxisGetsItsLinesBesideAndTheyAreSaved) {
  ScopedDialogDriver driver;
  TMainTool* program = Start();
  ASSERT_NE(program, nullptr);
  Settle();
  ASSERT_NE(Map(), nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Editace"));
  TEntity* axes = DataLayer("LIN_DET");
  TEntity* edges = DataLayer("PARALELY");
  ASSERT_NE(axes, nullptr);
  ASSERT_NE(edges, nullptr);
  const int axesBefore = axes->GetCount();
  EXPECT_EQ(edges->GetCount(), 0);
  const QImage untouched = Shot("0_before");

  QAbstractButton* button = Press("Editace", "Paralelní linie");
  ASSERT_NE(button, nullptr);
  EXPECT_LE(button->statusTip().size(), 40);
  auto* editor = ActiveTool<TMultiParalelLineEditor>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->EditState, 2);
  ASSERT_NE(editor->LevelTree(), nullptr);
  ASSERT_NE(editor->Level1Tree(), nullptr);

  const QPoint centre(Image()->width() / 2, Image()->height() / 2);
  for (const QPoint& d : {QPoint(-120, 30), QPoint(0, -30), QPoint(120, 30)}) Click(centre + d);
  ASSERT_EQ(editor->Working()->GetCoordsCount(), 3);
  const QImage previewed = Shot("1_axis");
  EXPECT_NE(previewed, untouched);

  // The right button's dialog: four metres, and OK stores the lines.
  std::string caption;
  driver->Queue()
      .Do([&](IForm& f) {
        caption = f.Caption();
        f.GrabToFile("/tmp/paralleljourney_dialog.png");
      })
      .SetText("ed_Distance", "4")
      .Click("b_OK");
  Click(centre + QPoint(120, 30), Qt::RightButton);
  ASSERT_TRUE(RunUntil([&] { return edges->GetCount() == 2 && axes->GetCount() == axesBefore + 1; })) << Boxes();
  EXPECT_EQ(caption, "Para");
  EXPECT_EQ(editor->Distance, 4);
  TElement* axis = axes->GetElement(axes->GetCount() - 1);
  ASSERT_NE(axis->As<TMavelLineElement>(), nullptr);
  EXPECT_EQ(axis->As<TMavelLineElement>()->Druh, 31);
  EXPECT_EQ(KindsOf(edges), (std::vector<int>{2, 2}));
  // Each line beside starts four metres off the axis's start.
  const std::vector<TPointRec> start = ElementVerticesOf(axis);
  ASSERT_EQ(start.size(), 3u);
  for (TElement* e : edges->Children()) {
    const std::vector<TPointRec> v = ElementVerticesOf(e);
    ASSERT_GE(v.size(), 3u);
    EXPECT_NEAR(std::hypot(v[0].X - start[0].X, v[0].Y - start[0].Y), 4, 1e-9);
  }
  EXPECT_TRUE(program->GetProject()->GetModified());
  EXPECT_NE(Shot("2_stored"), previewed);

  ASSERT_NO_FATAL_FAILURE(SaveAndReopen(program));
  axes = DataLayer("LIN_DET");
  edges = DataLayer("PARALELY");
  ASSERT_NE(axes, nullptr);
  ASSERT_NE(edges, nullptr);
  EXPECT_EQ(axes->GetCount(), axesBefore + 1);
  EXPECT_EQ(KindsOf(edges), (std::vector<int>{2, 2}));
  bool found = false;
  for (TElement* e : axes->Children()) {
    const std::vector<TPointRec> v = ElementVerticesOf(e);
    found = found || (v.size() == 3 && v[0].X == start[0].X && v[0].Y == start[0].Y && v[2].X == start[2].X);
  }
  EXPECT_TRUE(found);
  Shot("3_reopened");
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace sulka
