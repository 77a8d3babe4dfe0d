#pragma once
// The register tree that ties every imported feature to its data set and its
// source number: register -> data set (block register) -> object type (one
// letter) -> source object (owner, at the index of its number) -> the
// features made from that object. Registered features answer the names they
// do not know themselves from their source object's attribute row.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/tools/tool.h"
#include "geometry/features.h"

namespace sulka {

class DbfTable;
class TObjectRegister;
class TBlockRegister;

// The numbers a register files: 1 .. 500000.
inline constexpr int32_t kMaxRegisteredNumber = 500000;

// One dBASE table: the rows in memory, a current row, read-only or not.
class TDatasetElement : public TOwnerEntity {
  SULKA_CLASS(TDatasetElement, TOwnerEntity)
 public:
  TDatasetElement();
  explicit TDatasetElement(RawInit r);
  ~TDatasetElement() override;

  // The physical record number of the current row (from 1); -1 when closed.
  int32_t GetRecNo();
  // Rows in the table; -1 when closed.
  int32_t GetRecordCount();
  const std::string& GetTableName() const { return tableName_; }
  void SetTableName(std::string_view name);
  void SetRecNo(int32_t rec);
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool ro) { readOnly_ = ro; }
  int32_t GetError() const { return error_; }
  void SetError(int32_t e) { error_ = e; }
  std::string GetLastMessage() const { return message_; }

  // Reads the table file; false (and Error set) when it cannot be read or
  // is damaged.
  bool Open();
  void Close();
  bool IsOpen() const { return table_ != nullptr; }
  DbfTable* Table() const { return table_.get(); }
  // Writes the table back whole; false (old file kept) when it cannot.
  bool Post();

 protected:
  void Destroying() override;

 private:
  std::unique_ptr<DbfTable> table_;
  std::string tableName_;
  std::string message_;
  int32_t recNo_ = 0;
  int32_t error_ = 0;
  bool readOnly_ = true;
};

class TRegister : public TRectEntity {
  SULKA_CLASS(TRegister, TRectEntity)
 public:
  TRegister() = default;
  // Nil for an empty name; the child of that name, case ignored.
  virtual TBlockRegister* FindBlockRegister(std::string_view name) const;
  // Found, or made through the catalogue from className and appended; nil
  // (nothing added) when the class gives no block register.
  virtual TBlockRegister* GetBlockRegister(std::string_view name, std::string_view className);
};

class TBlockRegister : public TRectEntity {
  SULKA_CLASS(TBlockRegister, TRectEntity)
 public:
  TBlockRegister() = default;
  // Files a feature under the letter of its geometry; anything that is no
  // feature is left alone.
  virtual void RegisterElement(TElement* element);
  // The same under the given number instead of the feature's own (an
  // exporter files what it wrote under the number it wrote it with).
  void RegisterElementAs(TElement* element, int32_t number);
  // The object register of the letter, made and appended when absent.
  virtual TObjectRegister* GetObjectRegister(char letter);
  // The first feature of source object Number, nil when there is none.
  virtual TElement* GetElement(char letter, int32_t number);
  // Frees the features of source object Number; the owner stays.
  virtual void FreeObjectElements(char letter, int32_t number);
  // The name as stored (empty when none was given), without a copy.
  std::string_view StoredName() const { return name_.view(); }

 protected:
  // The object register of the letter (the first child of that name, case
  // ignored); nil when there is none or that child is no object register.
  TObjectRegister* FindObjectRegister(char letter) const;
  void FileUnder(char letter, TGeometryElement* feature, int32_t number);
};

class TObjectOwner;
class TObjectRegister : public TRectEntity {
  SULKA_CLASS(TObjectRegister, TRectEntity)
 public:
  TObjectRegister() = default;
  std::string GetBlockName() const;
  virtual TDatasetElement* GetDBF() { return nullptr; }
  virtual TObjectOwner* CreateOwner();
  // The owner at Number; nil outside the list.
  TObjectOwner* OwnerAt(int32_t number) const;
  // Makes the missing owners up to Number (never past the last number a
  // register files), each with its room for features taken at once. A
  // reader that files a long run of numbers makes their owners together
  // instead of one beside every feature: a register the reader holds for
  // itself alone then goes, when the reader goes, as whole stretches of
  // memory that the next read fills in order, not as a gap beside every
  // feature of a layer still kept (a second read of a large file into the
  // gaps ran a third slower than the first).
  void MakeOwners(int32_t number);
  // Frees the owners from Number on that hold nothing, from the last one
  // back to the last that holds a feature: what MakeOwners made past the
  // numbers then filed.
  void FreeEmptyOwnersFrom(int32_t number);
};

class TObjectOwner : public TOwnerEntity {
  SULKA_CLASS(TObjectOwner, TOwnerEntity)
 public:
  TObjectOwner() = default;
  // Its index in the object register, which never compacts its list, so
  // the number is known without a search; -1 outside a register.
  int32_t GetNumber() const { return number_; }
  void SetNumber(int32_t n) { number_ = n; }
  // The room the first feature would make (see SetNextElement), made now.
  void MakeRoom() {
    if (children_.capacity() == 0) children_.reserve(3);
  }
  std::string GetPropertyText(std::string_view name) const override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  // The first feature makes room for three: the same smallest block of
  // memory as room for one, so the features a second read of the same
  // source (or a split) adds do not move the list.
  void SetNextElement(TElement* e) override;

 private:
  int32_t number_ = -1;
};

class TRegisteredGeometryElement : public TPropertyGeometryElement {
  SULKA_CLASS(TRegisteredGeometryElement, TPropertyGeometryElement)
 public:
  TRegisteredGeometryElement() = default;

  virtual TObjectRegister* GetObjectRegister() const;
  virtual TBlockRegister* GetBlockRegister() const;
  virtual TElement* GetMainElement() const;
  virtual int32_t GetOrigNo() const;
  virtual std::string GetBlockName() const;
  virtual bool HasDBProperty(std::string_view) const { return false; }
  virtual std::string GetDBProperty(std::string_view) const { return {}; }
  // False when the value did not reach the source row.
  virtual bool SetDBProperty(std::string_view, std::string_view) { return false; }
  virtual bool GotoDBRecord() const { return false; }
  virtual TElement* CreateCopy() const;

  bool GetIsDone() const { return isDone_; }
  void SetIsDone(bool v) { isDone_ = v; }
  TObjectOwner* GetObjectOwner() const;

  bool HasProperty(std::string_view name) const override;
  std::string GetPropertyText(std::string_view name) const override;
  void SetPropertyText(std::string_view name, std::string_view text) override;

 private:
  bool isDone_ = false;
};

// Finds the feature of a source object: Output := the feature of ObjectType
// (its first letter) and ObjectNo in the block register BlockName.
class TRegisterObjectSelector : public TTool {
  SULKA_CLASS(TRegisterObjectSelector, TTool)
 public:
  TRegisterObjectSelector() = default;
  std::string BlockName;
  int32_t ObjectNo = 0;
  std::string ObjectType;
  void DoIt() override;
};

// The type letter of a feature's geometry: B, T, L, P or X.
char GeometryLetter(const TElement* feature);
// The register of the object model, made and appended when create is set.
TRegister* FindObjectModelRegister(bool create);

void RegisterRegisterClasses();

}  // namespace sulka
