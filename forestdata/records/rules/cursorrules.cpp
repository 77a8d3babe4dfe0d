/*
 * Evaluates the cursor rules stored in the object model, runs their actions and moves the focus.
 * Each lookup walks the model again from the rule root, so no rule is cached between calls. Jump
 * rules yield a target text, and FocusKursorTarget resolves such a text among a form's components.
 * Conditions and actions each work on a fresh vocabulary object bound to the open unit, which must
 * therefore exist for anything but "VZDY".
 */
#include "forestdata/records/rules/cursorrules.h"

#include <set>

#include "core/base/exceptions.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/tools/world.h"
#include "core/walk/operator.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/vocabulary/vocabulary.h"
#include "platform/ui.h"
#include "script/condcompiler.h"

namespace sulka {

SULKA_DEFINE_CLASS(TOkynkoTlacitko, "KursorPravidla") {}
// The three action classes derive from this one, so they add no condition property of their own.
SULKA_DEFINE_CLASS(TPodminkaSkoku, "KursorPravidla") {
  using C = TPodminkaSkoku;
  b.String<&C::Podminka, &C::Podminka>("Podminka");
}
SULKA_DEFINE_CLASS(TPohybKurzoru, "KursorPravidla") {}
SULKA_DEFINE_CLASS(TAkcePoExitu, "KursorPravidla") {}
SULKA_DEFINE_CLASS(TAkcePoEntru, "KursorPravidla") {}
SULKA_DEFINE_CLASS(TAkcePoEntruIhned, "KursorPravidla") {}

namespace {

constexpr std::string_view kRuleRoot = "PohybKurzoru";
constexpr std::string_view kFirstPassMark = "NAPRED";

// Drops the space character only; tabs and line breaks stay.
std::string WithoutBlanks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != ' ') out.push_back(c);
  return out;
}

// A missing link anywhere on the way gives null, which the callers take as a key without rules.
TEntity* KeyEntry(std::string_view key) {
  TWorld* world = World();
  TObjectModel* model = world ? world->GetObjectModel() : nullptr;
  TElement* root = model ? model->FindElementByName(kRuleRoot) : nullptr;
  TEntity* rules = root ? root->AsEntity() : nullptr;
  TElement* entry = rules ? rules->FindElementByName(key) : nullptr;
  return entry ? entry->AsEntity() : nullptr;
}

// The action classes derive from TPodminkaSkoku, so GetKursorTarget needs this test to keep them
// from being read as jump rules.
bool IsAction(const TElement* e) {
  return e->Is<TAkcePoEntru>() || e->Is<TAkcePoEntruIhned>() || e->Is<TAkcePoExitu>();
}

TLHC& BoundUnit() {
  TLHC* unit = KursorUnit();
  if (!unit) throw Exception("Pravidla kurzoru nemají otevřený lesní celek.");
  return *unit;
}

template <class Action>
bool RunActions(std::string_view key) {
  bool ran = false;
  TEntity* entry = KeyEntry(key);
  if (!entry) return false;
  // An action may add or remove rule items; walk by index over what is there.
  for (int i = 0; i < entry->GetCount(); ++i) {
    TElement* e = entry->GetElement(i);
    if (!e || !e->Is<Action>()) continue;
    auto* action = static_cast<TPodminkaSkoku*>(e);
    // Copied before anything runs, since the action may remove the item the name comes from.
    const std::string name = action->GetName();
    // Conditions are tested one by one between the actions, so a later one sees what earlier
    // actions changed. An exception ends the walk and reaches the caller.
    if (EvaluateJumpCondition(action->Podminka) && ExecuteKursorAction(name)) ran = true;
  }
  return ran;
}

}  // namespace

TLHC* KursorUnit() {
  TWorld* world = World();
  TObjectModel* model = world ? world->GetObjectModel() : nullptr;
  TElement* forest = model ? model->FindElementByName("TLesniCelek") : nullptr;
  if (!forest) return nullptr;
  if (TElement* lhc = GetObjectPropByName(forest, "LHC")) return lhc->As<TLHC>();
  return nullptr;
}

bool EvaluateJumpCondition(std::string_view condition) {
  // Tested before BoundUnit, so this condition holds even while no unit is open.
  if (AsciiUpperCase(WithoutBlanks(condition)) == "VZDY") return true;
  Owned<TCondition> compiled = CompileCondition(condition);
  TLHCPrezCele vocabulary(&BoundUnit());
  return EvalCondition(&vocabulary, compiled.get());
}

