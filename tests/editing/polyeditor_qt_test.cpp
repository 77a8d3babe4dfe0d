// The line editor in a map window under Qt on the offscreen platform, fed
// by real widget events: the clicks draw, the keys reach the editor (Tab
// too, without moving the focus off the map) and the right button opens
// the line dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <functional>

#include <string>
#include <vector>

#include "core/elements/message.h"
#include "editing/editors/linedialog.h"
#include "editing/editors/polyeditor.h"
#include "editor_fixture.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "geometry/spatial/snaptools.h"
#include "platform/services.h"
#include "render/drawing/interpret.h"
#include "shell/confirmdialog.h"
#include "shell/graphicform.h"
#include "shell/qt/shellqt.h"
#include "shell/toolgroup.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

class PolyEditorQtTest : public EditorTest {
 protected:
  void Pump() {
    for (int i = 0; i < 4; ++i) {
      QApplication::processEvents();
      DeliverAll();
    }
  }
};

TEST_F(PolyEditorQtTest, KeysAndTheRightButtonReachTheEditorInAMapWindow) {
  Services().Install(ServiceSet().With(QtShellServices()));
  TGraphicForm* form = NewMapWindow();

  TOwnerEntity* layer = Layer("LIN");
  auto* store = new TStoreInto();
  store->target = layer;
  auto* editor = new TPolyLineEditor();
  editor->SetName("Editor");
  editor->CanCreateNewObject = true;
  editor->SetStoreTool(store);
  auto* snap = new TPointLineSnapTool();
  editor->SetSnapTool(snap);
  editor->SetDialog(new TLineDialog());
  form->SetNewGroupName("Nastroje");
  form->FindTool("Nastroje")->As<TExtendedToolGroup>()->AddTool(editor);
  form->SetToolToSelect(editor);
  Pump();
  ASSERT_EQ(form->GetActiveTool(), editor);

  QWidget* window = WidgetOf(form->GetForm());
  QWidget* image = WidgetOf(form->Image());
  ASSERT_NE(window, nullptr);
  ASSERT_NE(image, nullptr);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));

  for (const QPoint& p : {QPoint(20, 20), QPoint(60, 20), QPoint(60, 60), QPoint(20, 60)}) {
    QTest::mouseMove(image, p);
    QTest::mouseClick(image, Qt::LeftButton, Qt::NoModifier, p);
    Pump();
  }
  ASSERT_EQ(editor->Working()->GetCoordsCount(), 4);
  // The clicked map has the keys now.
  ASSERT_EQ(QApplication::focusWidget(), image);

  struct Row {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::function<bool()> done;
  };
  const std::vector<Row> rows = {
      {"Space switches snapping", Qt::Key_Space, Qt::NoModifier, [&] { return snap->SnapToLine; }},
      {"Shift switches segment snapping", Qt::Key_Shift, Qt::NoModifier, [&] { return snap->SnapToLineBody; }},
      {"Backspace takes the last point", Qt::Key_Backspace, Qt::NoModifier,
       [&] { return editor->Working()->GetCoordsCount() == 3; }},
      {"Delete takes the current point", Qt::Key_Delete, Qt::NoModifier,
       [&] { return editor->Working()->GetCoordsCount() == 2; }},
      {"Esc asks", Qt::Key_Escape, Qt::NoModifier, [&] { return DialogDriver::Instance().Runs().size() == 1; }},
      {"Ctrl+Enter finishes", Qt::Key_Return, Qt::ControlModifier, [&] { return layer->GetCount() == 1; }},
  };
  DialogDriver::Instance().Queue().Expect("Editor").Result(kResultStorno);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    QTest::keyClick(QApplication::focusWidget(), r.key, r.modifiers);
    Pump();
    EXPECT_TRUE(r.done());
    // A question asked meanwhile had the keys; the desktop gives the map
    // window back its activation, and the map its focus.
    if (!window->isActiveWindow()) {
      window->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    ASSERT_EQ(QApplication::focusWidget(), image);
  }
  ASSERT_EQ(DialogDriver::Instance().Runs().size(), 1u);
  EXPECT_EQ(DialogDriver::Instance().Runs()[0].caption, "Editor");

  // Tab: an unchanged edit ends, and the focus stays on the map.
  QTest::mouseClick(image, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
  Pump();
  ASSERT_EQ(editor->Working()->GetCoordsCount(), 1);
  editor->Modified = false;
  editor->CanCreateNewObject = false;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  Pump();
  EXPECT_EQ(editor->Working(), nullptr);
  EXPECT_EQ(QApplication::focusWidget(), image);

  // The right button opens the line dialog.
  editor->CanCreateNewObject = true;
  editor->Activate();
  Pump();
  DialogDriver::Instance().Queue().Expect("Nová linie").Result(kLineResultContinue);
  QTest::mouseClick(image, Qt::RightButton, Qt::NoModifier, QPoint(100, 50));
  Pump();
  ASSERT_EQ(DialogDriver::Instance().Runs().size(), 2u);
  EXPECT_EQ(DialogDriver::Instance().Runs()[1].caption, "Nová linie");

  form->Free();
  Pump();
}

}  // namespace
}  // namespace sulka::testing
