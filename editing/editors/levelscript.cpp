#include "editing/editors/levelscript.h"

#include "core/base/numtext.h"
#include "core/commands/commandline.h"
#include "core/elements/element.h"
#include "core/elements/owned.h"

namespace sulka {
namespace {

TEntity* RunLine(TElement* input, const std::string& line) {
  Owned<TCommandLine> script(new TCommandLine());
  if (input) script->SetInput(input);
  script->SetNextLine(line);
  script->DoIt();
  TElement* e = ElementByHandle(StrToIntDef(script->GetResultText(), 0));
  return e ? e->AsEntity() : nullptr;
}

}  // namespace

std::string& UserFolderText() {
  static std::string text;
  return text;
}

TEntity* RunLevelScript(std::string_view line) {
  std::string text(line);
  // Replaced where it stands, whatever its letter case.
  static constexpr std::string_view kMark = "$USR";
  for (size_t i = 0; i + kMark.size() <= text.size();) {
    bool match = true;
    for (size_t k = 0; k < kMark.size() && match; ++k) {
      const char c = text[i + k];
      match = (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) == kMark[k];
    }
    if (!match) {
      ++i;
      continue;
    }
    text.replace(i, kMark.size(), UserFolderText());
    i += UserFolderText().size();
  }
  return RunLine(nullptr, text);
}

TEntity* RunElementScript(TElement* input, std::string_view line) { return RunLine(input, std::string(line)); }

}  // namespace sulka
