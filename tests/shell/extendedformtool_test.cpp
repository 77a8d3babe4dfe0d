// The working window's selection and routing protocol, headless: tool and
// task buttons, consent of an open editor, flash tools, monitors first,
// and failures that reach the protocol.

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/elements/classbuilder.h"
#include "core/elements/model.h"
#include "core/elements/owned.h"
#include "shell/actions.h"
#include "shell/extendedformtool.h"
#include "shell/measuremonitor.h"
#include "shell/toolgroup.h"
#include "shell_fixture.h"
#include "ui/frametool.h"

namespace sulka::testing {

// Stands in for an editing tool. Its counters record which calls the window made and how often;
// refuse and failOn script the two ways it can get in the window's way. Both overrides that count
// still call the base class, so the tool's real activation runs too.
class TTestEditor : public TInterfaceTool {
  SULKA_CLASS(TTestEditor, TInterfaceTool)
 public:
  TTestEditor() = default;
  // The tool's consent to being left. With refuse set the answer is false, and the window has to
  // keep this tool active.
  bool CanCloseActive() override { return !refuse; }
  void Activate() override {
    ++activated;
    TInterfaceTool::Activate();
  }
  void Deactivate() override {
    ++deactivated;
    TInterfaceTool::Deactivate();
  }
  void FlashStarted() override { ++flashStarted; }
  void FlashEnded() override { ++flashEnded; }
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    // Recorded before the throw, so a message that makes the tool fail still shows up in seen.
    seen.push_back(msg->Message);
    if (failOn == msg->Message) throw std::runtime_error("editor broke");
    // The editor leaves messages unhandled, so the window's own handling decides what happens
    // next.
    handled = false;
  }
  bool refuse = false;
  // Message code to fail on; -1 matches none of the codes the tests send.
  int failOn = -1;
  int activated = 0, deactivated = 0, flashStarted = 0, flashEnded = 0;
  std::vector<int32_t> seen;
};
SULKA_DEFINE_CLASS(TTestEditor, "ShellTests") {}

// A monitor whose answer is scripted: it records the code, then throws or reports the message as
// handled. When it throws, handled keeps the value the caller gave it.
class TTestMonitor : public TTool {
  SULKA_CLASS(TTestMonitor, TTool)
 public:
  TTestMonitor() = default;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    seen.push_back(msg->Message);
    if (fails) throw std::runtime_error("monitor broke");
    handled = handles;
  }
  bool handles = false;
  bool fails = false;
  std::vector<int32_t> seen;
};
SULKA_DEFINE_CLASS(TTestMonitor, "ShellTests") {}

// A task: its tools become the task-tool bar when it is selected.
class TTestTask : public TTechnology {
  SULKA_CLASS(TTestTask, TTechnology)
 public:
  TTestTask() = default;
  void DoIt() override {
    // Counted before the throw, so a failed start also counts as a run.
    ++runs;
    if (fails) throw std::runtime_error("task broke");
  }
  bool fails = false;
  int runs = 0;
};
SULKA_DEFINE_CLASS(TTestTask, "ShellTests") {}

