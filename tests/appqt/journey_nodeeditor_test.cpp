// Editing the line network of the sample's forest map through the real map
// window with Qt's test events. "Uzly": a click on a node where three lines
// of LIN_DET end picks it up, the mouse carries it and a second click puts
// it down, so all three line ends move together; Ctrl-clicks put vertices
// into a line and take one away again. Saved and opened again, the lines are as
// they were left.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include "app/maintool/maintool.h"
#include "app/maintool/project.h"
#include "core/tools/world.h"
#include "editing/editors/nodeeditor.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/nodes.h"
#include "geometry/spatial/qtree.h"
#include "render/drawing/device.h"
#include "shell/graphicform.h"
#include "shell/toolgroup.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::ProgramJourney;
using testing::RunUntil;

class NodeEditorJourney : public MapJourney {
 protected:
  NodeEditorJourney() : MapJourney("nodeeditorjourney") {}

  static void MoveTo(QPoint at, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, keys);
    Settle();
  }
  static QPoint Pixel(double x, double y) { return PixelAt(x, y); }
  static bool Inside(QPoint q, int margin) {
    const QSize size = Image()->size();
    return q.x() > margin && q.y() > margin && q.x() < size.width() - margin && q.y() < size.height() - margin;
  }
};

TPolyLineElement* LineOf(TElement* e) {
  if (auto* line = e->As<TPolyLineElement>()) return line;
  auto* f = e->As<TGeometryElement>();
  TGeometry* g = f ? f->GetGeometry() : nullptr;
  return g ? g->As<TPolyLineElement>() : nullptr;
}

std::vector<TPointRec> VerticesOf(const TPolyElement* line) {
  std::vector<TPointRec> out;
  if (line) line->GetPoints(out);
  return out;
}

bool SameVertices(const std::vector<TPointRec>& a, const std::vector<TPointRec>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].X != b[i].X || a[i].Y != b[i].Y) return false;
  return true;
}

bool LayerHolds(TEntity* layer, const std::vector<TPointRec>& vertices) {
  for (TElement* e : layer->Children())
    if (SameVertices(VerticesOf(LineOf(e)), vertices)) return true;
  return false;
}

