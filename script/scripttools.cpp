/*
 * Runs command scripts as tools. TForEachDoScript is itself a command line and repeats its
 * inherited run with each child of the input container as input, while TScriptTool builds a
 * separate command line for one script file. Because a script can free elements, the loop checks
 * handles around every run.
 */
#include "script/scripttools.h"
#include "core/elements/classbuilder.h"

#include "core/base/paths.h"
#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "platform/ui.h"

namespace sulka {

SULKA_DEFINE_CLASS(TForEachDoScript, "T_fescr") {
  b.Object<TElement, nullptr, &TForEachDoScript::SetNextAutoVar>("NextAutoVar").Never();
}
SULKA_DEFINE_CLASS(TScriptTool, "t_SriptTool") {
  b.String<&TScriptTool::Script, &TScriptTool::Script>("Script");
}

void RegisterForEachDoScriptModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TForEachDoScript::StaticClass());
}

void RegisterScriptToolModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TScriptTool::StaticClass());
}

// ---------------------------------------------------------------------------
// TForEachDoScript

std::string TForEachDoScript::GetArgumentName(int index) {
  if (index == 0) return "ActualDirectory";
  if (index == 1) return "FileName";
  // Every index from 2 up gives the same name, so any number of elements can follow the first two
  // arguments; a negative index gives an empty string.
  return index > 1 ? "NextAutoVar" : std::string();
}

void TForEachDoScript::SetNextAutoVar(TElement* e) {
  if (!e) return;
  DeclareVar(e->GetName(), "TElement");
  if (auto* var = GetActualVar() ? GetActualVar()->As<TElementVar>() : nullptr) var->SetAsPointer(e);
}

void TForEachDoScript::DoIt() {
  TEntity* input = GetInput() ? GetInput()->AsEntity() : nullptr;
  if (!input) return;
  // The errors of all the runs show once, at the end.
  ReportScope reports;
  const int32_t self = Handle();
  // SetInput below replaces this tool's input, so the container is kept in a local along with its
  // handle.
  const int32_t container = input->Handle();
  const int count = input->GetCount();
  // If a run shrinks 5 children to 4, the loop stops at i = 4, since 4 >= GetCount().
  for (int i = 0; i < count; ++i) {
    // The script may free the container, its children or this tool.
    if (ElementByHandle(container) != input || i >= input->GetCount()) break;
    SetInput(input->GetElement(i));
    TCommandLine::DoIt();
    // Once this tool is gone no member may be touched, so the method leaves at once.
    if (ElementByHandle(self) != this) return;
  }
}

// ---------------------------------------------------------------------------
// TScriptTool

void TScriptTool::DoIt() {
  TTool::DoIt();
  if (Script.empty()) return;
  OwnedUnlessFreed<TCommandLine> cl(new TCommandLine());
  cl->SetNoProgress(GetNoProgress());
  cl->SetFileName(ExpandPath(Script));
  cl->DoIt();
}

}  // namespace sulka