namespace {

// Gives the tool a model with an alias and a comment derived from it. The alias is what the task
// tests read back as a button caption.
TToolModel* ModelFor(TTool* tool, const std::string& alias) {
  auto* m = new TToolModel();
  m->Alias = alias;
  m->Comment = "nápověda " + alias;
  tool->SetSelfModel(m);
  return m;
}

class SelectionTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    form = new TExtendedFormTool();
    form->SetName("Okno");
    world->SetNextElement(form);
    // Setting this property acts as a command: each write makes a new group of that name in the
    // window. The tests rely on "TASKS" and "TaskTools" becoming the window's special groups.
    form->SetPropertyText("NewGroupName", "Nastroje");
    form->SetPropertyText("NewGroupName", "TASKS");
    form->SetPropertyText("NewGroupName", "TaskTools");
    group = form->FindTool("Nastroje")->As<TExtendedToolGroup>();
    auto* monitors = new TTechnology();
    // The technology gets its name before it is added; the window then returns it from
    // GetMonitors().
    monitors->SetName("Monitors");
    form->AddTool(monitors);
    monitor = new TTestMonitor();
    monitors->AddTool(monitor);
  }

  // Puts a new tool of type T into the group and makes a button for it. The order matters:
  // "NewToolAction" first makes the action, and the two SetActual calls then fill in the tool and
  // the hint of the action just made.
  template <class T> T* AddTool(const char* name) {
    auto* t = new T();
    t->SetName(name);
    group->AddTool(t);
    group->SetPropertyText("NewToolAction", "");
    group->SetActualTool(t);
    group->SetActualHint(std::string("nápověda ") + name);
    return t;
  }
  // Buttons and actions are made in step.
  IControl* ButtonOf(TTool* t) {
    // Finds the action that belongs to the tool and uses its index for the button. Null means that
    // the tool has no action in this group, so Click() is only for tools made by AddTool().
    TActionList* actions = group->GetActionList();
    for (int i = 0; i < actions->Count(); ++i)
      if (actions->Get(i) == group->FindToolAction(t)) return group->Button(i);
    return nullptr;
  }
  void Click(TTool* t) {
    ButtonOf(t)->Click();
    DeliverAll();
  }
  // What the handlers post in turn is delivered too.
  void DeliverAll() {
    // One Deliver() does not reach what the handlers post while it runs. Four rounds cover the
    // chains in these tests; a longer chain would need more.
    for (int i = 0; i < 4; ++i) Deliver();
  }
  // Sends the message to the window as its queue would.
  void Send(int32_t code, TElement* data = nullptr) {
    // The message has no sender and goes straight into HandleMessage(), without passing through
    // the queue. Only what the handlers post in turn is delivered afterwards.
    auto* m = new TFenraMessage(code, nullptr, form, data);
    TFenraMessage* msg = m;
    bool handled = false;
    form->HandleMessage(msg, handled);
    // The pointer is passed by reference, so a handler can take the message and set it to null.
    // What is left is freed here.
    if (msg) msg->Free();
    DeliverAll();
  }
  // Protocol texts, without the note on tools that have no cursors.
  std::vector<std::string> Protocol() const {
    std::vector<std::string> out;
    // Reads everything main has recorded so far. A test that wants only its own texts clears
    // main->seen first, and the posted texts must have been delivered before they show up here.
    for (const auto& s : main->seen)
      if (s.code == 8 && s.text.find("has no cursors") == std::string::npos) out.push_back(s.text);
    return out;
  }

  TExtendedFormTool* form = nullptr;
  TExtendedToolGroup* group = nullptr;
  TTestMonitor* monitor = nullptr;
};

// The special groups and technologies are found by name. No "FrameSelectors" technology was added,
// so that getter stays null.
TEST_F(SelectionTest, AddingNamesTheSpecialGroupsAndTechnologies) {
  EXPECT_EQ(form->GetTasks(), form->FindTool("TASKS"));
  EXPECT_EQ(form->GetTaskTools(), form->FindTool("TaskTools"));
  EXPECT_EQ(form->GetMonitors(), form->FindTool("Monitors"));
  EXPECT_EQ(form->GetFrameSelectors(), nullptr);
  // Differs from the existing "Nastroje" only in case and is still reported as a duplicate, so
  // group names compare without case.
  form->SetPropertyText("NewGroupName", "nastroje");
  Deliver();
  EXPECT_EQ(Protocol(), std::vector<std::string>{"Group named nastroje already exists !"});
}

