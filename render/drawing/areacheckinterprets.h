#pragma once
// The check drawings of areas built from lines: filled areas with a cross at
// each label point, or their outlines only, so that a user can see what the
// builder made of the boundary lines.

#include <cstdint>

#include "render/drawing/interpret.h"

namespace sulka {

class TAreaElementInterpret : public TRectInterpret {
  SULKA_CLASS(TAreaElementInterpret, TRectInterpret)
 public:
  TAreaElementInterpret() = default;
  int32_t Color = 16776960;   // cyan
  int32_t MultiColor = 255;   // red

  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override;
  // Into layers, never into an area.
  bool QGoInside(TElement* e) override;
  bool GoInsideAfterProcess(TElement*) override { return false; }
  void Process(TElement* e) override;

 protected:
  virtual bool Outline() const { return false; }
};

class TAreaAsLineInterpret : public TAreaElementInterpret {
  SULKA_CLASS(TAreaAsLineInterpret, TAreaElementInterpret)
 public:
  TAreaAsLineInterpret() = default;

 protected:
  bool Outline() const override { return true; }
};

void RegisterAreaCheckInterpretModule();

}  // namespace sulka
