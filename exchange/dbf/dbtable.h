#pragma once
// A dBASE table as an element for scripts and model layers: a script sets
// its file name, opens it, walks its records and reads or writes the field
// values as named value elements. Tables are read whole into memory; Post
// and EmptyTable write the file (a new file replaces the old one only when
// it is whole). Paradox tables (.DB) are not read.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/files/filesystem.h"

namespace sulka {

class DbfTable;

// The value elements of a table's fields, one per field in field order;
// always named "FIELDS".
class TDBFieldsCollection : public TOwnerEntity {
  SULKA_CLASS(TDBFieldsCollection, TOwnerEntity)
 public:
  TDBFieldsCollection() = default;
  std::string GetName() const override { return "FIELDS"; }
  void SetName(std::string_view) override {}
  bool IsNameStored() const override { return false; }
};

class TDBTableElement : public TFileBasedEntity {
  SULKA_CLASS(TDBTableElement, TFileBasedEntity)
 public:
  static constexpr int32_t kNotOpened = 1;

  TDBTableElement();
  explicit TDBTableElement(RawInit r);
  ~TDBTableElement() override;

  // Error 11 for an empty name, 12 for a missing file; the element takes
  // the file's name.
  void SetFileName(std::string_view name) override;

  TDBFieldsCollection* GetFields();
  bool GetActive() const;
  // True reads the table and fills the fields from the first record
  // ("DB: " and the reason reported, Error 1, when it cannot); false
  // closes it.
  void SetActive(bool on);
  bool GetEOF() const;
  int32_t GetRecordCount() const;
  int32_t GetRecNo() const { return recNo_; }
  void SetRecNo(int32_t rec);
  // True moves on; any value refreshes the fields from the current record.
  void SetNext(bool next);
  bool GetEdit() const { return edit_; }
  void SetEdit(bool on);
  void SetAppend(bool on);
  bool GetEmptyTable() const;
  // Removes every record and writes the table.
  void SetEmptyTable(bool);
  // The values of the fields into the current record.
  void SetStoreFields(bool);
  // Writes the table.
  void SetPost(bool);

 private:
  void FillFields(bool create);
  void SkipDeleted();
  std::unique_ptr<DbfTable> table_;
  ElementRef<TDBFieldsCollection> fields_;
  int32_t recNo_ = 0;
  bool edit_ = false;
};

void RegisterDBTableClasses();

}  // namespace sulka
