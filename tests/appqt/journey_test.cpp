// A user's first hour with the program, walked through its real windows
// with Qt's test events: the sample project opens with its map window, the
// zoom tool's rubber band, the coordinates under the pointer, the world's
// explorer, printing to a PDF file, a shapefile imported and drawn, saving,
// and the project opened again unmodified. The program's own window
// installation runs; only the message boxes are recorded instead of shown.
#include <gtest/gtest.h>

#include <algorithm>

#include "journey_fixture.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QImage>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/maintool/maintool.h"
#include "app/maintool/project.h"
#include "app/qt/mainform.h"
#include "app/qt/mapview.h"
#include "app/qt/program.h"
#include "core/base/appsettings.h"
#include "core/base/paths.h"
#include "core/elements/message.h"
#include "core/tools/world.h"
#include "forestdata/inventory/qt/forestunitform.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/records/grid/recordgrid.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/qt/recordgridview.h"
#include "geometry/printer.h"
#include "geometry/projection.h"
#include "geometry/qt/qtprintspooler.h"
#include "geometry/rectentity.h"
#include "platform/qt/qtservices.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/device.h"
#include "render/qt/layimpform.h"
#include "shell/graphicform.h"
#include "shell/monitors.h"
#include "shell/toolgroup.h"
#include "tables/field.h"
#include "tables/table.h"
#include "ui/filechooser.h"
#include "ui/qt/qtwidgets.h"
#include "ui/qt/stdimageform.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using testing::ProgramJourney;
using testing::WriteSquareShapefile;
using testing::RunUntil;

// Runs the action once a modal window of the given class is up.
template <class Form>
void WhenModal(std::function<void(Form*)> action) {
  auto* poll = new QTimer();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
    if (auto* form = qobject_cast<Form*>(QApplication::activeModalWidget())) {
      poll->stop();
      poll->deleteLater();
      action(form);
    }
  });
  poll->start(20);
}

bool HavePdfToPpm() { return std::system("pdftoppm -v > /dev/null 2>&1") == 0; }

int CountPixels(const QImage& image, const std::function<bool(QRgb)>& is) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += is(image.pixel(x, y));
  return n;
}

class Journey : public ProgramJourney {
 protected:
  Journey() : ProgramJourney("journey") {}

  static std::string Shows(TGraphicForm* w, const char* monitor, const char* control) {
    auto* frame = w->GetMonitors()->FindTool(monitor)->As<TFenraFrame>();
    return frame->GetFrame()->FindControl(control)->Caption();
  }
};

