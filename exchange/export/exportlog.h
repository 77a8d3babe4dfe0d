#pragma once
// What one export run has to tell: features that failed, source rows not
// found, values their column cannot hold, messages of damaged templates and
// tables. Each kind is counted with its first examples, each message kept
// once, and the run ends with one report instead of a box per feature.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "exchange/block/blockwriter.h"

namespace sulka {

class ExportLog {
 public:
  static constexpr size_t kExamples = 5;
  static constexpr size_t kMessages = 10;

  // One more case of `what`; its first examples are listed.
  void Add(const std::string& what, const std::string& example);
  // A message (a damaged file, a table that cannot be made): kept once,
  // however often it comes.
  void Message(const std::string& text);
  size_t Count(const std::string& what) const;
  size_t MessageCount() const { return messages_.size(); }
  bool Empty() const { return order_.empty() && messages_.empty(); }
  // The report: the title, each kind with its count and examples, then the
  // messages.
  std::string Text(const std::string& title) const;
  // Reports the text when anything was logged, and empties: a warning, or
  // an error for a run that failed (so a batch run ends non-zero).
  void Flush(const std::string& title, bool failed = false);
  void Clear();

 private:
  struct Entry {
    size_t count = 0;
    std::vector<std::string> examples;
  };
  std::vector<std::string> order_;
  std::map<std::string, Entry> entries_;
  std::vector<std::string> messages_;
};

// What the log counts; the texts head the report's sections.
inline constexpr const char* kExportFailed = "Chyba exportu objektu";
inline constexpr const char* kRowNotFound = "Není nalezen záznam c.";
inline constexpr const char* kValueLeftOut = "Hodnota se nevejde do sloupce, vynechána";
inline constexpr const char* kNoTable = "Objekt bez řádku atributů (tabulku nelze založit)";
inline constexpr const char* kNoTableName = "Objekt bez řádku atributů (typ nebo druh nedává jméno tabulky)";
inline constexpr const char* kNameRefused = "Jméno z převodního skriptu nelze zapsat do objektu";

// Tables of one run written beside their targets and put in their places
// together once the run has finished: until then every target stays as it
// was, and a failure on the way leaves them all as they were.
using StagedTable = StagedFile;

// Where the run writes the table that replaces target: beside it, with the
// same file name before the first point (the table's short name).
std::string StagedTableName(const std::string& target);

// Puts every staged file in place of its target. When one cannot be put,
// the targets replaced before it get their old files back and the staged
// files are removed; false with the reason in error.
bool ReplaceStagedTables(const std::vector<StagedTable>& tables, std::string& error);
// Removes the staged files (a run that did not finish).
void RemoveStagedTables(const std::vector<StagedTable>& tables);

}  // namespace sulka
