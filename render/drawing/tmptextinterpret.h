#pragma once
// Draws the temporary texts of the cadastral imports as they lie in the
// drawing: a red cross at the reference point, the green box the drawing
// gave the text, and the text in the window font it names, turned by its
// angle, its lines one text height apart, the block standing on the
// reference point. Texts too small to read become a 5-pixel stroke.

#include "render/drawing/interpret.h"

namespace sulka {

class TTMPTextInterpret : public TInterpret {
  SULKA_CLASS(TTMPTextInterpret, TInterpret)
 public:
  TTMPTextInterpret() = default;
  // The temporary text class itself, not its descendants.
  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override;
  void Process(TElement* e) override;
};

void RegisterTmpTextInterpretModule();

}  // namespace sulka
