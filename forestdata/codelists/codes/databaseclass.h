#pragma once
// A database table or query shown to the object model as a container: its
// rows are the children, each handed out as a TVirtualElement whose
// properties are the row's columns. Rows are never materialised; one row
// element is reused while nobody holds it, and the cursor moves by the
// difference to the last position asked for, so a walk in order costs one
// step per row.
//
// The code-list holder builds these over its own tables. An object made by
// a script or read from an object file opens only tables of the code-list
// folder or of the folders the opened forest unit gave (SetOpenedUnitFolders):
// its names come from outside the program.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"

namespace sulka {

class Dataset;
class Table;
class Query;
class TDatabaseClass;

enum class TDSType : uint8_t { dstTable = 0, dstSQL = 1, dstSQLdef = 2, dstQBE = 3, dstText = 4 };
const EnumType& DSTypeEnum();

// The code-list folder beside the program, with a trailing "/"; another
// folder when one was set (tests set their own; empty returns to the
// program's).
std::string CodeListFolder();
void SetCodeListFolder(std::string_view folder);
// The folders of the forest unit now open; the unit sets them when it
// opens and clears them (an empty list) when it closes.
void SetOpenedUnitFolders(std::vector<std::string> folders);
const std::vector<std::string>& OpenedUnitFolders();
// Whether the file lies inside the code-list folder or an opened unit's
// folder (links and ".." followed first).
bool IsAllowedTableFile(std::string_view path);

// The N-th item (from 1) of a text whose items are separated by ";"; the
// part after the last ";" counts as an item; empty when there are fewer.
std::string ExtractListItem(std::string_view text, int n);

class TVirtualElement : public TOwnerElement {
  SULKA_CLASS(TVirtualElement, TOwnerElement)
 public:
  TVirtualElement() = default;

  TDatabaseClass* GetClass() const;
  void SetClass(TDatabaseClass* c);
  int32_t GetPropertyCount() const;
  int32_t GetSize() const override;
  // A column of its row when the class has one of that name, else the
  // element's own property; empty without a class.
  std::string GetPropertyText(std::string_view name) const override;

  std::string ElementAdress;

 private:
  ElementRef<TDatabaseClass> class_;
};

class TDatabaseClass : public TOwnerEntity {
  SULKA_CLASS(TDatabaseClass, TOwnerEntity)
 public:
  TDatabaseClass();

  std::string DataSourcePath;  // database name: a folder or a connection name
  std::string DataSource;      // table name (a full path allowed)
  std::string AdressField;     // key columns separated by ";"
  std::string NameField;
  TDSType DataSourceType = TDSType::dstTable;
  // The query text of the two SQL kinds; set by the program only.
  std::vector<std::string> SQL;

  // The program's own code-list objects: the names they hold now come from
  // the program, so that table may be opened wherever it lies. Names
  // written later (by a script) are checked again.
  void TrustSource() {
    trustedPath_ = DataSourcePath;
    trustedSource_ = DataSource;
    trusted_ = true;
  }

  // Creates and opens the source of the class's kind; false (after a beep)
  // when that fails or the source is refused. Every operation calls it.
  bool OpenSource();
  // The open dataset, nullptr before OpenSource succeeded.
  Dataset* GetDataset() const;

  int GetCount() const override;
  bool IsEmpty() const override;
  int32_t GetWholeSize() const;
  int32_t GetRecordSize() const;
  int32_t GetPropertyCount() const;
  bool HasField(std::string_view name) const;
  TElement* GetElement(int index) const override;
  TElement* FindElementByName(std::string_view name) const override;
  int IndexOf(const TElement* e) const override;
  // Rows are no children that could be freed.
  void FreeAll() override {}
  // The text of the column in the row with that address; empty without one.
  std::string GetFieldText(std::string_view fieldName, std::string_view address) const;

  int32_t GetDataSourceTypeOrd() const { return static_cast<int32_t>(DataSourceType); }
  void SetDataSourceTypeOrd(int32_t v);

 protected:
  ~TDatabaseClass() override;
  void Destroying() override;
  // The row's address built from the key columns of the current row.
  std::string CurrentAddress() const;
  TVirtualElement* HandOut(const std::string& address) const;

 private:
  bool OpenSourceImpl();
  bool CheckSourceAllowed() const;

  std::unique_ptr<Table> table_;
  std::unique_ptr<Query> query_;
  Dataset* dataset_ = nullptr;
  bool trusted_ = false;
  std::string trustedPath_, trustedSource_;
  mutable ElementRef<TVirtualElement> row_;
  mutable int lastIndex_ = 0;
};

// Over the ameliorating-species table: the row's species joined by "&" and
// its forest types joined by "&".
class TDatabaseMel_DrevClass : public TDatabaseClass {
  SULKA_CLASS(TDatabaseMel_DrevClass, TDatabaseClass)
 public:
  TDatabaseMel_DrevClass() = default;
  std::string GetDR_ZKR() const;
  std::string GetLT_SLT() const;
};

void RegisterDatabaseClassModule();

}  // namespace sulka
