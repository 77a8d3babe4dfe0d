#pragma once
// The two question dialogs of the program, asked through the user-interface
// services: a plain yes/no question, and the question that repeats for many
// items and can be answered once for all of them.

#include <string>
#include <string_view>

namespace sulka {

// True when the user answered yes.
bool AskYesNo(std::string_view text);

// Three lines of text; yes and no, and, when the caller shows them, yes to
// all and no to all.
class TdotazF1 {
 public:
  std::string Caption;
  std::string Line1;
  std::string Line2;
  std::string Line3;
  bool ShowForAll = false;

  // Asks; both answers start false.
  void ShowModal();
  bool Answer = false;
  bool ForAll = false;
};

}  // namespace sulka
