// Fitting a stretch of the sample's detail lines to its parcel lines through
// the real map window with Qt's test events. "Zip hranic": a vertex of a
// LIN_DET line (I), a vertex of a nearby LIN_PAR line (II), a second vertex
// of each line (III, IV), and a fifth click: the LIN_DET line between I and
// III takes the course of the LIN_PAR line between II and IV.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QImage>
#include <QTest>

#include "app/maintool/maintool.h"
#include "app/maintool/project.h"
#include "editing/editors/borderzip.h"
#include "editing/editors/linenetwork.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/qtree.h"
#include "shell/graphicform.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::ProgramJourney;

class BorderZipJourney : public MapJourney {
 protected:
  BorderZipJourney() : MapJourney("borderzipjourney") {}

  static void MoveTo(QPoint at) {
    Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    Settle();
  }
  static bool Inside(QPoint q, int margin) {
    const QSize size = Image()->size();
    return q.x() > margin && q.y() > margin && q.x() < size.width() - margin && q.y() < size.height() - margin;
  }
  static QPoint VertexPixel(const TPolyElement* line, int i) { return PixelAt(line->GetCoordX(i), line->GetCoordY(i)); }
  static int Distance(QPoint a, QPoint b) { return static_cast<int>(std::lround(std::hypot(a.x() - b.x(), a.y() - b.y()))); }
};

// One try of four vertex picks: (line, index) for I, II, III and IV.
struct Picks {
  TPolyLineElement* line1 = nullptr;
  TPolyLineElement* line2 = nullptr;
  int a = -1, c = -1, b = -1, d = -1;
};

std::vector<TPointRec> VerticesOf(const TPolyElement* line) {
  std::vector<TPointRec> out;
  line->GetPoints(out);
  return out;
}

// The first line's vertices after the zip, worked out apart from the zipper.
std::vector<TPointRec> Zipped(const Picks& p) {
  std::vector<TPointRec> l1 = VerticesOf(p.line1), l2 = VerticesOf(p.line2);
  int a = p.a, b = p.b, c = p.c, d = p.d;
  if (b < a) {
    std::swap(a, b);
    std::swap(c, d);
  }
  std::vector<TPointRec> out(l1.begin(), l1.begin() + a);
  const int step = d > c ? 1 : -1;
  for (int j = c; j != d + step; j += step) out.push_back(l2[static_cast<size_t>(j)]);
  out.insert(out.end(), l1.begin() + b + 1, l1.end());
  return out;
}

