// Merge marks of the sample project through the real map window with Qt's
// test events: "Slučky" on the bar "Editace", a click beside a stand
// boundary of LIN_DET and OK in the dialog move the line into LIN_SLU with
// a merge mark at the foot of the perpendicular, and the map shows the
// mark across the line. Saved and opened again the line keeps its mark; a
// click on it turns it back into a plain detail line at once and the mark
// leaves the picture.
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
#include "editing/editors/mergemarks.h"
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

constexpr int16_t kMark = 1009;

class MergeMarkJourney : public MapJourney {
 protected:
  MergeMarkJourney() : MapJourney("mergemarkjourney") {}

  static void MoveTo(QPoint at) {
    Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    Settle();
  }
  static bool Inside(QPoint q, int margin) {
    const QSize size = Image()->size();
    return q.x() > margin && q.y() > margin && q.x() < size.width() - margin && q.y() < size.height() - margin;
  }
  // Pixels of the two pictures that differ within the square of the
  // half-side about the point, and outside the region (where the line is
  // drawn, over or under its neighbours).
  static void Changed(const QImage& a, const QImage& b, QPoint about, int half, const QRect& region, int& near,
                      int& far) {
    near = far = 0;
    const int w = std::min(a.width(), b.width()), h = std::min(a.height(), b.height());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (a.pixel(x, y) == b.pixel(x, y)) continue;
        if (std::abs(x - about.x()) <= half && std::abs(y - about.y()) <= half) ++near;
        if (!region.contains(x, y)) ++far;
      }
  }
  // The pixels of the line's box, with a margin.
  static QRect Region(TGeometry* g, int margin) {
    const QRect box = QRect(PixelAt(g->GetMinX(), g->GetMaxY()), PixelAt(g->GetMaxX(), g->GetMinY())).normalized();
    return box.adjusted(-margin, -margin, margin, margin);
  }
  // The merged line of the layer carrying the mark at the model point.
  static TMavelLineElement* MarkedAt(TEntity* layer, double x, double y) {
    for (TElement* e : layer->Children()) {
      auto* line = e->As<TMavelLineElement>();
      TGeometry* g = line ? line->GetGeometry() : nullptr;
      if (g && line->Symbol == kMark && std::fabs(g->GetX() - x) < 1e-6 && std::fabs(g->GetY() - y) < 1e-6)
        return line;
    }
    return nullptr;
  }
};

