#pragma once
// Data-entry cursor rules: where the cursor goes after the Enter key or
// after leaving a cell, and which rule-vocabulary actions run then. The
// rules are data of the object model: a child "PohybKurzoru" whose children
// are key entries named "<grid component>#<property>" (or a control's name
// alone), each holding its rule items in stored order. Conditions are texts
// of the condition language evaluated on a fresh TLHCPrezCele bound to the
// open unit; actions name write-only Boolean properties of that vocabulary.

#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"

namespace sulka {

class TLHC;

// Jump target: its Name is the target text "<control>[#<property>]".
class TOkynkoTlacitko : public TOwnerEntity {
  SULKA_CLASS(TOkynkoTlacitko, TOwnerEntity)
 public:
  TOkynkoTlacitko() = default;
};

// Jump rule: Podminka is "<condition>::<pass mark>"; the first
// TOkynkoTlacitko child names the target.
class TPodminkaSkoku : public TOwnerEntity {
  SULKA_CLASS(TPodminkaSkoku, TOwnerEntity)
 public:
  TPodminkaSkoku() = default;
  std::string Podminka;
};

// Container class of the rule root and the key entries.
class TPohybKurzoru : public TOwnerEntity {
  SULKA_CLASS(TPohybKurzoru, TOwnerEntity)
 public:
  TPohybKurzoru() = default;
};

// Actions: Podminka is the whole condition, Name the vocabulary property.
class TAkcePoExitu : public TPodminkaSkoku {
  SULKA_CLASS(TAkcePoExitu, TPodminkaSkoku)
 public:
  TAkcePoExitu() = default;
};
class TAkcePoEntru : public TPodminkaSkoku {
  SULKA_CLASS(TAkcePoEntru, TPodminkaSkoku)
 public:
  TAkcePoEntru() = default;
};
class TAkcePoEntruIhned : public TPodminkaSkoku {
  SULKA_CLASS(TAkcePoEntruIhned, TPodminkaSkoku)
 public:
  TAkcePoEntruIhned() = default;
};

// The target text that says there are no rules for a key.
inline constexpr std::string_view kNoCursorRules = "PohybKurzoru=nil";

// The unit the rules work on: the LHC of the object model's child
// "TLesniCelek"; nil while no unit is open.
TLHC* KursorUnit();

// True for "VZDY" (case and blanks ignored) without compiling anything;
// otherwise the condition evaluated on a fresh vocabulary bound to the
// open unit. Compilation and evaluation failures propagate.
bool EvaluateJumpCondition(std::string_view condition);

// Sets the vocabulary property of that name (trailing "%" removed) to
// true. False, and one report per name for the process, when the name is
// no writable Boolean property of the vocabulary: such an action has not run.
bool ExecuteKursorAction(std::string_view actionName);

// Pass 0 takes the rules marked "NAPRED", pass 1 the others. The target
// goes in and the result comes back in the same variable.
void GetKursorTarget(std::string_view key, int pass, std::string& target);

// Run every action of one class under the key whose condition holds, in
// stored order; true when at least one ran.
bool RunAkcePoEntru(std::string_view key);
bool RunAkcePoEntruIhned(std::string_view key);
bool RunAkcePoExitu(std::string_view key);

// A component of a form as the cursor rules see it when they move the
// focus; the record grid and the form's other controls implement it.
class IKursorFocusable {
 public:
  virtual ~IKursorFocusable() = default;
  virtual std::string ComponentName() const = 0;
  // Only a windowed control can take the focus.
  virtual bool IsWindowed() const { return true; }
  virtual bool IsShown() const = 0;
  virtual void Show() = 0;
  virtual void MakeActive() = 0;
  // A record grid: row of the collection's current element (row 0 when no
  // row shows it), column of the property (case ignored; a property no
  // column shows leaves the column as it is). False for other controls.
  virtual bool FocusRecordCell(std::string_view /*property*/) { return false; }
  // A combo box drops its list; other controls ignore it.
  virtual void DropDown() {}
};

// Moves the focus to the target "<control>[#<property>]" among the form's
// components (in their order). An empty target focuses nothing. Answers
// the control focused, nil when none.
IKursorFocusable* FocusKursorTarget(const std::vector<IKursorFocusable*>& components,
                                    std::string_view target, bool dropDown);

void RegisterCursorRuleClasses();

}  // namespace sulka
