#pragma once
// The scriptable wrappers of windows: a form tool owns a top-level form, a
// control tool one control, a frame tool one embeddable frame, and a control
// group a window that passes messages to its child tools. Scripts create
// them, add control and frame tools to form tools (which moves the controls
// into the form) and set their published properties.
//
// Each tool makes its window on first use through its virtual Create...
// operation, so a descendant's override is the one that runs.

#include <cstdint>
#include <string>

#include "ui/interfacetool.h"
#include "ui/widgets.h"

namespace sulka {

const EnumType& AlignType();

// One control.
class TControlTool : public TTechnology {
  SULKA_CLASS(TControlTool, TTechnology)
 public:
  TControlTool() = default;

  // The control, made by CreateControl on first use; nil when none.
  IControl* GetControl();
  // Stores the wrapped control; the tool ends it when the tool goes and
  // the control has no parent then.
  void SetControl(IControl* control);
  // Moves the control into the parent (a windowed control; others ignored).
  virtual void SetParentControl(IControl* parent);

  // --- overridable in slot order ---
  virtual TControlFont* GetFont();
  virtual bool GetAutoSize();
  virtual void SetAutoSize(bool v);
  virtual std::string GetCaption();
  virtual void SetCaption(const std::string& text);
  virtual int32_t GetLeft();
  virtual int32_t GetTop();
  virtual void SetAlign(int32_t align);
  virtual int32_t GetColor();
  virtual void SetColor(int32_t c);
  virtual void CreateControl() {}

  TTool* AddTool(TTool* tool) override;

  // --- published ---
  bool GetVisible();
  void SetVisible(bool v);
  int32_t GetAlign();
  void SetLeft(int32_t v);
  void SetTop(int32_t v);
  int32_t GetWidth();
  void SetWidth(int32_t v);
  int32_t GetHeight();
  void SetHeight(int32_t v);
  bool GetEnabled();
  void SetEnabled(bool v);
  std::string GetFontName();
  void SetFontName(const std::string& v);
  int32_t GetFontSize();
  void SetFontSize(int32_t v);
  int32_t GetFontHeight();
  void SetFontHeight(int32_t v);
  int32_t GetFontStyle();
  void SetFontStyle(int32_t v);
  int32_t GetFontColor();
  void SetFontColor(int32_t v);
  int32_t GetFontCharset();
  void SetFontCharset(int32_t v);
  bool GetAnchorLeft() { return HasAnchor(akLeft); }
  void SetAnchorLeft(bool v) { SetAnchor(akLeft, v); }
  bool GetAnchorRight() { return HasAnchor(akRight); }
  void SetAnchorRight(bool v) { SetAnchor(akRight, v); }
  bool GetAnchorTop() { return HasAnchor(akTop); }
  void SetAnchorTop(bool v) { SetAnchor(akTop, v); }
  bool GetAnchorBottom() { return HasAnchor(akBottom); }
  void SetAnchorBottom(bool v) { SetAnchor(akBottom, v); }

 protected:
  void Destroying() override;
  // After a font property changed: the base writes ControlFont's copy back
  // to the control.
  virtual void FontChanged();
  // For descendants whose control shows a font: the control's font, for
  // GetFont to return; nil without a control.
  TControlFont* ControlFont();

 private:
  bool HasAnchor(uint8_t side);
  void SetAnchor(uint8_t side, bool on);

  ControlRef control_;
  bool created_ = false;
  TControlFont font_;
  bool fontFromControl_ = false;
};

// One embeddable frame.
class TFenraFrame : public TInterfaceTool {
  SULKA_CLASS(TFenraFrame, TInterfaceTool)
 public:
  TFenraFrame() = default;
  explicit TFenraFrame(RawInit r) : TInterfaceTool(r) {}

  // The frame, made by CreateFrame on first use.
  IControl* GetFrame();
  void SetFrame(IControl* frame);
  // A plain frame with no parent; every frame tool of the shell overrides it.
  virtual void CreateFrame();

  TTool* AddTool(TTool* tool) override;

