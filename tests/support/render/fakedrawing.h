#pragma once
// A stand-in for the universal interpret that draws nothing but ends its
// drawings as the real walk does: the walk and its passes are the real
// ones, only the drawing of each element is replaced. A drawing that runs
// to its end posts "work done" (message 3) to its owners from every pass;
// one that a break or a restart request stops posts nothing. The windows'
// tests run against it, so that they see what the program sees.

#include <functional>

#include "render/drawing/universal.h"

namespace sulka::testing {

class TFakeDrawing : public TUniversalInterpret {
  SULKA_CLASS(TFakeDrawing, TUniversalInterpret)
 public:
  TFakeDrawing() = default;

  // Runs once in every pass, in the middle of the walk, where a real
  // drawing lets window messages run: a test posts and delivers what a
  // user would do meanwhile.
  std::function<void(TFakeDrawing&)> during;
  // Passes of each drawing, as an interpret script may have several.
  int passes = 1;

  // Drawings begun, and those a break or restart request stopped.
  int runs = 0;
  int broken = 0;
  // The input of the last drawing.
  TElement* drawn = nullptr;
  // The pass being drawn (0 first).
  int Pass() const { return pass_; }

  void DoIt() override;
  void Process(TElement* e) override;

 private:
  int pass_ = 0;
  bool duringRan_ = false;
  bool drawing_ = false;
};

}  // namespace sulka::testing
