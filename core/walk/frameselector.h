#pragma once
// The frame selector: a tool that finds the frame (the part of a structured
// model: a forest management unit, a cadastral area, a parcel group) under a
// model point. Callers set X and Y, run DoIt and read Output, which is the
// frame found or nil. The base finds nothing; the forest and parcel
// selectors derive from it. Frame tools (ui/frametool.h) carry the selector
// their window hands them.

#include "core/tools/tool.h"

namespace sulka {

class TFrameSelector : public TTool {
  SULKA_CLASS(TFrameSelector, TTool)
 public:
  TFrameSelector() = default;

  // The model point to look up.
  double X = 0;
  double Y = 0;

  // Looks up the model the selector searches and forgets a current frame of
  // a model it no longer searches. Nothing in the base. A constructor cannot
  // reach a descendant's override, so each class whose RefreshModel does
  // something calls it from its own default constructor (not from the raw
  // one the object-file reader uses).
  virtual void RefreshModel() {}
  // Leaves Output as it is.
  void DoIt() override {}

  // The output is remembered by handle too: a frame freed by an edit reads
  // nil at the next look-up instead of a dead pointer.
  void SetOutput(TElement* e) override;
  // Output, or nil when the frame it named is gone; a gone one is dropped.
  TElement* LiveOutput();

 private:
  ElementRef<TElement> frame_;
};

}  // namespace sulka