// Buttons of editors act as a radio group: two clicks on A give one activation, and picking B
// deactivates A once and releases its button.
TEST_F(SelectionTest, SelectingAnEditorActivatesItOnceAndKeepsItsButtonDown) {
  auto* a = AddTool<TTestEditor>("A");
  auto* b = AddTool<TTestEditor>("B");
  Click(a);
  EXPECT_EQ(form->GetActiveTool(), a);
  EXPECT_EQ(a->activated, 1);
  EXPECT_TRUE(ButtonOf(a)->Checked());

  // The same button again leaves everything as it was.
  Click(a);
  EXPECT_EQ(a->activated, 1);
  EXPECT_EQ(a->deactivated, 0);
  EXPECT_TRUE(ButtonOf(a)->Checked());

  Click(b);
  EXPECT_EQ(form->GetActiveTool(), b);
  EXPECT_EQ(a->deactivated, 1);
  EXPECT_FALSE(ButtonOf(a)->Checked());
  EXPECT_TRUE(ButtonOf(b)->Checked());

  // None deselects without deactivating.
  Send(4, nullptr);
  EXPECT_EQ(form->GetActiveTool(), nullptr);
  EXPECT_FALSE(ButtonOf(b)->Checked());
  EXPECT_EQ(b->deactivated, 0);
}

// The active tool is asked before anything changes. A refusal therefore leaves both counters
// alone, A deactivated 0 times and B activated 0 times, and the clicked button of B does not stay
// down.
TEST_F(SelectionTest, AnEditorThatRefusesToCloseKeepsTheSelection) {
  auto* a = AddTool<TTestEditor>("A");
  auto* b = AddTool<TTestEditor>("B");
  Click(a);
  a->refuse = true;
  Click(b);
  EXPECT_EQ(form->GetActiveTool(), a);
  EXPECT_TRUE(ButtonOf(a)->Checked());
  EXPECT_FALSE(ButtonOf(b)->Checked());
  EXPECT_EQ(b->activated, 0);
  EXPECT_EQ(a->deactivated, 0);
}

// A task in an ordinary group behaves as a command: each click runs DoIt(), two clicks give two
// runs, and neither the active tool nor the checked button changes.
TEST_F(SelectionTest, ACommandRunsOncePerClickUnderTheActiveEditor) {
  auto* a = AddTool<TTestEditor>("A");
  auto* cmd = AddTool<TTestTask>("Prikaz");
  Click(a);
  Click(cmd);
  Click(cmd);
  EXPECT_EQ(cmd->runs, 2);
  EXPECT_FALSE(ButtonOf(cmd)->Checked());
  EXPECT_TRUE(ButtonOf(a)->Checked());
  EXPECT_EQ(form->GetActiveTool(), a);
}

