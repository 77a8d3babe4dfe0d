#pragma once
// Tool groups: one tool bar of a script-built window, with its action list
// and image list, and the tools whose buttons it shows. Scripts fill a
// group through command properties (NewScriptAction, NewToolAction,
// NewSeparator, NewImage) and then configure the button just added
// through the properties beginning with "Actual". A click on a tool's
// button asks the window's form tool to select that tool (message 4).
// The menu group uses the form's menu bar instead of a tool bar of its own.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/formtool.h"

namespace sulka {

class TFenraAction;
class TActionList;
class TImageList;

class TExtendedToolGroup : public TControlTool {
  SULKA_CLASS(TExtendedToolGroup, TControlTool)
 public:
  TExtendedToolGroup() = default;

  // --- overridable in slot order ---
  // Makes the action list, image list and tool bar on the form and puts
  // the bar into the form's TopBar.
  virtual void AttachToForm(IForm* form);
  // Buttons for the child tools of a technology that has a tool model.
  virtual void FillFromTechnology(TTool* technology);
  virtual void AddToolButton(TTool* tool);

  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void LoadFromModel() override;
  TTool* CreateToolByModel(TToolModel* model) override;
  void SetAlign(int32_t align) override;
  // The bar's title, as its window lists it among the bars to show.
  std::string GetCaption() override { return caption_; }
  void SetCaption(const std::string& text) override { caption_ = text; }
  // Adds the tool; a frame or control it has goes into the bar.
  TTool* AddTool(TTool* tool) override;
  // Empties the group: buttons, actions, images and child tools.
  void ClearGroup();

  IForm* GetForm() const { return form_.get() ? static_cast<IForm*>(form_.get()) : nullptr; }
  TActionList* GetActionList() const { return actions_.get(); }
  TImageList* GetImageList() const { return images_.get(); }
  TFenraAction* GetActualAction() const { return actual_; }
  void SetActualAction(TFenraAction* a) { actual_ = a; }
  // The first tool action standing for the tool; nil when none.
  TFenraAction* FindToolAction(TTool* tool) const;

  // --- published ---
  bool GetFlat() const;
  void SetFlat(bool v);
  int32_t GetButtonHeight() const;
  void SetButtonHeight(int32_t v);
  int32_t GetButtonWidth() const;
  void SetButtonWidth(int32_t v);
  int32_t GetImageHeight() const;
  void SetImageHeight(int32_t v);
  int32_t GetImageWidth() const;
  void SetImageWidth(int32_t v);
  bool GetWrapable() const;
  void SetWrapable(bool v);
  void SetNewImage(const std::string& fileName);
  void SetNewScriptAction(const std::string&);
  void SetNewToolAction(const std::string&);
  void SetNewSeparator(const std::string& text);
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
  std::string GetActualShortCut() const;
  void SetActualShortCut(const std::string& v);
  bool GetShowCaptions() const;
  void SetShowCaptions(bool v);
  bool GetAutoDock() const;
  void SetAutoDock(bool v);
  // The menu of the window's menu bar that lists the group's commands
  // (groups naming one menu share it); the caption when none is named.
  std::string GetMenuName() const;
  void SetMenuName(const std::string& v);

  // The tool bar's buttons in order (separators included).
  int ButtonCount();
  IControl* Button(int index);

 protected:
  void Destroying() override;
  void SetForm(IForm* form) { form_ = form; }
  // Places the buttons in the bar and the bars in their container.
  void Relayout();
  IControl* ToolBar() { return GetControl(); }
  void AddImagesOfModel(TToolModel* model);

 private:
  // A button bound to the action, inserted at the end of the bar.
  void AddButton(TFenraAction* action, bool toolCursor);

  ControlRef form_;
  std::unique_ptr<TActionList> actions_;
  std::unique_ptr<TImageList> images_;
  TFenraAction* actual_ = nullptr;
  std::string caption_;
  std::string menuName_;
  int32_t align_ = 0;
  bool flat_ = false;
  int32_t buttonHeight_ = 22;
  int32_t buttonWidth_ = 23;
  bool wrapable_ = true;
  bool showCaptions_ = false;
  bool autoDock_ = false;
};

// The group on the form's menu bar.
class TMenuGroup : public TExtendedToolGroup {
  SULKA_CLASS(TMenuGroup, TExtendedToolGroup)
 public:
  TMenuGroup() = default;
  void AttachToForm(IForm* form) override;
};

// Lays the tool bars of a bar container out in a row (top and bottom) or
// a column (left and right) and sizes the container to them.
void ArrangeToolBars(IControl* container);

void RegisterToolGroupModule();

}  // namespace sulka
