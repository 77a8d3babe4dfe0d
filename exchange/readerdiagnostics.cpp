#include "exchange/readerdiagnostics.h"

#include <fmt/format.h>

#include "core/elements/element.h"
#include "core/elements/message.h"
#include "platform/ui.h"

namespace sulka {

void ReaderDiagnostics::Begin(std::string source) {
  if (depth_++ > 0) return;
  source_ = std::move(source);
  runFirst_.clear();
  runCount_ = 0;
}

void ReaderDiagnostics::Damaged(const std::string& text) {
  ++total_;
  ++runCount_;
  if (keptTexts_.size() < kept_) keptTexts_.push_back(text);
  if (depth_ > 0 && runFirst_.size() < kListed) runFirst_.push_back(text);
  // The protocol is posted from the reader; a reader without an element
  // (a plain helper) keeps and counts only.
  if (from_) PostText(from_, MessageCode::ProtocolText, text);
}

std::string ReaderDiagnostics::RunReportText(const std::string& source, size_t count,
                                             const std::vector<std::string>& first) {
  std::string text = fmt::format("{}: počet chyb při čtení: {}", source, count);
  for (const std::string& line : first) text += "\n  " + line;
  if (count > first.size()) text += "\n  …";
  return text;
}

void ReaderDiagnostics::End() {
  if (depth_ == 0 || --depth_ > 0 || runCount_ == 0) return;
  Report(RunReportText(source_, runCount_, runFirst_), MsgKind::Warning);
}

ReaderRun::~ReaderRun() {
  try {
    d_.End();
  } catch (...) {
    // A destructor must not throw; the records are in the protocol already.
  }
}

}  // namespace sulka
