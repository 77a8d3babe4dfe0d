#pragma once
// The hatching of a map window: what a tool of the window found (the
// faulty parcel groups of a check ...) hatched over the map. The window's
// drawing paints over anything drawn on its picture, and in a real window
// it lets pending messages run while it draws, so a hatch drawn once by a
// script is lost. The monitor keeps the element and draws its hatch
// after every full redraw of the window has ended; one set while a
// drawing runs waits for that end.
//
// It sees the window's messages as one of the tools of the window's
// "MONITORS" technology and draws on the window's device, in exclusive-or
// as the window's ElementForPattern does. It only watches: every message
// stays the window's. An element freed meanwhile (the finding tool went)
// is forgotten; the next redraw leaves the map without it.

#include "core/tools/tool.h"

namespace sulka {

class TGraphicForm;

class TPatternMonitor : public TTool {
  SULKA_CLASS(TPatternMonitor, TTool)
 public:
  TPatternMonitor() = default;
  explicit TPatternMonitor(RawInit r) : TTool(r) {}

  void HandleMessage(TFenraMessage*& msg, bool& handled) override;

  // --- published ---
  // The element hatched; a new one takes the old hatch away.
  TElement* GetElement() const { return element_.get(); }
  void SetElement(TElement* e);

  // Whether the hatch is on the window's picture now.
  bool Shown() const { return shown_; }

 protected:
  void Destroying() override;

 private:
  // True while the window's picture is being drawn (or one was asked for
  // and has not ended): a hatch drawn now would be painted over. An element
  // set before the monitor saw any message of its window waits for the
  // window's first drawing.
  bool Drawing(TGraphicForm* w) const;
  // Draws the element's hatch (a second drawing takes it away) and has the
  // window show its picture.
  void Toggle(TGraphicForm* w, TElement* e);

  ElementRef<TElement> element_;
  // The window whose messages it saw; nil before the first.
  ElementRef<TGraphicForm> window_;
  bool shown_ = false;
  // A full redraw of the window was asked for and has not ended yet.
  bool awaiting_ = false;
};

void RegisterPatternMonitorModule();

}  // namespace sulka
