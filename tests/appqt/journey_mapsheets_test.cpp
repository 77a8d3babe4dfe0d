// The sheet grids over the sample's map, through the real map window with
// Qt's test events: "Klady" on the bar "Nástroje" opens the window "Klady
// mapových listů"; the SMO grid at 1:10000 and the sample's synthetic
// Gusterberg grid with its sections are switched on and drawn over the map
// at the next redraw; the mouse over the map shows the sheet and section
// under it; "Najít" fits the map to the chosen section; the window closed
// by its close box opens again where it was.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <filesystem>
#include <string>
#include <string_view>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "core/elements/owned.h"
#include "core/tools/world.h"
#include "geometry/cadastralsheets.h"
#include "geometry/projection.h"
#include "render/drawing/device.h"
#include "shell/graphicform.h"
#include "shell/mapspaces.h"
#include "shell/toolgroup.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using testing::MapJourney;
using testing::RunUntil;

class MapSheetsJourney : public MapJourney {
 protected:
  MapSheetsJourney() : MapJourney("mapsheetsjourney") {}

  static TMapSpacesFrame* Sheets() {
    TTool* bar = Map() ? Map()->FindTool("Prohlizeni") : nullptr;
    auto* group = bar ? bar->As<TExtendedToolGroup>() : nullptr;
    TTool* tool = group ? group->FindTool("Klady") : nullptr;
    return tool ? tool->As<TMapSpacesFrame>() : nullptr;
  }
  static QWidget* Widget(std::string_view name) { return WidgetOf(Sheets()->SpacesForm()->Ctl(name)); }
  template <class W> static W* Get(std::string_view name) { return qobject_cast<W*>(Widget(name)); }
  // A tab of a page control clicked as the user clicks it.
  static void Tab(std::string_view pages, int index) {
    auto* tabs = Get<QTabWidget>(pages);
    ASSERT_NE(tabs, nullptr);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index);
  }
  static void Tick(std::string_view check) {
    auto* box = Get<QCheckBox>(check);
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
    ASSERT_TRUE(box->isChecked());
  }
  static QWidget* SheetsWindow() {
    TMapSpaces_Form* f = Sheets() ? Sheets()->SpacesForm() : nullptr;
    return f ? WidgetOf(f->Form()) : nullptr;
  }
  void ClickButton() {
    IControl* but = Sheets()->GetFrame()->FindControl("But");
    ASSERT_NE(but, nullptr);
    QTest::mouseClick(WidgetOf(but), Qt::LeftButton);
    Settle();
  }
};

