// Choosing and drawing lines of the sample's forest map through the real
// map window with Qt's test events. "Výběr linií": a click on a line of
// LIN_DET, a Shift click on another one, and a band dragged with Ctrl over
// the first; the project's selection layer holds exactly what was chosen,
// and the pictures show the highlights come and go. "Nová linie": clicks,
// Backspace, a click snapped onto a vertex of LIN_DET and Ctrl+Enter put a
// new line into LIN_DET; "Úprava linií" drags one of its vertices and Esc
// with "&Ne" leaves it as it was; saved and opened again, the line is there.
// "Tvar" files a closed outline as a hatched area of TVARY, drawn again
// after saving and opening.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include "app/maintool/maintool.h"
#include "app/maintool/project.h"
#include "app/qt/mainform.h"
#include "app/qt/program.h"
#include "core/base/paths.h"
#include "core/elements/message.h"
#include "core/tools/world.h"
#include "editing/editors/noframeeditor.h"
#include "editing/editors/selectors.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/projection.h"
#include "geometry/spatial/qtree.h"
#include "render/drawing/device.h"
#include "shell/confirmdialog.h"
#include "shell/graphicform.h"
#include "shell/measuremonitor.h"
#include "shell/toolgroup.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::RunUntil;

class EditingJourney : public MapJourney {
 protected:
  EditingJourney() : MapJourney("editingjourney") {}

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
  TMainTool* program = Start();
  ASSERT_NE(program, nullptr);
  Settle();
  ASSERT_NE(Map(), nullptr);
  // The bar "Editace", listed in the window's view menu, shown.
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Editace", "Editace"));
  QAbstractButton* button = Button(Map(), "Editace", "Výběr linií");
  ASSERT_NE(button, nullptr);
  EXPECT_LE(button->statusTip().size(), 40);
  TEntity* selection = DataLayer("VYBER_LIN");
  ASSERT_NE(selection, nullptr);
  EXPECT_EQ(selection->GetCount(), 0);
  const QImage before = Shot("0_map");

  QTest::mouseClick(button, Qt::LeftButton);
  Settle();
  auto* tool = ActiveTool<TPolyLineSelectorNoFrame>();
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

  // Delete asks first: "&Ne" keeps the line, "&Ano" takes it out of the
  // layer and of the selection, and the map is drawn without it.
  TEntity* lines = DataLayer("LIN_DET");
  const int count = lines->GetCount();
  ScopedDialogDriver driver;
  std::string asked;
  driver->Queue().Do([&](IForm& f) { asked = f.FindControl("l_Message")->Caption(); }).Result(kResultNo);
  Key(Qt::Key_Delete);
  EXPECT_EQ(driver->Pending(), 0u);
  EXPECT_EQ(asked, "Odstranit vybraný prvek z vrstvy LIN_DET?");
  EXPECT_EQ(lines->GetCount(), count);
  EXPECT_EQ(selection->GetCount(), 1);
  const int32_t gone = HandleOf(b.line);
  // The measure monitor shows a line's length, as when "Úprava linií" took it.
  TTool* bar = Map()->FindTool("Monitory");
  TTool* measure = bar && bar->As<TTechnology>() ? bar->As<TTechnology>()->FindTool("Mereni") : nullptr;
  auto* monitor = measure ? measure->As<TMeasureMonitorFrame>() : nullptr;
  ASSERT_NE(monitor, nullptr);
  (new TFenraTextMessage(CodeOf(MessageCode::LengthText), nullptr, monitor, "161.54:2"))->Send();
  ASSERT_EQ(monitor->GetText(), "Délka 161,54 m");
  driver->Queue().Result(kResultYes);
  Key(Qt::Key_Delete);
  EXPECT_EQ(driver->Pending(), 0u);
  EXPECT_EQ(lines->GetCount(), count - 1);
  EXPECT_EQ(selection->GetCount(), 0);
  EXPECT_EQ(ElementByHandle(gone), nullptr);
  EXPECT_EQ(Map()->GetText(), "Odstraněn 1 prvek vrstvy LIN_DET");
  // The deleted line's length is gone from the monitor.
  Settle();
  EXPECT_EQ(monitor->GetText(), "Délka 0,00 m");
  EXPECT_NE(Shot("4_deleted"), three);
  // With nothing chosen, the menu item's script says so.
  program->ExecuteScript((base_ / "Editace_Odstranit.zof").string());
  Settle();
  EXPECT_EQ(Map()->GetText(), "Není vybráno nic k odstranění: nejprve vyberte prvky kliknutím do mapy.");
  EXPECT_EQ(Boxes(), "");
}