  int32_t GetAlign();
  void SetAlign(int32_t v);
  int32_t GetLeft();
  void SetLeft(int32_t v);
  int32_t GetTop();
  void SetTop(int32_t v);
  int32_t GetWidth();
  void SetWidth(int32_t v);
  int32_t GetHeight();
  void SetHeight(int32_t v);
  bool GetVisible();
  void SetVisible(bool v);

 protected:
  void Destroying() override;

 private:
  ControlRef frame_;
  bool created_ = false;
};

// One top-level window; closing it only hides it.
class TFormTool : public TInterfaceTool {
  SULKA_CLASS(TFormTool, TInterfaceTool)
 public:
  TFormTool() = default;
  explicit TFormTool(RawInit r) : TInterfaceTool(r) {}

  // The form, made by CreateForm on first use; owned by the tool.
  IForm* GetForm();
  // Takes the form over (the previous one is ended).
  void SetForm(IForm* form);

  // --- overridable in slot order ---
  virtual void SetVisible(bool v);
  // A plain form with key preview; its window events run the handlers below.
  virtual void CreateForm();
  // One dropped file name (message 77; empty ends the list).
  virtual void OnDropFile(TFenraMessage*&, bool&) {}
  virtual void ShowForm(TFenraMessage*& msg, bool& handled);
  virtual void HideForm(TFenraMessage*& msg, bool& handled);
  virtual bool FormCanResize(int32_t& width, int32_t& height);
  virtual void FormConstrainedResize(int32_t& minWidth, int32_t& minHeight, int32_t& maxWidth, int32_t& maxHeight);
  virtual void FormResize();
  virtual void FormClose();
  virtual void FormShow();

  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  TTool* AddTool(TTool* tool) override;

  // --- published ---
  bool ManualSetting = false;
  std::string GetCaption();
  void SetCaption(const std::string& v);
  int32_t GetLeft();
  void SetLeft(int32_t v);
  int32_t GetTop();
  void SetTop(int32_t v);
  int32_t GetWidth();
  void SetWidth(int32_t v);
  int32_t GetHeight();
  void SetHeight(int32_t v);
  bool GetAutosize();
  void SetAutosize(bool v);
  bool GetVisible();
  bool GetAcceptDropFiles();
  void SetAcceptDropFiles(bool v);
  bool GetStayOnTop();
  void SetStayOnTop(bool v);
  std::string OnCloseScript;
  std::string OnShowScript;
  std::string OnResizeScript;
  std::string OnConstrainedResizeScript;
  int32_t GetColor();
  void SetColor(int32_t v);
  bool GetAlphaBlend();
  void SetAlphaBlend(bool v);
  int32_t GetAlphaBlendValue();
  void SetAlphaBlendValue(int32_t v);
  bool GetTransparentColor();
  void SetTransparentColor(bool v);
  int32_t GetTransparentColorValue();
  void SetTransparentColorValue(int32_t v);
  // Form tools show no cursor of their own.
  int32_t GetCursor() override { return 0; }

 protected:
  void Destroying() override;
  // Connects the form's close, resize and show events to the handlers.
  void ConnectFormEvents(IForm* form);
  // Posts message 112 naming the script (nothing for an empty name).
  void PostScript(const std::string& script);

 private:
  IForm* form_ = nullptr;
  bool created_ = false;
};

// A window holding a tool-bar area; it hands messages to its child tools.
class TControlGroup : public TFormTool {
  SULKA_CLASS(TControlGroup, TFormTool)
 public:
  TControlGroup() = default;
  explicit TControlGroup(RawInit r) : TFormTool(r) {}

  void CreateForm() override;
  void SetVisible(bool v) override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
};

// Posts the window's input events to the tool (held by handle) as event
// messages with the tool as receiver.
void PostInputToTool(TElement* tool, IControl* control);

// Moves a child tool's control or frame into the parent control; the
// reparenting AddTool does for control, frame and form tools.
void MoveToolControlInto(TTool* child, IControl* parent);

void RegisterFormToolModule();

}  // namespace sulka
