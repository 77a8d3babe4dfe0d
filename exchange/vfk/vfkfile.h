#pragma once
// The exchange file of the Czech cadastral registry (VFK): a text file of
// records, one a line, fields separated by ";". "&H" records are the header
// (among them the code page, &HCODEPAGE;"WE8ISO8859P2" or "EE8MSWIN1250"),
// "&B" records name a block's columns ("ID N30" is the column ID, a number
// of up to 30 digits), "&D" records are a block's data rows and "&K" ends
// the file. Texts are quoted; a quoted field may hold ";" and a doubled
// quote. A line ending in "¤" goes on in the next line.
//
// The file is read one record at a time and only that record is held, with
// the column lists of the blocks defined so far: a file of a hundred
// megabytes goes through a few kilobytes of memory. Every text is turned
// into UTF-8 here, once, from the file's code page.
//
// Damaged records (wrong quoting, a record longer than any registry row, a
// data row of a block not yet defined) go to the caller's diagnostics with
// the file and the line, and are skipped. So does the end of a file cut
// short: a last line without its line end (a row cut in its middle), a
// continued line whose continuation never comes, or a file without the "&K"
// that ends every registry file.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/codepage.h"

namespace sulka {

class ReaderDiagnostics;

struct VfkField {
  std::string value;  // UTF-8, quotes removed
  bool quoted = false;
};

struct VfkRecord {
  enum class Kind { Header, Definition, Data, End, Other };
  Kind kind = Kind::Other;
  // The name after "&H", "&B" or "&D": "PAR" of "&DPAR".
  std::string block;
  // The fields after the first.
  std::vector<VfkField> fields;
  // The number of the record's first line in the file, from 1.
  int64_t line = 0;
};

class VfkFile {
 public:
  // Longer records are damaged: the longest registry rows (owners with
  // their addresses) are a few hundred bytes.
  static constexpr size_t kMaxRecordBytes = 64 * 1024;

  // Opens the file; a file that cannot be opened throws with a Czech text
  // naming it. `diagnostics` may be nil (nothing is reported then).
  VfkFile(std::string path, ReaderDiagnostics* diagnostics);
  ~VfkFile();
  VfkFile(const VfkFile&) = delete;
  VfkFile& operator=(const VfkFile&) = delete;

  // The next record of kind Header, Definition, Data or End; false at the
  // end of the file. Lines that are no records and damaged records are
  // passed over.
  bool Next(VfkRecord& record);
  // The file ended before its "&K" or inside a line (known once Next has
  // answered false).
  bool CutShort() const { return cutShort_; }

  // Bytes read so far and the file's size, for progress.
  uint64_t Position() const { return position_; }
  uint64_t Size() const { return size_; }
  CodePage GetCodePage() const { return codePage_; }
  const std::string& Path() const { return path_; }

  // The fields of one record's text (its first field included), converted
  // from the code page; false when its quoting is wrong.
  static bool SplitFields(std::string_view text, CodePage page, std::vector<VfkField>& fields);

 private:
  // The next physical line without its end; false at the end of the file.
  // A line longer than the record limit is read to its end and comes back
  // cut, with `tooLong` set. `lineEnded_` tells whether it had its line end.
  bool ReadLine(std::string& line, bool& tooLong);
  // At the end of the file: a file cut short is reported once.
  void EndOfFile();
  void Damaged(int64_t line, const std::string& what);
  void TakeCodePage(const VfkRecord& record);

  std::string path_;
  ReaderDiagnostics* diagnostics_;
  std::FILE* file_ = nullptr;
  std::unique_ptr<char[]> buffer_;
  size_t bufferUsed_ = 0, bufferAt_ = 0;
  uint64_t position_ = 0, size_ = 0;
  int64_t lineNumber_ = 0;
  bool lineEnded_ = false;
  bool endSeen_ = false;    // the "&K" record
  bool endTold_ = false;    // the end of the file looked at
  bool cutShort_ = false;
  CodePage codePage_ = CodePage::Iso88592;
  std::string text_, line_;
};

// The column lists of the blocks a file has defined, and the fields of a
// data row found by column name.
class VfkBlocks {
 public:
  explicit VfkBlocks(ReaderDiagnostics* diagnostics = nullptr) : diagnostics_(diagnostics) {}

  // A block definition (or a header record naming columns, as &HKATUZE
  // does): the column names are the fields up to their first blank. It
  // replaces an earlier definition of the block.
  void Define(const VfkRecord& record);
  bool Defined(std::string_view block) const { return columns_.count(std::string(block)) > 0; }
  const std::vector<std::string>* Columns(std::string_view block) const;

  // A data row taken as the current row of its block; false, and reported
  // once per block, when the block has not been defined before it.
  // Columns the row is short of read as empty; fields beyond the columns
  // are dropped.
  bool Take(const VfkRecord& record, const std::string& source);
  // The same, taking the record's fields over instead of copying them; the
  // record is left with the strings of the row before, for the file to
  // write the next record into.
  bool TakeOver(VfkRecord& record, const std::string& source);

  // The position of a column in the block's list, -1 when it has none: a
  // reader resolves its columns once a definition and reads each row's
  // fields by position (the *At functions, which read -1 as a missing
  // column).
  int ColumnIndex(std::string_view block, std::string_view column) const;
  const std::string& ValueAt(int index) const;
  const std::string& TextAt(int index) const;
  bool QuotedAt(int index) const;
  int32_t IntAt(int index) const;
  double NumberAt(int index) const;
  // The fields of the current row, one a column.
  const std::vector<VfkField>& Row() const { return row_; }

  // The current row's fields by column name (empty when the column is not
  // defined). Text: the value of a quoted field, else empty. Value: the
  // field as written, quotes removed. Int and Number: the field as a
  // number, 0 when it is none.
  std::string Text(std::string_view column) const;
  const std::string& Value(std::string_view column) const;
  bool Quoted(std::string_view column) const;
  int32_t Int(std::string_view column) const;
  double Number(std::string_view column) const;
  int64_t Line() const { return line_; }

 private:
  const VfkField* Field(std::string_view column) const;
  const VfkField* FieldAt(int index) const;
  const std::vector<std::string>* Find(const std::string& block);

  ReaderDiagnostics* diagnostics_;
  std::unordered_map<std::string, std::vector<std::string>> columns_;
  std::unordered_map<std::string, bool> undefinedReported_;
  // The block the last row named: rows come in runs of one block.
  std::string lastBlock_;
  const std::vector<std::string>* lastColumns_ = nullptr;
  const std::vector<std::string>* current_ = nullptr;
  std::vector<VfkField> row_;
  int64_t line_ = 0;
};

}  // namespace sulka
