// The button "Terénní síť" of the real sample map window: its window lists
// the data's layers; a planner picks the contour layer and the layer of
// spot heights (or leaves the spots out), presses "Vytvořit síť", and the
// network is drawn over the map with its counts in the status line. A
// layer without heights is told in Czech, and nothing is drawn.
#include <gtest/gtest.h>

#include "checks_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "checks/terrain_fixture.h"
#include "render/drawing/interpretscript.h"
#include "shell/controlelements.h"
#include "shell/pagetools.h"
#include "support/qt/rununtil.h"
#include "ui/qt/qtwidgets.h"

namespace sulka {
namespace {

using testing::ChecksJourney;
using testing::RunUntil;
using namespace testing_terrain;

class TerrainJourney : public ChecksJourney {
 protected:
  TerrainJourney() : ChecksJourney("terrain") {}

  static TFenraPageForm* Window() {
    TTool* t = Map() ? Map()->FindTool("OknoSite") : nullptr;
    return t ? t->As<TFenraPageForm>() : nullptr;
  }
  template <class W>
  static W* Control(const char* name) {
    TTool* page = Window() ? Window()->FindTool("Síť") : nullptr;
    TTool* t = page ? page->As<TTechnology>()->FindTool(name) : nullptr;
    auto* tool = t ? t->As<TControlTool>() : nullptr;
    return tool ? qobject_cast<W*>(WidgetOf(tool->GetControl())) : nullptr;
  }
  // A layer as the layer import makes it of a file: named after the file,
  // its features one level down.
  static TRectEntity* ImportedLayer(const char* file, const char* type) {
    auto* features = new TRectEntity();
    auto* layer = new TInterpretLayer();
    layer->SetName(file);
    layer->LayerType = type;
    layer->AddElement(features);
    Data()->SetNextElement(layer);
    return features;
  }
  // The window opened on two contours of a layer imported from a file, the
  // contours chosen, the spot heights left out: the button that builds.
  void OpenOnTwoContours(QPushButton*& build) {
    ASSERT_NE(Open(), nullptr) << Boxes();
    TRectEntity* lines = ImportedLayer("VRSTEVNICE.shp", "LIN");
    AddContour(lines, "400", {{-720500, -1050200}, {-720400, -1050200}, {-720300, -1050200}});
    AddContour(lines, "410", {{-720500, -1050100}, {-720400, -1050100}, {-720300, -1050100}});
    ASSERT_NE(Press("Vrstvy", "Terénní síť"), nullptr) << Boxes();
    ASSERT_TRUE(RunUntil([] { return Window() && Window()->GetVisible() && Control<QPushButton>("VytvoritSit"); }))
        << Boxes();
    auto* contours = Control<QComboBox>("VrstvaVrstevnic");
    auto* withSpots = Control<QCheckBox>("PouzitKoty");
    build = Control<QPushButton>("VytvoritSit");
    ASSERT_TRUE(contours && withSpots && build);
    contours->setCurrentIndex(contours->findText("Linie (VRSTEVNICE.shp)"));
    withSpots->setChecked(false);
    Settle();
    Map()->SetText("");
  }
  static int EdgesDrawn() {
    TElement* e = Data()->FindElementByName("TEREN_HRANY");
    return e && e->AsEntity() ? e->AsEntity()->GetCount() : -1;
  }
};

TEST_F(TerrainJourney, ThePlannerPicksTheLayersAndSeesTheNetworkWithItsCounts) {
  ASSERT_NE(Open(), nullptr) << Boxes();
  // Contours 400 and 410 m and a spot height between them, near the
  // sample's forest.
  TRectEntity* lines = ImportedLayer("VRSTEVNICE.shp", "LIN");
  AddContour(lines, "400", {{-720500, -1050200}, {-720400, -1050200}, {-720300, -1050200}});
  AddContour(lines, "410", {{-720500, -1050100}, {-720400, -1050100}, {-720300, -1050100}});
  AddSpot(ImportedLayer("KOTY.shp", "PNT"), "405", -720420, -1050150);
  ASSERT_NE(Press("Vrstvy", "Terénní síť"), nullptr) << Boxes();
  ASSERT_TRUE(RunUntil([] { return Window() && Window()->GetVisible() && Control<QComboBox>("VrstvaKot"); }))
      << Boxes();
  auto* contours = Control<QComboBox>("VrstvaVrstevnic");
  auto* spots = Control<QComboBox>("VrstvaKot");
  auto* withSpots = Control<QCheckBox>("PouzitKoty");
  auto* build = Control<QPushButton>("VytvoritSit");
  ASSERT_TRUE(contours && spots && withSpots && build);
  EXPECT_EQ(withSpots->text().toStdString(), "Výškové kóty:");
  EXPECT_EQ(build->text().toStdString(), "Vytvořit síť");
  // The window opens on the first layer of lines for the contours and the
  // first layer of points for the spots, whatever layer comes first.
  EXPECT_EQ(contours->currentText().toStdString(), "Linie (VRANOV.BLK)");
  EXPECT_EQ(spots->currentText().toStdString(), "Body (VRANOV.BLK)");
  Shot(WidgetOf(Window()->GetForm()), "01_window");

  struct Case {
    const char* name;
    const char* contourLayer;  // the row's text in the list
    bool spotsTaken;
    std::string says;
    int edges;  // drawn, -1 for none
  } cases[] = {
      {"a layer without heights", "Plochy (VRANOV.BLK)", false,
       "Vrstevnice vrstvy Plochy (VRANOV.BLK) nemají ve vlastnosti VYSKA výšku (číslo aspoň 1): síť nevznikla.", -1},
      {"contours and spots", "Linie (VRSTEVNICE.shp)", true, "Terénní síť: 7 vrcholů, 12 hran.", 12},
      {"contours alone", "Linie (VRSTEVNICE.shp)", false, "Terénní síť: 6 vrcholů, 9 hran.", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int row = contours->findText(QString::fromUtf8(c.contourLayer));
    ASSERT_GE(row, 0);
    contours->setCurrentIndex(row);
    spots->setCurrentIndex(spots->findText("Body (KOTY.shp)"));
    withSpots->setChecked(c.spotsTaken);
    Settle();
    Map()->SetText("");
    build->click();
    ASSERT_TRUE(RunUntil([] { return !Status().empty(); })) << Boxes();
    EXPECT_EQ(Status(), c.says);
    EXPECT_EQ(EdgesDrawn(), c.edges);
  }
  Shot("02_network");
}

// A press of "Vytvořit síť" while the network is still being made starts no
// second run under the first: the button waits disabled, and the network is
// made and drawn once, with its counts in the status line.
TEST_F(TerrainJourney, ASecondPressDuringTheRunStartsNothing) {
  QPushButton* build = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenOnTwoContours(build));
  struct Moment {
    const char* name;
    bool (*now)(TEntity* data);
  } moments[] = {
      {"while the network is computed",
       [](TEntity* data) {
         TElement* tin = data->FindElementByName("TEREN_SIT");
         return tin && tin->As<TTool>() && tin->As<TTool>()->GetInProgress();
       }},
      {"while its edges are drawn", [](TEntity* data) { return data->FindElementByName("TEREN_HRANY") != nullptr; }},
  };
  for (const Moment& m : moments) {
    SCOPED_TRACE(m.name);
    Map()->SetText("");
    bool pressedAgain = false;
    QTimer again;
    again.setInterval(0);
    QObject::connect(&again, &QTimer::timeout, [&] {
      if (pressedAgain || !m.now(Data())) return;
      pressedAgain = true;
      build->click();
    });
    again.start();
    build->click();
    ASSERT_TRUE(RunUntil([&] { return !Status().empty() && build->isEnabled(); })) << Boxes();
    Settle();
    again.stop();
    EXPECT_TRUE(pressedAgain);
    EXPECT_EQ(Status(), "Terénní síť: 6 vrcholů, 9 hran.");
    int networks = 0, drawings = 0;
    for (int i = 0; i < Data()->AsEntity()->GetCount(); ++i) {
      TElement* e = Data()->AsEntity()->GetElement(i);
      if (e && e->GetName() == "TEREN_SIT") ++networks;
      if (e && e->GetName() == "TEREN_HRANY") ++drawings;
    }
    EXPECT_EQ(networks, 1);
    EXPECT_EQ(drawings, 1);
    EXPECT_EQ(EdgesDrawn(), 9);
  }
}

// While the network is made, the progress window names the work; it goes
// when the work is done.
TEST_F(TerrainJourney, TheRunShowsItsProgressUntilItEnds) {
  QPushButton* build = nullptr;
  ASSERT_NO_FATAL_FAILURE(OpenOnTwoContours(build));
  // The processes the progress window shows, by the names they give.
  auto shownProcesses = [] {
    std::vector<std::string> names;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == "ProgressMonitorForm")
        for (auto* label : w->findChildren<QLabel*>("LabelProcess")) names.push_back(label->text().toStdString());
    return names;
  };
  std::vector<std::string> seen;
  QTimer look;
  look.setInterval(0);
  QObject::connect(&look, &QTimer::timeout, [&] {
    for (const std::string& name : shownProcesses())
      if (std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(name);
  });
  look.start();
  build->click();
  ASSERT_TRUE(RunUntil([&] { return !Status().empty() && build->isEnabled(); })) << Boxes();
  look.stop();
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Terénní síť"), seen.end()) << ::testing::PrintToString(seen);
  EXPECT_TRUE(RunUntil([&] { return shownProcesses().empty(); })) << ::testing::PrintToString(shownProcesses());
}

}  // namespace
}  // namespace sulka