TEST_F(SelectionTest, MonitorsSeeEveryMessageFirst) {
  auto* a = AddTool<TTestEditor>("A");
  auto* b = AddTool<TTestEditor>("B");
  Click(a);
  struct Row {
    const char* name;
    int32_t code;
    bool monitorHandles;
    bool activeSees;
    bool bSelected;
  };
  // The order of the rows matters. A has to be the active tool in each of them, and only the last
  // one moves the selection to B.
  const Row rows[] = {
      {"key", 66, false, true, false},
      {"redraw never reaches the active tool", 34, false, false, false},
      {"cursor never reaches the active tool", 78, false, false, false},
      {"handled by a monitor: still to the active tool, not the window", 4, true, true, false},
      {"not handled: the window selects", 4, false, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    monitor->seen.clear();
    a->seen.clear();
    monitor->handles = r.monitorHandles;
    // Only the selecting message, code 4, carries a tool; the others go without data.
    Send(r.code, r.code == 4 ? b : nullptr);
    // Only the first code is compared, because activating B sends the monitor further messages. An
    // empty list gives -1 and fails the comparison instead of reading a missing element.
    EXPECT_EQ(monitor->seen.empty() ? -1 : monitor->seen.front(), r.code);
    EXPECT_EQ(!a->seen.empty(), r.activeSees);
    EXPECT_EQ(form->GetActiveTool() == b, r.bSelected);
  }
}

TEST_F(SelectionTest, FailuresOfMonitorsAndTheActiveToolReachTheProtocol) {
  auto* a = AddTool<TTestEditor>("A");
  auto* b = AddTool<TTestEditor>("B");
  Click(a);
  main->seen.clear();
  monitor->fails = true;
  // Code 4 is the message sent below, so the monitor and the active tool both throw on the same
  // message. Neither has set handled to true, which lets the window go on and select B.
  a->failOn = 4;
  Send(4, b);
  // The window's own handling still ran.
  EXPECT_EQ(form->GetActiveTool(), b);
  // (The cursor message of B's activation makes the monitor fail once more.)
  const auto texts = Protocol();
  // At least two texts, in the order of routing: the monitor's failure comes first, then the
  // active tool's.
  ASSERT_GE(texts.size(), 2u);
  EXPECT_NE(texts[0].find("monitor broke"), std::string::npos);
  EXPECT_NE(texts[1].find("editor broke"), std::string::npos);
}

TEST_F(SelectionTest, AToolOutsideEveryGroupIsReported) {
  // Added to no group, so the test itself owns the tool and frees it at the end.
  Owned<TTestEditor> stray(new TTestEditor());
  stray->SetName("Bludny");
  main->seen.clear();
  Send(4, stray.get());
  EXPECT_EQ(Protocol(), std::vector<std::string>{"Tool: Bludny is not component of Okno"});
  EXPECT_EQ(stray->activated, 0);
}

// The measure monitor shows what the active tool measured and nothing once
// another tool is at work, even when the tool left reports afterwards.
TEST_F(SelectionTest, TheMeasureMonitorShowsOnlyTheActiveToolsMeasure) {
  auto* measure = new TMeasureMonitorFrame();
  measure->LengthText = "Délka";
  // As one of the monitors, the frame sees each message before the active tool does.
  form->GetMonitors()->AddTool(measure);
  ASSERT_NE(measure->GetFrame(), nullptr);
  auto* a = AddTool<TTestEditor>("A");
  auto* b = AddTool<TTestEditor>("B");
  // Sends a measured length in the name of the given tool, which may be null. The sender is what
  // tells the active tool's report from a late one.
  auto report = [&](TTool* from) {
    auto* m = new TFenraTextMessage(MessageCode::LengthText, from, form, "5:5");
    TFenraMessage* msg = m;
    bool handled = false;
    form->HandleMessage(msg, handled);
    if (msg) msg->Free();
  };
  struct Step {
    const char* name;
    TTool* picked;
    TTool* reporting;
    const char* shown;
  };
  const Step steps[] = {
      {"the active tool measures", a, a, "Délka 5 m"},
      {"another tool picked", b, nullptr, ""},
      {"the tool left reports late", nullptr, a, ""},
      {"the new tool measures", nullptr, b, "Délka 5 m"},
      {"a report of no tool", nullptr, nullptr, "Délka 5 m"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.picked) Click(s.picked);
    // Reports when a tool is named, or when the step names no tool at all. The second step only
    // picks B, so it checks that the change of tool alone clears the text; the last step sends a
    // report with a null sender.
    if (s.reporting || !s.picked) report(s.reporting);
    EXPECT_EQ(measure->GetText(), s.shown);
  }
}

TEST_F(SelectionTest, FlashOnAndBack) {
  auto* a = AddTool<TTestEditor>("A");
  auto* f = AddTool<TTestEditor>("Flash");
  // The tool underneath has to allow a flash and the other has to be able to be one. With the
  // flags at their defaults, the same two clicks deactivate A.
  a->AllowFlash = true;
  f->CanBeFlash = true;
  Click(a);
  Click(f);
  EXPECT_EQ(form->GetActiveTool(), f);
  EXPECT_EQ(a->deactivated, 0);  // the tool under a flash stays
  EXPECT_EQ(a->flashStarted, 1);
  // During the flash the two tools point at each other, which is how the window finds its way
  // back. Both links must be gone once the flash ends.
  EXPECT_EQ(a->GetFlashTool(), f);
  EXPECT_EQ(f->GetFlashTool(), a);
  Click(a);
  EXPECT_EQ(form->GetActiveTool(), a);
  EXPECT_EQ(a->flashEnded, 1);
  EXPECT_EQ(a->activated, 1);  // taken back, not activated anew
  EXPECT_EQ(f->deactivated, 1);
  EXPECT_EQ(a->GetFlashTool(), nullptr);
  EXPECT_EQ(f->GetFlashTool(), nullptr);
}

// A frame tool gets its selector from the window's "FRAMESELECTORS" when it
// is activated: the one its FrameName names, else the window's current one.
TEST_F(SelectionTest, AFrameToolGetsTheSelectorItsWindowHandsIt) {
  struct Row {
    const char* name;
    bool withSelectors;
    int current;  // index of the current selector before, -1 none
    const char* frameName;
    int got;        // the selector the tool gets, -1 none
    int currentAfter;
  };
  const Row rows[] = {
      {"no frame selectors at all", false, -1, "", -1, -1},
      {"empty name, none current", true, -1, "", -1, -1},
      {"empty name takes the current one", true, 1, "", 1, 1},
      {"the name makes its selector current", true, 1, "Lesy", 0, 0},
      {"names compare without case", true, -1, "KATASTR", 1, 1},
      {"an unknown name leaves none current", true, 0, "Nikde", -1, -1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A fresh window for each row, so the current selector of one row cannot leak into the next.
    Owned<TExtendedFormTool> window(new TExtendedFormTool());
    window->SetName("Okno2");
    window->SetPropertyText("NewGroupName", "Nastroje");
    auto* tools = window->FindTool("Nastroje")->As<TExtendedToolGroup>();
    TFrameSelector* selectors[2] = {nullptr, nullptr};
    if (r.withSelectors) {
      auto* tech = new TTechnology();
      tech->SetName("FrameSelectors");
      window->AddTool(tech);
      ASSERT_EQ(window->GetFrameSelectors(), tech);
      const char* names[2] = {"Lesy", "Katastr"};
      for (int i = 0; i < 2; ++i) {
        selectors[i] = new TFrameSelector();
        selectors[i]->SetName(names[i]);
        tech->AddTool(selectors[i]);
      }
      // Sets the state before activation; -1 leaves no selector current.
      tech->SetActiveIndex(r.current);
    }
    auto* tool = new TFrameTool();
    tool->SetName("Vyber");
    tool->FrameName = r.frameName;
    // Selector 1 is preset so that a result of none proves the old one was taken away, as in the
    // second row. Without selectors this is null.
    tool->SetFrameSelector(selectors[1]);  // whatever it held is replaced
    tools->AddTool(tool);
    auto* m = new TFenraMessage(4, nullptr, window.get(), tool);
    TFenraMessage* msg = m;
    bool handled = false;
    window->HandleMessage(msg, handled);
    if (msg) msg->Free();
    EXPECT_EQ(window->GetActiveTool(), tool);
    EXPECT_EQ(tool->GetFrameSelector(), r.got < 0 ? nullptr : selectors[r.got]);
    TTechnology* tech = window->GetFrameSelectors();
    TTool* current = tech ? tech->GetActiveTool() : nullptr;
    // The activation also changes the window's state: with selector 1 current, the name "Lesy"
    // makes 0 current, while the unknown "Nikde" turns current 0 into none.
    EXPECT_EQ(current, r.currentAfter < 0 ? nullptr : selectors[r.currentAfter]);
    // Delivered while the window still exists, since it is freed at the end of each round of the
    // loop.
    DeliverAll();
  }
}

// Adds a set of three tasks, each with one tool of its own, and hands it to the window. The third
// task fails whenever it is started.
class TaskTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    tasks = new TTechnology();
    world->SetNextElement(tasks);
    ModelFor(tasks, "sada");
    for (const char* name : {"Prvni", "Druha", "Vadna"}) {
      auto* t = new TTestTask();
      t->SetName(name);
      ModelFor(t, name);
      auto* tool = new TTestEditor();
      // The name is written without the accent and the alias with it, so a caption shows which of
      // the two was used.
      tool->SetName(std::string("nastroj ") + name);
      ModelFor(tool, std::string("nástroj ") + name);
      t->AddTool(tool);
      tasks->AddTool(t);
    }
    task(2)->fails = true;
    // Message 6 with the task set as its data fills the task bar. It comes last, when the tasks
    // and their models are complete.
    Send(6, tasks);
  }
  // Tasks and their buttons share the index: button 0 selects task(0).
  TTestTask* task(int i) { return tasks->GetTool(i)->As<TTestTask>(); }
  void ClickTask(int i) {
    form->GetTasks()->Button(i)->Click();
    DeliverAll();
  }
  TTechnology* tasks = nullptr;
};

