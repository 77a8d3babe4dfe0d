#pragma once
// Tools that run command scripts: once for every child of a container with
// that child as the script's input, and a script file run as a tool, so that
// a menu, an action or another tool can start a script like any tool.

#include <string>

#include "core/commands/commandline.h"

namespace sulka {

// Runs its script (Line or FileName) once for every child of the input
// container, the child being the script's input and active element. The
// number of children is taken once; a script that removes children ends the
// round early rather than running on what is no longer there.
class TForEachDoScript : public TCommandLine {
  SULKA_CLASS(TForEachDoScript, TCommandLine)
 public:
  TForEachDoScript() = default;
  explicit TForEachDoScript(RawInit r) : TCommandLine(r) {}

  // Declares an element variable named by the element's name in upper case
  // that refers to the element; none does nothing. A variable of that name
  // declared before is taken again.
  void SetNextAutoVar(TElement* e);
  void DoIt() override;
  std::string GetArgumentName(int index) override;
};

// Runs the script file Script (a relative name against the program's
// folder) in an interpreter of its own; the tool's input is not handed on.
class TScriptTool : public TTool {
  SULKA_CLASS(TScriptTool, TTool)
 public:
  TScriptTool() = default;
  std::string Script;
  void DoIt() override;
  std::string GetArgumentName(int) override { return "Script"; }
};

void RegisterForEachDoScriptModule();
void RegisterScriptToolModule();

}  // namespace sulka
