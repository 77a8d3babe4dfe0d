#include "exchange/export/exportlog.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "platform/ui.h"

namespace sulka {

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

void ExportLog::Flush(const std::string& title) {
  if (Empty()) return;
  const std::string text = Text(title);
  Clear();
  Report(text, MsgKind::Warning);
}

void ExportLog::Clear() {
  order_.clear();
  entries_.clear();
  messages_.clear();
}

// ---------------------------------------------------------------------------

std::string StagedTableName(const std::string& target) {
  return fmt::format("{}.{}.nova", target, static_cast<long>(::getpid()));
}

namespace {
std::string OldName(const std::string& target) {
  return fmt::format("{}.{}.puvodni", target, static_cast<long>(::getpid()));
}
}  // namespace

void RemoveStagedTables(const std::vector<StagedTable>& tables) {
  std::error_code ec;
  for (const StagedTable& t : tables) std::filesystem::remove(ResolvePath(t.staged), ec);
}

bool ReplaceStagedTables(const std::vector<StagedTable>& tables, std::string& error) {
  namespace fs = std::filesystem;
  struct Done {
    std::string target, old;
  };
  std::vector<Done> done;
  std::error_code ec;
  size_t i = 0;
  for (; i < tables.size(); ++i) {
    const std::string target = ResolvePath(tables[i].target);
    const std::string staged = ResolvePath(tables[i].staged);
    std::string old;
    // The old table goes aside first, so that it can come back should a
    // later table fail.
    if (fs::exists(fs::symlink_status(target, ec))) {
      old = OldName(target);
      fs::rename(target, old, ec);
      if (ec) break;
    }
    fs::rename(staged, target, ec);
    if (ec) {
      std::error_code ignored;
      if (!old.empty()) fs::rename(old, target, ignored);
      break;
    }
    done.push_back({target, old});
  }
  if (i == tables.size()) {
    for (const Done& d : done)
      if (!d.old.empty()) fs::remove(d.old, ec);
    return true;
  }
  error = "Tabulku " + tables[i].target + " nelze nahradit novou";
  std::error_code ignored;
  for (auto it = done.rbegin(); it != done.rend(); ++it) {
    if (it->old.empty())
      fs::remove(it->target, ignored);
    else
      fs::rename(it->old, it->target, ignored);
  }
  RemoveStagedTables(tables);
  return false;
}

}  // namespace sulka
