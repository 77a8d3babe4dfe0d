/*
 * Runs a working window whose tools sit in named groups. It builds the window's controls, then
 * remembers certain groups and technologies by type and name as they are added. A message goes to
 * the monitors, then to the active tool, then to the base form tool, and the selection and status
 * handlers get only what is still unhandled. Picking a task posts a second message, so the click
 * and the swap of task tools are separate steps. Tool code may free the window while it runs, so
 * the code around it keeps element handles and looks them up again afterwards.
 */
#include "shell/extendedformtool.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "platform/ui.h"
#include "shell/actions.h"
#include "shell/measuremonitor.h"
#include "shell/toolgroup.h"
#include "ui/frametool.h"

namespace sulka {

namespace {

// Accepts null, so results of GetActualAction and FindToolAction can be passed on untested.
void MarkAction(TFenraAction* a) {
  if (a) a->SetChecked(true);
}

void UnmarkAction(TFenraAction* a) {
  if (a) a->SetChecked(false);
}

// The group whose tool list holds the tool (tool lists stand for their group).
TExtendedToolGroup* GroupOf(TTool* tool) {
  // A tool outside any extended group gives null, which SetActiveTool and OnSelectTool report as a
  // protocol text instead of selecting it.
  TElement* g = tool ? tool->FindOwnerByClass(TExtendedToolGroup::StaticClass()) : nullptr;
  return g ? g->As<TExtendedToolGroup>() : nullptr;
}

// Takes a snapshot of handles rather than pointers, because a monitor may free other monitors or
// change the list while it is being called. The loops look each handle up again and skip those
// that no longer resolve. A null technology gives an empty list.
std::vector<int32_t> ToolHandles(TTechnology* tech) {
  std::vector<int32_t> out;
  for (int i = 0; tech && i < tech->ToolCount(); ++i)
    if (TTool* t = tech->GetTool(i)) out.push_back(HandleOf(t));
  return out;
}

IControl* NewControl(ControlKind kind, std::string_view name, IControl* parent) {
  return WidgetFactory().CreateControl(kind, name, parent);
}

IControl* NewExtendedMenuItem(IControl* parent, std::string_view name, std::string_view caption) {
  IControl* item = NewControl(ControlKind::MenuItem, name, parent);
  item->SetCaption(caption);
  return item;
}

}  // namespace

SULKA_DEFINE_CLASS(TExtendedFormTool, "t_ExtendedFormTool") {
  // ToolToSelect and NewGroupName have a setter but no getter: writing them acts as a command.
  // Menu, Tasks, TaskTools, Monitors and FrameSelectors are the reverse, read only, because
  // AddTool fills them in.
  b.Object<TTool, nullptr, &TExtendedFormTool::SetToolToSelect>("ToolToSelect");
  b.String<&TExtendedFormTool::GetTextProp, &TExtendedFormTool::SetTextProp>("Text");
  b.String<&TExtendedFormTool::GetText1Prop, &TExtendedFormTool::SetText1Prop>("Text1");
  // Stored only when there is a group list: read, an empty one is made as a
  // child, after an object file has listed the children.
  b.Object<TTools, &TExtendedFormTool::GetGroups, &TExtendedFormTool::SetGroups>("Groups").StoredIf(
      [](const TElement& e) {
        const auto& t = static_cast<const TExtendedFormTool&>(e);
        // Looks for an existing list instead of calling GetGroups, since that read would itself
        // create the list and make the test true.
        return t.ToolCount() > 0 || t.FindElementByClass<TTools>() != nullptr;
      });
  b.String<nullptr, &TExtendedFormTool::SetNewGroupName>("NewGroupName");
  b.Object<TMenuGroup, &TExtendedFormTool::GetMenu, nullptr>("Menu");
  b.Object<TExtendedToolGroup, &TExtendedFormTool::GetTasks, nullptr>("Tasks");
  b.Object<TExtendedToolGroup, &TExtendedFormTool::GetTaskTools, nullptr>("TaskTools");
  b.Object<TTechnology, &TExtendedFormTool::GetMonitors, nullptr>("Monitors");
  b.Object<TTechnology, &TExtendedFormTool::GetFrameSelectors, nullptr>("FrameSelectors");
  b.Boolean<&TExtendedFormTool::GetAutoDock, &TExtendedFormTool::SetAutoDock>("AutoDock");
}

// ---------------------------------------------------------------------------
// The form

IForm* TExtendedFormTool::NewExtendedForm(std::string_view name, std::string_view caption) {
  // The form is returned but not stored: the caller still has to connect its events and call
  // SetForm, as CreateForm does. Other methods find the controls again by name through
  // FindControl, so a name changed here must change there too.
  IForm* f = WidgetFactory().CreateForm(name);
  f->SetCaption(caption);
  f->SetBounds(0, 0, 591, 423);
  f->SetTool(this);
  f->SetKeyPreview(true);

  IControl* menu = NewControl(ControlKind::MainMenu, "MainMenu", f);
  IControl* view = NewExtendedMenuItem(menu, "View", "Zobrazení");
  IControl* status = NewExtendedMenuItem(view, "Statusbar1", "Stavový řádek");
  status->SetChecked(true);
  status->SetHint("Ukázat nebo skrýt stavový řádek");
  NewExtendedMenuItem(view, "Menu1", "Nabídka")->SetChecked(true);
  // Both task menus start hidden. FillMenuItem shows them once a group has an action list, and
  // ClearMenuItem hides them again. The "-" is a placeholder that FillTaskTools replaces with the
  // task's caption.
  NewExtendedMenuItem(menu, "Tasks", "Úlohy")->SetVisible(false);
  NewExtendedMenuItem(menu, "TaskTools", "-")->SetVisible(false);

  IControl* top = NewControl(ControlKind::ControlBar, "TopBar", f);
  top->SetAlign(TAlign::alTop);
  top->SetAutoSize(true);
  // Bottom-aligned controls stack upwards: the status bar is made first so
  // that it stays at the very bottom.
  IControl* statusBar = NewControl(ControlKind::Panel, "StatusBar", f);
  statusBar->SetAlign(TAlign::alBottom);
  statusBar->SetHeight(19);
  IControl* panel0 = NewControl(ControlKind::Label, "StatusPanel0", statusBar);
  // Left 2 plus width 300 ends at 302, exactly where StatusPanel1 starts. Top 2 plus height 15
  // leaves 2 free below in the bar's height of 19.
  panel0->SetBounds(2, 2, 300, 15);
  panel0->SetCaption("Ahoj");
  NewControl(ControlKind::Label, "StatusPanel1", statusBar)->SetBounds(302, 2, 300, 15);
  // The status bar shows the hint of the button under the mouse; the text
  // it covered comes back when the mouse leaves, unless a newer text took
  // the hint's place meanwhile. A text is written with its tip, the hint
  // without: a changed tip tells a newer text even when it reads like the
  // hint, as a tool picked by its own button takes its hint for its text.
  struct Shown {
    bool on = false;
    std::string hint;
    std::string covered;
    std::string coveredTip;
  };
  // The state sits behind a shared pointer, so copies of the handler work on the same record and
  // the non-mutable lambda can still change it.
  f->OnHint = [f, shown = std::make_shared<Shown>()](const std::string& hint) {
    IControl* panel = f->FindControl("StatusPanel0");
    if (!panel) return;
    if (!hint.empty()) {
      // The covered text is saved only for the first hint in a row. With "Ready" showing, moving
      // over buttons hinted "Open" and then "Save" keeps "Ready" as the covered text, so that is
      // what returns when the mouse leaves.
      if (!shown->on) {
        shown->covered = panel->Caption();
        shown->coveredTip = panel->Hint();
      }
      shown->on = true;
      shown->hint = hint;
      panel->SetCaption(hint);
    } else if (shown->on) {
      shown->on = false;
      if (panel->Caption() == shown->hint && panel->Hint() == shown->coveredTip) panel->SetCaption(shown->covered);
    }
  };
  IControl* bottom = NewControl(ControlKind::ControlBar, "BottomBar", f);
  bottom->SetAlign(TAlign::alBottom);
  bottom->SetAutoSize(true);
  // The side bars take dockable tool windows (the task form).
  IControl* left = NewControl(ControlKind::ControlBar, "LeftBar", f);
  left->SetAlign(TAlign::alLeft);
  left->SetAutoSize(true);
  left->SetDockSite(true);
  IControl* right = NewControl(ControlKind::ControlBar, "RightBar", f);
  right->SetAlign(TAlign::alRight);
  right->SetAutoSize(true);
  right->SetDockSite(true);
  IControl* menuBar = NewControl(ControlKind::ToolBar, "MenuBar", top);
  menuBar->SetBounds(11, 2, 56, 22);
  menuBar->SetVisible(false);
  for (IControl* bar : {top, bottom, left, right}) ArrangeToolBars(bar);
  return f;
}

void TExtendedFormTool::ArrangeBars() {
  IForm* f = GetForm();
  if (!f) return;
  for (const char* name : {"TopBar", "BottomBar", "LeftBar", "RightBar"}) ArrangeToolBars(f->FindControl(name));
}

void TExtendedFormTool::FormResize() {
  ArrangeBars();
  TFormTool::FormResize();
}

void TExtendedFormTool::CreateForm() {
  IForm* f = NewExtendedForm("ExtendedFENRA_Form", "ExtendedFENRA_Form");
  ConnectFormEvents(f);
  SetForm(f);
}

IControl* TExtendedFormTool::GetMainMenu() {
  IForm* f = GetForm();
  return f ? f->FindControl("MainMenu") : nullptr;
}

bool TExtendedFormTool::GetAutoDock() { return GetForm() && autoDock_; }

// Without a form the value is dropped, not kept for later, and GetAutoDock answers false. It has
// to be set after the form exists.
void TExtendedFormTool::SetAutoDock(bool v) {
  if (GetForm()) autoDock_ = v;
}

// ---------------------------------------------------------------------------
// Groups

TTool* TExtendedFormTool::AddTool(TTool* tool) {
  // The type is tested before the name. A menu group becomes the menu whatever it is called, and a
  // plain group named "MONITORS" is not taken for the monitors. Names are compared in upper case,
  // so "Tasks" matches too, and a later tool with the same role replaces the earlier reference.
  TFormTool::AddTool(tool);
  if (!tool) return tool;
  const std::string upper = AsciiUpperCase(tool->GetName());
  if (auto* group = tool->As<TExtendedToolGroup>()) {
    group->AttachToForm(GetForm());
    if (auto* menu = tool->As<TMenuGroup>()) menu_ = menu;
    else if (upper == "TASKS") tasks_ = group;
    else if (upper == "TASKTOOLS") taskTools_ = group;
  } else if (auto* tech = tool->As<TTechnology>()) {
    if (upper == "FRAMESELECTORS") frameSelectors_ = tech;
    else if (upper == "MONITORS") monitors_ = tech;
  }
  return tool;
}

void TExtendedFormTool::SetGroups(TTools* list) { SetTools(list); }

void TExtendedFormTool::SetNewGroupName(const std::string& name) {
  // Any tool with this name blocks the new group, not just another group. The existing tool is
  // left as it is.
  if (FindTool(name)) {
    PostText(this, MessageCode::ProtocolText, "Group named " + name + " already exists !");
    return;
  }
  auto* group = new TExtendedToolGroup();
  // The name must be set before AddTool, which reads it to recognise "TASKS" and "TASKTOOLS".
  group->SetName(name);
  AddTool(group);
}

void TExtendedFormTool::CreateModelTools() { TFormTool::CreateModelTools(); }

TExtendedToolGroup* TExtendedFormTool::ActiveGroup() const {
  // Calls the base version by name: this class's GetActiveTool calls ActiveGroup, so a virtual
  // call here would recurse without end.
  TTool* t = TFormTool::GetActiveTool();
  return t ? t->As<TExtendedToolGroup>() : nullptr;
}

TTool* TExtendedFormTool::GetActiveTool() const {
  TExtendedToolGroup* g = ActiveGroup();
  return g ? g->GetActiveTool() : nullptr;
}

void TExtendedFormTool::SetActiveTool(TTool* tool) {
  if (!tool) {
    TFormTool::SetActiveTool(nullptr);
    return;
  }
  auto* group = GroupOf(tool);
  if (!group) {
    PostText(this, MessageCode::ProtocolText, "Tool " + tool->GetName() + " is not component of " + GetName());
    return;
  }
  // Selection has two levels: the form's active child is the group, and the group's active child
  // is the tool. Passing the tool itself to the base would make ActiveGroup return null.
  TFormTool::SetActiveTool(group);
  group->SetActiveTool(tool);
}

void TExtendedFormTool::SetToolToSelect(TTool* tool) {
  // Takes the same message path as a selection from a button, so the same consent and flash rules
  // apply. Pumping the queue lets the selection happen before the setter returns, and other
  // waiting messages may run then as well.
  PostMessageTo(this, MessageCode::ActivateImageTool, this, tool);
  MessagePump().ProcessMessages();
}

// ---------------------------------------------------------------------------
// Messages

bool TExtendedFormTool::GuardedHandle(TTool* tool, TFenraMessage*& msg) {
  bool h = false;
  std::string failure;
  // Copied before the call, because the tool may be gone by the time a failure is reported.
  const std::string name = tool->GetName();
  try {
    tool->HandleMessage(msg, h);
    return h;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "?";
  }
  // The window's own handling still runs; the failure is not lost.
  PostText(this, MessageCode::ProtocolText,
           "Tool " + name + " failed on message " + std::to_string(msg ? msg->Message : 0) + ": " + failure);
  // Counts as not handled even if the tool had set its flag before it threw.
  return false;
}

void TExtendedFormTool::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  if (!msg) return;
  const int32_t self = HandleOf(this);
  if (TTechnology* monitors = monitors_.get(); monitors && monitors->ToolCount() > 0) {
    // Every monitor still listed gets the message, even after another has handled it, and so does
    // the active tool. A handled message is only kept from the base class and the switch below.
    for (int32_t h : ToolHandles(monitors)) {
      TElement* e = ElementByHandle(h);
      auto* monitor = e ? e->As<TTool>() : nullptr;
      if (!monitor) continue;
      if (GuardedHandle(monitor, msg)) handled = true;
      // The call may have freed this window, or set the message pointer to null through the
      // reference. In both cases nothing more may be touched.
      if (!ElementByHandle(self) || !msg) return;
    }
  }
  const int32_t code = msg->Message;
  // These two codes bypass the active tool at this point and go on to the base class.
  if (code != CodeOf(MessageCode::Redraw) && code != CodeOf(MessageCode::CursorChanged)) {
    if (TTool* active = GetActiveTool()) {
      if (GuardedHandle(active, msg)) handled = true;
      if (!ElementByHandle(self) || !msg) return;
    }
  }
  if (!handled) TFormTool::HandleMessage(msg, handled);
  if (handled || !msg || !ElementByHandle(self)) return;
  switch (msg->Message) {
    case CodeOf(MessageCode::ActivateImageTool): OnSelectTool(msg, handled); break;
    case CodeOf(MessageCode::SelectTask): OnSelectTask(msg, handled); break;
    case CodeOf(MessageCode::SetTaskSet): OnTaskSet(msg, handled); break;
    case CodeOf(MessageCode::StatusText): OnStatusText(msg, handled); break;
    default: break;
  }
}

