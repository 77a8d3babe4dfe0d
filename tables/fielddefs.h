#pragma once
// Field definitions: what a table's columns are, as read from a file and as
// given to create one. Shared by every back end.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sulka {

enum class FieldType : uint8_t {
  Unknown,
  String,    // fixed-size text; Size is its length in bytes on disk
  SmallInt,  // 16-bit integer
  Integer,   // 32-bit integer
  AutoInc,   // 32-bit integer the table numbers itself
  Float,     // double (dBASE N: Size is the width, Decimals the decimals)
  Currency,  // double kept as money
  Boolean,
  Date,
  Time,      // milliseconds since midnight
  DateTime,
  Memo,      // text without a length limit of its own
  Blob,      // bytes
  Bcd,       // decimal number kept as a double
};

// The name of a type as messages show it ("String", "Integer" ...).
std::string_view FieldTypeName(FieldType type);

struct FieldDef {
  std::string Name;
  FieldType Type = FieldType::String;
  int Size = 0;      // text length; width of a dBASE number
  int Decimals = 0;  // dBASE numbers
  bool Required = false;
  bool operator==(const FieldDef&) const = default;
};

using FieldDefs = std::vector<FieldDef>;

// Index of the field of that name, case ignored; -1 when none.
int FindFieldDef(const FieldDefs& defs, std::string_view name);

// Splits an index or key field list "Vazba;N_Druh_vykonu;ID" at ';'
// (blanks around names dropped, empty names skipped).
std::vector<std::string> SplitFieldList(std::string_view list);

}  // namespace sulka
