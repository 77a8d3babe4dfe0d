// The button "Vrstvy" of the real sample map window: its script builds a
// page form with the control tools; on the page "Vrstvy" the data's layers
// carry check marks, and unticking one switches the layer off and the map
// is drawn again without it; a click on a layer lists its features in
// columns on the page "Prvky"; the page "Přehled" shows the whole unit in
// a graphic frame.
#include <gtest/gtest.h>

#include "checks_fixture.h"

#include <set>
#include <string>

#include <QHeaderView>
#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "shell/controlelements.h"
#include "shell/controlelementsex.h"
#include "shell/graphicframe.h"
#include "shell/pagetools.h"
#include "support/qt/rununtil.h"
#include "ui/qt/qtwidgets.h"

namespace sulka {
namespace {

using testing::ChecksJourney;
using testing::MapJourney;
using testing::RunUntil;

class LayerWindowJourney : public ChecksJourney {
 protected:
  LayerWindowJourney() : ChecksJourney("layerwindow") {}

  static TFenraPageForm* Window() {
    TTool* t = Map() ? Map()->FindTool("OknoVrstev") : nullptr;
    return t ? t->As<TFenraPageForm>() : nullptr;
  }
  static TTool* Page(const char* name) { return Window() ? Window()->FindTool(name) : nullptr; }
  static QListWidget* LayerList() {
    TTool* page = Page("Vrstvy");
    TTool* t = page ? page->As<TTechnology>()->FindTool("SeznamVrstev") : nullptr;
    auto* tool = t ? t->As<TControlTool>() : nullptr;
    return tool ? qobject_cast<QListWidget*>(WidgetOf(tool->GetControl())) : nullptr;
  }
  static TFenra_ListView* FeatureTool() {
    TTool* page = Page("Prvky");
    TTool* t = page ? page->As<TTechnology>()->FindTool("SeznamPrvku") : nullptr;
    return t ? t->As<TFenra_ListView>() : nullptr;
  }
  // The row's check mark clicked where the user clicks it.
  static void ClickMark(QListWidget* list, int row) {
    QStyleOptionViewItem option;
    option.initFrom(list);
    option.rect = list->visualItemRect(list->item(row));
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    const QRect mark = list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, mark.center());
    Settle();
  }
};

TEST_F(LayerWindowJourney, SwitchALayerOffAndListAnotherLayersFeatures) {
  ASSERT_NE(Open(), nullptr) << Boxes();
  ASSERT_NE(Press("Projekt", "Vrstvy"), nullptr) << Boxes();
  ASSERT_TRUE(RunUntil([] { return Window() && Window()->GetVisible() && LayerList(); })) << Boxes();
  QWidget* window = WidgetOf(Window()->GetForm());
  ASSERT_NE(window, nullptr);
  auto* tabs = window->findChild<QTabWidget*>();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->tabText(0).toStdString(), "Vrstvy");
  EXPECT_EQ(tabs->tabText(1).toStdString(), "Prvky");
  EXPECT_EQ(tabs->tabText(2).toStdString(), "Přehled");

  // Every interpret layer of the data is listed in the data's order,
  // ticked while it is drawn.
  QListWidget* list = LayerList();
  int layers = 0;
  for (int i = 0; i < Data()->GetCount(); ++i) {
    auto* layer = dynamic_cast<TInterpretLayer*>(Data()->GetElement(i));
    if (!layer) continue;
    ASSERT_LT(layers, list->count());
    EXPECT_EQ(list->item(layers)->text().toStdString(), layer->GetName());
    EXPECT_EQ(list->item(layers)->checkState() == Qt::Checked, !layer->SwitchedOff) << layer->LayerType;
    ++layers;
  }
  ASSERT_GT(layers, 0);
  EXPECT_EQ(list->count(), layers);
  Shot(window, "01_layers");

