#pragma once
// The condition and expression compilers live in the script library, above
// core. Core code (command scripts, selectors) reaches them through this
// interface, which the script library installs when it registers its
// classes. A process that never registered it gets a clear error at the
// first condition or expression instead of a failed class look-up.

#include <string>
#include <string_view>

#include "core/elements/owned.h"
#include "platform/services.h"

namespace sulka {

class TTool;
class TCondition;

// Each call makes a fresh compiler tool: the text goes into its "Command"
// property (and the known variables into "Vars"); DoIt leaves the compiled
// tree as its output, which the caller then owns.
class IScriptCompilers {
 public:
  virtual ~IScriptCompilers() = default;
  // Compiles a condition into a TCondition.
  virtual Owned<TTool> NewConditionCompiler() = 0;
  // Compiles an expression into a TOperator.
  virtual Owned<TTool> NewExpressionCompiler() = 0;
};

// Nil: none. Whoever installs them keeps them alive.
struct ScriptCompilersService {
  using Value = IScriptCompilers*;
  static constexpr std::string_view kName = "ScriptCompilers";
};
bool HasScriptCompilers();
// The installed compilers; an Exception naming what is missing without them.
IScriptCompilers& ScriptCompilers();

// Compiles a condition text with the installed compiler. A text that does
// not compile gives nil and the reason in `failure`; nothing is raised, so a
// reader can report a bad condition once and go on.
Owned<TCondition> CompileConditionText(std::string_view text, std::string& failure);

// The text of that Exception (also shown when the program starts without them).
extern const char* const kNoScriptCompilers;

}  // namespace sulka