TEST_F(Journey, AForestMapUsersFirstHour) {
  TMainTool* tool = Start();
  ASSERT_NE(tool, nullptr);
  TGraphicForm* map = MapWindow();
  ASSERT_NE(map, nullptr);
  QWidget* mapWindow = WidgetOf(map->GetForm());
  QWidget* image = WidgetOf(map->Image());
  ASSERT_NE(image, nullptr);
  ASSERT_NE(tool->GetProject(), nullptr);
  EXPECT_FALSE(tool->GetProject()->GetModified());
  Shot(form_, "01_main");
  Shot(mapWindow, "01_map");

  // The zoom tool: a rubber band over part of the map zooms in, the scale
  // monitor follows, and the coordinate monitor reads the pointer.
  QAbstractButton* zoom = Button(map, "Prohlizeni", "Lupa");
  ASSERT_NE(zoom, nullptr);
  // Within the window as the script sized it: the bars wrap, no button lies
  // past the edge.
  EXPECT_TRUE(mapWindow->rect().contains(QRect(zoom->mapTo(mapWindow, QPoint(0, 0)), zoom->size())));
  QTest::mouseClick(zoom, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return map->GetActiveTool() && map->GetActiveTool()->ClassName() == "TStandardViewer"; }));
  const double whole = map->GetScale();
  QTest::mousePress(image, Qt::LeftButton, Qt::NoModifier, QPoint(150, 120));
  QTest::mouseMove(image, QPoint(170, 130));
  QTest::mouseMove(image, QPoint(350, 270));
  QTest::mouseRelease(image, Qt::LeftButton, Qt::NoModifier, QPoint(350, 270));
  ASSERT_TRUE(RunUntil([&] { return map->GetScale() < whole / 2; })) << map->GetScale();
  EXPECT_TRUE(RunUntil([&] { return Shows(map, "Meritko", "ed_Scale") == FormatWhole(map->GetScale()); }))
      << Shows(map, "Meritko", "ed_Scale");
  // The pointer's coordinates, once the new picture is drawn (moves
  // that come while it is drawn wait for it).
  TPageProjection* page = map->GetDevice()->GetProjection();
  for (const QPoint at : {QPoint(60, 70), QPoint(300, 250)}) {
    EXPECT_TRUE(RunUntil([&] {
      // Through the map window itself: a move without buttons would go to
      // whichever window lies on top there.
      QTest::mouseMove(mapWindow->windowHandle(), image->mapTo(mapWindow->window(), at));
      return Shows(map, "Souradnice", "l_X") == FormatUpToTwoDecimals(page->PageXToModel(at.x())) &&
             Shows(map, "Souradnice", "l_Y") == FormatUpToTwoDecimals(page->PageYToModel(at.y()));
    })) << Shows(map, "Souradnice", "l_X") << " " << Shows(map, "Souradnice", "l_Y");
  }
  Shot(mapWindow, "02_zoomed");

  // The world's explorer from the main window's key; a node expands.
  form_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form_));
  QTest::keyClick(form_, Qt::Key_W, Qt::ControlModifier);
  QTreeWidget* tree = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible())
        if (auto* t = top->findChild<QTreeWidget*>(); t && t->topLevelItemCount() > 0) tree = t;
    return tree != nullptr;
  })) << "no explorer";
  // The world and then one of its children with children of its own
  // expand with the keyboard (the tree is refilled as it expands, so the
  // node is found again by its place).
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(root->text(0).toStdString(), World()->ClassName());
  tree->setFocus();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(root).center());
  if (!root->isExpanded()) {
    QTest::keyClick(tree, Qt::Key_Right);
    ASSERT_TRUE(RunUntil([&] { return tree->topLevelItem(0) && tree->topLevelItem(0)->childCount() > 0; }));
    root = tree->topLevelItem(0);
  }
  int place = -1;
  for (int i = 0; i < root->childCount() && place < 0; ++i)
    if (!root->child(i)->isExpanded() && (root->child(i)->childCount() > 0 ||
                                          root->child(i)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator))
      place = i;
  ASSERT_GE(place, 0);
  const QString name = root->child(place)->text(0);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(root->child(place)).center());
  QTest::keyClick(tree, Qt::Key_Right);
  EXPECT_TRUE(RunUntil([&] {
    QTreeWidgetItem* r = tree->topLevelItem(0);
    return r && r->childCount() > place && r->child(place)->text(0) == name && r->child(place)->isExpanded() &&
           r->child(place)->childCount() > 0;
  })) << name.toStdString();
  Shot(tree->window(), "03_explorer");
  tree->window()->close();

  // Printing from the view window's menu: without a print server the map
  // goes to the PDF printer's file.
  const fs::path pdf = base_ / "tisk.pdf";
  if (QPrinterInfo::defaultPrinter().isNull()) {
    SetPdfPrinterFile(pdf.string());
    QAbstractButton* view = Button(map, "Projekt", "Pohled");
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view, Qt::LeftButton);
    TStandardImageForm* viewer = nullptr;
    ASSERT_TRUE(RunUntil([&] {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TStandardImageForm*>(top); f && f->isVisible()) viewer = f;
      return viewer != nullptr;
    }));
    // Printed once the view shows the map, as a user prints what he sees;
    // on a loaded machine the view's first drawing may still be under way.
    ASSERT_TRUE(RunUntil([&] {
      return CountPixels(viewer->Image()->grab().toImage(), [](QRgb p) { return (p & 0xFFFFFF) < 0xE0E0E0; }) > 300;
    }));
    QAction* print = nullptr;
    for (QAction* menu : viewer->menuBar()->actions())
      if (menu->menu())
        for (QAction* a : menu->menu()->actions())
          if (a->text() == "&Tiskni") print = a;
    ASSERT_NE(print, nullptr);
    AnsweringFileChooser chooser;
    chooser.answers.push_back({pdf.string()});
    Services().Set<FileChooserService>(&chooser);
    print->trigger();
    // The file takes its name when the job has written it whole; the job's
    // end is waited for all the same, never a span of time.
    ASSERT_TRUE(RunUntil([&] { return !Printer().GetPrinting() && fs::exists(pdf) && fs::file_size(pdf) > 0; }))
        << Boxes();
    if (HavePdfToPpm()) {
      const std::string raster =
          "pdftoppm -r 60 -png -singlefile '" + pdf.string() + "' '" + (base_ / "strana").string() + "'";
      ASSERT_EQ(std::system(raster.c_str()), 0);
      const QImage page(QString::fromStdString((base_ / "strana.png").string()));
      ASSERT_FALSE(page.isNull());
      if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"))
        page.save(QString::fromStdString(std::string(dir) + "/journey_04_pdf.png"));
      // The map, not a blank page.
      EXPECT_GT(CountPixels(page, [](QRgb p) { return (p & 0xFFFFFF) < 0xE0E0E0; }), 300);
    }
    Services().Set<FileChooserService>(nullptr);
    viewer->close();
  }

  // A shapefile imported through "Import vrstev" joins the data with the
  // box of its square in the middle of the map.
  ASSERT_NE(Button(map, "Zobrazeni", "Celá mapa"), nullptr);
  QTest::mouseClick(Button(map, "Zobrazeni", "Celá mapa"), Qt::LeftButton);
  TElement* data = World()->GetObjectModel()->FindElementByName("DATA");
  ASSERT_NE(data, nullptr);
  ASSERT_NE(data->As<TRectEntity>(), nullptr);
  auto* box = data->As<TRectEntity>();
  const double side = box->GetWidth() / 6;
  const double sx = box->GetMinX() + box->GetWidth() / 2 - side / 2;
  const double sy = box->GetMinY() + box->GetHeight() / 2 - side / 2;
  fs::create_directories(base_ / "import");
  const fs::path shp = base_ / "import" / "ctverec.shp";
  WriteSquareShapefile(shp, sx, sy, side);
  const int layers = data->AsEntity()->GetCount();
  bool importForm = false;
  WhenModal<TF_layimpForm>([&](TF_layimpForm* f) {
    importForm = true;
    // The file as a double click in the file list takes it.
    f->FileActivated(shp.string());
    Shot(f, "05_import_dialog");
    for (QPushButton* b : f->findChildren<QPushButton*>())
      if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
  });
  QAbstractButton* import = Button(map, "Projekt", "Import vrstev");
  ASSERT_NE(import, nullptr);
  QTest::mouseClick(import, Qt::LeftButton);
  auto imported = [&]() -> TRectEntity* {
    TElement* d = World()->GetObjectModel()->FindElementByName("DATA");
    if (!d || !d->AsEntity() || d->AsEntity()->GetCount() <= layers) return nullptr;
    TElement* last = d->AsEntity()->GetElement(d->AsEntity()->GetCount() - 1);
    return last ? last->As<TRectEntity>() : nullptr;
  };
  ASSERT_TRUE(RunUntil([&] { return imported() != nullptr; })) << Boxes();
  EXPECT_TRUE(importForm);
  TRectEntity* layer = imported();
  ASSERT_TRUE(layer->GetIsValid());
  EXPECT_NEAR(layer->GetMinX(), sx, 1e-6);
  EXPECT_NEAR(layer->GetMaxY(), sy + side, 1e-6);
  EXPECT_TRUE(tool->GetProject()->GetModified());
  // The square is drawn: its inside takes the fill of its colour code.
  const TColor fill = ColorCodeToColor(10);
  const QRgb expected = qRgb(fill & 0xFF, (fill >> 8) & 0xFF, (fill >> 16) & 0xFF);
  auto squareFilled = [&](TGraphicForm* window) {
    TPageProjection* p = window->GetDevice()->GetProjection();
    const QImage shot = WidgetOf(window->Image())->grab().toImage();
    const int left = p->ModelXToPage(sx) + 3, right = p->ModelXToPage(sx + side) - 3;
    const int top = p->ModelYToPage(sy + side) + 3, bottom = p->ModelYToPage(sy) - 3;
    if (right <= left || bottom <= top) return false;
    int inside = 0, filled = 0;
    for (int y = top; y <= bottom; y += 2)
      for (int x = left; x <= right; x += 2) {
        if (!shot.valid(x, y)) continue;
        ++inside;
        filled += (shot.pixel(x, y) & 0xFFFFFF) == (expected & 0xFFFFFF);
      }
    // Labels and lines of the sample may cross the square.
    return inside > 0 && filled * 10 >= inside * 7;
  };
  EXPECT_TRUE(RunUntil([&] { return squareFilled(map); }));
  Shot(mapWindow, "05_imported");

  // "Uložit" saves project and data; the project is no longer modified.
  QAbstractButton* save = Button(map, "Projekt", "Uložit");
  ASSERT_NE(save, nullptr);
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return !tool->GetProject()->GetModified(); })) << Boxes();
  EXPECT_TRUE(ui_.Texts().empty()) << Boxes();

  // The program started again opens the saved project unmodified, with
  // the imported layer in its data.
  Stop();
  tool = Start();
  ASSERT_NE(tool, nullptr);
  ASSERT_NE(tool->GetProject(), nullptr);
  EXPECT_FALSE(tool->GetProject()->GetModified());
  ASSERT_NE(imported(), nullptr);
  EXPECT_NEAR(imported()->GetMinX(), sx, 1e-6);
  map = MapWindow();
  ASSERT_NE(map, nullptr);
  mapWindow = WidgetOf(map->GetForm());
  EXPECT_TRUE(RunUntil([&] { return squareFilled(map); }));
  Shot(mapWindow, "06_reopened");
  EXPECT_TRUE(ui_.Texts().empty()) << Boxes();
}

