/*
 * Looks up the installed compilers in the service registry and uses them to turn a condition text
 * into an owned TCondition, reporting failures as text.
 */
#include "core/walk/scriptcompilers.h"

#include "core/base/exceptions.h"
#include "core/walk/operator.h"

namespace sulka {

const char* const kNoScriptCompilers =
    "Překladač podmínek a výrazů není k dispozici: knihovna skriptů nezaregistrovala své třídy";

bool HasScriptCompilers() { return Services().Get<ScriptCompilersService>() != nullptr; }

IScriptCompilers& ScriptCompilers() {
  IScriptCompilers* compilers = Services().Get<ScriptCompilersService>();
  if (!compilers) throw Exception(kNoScriptCompilers);
  return *compilers;
}

Owned<TCondition> CompileConditionText(std::string_view text, std::string& failure) {
  failure.clear();
  try {
    // The look-up sits inside the outer try, so missing compilers are also reported through
    // failure.
    Owned<TTool> creator = ScriptCompilers().NewConditionCompiler();
    creator->SetPropertyText("Command", text);
    try {
      creator->DoIt();
    } catch (...) {
      // The compiler leaves its half-built condition to the caller.
      Owned<TElement> half(creator->GetOutput());
      // The local owner now frees the half-built tree, so the compiler must not keep pointing at
      // it while the error travels on.
      creator->SetOutput(nullptr);
      throw;
    }
    Owned<TElement> out(creator->GetOutput());
    creator->SetOutput(nullptr);
    Owned<TCondition> cond = OwnedAs<TCondition>(std::move(out));
    if (!cond) failure = "Chybná podmínka";
    return cond;
  } catch (const std::exception& ex) {
    failure = ex.what();
    return nullptr;
  }
}

}  // namespace sulka
