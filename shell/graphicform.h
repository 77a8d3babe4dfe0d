#pragma once
// The map window: shows its input through a universal interpret on an
// image device, zooms, pans and centres the view, and carries the
// interactive tools that scripts put into its tool bars. A redraw asked for
// while a drawing runs stops the drawing and restarts it once it has
// stopped; a close asked for meanwhile waits for that end too
// (TDrawingControl, shared with the image-window manager). The view itself
// is a TGraphicView, the one the graphic frame holds too.
//
// Its form is the extended layout with a client panel holding one image
// control; the form turns the image's mouse and drag events and the
// form's wheel and key events into input-event messages to the tool.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shell/extendedformtool.h"
#include "shell/graphicview.h"

namespace sulka {

class TProjection;
class TPageProjection;
class TInterpretScript;
class TBitmap;
class TExtendedToolGroup;
class TRectEntity;
struct TRectRec;

class TGraphicForm : public TExtendedFormTool {
  SULKA_CLASS(TGraphicForm, TExtendedFormTool)
 public:
  // Makes the form, the image device and the universal interpret.
  TGraphicForm();
  explicit TGraphicForm(RawInit r) : TExtendedFormTool(r) {}

  // --- overridable in slot order ---
  virtual void TextHook(const std::string&) {}
  virtual void CreateDevice();
  virtual void AttachBitmap();
  virtual void CreateInterpret();
  virtual void ConnectInterpret();
  virtual void AfterCreate() {}
  virtual void SetNextTool(TTool*) {}
  virtual std::string GetFormCaption();
  virtual void SetFormCaption(const std::string& caption);
  virtual void SetFreeForm(bool v);
  virtual void OnOpen(TFenraMessage*&, bool& handled) { handled = false; }
  virtual void OnSaveAs(TFenraMessage*&, bool& handled) { handled = false; }
  virtual void OnPrint(TFenraMessage*&, bool& handled) { handled = false; }
  virtual void OnRefreshImage(TFenraMessage*& msg, bool& handled);
  virtual void OnSetScale(TFenraMessage*&, bool& handled) { handled = false; }
  virtual void OnViewAll(TFenraMessage*& msg, bool& handled);
  virtual void OnPrintDone(TFenraMessage*&, bool& handled) { handled = true; }

  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void SetInput(TElement* e) override;
  void DoIt() override;
  void Close() override;
  void WorkDone(TFenraMessage*& msg, bool& handled) override;
  void SetActiveIndex(int index) override;
  int32_t GetCursor() override;
  void SetCursor(int32_t cursor) override;
  void OnCursorEvent(TFenraMessage*& msg, bool& handled) override;
  void OnKeyDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*&, bool&) override {}
  void OnMouseMove(TFenraMessage*&, bool&) override {}
  void OnWheelDown(TFenraMessage*& msg, bool& handled) override;
  void OnWheelUp(TFenraMessage*& msg, bool& handled) override;
  void OnReView(TFenraMessage*& msg, bool& handled) override;
  void OnKillReView(TFenraMessage*& msg, bool& handled) override;
  void OnResize(TFenraMessage*& msg, bool& handled) override;
  void SetVisible(bool v) override;
  void CreateForm() override;
  std::string GetText() override;
  void SetText(const std::string& v) override;
  std::string GetText1() override;
  void SetText1(const std::string& v) override;
  void BeforeMenuChange() override;
  void AfterMenuChange() override;
  // A text the status bar cannot show whole goes whole to its tip and to
  // the protocol.
  void StatusSaid(const std::string& text) override;
  void FormResize() override;

  // --- published ---
  std::string GetActiveToolName();
  void SetActiveToolName(const std::string& name);
  std::string GetActiveToolClassName();
  void SetActiveToolClassName(const std::string& name);
  int32_t GetPageColor();
  void SetPageColor(int32_t color);
  TProjection* GetProjectionProp() const;
  TInterpretScript* GetInterpretScript() const;
  void SetInterpretScript(TInterpretScript* script);
  void SetBreakReView(bool);
  void SetElementForReView(TElement* e);
  void SetElementForKillReView(TElement* e) { SetElementForReView(e); }
  void SetElementForProjection(TElement* e);
  void SetElementForPattern(TElement* e);
  void SetReViewByElement(TElement* e);
  void SetShiftView(const std::string& direction);
  void SetZoom(const std::string& how);
  void SetViewAll(bool v);
  double MinScale = 0;

  // The image control everything is drawn on; nil without a form.
  IControl* Image();
  // Fits the view to the input (ViewAll, message 49, Ctrl+F5).
  void FitToInput();
  // Elements dropped on the image (from an explorer) join the input's
  // envelope and the window redraws; the input they already hold or that
  // holds the envelope are left out. Answers how many joined.
  int DropElements(const std::vector<int32_t>& handles);
  // The menu bar: every group's commands in the menu the group names
  // (MenuName), and in "Zobrazení" one item a tool bar, checked while its
  // bar shows, and the status bar's item. Made again at each run, so a bar
  // or command added since gets its item. At the first run the bars take
  // the visibility the user left them with (ShownBarsFile).
  void BarsMenu();
  // Shows or hides a tool bar; the picture takes the room it leaves.
  void ShowBar(TExtendedToolGroup* group, bool show);
  // The user's file that keeps which bars of which window show.
  static std::string ShownBarsFile();

 protected:
  void Destroying() override;
  TPageProjection* PageProjection() const;
  void WheelZoom(double factor);
  // After a change of centre or scale: 36 and 56 to itself.
  void PostViewChanged();
  void PostRestart();
  // Gives the device's picture the image's size; true when it changed.
  bool SyncBitmapSize();
  // Frees the form (the window goes; the tool stays).
  void FreeTheForm();

 private:
  // The events of the form and its image, as the form passes them on.
  void ImageInput(const InputEvent& e);
  void FormInput(const InputEvent& e);
  void PostEvent(int32_t code, uint8_t button, uint8_t shift, int32_t x, int32_t y);
  // What the view asks of this window.
  TGraphicView::Hooks ViewHooks();

  TGraphicView view_{*this, ViewHooks()};

  // Applies the bars the user showed or hid last time; remembers a choice.
  void RestoreShownBars();
  void RememberShownBar(TExtendedToolGroup* group, bool shown);
  // The commands of the groups not yet in the menus go there.
  void ListCommands();

  // Actions already listed in the menus, by group handle.
  std::vector<std::pair<int32_t, int>> listed_;
  bool barsRestored_ = false;
  int32_t imageWidth_ = 0;
  int32_t imageHeight_ = 0;
  // Form state.
  int32_t lastWidth_ = 0;
  int32_t lastHeight_ = 0;
  bool inResize_ = false;
};

void RegisterGraphicFormModule();

}  // namespace sulka
