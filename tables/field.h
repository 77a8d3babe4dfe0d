#pragma once
// One column of an open dataset, reading and writing the current row.
//
// Conversions: a text field read as a number converts its text (a text that
// is no number raises); a number read as text is written with the decimal
// separator of the process; a date reads and writes as "d.m.yyyy" (and takes
// "yyyy-mm-dd" too); a Boolean as "True"/"False" (and takes "ANO", "A",
// "T", "Y", "1" for true). A null field reads as "", 0, false or a zero date.
// Writing needs the dataset in edit or insert state; a value that does not
// fit the field raises EFieldValueError and leaves the row unchanged.

#include <cstdint>
#include <string>
#include <string_view>

#include "tables/fielddefs.h"
#include "tables/value.h"

namespace sulka {

class Dataset;

class Field {
 public:
  Field(Dataset* owner, int index) : owner_(owner), index_(index) {}
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  const std::string& FieldName() const;
  FieldType DataType() const;
  int Size() const;
  int Index() const { return index_; }
  const FieldDef& Def() const;
  Dataset* Owner() const { return owner_; }

  bool IsNull() const;
  const TableValue& Value() const;
  std::string AsString() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  bool AsBoolean() const;
  TableDate AsDate() const;

  void SetValue(const TableValue& value);
  void SetAsString(std::string_view text);
  void SetAsInteger(int64_t value);
  void SetAsFloat(double value);
  void SetAsBoolean(bool value);
  void SetAsDate(TableDate value);
  void Clear();

 private:
  Dataset* owner_;
  int index_;
};

}  // namespace sulka