TEST_F(MergeMarkJourney, AMergeMarkIsPlacedDrawnKeptAndTakenBack) {
  ScopedDialogDriver driver;
  TMainTool* program = Open();
  ASSERT_NE(program, nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Editace"));
  TEntity* det = DataLayer("LIN_DET");
  TEntity* slu = DataLayer("LIN_SLU");
  ASSERT_NE(det, nullptr);
  ASSERT_NE(slu, nullptr) << Boxes();
  EXPECT_NE(DataLayer("PNT_PULSLU"), nullptr);
  const int detCount = det->GetCount(), sluCount = slu->GetCount();

  QAbstractButton* button = Press("Editace", "Slučky");
  ASSERT_NE(button, nullptr);
  EXPECT_LE(button->statusTip().size(), 60);
  auto* editor = ActiveTool<TSluckovani>();
  ASSERT_NE(editor, nullptr) << Boxes();
  EXPECT_EQ(editor->EditState, 2);
  EXPECT_TRUE(editor->SymbolsLoaded()) << Boxes();

  // A detail line with a long segment inside the picture: three pixels
  // beside the segment's middle the editor offers a mark.
  TMavelLineElement* line = nullptr;
  QPoint foot, at;
  QPointF along;
  for (TElement* e : det->Children()) {
    auto* l = e->As<TMavelLineElement>();
    auto* g = l ? l->GetGeometry()->As<TPolyLineElement>() : nullptr;
    for (int i = 0; g && !line && i + 1 < g->GetCoordsCount(); ++i) {
      const QPoint a = PixelAt(g->GetCoordX(i), g->GetCoordY(i)), b = PixelAt(g->GetCoordX(i + 1), g->GetCoordY(i + 1));
      const QPoint mid = (a + b) / 2, d = b - a;
      const double length = std::hypot(d.x(), d.y());
      if (length < 80 || !Inside(mid, 80)) continue;
      const QPoint beside = mid + QPoint(static_cast<int>(std::lround(-3 * d.y() / length)),
                                         static_cast<int>(std::lround(3 * d.x() / length)));
      MoveTo(beside);
      if (editor->GetCursorIndex() != 1) continue;
      line = l;
      foot = mid;
      at = beside;
      along = QPointF(d) / length;
    }
    if (line) break;
  }
  ASSERT_NE(line, nullptr);
  // The sample's detail lines have no colour and are not drawn (the areas
  // draw the boundaries): the chosen one gets the colour of the block's
  // stand boundaries, so that it and its mark show.
  line->Barva = 6;
  PostMessageTo(Map(), MessageCode::Redraw, Map(), nullptr);
  Settle();
  const QImage before = Shot("0_before");

  driver->Queue(DialogAnswer().Expect("TSluckovaniDialog_Form").Result(kResultOK));
  Click(at);
  ASSERT_TRUE(RunUntil([&] { return line->IsOwnedBy(slu); })) << Boxes();
  EXPECT_EQ(driver->Pending(), 0u);
  EXPECT_FALSE(line->IsOwnedBy(det));
  EXPECT_EQ(det->GetCount(), detCount - 1);
  EXPECT_EQ(line->Symbol, kMark);
  TGeometry* g = line->GetGeometry();
  const QPoint mark = PixelAt(g->GetX(), g->GetY());
  EXPECT_LE((mark - foot).manhattanLength(), 3);
  EXPECT_TRUE(program->GetProject()->GetModified());
  const double markX = g->GetX(), markY = g->GetY();

  // The mark is drawn across the line at its foot; the rest of the map is
  // as it was.
  const QImage marked = Shot("1_marked");
  int near = 0, far = 0;
  const QRect region = Region(g, 30);
  Changed(before, marked, mark, 30, region, near, far);
  EXPECT_GT(near, 15);
  EXPECT_EQ(far, 0);
  // Off the line, where only the mark can be, the picture changed on both
  // sides of it.
  int across[2] = {0, 0};
  for (int y = mark.y() - 30; y <= mark.y() + 30; ++y)
    for (int x = mark.x() - 30; x <= mark.x() + 30; ++x) {
      const double off = (x - mark.x()) * along.y() - (y - mark.y()) * along.x();
      if (std::fabs(off) > 2.5 && before.pixel(x, y) != marked.pixel(x, y)) ++across[off > 0 ? 0 : 1];
    }
  EXPECT_GT(across[0], 2);
  EXPECT_GT(across[1], 2);

  // Saved and opened again: the line is in LIN_SLU with its mark.
  ASSERT_NO_FATAL_FAILURE(SaveAndReopen(program));
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Editace"));
  slu = DataLayer("LIN_SLU");
  det = DataLayer("LIN_DET");
  ASSERT_NE(slu, nullptr);
  EXPECT_EQ(slu->GetCount(), sluCount + 1);
  line = MarkedAt(slu, markX, markY);
  ASSERT_NE(line, nullptr);
  const QImage reopened = Shot("2_reopened");
  Changed(marked, reopened, mark, 30, region, near, far);
  EXPECT_EQ(near, 0);

  // A click on the merge line takes it back at once, without the dialog.
  ASSERT_NE(Press("Editace", "Slučky"), nullptr);
  editor = ActiveTool<TSluckovani>();
  ASSERT_NE(editor, nullptr);
  MoveTo(at);
  EXPECT_EQ(editor->GetCursorIndex(), 2);
  Click(at);
  ASSERT_TRUE(RunUntil([&] { return line->IsOwnedBy(det); })) << Boxes();
  EXPECT_EQ(line->Symbol, 0);
  EXPECT_EQ(slu->GetCount(), sluCount);
  EXPECT_EQ(DialogDriver::Instance().Runs().size(), 1u);
  const QImage back = Shot("3_back");
  // The mark left the picture: near its place the map is as it was but for
  // where the line is drawn over or under its neighbours.
  Changed(before, back, mark, 30, region, near, far);
  EXPECT_LT(near, 8);
  EXPECT_EQ(far, 0);
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace sulka
