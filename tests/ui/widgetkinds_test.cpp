// The scroll box, splitter, radio group, gauge and list view, the same on
// the headless controls and on Qt's.

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QTreeView>

#include <string>
#include <vector>

#include "support/platform/headlessservices.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"

namespace sulka {
namespace {

// Holds a function instead of a reference, so registering the suite only takes an address and the
// factory is first called when a fixture is built.
struct Factory {
  const char* name;
  IWidgetFactory& (*factory)();
};

// Runs each test once per widget layer. TearDown comes before the members are destroyed, so the
// controls go while the services and the dialog driver are still in place.
class WidgetKindsTest : public ::testing::TestWithParam<Factory> {
 protected:
  IControl* Make(ControlKind kind, IControl* parent = nullptr) {
    IControl* c = wf.CreateControl(kind, ControlKindName(kind), parent);
    // Only controls without a parent are kept for TearDown. A child ends with its parent, so
    // listing it too would destroy it twice.
    if (!parent) made.push_back(c);
    return c;
  }
  void TearDown() override {
    for (IControl* c : made) c->Destroy();
  }
  bool Qt() const { return std::string(GetParam().name) == "Qt"; }

  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  IWidgetFactory& wf = GetParam().factory();
  std::vector<IControl*> made;
};

TEST_P(WidgetKindsTest, AListViewAsksForTheCellsOfTheRowsItShows) {
  IControl* view = Make(ControlKind::ListView);
  int asked = 0;
  view->SetColumnCaptions({"Name", "Číslo"});
  // The callback counts its calls through a reference. Filling in advance would take 100000 rows
  // times 2 columns, 200000 calls, far over the limit of 1000 checked below.
  view->SetRows(100000, [&](int32_t row, int32_t column) {
    ++asked;
    return column == 0 ? "r" + std::to_string(row) : std::to_string(row * 2);
  });
  EXPECT_EQ(view->RowCount(), 100000);
  EXPECT_LT(asked, 1000) << "no cell made for rows nobody looks at";
  EXPECT_EQ(view->ColumnCaptions(), (std::vector<std::string>{"Name", "Číslo"}));
  // The last row is 99999 and its second cell is twice that, 199998. Row 100000 is one past the
  // end and gives empty text.
  EXPECT_EQ(view->Cell(99999, 1), "199998");
  EXPECT_EQ(view->Cell(100000, 0), "");
  // Selection and its change.
  int changes = 0;
  view->OnChange = [&] { ++changes; };
  EXPECT_EQ(view->ItemIndex(), -1);
  view->SetItemIndex(5);
  EXPECT_EQ(view->ItemIndex(), 5);
  EXPECT_EQ(changes, 1);
  // An index past the last row clears the selection; it neither keeps row 5 nor stops at row
  // 99999.
  view->SetItemIndex(200000);
  EXPECT_EQ(view->ItemIndex(), -1);
  // Check boxes: calls tell nobody, clicks do.
  std::vector<int32_t> toggled;
  view->OnClickCheck = [&](int32_t row) { toggled.push_back(row); };
  view->SetCheckMarks(true);
  view->SetItemChecked(3, true);
  EXPECT_TRUE(view->ItemChecked(3));
  // Row 3 was checked by a call, so this click unchecks it, while row 4 starts unchecked and
  // becomes checked. The list of toggles holds just the two clicks.
  view->ClickCheck(3);
  view->ClickCheck(4);
  EXPECT_FALSE(view->ItemChecked(3));
  EXPECT_TRUE(view->ItemChecked(4));
  EXPECT_EQ(toggled, (std::vector<int32_t>{3, 4}));
  // Headers take clicks only when told to.
  std::vector<int32_t> columns;
  view->OnColumnClick = [&](int32_t column) { columns.push_back(column); };
  // This click comes before the header is made clickable and must leave no entry, so one entry
  // remains after the second click.
  view->ClickColumn(1);
  view->SetHeaderClickable(true);
  view->ClickColumn(1);
  EXPECT_EQ(columns, (std::vector<int32_t>{1}));
  // New rows: no selection, no marks.
  view->SetRows(2, [](int32_t, int32_t) { return std::string("x"); });
  EXPECT_EQ(view->ItemIndex(), -1);
  EXPECT_FALSE(view->ItemChecked(0));
  EXPECT_EQ(view->Items(), (std::vector<std::string>{"x", "x"}));
  view->SetColumnWidth(1, 120);
  EXPECT_EQ(view->ColumnWidth(1), 120);
  if (Qt()) {
    auto* tree = qobject_cast<QTreeView*>(WidgetOf(view));
    // Stops the test here, since the next line reads through the pointer.
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->model()->rowCount(), 2);
  }
}

TEST_P(WidgetKindsTest, ARadioGroupChecksOneOfItsItems) {
  IControl* group = Make(ControlKind::RadioGroup);
  group->SetCaption("Druh");
  group->SetItems({"les", "louka", "voda"});
  group->SetColumns(2);
  EXPECT_EQ(group->Caption(), "Druh");
  EXPECT_EQ(group->Items(), (std::vector<std::string>{"les", "louka", "voda"}));
  EXPECT_EQ(group->Columns(), 2);
  EXPECT_EQ(group->ItemIndex(), -1);
  group->SetItemIndex(2);
  EXPECT_EQ(group->ItemIndex(), 2);
  // Setting -1 takes the choice back, so a group can return to having none.
  group->SetItemIndex(-1);
  EXPECT_EQ(group->ItemIndex(), -1);
  int clicks = 0;
  group->OnClick = [&] { ++clicks; };
  group->Click();
  EXPECT_EQ(clicks, 1);
}

TEST_P(WidgetKindsTest, AGaugeKeepsItsValueInItsRange) {
  IControl* gauge = Make(ControlKind::Gauge);
  EXPECT_EQ(gauge->MinValue(), 0);
  EXPECT_EQ(gauge->MaxValue(), 100);
  gauge->SetValue(40);
  EXPECT_EQ(gauge->Value(), 40);
  // 400 is cut to the maximum of 100. Narrowing the range to 0..50 afterwards pulls the stored 100
  // down to 50 without another SetValue.
  gauge->SetValue(400);
  EXPECT_EQ(gauge->Value(), 100);
  gauge->SetRange(0, 50);
  EXPECT_EQ(gauge->Value(), 50);
  gauge->SetBarColor(0x0000FF);
  EXPECT_EQ(gauge->BarColor(), 0x0000FF);
}

TEST_P(WidgetKindsTest, AScrollBoxHoldsControlsAndASplitterSitsBetweenThem) {
  IControl* box = Make(ControlKind::ScrollBox);
  EXPECT_TRUE(IsWindowedKind(ControlKind::ScrollBox));
  EXPECT_FALSE(IsWindowedKind(ControlKind::Splitter));
  IControl* left = Make(ControlKind::Panel, box);
  IControl* splitter = Make(ControlKind::Splitter, box);
  EXPECT_EQ(left->Parent(), box);
  EXPECT_EQ(box->ChildCount(), 2);
  // Children keep the order they were made in: the panel is 0 and the splitter 1.
  EXPECT_EQ(box->Child(1), splitter);
  box->SetScrollBars(2);
  box->SetAutoScroll(false);
  EXPECT_EQ(box->ScrollBars(), 2);
  EXPECT_FALSE(box->AutoScroll());
  if (Qt()) {
    auto* area = qobject_cast<QScrollArea*>(WidgetOf(box));
    ASSERT_NE(area, nullptr);
    // A QScrollArea scrolls one inner widget, so the box's children must sit in that widget and
    // not in the area itself.
    EXPECT_EQ(WidgetOf(left)->parentWidget(), area->widget());
  }
}

// The names become part of the test names, where gtest takes only letters, digits and underscores.
// Qt() compares with "Qt" too, so a renamed entry would silently skip the checks on Qt's own
// widgets.
INSTANTIATE_TEST_SUITE_P(Both, WidgetKindsTest,
                         ::testing::Values(Factory{"Headless", &HeadlessWidgetFactory},
                                           Factory{"Qt", &QtWidgetFactory}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sulka
