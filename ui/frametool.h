#pragma once
// The frame tool: an interface tool bound to a frame selector. The window
// that activates it hands it the selector (its "FRAMESELECTORS" technology
// holds them; FrameName picks one), and the tool asks that selector for the
// frame under the point it works at. Editors and graphic selectors derive
// from it.

#include <string>

#include "core/walk/frameselector.h"
#include "ui/interfacetool.h"

namespace sulka {

class TFrameTool : public TInterfaceTool {
  SULKA_CLASS(TFrameTool, TInterfaceTool)
 public:
  TFrameTool() = default;
  explicit TFrameTool(RawInit r) : TInterfaceTool(r) {}

  // Not owned; held by handle, so a selector freed with its window reads nil.
  TFrameSelector* GetFrameSelector() const { return frameSelector_.get(); }
  void SetFrameSelector(TFrameSelector* s) { frameSelector_ = s; }
  // The selector the window makes current when it activates this tool;
  // empty keeps the window's current one.
  std::string FrameName;

 private:
  ElementRef<TFrameSelector> frameSelector_;
};

}  // namespace sulka
