#pragma once
// Actions behind the buttons and menu items of the script-built windows,
// and the keyboard shortcuts that run scripts.
//
// An action is no element: tool groups and the task form make them in
// code, keep them in an action list and bind buttons and menu items to
// them (the controls show the action's caption, hint, picture and check
// mark). A script action runs a script file when executed; a tool action
// stands for a tool. A shortcut script binds one key combination to one
// script file; the shortcut-script set, placed among a window's monitors,
// runs the script whose key the user pressed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"
#include "ui/interfacetool.h"
#include "ui/widgets.h"

namespace sulka {

// Shortcuts are numbers: the virtual key in the low byte and the modifier
// bits below.
constexpr uint16_t scShift = 0x2000;
constexpr uint16_t scCtrl = 0x4000;
constexpr uint16_t scAlt = 0x8000;

// "Ctrl+S", "Shift+Ctrl+F5", "Del" ...: modifiers in any order and case;
// 0 when the text names no shortcut.
uint16_t TextToShortCut(std::string_view text);
// The text of a shortcut: modifiers in the order Shift, Ctrl, Alt; "" for 0
// or a key without a name.
std::string ShortCutToText(uint16_t shortCut);
// The shortcut of a key event (shift bits of the input-event messages).
uint16_t ShortCutOf(uint16_t key, uint8_t shift);

class TImageList;

class TFenraAction {
 public:
  TFenraAction() = default;
  virtual ~TFenraAction();
  TFenraAction(const TFenraAction&) = delete;
  TFenraAction& operator=(const TFenraAction&) = delete;

  // The component name ("" for actions tool groups make).
  std::string Name;
  // Runs the execute handler; true when one ran. Subclasses add their
  // own work after it.
  virtual bool Execute();
  std::function<void()> OnExecute;
  // Off: the action stays enabled without an execute handler.
  bool DisableIfNoHandler = true;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string_view v);
  const std::string& Hint() const { return hint_; }
  void SetHint(std::string_view v);
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  int32_t ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int32_t v);
  uint16_t ShortCut() const { return shortCut_; }
  // Menu items showing the action show the shortcut and answer it.
  void SetShortCut(uint16_t v);

  // Buttons and menu items showing the action; a click on one executes it.
  void AddClient(IControl* control);
  // The images the pictures of the clients come from.
  void SetImages(TImageList* images) { images_ = images; }
  // Pushes caption, hint, check mark, visibility and picture to the clients.
  void UpdateClients();

 private:
  std::string caption_;
  std::string hint_;
  bool checked_ = false;
  bool visible_ = true;
  bool enabled_ = true;
  int32_t imageIndex_ = -1;
  uint16_t shortCut_ = 0;
  TImageList* images_ = nullptr;
  std::vector<ControlRef> clients_;
  std::shared_ptr<void> life_ = std::make_shared<int>(0);
};

class TScriptAction : public TFenraAction {
 public:
  // File name of the script; relative names are taken from the program's folder.
  std::string Script;
  bool Execute() override;
};

class TToolAction : public TFenraAction {
 public:
  TToolAction();
  TTool* GetTool() const { return tool_.get(); }
  // An action still named after its class takes the tool's name.
  void SetTool(TTool* tool);
  bool DirectExecute = false;
  bool FenraMonitor = false;
  bool Execute() override;
  virtual void ToolHook() {}

 private:
  ElementRef<TTool> tool_;
};

// What the "Actual" properties of tool groups and the task form read and
// write on their current action (none: nil): the script of a script
// action ("" otherwise), the tool of a tool action (none otherwise); the
// setters do nothing on an action of the other kind and answer whether
// they bound.
std::string ScriptOfAction(const TFenraAction* action);
bool SetScriptOfAction(TFenraAction* action, const std::string& script);
TTool* ToolOfAction(const TFenraAction* action);
bool SetToolOfAction(TFenraAction* action, TTool* tool);

// The pictures of a tool bar's buttons, all of one size.
class TImageList {
 public:
  struct Image {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;  // three bytes a pixel
    int32_t MaskColor = 0;     // 0x00BBGGRR; pixels of this colour are transparent
    std::string FileName;      // where it came from
  };
  int32_t Width = 16;
  int32_t Height = 16;
  std::string Name;
  // Loads the bitmap: the mask is the colour of its top-left pixel, grey
  // when it cannot be read (an empty picture is added then). A picture of
  // another size is stretched to the list's. Answers whether it was read.
  bool AddFile(const std::string& fileName);
  int Count() const { return static_cast<int>(images_.size()); }
  const Image* Get(int index) const;
  void Clear() { images_.clear(); }

 private:
  std::vector<Image> images_;
};

class TActionList {
 public:
  std::string Name;
  TImageList* Images = nullptr;
  int Count() const { return static_cast<int>(actions_.size()); }
  TFenraAction* Get(int index) const;
  // Takes the action over and answers it.
  TFenraAction* Add(std::unique_ptr<TFenraAction> action);
  // The first action named so (ASCII case ignored); nil when none.
  TFenraAction* Find(std::string_view name) const;
  void Clear() { actions_.clear(); }

 private:
  std::vector<std::unique_ptr<TFenraAction>> actions_;
};

// One key combination bound to one script.
class TFenraShortCutScript : public TTool {
  SULKA_CLASS(TFenraShortCutScript, TTool)
 public:
  TFenraShortCutScript() = default;

  // The name is the shortcut and the comment; "Ctrl+S | save" sets both.
  std::string GetName() const override;
  void SetName(std::string_view name) override;
  std::string GetShortCut() const { return shortCutText_; }
  void SetShortCut(const std::string& text);
  std::string GetRealShortCut() const { return ShortCutToText(shortCut_); }
  uint16_t NumericShortCut() const { return shortCut_; }
  std::string Script;
  std::string Comment;

  // Asks the main tool to run the script (message 112).
  void DoIt() override;

 private:
  std::string shortCutText_;
  uint16_t shortCut_ = 0;
};

// The shortcuts of a window; among its monitors it sees every key pressed.
class TFenraShortCutScripts : public TInterfaceTool {
  SULKA_CLASS(TFenraShortCutScripts, TInterfaceTool)
 public:
  TFenraShortCutScripts() = default;
  explicit TFenraShortCutScripts(RawInit r) : TInterfaceTool(r) {}

  void SetNewShortCutScriptName(const std::string& name);
  TFenraShortCutScript* GetActualShortCutScript() const { return actual_.get(); }
  void SetActualShortCutScript(TFenraShortCutScript* s) { actual_ = s; }
  std::string GetActualShortCut() const;
  void SetActualShortCut(const std::string& v);
  std::string GetActualScript() const;
  void SetActualScript(const std::string& v);
  std::string GetActualComment() const;
  void SetActualComment(const std::string& v);

  // Runs the first shortcut script of the key; the key stays unhandled so
  // the window's own keys still work.
  void OnKeyDown(TFenraMessage*& msg, bool& handled) override;
  // Keys only: among a window's monitors the set must not take the
  // window's mouse, wheel or redraw messages from it.
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;

 private:
  ElementRef<TFenraShortCutScript> actual_;
};

void RegisterActionsModule();

}  // namespace sulka