TEST_F(MapSheetsJourney, TheSheetUnderTheMouseIsShownAndFound) {
  // The sample's synthetic grid stands where the real grid goes.
  fs::create_directories(base_ / "QAR" / "Klady");
  fs::copy_file(base_ / "samples" / "QAR" / "Klady" / "Gusterberg.fnr", base_ / "QAR" / "Klady" / "Gusterberg.fnr");
  ASSERT_NE(Open(), nullptr) << Boxes();
  TMapSpacesFrame* tool = Sheets();
  ASSERT_NE(tool, nullptr);
  ASSERT_NO_FATAL_FAILURE(ClickButton());
  ASSERT_TRUE(RunUntil([&] { return tool->GetActive() && SheetsWindow() && SheetsWindow()->isVisible(); }));
  QWidget* window = SheetsWindow();
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Klady mapových listů"));
  Shot(window, "okno");

  // The SMO grid at 1:10000.
  Tab("PageControl2", 1);
  Tick("cb_ShowSMO");
  auto* scale = Get<QComboBox>("cb_SMOScale");
  ASSERT_NE(scale, nullptr);
  scale->setCurrentIndex(scale->findText("10000"));
  EXPECT_TRUE(tool->ShowSMO);
  EXPECT_EQ(tool->ShowSMOScale, 10000);
  Shot(window, "smo");
  // The Gusterberg grid with its sections.
  Tab("PageControl1", TMapSpaces_Form::kGusterbergPage);
  EXPECT_TRUE(Widget("p_Gusterberg")->isEnabled()) << tool->GridError(CadastralGrid::Gusterberg);
  Tick("cb_ShowGusterberg");
  Tick("cb_SectionsGusterberg");
  EXPECT_TRUE(tool->ShowGusterberg);
  EXPECT_TRUE(tool->GetShowGusterbergSections());
  Shot(window, "gusterberg");

  // Switching them on draws nothing; the next redraw ends with them.
  const QImage before = Shot("pred");
  PostMessageTo(Map(), MessageCode::Redraw, Map(), nullptr);
  Settle();
  const QImage after = Shot("klady");
  EXPECT_NE(before, after);

  // The mouse over the middle of the map: the sheet and section under it.
  const QPoint middle(Image()->width() / 2, Image()->height() / 2);
  const TPointRec at = ModelAt(middle);
  TMaps_SK* grid = tool->Grid(CadastralGrid::Gusterberg);
  ASSERT_NE(grid, nullptr);
  TMap_SK* sheet = grid->FindMapAt(at.X, at.Y);
  ASSERT_NE(sheet, nullptr) << "the synthetic grid lies over the sample";
  const std::string expected = sheet->GetFullName();
  EXPECT_GT(sheet->Section, 0);
  grid->SetActualMap(nullptr);
  Mouse(QEvent::MouseMove, middle + QPoint(1, 0), Qt::NoButton, Qt::NoButton);
  Mouse(QEvent::MouseMove, middle, Qt::NoButton, Qt::NoButton);
  auto* label = Get<QLabel>("l_SheetGusterberg");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text().toStdString(), expected);
  Shot(window, "mys");

  // "Najít" on that sheet and section fits the map to the section.
  const std::string name = sheet->GetName();
  const int32_t section = sheet->Section;
  auto* column = Get<QComboBox>("cb_ColumnGusterberg");
  auto* sheets = Get<QComboBox>("cb_SheetGusterberg");
  auto* sections = Get<QComboBox>("cb_SectionGusterberg");
  ASSERT_TRUE(column && sheets && sections);
  column->setCurrentIndex(column->findText(QString::fromStdString(sheet->GetColumn_Text())));
  sheets->setCurrentIndex(sheets->findText(QString::fromStdString(name)));
  ASSERT_EQ(sheets->currentText().toStdString(), name);
  sections->setCurrentIndex(section - 1);
  Owned<TMap_SK> part = sheet->CreateSection(section);
  ASSERT_TRUE(part);
  auto* find = Get<QAbstractButton>("b_FindGusterberg");
  ASSERT_NE(find, nullptr);
  QTest::mouseClick(find, Qt::LeftButton);
  Settle();
  TPageProjection* view = Map()->GetDevice()->GetProjection();
  EXPECT_NEAR(view->GetCenter_X(), (part->GetMinX() + part->GetMaxX()) / 2, 1e-3);
  EXPECT_NEAR(view->GetCenter_Y(), (part->GetMinY() + part->GetMaxY()) / 2, 1e-3);
  Shot("nalezeno");

  // Closed by its close box, the window opens again where it was.
  window->move(300, 320);
  ASSERT_TRUE(RunUntil([&] { return window->pos() == QPoint(300, 320); }));
  window->close();
  ASSERT_TRUE(RunUntil([&] { return !tool->GetActive(); }));
  EXPECT_FALSE(Sheets()->GetFrame()->FindControl("But")->Checked());
  EXPECT_EQ(tool->FormLeft, 300);
  EXPECT_EQ(tool->FormTop, 320);
  ASSERT_NO_FATAL_FAILURE(ClickButton());
  ASSERT_TRUE(RunUntil([&] { return tool->GetActive() && SheetsWindow() && SheetsWindow()->isVisible(); }));
  EXPECT_EQ(SheetsWindow()->pos(), QPoint(300, 320));
  EXPECT_TRUE(Get<QCheckBox>("cb_SectionsGusterberg")->isChecked());
  Shot(WidgetOf(Map()->GetForm()), "znovu");
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace sulka