void TExtendedFormTool::OnStatusText(TFenraMessage*& msg, bool& handled) {
  auto* t = msg ? msg->As<TFenraTextMessage>() : nullptr;
  // A message of another type stays unhandled. Tool hints go through SetText alone, so StatusSaid
  // hears only of texts that were really sent.
  if (!t) return;
  handled = true;
  SetText(t->Text);
  StatusSaid(t->Text);
}

// ---------------------------------------------------------------------------
// Task menus

void TExtendedFormTool::ClearMenuItem(const char* itemName) {
  IForm* f = GetForm();
  IControl* item = f ? f->FindControl(itemName) : nullptr;
  if (!item) return;
  while (item->ChildCount() > 0) item->Child(item->ChildCount() - 1)->Destroy();
  item->SetVisible(false);
}

void TExtendedFormTool::FillMenuItem(const char* itemName, TExtendedToolGroup* group) {
  IForm* f = GetForm();
  IControl* item = f ? f->FindControl(itemName) : nullptr;
  TActionList* actions = group ? group->GetActionList() : nullptr;
  // Adds to whatever the menu already holds, so OnTaskSet and OnSelectTask clear first; filling
  // twice would list each action twice. With three actions the loop visits 2, 1, 0.
  if (!item || !actions) return;
  // The menu lists the actions from the last to the first.
  for (int i = actions->Count() - 1; i >= 0; --i)
    actions->Get(i)->AddClient(NewControl(ControlKind::MenuItem, "", item));
  item->SetVisible(true);
}

