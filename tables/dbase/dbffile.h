#pragma once
// dBASE tables of our own: the attribute tables beside blocks and the
// tables the exports create. They are written in the dBASE III layout (field
// names of at most 10 characters) unless a name is longer: then the table is
// written at level 7, whose descriptors hold names of up to 31 characters.
// Both layouts are read. A table is read whole into memory, rows are
// changed in memory, and saving writes a complete new file beside the old
// one that replaces it only when it is whole, so a failed save never leaves
// a half-written row or table behind. (The engine's store writes a posted
// row into the file in place; see dbfstore.cpp.)
//
// Field types: C character, N numeric, L logical, D date (YYYYMMDD; eight
// zeros, as some writers leave a date without a value, read as empty). The
// binary number fields of level 7 read as text too: I and + as the integer,
// O as the number, @ as "2026-12-16 08:05:00" (".250" added for
// milliseconds); a table whose binary field has another width than its type
// is refused as damaged. Other types found in a file are read as plain text
// and written back unchanged.
// Texts are UTF-8 in memory; on disk code page 1250 unless the table is told
// otherwise (shapefile tables name theirs in a .cpg file beside them). Field
// names are such texts too, their lengths counted in the table's code page.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/codepage.h"

namespace sulka {

// How the texts of a table are stored on disk: a one-byte code page or UTF-8.
struct DbfTextEncoding {
  bool Utf8 = false;
  CodePage Page = CodePage::Win1250;
  bool operator==(const DbfTextEncoding&) const = default;
};

// The encoding a code-page name stands for, as .cpg files and options write
// it ("1250", "CP1250", "windows-1250", "88592", "ISO-8859-2", "852",
// "UTF-8" ...; case and blanks ignored); false for a name we cannot read.
bool ParseCodePageName(std::string_view name, DbfTextEncoding& encoding);
// The name a .cpg file gives that encoding ("1250", "88592", "852", "895",
// "UTF-8"), one ParseCodePageName and other programs read.
std::string CodePageName(const DbfTextEncoding& encoding);
// The encoding the .cpg file beside a table names; code page 1250 without
// one or for a name we cannot read.
DbfTextEncoding DbfEncodingBeside(const std::string& path);

struct DbfField {
  std::string Name;  // in UTF-8; stored in the table's code page, 10 bytes in the dBASE III layout, 31 at level 7
  char Type = 'C';
  uint8_t Width = 0;
  uint8_t Decimals = 0;
  bool operator==(const DbfField&) const = default;
};

class DbfTable {
 public:
  DbfTable() = default;

  // Reads the file; false with a message naming the file when it cannot be
  // read or is damaged (header and record counts that do not fit the file).
  // A table of the engine open on the file writes its posted rows first.
  bool Load(const std::string& path, std::string& error);
  // Whether the file reads as a table (Load gives the same answer and
  // message) without reading its rows: the header and the rows it counts
  // are there.
  static bool Check(const std::string& path, std::string& error);
  // Field descriptors only, the names in the code page the .cpg file beside
  // the table names; answers the fields read (none for a file that cannot
  // be read).
  static std::vector<DbfField> ReadFields(const std::string& path);
  // The same; false when the file cannot be read or is too short for a
  // table header.
  static bool ReadFields(const std::string& path, std::vector<DbfField>& fields);
  // Writes the whole table; raises Exception when it cannot (a name longer
  // than 31 characters, a header or row too long for the file). The old file
  // is replaced only by a complete new one. A table read at level 7 or with a
  // name longer than 10 characters is written at level 7.
  void Save(const std::string& path) const;
  // A new empty table with these fields, written the same way. Raises
  // Exception for fields the format cannot hold (a name longer than 10
  // characters among them); that message says what is wrong with them and
  // leaves naming the table to the caller.
  static void Create(const std::string& path, const std::vector<DbfField>& fields);

  // Whether the table was read from a level-7 file; such a table is written
  // back at level 7 even when its names would fit the older layout.
  bool Level7() const { return level7_; }
  // Whether these fields need the level-7 layout: a name longer than 10
  // bytes in the encoding.
  static bool NeedsLevel7(const std::vector<DbfField>& fields, const DbfTextEncoding& encoding = {});

  // The field names read are decoded anew in the encoding given after Load.
  void SetTextEncoding(DbfTextEncoding encoding);
  const DbfTextEncoding& TextEncoding() const { return encoding_; }

  void SetFields(std::vector<DbfField> fields);
  const std::vector<DbfField>& Fields() const { return fields_; }
  // Index of the field of that name (case ignored), -1 when none.
  int FieldIndex(std::string_view name) const;
  bool HasField(std::string_view name) const { return FieldIndex(name) >= 0; }

  // Rows are numbered from 1 as the physical record numbers of dBASE.
  int RecordCount() const { return static_cast<int>(rows_.size() / recordLength_); }
  bool IsDeleted(int rec) const;
  // The field's text, blanks trimmed, in UTF-8; empty outside the table.
  std::string GetText(int rec, int field) const;
  // Formats the value for the field's type; false (row unchanged) when it
  // does not fit: a number too wide, a text that is no number or date.
  bool SetText(int rec, int field, std::string_view value);
  // Appends an empty row and answers its number.
  int AppendRecord();
  // Removes the last row (one just appended that could not be filled).
  void RemoveLastRecord();
  // A row's bytes as stored, to put a row back after a failed change.
  std::string RawRecord(int rec) const;
  void SetRawRecord(int rec, std::string raw);
  // The deletion mark of a row (the row keeps its number).
  void SetDeleted(int rec, bool deleted);
  void RemoveAllRecords();

  // The bytes of one row (deletion mark first).
  std::string_view RowBytes(int rec) const {
    return std::string_view(rows_).substr(size_t(rec - 1) * recordLength_, recordLength_);
  }
  size_t RecordLength() const { return recordLength_; }
  // Where the rows begin in the file last read or saved (0 for neither).
  size_t HeaderLength() const { return headerLength_; }

 private:
  std::vector<DbfField> fields_;
  std::vector<size_t> offsets_;  // of each field inside a row
  size_t recordLength_ = 1;
  // Every row, one after another as the file lays them out: one block for
  // the table instead of a string for each row (a row wider than a string
  // holds inline was a heap block of its own, and a table of 400,000 short
  // rows weighed three times its file).
  std::string rows_;
  mutable size_t headerLength_ = 0;
  DbfTextEncoding encoding_;
  // The names' bytes as the file read held them, written back as they were
  // while a name is unchanged.
  std::vector<std::string> storedNames_;
  std::string StoredName(size_t field) const;
  bool level7_ = false;
};

// The local SQL column type of a field: "char(10)", "decimal(12,2)",
// "boolean", "date"; empty for other letters.
std::string FieldSqlType(const DbfField& field);

// The fields of a structure template text (.CRT): one field a line, the name,
// the type letter (C, N, L, D in either case), the width and the decimals.
// Empty lines and lines beginning with "(", ";" or "{" are comments. A line
// with an empty name or a bad type adds the message of its line (counted
// from 1) to errors and is skipped. fileName names the template in them.
std::vector<DbfField> ParseCrtText(std::string_view text, std::string_view fileName,
                                   std::vector<std::string>& errors);

}  // namespace sulka
