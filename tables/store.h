#pragma once
// Inside the engine: the rows of one open table file (or query result),
// shared by every dataset that shows them, and the back end that writes
// them. Not for callers outside tables/.

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tables/fielddefs.h"
#include "tables/table.h"
#include "tables/value.h"

namespace sulka {

class Database;
struct DatasetImpl;

// Grows with every change that can alter which row a dataset shows: a move,
// an edit state, a row added, changed or removed, a range, an index, a
// master link, a table opened or closed. A dataset that placed its view at
// the current value needs no second look, so reading the fields of a row
// costs nothing per master up its chain. Each change is also stamped on
// the datasets it concerns (DatasetImpl::Touch, TableStore::TouchViews): a
// view looks again only when it or a master up its chain changed, so a
// look-up table moved or a detail written leaves the other views placed.
inline std::atomic<uint64_t> tableViewEpoch{1};
inline uint64_t TableViewEpoch() { return tableViewEpoch.load(std::memory_order_relaxed); }
// Moves the epoch; answers the new value, which stamps the change.
inline uint64_t TouchTableViews() { return tableViewEpoch.fetch_add(1, std::memory_order_relaxed) + 1; }

struct TableRow {
  int64_t Id = 0;
  uint32_t Pos = 0;  // place in the file's order, from 0
  bool Deleted = false;
  std::vector<TableValue> Values;
};

class TableStore : public std::enable_shared_from_this<TableStore> {
 public:
  virtual ~TableStore();

  std::string Path;  // the file, or the SQL table's name
  std::string Name;  // for messages
  TableKind Kind = TableKind::Unknown;
  FieldDefs Defs;
  std::vector<int> PrimaryKey;  // field indices
  std::vector<std::unique_ptr<TableRow>> Rows;  // file order
  Database* Db = nullptr;   // for transactions; may be null
  bool ReadOnly = false;
  // Paradox: the password the file is encrypted with (empty for none) and
  // its code page.
  std::string Password;
  int CodePageNumber = 1250;
  int OpenCount = 0;
  bool ExclusiveUse = false;

  // Rows added or removed: every view rebuilds.
  uint64_t LayoutVersion = 1;
  // Per field: a value of that field changed in some row (counted for the
  // fields some sorted rows are ordered by).
  std::vector<uint64_t> FieldVersion;
  // Any of the above changed.
  uint64_t ChangeCount = 0;
  // Rows went (removed, marked deleted, or all read again): a dataset's
  // pointer to a row it remembered may no longer be followed.
  uint64_t RowsGone = 0;
  // Unique among the stores of the process, so that an index kept over one
  // store is never taken for another that took its place in memory.
  const uint64_t Serial = NextSerial();
  static uint64_t NextSerial();

  // Back-end writes of one row. A back end may only note the change and
  // write it at Flush (Paradox and dBASE do; SQL writes at once).
  virtual void WriteInsert(TableRow& row) = 0;  // row already appended to Rows
  virtual void WriteUpdate(TableRow& row) = 0;
  virtual void WriteDelete(TableRow& row) = 0;  // before it leaves Rows
  virtual void WriteEmpty() = 0;
  // A delete or an emptying is done with the rows: a back end that writes
  // at once writes it now.
  virtual void WriteDone() {}
  // Puts every noted change in the file; raises, the file left whole (the
  // old table or the new one), when it cannot.
  virtual void Flush() {}
  // Reads the rows again from the file (after a rollback or local SQL);
  // changes not yet flushed are dropped.
  virtual void Reload() = 0;
  // Tells a transaction of the table's database the file is about to change.
  void NoteBeforeWrite();

  // A transaction's hold on the store's file, for back ends that can undo
  // their own writes (cheaper than a copy of the whole file): begun before
  // the transaction's first write (changes noted earlier are flushed
  // first), and ended by Commit (everything flushed) or Rollback (file and
  // rows as they were when it began). BeginSavepoint answers false when the
  // back end cannot; the transaction then keeps a copy of the file.
  virtual bool BeginSavepoint() { return false; }
  virtual bool InSavepoint() const { return false; }
  virtual void CommitSavepoint() {}
  virtual void RollbackSavepoint() {}
  // Someone else is about to replace the file inside the transaction: the
  // savepoint keeps the file's content from before the transaction whole.
  virtual void KeepSavepointWhole() {}
  // Checks that a value fits the field; raises EFieldValueError.
  virtual void CheckValue(int field, const TableValue& value) const;

