/*
 * Puts three compiled conditions in front of the inherited tree walk. DoIt lets one walk run at a
 * time and leaves the walking to the base class. PrepareWalk renews the conditions that the Q
 * methods then test for each element they are given, before the base class is asked about it.
 */
#include "script/recursor.h"
#include "core/elements/classbuilder.h"

#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "script/condcompiler.h"

namespace sulka {

SULKA_DEFINE_CLASS(TCustomRecursor, "T_advrcz") {
  b.String<&TCustomRecursor::BeforeCondition, &TCustomRecursor::BeforeCondition>("BeforeCondition");
  b.String<&TCustomRecursor::AfterCondition, &TCustomRecursor::AfterCondition>("AfterCondition");
  b.String<&TCustomRecursor::GoInsideCondition, &TCustomRecursor::GoInsideCondition>("GoInsideCondition");
}

void RegisterCustomRecursorModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCustomRecursor::StaticClass());
}

namespace {

Owned<TCondition> CompileText(const std::string& text) {
  // Text of nothing but spaces counts as empty; the null result is what the Q methods read as "no
  // condition".
  if (TrimSpaces(text).empty()) return nullptr;
  return CompileCondition(text);
}

bool ConditionHolds(TCondition* condition, TElement* e) {
  // One compiled condition serves many elements, so variable 0 must be set to the current one
  // before Evaluate.
  condition->SetVariable(0, e);
  return condition->Evaluate();
}

}  // namespace

void TCustomRecursor::DoIt() {
  if (walking_) return;
  walking_ = true;
  // A tool may free this recursor during the walk. The handle, taken beforehand, shows whether it
  // still exists, and only then may walking_ be written.
  const int32_t self = Handle();
  try {
    TRecursorWithTools::DoIt();
  } catch (...) {
    if (ElementByHandle(self) == this) walking_ = false;
    throw;
  }
  if (ElementByHandle(self) == this) walking_ = false;
}

void TCustomRecursor::PrepareWalk() {
  // All three compile before any is replaced: a failing text leaves the
  // conditions as they were.
  Owned<TCondition> before = CompileText(BeforeCondition);
  Owned<TCondition> after = CompileText(AfterCondition);
  Owned<TCondition> goInside = CompileText(GoInsideCondition);
  before_ = std::move(before);
  after_ = std::move(after);
  goInside_ = std::move(goInside);
}

bool TCustomRecursor::LooksUpAgain() const {
  return GetBeforeTool() || GetAfterTool() || GetQGoInsideTool();
}

bool TCustomRecursor::QProcessBefore(TElement* e) {
  if (!before_ || !ConditionHolds(before_.get(), e)) return false;
  return TRecursorWithTools::QProcessBefore(e);
}

bool TCustomRecursor::QProcessAfter(TElement* e) {
  if (!after_ || !ConditionHolds(after_.get(), e)) return false;
  return TRecursorWithTools::QProcessAfter(e);
}

bool TCustomRecursor::QGoInside(TElement* e) {
  // Null means the opposite of the two methods above: go on, without asking the base class.
  if (!goInside_) return true;
  if (!ConditionHolds(goInside_.get(), e)) return false;
  return TRecursorWithTools::QGoInside(e);
}

void TCustomRecursor::Destroying() {
  before_.reset();
  after_.reset();
  goInside_.reset();
  TRecursorWithTools::Destroying();
}

}  // namespace sulka