TEST_F(TaskTest, TheTaskSetFillsTheTaskBarAndTheMenuInReverse) {
  EXPECT_EQ(form->GetTasks()->ButtonCount(), 3);
  IControl* menu = form->GetForm()->FindControl("Tasks");
  ASSERT_EQ(menu->ChildCount(), 3);
  EXPECT_TRUE(menu->Visible());
  // The menu lists the tasks from last to first, unlike the task bar, where button 0 is the first
  // task.
  EXPECT_EQ(menu->Child(0)->Caption(), "Vadna");
  EXPECT_EQ(menu->Child(2)->Caption(), "Prvni");
}

TEST_F(TaskTest, SelectingATaskFillsItsTools) {
  ClickTask(0);
  EXPECT_EQ(task(0)->runs, 1);
  EXPECT_EQ(form->GetTasks()->GetActiveTool(), task(0));
  EXPECT_TRUE(form->GetTasks()->Button(0)->Checked());
  // The bar holds the tools of the selected task only. Selecting another task replaces them, so
  // button 0 then belongs to "Druha".
  ASSERT_EQ(form->GetTaskTools()->ButtonCount(), 1);
  EXPECT_EQ(form->GetTaskTools()->Button(0)->Caption(), "nástroj Prvni");
  EXPECT_EQ(form->GetForm()->FindControl("TaskTools")->Caption(), "Prvni");

  ClickTask(1);
  EXPECT_EQ(form->GetTasks()->GetActiveTool(), task(1));
  EXPECT_FALSE(form->GetTasks()->Button(0)->Checked());
  EXPECT_TRUE(form->GetTasks()->Button(1)->Checked());
  EXPECT_EQ(form->GetTaskTools()->Button(0)->Caption(), "nástroj Druha");
}

