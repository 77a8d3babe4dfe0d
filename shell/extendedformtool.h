#pragma once
// The extended form tool: the form tool of every script-built working
// window, map windows included. Scripts add named tool groups to it, the
// group "TASKS" whose buttons are the window's tasks, the group
// "TASKTOOLS" with the tools of the selected task, the technology
// "MONITORS" whose tools see every message the window gets first, and the
// technology "FRAMESELECTORS" with the frame selectors it hands to the
// frame tools it activates. The tool then runs the selection of tasks
// and interactive tools that the buttons ask for (messages 4, 5, 6): it
// activates the new tool, deactivates the old one, keeps the buttons'
// check marks and the status text, and asks an editor with an open edit
// for consent first.

#include <cstdint>
#include <string>

#include "shell/toolgroup.h"
#include "ui/formtool.h"

namespace sulka {

class TFrameTool;

class TExtendedFormTool : public TFormTool {
  SULKA_CLASS(TExtendedFormTool, TFormTool)
 public:
  TExtendedFormTool() = default;
  explicit TExtendedFormTool(RawInit r) : TFormTool(r) {}

  // --- overridable in slot order ---
  // The form's main menu; nil without a form.
  virtual IControl* GetMainMenu();
  virtual std::string GetText() { return {}; }
  virtual void SetText(const std::string&) {}
  virtual std::string GetText1() { return {}; }
  virtual void SetText1(const std::string&) {}
  virtual void ClearTaskTools();
  virtual void ClearTasks();
  virtual void FillTasks(TTool* technology);
  virtual void FillTaskTools(TTool* technology);
  virtual void OnTaskSet(TFenraMessage*& msg, bool& handled);
  virtual void OnSelectTask(TFenraMessage*& msg, bool& handled);
  virtual void OnSelectTool(TFenraMessage*& msg, bool& handled);
  virtual void OnStatusText(TFenraMessage*& msg, bool& handled);
  virtual void BeforeMenuChange() {}
  virtual void AfterMenuChange() {}
  // A status text a script or a message gave (not a tool's hint) is shown.
  virtual void StatusSaid(const std::string&) {}

  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void CreateModelTools() override;
  // The active group's active tool.
  TTool* GetActiveTool() const override;
  // Activates the group holding the tool and the tool in it.
  void SetActiveTool(TTool* tool) override;
  TTool* AddTool(TTool* tool) override;
  // The working window's layout: menu, the four bars, the status bar.
  void CreateForm() override;

  // --- published ---
  void SetToolToSelect(TTool* tool);
  std::string GetTextProp() { return GetText(); }
  void SetTextProp(const std::string& v) {
    SetText(v);
    StatusSaid(v);
  }
  std::string GetText1Prop() { return GetText1(); }
  void SetText1Prop(const std::string& v) { SetText1(v); }
  TTools* GetGroups() { return GetTools(); }
  void SetGroups(TTools* list);
  void SetNewGroupName(const std::string& name);
  TMenuGroup* GetMenu() const { return menu_.get(); }
  TExtendedToolGroup* GetTasks() const { return tasks_.get(); }
  TExtendedToolGroup* GetTaskTools() const { return taskTools_.get(); }
  TTechnology* GetMonitors() const { return monitors_.get(); }
  TTechnology* GetFrameSelectors() const { return frameSelectors_.get(); }
  bool GetAutoDock();
  void SetAutoDock(bool v);

  // The active child when it is a group.
  TExtendedToolGroup* ActiveGroup() const;

 protected:
  // The bars follow the window's width first: a narrower window puts tool
  // bars that no longer fit into a new row.
  void FormResize() override;
  void ArrangeBars();
  // Builds the extended layout on a new form (the map window adds its
  // image panel). The form's tool is this tool; closing it only hides it.
  IForm* NewExtendedForm(std::string_view name, std::string_view caption);
  // Asks a busy monitor or active tool to handle the message; a failure
  // goes to the protocol. Answers whether it handled it.
  bool GuardedHandle(TTool* tool, TFenraMessage*& msg);
  // A frame tool being activated: its FrameName (when set) makes that child
  // of "FRAMESELECTORS" the current selector, and the tool gets the current
  // one (nil when there is none).
  void HandFrameSelector(TFrameTool* tool);
  // Tells the monitors that show a tool's measure that another tool is at work.
  void ActiveToolChanged();

 private:
  void FillMenuItem(const char* itemName, TExtendedToolGroup* group);
  void ClearMenuItem(const char* itemName);

  ElementRef<TMenuGroup> menu_;
  ElementRef<TExtendedToolGroup> tasks_;
  ElementRef<TExtendedToolGroup> taskTools_;
  ElementRef<TTechnology> monitors_;
  ElementRef<TTechnology> frameSelectors_;
  bool autoDock_ = false;
};

void RegisterExtendedFormToolModule();

}  // namespace sulka