void TExtendedFormTool::ClearTasks() {
  // The menu items go before the group is cleared, because FillMenuItem made them clients of the
  // group's actions.
  ClearMenuItem("Tasks");
  if (TExtendedToolGroup* g = tasks_.get()) g->ClearGroup();
}

void TExtendedFormTool::ClearTaskTools() {
  ClearMenuItem("TaskTools");
  if (IForm* f = GetForm())
    if (IControl* item = f->FindControl("TaskTools")) item->SetCaption("-");
  if (TExtendedToolGroup* g = taskTools_.get()) g->ClearGroup();
}

void TExtendedFormTool::FillTasks(TTool* technology) {
  TExtendedToolGroup* g = tasks_.get();
  if (!g) return;
  // The group is filled first, since the menu is built from its action list.
  g->FillFromTechnology(technology);
  FillMenuItem("Tasks", g);
}

void TExtendedFormTool::FillTaskTools(TTool* technology) {
  TExtendedToolGroup* g = taskTools_.get();
  if (!g) return;
  g->FillFromTechnology(technology);
  if (IForm* f = GetForm()) {
    IControl* item = f->FindControl("TaskTools");
    TExtendedToolGroup* tasks = tasks_.get();
    // The caption comes from the checked task action, not from the technology passed in. That
    // action must therefore be set before this call, which OnSelectTool and the failure path of
    // OnSelectTask both do.
    TFenraAction* current = tasks ? tasks->GetActualAction() : nullptr;
    if (item && current) item->SetCaption(current->Caption());
  }
  FillMenuItem("TaskTools", g);
}

