#pragma once
// Whole table files, for code that restructures a table by writing it anew
// (columns added, texts widened) instead of row by row: the layout and rows
// of a Paradox file as they are, and a complete new file written from them.
//
// The password of an encrypted table stays inside the engine: content read
// from such a table (through a registered password) is written encrypted
// with the same password, and no message names it.

#include <string>
#include <vector>

#include "tables/fielddefs.h"
#include "tables/value.h"

namespace sulka {

class TableFileContent {
 public:
  FieldDefs Defs;
  int KeyFields = 0;     // the first KeyFields fields form the primary key
  int CodePage = 1250;   // 1250 or 852
  std::vector<std::vector<TableValue>> Rows;  // in file order
  bool Encrypted() const { return !password_.empty(); }

 private:
  std::string password_;
  friend TableFileContent ReadTableFile(const std::string& path);
  friend void WriteTableFile(const std::string& path, const TableFileContent& content);
};

// The layout of a Paradox table file as its header gives it, without
// reading the rows. Raises EDatabaseError for a file that is no table.
struct TableFileLayout {
  FieldDefs Defs;
  int KeyFields = 0;
  int RecordCount = 0;
};
TableFileLayout ReadTableLayout(const std::string& path);

// Reads a Paradox table file whole. Raises EDatabaseError when it cannot
// (a damaged file, an encrypted one without its password registered).
TableFileContent ReadTableFile(const std::string& path);
// Writes the content as a complete Paradox file at path: written beside it
// under another name and renamed over it, so path is either the old file or
// the whole new one. A keyed table's rows go in key order and its primary
// index (.PX) is written beside it; a keyless one loses an old .PX. Raises EDatabaseError (EFieldValueError for a text
// longer than its field), leaving path as it was.
void WriteTableFile(const std::string& path, const TableFileContent& content);
// True while a table object of this process has the file open.
bool IsTableFileOpen(const std::string& path);
// Tells the engine that the file was replaced behind its back: table
// objects that still hold its rows read them again.
void TableFileReplaced(const std::string& path);

}  // namespace sulka
