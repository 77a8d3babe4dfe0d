#pragma once
// A database table as an element for scripts and model layers: a script sets
// its file name, opens it, walks its records and reads or writes the field
// values as named value elements.
//
// The table goes through the table engine (tables/), a Paradox (.DB) or
// dBASE (.DBF) table by the file's extension, whose posts reach the file at
// once. An element created while NoBde() is set reads dBASE tables through
// the plain dBASE file code instead (tables/dbase/dbffile.h): the table is
// read whole, and Post and EmptyTable write a complete new file that
// replaces the old one only when it is whole; Paradox tables cannot be read
// that way.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/filesystem.h"

namespace sulka {

class DbfTable;
class Table;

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

  // The way to the table is fixed here: the plain dBASE file code when
  // NoBde() is set now, else the table engine.
  TDBTableElement();
  explicit TDBTableElement(RawInit r);
  ~TDBTableElement() override;

  // Error 11 for an empty name, 12 for a missing file, 13 when the open
  // table cannot take another name; the element takes the file's name.
  void ReadFile(std::string_view name) override;
  bool UsesPlainDbf() const { return plain_; }

  TDBFieldsCollection* GetFields();
  bool GetActive() const;
  // True opens the table and fills the fields from the first record ("DB: "
  // and the reason reported, Error 1, when it cannot); false closes it.
  void SetActive(bool on);
  bool GetEOF() const;
  int32_t GetRecordCount() const;
  int32_t GetRecNo() const;
  // Moves to the record; the fields keep their values.
  void SetRecNo(int32_t rec);
  // True moves on; any value refreshes the fields from the current record.
  void SetNext(bool next);
  bool GetEdit() const;
  void SetEdit(bool on);
  // True appends an empty record and refreshes the fields.
  void SetAppend(bool on);
  bool GetEmptyTable() const;
  // True removes every record; false does nothing, so that one mistaken
  // assignment in a script cannot destroy a table.
  void SetEmptyTable(bool on);
  // The values of the fields into the current record.
  void SetStoreFields(bool);
  // Posts the current record.
  void SetPost(bool);

 protected:
  // Closes the table when the element is freed, not when its memory goes:
  // freed inside a message run, the memory waits for the outermost loop.
  void Destroying() override;

 private:
  enum class Kind { Integer, Boolean, Float, Text };
  // Asked once when the table opens (the engine's table kind looks at the
  // file), then kept.
  Kind KindOf(int field) const;
  void FillFields(bool create);
  void OpenPlain();
  void WritePlain();
  bool AppendPlainInPlace(const std::string& path) const;
  void SkipDeleted();
  int FieldCount() const;

  bool plain_ = false;
  std::unique_ptr<Table> table_;
  std::unique_ptr<DbfTable> dbf_;
  ElementRef<TDBFieldsCollection> fields_;
  std::vector<Kind> kinds_;
  // The plain table's physical record, and whether it is being edited.
  int32_t recNo_ = 0;
  bool edit_ = false;
  // The plain table's records the file holds as they are in memory; a
  // record among them changed since makes the next post write the table
  // whole.
  int32_t savedRows_ = 0;
  bool wholeWrite_ = false;
  // The plain table's file as resolved when it opened, and the descriptor
  // its posts write through, kept open while it is the file at that path.
  std::string plainPath_;
  struct PlainFile {
    int fd = -1;
    uint64_t dev = 0, ino = 0;
    PlainFile() = default;
    PlainFile(const PlainFile&) = delete;
    PlainFile& operator=(const PlainFile&) = delete;
    ~PlainFile() { Close(); }
    void Close();
  };
  mutable PlainFile plainFile_;
};

void RegisterDBTableClasses();

}  // namespace sulka