TEST_F(BorderZipJourney, FivePicksFitAStretchOfDetailLineToAParcelLine) {
  TMainTool* program = Start();
  ASSERT_NE(program, nullptr);
  Settle();
  ASSERT_NE(Map(), nullptr);
  IControl* item = Map()->GetForm()->FindControl("bar_Editace");
  ASSERT_NE(item, nullptr) << Boxes();
  if (!item->Checked()) item->Click();
  TEntity* det = DataLayer("LIN_DET");
  TEntity* par = DataLayer("LIN_PAR");
  ASSERT_NE(det, nullptr);
  ASSERT_NE(par, nullptr);
  const int detCount = det->GetCount();
  const QImage untouched = Shot("0_map");

  QAbstractButton* button = ProgramJourney::Button(Map(), "Editace", "Zip hranic");
  ASSERT_NE(button, nullptr);
  EXPECT_LE(button->statusTip().size(), 60);
  QTest::mouseClick(button, Qt::LeftButton);
  Settle();
  auto* zipper = Map()->GetActiveTool() ? Map()->GetActiveTool()->As<TLineBorderZip>() : nullptr;
  ASSERT_NE(zipper, nullptr);
  EXPECT_EQ(zipper->EditState, TLineBorderZip::kReady);
  ASSERT_NE(zipper->Border(0).LineTree(), nullptr);
  ASSERT_NE(zipper->Border(1).LineTree(), nullptr);

  // Candidates: an inner vertex of a LIN_PAR line (II) with an inner
  // vertex of a LIN_DET line 12 to 60 pixels away (I), and a second pair
  // 40 pixels or more further along both lines (IV, III).
  std::set<const TPolyLineElement*> parLines;
  for (TElement* e : par->Children())
    if (TPolyLineElement* l = NetworkLineOf(e)) parLines.insert(l);
  auto nearDetail = [&](QPoint at, int lo, int hi, TPolyLineElement*& line, int& index) {
    const TPointRec m = ModelAt(at);
    const double reach = std::fabs(ModelAt(at + QPoint(hi, 0)).X - m.X);
    const double x0 = m.X - reach, y0 = m.Y - reach, x1 = m.X + reach, y1 = m.Y + reach;
    std::vector<TElement*> found;
    zipper->Border(0).LineTree()->ElementsInWindow(x0, y0, x1, y1, 0, found);
    int best = hi + 1;
    for (TElement* e : found) {
      TPolyLineElement* l = NetworkLineOf(e);
      if (!l) continue;
      for (int i = 1; i + 1 < l->GetCoordsCount(); ++i) {
        const int dist = Distance(VertexPixel(l, i), at);
        if (dist >= lo && dist < best) {
          best = dist;
          line = l;
          index = i;
        }
      }
    }
    return line != nullptr;
  };
  // Each pick is looked at under the mouse before the click.
  auto pick = [&](QPoint at, TPolyLineElement* line, int index, int step) {
    MoveTo(at);
    if (zipper->GetHitKind() != TLineBorderZip::kHitVertex || zipper->HitLine() != line ||
        zipper->HitIndex() != index)
      return false;
    Click(at);
    Settle();
    return zipper->Step() == step + 1;
  };
  Picks made;
  int tries = 0;
  for (const TPolyLineElement* cl : parLines) {
    auto* l2 = const_cast<TPolyLineElement*>(cl);
    const int n2 = l2->GetCoordsCount();
    for (int c = 1; c + 1 < n2 && !made.line1; ++c) {
      const QPoint pc = VertexPixel(l2, c);
      if (!Inside(pc, 80)) continue;
      Picks p;
      p.line2 = l2;
      p.c = c;
      if (!nearDetail(pc, 12, 60, p.line1, p.a)) continue;
      for (int d = 1; d + 1 < n2; ++d) {
        const QPoint pd = VertexPixel(l2, d);
        if (d == c || Distance(pd, pc) < 40 || !Inside(pd, 80)) continue;
        int b = -1;
        int best = 61;
        for (int i = 1; i + 1 < p.line1->GetCoordsCount(); ++i) {
          const int dist = Distance(VertexPixel(p.line1, i), pd);
          if (i != p.a && dist >= 12 && dist < best && Distance(VertexPixel(p.line1, i), VertexPixel(p.line1, p.a)) >= 40) {
            best = dist;
            b = i;
          }
        }
        if (b < 0) continue;
        p.b = b;
        p.d = d;
        break;
      }
      if (p.b < 0 || ++tries > 40) continue;
      if (pick(VertexPixel(p.line1, p.a), p.line1, p.a, 1) && pick(pc, p.line2, p.c, 2) &&
          pick(VertexPixel(p.line1, p.b), p.line1, p.b, 3) && pick(VertexPixel(p.line2, p.d), p.line2, p.d, 4)) {
        made = p;
        break;
      }
      // Not picked as hoped: a right click starts over.
      Click(pc, Qt::RightButton);
      Settle();
      ASSERT_EQ(zipper->Step(), 1);
    }
    if (made.line1) break;
  }
  ASSERT_NE(made.line1, nullptr) << "no stretch to zip found";
  EXPECT_EQ(zipper->FirstBorder(), 0);
    Shot("1_picked");
  const std::vector<TPointRec> expected = Zipped(made);
  const std::vector<TPointRec> parBefore = VerticesOf(made.line2);
  MoveTo(VertexPixel(made.line2, made.d) + QPoint(30, 30));
  EXPECT_EQ(zipper->CursorIndex(), TLineBorderZip::kOk);
  Click(VertexPixel(made.line2, made.d) + QPoint(30, 30));
  Settle();
  EXPECT_EQ(zipper->Step(), 1);
  const std::vector<TPointRec> now = VerticesOf(made.line1);
  ASSERT_EQ(now.size(), expected.size());
  for (size_t i = 0; i < now.size(); ++i) {
    EXPECT_EQ(now[i].X, expected[i].X) << i;
    EXPECT_EQ(now[i].Y, expected[i].Y) << i;
  }
  const std::vector<TPointRec> parNow = VerticesOf(made.line2);
  ASSERT_EQ(parNow.size(), parBefore.size());
  for (size_t i = 0; i < parNow.size(); ++i) EXPECT_EQ(parNow[i].X, parBefore[i].X);
  EXPECT_TRUE(program->GetProject()->GetModified());
  EXPECT_EQ(det->GetCount(), detCount);
  EXPECT_NE(Shot("2_zipped"), untouched);
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace sulka