  // The block's lines unticked: the layer is off and the map loses them.
  // They are the interpret layer of type LIN, its row counted
  // among the layers (they carry the block's name).
  TInterpretLayer* lines = nullptr;
  int row = -1;
  for (int i = 0, n = 0; i < Data()->GetCount() && !lines; ++i)
    if (auto* layer = dynamic_cast<TInterpretLayer*>(Data()->GetElement(i))) {
      if (layer->LayerType == "LIN") {
        lines = layer;
        row = n;
      }
      ++n;
    }
  ASSERT_NE(lines, nullptr);
  ASSERT_FALSE(lines->SwitchedOff);
  const QImage before = MapJourney::Shot("02_map_before");
  ClickMark(list, row);
  ASSERT_TRUE(RunUntil([&] { return lines->SwitchedOff; })) << Boxes();
  EXPECT_EQ(list->item(row)->checkState(), Qt::Unchecked);
  // The row clicked is the row selected, as a click on its text selects it.
  EXPECT_EQ(list->currentRow(), row);
  const QImage without = MapJourney::Shot("03_map_without_lines");
  EXPECT_GT(Changed(before, without), 500) << "the lines are gone from the map";
  // Ticked again, they are back.
  ClickMark(list, row);
  ASSERT_TRUE(RunUntil([&] { return !lines->SwitchedOff; })) << Boxes();

  // A click on a layer lists its features on the page "Prvky".
  const QRect text = list->visualItemRect(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(text.right() - 10, text.center().y()));
  Settle();
  TFenra_ListView* features = FeatureTool();
  ASSERT_NE(features, nullptr);
  TEntity* collection = lines->GetCount() > 0 ? lines->GetElement(0)->AsEntity() : nullptr;
  ASSERT_NE(collection, nullptr);
  ASSERT_TRUE(RunUntil([&] { return features->GetInput() == collection; })) << Boxes();
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(1).center());
  Settle();
  EXPECT_EQ(tabs->currentIndex(), 1);
  auto* view = qobject_cast<QTreeView*>(WidgetOf(features->GetControl()));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->model()->rowCount(), collection->GetCount());
  ASSERT_EQ(view->model()->columnCount(), 5);
  EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "Name");
  EXPECT_EQ(view->model()->headerData(2, Qt::Horizontal).toString().toStdString(), "Druh");
  ASSERT_GT(collection->GetCount(), 0);
  TElement* first = collection->GetElement(0);
  EXPECT_EQ(view->model()->index(0, 2).data().toString().toStdString(), first->GetPropertyText("Druh"));
  EXPECT_FALSE(view->model()->index(0, 2).data().toString().isEmpty());
  Shot(window, "04_features");

  // The page "Přehled": the whole unit drawn in the frame, as the map
  // window draws it.
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(2).center());
  Settle();
  EXPECT_EQ(tabs->currentIndex(), 2);
  TTool* overviewPage = Page("Přehled");
  ASSERT_NE(overviewPage, nullptr);
  TTool* frameTool = overviewPage->As<TTechnology>()->FindTool("PrehledMapy");
  auto* frame = frameTool ? frameTool->As<TFenraGraphicFrame>() : nullptr;
  ASSERT_NE(frame, nullptr);
  QWidget* picture = WidgetOf(frame->Image());
  ASSERT_NE(picture, nullptr);
  const auto colours = [](const QImage& image) {
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
    return seen.size();
  };
  ASSERT_TRUE(RunUntil([&] { return picture->isVisible() && colours(window->grab().toImage()) > 20; })) << Boxes();
  Settle();
  Shot(window, "05_overview");

  // Pressed again, the window is built anew over the data as they are.
  ASSERT_NE(Press("Projekt", "Vrstvy"), nullptr) << Boxes();
  int windows = 0;
  for (int i = 0; i < Map()->ToolCount(); ++i) windows += Map()->GetTool(i)->GetName() == "OknoVrstev";
  EXPECT_EQ(windows, 1);
  EXPECT_TRUE(ui_.Texts().empty()) << Boxes();
}

}  // namespace
}  // namespace sulka
