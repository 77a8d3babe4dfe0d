/*
 * Runs a check and turns each fault it reports into a marker bound to the faulty geometry. A check
 * calls RecordError from inside Check, which looks through the geometry's owners for markers
 * already standing for that fault and makes a new one only if none matches. What counts as the
 * same fault is left to the virtual IsOwnError, which located checks narrow by position. Matches
 * from KnownErrors go to the skipped collection, new markers to the error collection, and both are
 * made on first need.
 */
#include "checks/framework/checktool.h"

#include <string>
#include <vector>

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/geometryclasses.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "C_CheckTool";

// Adds the marker to the collection as the layers do: the box grows by it.
void AddMarker(TErrorElementCollection* collection, TErrorGeometryElement* marker) {
  collection->AddElement(marker);
}

}  // namespace

// ---------------------------------------------------------------------------
// TCheckTool

void TCheckTool::DoIt() {
  // Replaces whatever Check left in Error, so a code set there survives a failure only if
  // GetFailureCode returns it.
  if (Check())
    Error = 0;
  else
    Error = GetFailureCode();
}

TGeometry* TCheckTool::InputGeometry() const {
  auto* feature = GetInput() ? GetInput()->As<TGeometryElement>() : nullptr;
  return feature ? feature->GetGeometry() : nullptr;
}

// Under CheckGeometry a feature without geometry yields null, not the feature itself; input that
// is no feature is returned as it is.
TElement* TCheckTool::TestedElement() const {
  TElement* input = GetInput();
  if (CheckGeometry && input && input->Is<TGeometryElement>()) return InputGeometry();
  return input;
}

// Reads the reference directly, because GetErrors would create the collection merely by being
// asked.
bool TCheckTool::GetHasErrors() const {
  TErrorElementCollection* errors = errors_.get();
  return errors && !errors->IsEmpty();
}

bool TCheckTool::GetHasSkippedErrors() const {
  TErrorElementCollection* skipped = skipped_.get();
  return skipped && !skipped->IsEmpty();
}

// The name is taken once, at creation, so renaming the check later leaves the collection's name
// alone. Only this collection becomes the tool's output; the skipped one does not.
TErrorElementCollection* TCheckTool::GetErrors() {
  if (TErrorElementCollection* errors = errors_.get()) return errors;
  auto* errors = new TErrorElementCollection();
  errors->SetName(GetName());
  SetNextElement(errors);
  SetOutput(errors);
  errors_ = errors;
  return errors;
}

TErrorElementCollection* TCheckTool::GetSkippedErrors() {
  if (TErrorElementCollection* skipped = skipped_.get()) return skipped;
  auto* skipped = new TErrorElementCollection();
  skipped->SetName("SKIP-" + GetName());
  SetNextElement(skipped);
  skipped_ = skipped;
  return skipped;
}

TErrorGeometryElement* TCheckTool::CreateErrorElement() {
  auto* marker = new TErrorGeometryElement();
  marker->ErrorCode = ErrorCode;
  marker->SetName(GetErrorMsg());
  return marker;
}

// The code must match first. A marker with the right code that belongs to neither KnownErrors nor
// this check's own collection is not accepted, so the fault gets a new marker.
bool TCheckTool::IsOwnError(TErrorGeometryElement* marker, bool& known) {
  known = false;
  if (marker->ErrorCode != ErrorCode) return false;
  TEntity* knownErrors = GetKnownErrors();
  known = knownErrors && marker->IsOwnedBy(knownErrors);
  if (known) return true;
  TErrorElementCollection* errors = errors_.get();
  return errors && marker->IsOwnedBy(errors);
}

void TCheckTool::RecordError() {
  if (!CreateErrorElements) return;
  TGeometry* geometry = InputGeometry();
  if (!geometry) return;
  // Offering a marker may change nothing of the owner list, but a check's
  // IsOwnError is free to look around; walk a copy.
  std::vector<TErrorGeometryElement*> markers;
  for (int i = 0; i < geometry->GetOwnersCount(); ++i)
    if (auto* marker = geometry->GetOwner(i)->As<TErrorGeometryElement>()) markers.push_back(marker);
  bool marked = false;
  // Goes on after a match, since several known markers may stand for the fault: two of them both
  // reach the skipped collection, and no new marker is made.
  for (TErrorGeometryElement* marker : markers) {
    bool known = false;
    if (!IsOwnError(marker, known)) continue;
    marked = true;
    if (known) {
      TErrorElementCollection* skipped = GetSkippedErrors();
      // Keeps a repeated run from adding the same known marker twice.
      if (!marker->IsOwnedBy(skipped)) AddMarker(skipped, marker);
    }
  }
  if (marked) return;
  TErrorGeometryElement* marker = CreateErrorElement();
  // The geometry comes first, so that the collection's box can grow by it on adding. It also makes
  // the marker an owner, which is how the next call finds it.
  marker->SetGeometry(geometry);
  AddMarker(GetErrors(), marker);
}

