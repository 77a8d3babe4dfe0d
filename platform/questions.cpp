/*
 * Turns the program's two kinds of yes/no question into a single message box each and maps the
 * button pressed back to plain booleans.
 */
#include "platform/questions.h"

#include "platform/ui.h"

namespace sulka {

bool AskYesNo(std::string_view text) {
  // A Czech title: the user sees it over the question.
  return Ui().MessageBox(text, "Dotaz", MsgKind::Confirmation, MsgButtons::YesNo) == MsgResult::Yes;
}

void TdotazF1::ShowModal() {
  Answer = false;
  ForAll = false;
  std::string text = Line1;
  for (const std::string* line : {&Line2, &Line3}) {
    text += '\n';
    text += *line;
  }
  const MsgResult r =
      Ui().MessageBox(text, Caption, MsgKind::Confirmation, ShowForAll ? MsgButtons::YesNoForAll : MsgButtons::YesNo);
  // Both fields come from one result: NoToAll leaves Answer false but sets ForAll.
  Answer = r == MsgResult::Yes || r == MsgResult::YesToAll;
  ForAll = r == MsgResult::YesToAll || r == MsgResult::NoToAll;
}

}  // namespace sulka
