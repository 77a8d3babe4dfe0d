// A planner's layers through the real windows: a shapefile in another
// coordinate system is imported with a warning and leaves the map at the
// project's layers, the project saved with it opens again on its map, and
// the layer is removed through the explorer of the data, whose question
// opens above it. The program's own window installation runs; the message
// boxes are recorded instead of shown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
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
#include "core/tools/world.h"
#include "geometry/rectentity.h"
#include "platform/qt/qtservices.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/strokefont.h"
#include "render/qt/layimpform.h"
#include "shell/confirmdialog.h"
#include "shell/graphicform.h"
#include "shell/toolgroup.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

const fs::path kData = fs::path(SULKA_SOURCE_DIR) / "data";

// The British grid as another GIS writes it beside its shapefiles.
constexpr const char* kBritishGrid =
    "PROJCS[\"OSGB 1936 / British National Grid\",GEOGCS[\"OSGB 1936\",DATUM[\"D_OSGB_1936\","
    "SPHEROID[\"Airy_1830\",6377563.396,299.3249646]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"Degree\",0.017453292519943295]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"latitude_of_origin\",49],PARAMETER[\"central_meridian\",-2],"
    "PARAMETER[\"scale_factor\",0.9996012717],PARAMETER[\"false_easting\",400000],"
    "PARAMETER[\"false_northing\",-100000],UNIT[\"Meter\",1]]";

bool RunUntil(const std::function<bool()>& done, int milliseconds = 30000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > milliseconds) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Runs the action once a modal window that the test accepts is up.
void WhenModal(std::function<bool(QWidget*)> action) {
  auto* poll = new QTimer();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
    if (QWidget* modal = QApplication::activeModalWidget(); modal && action(modal)) {
      poll->stop();
      poll->deleteLater();
    }
  });
  poll->start(20);
}

void PutLittle(std::string& s, int32_t v) { s.append(reinterpret_cast<const char*>(&v), 4); }
void PutBig(std::string& s, int32_t v) {
  for (int i = 3; i >= 0; --i) s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
}
void PutDouble(std::string& s, double d) { s.append(reinterpret_cast<const char*>(&d), 8); }

// A polygon shapefile of one square with its index and its .prj.
void WriteSquare(const fs::path& shp, double x, double y, double side, const std::string& prj) {
  std::string c;
  PutLittle(c, 5);
  for (double v : {x, y, x + side, y + side}) PutDouble(c, v);
  PutLittle(c, 1);
  PutLittle(c, 5);
  PutLittle(c, 0);
  for (auto [px, py] : {std::pair{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}, {x, y}}) {
    PutDouble(c, px);
    PutDouble(c, py);
  }
  auto header = [&](int32_t words) {
    std::string h;
    PutBig(h, 9994);
    for (int i = 0; i < 5; ++i) PutBig(h, 0);
    PutBig(h, words);
    PutLittle(h, 1000);
    PutLittle(h, 5);
    for (double v : {x, y, x + side, y + side, 0.0, 0.0, 0.0, 0.0}) PutDouble(h, v);
    return h;
  };
  std::string record;
  PutBig(record, 1);
  PutBig(record, static_cast<int32_t>(c.size() / 2));
  record += c;
  std::ofstream(shp, std::ios::binary) << header(static_cast<int32_t>((100 + record.size()) / 2)) << record;
  std::string index;
  PutBig(index, 50);
  PutBig(index, static_cast<int32_t>(c.size() / 2));
  fs::path other = shp;
  std::ofstream(other.replace_extension(".shx"), std::ios::binary) << header(54) << index;
  std::ofstream(other.replace_extension(".prj"), std::ios::binary) << prj;
}

class LayersJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    savedData_ = DataFolder();
    savedService_ = ServiceDirectory();
    base_ = fs::temp_directory_path() / ("sulka-layers-journey-" + std::to_string(::getpid()));
    fs::remove_all(base_);
    fs::copy(kData, base_, fs::copy_options::recursive);
    for (const auto& font : fs::directory_iterator(kData / "fonts"))
      if (font.is_regular_file()) fs::copy_file(font.path(), base_ / font.path().filename());
    SetDataFolder(base_.string());
    Services().Install(ServiceSet().With<UiService>(&ui_).With(QtServices()));
  }
  void TearDown() override {
    Stop();
    ResetProgramServices();
    Services().Set<UiService>(&services_.ui);
    SetProgramArguments({});
    SetDataFolder(savedData_);
    SetServiceDirectory(savedService_);
    if (GlobalPalette()) GlobalPalette()->Free();
    fs::remove_all(base_);
  }

  TMainTool* Start() {
    SetProgramArguments({(base_ / "samples/VRANOV.FPR").string(), (base_ / "Start.Zof").string()});
    auto* tool = new TMainTool();
    if (!World() || World()->GetMainTool() != tool) return nullptr;
    tool->DoIt();
    form_ = dynamic_cast<TMainForm*>(tool->MainWindow());
    if (!form_) return nullptr;
    form_->resize(1000, 700);
    RunUntil([&] { return !form_->MapView()->Picture().isNull() && MapWindow(); });
    return tool;
  }
  void Stop() {
    if (TWorld* w = World()) w->Free();
    QApplication::processEvents();
    form_ = nullptr;
  }
  static TGraphicForm* MapWindow() {
    TElement* e = World() ? World()->FindElementByName("MAPA") : nullptr;
    return e ? e->As<TGraphicForm>() : nullptr;
  }
  static TEntity* Data() {
    TElement* e = World()->GetObjectModel()->FindElementByName("DATA");
    return e ? e->AsEntity() : nullptr;
  }
  static TElement* Layer(const std::string& name) { return Data() ? Data()->FindElementByName(name) : nullptr; }
  static QAbstractButton* Button(TGraphicForm* w, const char* group, const std::string& caption) {
    auto* tools = w->FindTool(group) ? w->FindTool(group)->As<TExtendedToolGroup>() : nullptr;
    for (int i = 0; tools && i < tools->ButtonCount(); ++i)
      if (tools->Button(i)->Caption() == caption) return qobject_cast<QAbstractButton*>(WidgetOf(tools->Button(i)));
    return nullptr;
  }
  // The scale the map window shows the project's own layers at: the sample
  // block is a few hundred metres wide.
  static bool AtTheProjectsLayers(TGraphicForm* map) { return map->GetScale() > 0 && map->GetScale() < 100000; }
  std::string Boxes() const {
    std::string all;
    for (const std::string& t : ui_.Texts()) all += t + "\n";
    return all;
  }
  void Shot(QWidget* window, const std::string& name) {
    if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"))
      window->grab().save(QString::fromStdString(std::string(dir) + "/layers_" + name + ".png"));
  }

  ScopedQtServices services_;
  HeadlessUi ui_;
  fs::path base_;
  TMainForm* form_ = nullptr;

 private:
  std::string savedData_;
  std::string savedService_;
};

