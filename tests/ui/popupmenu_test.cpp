// Popup menus of the widget layer: a right click on a control showing one
// opens it (one menu may serve several controls), its items run what they
// are bound to, a control without a menu or a disabled one opens none; the
// same on the headless controls and on Qt's.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>

#include "support/platform/headlessservices.h"
#include "ui/qt/qtwidgets.h"
#include "ui/widgets.h"
#include "widget_layer.h"

namespace sulka {
namespace {

using testing::WidgetLayer;

class PopupMenuTest : public ::testing::TestWithParam<WidgetLayer> {
 protected:
  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  IWidgetFactory& wf = GetParam().factory();
};

TEST_P(PopupMenuTest, ARightClickOpensTheMenuOfTheControl) {
  IForm* form = wf.CreateForm("F");
  form->SetBounds(10, 10, 300, 200);
  IControl* frame = wf.CreateControl(ControlKind::Frame, "Frame", form);
  frame->SetBounds(20, 30, 200, 40);
  IControl* menu = wf.CreateControl(ControlKind::PopupMenu, "PopupMenu1", frame);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->Kind(), ControlKind::PopupMenu);
  EXPECT_FALSE(IsWindowedKind(ControlKind::PopupMenu));
  std::vector<std::string> picked;
  for (const char* caption : {"První", "Druhá"}) {
    IControl* item = wf.CreateControl(ControlKind::MenuItem, std::string("mi_") + caption, menu);
    item->SetCaption(caption);
    item->OnClick = [&picked, caption] { picked.emplace_back(caption); };
  }
  ASSERT_EQ(menu->ChildCount(), 2);
  EXPECT_EQ(frame->FindControl("mi_Druhá"), menu->Child(1));

  IControl* combo = wf.CreateControl(ControlKind::ComboBox, "Combo", frame);
  combo->SetBounds(2, 0, 150, 21);
  IControl* button = wf.CreateControl(ControlKind::Button, "Button", frame);
  button->SetBounds(160, 0, 21, 20);
  IControl* bare = wf.CreateControl(ControlKind::Button, "Bare", frame);
  for (IControl* c : {combo, button}) c->SetPopupMenu(menu);
  int popups = 0;
  menu->OnPopup = [&] { ++popups; };

  struct Row {
    IControl* control;
    bool enabled;
    int opened;  // the menu's count after the click
  };
  const Row rows[] = {{combo, true, 1}, {button, true, 2}, {bare, true, 2}, {button, false, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.control->Name());
    row.control->SetEnabled(row.enabled);
    row.control->RightClick(5, 6);
    EXPECT_EQ(menu->PopupCount(), row.opened);
    EXPECT_EQ(popups, row.opened);
    row.control->SetEnabled(true);
  }
  menu->FindControl("mi_Druhá")->Click();
  EXPECT_EQ(picked, std::vector<std::string>{"Druhá"});
  // The menu goes with its parent; the controls forget it.
  ControlRef gone(menu);
  frame->Destroy();
  EXPECT_FALSE(gone);
  form->Destroy();
}

// Under Qt the window system's right click reaches the menu, also on the
// edit of a combo box, and the menu opens at the point clicked.
TEST(PopupMenuQt, TheWindowSystemsRightClickOpensTheMenu) {
  ScopedHeadlessServices services;
  IWidgetFactory& wf = QtWidgetFactory();
  IForm* form = wf.CreateForm("F");
  form->SetBounds(40, 50, 300, 200);
  IControl* combo = wf.CreateControl(ControlKind::ComboBox, "Combo", form);
  combo->SetBounds(10, 10, 150, 21);
  IControl* menu = wf.CreateControl(ControlKind::PopupMenu, "PopupMenu1", form);
  IControl* item = wf.CreateControl(ControlKind::MenuItem, "mi", menu);
  item->SetCaption("Položka");
  combo->SetPopupMenu(menu);
  form->SetVisible(true);
  QApplication::processEvents();
  auto* box = qobject_cast<QComboBox*>(WidgetOf(combo));
  ASSERT_NE(box, nullptr);
  QWidget* target = box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box;
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 5), target->mapToGlobal(QPoint(4, 5)));
  QApplication::sendEvent(target, &click);
  EXPECT_EQ(menu->PopupCount(), 1);
  auto* qmenu = qobject_cast<QMenu*>(WidgetOf(menu));
  ASSERT_NE(qmenu, nullptr);
  EXPECT_TRUE(qmenu->isVisible());
  EXPECT_EQ(qmenu->actions().size(), 1);
  EXPECT_EQ(qmenu->actions()[0]->text().toStdString(), "Položka");
  qmenu->hide();
  form->Destroy();
}

INSTANTIATE_TEST_SUITE_P(Layers, PopupMenuTest,
                         ::testing::Values(WidgetLayer{"Headless", &HeadlessWidgetFactory}, WidgetLayer{"Qt", &QtWidgetFactory}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sulka