// ---------------------------------------------------------------------------
// Selection

void TExtendedFormTool::OnTaskSet(TFenraMessage*& msg, bool& handled) {
  handled = true;
  BeforeMenuChange();
  TTool* active = GetActiveTool();
  auto* ia = active ? active->As<TInterfaceTool>() : nullptr;
  // An editor that refuses to close keeps the whole old task set in place. This check has to come
  // before anything is cleared.
  if (ia && !ia->CanCloseActive()) {
    AfterMenuChange();
    return;
  }
  TElement* data = msg ? msg->GetData() : nullptr;
  ClearTaskTools();
  ClearTasks();
  FillTasks(data ? data->As<TTool>() : nullptr);
  if (TExtendedToolGroup* tasks = tasks_.get()) tasks->SetActiveTool(nullptr);
  AfterMenuChange();
}

void TExtendedFormTool::OnSelectTask(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TElement* data = msg ? msg->GetData() : nullptr;
  TTool* q = data ? data->As<TTool>() : nullptr;
  TExtendedToolGroup* tasks = tasks_.get();
  TTool* current = tasks ? tasks->GetActiveTool() : nullptr;
  const int32_t self = HandleOf(this);
  BeforeMenuChange();
  ClearTaskTools();
  // A message with a task starts it and swaps the task tools. A message without one deselects the
  // current task, whose tools have already been cleared above.
  if (q) {
    const int32_t qh = HandleOf(q);
    std::string failure;
    // An idle task skips DoIt and only has its tools listed.
    if (!q->GetIdle()) {
      try {
        q->DoIt();
      } catch (const std::exception& e) {
        failure = e.what();
      } catch (...) {
        failure = "?";
      }
    }
    if (!ElementByHandle(self)) return;
    // Read again, because DoIt may have replaced the group or its active task.
    tasks = tasks_.get();
    current = tasks ? tasks->GetActiveTool() : nullptr;
    if (!failure.empty() || !ElementByHandle(qh)) {
      // A task that could not start is not selected: the current one
      // keeps its tools and its button.
      if (!failure.empty())
        PostText(this, MessageCode::ProtocolText, "Task " + q->GetName() + " failed: " + failure);
      if (tasks) {
        // The click had already made the failed task the actual action, so the current task's
        // action is put back before FillTaskTools reads its caption.
        tasks->SetActualAction(current ? tasks->FindToolAction(current) : nullptr);
        MarkAction(tasks->GetActualAction());
      }
      if (current) FillTaskTools(current);
      AfterMenuChange();
      return;
    }
    if (current && tasks) {
      // The old task's dynamic tools are freed before the new task creates its own.
      if (current->DynamicTool) current->FreeModelTools();
      tasks->SetActiveTool(nullptr);
    }
    // Must come before FillTaskTools, which can list only tools that already exist.
    if (q->DynamicTool) q->CreateModelTools();
    FillTaskTools(q);
    if (tasks) {
      tasks->SetActiveTool(q);
      MarkAction(tasks->GetActualAction());
    }
  } else if (current && tasks) {
    if (current->DynamicTool) current->FreeModelTools();
    // The action ends unchecked whatever state it was in. Going through checked first makes the
    // last call a real change of state.
    MarkAction(tasks->GetActualAction());
    UnmarkAction(tasks->GetActualAction());
    tasks->SetActiveTool(nullptr);
  }
  AfterMenuChange();
}

