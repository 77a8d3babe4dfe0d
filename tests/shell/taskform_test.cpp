// The task form: built from its tool model (a tool, an action and a button
// for each tool model below it, the model's pictures), the current action
// and its "Actual" properties, pictures that cannot be read keeping their
// index, the task switch (pressing the current task again restarts
// nothing, another one hands its tool to the window as the task set), and
// docking into a working window's side bar but not into a map window's.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>
#include <QWidget>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/model.h"
#include "core/elements/owned.h"
#include "exchange/raster_fixture.h"
#include "shell/actions.h"
#include "shell/extendedformtool.h"
#include "shell/graphicform.h"
#include "shell/taskform.h"
#include "shell_fixture.h"
#include "ui/qt/qtwidgets.h"

namespace sulka::testing {
namespace {

// A task that counts its activations.
class TTaskProbe : public TInterfaceTool {
  SULKA_CLASS(TTaskProbe, TInterfaceTool)
 public:
  TTaskProbe() = default;
  void Activate() override {
    ++activated;
    TInterfaceTool::Activate();
  }
  void Deactivate() override {
    ++deactivated;
    TInterfaceTool::Deactivate();
  }
  int activated = 0, deactivated = 0;
};
SULKA_DEFINE_CLASS(TTaskProbe, "ShellTests") {}

class TaskFormTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    static const bool registered = [] {
      RegisterElementClass(TTaskProbe::StaticClass());
      return true;
    }();
    (void)registered;
    window = new TShellRecorder();
    world->SetNextElement(window);
    dir = std::filesystem::temp_directory_path() / ("sulka_taskform_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    WriteBmp((dir / "a.bmp").string(), 16, 16, std::vector<uint32_t>(256, 0x00FF0000));
  }
  void TearDown() override {
    ShellTest::TearDown();
    std::filesystem::remove_all(dir);
  }
  // A form model with two task sets, the second one dynamic, and an
  // interactive task; pictures: one read, one missing, one after it.
  TToolModel* FormModel() {
    // The form tool takes the model over.
    model = new TToolModel();
    model->ElementClassName = "TTaskForm";
    model->SetNewImage((dir / "a.bmp").string());
    model->SetNewImage((dir / "missing.bmp").string());
    model->SetNewImage((dir / "a.bmp").string());
    struct Task {
      const char* name;
      const char* cls;
      const char* alias;
      const char* comment;
      int32_t image;
      bool dynamic;
    };
    const Task tasks[] = {{"Zobrazeni", "TTechnology", "Zobrazení", "Sada prohlížení", 0, false},
                          {"Mereni", "TTechnology", "Měření", "Sada měření", 1, true},
                          {"Sonda", "TTaskProbe", "Sonda", "Interaktivní úloha", 2, false}};
    for (const Task& t : tasks) {
      model->SetNewToolName(t.name);
      TToolModel* m = model->GetLastTool();
      m->ElementClassName = t.cls;
      m->Alias = t.alias;
      m->Comment = t.comment;
      m->ImageIndex = t.image;
      m->DynamicTool = t.dynamic;
      // Each set holds one task of the window.
      m->SetNewToolName(std::string(t.name) + "_1");
      m->GetLastTool()->ElementClassName = "TTool";
    }
    return model;
  }
  TTaskForm* Built() {
    TTool* t = window->CreateToolByModel(FormModel());
    return t ? t->As<TTaskForm>() : nullptr;
  }
  IControl* Button(TTaskForm* form, int i) { return form->ToolBar()->Child(i); }
  std::vector<int32_t> TaskSets() {
    Deliver();
    std::vector<int32_t> out;
    for (const auto& s : window->seen)
      if (s.code == 6) out.push_back(s.data);
    window->seen.clear();
    return out;
  }

