#include "support/render/fakedrawing.h"

#include "core/elements/classbuilder.h"
#include "render/drawing/interpretscript.h"

namespace sulka::testing {

SULKA_DEFINE_CLASS(TFakeDrawing, "TestSupport") {}

void TFakeDrawing::DoIt() {
  // A redraw that messages run during the drawing ask for must not start a
  // second drawing inside this one, as in the real interpret.
  if (drawing_ || GetBusy()) return;
  drawing_ = true;
  ++runs;
  drawn = GetInput();
  for (pass_ = 0; pass_ < passes; ++pass_) {
    duringRan_ = false;
    // The real pass: busy while it walks, the break caught, work done
    // posted only by a walk that ran to its end.
    TInterpret::DoIt();
    if (LastRunBroken()) {
      ++broken;
      break;
    }
  }
  pass_ = 0;
  drawing_ = false;
}

void TFakeDrawing::Process(TElement*) {
  if (!duringRan_) {
    duringRan_ = true;
    if (during) during(*this);
  }
  if (GetBreakWork()) throw EBreakInterpret();
}

}  // namespace sulka::testing
