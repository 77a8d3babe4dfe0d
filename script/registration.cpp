#include "script/registration.h"

#include "core/elements/catalogue.h"
#include "core/walk/scriptcompilers.h"
#include "script/condcompiler.h"
#include "script/interprettable.h"
#include "script/proctools.h"
#include "script/recursor.h"
#include "script/scripttools.h"

namespace sulka {

namespace {
// Core code cannot link to the compilers; it reaches them through this.
class Compilers : public IScriptCompilers {
 public:
  Owned<TTool> NewConditionCompiler() override { return MakeOwned<TCondCreator>(); }
  Owned<TTool> NewExpressionCompiler() override { return MakeOwned<TExpressionCreator>(); }
};
}  // namespace

void RegisterScriptClasses() {
  static Compilers compilers;
  // Every call, not only the first: a service set installed since (a new
  // window's, a test's) would otherwise be left without the compilers.
  Services().Set<ScriptCompilersService>(&compilers);
  static bool done = false;
  if (done) return;
  done = true;
  // Scripts and object files still name them.
  RegisterElementClass(TExpressionCreator::StaticClass());
  RegisterElementClass(TCondCreator::StaticClass());
}

void RegisterScriptToolClasses() {
  RegisterProcToolsModule();
  RegisterForEachDoScriptModule();
  RegisterCustomRecursorModule();
  RegisterScriptToolModule();
  RegisterInterpretTableModule();
}

}  // namespace sulka