  TShellRecorder* window = nullptr;
  std::filesystem::path dir;
  TToolModel* model = nullptr;
};

TEST_F(TaskFormTest, BuiltFromItsModel) {
  TTaskForm* form = Built();
  ASSERT_NE(form, nullptr);
  IForm* f = form->GetForm();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Name(), "Task_Form");
  EXPECT_EQ(f->Caption(), "Task_Form");
  EXPECT_TRUE(f->StayOnTop());
  EXPECT_TRUE(f->Dockable());
  ASSERT_EQ(form->ToolCount(), 3);
  ASSERT_EQ(form->ToolBar()->ChildCount(), 3);
  // The loading ends with no current action.
  EXPECT_EQ(form->ActualAction(), nullptr);
  // The model's pictures up to the first that cannot be read, which takes
  // its index (grey) and ends the loading.
  ASSERT_EQ(form->ImageList()->Count(), 2);
  EXPECT_EQ(form->ImageList()->Get(1)->MaskColor, TTaskForm::kMissingImageMask);
  struct Row {
    const char* find;
    const char* caption;  // the button's
    const char* hint;
    int32_t image;
    const char* componentName;  // what ActualCaption reads
  };
  const Row rows[] = {{"ACTION_ZOBRAZENI", "Zobrazení", "Sada prohlížení", 0, "Action_Zobrazeni"},
                      {"action_mereni", "Měření", "Sada měření", 1, "Action_Mereni"},
                      {"Action_Sonda", "Sonda", "Interaktivní úloha", 2, "Action_Sonda"}};
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    SCOPED_TRACE(r.find);
    form->SetPropertyText("FindActionName", r.find);
    ASSERT_NE(form->ActualAction(), nullptr);
    EXPECT_EQ(form->GetPropertyText("ActualCaption"), r.componentName);
    EXPECT_EQ(form->GetPropertyText("ActualHint"), r.hint);
    EXPECT_EQ(form->GetActualImageIndex(), r.image);
    EXPECT_EQ(form->GetActualTool(), form->GetTool(static_cast<int>(i)));
    EXPECT_EQ(form->GetActualScript(), "");
    EXPECT_EQ(Button(form, static_cast<int>(i))->Caption(), r.caption);
    EXPECT_EQ(Button(form, static_cast<int>(i))->Hint(), r.hint);
  }
  // Written, the caption shows on the button; read, it stays the name.
  form->SetPropertyText("ActualCaption", "Jinak");
  EXPECT_EQ(Button(form, 2)->Caption(), "Jinak");
  EXPECT_EQ(form->GetPropertyText("ActualCaption"), "Action_Sonda");
  form->SetPropertyText("FindActionName", "nic");
  EXPECT_EQ(form->ActualAction(), nullptr);
}

TEST_F(TaskFormTest, ScriptTasksMissingPicturesAndNoCurrentAction) {
  Owned<TTaskForm> form = MakeOwned<TTaskForm>();
  // Without a current action the "Actual" properties read empty and take nothing.
  struct Read {
    const char* property;
    const char* text;
  };
  const Read empty[] = {{"ActualVisible", "False"}, {"ActualScript", ""}, {"ActualImageIndex", "-1"},
                        {"ActualCaption", ""},      {"ActualHint", ""}};
  form->SetPropertyText("ActualHint", "x");
  form->SetPropertyText("ActualScript", "x.zof");
  for (const Read& r : empty) {
    SCOPED_TRACE(r.property);
    EXPECT_EQ(form->GetPropertyText(r.property), r.text);
  }
  EXPECT_EQ(form->GetActualTool(), nullptr);

  form->SetPropertyText("NewScriptAction", "x");
  form->SetPropertyText("ActualCaption", "Porovnání");
  form->SetPropertyText("ActualScript", "Ulohy_Porovnani.zof");
  EXPECT_EQ(form->GetActualScript(), "Ulohy_Porovnani.zof");
  EXPECT_TRUE(form->GetActualVisible());
  // A tool does not bind to a script task.
  Owned<TTool> tool = MakeOwned<TTool>();
  form->SetActualTool(tool.get());
  EXPECT_EQ(form->GetActualTool(), nullptr);
  EXPECT_EQ(form->ToolBar()->Child(0)->Caption(), "Porovnání");

  // A picture that cannot be read still takes its index.
  for (const char* file : {"a.bmp", "missing.bmp", "a.bmp"}) form->SetNewImage((dir / file).string());
  ASSERT_EQ(form->ImageList()->Count(), 3);
  EXPECT_EQ(form->ImageList()->Get(1)->MaskColor, TTaskForm::kMissingImageMask);
  EXPECT_EQ(form->ImageList()->Get(2)->FileName, (dir / "a.bmp").string());
}

