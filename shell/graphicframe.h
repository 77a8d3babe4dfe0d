#pragma once
// The graphic frame: a map view that lives in a frame, so that the windows
// scripts build can embed a map. Its view is the map window's own
// (TGraphicView): the same published operations, redraw and close protocol and
// image events. It has no bars, tasks or monitors; it adds NewThematic,
// which shows another element (as a rule a thematic map) keeping the view.
// It does not pick interactive tools itself (message 4 is left to its
// container); an active tool with ShareInput follows the shown element.

#include <cstdint>
#include <string>

#include "shell/graphicview.h"
#include "ui/formtool.h"

namespace sulka {

class TProjection;
class TInterpretScript;

class TFenraGraphicFrame : public TFenraFrame {
  SULKA_CLASS(TFenraGraphicFrame, TFenraFrame)
 public:
  // Makes the frame, the image device and the universal interpret.
  TFenraGraphicFrame();
  explicit TFenraGraphicFrame(RawInit r) : TFenraFrame(r) {}

  // --- overridable in slot order ---
  virtual void CreateDevice();
  virtual void AttachBitmap();
  virtual void CreateInterpret();
  virtual void ConnectInterpret();
  virtual void AfterCreate() {}
  virtual void OnRefreshImage(TFenraMessage*& msg, bool& handled);
  virtual void OnViewAll(TFenraMessage*& msg, bool& handled);

  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void SetInput(TElement* e) override;
  void DoIt() override;
  void Close() override;
  void WorkDone(TFenraMessage*& msg, bool& handled) override;
  int32_t GetCursor() override;
  void SetCursor(int32_t cursor) override;
  void OnCursorEvent(TFenraMessage*& msg, bool& handled) override;
  void OnKeyDown(TFenraMessage*& msg, bool& handled) override;
  void OnReView(TFenraMessage*& msg, bool& handled) override;
  void OnKillReView(TFenraMessage*& msg, bool& handled) override;
  void OnResize(TFenraMessage*& msg, bool& handled) override;
  void CreateFrame() override;

  // --- published ---
  std::string GetActiveToolName();
  void SetActiveToolName(const std::string& name);
  std::string GetActiveToolClassName();
  void SetActiveToolClassName(const std::string& name);
  // Message 57 with the element, run at once.
  void SetNewThematic(TElement* e);
  int32_t GetPageColor() { return view_.GetPageColor(); }
  void SetPageColor(int32_t color) { view_.SetPageColor(color); }
  TProjection* GetProjectionProp() const;
  TInterpretScript* GetInterpretScript() const { return view_.GetInterpretScript(); }
  void SetInterpretScript(TInterpretScript* script) { view_.SetInterpretScript(script); }
  void SetBreakReView(bool) { view_.BreakReView(); }
  void SetElementForReView(TElement* e) { view_.ElementForReView(e); }
  void SetElementForKillReView(TElement* e) { view_.ElementForReView(e); }
  void SetElementForProjection(TElement* e) { view_.ElementForProjection(e, MinScale); }
  void SetElementForPattern(TElement* e) { view_.ElementForPattern(e); }
  void SetReViewByElement(TElement* e) { view_.ReViewByElement(e); }
  void SetShiftView(const std::string& direction) { view_.ShiftView(direction); }
  void SetZoom(const std::string& how) { view_.Zoom(how); }
  void SetViewAll(bool v) { view_.ViewAll(v); }
  double MinScale = 0;

  // The image control everything is drawn on; nil without a frame.
  IControl* Image();

 private:
  TGraphicView::Hooks ViewHooks();

  TGraphicView view_{*this, ViewHooks()};
};

void RegisterGraphicFrameModule();

}  // namespace sulka