TEST_F(LayersJourney, AForeignLayerIsImportedSavedReopenedAndRemoved) {
  TMainTool* tool = Start();
  ASSERT_NE(tool, nullptr);
  TGraphicForm* map = MapWindow();
  ASSERT_NE(map, nullptr);
  ASSERT_TRUE(AtTheProjectsLayers(map)) << map->GetScale();
  const double before = map->GetScale();

  // A square on the British grid, where another GIS put it.
  fs::create_directories(base_ / "import");
  const fs::path shp = base_ / "import" / "anglie.shp";
  WriteSquare(shp, 478315, 4762880, 3000, kBritishGrid);
  WhenModal([&](QWidget* modal) {
    auto* f = qobject_cast<TF_layimpForm*>(modal);
    if (!f) return false;
    f->FileActivated(shp.string());
    for (QPushButton* b : f->findChildren<QPushButton*>())
      if (b->text() == "OK") QTest::mouseClick(b, Qt::LeftButton);
    return true;
  });
  ui_.Clear();
  QTest::mouseClick(Button(map, "Projekt", "Import vrstev"), Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return Layer("anglie.shp") != nullptr && !ui_.Texts().empty(); })) << Boxes();
  // The warning names both systems; nothing else is said.
  ASSERT_EQ(ui_.Texts().size(), 1u) << Boxes();
  EXPECT_NE(ui_.Texts()[0].find("OSGB 1936 / British National Grid"), std::string::npos) << Boxes();
  EXPECT_NE(ui_.Texts()[0].find("S-JTSK"), std::string::npos) << Boxes();
  // The map stays at the project's layers, and "Celá mapa" fits them.
  EXPECT_TRUE(AtTheProjectsLayers(map)) << map->GetScale();
  QTest::mouseClick(Button(map, "Zobrazeni", "Celá mapa"), Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return AtTheProjectsLayers(map); })) << map->GetScale();
  EXPECT_NEAR(map->GetScale(), before, before * 0.5);
  // So does the main window's picture of the data.
  TRectRec box;
  ASSERT_TRUE(MapExtent(Data(), box));
  EXPECT_LT(box.MaxX, 0);
  Shot(WidgetOf(map->GetForm()), "01_imported");

  // Saved and opened again: the map shows the project's layers, the
  // foreign layer is kept.
  ui_.Clear();
  QTest::mouseClick(Button(map, "Projekt", "Uložit"), Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return !tool->GetProject()->GetModified(); })) << Boxes();
  Stop();
  tool = Start();
  ASSERT_NE(tool, nullptr);
  map = MapWindow();
  ASSERT_NE(map, nullptr);
  ASSERT_NE(Layer("anglie.shp"), nullptr);
  EXPECT_TRUE(RunUntil([&] { return AtTheProjectsLayers(map); })) << map->GetScale();
  Shot(WidgetOf(map->GetForm()), "02_reopened");

  // The explorer of the data ("Struktura"), the layer's node, "Odstranit":
  // the question opens above the explorer, "Ano" removes the layer.
  ui_.Clear();
  QTest::mouseClick(Button(map, "Projekt", "Struktura"), Qt::LeftButton);
  QTreeWidget* tree = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible())
        if (auto* t = top->findChild<QTreeWidget*>(); t && t->topLevelItemCount() > 0 &&
                                                      t->topLevelItem(0)->text(0) == "DATA")
          tree = t;
    return tree != nullptr;
  }));
  QWidget* explorer = tree->window();
  ASSERT_TRUE(explorer->windowFlags() & Qt::WindowStaysOnTopHint);
  explorer->activateWindow();
  QTreeWidgetItem* root = tree->topLevelItem(0);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(root).center());
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_Right);
  auto layerRow = [&]() -> QTreeWidgetItem* {
    QTreeWidgetItem* r = tree->topLevelItem(0);
    for (int i = 0; r && i < r->childCount(); ++i)
      if (r->child(i)->text(0) == "anglie.shp") return r->child(i);
    return nullptr;
  };
  ASSERT_TRUE(RunUntil([&] { return layerRow() != nullptr; }));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(layerRow()).center());
  ASSERT_TRUE(RunUntil([&] { return tree->currentItem() == layerRow(); }));
  QAction* remove = nullptr;
  for (QAction* a : tree->actions())
    if (a->text() == "Odstranit") remove = a;
  ASSERT_NE(remove, nullptr);
  bool asked = false, above = false;
  std::string question;
  ScopedDialogDriver driver;
  driver->Queue()
      .Expect("Odstranit")
      .Do([&](IForm& f) {
        asked = true;
        above = WidgetOf(&f)->window()->windowFlags() & Qt::WindowStaysOnTopHint;
        if (IControl* text = f.FindControl("l_Message")) question = text->Caption();
        Shot(WidgetOf(&f)->window(), "03_question");
      })
      .Result(kResultYes);
  remove->trigger();
  ASSERT_TRUE(RunUntil([&] { return Layer("anglie.shp") == nullptr; })) << Boxes();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(above);
  EXPECT_EQ(question, "Odstranit \"anglie.shp\" z dat projektu?");
  EXPECT_TRUE(tool->GetProject()->GetModified());
  // The tree shows the data without it; the map keeps its view and redraws.
  EXPECT_TRUE(RunUntil([&] { return layerRow() == nullptr && tree->topLevelItemCount() > 0; }));
  EXPECT_TRUE(AtTheProjectsLayers(map)) << map->GetScale();
  QTest::mouseClick(Button(map, "Zobrazeni", "Celá mapa"), Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return AtTheProjectsLayers(map); })) << map->GetScale();
  EXPECT_TRUE(ui_.Texts().empty()) << Boxes();
  Shot(explorer, "04_removed");
}

// What lies outside the data is not removed: the explorer of the world
// offers the command on every element, the main tool says why it refuses.
TEST_F(LayersJourney, OnlyElementsOfTheDataAreRemoved) {
  TMainTool* tool = Start();
  ASSERT_NE(tool, nullptr);
  const size_t before = World()->GetCount();
  ui_.Clear();
  tool->RemoveDataElement(World()->GetObjectModel());
  ASSERT_EQ(ui_.Texts().size(), 1u) << Boxes();
  EXPECT_NE(ui_.Texts()[0].find("jen prvek dat projektu"), std::string::npos) << Boxes();
  EXPECT_EQ(World()->GetCount(), before);
  EXPECT_NE(World()->GetObjectModel(), nullptr);
  ui_.Clear();
  tool->RemoveDataElement(Data());
  ASSERT_EQ(ui_.Texts().size(), 1u) << Boxes();
  EXPECT_NE(Data(), nullptr);
}

}  // namespace
}  // namespace sulka