// A planner opens the sample Kev 98 unit with the tool of the main window's
// menu item, types a stand group's area into the grid and closes the unit's
// window:
// the program asks whether to save, and "Ano" puts the value into the
// unit's table on disk; "Storno" first keeps the window open.
TEST_F(Journey, APlannersGridEditIsSavedWhenTheUnitCloses) {
  TMainTool* tool = Start();
  ASSERT_NE(tool, nullptr);
  const fs::path zdroj = base_ / "samples" / "kev98" / "ZDROJ";
  ASSERT_TRUE(fs::exists(zdroj / "PS.DB"));
  // The area of a stand group as the table holds it, read afresh.
  auto storedArea = [&](int64_t id) {
    Table t;
    t.SetDatabaseName(zdroj.string());
    t.SetTableName("PS.DB");
    t.ReadOnly = true;
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
      if (t.FieldByName("ID").AsInteger() == id) return t.FieldByName("PSK_P0").AsFloat();
    return -1.0;
  };

  // The unit opened by the tool the menu item runs, its folder given (the
  // source search runs only where a user can answer it, not off screen).
  // The program's inventory folder with its code lists: the sample's.
  SetInventoryProgramFolder((base_ / "samples" / "kev98").string() + "/");
  struct Restore {
    ~Restore() { SetInventoryProgramFolder(""); }
  } restore;
  const fs::path script = base_ / "otevri_kev.zof";
  std::ofstream(script, std::ios::binary) << "nastroj : TOtevreniLesnihoCelku\nnastroj = CREATE(OtevreniLesnihoCelku)\n"
                                          << "nastroj.Adresar = '" << zdroj.string() << "'\nnastroj.DOIT()\nnastroj.FREE()\n";
  // The unit's window: a value typed into the stand groups' grid, then
  // "Zavřít" twice, answered "Storno" and "Ano".
  bool edited = false, kept = false, closed = false, refusedAtOnce = false;
  int64_t groupId = 0;
  double before = 0;
  WhenModal<TLesniCelekForm>([&](TLesniCelekForm* unitForm) {
    unitForm->resize(1000, 700);
    unitForm->activateWindow();
    // Off screen a window need not become active; the events below go to
    // the widgets themselves.
    static_cast<void>(QTest::qWaitForWindowActive(unitForm));
    RecordGridView* view = unitForm->Mrizka();
    if (!view) {
      unitForm->reject();
      return;
    }
    TStringGridMuj* grid = view->Grid();
    const int col = grid->ColumnOfProperty("PSK_P0");
    auto* group = grid->RowRecord(1) ? grid->RowRecord(1)->As<TPorostniSkupina>() : nullptr;
    if (col < 0 || !group) {
      unitForm->reject();
      return;
    }
    groupId = group->RId;
    before = storedArea(groupId);
    Shot(unitForm, "11_unit");
    view->setFocus();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->GridModel()->index(0, col)).center());
    // A letter in a number field is refused and says which field it is,
    // while the planner types, though the menu's script still runs.
    QTest::keyClicks(view, "x");
    // What the opening had to say (the unit's missing code lists) was
    // shown before the window; the refusal comes next, while typing.
    refusedAtOnce = RunUntil([&] {
      for (const std::string& box : ui_.Texts())
        if (box.find("Do pole PSK_P0 patří číslo, \"x\"") != std::string::npos) return true;
      return false;
    });
    if (auto* editor = view->findChild<QLineEdit*>()) {
      editor->selectAll();
      QTest::keyClicks(editor, "7,5");
    }
    edited = grid->Cell(col, 1) == "7,5";
    Shot(unitForm, "12_edited");
    auto* close = unitForm->findChild<QPushButton*>("Zavrit");
    ui_.QueueAnswer(MsgResult::Cancel);
    QTest::mouseClick(close, Qt::LeftButton);
    kept = unitForm->isVisible();
    ui_.QueueAnswer(MsgResult::Yes);
    QTest::mouseClick(close, Qt::LeftButton);
    closed = !unitForm->isVisible();
  });
  PostText(tool, MessageCode::RunScriptFile, script.string(), tool);
  ASSERT_TRUE(RunUntil([&] { return closed; })) << Boxes();
  EXPECT_TRUE(edited);
  EXPECT_TRUE(kept);
  EXPECT_NE(before, 7.5);
  EXPECT_DOUBLE_EQ(storedArea(groupId), 7.5) << Boxes();
  EXPECT_TRUE(refusedAtOnce) << Boxes();
  const std::vector<std::string> boxes = ui_.Texts();
  const auto refusal = std::find_if(boxes.begin(), boxes.end(),
                                    [](const std::string& b) { return b.find("Do pole PSK_P0") != std::string::npos; });
  ASSERT_NE(refusal, boxes.end()) << Boxes();
  ASSERT_GE(boxes.end() - refusal, 3) << Boxes();
  EXPECT_EQ(refusal[1], "Uložit změny?") << Boxes();
  EXPECT_EQ(refusal[2], "Uložit změny?") << Boxes();
  // The refusal is not told a second time when the script ends.
  for (auto b = refusal + 1; b != boxes.end(); ++b) EXPECT_EQ(b->find("Do pole PSK_P0"), std::string::npos) << Boxes();
}

}  // namespace
}  // namespace sulka
