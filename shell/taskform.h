#pragma once
// The task form: a small tool window in front of the others whose tool bar
// holds one button per task. A task is a tool (its buttons act as radio
// buttons: pressing one makes its tool the form's active tool and hands it
// to the working window as its task set, message 6) or a script. The
// buttons and their pictures are usually built from the form's tool model:
// every tool model below it becomes a tool, an action and a button.
//
// The form docks into a working window's left or right bar when dragged
// there and floats again when dragged out (the window layer does the
// dragging; see IForm::SetDockable).

#include <cstdint>
#include <memory>
#include <string>

#include "ui/formtool.h"

namespace sulka {

class TActionList;
class TFenraAction;
class TImageList;
class TToolAction;

class TTaskForm : public TFormTool {
  SULKA_CLASS(TTaskForm, TFormTool)
 public:
  static constexpr const char* kFormName = "Task_Form";
  // The mask colour of a picture that could not be read: its index stays.
  static constexpr int32_t kMissingImageMask = 8421504;

  TTaskForm() = default;

  void LoadFromModel() override;
  TTool* CreateToolByModel(TToolModel* model) override;
  void CreateForm() override;

  // --- published ---
  bool GetFlat();
  void SetFlat(bool v);
  int32_t GetButtonHeight();
  void SetButtonHeight(int32_t v);
  int32_t GetButtonWidth();
  void SetButtonWidth(int32_t v);
  bool GetShowCaptions();
  void SetShowCaptions(bool v);
  int32_t GetImageHeight();
  void SetImageHeight(int32_t v);
  int32_t GetImageWidth();
  void SetImageWidth(int32_t v);
  void SetNewImage(const std::string& fileName);
  void SetNewScriptAction(const std::string&);
  void SetNewToolAction(const std::string&);
  void SetFindActionName(const std::string& name);
  bool GetActualVisible() const;
  void SetActualVisible(bool v);
  std::string GetActualScript() const;
  void SetActualScript(const std::string& v);
  TTool* GetActualTool() const;
  void SetActualTool(TTool* t);
  int32_t GetActualImageIndex() const;
  void SetActualImageIndex(int32_t v);
  std::string GetActualCaption() const;
  void SetActualCaption(const std::string& v);
  std::string GetActualHint() const;
  void SetActualHint(const std::string& v);

  // The pressed tool task: the form's active tool becomes its tool, which
  // the owners get as their task set (message 6). Pressing the current
  // task again keeps it pressed and restarts nothing.
  void SwitchTask(TToolAction* action);

  TActionList* ActionList() const { return actions_.get(); }
  TImageList* ImageList() const { return images_.get(); }
  TFenraAction* ActualAction() const { return actual_; }
  IControl* ToolBar();

 protected:
  void Destroying() override;

 private:
  // A button bound to the action at the end of the bar; a check-style one
  // stays down while its action is checked.
  void AddButton(TFenraAction* action);
  // Places the buttons in a row and sizes the bar and the form to them.
  void Relayout();

  std::unique_ptr<TActionList> actions_;
  std::unique_ptr<TImageList> images_;
  TFenraAction* actual_ = nullptr;
  bool flat_ = false;
  bool showCaptions_ = false;
  int32_t buttonHeight_ = 22;
  int32_t buttonWidth_ = 23;
};

void RegisterTaskFormModule();

}  // namespace sulka
