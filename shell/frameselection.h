#pragma once
// The frame selection tool of a map window: a click asks the window's frame
// selector for the frame under the mouse (the stand group of the forest
// map, the parcel group ...) and highlights it in exclusive-or; the next
// click moves the highlight, a click where there is no frame takes it
// away. The highlight comes back after every full redraw of the window,
// which tells its active tool so (message 34 to the tool).

#include "ui/frametool.h"

namespace sulka {

class TFrameSelectionTool : public TFrameTool {
  SULKA_CLASS(TFrameSelectionTool, TFrameTool)
 public:
  TFrameSelectionTool() = default;
  explicit TFrameSelectionTool(RawInit r) : TFrameTool(r) {}

  void RegisterCursors() override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void OnMouseDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  // The window drew its picture anew: the highlight is drawn again.
  void OnReView(TFenraMessage*& msg, bool& handled) override;
  // The highlight goes with the tool.
  void Deactivate() override;

  // The frame highlighted now (the Output); nil when none.
  TElement* Selected() const { return selected_.get(); }

 protected:
  void Destroying() override;

 private:
  // Draws the element's highlight (a second drawing takes it away) and has
  // the window show its picture.
  void Toggle(TElement* e);
  void Show(TElement* frame);

  ElementRef<TElement> selected_;
  // Whether the selected frame's highlight is on the picture now.
  bool shown_ = false;
};

void RegisterFrameSelectionModule();

}  // namespace sulka
