/*
 * Gathers what goes wrong during an export run and gives it out as one report. Add and Message
 * fill the log, Text turns it into lines, and Flush reports and empties it. The staged table
 * functions pass their work to the block writer's staged files and add a readable reason on
 * failure.
 */
#include "exchange/export/exportlog.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "platform/ui.h"

namespace sulka {

// The map sorts its keys, so order_ holds each kind once, in order of first arrival, for Text to
// follow. A seventh case of one kind gives count 7 with five examples, and Text ends them with
// "…".
void ExportLog::Add(const std::string& what, const std::string& example) {
  auto [it, added] = entries_.try_emplace(what);
  if (added) order_.push_back(what);
  ++it->second.count;
  if (it->second.examples.size() < kExamples) it->second.examples.push_back(example);
}

void ExportLog::Message(const std::string& text) {
  for (const std::string& m : messages_)
    if (m == text) return;
  messages_.push_back(text);
}

size_t ExportLog::Count(const std::string& what) const {
  auto it = entries_.find(what);
  return it == entries_.end() ? 0 : it->second.count;
}

std::string ExportLog::Text(const std::string& title) const {
  std::string text = title;
  for (const std::string& what : order_) {
    const Entry& e = entries_.at(what);
    text += fmt::format("\n{} – počet: {}", what, e.count);
    for (const std::string& ex : e.examples) text += "\n  " + ex;
    if (e.count > e.examples.size()) text += "\n  …";
  }
  for (size_t i = 0; i < messages_.size() && i < kMessages; ++i) text += "\n" + messages_[i];
  if (messages_.size() > kMessages) text += fmt::format("\n… a dalších hlášení: {}", messages_.size() - kMessages);
  return text;
}

// The text is built and the log emptied before Report runs, so anything logged while the report is
// shown stays for the next one.
void ExportLog::Flush(const std::string& title, bool failed) {
  if (Empty()) return;
  const std::string text = Text(title);
  Clear();
  Report(text, failed ? MsgKind::Error : MsgKind::Warning);
}

void ExportLog::Clear() {
  order_.clear();
  entries_.clear();
  messages_.clear();
}

// ---------------------------------------------------------------------------

std::string StagedTableName(const std::string& target) { return StagedFileName(target); }

void RemoveStagedTables(const std::vector<StagedTable>& tables) { RemoveStagedFiles(tables); }

bool ReplaceStagedTables(const std::vector<StagedTable>& tables, std::string& error) {
  size_t failed = 0;
  if (ReplaceStagedFiles(tables, failed)) return true;
  error = "Soubor " + tables[failed].target + " nelze nahradit novým";
  return false;
}

}  // namespace sulka
