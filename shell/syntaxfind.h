#pragma once
// The script editor's find-and-replace dialog: the text to find and its
// replacement, each with the list of earlier texts, the search options,
// and a result that tells the editor to search (OK), replace all (All) or
// do nothing (Cancel). The editor keeps one dialog for its window, so the
// lists and choices stay from one search to the next.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/widgets.h"

namespace sulka {

// Modal results besides OK (1) and Cancel (2).
constexpr int32_t kFindResultAll = 8;

// What the dialog's choices ask of the search.
struct SyntaxSearchOptions {
  bool MatchCase = false;
  bool WholeWords = false;
  bool Backwards = false;
  bool FromStart = false;  // from the start of the scope, not from the caret
  bool SelectedOnly = false;
  bool IgnoreNonSpacing = false;
  bool CompressSpace = false;
  bool RegularExpression = false;
  bool Prompt = false;
  bool Replace = false;
  bool ReplaceAll = false;
};

class TSyntaxFindDialog {
 public:
  TSyntaxFindDialog();
  ~TSyntaxFindDialog();
  TSyntaxFindDialog(const TSyntaxFindDialog&) = delete;
  TSyntaxFindDialog& operator=(const TSyntaxFindDialog&) = delete;

  // Nil once the window is gone.
  IForm* Form() const;
  // A component by name; nil when none.
  IControl* Control(std::string_view name) const;

  // What the editor sets before a run.
  void SetReplaceMode(bool replace);
  bool ReplaceMode() const;
  void SetFindText(std::string_view text);
  std::string FindText() const;
  std::string NewText() const;
  void SetSelectedScope(bool selected);
  // The earlier texts to find, newest first.
  std::vector<std::string> FindTexts() const;

  // Shows the dialog modally: 1 OK, kFindResultAll, 2 Cancel or closed.
  int32_t Execute();
  // The choices, for a run that ended with the result.
  SyntaxSearchOptions Options(int32_t result) const;

  // The enabling rules, as the dialog applies them itself.
  void ApplyOperationRule();
  void ApplyFindTextRule();
  void ApplyRegularExpressionRule();

 private:
  void Build();
  void Accept();
  bool IsChecked(std::string_view name) const;
  void Enable(std::string_view name, bool on);

  IForm* form_ = nullptr;
  ControlRef formRef_;
};

}  // namespace sulka
