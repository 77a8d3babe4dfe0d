// The list box with check marks, the same on the headless controls and on
// Qt's.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QListWidget>

#include <string>
#include <vector>

#include "support/platform/headlessservices.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"
#include "widget_layer.h"

namespace sulka {
namespace {

using testing::WidgetLayer;

class CheckListTest : public ::testing::TestWithParam<WidgetLayer> {
 protected:
  IControl* List(IControl* parent = nullptr) {
    IControl* list = wf.CreateControl(ControlKind::ListBox, "LB", parent);
    list->SetCheckMarks(true);
    list->SetItems({"a", "b", "c"});
    return list;
  }
  static std::vector<bool> Marks(const IControl& c) {
    std::vector<bool> out;
    for (int32_t i = 0; i < static_cast<int32_t>(c.Items().size()); ++i) out.push_back(c.ItemChecked(i));
    return out;
  }

  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  IWidgetFactory& wf = GetParam().factory();
};

TEST_P(CheckListTest, MarksFollowTheCallsAndTheClicks) {
  IControl* list = List();
  EXPECT_TRUE(list->CheckMarks());
  EXPECT_EQ(Marks(*list), (std::vector<bool>{false, false, false}));
  std::vector<int32_t> clicks;
  list->OnClickCheck = [&](int32_t index) { clicks.push_back(index); };
  list->SetItemChecked(1, true);
  list->SetItemChecked(7, true);  // no such item
  EXPECT_EQ(Marks(*list), (std::vector<bool>{false, true, false}));
  EXPECT_TRUE(clicks.empty()) << "a call is no click";
  list->ClickCheck(0);
  list->ClickCheck(1);
  list->ClickCheck(-1);
  EXPECT_EQ(Marks(*list), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(clicks, (std::vector<int32_t>{0, 1}));
  // New items come unchecked.
  list->SetItems({"x", "y"});
  EXPECT_EQ(Marks(*list), (std::vector<bool>{false, false}));
  // A disabled list takes no clicks.
  list->SetEnabled(false);
  list->ClickCheck(0);
  EXPECT_FALSE(list->ItemChecked(0));
  list->Destroy();
  // Other kinds and plain lists have no marks.
  IControl* plain = wf.CreateControl(ControlKind::ListBox, "Plain", nullptr);
  plain->SetItems({"a"});
  plain->ClickCheck(0);
  EXPECT_FALSE(plain->ItemChecked(0));
  plain->Destroy();
}

// The handler may fill the list anew, as a dialog that refits does.
TEST_P(CheckListTest, TheHandlerMayRefillTheList) {
  IForm* form = wf.CreateForm("Dlg");
  IControl* list = List(form);
  list->OnClickCheck = [list](int32_t index) {
    const bool was = list->ItemChecked(index);
    list->SetItems({"a", "b", "c"});
    list->SetItemChecked(index, was);
    list->SetItemIndex(index);
  };
  driver->Queue().ClickCheck("LB", 2).ClickCheck("LB", 5).Result(1);
  EXPECT_EQ(form->ShowModal(), 1);
  EXPECT_EQ(Marks(*list), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(list->ItemIndex(), 2);
  ASSERT_EQ(driver->Runs().size(), 1u);
  EXPECT_EQ(driver->Runs()[0].problems, (std::vector<std::string>{"no check mark 5 in LB"}));
  form->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Layers, CheckListTest,
                         ::testing::Values(WidgetLayer{"Headless", &HeadlessWidgetFactory}, WidgetLayer{"Qt", &QtWidgetFactory}),
                         [](const ::testing::TestParamInfo<WidgetLayer>& info) { return std::string(info.param.name); });

// The user's tick on a Qt list reaches the handler once the list is done
// with it.
TEST(QtCheckList, TheUsersTickReachesTheHandler) {
  ScopedHeadlessServices services;
  IControl* list = QtWidgetFactory().CreateControl(ControlKind::ListBox, "LB", nullptr);
  list->SetCheckMarks(true);
  list->SetItems({"a", "b"});
  int32_t clicked = -1;
  list->OnClickCheck = [&](int32_t index) {
    clicked = index;
    list->SetItems({"a", "b"});  // refilled inside, as the dialog does
  };
  auto* view = qobject_cast<QListWidget*>(WidgetOf(list));
  ASSERT_NE(view, nullptr);
  // What the view does when the user clicks the mark.
  view->item(1)->setCheckState(Qt::Checked);
  EXPECT_EQ(clicked, -1) << "not inside the view's own handling";
  const QDeadlineTimer deadline(10000);
  while (clicked < 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(clicked, 1);
  list->Destroy();
}

}  // namespace
}  // namespace sulka