TEST_F(TaskFormTest, TheTaskSwitchHandsTheTaskSetToTheWindow) {
  TTaskForm* form = Built();
  ASSERT_NE(form, nullptr);
  TaskSets();
  auto* view = form->GetTool(0)->As<TTechnology>();
  auto* measuring = form->GetTool(1)->As<TTechnology>();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(measuring, nullptr);
  auto* probe = form->GetTool(2)->As<TTaskProbe>();
  ASSERT_NE(probe, nullptr);
  // The dynamic set makes its tools only while it is the task.
  EXPECT_EQ(measuring->ToolCount(), 0);
  EXPECT_EQ(view->ToolCount(), 1);

  struct Press {
    int button;
    TTool* active;          // the form's active tool after the press
    std::vector<bool> down;  // the buttons' check marks
    bool posted;             // whether the window got a new task set
    int measuringTools;
    int activated, deactivated;  // of the interactive task
  };
  const Press presses[] = {
      {0, view, {true, false, false}, true, 0, 0, 0},
      {0, view, {true, false, false}, false, 0, 0, 0},  // again: stays, nothing restarts
      {1, measuring, {false, true, false}, true, 1, 0, 0},
      {2, probe, {false, false, true}, true, 0, 1, 0},
      {2, probe, {false, false, true}, false, 0, 1, 0},
      {0, view, {true, false, false}, true, 0, 1, 1},
  };
  for (size_t i = 0; i < std::size(presses); ++i) {
    const Press& p = presses[i];
    SCOPED_TRACE(i);
    Button(form, p.button)->Click();
    EXPECT_EQ(form->GetActiveTool(), p.active);
    for (int b = 0; b < 3; ++b) EXPECT_EQ(Button(form, b)->Checked(), p.down[static_cast<size_t>(b)]) << b;
    const std::vector<int32_t> sets = TaskSets();
    if (p.posted) EXPECT_EQ(sets, std::vector<int32_t>{HandleOf(p.active)});
    else EXPECT_TRUE(sets.empty());
    EXPECT_EQ(measuring->ToolCount(), p.measuringTools);
    EXPECT_EQ(probe->activated, p.activated);
    EXPECT_EQ(probe->deactivated, p.deactivated);
  }
}

TEST_F(TaskFormTest, DocksIntoAWorkingWindowsSideBarsOnly) {
  Owned<TTaskForm> tasks = MakeOwned<TTaskForm>();
  tasks->SetNewScriptAction("x");
  IForm* f = tasks->GetForm();
  f->SetVisible(true);
  Owned<TExtendedFormTool> working = MakeOwned<TExtendedFormTool>();
  Owned<TGraphicForm> map = MakeOwned<TGraphicForm>();
  struct Site {
    TFormTool* window;
    const char* bar;
    bool docks;
  };
  const Site sites[] = {{working.get(), "LeftBar", true},  {working.get(), "RightBar", true},
                        {working.get(), "TopBar", false},  {working.get(), "BottomBar", false},
                        {map.get(), "LeftBar", false},     {map.get(), "RightBar", false}};
  for (const Site& s : sites) {
    SCOPED_TRACE(std::string(s.window->ClassName()) + " " + s.bar);
    IControl* bar = s.window->GetForm()->FindControl(s.bar);
    ASSERT_NE(bar, nullptr);
    const int32_t before = bar->Width();
    EXPECT_EQ(f->ManualDock(bar), s.docks);
    EXPECT_EQ(f->HostDockSite(), s.docks ? bar : nullptr);
    EXPECT_EQ(f->Visible(), !s.docks);
    if (!s.docks) continue;
    EXPECT_GE(bar->Width(), f->ClientWidth());
    // Dragged out, it floats where it was let go and the bar is as before.
    f->ManualFloat(300, 200);
    EXPECT_EQ(f->HostDockSite(), nullptr);
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(f->Left(), 300);
    EXPECT_EQ(bar->Width(), before);
    // Its buttons still answer.
    EXPECT_NE(tasks->ToolBar(), nullptr);
  }
  // A form that is not dockable stays where it is.
  f->SetDockable(false);
  EXPECT_FALSE(f->ManualDock(working->GetForm()->FindControl("LeftBar")));
}

