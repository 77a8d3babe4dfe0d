/*
 * Computes numbers for scripts, either over a container's children or from single values. The
 * aggregate tools fetch the children, read a property of each as a number, accumulate, then round
 * and format the result as text. The rounding and angle-normalising tools prefer a float element's
 * value to their own field and write the answer back to that element. If that value is not finite
 * they leave the element alone, flag an error and warn the user.
 */
#include "script/library/numbertools.h"
#include "core/elements/classbuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/base/numtext.h"
#include "core/base/roundtodigit.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/valueelements.h"
#include "geometry/geomath.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"

namespace sulka {

SULKA_DEFINE_CLASS(TSumProperty, "t_ZofPro1") {
  b.String<&TSumProperty::PropertyToSum, &TSumProperty::PropertyToSum>("PropertyToSum");
  b.Integer<&TSumProperty::Digit, &TSumProperty::Digit>("Digit");
}
SULKA_DEFINE_CLASS(TAverageProperty, "t_ZofPro1") {
  b.String<&TAverageProperty::PropertyToAverage, &TAverageProperty::PropertyToAverage>("PropertyToAverage");
  b.Integer<&TAverageProperty::Digit, &TAverageProperty::Digit>("Digit");
  b.String<&TAverageProperty::PropertyToWeight, &TAverageProperty::PropertyToWeight>("PropertyToWeight");
}
SULKA_DEFINE_CLASS(TSumVectors, "t_ZofPro1") {
  b.String<&TSumVectors::PropertyToAngle, &TSumVectors::PropertyToAngle>("PropertyToAngle");
  b.String<&TSumVectors::PropertyToValue, &TSumVectors::PropertyToValue>("PropertyToValue");
  b.Integer<&TSumVectors::Digit, &TSumVectors::Digit>("Digit");
}
SULKA_DEFINE_CLASS(TInc, "t_ZofPro1") { b.Integer<&TInc::IncValue, &TInc::IncValue>("IncValue"); }
SULKA_DEFINE_CLASS(TRoundTo, "t_ZofPro1") {
  b.Float<&TRoundTo::aValue, &TRoundTo::aValue>("aValue");
  b.Integer<&TRoundTo::aDigit, &TRoundTo::aDigit>("aDigit");
}
SULKA_DEFINE_CLASS(TAngle22PI, "t_ZofPro1") { b.Float<&TAngle22PI::aValue, &TAngle22PI::aValue>("aValue"); }
SULKA_DEFINE_CLASS(TDistance, "t_ZofPro1") {
  b.Float<&TDistance::X1, &TDistance::X1>("X1");
  b.Float<&TDistance::Y1, &TDistance::Y1>("Y1");
  b.Float<&TDistance::X2, &TDistance::X2>("X2");
  b.Float<&TDistance::Y2, &TDistance::Y2>("Y2");
}
SULKA_DEFINE_CLASS(T_Angle, "t_ZofPro1") {}
SULKA_DEFINE_CLASS(TPaletteColorToRGB, "t_ZofPro1") {
  b.Integer<&TPaletteColorToRGB::aColor, &TPaletteColorToRGB::aColor>("aColor");
  b.Boolean<&TPaletteColorToRGB::WinMavel, &TPaletteColorToRGB::WinMavel>("WinMavel");
}

void RegisterNumberToolsModule() {
  for (const ElementClass* c :
       {&TSumProperty::StaticClass(), &TAverageProperty::StaticClass(), &TSumVectors::StaticClass(),
        &TInc::StaticClass(), &TRoundTo::StaticClass(), &TAngle22PI::StaticClass(), &TDistance::StaticClass(),
        &T_Angle::StaticClass(), &TPaletteColorToRGB::StaticClass()})
    RegisterElementClass(*c);
}

namespace {

// The input's children when it is a non-empty container and the property is
// named; nil otherwise.
const std::vector<TElement*>* ChildrenOf(TTool* tool, const std::string& property) {
  TEntity* input = tool->GetInput() ? tool->GetInput()->AsEntity() : nullptr;
  if (!input || input->GetCount() == 0 || property.empty()) return nullptr;
  // Points at the container's list instead of copying it, so callers must not add or remove
  // children while they loop over it.
  return &input->ChildElements();
}

// Goes through the property's text, so a number kept in a string property is read the same way as
// one in a numeric property.
double Value(const TElement* e, const std::string& property) { return StrToFloatAny(e->GetPropertyText(property)); }

// x rounded to a multiple of 10^digit. Units beyond what a double holds
// would give infinity or NaN: rounding to such a large unit gives 0, to such
// a small one the value itself.
double SafeRound(double x, int32_t digit) {
  // 308 is the largest power of ten a double can hold. Within the limits, digit 2 turns 1234 into
  // 1200 and digit -2 turns 1.236 into 1.24.
  if (digit > 308) return 0;
  if (digit < -300) return x;
  const double r = RoundToDigit(x, digit);
  // Scaling can still overflow inside the limits, for example 1e300 with a unit of 1e-20; the
  // unrounded value is then kept.
  return std::isfinite(r) ? r : x;
}

// A digit of 0 means no rounding here, so 2.7 stays 2.7. TRoundTo calls SafeRound directly, and
// there 0 rounds to whole numbers and gives 3.
std::string Rounded(double x, int32_t digit) { return FloatToStr(digit != 0 ? SafeRound(x, digit) : x); }

// The report for a value that is no finite number: nothing is written.
void RefuseNonFinite(TTool* tool, const char* what) {
  // Only flags and reports the failure. The caller still has to set its Result and return before
  // it writes to the input.
  tool->Error = 1;
  Report(std::string(what) + ": hodnota není konečné číslo, nic se nezměnilo.", MsgKind::Warning);
}

}  // namespace

// ---------------------------------------------------------------------------
// Sums and averages

std::string TSumProperty::GetArgumentName(int index) {
  if (index == 0) return "PropertyToSum";
  if (index == 1) return "Digit";
  return {};
}

void TSumProperty::DoIt() {
  Result = "0";
  const auto* children = ChildrenOf(this, PropertyToSum);
  if (!children) return;
  double sum = 0;
  for (const TElement* c : *children) sum += Value(c, PropertyToSum);
  Result = Rounded(sum, Digit);
}

std::string TAverageProperty::GetArgumentName(int index) {
  if (index == 0) return "PropertyToAverage";
  if (index == 1) return "Digit";
  if (index == 2) return "PropertyToWeight";
  return {};
}

void TAverageProperty::DoIt() {
  Result = "0";
  const auto* children = ChildrenOf(this, PropertyToAverage);
  if (!children) return;
  double sum = 0;
  double weights = 0;
  for (const TElement* c : *children) {
    double w = 1;
    if (!PropertyToWeight.empty()) {
      w = Value(c, PropertyToWeight);
      // Written as a negation so that a NaN weight also counts as 1. Every weight is therefore
      // above 0 and, as the list is not empty, the divisor below cannot be 0.
      if (!(w > 0)) w = 1;
    }
    sum += Value(c, PropertyToAverage) * w;
    weights += w;
  }
  // Values 10 and 20 with weights 3 and 1 give (30 + 20) / 4 = 12.5. Without a weight property the
  // divisor is simply the number of children.
  Result = Rounded(sum / weights, Digit);
}

std::string TSumVectors::GetArgumentName(int index) {
  if (index == 0) return "PropertyToAngle";
  if (index == 1) return "PropertyToValue";
  if (index == 2) return "Digit";
  return {};
}

void TSumVectors::DoIt() {
  Result = "0";
  const auto* children = ChildrenOf(this, PropertyToAngle);
  if (!children || PropertyToValue.empty()) return;
  // The vectors are laid end to end from the origin, so the last end point is their sum. Two of
  // length 1 at angles 0 and π/2 end at (1, 1), whose direction is π/4; with Digit -2 the result
  // is 0.79.
  TPointRec end{0, 0};
  for (const TElement* c : *children) {
    TPointRec next{};
    GeoMath::PolarPoint(end, next, Value(c, PropertyToAngle), Value(c, PropertyToValue));
    end = next;
  }
  double distance = 0;
  double angle = 0;
  GeoMath::PolarDiff(TPointRec{0, 0}, end, distance, angle);
  // fmod keeps the sign of its argument, so a negative angle stays negative and needs one turn
  // added: -π/2 becomes 3π/2.
  angle = std::fmod(angle, GeoMath::kTwoPi);
  if (angle < 0) angle += GeoMath::kTwoPi;
  Result = Rounded(angle, Digit);
}

// ---------------------------------------------------------------------------
// Numbers

void TInc::DoIt() {
  // An input that is not an integer element is passed over without an error.
  auto* input = GetInput() ? GetInput()->As<TIntegerElement>() : nullptr;
  if (!input) return;
  // Two's complement wrap-around, without signed overflow.
  const uint32_t sum = static_cast<uint32_t>(input->GetAsInteger()) + static_cast<uint32_t>(IncValue);
  // For example, 2147483647 increased by 1 is stored as -2147483648.
  input->SetAsInteger(static_cast<int32_t>(sum));
}

std::string TRoundTo::GetArgumentName(int index) {
  // A float input supplies the value itself, so the digit moves up to be the first and only
  // argument.
  if (GetInput() && GetInput()->Is<TFloatElement>()) return index == 0 ? "aDigit" : "";
  if (index == 0) return "aValue";
  if (index == 1) return "aDigit";
  return {};
}

void TRoundTo::DoIt() {
  auto* input = GetInput() ? GetInput()->As<TFloatElement>() : nullptr;
  // The element's number replaces the property, so after the run aValue shows what was rounded.
  if (input) aValue = input->GetAsFloat();
  if (!std::isfinite(aValue)) {
    RefuseNonFinite(this, "Zaokrouhlení");
    Result = "0";
    return;
  }
  const double x = SafeRound(aValue, aDigit);
  if (input) input->SetAsFloat(x);
  Result = FloatToStr(x);
}

void TAngle22PI::DoIt() {
  auto* input = GetInput() ? GetInput()->As<TFloatElement>() : nullptr;
  if (input) aValue = input->GetAsFloat();
  if (!std::isfinite(aValue)) {
    RefuseNonFinite(this, "Úhel");
    Result = "0";
    return;
  }
  // The size of the angle is reduced first and the sign handled after: -π/2 gives π/2, then 2π -
  // π/2 = 3π/2. The comparison is strict, so 2π itself is not reduced to 0.
  double a = std::fabs(aValue);
  if (a > GeoMath::kTwoPi) a = std::fmod(a, GeoMath::kTwoPi);
  if (aValue < 0) a = GeoMath::kTwoPi - a;
  if (input) input->SetAsFloat(a);
  Result = FloatToStr(a);
}

std::string TDistance::GetArgumentName(int index) {
  static const char* const names[] = {"X1", "Y1", "X2", "Y2"};
  return index >= 0 && index < 4 ? names[index] : "";
}

// hypot avoids the overflow that squaring very large differences could cause.
void TDistance::DoIt() { Result = FloatToStr(std::hypot(X2 - X1, Y2 - Y1)); }

// The end points and the argument names come from TDistance; only the calculation differs.
// PolarDiff also returns the distance, which is not used here.
void T_Angle::DoIt() {
  double distance = 0;
  double angle = 0;
  GeoMath::PolarDiff(TPointRec{X1, Y1}, TPointRec{X2, Y2}, distance, angle);
  Result = FloatToStr(angle);
}

std::string TPaletteColorToRGB::GetArgumentName(int index) {
  if (index == 0) return "aColor";
  if (index == 1) return "WinMavel";
  return {};
}

// The number is clamped before the cast, because a bare cast would wrap 70000 to 4464 and so pick
// an unrelated colour.
void TPaletteColorToRGB::DoIt() {
  // Colour codes are 16-bit; a number beyond them names no colour.
  const auto code = static_cast<TColorCode>(
      std::clamp<int32_t>(aColor, std::numeric_limits<TColorCode>::min(), std::numeric_limits<TColorCode>::max()));
  Result = IntToStr(WinMavel ? ColorCodeToDirect(code) : ColorCodeToColor(code));
}

}  // namespace sulka