bool ExecuteKursorAction(std::string_view actionName) {
  std::string_view name = actionName;
  while (!name.empty() && name.back() == '%') name.remove_suffix(1);
  TLHCPrezCele vocabulary(&BoundUnit());
  const PropInfo* prop = vocabulary.ClassType().FindProp(name);
  // The kind alone would admit other enumerations, hence the comparison with the Boolean type.
  const bool isAction = prop && prop->Kind == tkEnumeration && prop->Enum == &BooleanType() && prop->SetOrd;
  if (!isAction) {
    // A misspelt action in the rules would otherwise look as if it ran on
    // every Enter; say it once and let the grid see that nothing ran.
    static std::set<std::string> reported;
    if (reported.insert(AsciiUpperCase(name)).second)
      Report("Akce pravidel kurzoru \"" + std::string(name) + "\" neexistuje, nespustila se.",
             MsgKind::Warning);
    return false;
  }
  // For the actions in checks.cpp the setter itself is the run: writing 1 calls the action once.
  prop->SetOrd(vocabulary, 1);
  return true;
}

// Without an entry the target becomes kNoCursorRules; when no rule holds it keeps the value it
// came in with.
void GetKursorTarget(std::string_view key, int pass, std::string& target) {
  TEntity* entry = KeyEntry(key);
  if (!entry) {
    target = kNoCursorRules;
    return;
  }
  for (int i = 0; i < entry->GetCount(); ++i) {
    TElement* e = entry->GetElement(i);
    if (!e || !e->Is<TPodminkaSkoku>() || IsAction(e)) continue;
    auto* rule = static_cast<TPodminkaSkoku*>(e);
    const std::string& text = rule->Podminka;
    // "A::napred" splits into condition "A" and the first-pass mark. Without "::" the whole text
    // is the condition and the rule belongs to pass 1.
    const size_t split = text.find("::");
    const std::string condition = text.substr(0, split);
    const bool firstPass =
        split != std::string::npos && AsciiUpperCase(WithoutBlanks(text.substr(split + 2))) == kFirstPassMark;
    // A rule of the other pass ends the search with an empty target instead of being skipped, so
    // the stored order of the items matters.
    if (firstPass != (pass == 0)) {
      target.clear();
      return;
    }
    TElement* button = nullptr;
    bool holds = false;
    try {
      holds = EvaluateJumpCondition(condition);
      if (holds) button = rule->FindElementByClass(TOkynkoTlacitko::StaticClass());
    } catch (const std::exception&) {
      holds = true;  // reported below like a rule without a target
    }
    if (!holds) continue;
    if (!button) {
      // The target stays as it came in: the grid then moves as without rules.
      Report("Nedokážu vyhodnotit podminku \"" + condition + "\".");
      return;
    }
    target = button->GetName();
    return;
  }
}

bool RunAkcePoEntru(std::string_view key) { return RunActions<TAkcePoEntru>(key); }
bool RunAkcePoEntruIhned(std::string_view key) { return RunActions<TAkcePoEntruIhned>(key); }
bool RunAkcePoExitu(std::string_view key) { return RunActions<TAkcePoExitu>(key); }

IKursorFocusable* FocusKursorTarget(const std::vector<IKursorFocusable*>& components, std::string_view target,
                                    bool dropDown) {
  if (target.empty()) return nullptr;
  // "Grid#VEK" gives control "GRID" and property "VEK"; without "#" the whole text is the control
  // and the property stays empty.
  const size_t hash = target.find('#');
  const std::string control = UpperCase(target.substr(0, hash));
  const std::string_view property = hash == std::string_view::npos ? std::string_view() : target.substr(hash + 1);
  IKursorFocusable* found = nullptr;
  for (IKursorFocusable* c : components) {
    if (!c || UpperCase(c->ComponentName()) != control) continue;
    // A match that is not windowed is reported and the search goes on, so a later component of the
    // same name can still be taken.
    if (c->IsWindowed()) {
      found = c;
      break;
    }
    Report("Nastavovaná kontrola \"" + control + "\" neni typu TWinControl");
  }
  if (!found) return nullptr;
  if (!found->IsShown()) found->Show();
  found->MakeActive();
  // True means a record grid took the cell, and the list is then not dropped even if dropDown is
  // set.
  if (found->FocusRecordCell(property)) {
    if (!found->IsShown()) found->Show();
    found->MakeActive();
  } else if (dropDown) {
    found->DropDown();
  }
  return found;
}

// Names already registered are skipped, so a repeated call adds nothing.
void RegisterCursorRuleClasses() {
  // Object files and models create the rules by class name.
  for (const ElementClass* cls : {&TOkynkoTlacitko::StaticClass(), &TPodminkaSkoku::StaticClass(),
                                  &TPohybKurzoru::StaticClass(), &TAkcePoExitu::StaticClass(),
                                  &TAkcePoEntru::StaticClass(), &TAkcePoEntruIhned::StaticClass()})
    if (!FindElementClass(cls->Name)) RegisterElementClass(*cls);
}

}  // namespace sulka