// ---------------------------------------------------------------------------
// Located checks

std::string TCheckSpaceEntity::GetPositionText() {
  return "[" + FloatToStr(X) + "," + FloatToStr(Y) + "]";
}

void TCheckSpaceEntity::Reset() {
  TCheckTool::Reset();
  X = 0;
  Y = 0;
  State = 0;
}

TErrorGeometryElement* TCheckSpaceEntity::CreateErrorElement() {
  TErrorGeometryElement* marker = TCheckTool::CreateErrorElement();
  marker->ErrX = X;
  marker->ErrY = Y;
  return marker;
}

bool TCheckSpaceEntity::IsOwnError(TErrorGeometryElement* marker, bool& known) {
  if (!TCheckTool::IsOwnError(marker, known)) return false;
  // Each faulty place of a feature is marked once: the position decides.
  if (marker->ErrX == X && marker->ErrY == Y) return true;
  // The base may have set known to true for a marker elsewhere on the feature. With the fault at
  // 10,20, a known marker at 10,20.5 is no match.
  known = false;
  return false;
}

TErrorGeometryElement* TCheckSpaceEntitySingleValue::CreateErrorElement() {
  TErrorGeometryElement* marker = TCheckSpaceEntity::CreateErrorElement();
  // Reads the value through the property published below, so the two names must agree.
  marker->SetName(GetPropertyText("Value"));
  return marker;
}

// With bounds 2 and 5, the values 1, 2, 5 and 6 give 1, 0, 0 and 2; with OutSide they give 0, 3, 3
// and 0.
int32_t TCheckSpaceEntitySingleValue::RangeState() const {
  if (OutSide) return (MinValue <= Value && Value <= MaxValue) ? 3 : 0;
  if (Value < MinValue) return 1;
  if (Value > MaxValue) return 2;
  return 0;
}

// ---------------------------------------------------------------------------
// Class records

SULKA_DEFINE_CLASS(TErrorGeometryElement, kUnit) {
  using C = TErrorGeometryElement;
  b.Integer<&C::ErrorCode, &C::ErrorCode>("ErrorCode");
  b.Float<&C::ErrX, &C::ErrX>("ErrX");
  b.Float<&C::ErrY, &C::ErrY>("ErrY");
}

SULKA_DEFINE_CLASS(TErrorElementCollection, kUnit) {}

SULKA_DEFINE_CLASS(TCheckTool, kUnit) {
  using C = TCheckTool;
  b.String<&C::GetErrorTxt, &C::ErrorTxt>("ErrorTxt");
  // The check's own result, stored with it, in place of the tool's.
  b.Integer<&C::Error, &C::Error>("Error");
  b.String<&C::GetErrorMsgProp>("ErrorMsg").Never();
  b.String<&C::GetResultMsgProp>("ResultMsg").Never();
  b.Boolean<&C::DontSendErrors, &C::DontSendErrors>("DontSendErrors");
  b.Boolean<&C::CheckGeometry, &C::CheckGeometry>("CheckGeometry");
  b.Integer<&C::ErrorCode, &C::ErrorCode>("ErrorCode");
  b.Boolean<&C::FullCheck, &C::FullCheck>("FullCheck");
  b.Boolean<&C::CreateErrorElements, &C::CreateErrorElements>("CreateErrorElements");
  b.Object<TEntity, &C::GetKnownErrors, &C::SetKnownErrors>("KnownErrors").Never();
  b.Boolean<&C::GetHasErrors>("HasErrors").Never();
  // Reading this property creates the collection; HasErrors tests without doing so.
  b.Object<TErrorElementCollection, &C::GetErrors>("Errors").Never();
  b.Boolean<&C::GetHasSkippedErrors>("HasSkippedErrors").Never();
  b.Object<TErrorElementCollection, &C::GetSkippedErrors>("SkippedErrors").Never();
}

SULKA_DEFINE_CLASS(TCheckSpaceEntity, kUnit) {
  using C = TCheckSpaceEntity;
  b.Integer<&C::State, &C::State>("State");
  b.Float<&C::X, &C::X>("X");
  b.Float<&C::Y, &C::Y>("Y");
}

SULKA_DEFINE_CLASS(TCheckSpaceEntitySingleValue, kUnit) {
  using C = TCheckSpaceEntitySingleValue;
  b.Boolean<&C::OutSide, &C::OutSide>("OutSide");
  b.Float<&C::MinValue, &C::MinValue>("MinValue");
  b.Float<&C::MaxValue, &C::MaxValue>("MaxValue");
  b.Float<&C::Value, &C::Value>("Value");
}

}  // namespace sulka
