// Fitting a stretch of the sample's detail lines to its parcel lines through
// the real map window with Qt's test events. "Zip hranic": a vertex of a
// LIN_DET line (I), a vertex of a nearby LIN_PAR line (II), a second vertex
// of each line (III, IV), and a fifth click: the LIN_DET line between I and
// III takes the course of the LIN_PAR line between II and IV.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <algorithm>
#include <cmath>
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

  // Candidates: the ends of a LIN_PAR line (II and IV, its nodes; the
  // sample's parcel lines have no inner vertices) and two vertices of one
  // LIN_DET line within 200 pixels of them and not on them (I and III:
  // inner vertices or end nodes). The sample's stand lines lie on its
  // parcel lines or a stand's width away.
  std::vector<TPolyLineElement*> parLines;
  for (TElement* e : par->Children())
    if (TPolyLineElement* l = NetworkLineOf(e)) parLines.push_back(l);
  auto detailNear = [&](QPoint at, int reachPixels) {
    const TPointRec m = ModelAt(at);
    const double reach = std::fabs(ModelAt(at + QPoint(reachPixels, 0)).X - m.X);
    std::vector<TElement*> found;
    zipper->Border(0).LineTree()->ElementsInWindow(m.X - reach, m.Y - reach, m.X + reach, m.Y + reach, 0, found);
    std::vector<TPolyLineElement*> lines;
    for (TElement* e : found)
      if (TPolyLineElement* l = NetworkLineOf(e); l && std::find(lines.begin(), lines.end(), l) == lines.end())
        lines.push_back(l);
    return lines;
  };
  // Each pick is looked at under the mouse before the click: a vertex pick
  // hits its vertex, a pick at a line's end the node there.
  auto pick = [&](TPolyLineElement* line, int index, int step) {
    const QPoint at = VertexPixel(line, index);
    MoveTo(at);
    const bool end = index == 0 || index == line->GetCoordsCount() - 1;
    if (end) {
      if (zipper->GetHitKind() != TLineBorderZip::kHitNode || !zipper->HitNode()->FindBranchByLine(line)) return false;
    } else if (zipper->GetHitKind() != TLineBorderZip::kHitVertex || zipper->HitLine() != line ||
               zipper->HitIndex() != index) {
      return false;
    }
    Click(at);
    return zipper->Step() == step + 1;
  };
  Picks made;
  int tries = 0;
  for (TPolyLineElement* l2 : parLines) {
    const int last2 = l2->GetCoordsCount() - 1;
    const QPoint pc = VertexPixel(l2, 0), pd = VertexPixel(l2, last2);
    if (!Inside(pc, 20) || !Inside(pd, 20)) continue;
    for (TPolyLineElement* l1 : detailNear(pc, 200)) {
      const int n1 = l1->GetCoordsCount();
      Picks p;
      for (int a = 0; a < n1 && !p.line1; ++a) {
        const QPoint pa = VertexPixel(l1, a);
        if (Distance(pa, pc) < 4 || Distance(pa, pc) > 200) continue;
        for (int b = 0; b < n1; ++b) {
          const QPoint pb = VertexPixel(l1, b);
          if (b == a || Distance(pb, pd) < 4 || Distance(pb, pd) > 200 || Distance(pa, pb) < 30) continue;
          p = {l1, l2, a, 0, b, last2};
          break;
        }
      }
      if (!p.line1 || ++tries > 40) continue;
      if (pick(p.line1, p.a, 1) && pick(p.line2, p.c, 2) && pick(p.line1, p.b, 3) && pick(p.line2, p.d, 4) &&
          zipper->PairLine(1) == p.line1 && zipper->PairLine(2) == p.line2) {
        made = p;
        break;
      }
      // Not picked as hoped: a right click starts over.
      Click(pc, Qt::RightButton);
      ASSERT_EQ(zipper->Step(), 1);
    }
    if (made.line1) break;
  }
  ASSERT_NE(made.line1, nullptr) << "no stretch to zip found, tries: " << tries;
  EXPECT_EQ(zipper->FirstBorder(), 0);
  Shot("1_picked");
  const std::vector<TPointRec> expected = Zipped(made);
  const std::vector<TPointRec> parBefore = VerticesOf(made.line2);
  const QPoint away = (VertexPixel(made.line1, made.a) + VertexPixel(made.line1, made.b)) / 2;
  MoveTo(away);
  EXPECT_EQ(zipper->CursorIndex(), TLineBorderZip::kOk);
  Click(away);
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