// The vertices of a line or of a feature drawn as one.
std::vector<TPointRec> ElementVerticesOf(TElement* e) {
  TGeometry* g = e->Is<TGeometryElement>() ? e->As<TGeometryElement>()->GetGeometry() : e->As<TGeometry>();
  auto* line = g ? g->As<TPolyElement>() : nullptr;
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

TEST_F(EditingJourney, ANewLineIsDrawnIntoTheLayerAndKeptBySaving) {
  ScopedDialogDriver driver;
  TMainTool* program = Start();
  ASSERT_NE(program, nullptr);
  Settle();
  ASSERT_NE(Map(), nullptr);
  ASSERT_NO_FATAL_FAILURE(ShowBar("bar_Editace"));
  TEntity* layer = DataLayer("LIN_DET");
  ASSERT_NE(layer, nullptr);
  const std::vector<TElement*> before = Members(layer);
  const QImage untouched = Shot("3_before");

  ASSERT_NE(Press("Editace", "Nová linie"), nullptr);
  auto* editor = ActiveTool<TPolyLineEditorNoFrame>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->EditState, 2);
  ASSERT_NE(editor->LevelTree(), nullptr);
  ASSERT_NE(editor->SnapTree(), nullptr);

  // A vertex of LIN_DET well inside the picture, with room above it.
  TPageProjection* projection = Map()->GetDevice()->GetProjection();
  const QSize size = Image()->size();
  TPointRec vertex{};
  QPoint at;
  for (TElement* e : layer->Children()) {
    for (const TPointRec& p : ElementVerticesOf(e)) {
      const TPagePoint page = projection->ModelToPagePoint(p.X, p.Y);
      const QPoint q(static_cast<int>(std::lround(page.X)), static_cast<int>(std::lround(page.Y)));
      if (q.x() > 120 && q.y() > 120 && q.x() < size.width() - 120 && q.y() < size.height() - 60) {
        vertex = p;
        at = q;
        break;
      }
    }
    if (!at.isNull()) break;
  }
  ASSERT_FALSE(at.isNull());

  for (const QPoint& d : {QPoint(-90, -80), QPoint(-50, -100), QPoint(-10, -90), QPoint(30, -70)}) Click(at + d);
  ASSERT_EQ(editor->Working()->GetCoordsCount(), 4);
  const QImage drawn = Shot("4_drawn");
  Key(Qt::Key_Backspace);
  ASSERT_EQ(editor->Working()->GetCoordsCount(), 3);
  // Beside the vertex the cursor says the point snaps onto it.
  const QPoint beside = at + QPoint(1, 1);
  Mouse(QEvent::MouseMove, beside, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  Settle();
  EXPECT_EQ(editor->GetCursorIndex(), 3);
  Mouse(QEvent::MouseButtonPress, beside, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(editor->SnapCircle().Shown());
  const QImage circle = Shot("5_snapcircle");
  EXPECT_NE(circle, drawn);
  Mouse(QEvent::MouseButtonRelease, beside, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  Settle();
  ASSERT_EQ(editor->Working()->GetCoordsCount(), 4);
  EXPECT_EQ(editor->Working()->GetCoordX(3), vertex.X);
  EXPECT_EQ(editor->Working()->GetCoordY(3), vertex.Y);

  Key(Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(RunUntil([&] { return layer->GetCount() == static_cast<int>(before.size()) + 1; })) << Boxes();
  TElement* added = nullptr;
  for (TElement* e : layer->Children())
    if (!std::binary_search(before.begin(), before.end(), e)) added = e;
  ASSERT_NE(added, nullptr);
  const std::vector<TPointRec> stored = ElementVerticesOf(added);
  ASSERT_EQ(stored.size(), 4u);
  EXPECT_EQ(stored[3].X, vertex.X);
  EXPECT_EQ(stored[3].Y, vertex.Y);
  EXPECT_TRUE(program->GetProject()->GetModified());
  // The map draws the stored line where the overlay was.
  EXPECT_NE(Shot("6_stored"), untouched);

  // "Úprava linií": the new line picked, a vertex dragged, Esc and "&Ne".
  ASSERT_NE(Press("Editace", "Úprava linií"), nullptr);
  auto* changer = ActiveTool<TPolyLineEditorNoFrame>();
  ASSERT_NE(changer, nullptr);
  ASSERT_NE(changer, editor);
  EXPECT_EQ(changer->EditState, 1);
  const auto pixel = [&](const TPointRec& p) {
    const TPagePoint page = projection->ModelToPagePoint(p.X, p.Y);
    return QPoint(static_cast<int>(std::lround(page.X)), static_cast<int>(std::lround(page.Y)));
  };
  const QPoint middle = (pixel(stored[0]) + pixel(stored[1])) / 2;
  Click(middle);
  ASSERT_EQ(changer->EditState, 2);
  ASSERT_TRUE(SameVertices(ElementVerticesOf(changer->GetEditedElement() ? static_cast<TElement*>(changer->GetEditedElement())
                                                                  : changer->Working()),
                           stored));
  const QPoint from = pixel(stored[1]);
  Mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  for (int step = 1; step <= 4; ++step)
    Mouse(QEvent::MouseMove, from + QPoint(8, 6) * step, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  Shot("7_dragged");
  Mouse(QEvent::MouseButtonRelease, from + QPoint(32, 24), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  Settle();
  ASSERT_TRUE(changer->Modified);
  EXPECT_FALSE(SameVertices(ElementVerticesOf(changer->Working()), stored));
  driver->Queue().Result(kResultNo);
  Key(Qt::Key_Escape);
  ASSERT_TRUE(RunUntil([&] { return changer->EditState == 1; })) << Boxes();
  EXPECT_TRUE(SameVertices(ElementVerticesOf(added), stored));
  EXPECT_EQ(layer->GetCount(), static_cast<int>(before.size()) + 1);

  // "Tvar": three clicks and Ctrl+Enter file a block area into TVARY.
  TEntity* shapes = DataLayer("TVARY");
  ASSERT_NE(shapes, nullptr);
  const int shapesBefore = shapes->GetCount();
  ASSERT_NE(Press("Editace", "Tvar"), nullptr);
  for (const QPoint& d : {QPoint(-100, 40), QPoint(-40, 40), QPoint(-70, 70)}) Click(at + d);
  Shot("9_shape");
  Key(Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(RunUntil([&] { return shapes->GetCount() == shapesBefore + 1; })) << Boxes();
  TElement* area = shapes->GetElement(shapes->GetCount() - 1);
  EXPECT_EQ(area->ClassName(), "TMavelAreaElement");
  auto* outline = area->As<TGeometryElement>()->GetGeometry();
  ASSERT_NE(outline, nullptr);
  EXPECT_EQ(outline->ClassName(), "TPolyLineAreaElement");

  // Saved and opened again: the object file holds the new line.
  ASSERT_NO_FATAL_FAILURE(SaveAndReopen(program));
  layer = DataLayer("LIN_DET");
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(layer->GetCount(), static_cast<int>(before.size()) + 1);
  bool found = false;
  for (TElement* e : layer->Children()) found = found || SameVertices(ElementVerticesOf(e), stored);
  EXPECT_TRUE(found);
  Shot("8_reopened");
}


// Whether the picture differs from the map as it was within reach of a
// pixel: a thin line drawn there may land a pixel beside the reckoned one,
// and a hatch leaves gaps between its stripes.
bool ChangedNear(const QImage& now, const QImage& was, QPoint at, int reach = 1) {
  for (int dx = -reach; dx <= reach; ++dx)
    for (int dy = -reach; dy <= reach; ++dy)
      if (now.pixel(at + QPoint(dx, dy)) != was.pixel(at + QPoint(dx, dy))) return true;
  return false;
}

// "Tvar" drawn with four clicks below the sample's stands: its outline is
// closed while drawn and once filed into TVARY by Ctrl+Enter, and the shape
// is drawn after "Uložit" and a new start of the program.
TEST_F(EditingJourney, AShapeIsDrawnClosedAndAfterSavingAndOpeningAgain) {
  TMainTool* program = Open();
  ASSERT_NE(program, nullptr);
  Settle();
  ASSERT_NE(Map(), nullptr);
  const QSize size = Image()->size();
  const std::vector<QPoint> corners{{size.width() * 3 / 10, size.height() * 78 / 100},
                                    {size.width() * 5 / 10, size.height() * 78 / 100},
                                    {size.width() * 53 / 100, size.height() * 92 / 100},
                                    {size.width() * 33 / 100, size.height() * 90 / 100}};
  std::vector<TPointRec> model;
  for (const QPoint& c : corners) model.push_back(ModelAt(c));
  // The middles of the first and of the closing edge, where nothing of the
  // sample is drawn, and points inside the shape ten pixels from them.
  const auto middle = [&](size_t from, size_t to) {
    return PixelAt((model[from].X + model[to].X) / 2, (model[from].Y + model[to].Y) / 2);
  };
  const QPoint first = middle(0, 1), closing = middle(3, 0);
  const QPoint centre = (corners[0] + corners[1] + corners[2] + corners[3]) / 4;
  const auto inside = [&](QPoint edge) {
    const QPoint d = centre - edge;
    const double length = std::hypot(d.x(), d.y());
    return edge + QPoint(static_cast<int>(d.x() * 10 / length), static_cast<int>(d.y() * 10 / length));
  };
  // Within the shape near both edges, and beyond them.
  const std::vector<std::pair<TPointRec, bool>> places{{ModelAt(inside(first)), true},
                                                       {ModelAt(inside(closing)), true},
                                                       {ModelAt(first - QPoint(0, 12)), false},
                                                       {ModelAt(closing - QPoint(12, 0)), false}};
  TEntity* shapes = DataLayer("TVARY");
  ASSERT_NE(shapes, nullptr);
  const int count = shapes->GetCount();
  const QImage empty = Shot("shape_0_empty");

  ASSERT_TRUE(Choose("Editace", "Tvar"));
  for (const QPoint& c : corners) Click(c);
  const QImage drawn = Shot("shape_1_drawn");
  EXPECT_TRUE(ChangedNear(drawn, empty, first));
  EXPECT_TRUE(ChangedNear(drawn, empty, closing));

  Key(Qt::Key_Return, Qt::ControlModifier);
  ASSERT_TRUE(RunUntil([&] { return shapes->GetCount() == count + 1; })) << Boxes();
  const QImage filed = Shot("shape_2_filed");
  EXPECT_TRUE(ChangedNear(filed, empty, first));
  EXPECT_TRUE(ChangedNear(filed, empty, closing));
  // The layer's box holds the shape: the map goes into the layer to draw it.
  auto* layer = shapes->As<TRectEntity>();
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(layer->ContainsXY(model[0].X, model[0].Y));
  EXPECT_TRUE(layer->ContainsXY(model[2].X, model[2].Y));

  ASSERT_NO_FATAL_FAILURE(SaveAndReopen(program));
  shapes = DataLayer("TVARY");
  ASSERT_NE(shapes, nullptr);
  ASSERT_EQ(shapes->GetCount(), count + 1);
  // The view the project kept may lie otherwise: the places are found
  // anew, and the shape is told by its purple hatch.
  const QImage reopened = Shot("shape_3_reopened");
  const auto hatchedNear = [&](QPoint at) {
    for (int dx = -5; dx <= 5; ++dx)
      for (int dy = -5; dy <= 5; ++dy) {
        const QColor c = reopened.pixelColor(at + QPoint(dx, dy));
        if (c.red() > 200 && c.blue() > 200 && c.green() < 60) return true;
      }
    return false;
  };
  for (const auto& [place, in] : places) {
    SCOPED_TRACE(place.X);
    EXPECT_EQ(hatchedNear(PixelAt(place.X, place.Y)), in);
  }
  EXPECT_EQ(Boxes(), "");

  // "Výběr tvarů": a click inside the shape chooses it, Delete asks and
  // takes it out of TVARY, and the map is drawn without it.
  TElement* shape = shapes->GetElement(count);
  ASSERT_TRUE(Choose("Editace", "Výběr tvarů"));
  auto* chooser = ActiveTool<TGraphicSelectorNoFrame>();
  ASSERT_NE(chooser, nullptr);
  Click(PixelAt(places[0].first.X, places[0].first.Y));
  Settle();
  EXPECT_EQ(chooser->GetOutput(), shape);
  ScopedDialogDriver driver;
  std::string asked;
  driver->Queue().Do([&](IForm& f) { asked = f.FindControl("l_Message")->Caption(); }).Result(kResultYes);
  const int32_t gone = HandleOf(shape);
  Key(Qt::Key_Delete);
  EXPECT_EQ(driver->Pending(), 0u);
  EXPECT_EQ(asked, "Odstranit vybraný prvek z vrstvy TVARY?");
  EXPECT_EQ(shapes->GetCount(), count);
  EXPECT_EQ(ElementByHandle(gone), nullptr);
  EXPECT_EQ(Map()->GetText(), "Odstraněn 1 prvek vrstvy TVARY");
  Settle();
  // No purple hatch is left where the shape was.
  const QImage deleted = Shot("shape_4_deleted");
  const QPoint was = PixelAt(places[0].first.X, places[0].first.Y);
  bool hatched = false;
  for (int dx = -5; dx <= 5; ++dx)
    for (int dy = -5; dy <= 5; ++dy) {
      const QColor c = deleted.pixelColor(was + QPoint(dx, dy));
      hatched = hatched || (c.red() > 200 && c.blue() > 200 && c.green() < 60);
    }
  EXPECT_FALSE(hatched);
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace sulka
