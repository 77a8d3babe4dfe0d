#pragma once
// Reads back what an .xlsx file holds, independently of the writer: the zip
// container through zlib, then the sheet names, the cells of the first sheet
// with their shared strings, and the bold and bottom-border parts of each
// cell's style. Enough to check a written report cell by cell.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace sulka::testing {

struct XlsxCell {
  enum class Kind { Blank, Text, Number };
  Kind kind = Kind::Blank;
  std::string text;
  double number = 0;
  bool bold = false;
  // The style attribute of the bottom border ("thin", "medium" ...), empty for none.
  std::string bottom;
};

struct XlsxContent {
  std::vector<std::string> sheetNames;
  // The cells of the first sheet by (row, column), both 1-based.
  std::map<std::pair<int, int>, XlsxCell> cells;
};

// The members of a zip file by name; throws std::runtime_error on a damaged file.
std::map<std::string, std::string> ReadZipMembers(const std::string& path);
XlsxContent ReadXlsx(const std::string& path);

}  // namespace sulka::testing
