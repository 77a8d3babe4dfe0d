#pragma once
// A tree walker whose plugged-in tools are gated by conditions of the
// condition language: BeforeTool runs on the elements that satisfy
// BeforeCondition, AfterTool on those that satisfy AfterCondition, and the
// walk descends only into the elements that satisfy GoInsideCondition.
//
// The texts are compiled when a walk begins. A text left empty means no
// condition: no before or after work, descent everywhere (an emptied text
// drops what was compiled for it). A syntax error raises SyntaxExcept out of
// DoIt before anything is walked, and the conditions of the last walk stay.

#include <string>

#include "core/elements/owned.h"
#include "core/walk/operator.h"
#include "core/walk/walker.h"

namespace sulka {

class TCustomRecursor : public TRecursorWithTools {
  SULKA_CLASS(TCustomRecursor, TRecursorWithTools)
 public:
  TCustomRecursor() = default;

  std::string BeforeCondition;
  std::string AfterCondition;
  std::string GoInsideCondition;

  // A walk started by a plugged-in tool while this one walks does nothing:
  // it would recompile the conditions the running walk evaluates.
  void DoIt() override;
  void PrepareWalk() override;
  bool QProcessBefore(TElement* e) override;
  bool QProcessAfter(TElement* e) override;
  bool QGoInside(TElement* e) override;

 protected:
  void Destroying() override;
  // Without plugged-in tools nothing but the conditions runs, and they free
  // nothing: the walk need not look its elements up again.
  bool LooksUpAgain() const override;

 private:
  Owned<TCondition> before_;
  Owned<TCondition> after_;
  Owned<TCondition> goInside_;
  bool walking_ = false;
};

void RegisterCustomRecursorModule();

}  // namespace sulka