// Under Qt: docked, the buttons sit in the working window's bar, which
// grows to hold them, and the form's own window hides; a drag of the free
// part of the docked bar out of the side floats the form where the mouse
// was let go.
TEST_F(TaskFormTest, UnderQtTheButtonsMoveIntoTheBarAndOutAgain) {
  Services().Install(ServiceSet().With(QtWidgetServices()));
  Owned<TExtendedFormTool> working = MakeOwned<TExtendedFormTool>();
  IForm* wf = working->GetForm();
  wf->SetBounds(50, 50, 500, 300);
  wf->SetVisible(true);
  Owned<TTaskForm> tasks = MakeOwned<TTaskForm>();
  for (const char* caption : {"A", "B"}) {
    tasks->SetNewScriptAction("x");
    tasks->SetActualCaption(caption);
  }
  tasks->SetShowCaptions(true);
  IForm* f = tasks->GetForm();
  f->SetVisible(true);
  QApplication::processEvents();
  QWidget* own = WidgetOf(f);
  QWidget* buttons = WidgetOf(tasks->ToolBar());
  ASSERT_NE(own, nullptr);
  ASSERT_NE(buttons, nullptr);
  EXPECT_EQ(buttons->window(), own);

  IControl* left = wf->FindControl("LeftBar");
  const int32_t before = left->Width();
  ASSERT_TRUE(f->ManualDock(left));
  QApplication::processEvents();
  EXPECT_EQ(buttons->window(), WidgetOf(wf));
  EXPECT_TRUE(buttons->isVisible());
  EXPECT_FALSE(own->isVisible());
  EXPECT_GE(left->Width(), tasks->ToolBar()->Width());
  if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"))
    WidgetOf(wf)->grab().save(QString::fromStdString(std::string(dir) + "/taskform_docked.png"));
  // The buttons still work docked.
  EXPECT_EQ(tasks->ToolBar()->Child(1)->Caption(), "B");

  // A move inside the bar keeps it docked; out of it, the form floats.
  QWidget* content = buttons->parentWidget();
  ASSERT_NE(content, nullptr);
  struct Move {
    QPoint to;  // in the bar's coordinates
    bool docked;
  };
  const Move moves[] = {{{2, 10}, true}, {{400, 150}, false}};
  for (const Move& m : moves) {
    const QPoint global = WidgetOf(left)->mapToGlobal(m.to);
    QMouseEvent move(QEvent::MouseMove, content->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(content, &move);
    QApplication::processEvents();
    EXPECT_EQ(f->HostDockSite() != nullptr, m.docked);
  }
  EXPECT_TRUE(own->isVisible());
  EXPECT_EQ(buttons->window(), own);
  EXPECT_EQ(left->Width(), before);

  // The window dragged by its title with the mouse over the bar docks;
  // moved without the button held (by a script), it does not.
  const QPoint overBar = WidgetOf(left)->mapToGlobal(QPoint(2, 40));
  QCursor::setPos(overBar);
  own->move(own->pos() + QPoint(5, 5));
  QApplication::processEvents();
  EXPECT_EQ(f->HostDockSite(), nullptr);
  QTest::mousePress(own->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QCursor::setPos(overBar);
  own->move(own->pos() + QPoint(5, 5));
  QApplication::processEvents();
  QTest::mouseRelease(own->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  EXPECT_EQ(f->HostDockSite(), left);
  EXPECT_EQ(buttons->window(), WidgetOf(wf));
  tasks.reset();
  working.reset();
  QApplication::processEvents();
}

}  // namespace
}  // namespace sulka::testing
