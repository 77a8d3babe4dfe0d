// The button "Vrstvy" of the real sample map window: its script builds a
// page form with the control tools; on the page "Vrstvy" the data's layers,
// named after what they hold, carry check marks, and unticking one switches
// the layer off and the map is drawn again without it; "Odstranit" takes
// the chosen layer out of the data after a question; a click on a layer
// lists its features in columns on the page "Prvky"; the page "Přehled"
// shows the whole unit in a graphic frame.
#include <gtest/gtest.h>

#include "checks_fixture.h"

#include <set>
#include <string>

#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "shell/confirmdialog.h"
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
  // ticked while it is drawn, and named after what it holds: the four
  // layers of the sample's block file each by their own name.
  QListWidget* list = LayerList();
  int layers = 0;
  std::set<std::string> names;
  for (int i = 0; i < Data()->GetCount(); ++i) {
    auto* layer = dynamic_cast<TInterpretLayer*>(Data()->GetElement(i));
    if (!layer) continue;
    ASSERT_LT(layers, list->count());
    EXPECT_EQ(list->item(layers)->text().toStdString(), InterpretLayerCaption(*layer));
    EXPECT_EQ(list->item(layers)->checkState() == Qt::Checked, !layer->SwitchedOff) << layer->LayerType;
    names.insert(list->item(layers)->text().toStdString());
    ++layers;
  }
  ASSERT_GT(layers, 0);
  EXPECT_EQ(list->count(), layers);
  EXPECT_EQ(names, (std::set<std::string>{"Body (VRANOV.BLK)", "Linie (VRANOV.BLK)", "Plochy (VRANOV.BLK)",
                                          "Texty (VRANOV.BLK)"}));
  Shot(window, "01_layers");

  // The block's lines unticked: the layer is off and the map loses them.
  // They are the interpret layer of type LIN, its row counted
  // among the layers.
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
  // The planner's columns only: no column of class names.
  ASSERT_EQ(view->model()->columnCount(), 4);
  EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "Číslo");
  EXPECT_EQ(view->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "Druh");
  ASSERT_GT(collection->GetCount(), 0);
  TElement* first = collection->GetElement(0);
  EXPECT_EQ(view->model()->index(0, 1).data().toString().toStdString(), first->GetPropertyText("Druh"));
  EXPECT_FALSE(view->model()->index(0, 1).data().toString().isEmpty());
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

// "Odstranit" under the list, as the explorer's item: with no layer chosen
// the status line says what to do; a chosen layer leaves the data only
// after "Ano" to the question that names it, and the list and the map follow.
TEST_F(LayerWindowJourney, ALayerIsRemovedOnlyAfterTheQuestion) {
  ASSERT_NE(Open(), nullptr) << Boxes();
  ASSERT_NE(Press("Projekt", "Vrstvy"), nullptr) << Boxes();
  ASSERT_TRUE(RunUntil([] { return Window() && Window()->GetVisible() && LayerList(); })) << Boxes();
  QWidget* window = WidgetOf(Window()->GetForm());
  QPushButton* remove = nullptr;
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == QString::fromUtf8("Odstranit")) remove = b;
  ASSERT_NE(remove, nullptr);
  ASSERT_TRUE(remove->isVisible());
  QListWidget* list = LayerList();
  const int count = list->count();

  QTest::mouseClick(remove, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] {
    return form_->StatusText() == "Nejprve vyberte v seznamu vrstvu, kterou chcete odstranit.";
  })) << form_->StatusText() << Boxes();
  EXPECT_EQ(list->count(), count);

  ElementRef<TInterpretLayer> lines;
  for (TElement* e : Data()->Children())
    if (auto* layer = dynamic_cast<TInterpretLayer*>(e); layer && layer->LayerType == "LIN") lines = layer;
  ASSERT_TRUE(lines);
  const QString caption = QString::fromUtf8("Linie (VRANOV.BLK)");
  const auto row = [&] {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text() == caption) return i;
    return -1;
  };
  const QImage before = MapJourney::Shot("06_map_with_lines");
  struct Case {
    int32_t answer;
    bool gone;
  };
  for (const Case& c : {Case{kResultNo, false}, Case{kResultYes, true}}) {
    SCOPED_TRACE(c.gone ? "Ano" : "Ne");
    ASSERT_GE(row(), 0);
    const QRect text = list->visualItemRect(list->item(row()));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(text.right() - 10, text.center().y()));
    Settle();
    ASSERT_EQ(list->currentRow(), row());
    std::string question;
    ScopedDialogDriver driver;
    driver->Queue()
        .Expect("Odstranit")
        .Do([&](IForm& f) {
          if (IControl* l = f.FindControl("l_Message")) question = l->Caption();
        })
        .Result(c.answer);
    QTest::mouseClick(remove, Qt::LeftButton);
    ASSERT_TRUE(RunUntil([&] { return DialogDriver::Instance().Pending() == 0; })) << Boxes();
    Settle();
    EXPECT_EQ(question, "Odstranit \"Linie (VRANOV.BLK)\" z dat projektu?");
    EXPECT_EQ(!lines, c.gone);
    EXPECT_EQ(list->count(), c.gone ? count - 1 : count);
    EXPECT_EQ(row() < 0, c.gone);
  }
  EXPECT_EQ(form_->StatusText(), "Z dat projektu odstraněno: Linie (VRANOV.BLK)");
  ASSERT_TRUE(RunUntil([&] { return Changed(before, MapJourney::Shot("07_map_without_lines")) > 500; }))
      << "the lines are gone from the map";
  Shot(window, "08_removed");
  EXPECT_TRUE(ui_.Texts().empty()) << Boxes();
}

}  // namespace
}  // namespace sulka
