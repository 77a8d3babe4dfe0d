#pragma once
// Script tools over lines: the part of a feature's geometry hit at a point,
// the direction of a line's normal at a point, and turning a line round.
// The input is a feature whose geometry is a line, or a line itself.

#include <string>

#include "core/tools/tool.h"

namespace sulka {

// Output: the part of the feature's geometry hit at (X, Y) within
// Tolerance; none otherwise.
class TGetSimpleGeometryByXY : public TTool {
  SULKA_CLASS(TGetSimpleGeometryByXY, TTool)
 public:
  TGetSimpleGeometryByXY() = default;
  double X = 0, Y = 0, Tolerance = 0;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Result: the direction of the normal (the segment's angle plus π/2) of the
// first segment whose perpendicular foot from (X, Y) lies on it closer than
// Tolerance (at least 0.001); "0" when there is none.
class TLineAngleAtXY : public TResultTool {
  SULKA_CLASS(TLineAngleAtXY, TResultTool)
 public:
  TLineAngleAtXY() = default;
  double X = 0, Y = 0, Tolerance = 0;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Reverses the line's vertices, turns its direction in every line-bounded
// area that holds it and places its label point anew. Result "1" when
// done, "0" without a line.
class TLineSwapDirection : public TResultTool {
  SULKA_CLASS(TLineSwapDirection, TResultTool)
 public:
  TLineSwapDirection() = default;
  void DoIt() override;
};

void RegisterLineToolsModule();

}  // namespace sulka
