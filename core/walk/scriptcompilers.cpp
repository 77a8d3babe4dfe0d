#include "core/walk/scriptcompilers.h"

#include "core/base/exceptions.h"

namespace sulka {

namespace {
IScriptCompilers* gCompilers = nullptr;
}

const char* const kNoScriptCompilers =
    "Překladač podmínek a výrazů není k dispozici: knihovna skriptů nezaregistrovala své třídy";

void InstallScriptCompilers(IScriptCompilers* compilers) { gCompilers = compilers; }

bool HasScriptCompilers() { return gCompilers != nullptr; }

IScriptCompilers& ScriptCompilers() {
  if (!gCompilers) throw Exception(kNoScriptCompilers);
  return *gCompilers;
}

}  // namespace sulka
