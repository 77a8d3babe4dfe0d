/*
 * Runs one line of the command language in an interpreter made for that run and turns its result
 * text into an entity. Level lines first get their "$USR" marks replaced by a quoted literal;
 * element lines go in unchanged, with an input element. FindLevel adds the failure handling for
 * tools on top.
 */
#include "editing/editors/levelscript.h"

#include "core/base/numtext.h"
#include "core/commands/commandline.h"
#include "core/elements/element.h"
#include "core/elements/owned.h"
#include "core/tools/tool.h"
#include "platform/ui.h"

namespace sulka {
namespace {

TEntity* RunLine(TElement* input, const std::string& line) {
  OwnedUnlessFreed<TCommandLine> script(new TCommandLine());
  // A line that fails answers with its error as the result, which is no
  // handle: the caller tells the user, once, in its own words.
  script->ByDDE = true;
  if (input) script->SetInput(input);
  script->Line = line;
  script->DoIt();
  if (!script.get()) return nullptr;
  // Result text that is no number reads as 0, the same as a line that answers with no handle.
  TElement* e = ElementByHandle(StrToIntDef(script->GetResultText(), 0));
  return e ? e->AsEntity() : nullptr;
}

bool IsMark(std::string_view text, size_t at) {
  static constexpr std::string_view kMark = "$USR";
  if (at + kMark.size() > text.size()) return false;
  for (size_t k = 0; k < kMark.size(); ++k) {
    const char c = text[at + k];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != kMark[k]) return false;
  }
  return true;
}

}  // namespace

std::string& UserFolderText() {
  static std::string text;
  return text;
}

std::optional<std::string> ScriptLiteral(std::string_view text) {
  if (text.find_first_of("=,()") != std::string_view::npos) return std::nullopt;
  if (text.find('"') == std::string_view::npos) return "\"" + std::string(text) + "\"";
  const bool blankAtEnd = !text.empty() && (text.front() == ' ' || text.back() == ' ');
  // For example a"b becomes 'a"b', but the same text with a blank in front has no literal.
  if (text.find('\'') == std::string_view::npos && !blankAtEnd) return "'" + std::string(text) + "'";
  return std::nullopt;
}

TEntity* RunLevelScript(std::string_view line) {
  std::string text;
  std::optional<std::string> literal;
  for (size_t i = 0; i < line.size();) {
    if (!IsMark(line, i)) {
      text += line[i++];
      continue;
    }
    // Made at the first mark only, so a line without "$USR" runs even when the user-folder text
    // has no literal.
    if (!literal) literal = ScriptLiteral(UserFolderText());
    if (!literal) return nullptr;
    text += *literal;
    // Skips the mark in the source line; the inserted literal is not scanned again.
    i += 4;
  }
  return RunLine(nullptr, text);
}

TEntity* RunElementScript(TElement* input, std::string_view line) { return RunLine(input, std::string(line)); }

void ReportMissingLevel(std::string_view line) {
  Report("Vrstva nenalezena: " + std::string(line), MsgKind::Warning);
}

TEntity* FindLevel(TTool* tool, std::string_view line, bool& reported) {
  // Taken before the run, because the script may free the tool and the pointer can then only be
  // compared.
  const int32_t self = HandleOf(tool);
  TEntity* level = RunLevelScript(line);
  if (level) return level;
  if (tool && ElementByHandle(self) == tool) tool->Error = 1;
  if (!reported) ReportMissingLevel(line);
  reported = true;
  return nullptr;
}

}  // namespace sulka
