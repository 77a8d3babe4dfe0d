// A planner's layers through the real windows: a shapefile in another
// coordinate system is imported with a warning and leaves the map at the
// project's layers, the project saved with it opens again on its map, and
// the layer is removed through the explorer of the data, whose question
// opens above it. The program's own window installation runs; the message
// boxes are recorded instead of shown.
#include <gtest/gtest.h>

#include "journey_fixture.h"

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
using testing::ProgramJourney;
using testing::WriteSquareShapefile;
using testing::RunUntil;
using testing::WhenModal;

// The British grid as another GIS writes it beside its shapefiles.
constexpr const char* kBritishGrid =
    "PROJCS[\"OSGB 1936 / British National Grid\",GEOGCS[\"OSGB 1936\",DATUM[\"D_OSGB_1936\","
    "SPHEROID[\"Airy_1830\",6377563.396,299.3249646]],PRIMEM[\"Greenwich\",0],"
    "UNIT[\"Degree\",0.017453292519943295]],PROJECTION[\"Transverse_Mercator\"],"
    "PARAMETER[\"latitude_of_origin\",49],PARAMETER[\"central_meridian\",-2],"
    "PARAMETER[\"scale_factor\",0.9996012717],PARAMETER[\"false_easting\",400000],"
    "PARAMETER[\"false_northing\",-100000],UNIT[\"Meter\",1]]";

class LayersJourney : public ProgramJourney {
 protected:
  LayersJourney() : ProgramJourney("layers") {}

  static TEntity* Data() {
    TElement* e = World()->GetObjectModel()->FindElementByName("DATA");
    return e ? e->AsEntity() : nullptr;
  }
  static TElement* Layer(const std::string& name) { return Data() ? Data()->FindElementByName(name) : nullptr; }
  // The scale the map window shows the project's own layers at: the sample
  // block is a few hundred metres wide.
  static bool AtTheProjectsLayers(TGraphicForm* map) { return map->GetScale() > 0 && map->GetScale() < 100000; }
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
  WriteSquareShapefile(shp, 478315, 4762880, 3000, kBritishGrid);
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
  // Below the sample's own layers the row may lie out of sight.
  tree->scrollToItem(layerRow());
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
  // The layer named by what it holds and by its file.
  EXPECT_EQ(question, "Odstranit \"Plochy (anglie.shp)\" z dat projektu?");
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