TEST_F(TaskTest, ATaskThatFailsToStartIsNotSelected) {
  ClickTask(0);
  main->seen.clear();
  ClickTask(2);
  // The task was really started, and its exception stopped the selection before the task bar, the
  // active task or the task tools changed.
  EXPECT_EQ(task(2)->runs, 1);
  EXPECT_EQ(form->GetTasks()->GetActiveTool(), task(0));
  EXPECT_TRUE(form->GetTasks()->Button(0)->Checked());
  EXPECT_FALSE(form->GetTasks()->Button(2)->Checked());
  ASSERT_EQ(form->GetTaskTools()->ButtonCount(), 1);
  EXPECT_EQ(form->GetTaskTools()->Button(0)->Caption(), "nástroj Prvni");
  ASSERT_EQ(Protocol().size(), 1u);
  EXPECT_NE(Protocol()[0].find("task broke"), std::string::npos);
}

TEST_F(TaskTest, AnOpenEditorKeepsTheTask) {
  ClickTask(0);
  auto* editor = form->GetTaskTools()->GetTool(0)->As<TTestEditor>();
  // Picking a tool from the task bar makes it the window's active tool, so its consent is needed
  // for changing the task as well.
  form->GetTaskTools()->Button(0)->Click();
  DeliverAll();
  EXPECT_EQ(form->GetActiveTool(), editor);
  editor->refuse = true;
  ClickTask(1);
  // Consent is asked before the new task starts, so a refusal means that its DoIt() is not run at
  // all.
  EXPECT_EQ(task(1)->runs, 0);
  EXPECT_EQ(form->GetTasks()->GetActiveTool(), task(0));
  EXPECT_TRUE(form->GetTasks()->Button(0)->Checked());
  EXPECT_FALSE(form->GetTasks()->Button(1)->Checked());
  // The editor consents again before the fixture is torn down.
  editor->refuse = false;
}

}  // namespace
}  // namespace sulka::testing
