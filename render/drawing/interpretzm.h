#pragma once
// Draws the sheet outlines of the national base map (TMapsZM) into a map
// window or a print; finer levels appear as the view scale grows.

#include "core/elements/forward.h"
#include "geometry/coordinate.h"
#include "render/drawing/interpret.h"

namespace sulka {

struct TZMQuad;

class TInterpretZM : public TInterpret {
  SULKA_CLASS(TInterpretZM, TInterpret)
 public:
  TInterpretZM() = default;

  // Takes the model rectangle the device's page shows for the run.
  void DoIt() override;
  bool IsItsClass(TElement* e) override;
  // Only the class itself: a subclass is drawn by its own interpret.
  bool QProcessBefore(TElement* e) override;
  // Draws the series down to the element's Scale, as far as the view's
  // scale allows; the element's own sheet selection is left as it was.
  void Process(TElement* e) override;

 private:
  bool TakeViewRect();
  void DrawIfVisible(const TZMQuad& q);

  TRectRec view_{};
  bool hasView_ = false;
};

void RegisterInterpretZMModule();

}  // namespace sulka
