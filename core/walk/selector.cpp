/*
 * Walks elements and collects those that satisfy a condition text into an output entity.
 * PrepareWalk compiles the text and must succeed before Process can select anything, since Process
 * relies on Test and the compiled condition. The selectors share that path and differ in which
 * matches they accept and, through QGoInside, in how far the walk descends.
 */
#include "core/walk/walker.h"
#include "core/elements/classbuilder.h"

#include "core/elements/catalogue.h"
#include "core/base/exceptions.h"
#include "core/walk/operator.h"
#include "core/walk/scriptcompilers.h"
#include "core/base/strutil.h"

namespace sulka {

SULKA_DEFINE_CLASS(TSelector, "T_Recursor") {
  b.String<&TSelector::Condition, &TSelector::Condition>("Condition");
}
SULKA_DEFINE_CLASS(TAllSelector, "T_Recursor") {}
SULKA_DEFINE_CLASS(TFirstSelector, "T_Recursor") {}
SULKA_DEFINE_CLASS(TAbsFirstSelector, "T_Recursor") {}
SULKA_DEFINE_CLASS(TLevelSelector, "T_Recursor") {
  b.Integer<&TLevelSelector::Maxlevel, &TLevelSelector::Maxlevel>("Maxlevel");
  b.Boolean<&TLevelSelector::OnlyLevel, &TLevelSelector::OnlyLevel>("OnlyLevel");
}

// ---------------------------------------------------------------------------
// Selectors

void TSelector::PrepareWalk() {
  // An output that is already set is kept along with its contents, so matches of a further walk
  // are added to it.
  if (!GetOutput()) {
    auto* out = new TOwnerEntity();
    out->SetName("Selected elements");
    SetOutput(out);
  }
  if (TrimSpaces(Condition).empty()) throw SyntaxExcept("Ocekavam indentifikator", 1);
  // The compiler tool is made on the first walk and kept as a child tool; later walks reuse it
  // while its handle is still live.
  TTool* creator = creator_.get();
  if (!creator) {
    Owned<TTool> made = ScriptCompilers().NewConditionCompiler();
    made->SetName("Condition Creator");
    creator = made.get();
    AddTool(made.release());
    creator_ = creator;
  }
  // Dropping the previous Output first means that a failed compile leaves only this run's partial
  // tree for DropCompilerOutput.
  creator->SetOutput(nullptr);
  creator->SetPropertyText("Command", Condition);
  try {
    creator->DoIt();
  } catch (...) {
    DropCompilerOutput(creator);
    throw;
  }
  TElement* out = creator->GetOutput();
  creator->SetOutput(nullptr);
  TCondition* cond = out ? out->As<TCondition>() : nullptr;
  if (!cond) {
    if (out) out->Free();
    throw Exception("Chybná podmínka: " + Condition);
  }
  // Replaces (and frees) the condition compiled before.
  SetParameter("Condition", cond);
  compiled_ = cond;
}

// Without a compiled condition nothing matches, whereas EvalCondition lets everything through.
bool TSelector::Test(TElement* e) {
  TCondition* cond = compiled_.get();
  if (!cond) return false;
  cond->SetVariable(0, e);
  return cond->Evaluate();
}

void TSelector::Select(TElement* e) {
  if (TEntity* out = GetOutput() ? GetOutput()->AsEntity() : nullptr) out->SetNextElement(e);
}

namespace {
bool KeepsOwnerList(const TElement* e) { return e->Is<TOwnerElement>() || e->Is<TOwnerEntity>(); }
}  // namespace

void TAllSelector::Process(TElement* e) {
  if (Test(e) && KeepsOwnerList(e)) Select(e);
}

void TFirstSelector::PrepareWalk() {
  found_ = false;
  TSelector::PrepareWalk();
}

bool TFirstSelector::QGoInside(TElement* e) { return !found_ && TSelector::QGoInside(e); }

bool TFirstSelector::BeginInside(TElement* e) {
  if (TSelector::BeginInside(e)) return true;
  found_ = false;
  return false;
}

// Leaving a level clears the flag, so a match inside one branch does not stop the walk from
// entering later ones.
void TFirstSelector::EndInside(TElement* e) {
  TSelector::EndInside(e);
  found_ = false;
}

void TFirstSelector::Process(TElement* e) {
  if (Test(e) && e->GetOwnersCount() > 0) {
    Select(e);
    found_ = true;
  } else {
    found_ = false;
  }
}

void TAbsFirstSelector::PrepareWalk() {
  found_ = false;
  TSelector::PrepareWalk();
}

bool TAbsFirstSelector::QGoInside(TElement* e) { return !found_ && TSelector::QGoInside(e); }

// Unlike in TFirstSelector, the flag stays set until the next PrepareWalk, so one match ends both
// testing and descent.
void TAbsFirstSelector::Process(TElement* e) {
  if (found_) return;
  if (Test(e) && e->GetOwnersCount() > 0) {
    Select(e);
    found_ = true;
  }
}

// With Maxlevel 2 the walk may go inside at Level 1 but not at Level 2. If OnlyLevel is also set,
// Process ignores matches at Level 1.
bool TLevelSelector::QGoInside(TElement* e) { return Level < Maxlevel && TSelector::QGoInside(e); }

void TLevelSelector::Process(TElement* e) {
  if (OnlyLevel && Level != Maxlevel) return;
  if (Test(e) && e->GetOwnersCount() > 0) Select(e);
}

void RegisterSelectorClasses() {
  for (const ElementClass* c : {&TAllSelector::StaticClass(), &TFirstSelector::StaticClass(),
                                &TAbsFirstSelector::StaticClass(), &TLevelSelector::StaticClass()})
    RegisterElementClass(*c);
}

}  // namespace sulka