  // --- Shared row bookkeeping ---
  TableRow& AddRow(std::vector<TableValue> values);
  void RemoveRow(TableRow* row);
  void ClearRows();
  void BumpAll();
  // The rows from first on took new places in the file's order, their
  // values unchanged: the sorted rows of each view up to date stay, only
  // rows of equal keys put in the new file order, so that a table whose
  // appended rows go into key order at a flush is not sorted whole again.
  void RowsReordered(size_t first);
  // The row a post is writing while the views still hold it at the place of
  // its old values: their sorted rows cannot be searched for it until the
  // post has placed it, so a reorder meanwhile leaves them to sort again.
  const TableRow* Unplaced = nullptr;
  // After a change of the rows: the views over them (and their details)
  // look again.
  void TouchViews();
  // Before a row goes or its values are replaced (nullptr: every row): an
  // edit still reading it takes its values first.
  void SettleEdits(const TableRow* row);
  int64_t NextId = 1;

  // The open datasets over these rows: a row posted through one of them is
  // put in place in the sorted rows of each that is up to date, so that a
  // table written row by row is never sorted again as a whole.
  std::vector<DatasetImpl*> Views;
  // Sorted rows closed tables left, kept up to date the same way.
  struct ParkedDelete {
    void operator()(DatasetImpl* p) const;
  };
  std::vector<std::unique_ptr<DatasetImpl, ParkedDelete>> Parked;
  // Room for the views a post finds up to date, and for the fields their
  // rows are ordered by, kept between posts.
  std::vector<DatasetImpl*> CurrentViews;
  std::vector<int> OrderedFields;

  // Primary key uniqueness.
  // A row's values looked up by key without a row made for them.
  struct KeyProbe {
    const std::vector<TableValue>* Values;
  };
  // Inline: every post walks the key index, a dozen comparisons deep.
  struct KeyLess {
    using is_transparent = void;
    const TableStore* Store;
    bool operator()(const TableRow* a, const TableRow* b) const { return Compare(a->Values, b->Values) < 0; }
    bool operator()(const TableRow* a, KeyProbe b) const { return Compare(a->Values, *b.Values) < 0; }
    bool operator()(KeyProbe a, const TableRow* b) const { return Compare(*a.Values, b->Values) < 0; }
    int Compare(const std::vector<TableValue>& a, const std::vector<TableValue>& b) const {
      for (int f : Store->PrimaryKey) {
        const int c = CompareValues(a[size_t(f)], b[size_t(f)]);
        if (c) return c;
      }
      return 0;
    }
  };
  std::set<const TableRow*, KeyLess> KeyIndex{KeyLess{this}};
  const TableRow* FindByPrimaryKey(const std::vector<TableValue>& values) const;
  void RebuildKeyIndex();
};

// Stores of open files by their full path, shared between table objects.
std::shared_ptr<TableStore> FindOpenStore(const std::string& key);
void RegisterOpenStore(const std::string& key, const std::shared_ptr<TableStore>& store);
// Reloads the open store of that file after the file was replaced.
void ReloadOpenStore(const std::string& key);
// Writes what the open store of that file has not written yet, so that the
// file can be read or copied as it is.
void FlushOpenStore(const std::string& key);
std::string StoreKey(const std::string& path);
// Entries the registry of open stores holds, closed stores not yet pruned
// included: stays near the number of tables open however many were opened.
size_t OpenStoreEntries();
// Reloads every open table of an SQL database (after a rollback).
void ReloadOpenStoresOf(const Database* db);

// Back ends.
std::shared_ptr<TableStore> OpenParadoxStore(const std::string& path, bool readOnly);
void CreateParadoxFile(const std::string& path, const FieldDefs& defs, int keyFields);
// Writes a complete Paradox file (a new file renamed over the old); a keyed
// table in key order, with its primary index (.PX) beside it.
void WriteParadoxFile(const std::string& path, const FieldDefs& defs, int keyFields,
                      const std::vector<std::vector<TableValue>>& rows, const std::string& password = {},
                      int codePage = 1250);
std::shared_ptr<TableStore> OpenDbaseStore(const std::string& path, bool readOnly);
void CreateDbaseFile(const std::string& path, const FieldDefs& defs);
void WriteDbaseFile(const std::string& path, const FieldDefs& defs, const std::vector<std::vector<TableValue>>& rows);
std::shared_ptr<TableStore> OpenSqlStore(Database& db, const std::string& table);
void CreateSqlTable(Database& db, const std::string& table, const FieldDefs& defs, const std::vector<std::string>& key);
// A store over rows already in memory (query results); read-only.
std::shared_ptr<TableStore> MakeMemoryStore(std::string name, FieldDefs defs);

// Conversions shared by the fields and back ends.
TableValue ConvertForField(const FieldDef& def, const TableValue& value, const std::string& tableName);
TableValue TextToFieldValue(const FieldDef& def, std::string_view text, const std::string& tableName);
std::string ValueToText(const TableValue& value);
[[noreturn]] void RaiseDatabaseError(const std::string& message);

}  // namespace sulka
