#include "core/walk/frameselector.h"

#include "core/elements/classbuilder.h"

namespace sulka {

// An abstract base: its module registers no class; its descendants inherit
// the published point.
SULKA_DEFINE_CLASS(TFrameSelector, "t_FrameSelect") {
  b.Float<&TFrameSelector::X, &TFrameSelector::X>("X");
  b.Float<&TFrameSelector::Y, &TFrameSelector::Y>("Y");
}

void TFrameSelector::SetOutput(TElement* e) {
  TTool::SetOutput(e);
  frame_ = e;
}

TElement* TFrameSelector::LiveOutput() {
  TElement* live = frame_.get();
  if (!live && GetOutput()) TTool::SetOutput(nullptr);
  return live;
}

}  // namespace sulka
