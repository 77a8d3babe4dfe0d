#pragma once
// Inside the engine: the cursor state of a dataset. The rows it shows are a
// slice [lo, hi) of all the store's rows sorted by the order fields; the
// master link and the range narrow the slice by binary search, so a master
// move or a key search costs a logarithm, not a pass over the table.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tables/store.h"

namespace sulka {

class Dataset;
class Field;

// Field names compared as FindFieldDef compares ASCII names, looked up
// without building a key.
struct FieldNameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const;
};
struct FieldNameEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

struct DatasetImpl {
  DatasetImpl() = default;
  DatasetImpl(const DatasetImpl&) = delete;
  DatasetImpl& operator=(const DatasetImpl&) = delete;
  ~DatasetImpl();

  std::shared_ptr<TableStore> store;
  std::vector<std::unique_ptr<Field>> fields;
  // Readers look fields up by name for every value: the ASCII names by
  // hash; a name with other letters the slow way.
  std::unordered_map<std::string, int, FieldNameHash, FieldNameEqual> fieldIndex;
  bool otherNames = false;
  std::string displayName;  // the dataset's DisplayName while it is open

  std::vector<int> order;  // fields the rows are sorted by
  std::vector<TableRow*> sorted;
  uint64_t sortedLayout = 0;
  std::vector<uint64_t> sortedFieldVersions;

  Dataset* master = nullptr;
  std::vector<std::string> masterFieldNames;
  std::vector<int> masterFieldIdx;  // in the master, found when it is open
  bool masterPrimed = false;
  bool masterMoved = false;  // seen by Insert, not yet by the view
  std::vector<TableValue> masterKey;
  bool masterHasRow = false;
  // Fields of this dataset a detail has followed: a value set in one of
  // them moves the detail's rows; a value set elsewhere moves no view.
  // Never unmarked, so a detail linked anew is never missed.
  std::vector<bool> followedFields;

  bool hasRange = false;
  std::vector<TableValue> rangeStart, rangeEnd;
  // Room for keys being converted, kept between look-ups.
  std::vector<TableValue> nextStart, nextEnd, probeKey;

  bool boundsValid = false;
  uint64_t viewEpoch = 0;  // the view was last checked at this TableViewEpoch()
  // The epoch of the last change of what this dataset shows: a move, an
  // edit state, a range, a link, a row of its store. The view depends on
  // these and on its masters' up the chain.
  uint64_t changedAt = 1;
  uint64_t placedFor = 0;  // ChainChange() when the view was placed
  std::vector<TableValue> boundKey;  // the master's key as the detail's fields hold it
  size_t lo = 0, hi = 0;
  // Where the last master key's rows ended in sorted: a master read in
  // key order finds the next key's rows there.
  size_t masterEnd = 0;
  size_t rangeEndAt = 0;  // the same for the last range
  ptrdiff_t pos = -1;  // inside [lo, hi)
  bool eof = true, bof = true;
  TableRow* pendingRow = nullptr;  // the row just posted, placed when needed
  uint64_t pendingGone = 0;       // the store's RowsGone when it was set

  std::vector<TableValue> buffer;  // the row being edited or inserted
  TableRow* editing = nullptr;
  // An edit reads the row itself until its first change copies it into
  // the buffer: writers keep their last row in editing and post it again
  // as it was, and each such edit copied a whole row for nothing. The row
  // is copied too before it is removed or another post replaces its values.
  bool editReadsRow = false;
  void TakeEditedRow() {
    if (!editReadsRow) return;
    buffer = editing->Values;
    editReadsRow = false;
  }
  // What the edit or insert holds now.
  const std::vector<TableValue>& Edited() const { return editReadsRow ? editing->Values : buffer; }
  int64_t editingId = 0;
  uint64_t editingGone = 0;  // the store's RowsGone when the edit began

  // After a change of what this dataset shows (not of its store's rows).
  void Touch();
  // The latest change of this dataset and its masters.
  uint64_t ChainChange() const;
  // The row just posted, or nullptr once rows were freed since (a reload or
  // another table's delete may have taken it).
  TableRow* Pending();
  // Shows the rows of a store (or none): the store knows its views.
  void Attach(std::shared_ptr<TableStore> rows);
  void Detach();
  // Leaves the sorted rows, while up to date, with the store for the next
  // table of the same order.
  void Park();
  bool TakeSortedFromPeer();
  // Inline: every placing and every post asks each view.
  bool SortedStale() const { return store && !Current(*store); }
  bool Current(const TableStore& st) const { return sortedLayout == st.LayoutVersion && FieldsCurrent(st); }
  bool FieldsCurrent(const TableStore& st) const {
    if (sortedFieldVersions.size() != order.size()) return false;
    for (size_t i = 0; i < order.size(); ++i)
      if (sortedFieldVersions[i] != st.FieldVersion[size_t(order[i])]) return false;
    return true;
  }
  // Keeping the sorted rows up to date one row at a time; each answers
  // for a view that was up to date before the change.
  size_t PlaceFor(const TableRow* row) const;
  ptrdiff_t FindSorted(const TableRow* row, const std::vector<TableValue>& values) const;
  void RowAdded(const TableStore& st, TableRow* row);
  void RowChanged(const TableStore& st, TableRow* row, const std::vector<TableValue>& old);
  void RebuildSorted();
  // After TableStore::RowsReordered, for a view that was up to date.
  void RowsReordered(const TableStore& st, size_t first);
  // The order fields hold the whole primary key of rows whose keys all
  // differ: no two rows sort alike.
  bool OrderIsUnique(const TableStore& st) const;
  bool MasterKeyChanged();
  void EnsureView();
  void PlaceView();
  TableRow* CurrentRow();
  int CompareRowKey(const TableRow* row, const std::vector<TableValue>& key) const;
  // Two rows by the order fields.
  int CompareRowOrder(const TableRow* row, const TableRow* other) const;
  size_t LowerBound(const std::vector<TableValue>& key, size_t from, size_t to) const;
  size_t UpperBound(const std::vector<TableValue>& key, size_t from, size_t to) const;
  // Within [lower, upper): the rows from the start key to the end key when
  // they begin at from (the rows before it are all less than the start);
  // false when they do not.
  bool BoundsFrom(const std::vector<TableValue>& start, const std::vector<TableValue>& end, size_t from, size_t lower,
                  size_t upper, size_t& first, size_t& last) const;
};

}  // namespace sulka
