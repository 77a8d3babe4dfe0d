#pragma once
// Script tools over numbers: sums and averages of a property over the
// children of a container, the direction of a vector sum, incrementing an
// integer element, rounding, angles, distances and colour codes. Numbers are
// written in the general format with the program's decimal separator and
// read whichever separator they carry.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"

namespace sulka {

// Result: the sum over the input's children of the number in each child's
// PropertyToSum, rounded to 10^Digit unless Digit is 0; "0" without
// children or property name.
class TSumProperty : public TResultTool {
  SULKA_CLASS(TSumProperty, TResultTool)
 public:
  TSumProperty() = default;
  std::string PropertyToSum;
  int32_t Digit = 0;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Result: the mean of PropertyToAverage over the children, weighted by
// PropertyToWeight when it is set (a weight not above 0 counts as 1).
class TAverageProperty : public TResultTool {
  SULKA_CLASS(TAverageProperty, TResultTool)
 public:
  TAverageProperty() = default;
  std::string PropertyToAverage;
  int32_t Digit = 0;
  std::string PropertyToWeight;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Result: the direction, in [0, 2π), of the sum of the children's vectors
// (length PropertyToValue, direction PropertyToAngle in radians).
class TSumVectors : public TResultTool {
  SULKA_CLASS(TSumVectors, TResultTool)
 public:
  TSumVectors() = default;
  std::string PropertyToAngle;
  std::string PropertyToValue;
  int32_t Digit = 0;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Adds IncValue to an integer element input, wrapping at 32 bits.
class TInc : public TTool {
  SULKA_CLASS(TInc, TTool)
 public:
  TInc() = default;
  int32_t IncValue = 0;
  void DoIt() override;
  std::string GetArgumentName(int index) override { return index == 0 ? "IncValue" : ""; }
};

// Result: aValue (a float element input's value) rounded to 10^aDigit; the
// input gets it too.
class TRoundTo : public TResultTool {
  SULKA_CLASS(TRoundTo, TResultTool)
 public:
  TRoundTo() = default;
  double aValue = 0;
  int32_t aDigit = 0;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Result: the angle aValue (a float element input's value) brought into
// [0, 2π] (an exact 2π stays); the input gets it too.
class TAngle22PI : public TResultTool {
  SULKA_CLASS(TAngle22PI, TResultTool)
 public:
  TAngle22PI() = default;
  double aValue = 0;
  void DoIt() override;
  std::string GetArgumentName(int) override { return "aValue"; }
};

// Result: the distance of (X1, Y1) and (X2, Y2).
class TDistance : public TResultTool {
  SULKA_CLASS(TDistance, TResultTool)
 public:
  TDistance() = default;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Result: the direction angle from (X1, Y1) to (X2, Y2).
class T_Angle : public TDistance {
  SULKA_CLASS(T_Angle, TDistance)
 public:
  T_Angle() = default;
  void DoIt() override;
};

// Result: the window colour of the colour code aColor, or with WinMavel
// the direct (negative) colour code, as a decimal number.
class TPaletteColorToRGB : public TResultTool {
  SULKA_CLASS(TPaletteColorToRGB, TResultTool)
 public:
  TPaletteColorToRGB() = default;
  int32_t aColor = 0;
  bool WinMavel = false;
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

void RegisterNumberToolsModule();

}  // namespace sulka