TEST_F(NodeEditorJourney, ANodeOfThreeLinesMovesAndAVertexGoes) {
  TMainTool* program = Start();
  ASSERT_NE(program, nullptr);
  Settle();
  ASSERT_NE(Map(), nullptr);
  IControl* item = Map()->GetForm()->FindControl("bar_Editace");
  ASSERT_NE(item, nullptr) << Boxes();
  if (!item->Checked()) item->Click();
  TEntity* layer = DataLayer("LIN_DET");
  ASSERT_NE(layer, nullptr);
  const int count = layer->GetCount();
  std::set<const TPolyLineElement*> detail;
  for (TElement* e : layer->Children())
    if (TPolyLineElement* l = LineOf(e)) detail.insert(l);
  const QImage untouched = Shot("0_map");

  QAbstractButton* button = ProgramJourney::Button(Map(), "Editace", "Uzly");
  ASSERT_NE(button, nullptr);
  EXPECT_LE(button->statusTip().size(), 60);
  QTest::mouseClick(button, Qt::LeftButton);
  Settle();
  auto* editor = Map()->GetActiveTool() ? Map()->GetActiveTool()->As<TNodeEditor>() : nullptr;
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->EditState, TNodeEditor::kReady);
  ASSERT_NE(editor->NodeTree(), nullptr);
  ASSERT_NE(editor->LineTree(), nullptr);

  // A node where exactly three lines of LIN_DET end, inside the picture,
  // that the editor picks at its pixel.
  std::vector<TElement*> all;
  editor->NodeTree()->ElementsInWindow(-1e12, -1e12, 1e12, 1e12, 0, all);
  TNode* node = nullptr;
  QPoint at;
  for (TElement* e : all) {
    auto* n = e->As<TNode>();
    if (!n || n->GetBranchCount() != 3) continue;
    bool ofDetail = true;
    for (TElement* c : n->Children())
      if (auto* b = c->As<TNodeBranch>()) ofDetail = ofDetail && detail.contains(b->GetLine());
    const QPoint q = Pixel(n->GetNodeX(), n->GetNodeY());
    if (!ofDetail || !Inside(q, 100)) continue;
    MoveTo(q);
    if (editor->GetHitKind() != TNodeEditor::kHitNode || editor->HitNode() != n) continue;
    node = n;
    at = q;
    break;
  }
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(editor->GetCursorIndex(), 8);
  struct End {
    TPolyLineElement* line;
    bool begin;
    std::vector<TPointRec> before;
  };
  std::vector<End> ends;
  for (TElement* c : node->Children())
    if (auto* b = c->As<TNodeBranch>()) ends.push_back({b->GetLine(), b->LineBegin, VerticesOf(b->GetLine())});
  ASSERT_EQ(ends.size(), 3u);

  Click(at);
  ASSERT_EQ(editor->EditState, TNodeEditor::kMoving);
  for (int step = 1; step <= 4; ++step) MoveTo(at + QPoint(6, 5) * step);
  Shot("1_carried");
  Click(at + QPoint(24, 20));
  ASSERT_EQ(editor->EditState, TNodeEditor::kReady);
  EXPECT_TRUE(program->GetProject()->GetModified());
  const double nx = node->GetNodeX(), ny = node->GetNodeY();
  EXPECT_NE(Pixel(nx, ny), at);
  std::vector<std::vector<TPointRec>> moved;
  for (const End& end : ends) {
    const std::vector<TPointRec> now = VerticesOf(end.line);
    ASSERT_EQ(now.size(), end.before.size());
    const TPointRec& tip = end.begin ? now.front() : now.back();
    EXPECT_EQ(tip.X, nx);
    EXPECT_EQ(tip.Y, ny);
    // The rest of the line stays.
    for (size_t i = 1; i + 1 < now.size(); ++i) EXPECT_EQ(now[i].X, end.before[i].X);
    moved.push_back(now);
  }
  // The node is picked where it stands now.
  MoveTo(Pixel(nx, ny));
  EXPECT_EQ(editor->GetHitKind(), TNodeEditor::kHitNode);
  EXPECT_NE(Shot("2_moved"), untouched);

  // A line of LIN_DET away from the node: Ctrl-clicks put two vertices
  // into it, at a third and two thirds of its length, and take the first
  // away again.
  TPolyLineElement* thinned = nullptr;
  QPoint third, twoThirds;
  for (TElement* e : layer->Children()) {
    TPolyLineElement* l = LineOf(e);
    if (!l || l->GetCoordsCount() != 2) continue;
    const QPoint a = Pixel(l->GetCoordX(0), l->GetCoordY(0)), b = Pixel(l->GetCoordX(1), l->GetCoordY(1));
    const QPoint p1 = a + (b - a) / 3, p2 = a + (b - a) * 2 / 3;
    if ((p2 - p1).manhattanLength() < 30 || !Inside(p1, 60) || !Inside(p2, 60) || (p1 - at).manhattanLength() < 80)
      continue;
    MoveTo(p1, Qt::ControlModifier);
    if (editor->GetHitKind() != TNodeEditor::kHitSegment || editor->HitLine() != l) continue;
    thinned = l;
    third = p1;
    twoThirds = p2;
    break;
  }
  ASSERT_NE(thinned, nullptr);
  EXPECT_EQ(editor->GetCursorIndex(), 11);
  Click(third, Qt::ControlModifier);
  ASSERT_EQ(thinned->GetCoordsCount(), 3);
  Click(twoThirds, Qt::ControlModifier);
  ASSERT_EQ(thinned->GetCoordsCount(), 4);
  std::vector<TPointRec> expected = VerticesOf(thinned);
  Shot("3_vertices");
  MoveTo(Pixel(expected[1].X, expected[1].Y), Qt::ControlModifier);
  EXPECT_EQ(editor->GetHitKind(), TNodeEditor::kHitVertex);
  EXPECT_EQ(editor->GetCursorIndex(), 12);
  Click(Pixel(expected[1].X, expected[1].Y), Qt::ControlModifier);
  expected.erase(expected.begin() + 1);
  EXPECT_TRUE(SameVertices(VerticesOf(thinned), expected));
  Shot("4_vertexgone");
  EXPECT_EQ(layer->GetCount(), count);

  // Saved and opened again: the lines are as they were left.
  QAbstractButton* save = ProgramJourney::Button(Map(), "Projekt", "Uložit");
  ASSERT_NE(save, nullptr);
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return !program->GetProject()->GetModified(); })) << Boxes();
  Stop();
  program = Start();
  ASSERT_NE(program, nullptr);
  Settle();
  layer = DataLayer("LIN_DET");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetCount(), count);
  for (const auto& vertices : moved) EXPECT_TRUE(LayerHolds(layer, vertices));
  EXPECT_TRUE(LayerHolds(layer, expected));
  Shot("5_reopened");
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace sulka