void TExtendedFormTool::OnSelectTool(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TElement* data = msg ? msg->GetData() : nullptr;
  TTool* t = data ? data->As<TTool>() : nullptr;
  TTool* a = GetActiveTool();
  auto* ia = a ? a->As<TInterfaceTool>() : nullptr;
  TExtendedToolGroup* ag = ActiveGroup();
  if (!t) {
    // With no tool at work there is nothing to drop, so the monitors are not told of a change.
    if (a) {
      if (ag) UnmarkAction(ag->GetActualAction());
      TFormTool::SetActiveTool(nullptr);
      SetCursor(0);
      ActiveToolChanged();
    }
    return;
  }
  auto* g = GroupOf(t);
  if (!g) {
    PostText(this, MessageCode::ProtocolText, "Tool: " + t->GetName() + " is not component of " + GetName());
    return;
  }
  TFenraAction* act = g->FindToolAction(t);

  if (g == tasks_.get()) {
    UnmarkAction(g->GetActualAction());
    // Clicking the current task again only restores its check mark; the task is not restarted.
    if (t == g->GetActiveTool()) {
      MarkAction(g->GetActualAction());
      return;
    }
    if (ia && !ia->CanCloseActive()) {
      MarkAction(act);
      UnmarkAction(act);
      MarkAction(g->GetActualAction());
      return;
    }
    // Only the button moves now. The group's active tool stays the old task until OnSelectTask has
    // started the new one, which lets that handler fall back to it on failure.
    g->SetActualAction(act);
    PostMessageTo(this, MessageCode::SelectTask, this, t);
    return;
  }

  auto* it = t->As<TInterfaceTool>();
  if (!it) {
    // A command: it runs once per click and its button pops up again.
    MarkAction(act);
    const int32_t self = HandleOf(this);
    const int32_t gh = HandleOf(g);
    try {
      t->DoIt();
    } catch (const std::exception& e) {
      PostText(this, MessageCode::ProtocolText, "Tool " + t->GetName() + " failed: " + e.what());
    }
    if (!ElementByHandle(self)) return;
    // The action is looked up again instead of reusing the one found earlier, since the command
    // may have rebuilt the group's actions.
    if (ElementByHandle(gh)) UnmarkAction(g->FindToolAction(t));
    TExtendedToolGroup* ag2 = ActiveGroup();
    // A command does not take the place of the active tool, so that tool's button is checked
    // again.
    if (GetActiveTool() && ag2) MarkAction(ag2->GetActualAction());
    return;
  }

  if (a) {
    if (ag) UnmarkAction(ag->GetActualAction());
    if (t == a) {
      if (ag) MarkAction(ag->GetActualAction());
      return;
    }
  }

  // A flash tool interrupts another tool, which waits as its partner. Say an editor allows flash,
  // and zoom and pan can be flash but do not allow it. Editor to zoom is On, zoom to pan is
  // Chained with the editor still waiting, and pan to the editor is Back. Pan to a second editor
  // that allows flash is Replaced, which ends both pan and the first editor.
  enum class Flash { None, On, Back, Replaced, Chained } flash = Flash::None;
  TInterfaceTool* b = ia ? ia->GetFlashTool() : nullptr;
  if (ia) {
    if (ia->AllowFlash && it->CanBeFlash) flash = Flash::On;
    else if (ia->CanBeFlash && b && it->AllowFlash && it == b) flash = Flash::Back;
    else if (ia->CanBeFlash && b && it->AllowFlash) flash = Flash::Replaced;
    else if (ia->CanBeFlash && b && it->CanBeFlash) flash = Flash::Chained;
  }
  bool consent = true;
  // Replaced closes two tools, so the waiting one is asked first and then the running one. On asks
  // nobody, because the current tool is only paused.
  if (flash == Flash::Replaced) consent = b->CanCloseActive() && ia->CanCloseActive();
  else if (flash != Flash::On && ia) consent = ia->CanCloseActive();
  if (!consent) {
    MarkAction(act);
    UnmarkAction(act);
    if (ag) MarkAction(ag->GetActualAction());
    return;
  }
  switch (flash) {
    case Flash::On:
      // The link is set on both sides, so whichever of the two is running can find the other
      // through GetFlashTool.
      ia->SetFlashTool(it);
      it->SetFlashTool(ia);
      ia->FlashStarted();
      break;
    case Flash::Chained:
      it->SetFlashTool(b);
      b->SetFlashTool(it);
      break;
    case Flash::Back:
      ia->SetFlashTool(nullptr);
      it->SetFlashTool(nullptr);
      break;
    default: break;
  }
  if (act) MarkAction(act);
  // A tool without a button of its own (picked by a script) has no hint to
  // show; the previous tool's must not stay as if it were this one's.
  SetText(act ? act->Hint() + (flash == Flash::On || flash == Flash::Chained ? " > F" : "") : std::string());
  SetText1("");
  g->SetActualAction(act);
  // Old tools are deactivated while GetActiveTool still returns the old one. In the On case the
  // current tool is not deactivated, as it will be resumed.
  if (flash == Flash::Replaced) b->Deactivate();
  if (flash != Flash::On && ia) ia->Deactivate();
  SetCursor(0);
  SetActiveTool(it);
  ActiveToolChanged();
  // The returning tool was paused, not deactivated, so it gets FlashEnded instead of a second
  // Activate. It also keeps the device and input it already had.
  if (flash == Flash::Back) {
    it->FlashEnded();
  } else {
    // Device, input and frame selector are handed over before Activate, so the tool can use them
    // as it starts.
    it->SetDevice(GetDevice());
    it->SetInput(GetInput());
    if (auto* frameTool = it->As<TFrameTool>()) HandFrameSelector(frameTool);
    it->Activate();
  }
}

void TExtendedFormTool::ActiveToolChanged() {
  TTechnology* monitors = monitors_.get();
  if (!monitors) return;
  for (int32_t h : ToolHandles(monitors)) {
    TElement* e = ElementByHandle(h);
    if (auto* measure = e ? e->As<TMeasureMonitorFrame>() : nullptr) measure->ActiveToolChanged();
  }
}

void TExtendedFormTool::HandFrameSelector(TFrameTool* tool) {
  TTechnology* selectors = frameSelectors_.get();
  // A name no selector has leaves the window with none current.
  if (!tool->FrameName.empty() && selectors) selectors->SetActiveTool(selectors->FindTool(tool->FrameName));
  TTool* current = selectors ? selectors->GetActiveTool() : nullptr;
  // A current child that is not a frame selector is handed over as null.
  tool->SetFrameSelector(current ? current->As<TFrameSelector>() : nullptr);
}

void RegisterExtendedFormToolModule() { RegisterElementClass(TExtendedFormTool::StaticClass()); }

}  // namespace sulka
