#pragma once
// The cursor over rows that tables and queries share: navigation, fields by
// name, edit states, bookmarks and the state guard that look-ups use.
//
// Rows are held in memory; a table's rows are shared by every open table
// object of the same file, so a row posted through one is seen by all.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/fielddefs.h"
#include "tables/value.h"

namespace sulka {

class Field;
struct DatasetImpl;

enum class DatasetState : uint8_t { Inactive, Browse, Edit, Insert };

// A remembered row; valid while the row exists.
struct Bookmark {
  int64_t Row = -1;  // identity of the row in its store; -1 for none
  bool IsValid() const { return Row >= 0; }
};

class Dataset {
 public:
  Dataset();
  virtual ~Dataset();
  Dataset(const Dataset&) = delete;
  Dataset& operator=(const Dataset&) = delete;

  virtual void Open() = 0;
  virtual void Close();
  bool Active() const { return state_ != DatasetState::Inactive; }
  void SetActive(bool on) { on ? Open() : Close(); }
  DatasetState State() const { return state_; }

  // --- Fields ---
  int FieldCount() const;
  Field& FieldAt(int index) const;
  // Case ignored; FindField answers nullptr when absent, FieldByName raises.
  Field* FindField(std::string_view name) const;
  Field& FieldByName(std::string_view name) const;
  const FieldDefs& Fields() const;

  // --- Navigation over the rows the dataset shows (master link and range
  // applied) ---
  void First();
  void Last();
  void Next();
  void Prior();
  // Moves by n rows (negative backwards); answers the rows moved.
  int MoveBy(int n);
  bool Eof() const;
  bool Bof() const;
  bool IsEmpty() const;
  int RecordCount() const;
  // Position among the shown rows, from 1; 0 when there is none.
  int RecNo() const;
  void SetRecNo(int recNo);

  Bookmark GetBookmark() const;
  // False (cursor unchanged) when the row is no longer shown.
  bool GotoBookmark(const Bookmark& mark);

  // Controls bound to the dataset are not refreshed while disabled.
  void DisableControls() { ++controlsDisabled_; }
  void EnableControls() { if (controlsDisabled_ > 0) --controlsDisabled_; }
  bool ControlsDisabled() const { return controlsDisabled_ > 0; }

  // --- Editing ---
  virtual void Edit();
  virtual void Insert();
  virtual void Append();
  virtual void Post();
  virtual void Cancel();
  virtual void Delete();
  bool CanModify() const;

  // Called after every change of position or of the rows shown.
  std::function<void(Dataset&)> AfterScroll;

  // --- For the back ends and fields ---
  const TableValue& CurrentValue(int field) const;
  // Every value CurrentValue answers, by field, for a caller taking the
  // whole row; nil where it answers null for every field.
  const std::vector<TableValue>* CurrentValues() const;
  void SetCurrentValue(int field, TableValue value);
  // Name used in messages: the table's file or the query.
  virtual std::string DisplayName() const = 0;

  // For callers that keep an index of their own over the rows: the rows
  // behind the dataset (a number no other rows of the process get; 0 while
  // closed) and a number that grows with every row added, removed or
  // changed there, through any dataset.
  uint64_t ContentIdentity() const;
  uint64_t ContentStamp() const;

 protected:
  void RequireActive() const;
  void RequireModifiable() const;
  // Posts a pending edit or insert before the cursor moves.
  void LeaveEditing();
  void Scrolled();
  void BuildFields();

  std::unique_ptr<DatasetImpl> impl_;
  DatasetState state_ = DatasetState::Inactive;
  int controlsDisabled_ = 0;
  friend class Table;
  friend class Query;
  friend class DatasetStateGuard;
  friend struct DatasetImpl;
};

// Keeps a dataset's shown rows and position as they were: a look-up that
// sets a range or moves the cursor on a shared table creates one first, and
// its destructor cancels the range (or puts the old one back) and returns
// to the remembered row, so the next caller sees the whole table.
class DatasetStateGuard {
 public:
  explicit DatasetStateGuard(Dataset& dataset);
  ~DatasetStateGuard();
  DatasetStateGuard(const DatasetStateGuard&) = delete;
  DatasetStateGuard& operator=(const DatasetStateGuard&) = delete;
  // Keeps the state the look-up left instead.
  void Release() { dataset_ = nullptr; }

 private:
  Dataset* dataset_;
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

}  // namespace sulka
