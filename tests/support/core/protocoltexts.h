#pragma once
// The protocol window's lines (messages of code ProtocolText) as a test
// sees them: install KeepProtocolText as the message router, clear
// ProtocolTexts, let the posted messages run and read the lines.

#include <string>
#include <vector>

#include "core/elements/message.h"
#include "core/elements/messagecodes.h"

namespace sulka::testing {

inline std::vector<std::string>& ProtocolTexts() {
  static std::vector<std::string> texts;
  return texts;
}
// Keeps the text of a protocol message; every message still goes its way.
inline bool KeepProtocolText(TFenraMessage* msg) {
  if (auto* t = dynamic_cast<TFenraTextMessage*>(msg); t && msg->Message == MessageCode::ProtocolText)
    ProtocolTexts().push_back(t->Text);
  return false;
}

}  // namespace sulka::testing
