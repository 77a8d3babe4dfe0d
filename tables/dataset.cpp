#include "tables/dataset.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "tables/datasetimpl.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/store.h"

namespace sulka {

namespace {
const TableValue kNull;

// Names are looked at eight bytes at a time: readers look a field up by
// name for every value they read or write.
constexpr uint64_t kHighBits = 0x8080808080808080ull;
constexpr uint64_t kCaseBits = 0x2020202020202020ull;

uint64_t Word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// The last n < 8 bytes from p, the rest of the word zero.
uint64_t ShortWord(const char* p, size_t n) {
  uint64_t w = 0;
  for (size_t i = 0; i < n; ++i) w |= uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
  return w;
}

bool IsPlainAscii(std::string_view s) {
  size_t i = 0;
  for (; i + 8 <= s.size(); i += 8)
    if (Word(s.data() + i) & kHighBits) return false;
  return (ShortWord(s.data() + i, s.size() - i) & kHighBits) == 0;
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
}  // namespace

size_t FieldNameHash::operator()(std::string_view s) const {
  // The length and eight bytes from each end tell field names apart. Setting
  // 0x20 in every byte folds the case of ASCII letters (and merges a few
  // other bytes too), so names FieldNameEqual takes as one hash alike.
  const size_t n = s.size();
  uint64_t head = 0, tail = 0;
  if (n >= 8) {
    head = Word(s.data());
    tail = Word(s.data() + n - 8);
  } else {
    head = ShortWord(s.data(), n);
  }
  uint64_t h = ((head | kCaseBits) * 0x9E3779B97F4A7C15ull) ^ (((tail | kCaseBits) + n) * 0xC2B2AE3D27D4EB4Full);
  h ^= h >> 29;
  return size_t(h);
}

bool FieldNameEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  // Most callers spell a name as the table does.
  if (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0) return true;
  for (size_t i = 0; i < a.size(); ++i)
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  return true;
}

// --- View -------------------------------------------------------------------------

int DatasetImpl::CompareRowKey(const TableRow* row, const std::vector<TableValue>& key) const {
  const size_t n = std::min(key.size(), order.size());
  for (size_t i = 0; i < n; ++i) {
    const int c = CompareValues(row->Values[size_t(order[i])], key[i]);
    if (c) return c;
  }
  return 0;
}

int DatasetImpl::CompareRowOrder(const TableRow* row, const TableRow* other) const {
  for (int f : order) {
    const int c = CompareValues(row->Values[size_t(f)], other->Values[size_t(f)]);
    if (c) return c;
  }
  return 0;
}

TableRow* DatasetImpl::Pending() {
  if (pendingRow && (!store || store->RowsGone != pendingGone)) pendingRow = nullptr;
  return pendingRow;
}

DatasetImpl::~DatasetImpl() { Detach(); }

void DatasetImpl::Touch() { changedAt = TouchTableViews(); }

uint64_t DatasetImpl::ChainChange() const {
  uint64_t latest = changedAt;
  for (const Dataset* m = master; m; m = m->impl_->master) latest = std::max(latest, m->impl_->changedAt);
  return latest;
}

void TableStore::ParkedDelete::operator()(DatasetImpl* p) const { delete p; }

void DatasetImpl::Attach(std::shared_ptr<TableStore> rows) {
  Detach();
  store = std::move(rows);
  if (store) store->Views.push_back(this);
}

void DatasetImpl::Detach() {
  if (!store) return;
  Park();
  auto& views = store->Views;
  views.erase(std::remove(views.begin(), views.end(), this), views.end());
  store.reset();
}

namespace {
// Sorted rows of closed tables kept for the next table of the file sorted
// the same way: a look-up table opened for each row written then costs no
// sort. A few orders are enough.
constexpr size_t kParkedOrders = 4;

void DropStaleParked(TableStore& st) {
  auto& parked = st.Parked;
  parked.erase(std::remove_if(parked.begin(), parked.end(), [&st](const auto& p) { return !p->Current(st); }),
               parked.end());
}
}  // namespace

template <class F>
void ForEachSorted(TableStore& st, F f) {
  for (DatasetImpl* v : st.Views) f(v);
  for (auto& p : st.Parked) f(p.get());
}

void DatasetImpl::Park() {
  if (!store || order.empty() || sorted.empty() || SortedStale()) return;
  TableStore& st = *store;
  DropStaleParked(st);
  auto& parked = st.Parked;
  parked.erase(std::remove_if(parked.begin(), parked.end(), [this](const auto& p) { return p->order == order; }),
               parked.end());
  if (parked.size() >= kParkedOrders) parked.erase(parked.begin());
  std::unique_ptr<DatasetImpl, TableStore::ParkedDelete> p(new DatasetImpl);
  p->order = order;
  p->sorted = std::move(sorted);
  p->sortedLayout = sortedLayout;
  p->sortedFieldVersions = sortedFieldVersions;
  parked.push_back(std::move(p));
  sorted.clear();
  sortedLayout = 0;
}

bool DatasetImpl::TakeSortedFromPeer() {
  TableStore& st = *store;
  auto& parked = st.Parked;
  for (auto it = parked.begin(); it != parked.end(); ++it)
    if ((*it)->order == order && (*it)->Current(st)) {
      sorted = std::move((*it)->sorted);
      parked.erase(it);
      return true;
    }
  for (const DatasetImpl* v : st.Views)
    if (v != this && v->order == order && v->Current(st)) {
      sorted = v->sorted;
      return true;
    }
  return false;
}

namespace {
// The sorted rows' order: by the order fields, equal keys in file order as
// the stable sort leaves them.
struct RowPlaceLess {
  const std::vector<int>& order;
  bool operator()(const TableRow* a, const std::vector<TableValue>& aValues, const TableRow* b) const {
    for (int f : order) {
      const int c = CompareValues(aValues[size_t(f)], b->Values[size_t(f)]);
      if (c) return c < 0;
    }
    return a->Pos < b->Pos;
  }
};
}  // namespace

size_t DatasetImpl::PlaceFor(const TableRow* row) const {
  const RowPlaceLess less{order};
  // A table is mostly written in its own order: a row that sorts after
  // the last goes at the end without a search.
  if (sorted.empty() || !less(row, row->Values, sorted.back())) return sorted.size();
  auto it = std::upper_bound(sorted.begin(), sorted.end(), row,
                             [&less](const TableRow* probe, const TableRow* r) { return less(probe, probe->Values, r); });
  return size_t(it - sorted.begin());
}

ptrdiff_t DatasetImpl::FindSorted(const TableRow* row, const std::vector<TableValue>& values) const {
  const RowPlaceLess less{order};
  // Rows before the probe are those the probe is not less than or equal to.
  auto it = std::partition_point(sorted.begin(), sorted.end(), [&](const TableRow* r) {
    return r != row && !less(row, values, r);
  });
  return it != sorted.end() && *it == row ? ptrdiff_t(it - sorted.begin()) : -1;
}

void DatasetImpl::RowAdded(const TableStore& st, TableRow* row) {
  sorted.insert(sorted.begin() + ptrdiff_t(PlaceFor(row)), row);
  sortedLayout = st.LayoutVersion;
  boundsValid = false;
}

void DatasetImpl::RowChanged(const TableStore& st, TableRow* row, const std::vector<TableValue>& old) {
  bool keyChanged = false;
  for (int f : order) keyChanged = keyChanged || !(old[size_t(f)] == row->Values[size_t(f)]);
  if (!keyChanged) return;
  const ptrdiff_t at = FindSorted(row, old);
  if (at < 0) {
    // Not where its old values put it: sorted again when next read.
    sortedLayout = 0;
    return;
  }
  sorted.erase(sorted.begin() + at);
  sorted.insert(sorted.begin() + ptrdiff_t(PlaceFor(row)), row);
  for (size_t i = 0; i < order.size(); ++i) sortedFieldVersions[i] = st.FieldVersion[size_t(order[i])];
  boundsValid = false;
}

bool DatasetImpl::OrderIsUnique(const TableStore& st) const {
  // Every row in the key index, none left out as a duplicate of another
  // (a file may hold two rows of one key; posts refuse them).
  if (st.PrimaryKey.empty() || st.KeyIndex.size() != st.Rows.size()) return false;
  for (int f : st.PrimaryKey)
    if (std::find(order.begin(), order.end(), f) == order.end()) return false;
  return true;
}

void DatasetImpl::RowsReordered(const TableStore& st, size_t first) {
  if (order.empty()) {
    // Shown in file order itself: the rows as they now stand.
    sorted.clear();
    for (auto& r : st.Rows)
      if (!r->Deleted) sorted.push_back(r.get());
  } else if (OrderIsUnique(st)) {
    // No two rows share their sort values: the file order decides nothing.
  } else {
    // Only rows of equal keys compare by their place in the file, and the
    // rows before first kept theirs, ahead of every moved one: each run of
    // equal keys holding a moved row is put in file order, once.
    const auto byKey = [this](const TableRow* a, const TableRow* b) { return CompareRowOrder(a, b) < 0; };
    std::vector<bool> done;  // by the run's first place
    for (size_t i = first; i < st.Rows.size(); ++i) {
      TableRow* r = st.Rows[i].get();
      if (r->Deleted) continue;
      const auto [a, b] = std::equal_range(sorted.begin(), sorted.end(), r, byKey);
      if (b - a < 2) continue;
      const size_t at = size_t(a - sorted.begin());
      if (done.empty()) done.resize(sorted.size());
      if (done[at]) continue;
      done[at] = true;
      std::sort(a, b, [](const TableRow* x, const TableRow* y) { return x->Pos < y->Pos; });
    }
  }
  sortedLayout = st.LayoutVersion;
  // The cursor starts again as after a sort of all rows.
  boundsValid = false;
}

void TableStore::RowsReordered(size_t first) {
  std::vector<DatasetImpl*> current;
  if (!Unplaced)
    ForEachSorted(*this, [&](DatasetImpl* v) {
      if (v->Current(*this)) current.push_back(v);
    });
  TouchViews();
  ++LayoutVersion;
  ++ChangeCount;
  for (DatasetImpl* v : current) v->RowsReordered(*this, first);
}

void DatasetImpl::RebuildSorted() {
  sorted.clear();
  if (!TakeSortedFromPeer()) {
    sorted.reserve(store->Rows.size());
    for (auto& r : store->Rows)
      if (!r->Deleted) sorted.push_back(r.get());
    if (!order.empty()) {
      const auto& ord = order;
      const auto before = [&ord](const TableRow* a, const TableRow* b) {
        for (int f : ord) {
          const int c = CompareValues(a->Values[size_t(f)], b->Values[size_t(f)]);
          if (c) return c < 0;
        }
        return false;
      };
      // A file's rows mostly stand in the index's order already (children
      // are added parent by parent): one pass tells, where a sort would
      // compare and move every row again.
      if (!std::is_sorted(sorted.begin(), sorted.end(), before))
        std::stable_sort(sorted.begin(), sorted.end(), before);
    }
  }
  sortedLayout = store->LayoutVersion;
  sortedFieldVersions.resize(order.size());
  for (size_t i = 0; i < order.size(); ++i) sortedFieldVersions[i] = store->FieldVersion[size_t(order[i])];
  boundsValid = false;
}

size_t DatasetImpl::LowerBound(const std::vector<TableValue>& key, size_t from, size_t to) const {
  auto it = std::lower_bound(sorted.begin() + ptrdiff_t(from), sorted.begin() + ptrdiff_t(to), &key,
                             [this](const TableRow* r, const std::vector<TableValue>* k) { return CompareRowKey(r, *k) < 0; });
  return size_t(it - sorted.begin());
}

size_t DatasetImpl::UpperBound(const std::vector<TableValue>& key, size_t from, size_t to) const {
  auto it = std::upper_bound(sorted.begin() + ptrdiff_t(from), sorted.begin() + ptrdiff_t(to), &key,
                             [this](const std::vector<TableValue>* k, const TableRow* r) { return CompareRowKey(r, *k) > 0; });
  return size_t(it - sorted.begin());
}

bool DatasetImpl::BoundsFrom(const std::vector<TableValue>& start, const std::vector<TableValue>& end, size_t from,
                             size_t lower, size_t upper, size_t& first, size_t& last) const {
  if (from < lower || from > upper) return false;
  if (from > lower && CompareRowKey(sorted[from - 1], start) >= 0) return false;
  if (from < upper && CompareRowKey(sorted[from], start) < 0) return false;
  // The rows up to the end are few: their end is found by doubling steps,
  // then searched between the last two.
  size_t known = from, probe = from, step = 1;
  while (probe < upper && CompareRowKey(sorted[probe], end) <= 0) {
    known = probe + 1;
    probe = from + step;
    step *= 2;
  }
  first = from;
  last = UpperBound(end, known, std::min(probe, upper));
  return true;
}

bool DatasetImpl::MasterKeyChanged() {
  if (!master) return false;
  bool has = master->Active() && !master->IsEmpty();
  if (has && masterFieldIdx.size() != masterFieldNames.size()) {
    masterFieldIdx.clear();
    for (const std::string& n : masterFieldNames) {
      const int i = FindFieldDef(master->Fields(), n);
      if (i < 0) RaiseDatabaseError(fmt::format("Nadřízená tabulka {} nemá pole {}.", master->DisplayName(), n));
      masterFieldIdx.push_back(i);
    }
    std::vector<bool>& followed = master->impl_->followedFields;
    for (int f : masterFieldIdx) {
      if (followed.size() <= size_t(f)) followed.resize(size_t(f) + 1);
      followed[size_t(f)] = true;
    }
  }
  if (masterPrimed && has == masterHasRow) {
    // Compared in place: most looks find the key unchanged.
    bool same = true;
    if (has)
      for (size_t i = 0; same && i < masterFieldIdx.size(); ++i)
        same = i < masterKey.size() && master->CurrentValue(masterFieldIdx[i]) == masterKey[i];
    if (same) return false;
  }
  // Taken in place: the key's block serves every master row.
  masterKey.resize(has ? masterFieldIdx.size() : 0);
  for (size_t i = 0; i < masterKey.size(); ++i) masterKey[i] = master->CurrentValue(masterFieldIdx[i]);
  masterPrimed = true;
  masterHasRow = has;
  return true;
}

void DatasetImpl::EnsureView() {
  if (!store) return;
  const uint64_t epoch = TableViewEpoch();
  if (viewEpoch == epoch) return;
  // Something changed somewhere: the view is placed again only when it or
  // a master up its chain changed. Placing never moves the epoch, so a
  // master placed on the way up is placed for this epoch too.
  const uint64_t change = ChainChange();
  if (change != placedFor) {
    PlaceView();
    placedFor = change;
  }
  viewEpoch = epoch;
}

void DatasetImpl::PlaceView() {
  const bool stale = SortedStale();
  TableRow* keep = pos >= 0 && size_t(pos) < hi - lo && boundsValid && !stale ? sorted[lo + size_t(pos)] : nullptr;
  // Where that row stood; only a hint, checked against the row itself.
  const size_t keptAt = keep ? lo + size_t(pos) : SIZE_MAX;
  if (Pending()) keep = pendingRow;
  bool moved = false;
  if (stale) RebuildSorted();
  if (MasterKeyChanged() || masterMoved) {
    masterMoved = false;
    boundsValid = false;
    // A new master row shows its details from the first, unless a row was
    // just posted under it.
    moved = pendingRow == nullptr;
    keep = pendingRow;
  }
  if (boundsValid) return;
  lo = 0;
  hi = sorted.size();
  if (master) {
    if (!masterHasRow) {
      hi = 0;
    } else {
      // The master's values converted to the detail fields' types, in a
      // buffer kept between placings: a detail is placed after every row
      // posted under its master.
      std::vector<TableValue>& key = boundKey;
      key.resize(std::min(masterKey.size(), order.size()));
      for (size_t i = 0; i < key.size(); ++i)
        key[i] = ConvertForField(store->Defs[size_t(order[i])], masterKey[i], store->Name);
      if (!BoundsFrom(key, key, masterEnd, lo, hi, lo, hi)) {
        lo = LowerBound(key, lo, hi);
        hi = UpperBound(key, lo, hi);
      }
      masterEnd = hi;
    }
  }
  if (hasRange) {
    // Ranges moved forward (a storey's rows after the last storey's) start
    // where the last one ended.
    if (!BoundsFrom(rangeStart, rangeEnd, rangeEndAt, lo, hi, lo, hi)) {
      lo = std::max(lo, LowerBound(rangeStart, lo, hi));
      hi = std::min(hi, UpperBound(rangeEnd, lo, hi));
      if (hi < lo) hi = lo;
    }
    rangeEndAt = hi;
  }
  boundsValid = true;
  pendingRow = nullptr;
  const ptrdiff_t size = ptrdiff_t(hi - lo);
  if (keep && !moved) {
    // The row the cursor stood on: mostly still at its old place, else
    // found by its key among equal keys.
    ptrdiff_t found = -1;
    if (keptAt >= lo && keptAt < hi && sorted[keptAt] == keep) {
      found = ptrdiff_t(keptAt - lo);
    } else if (!order.empty()) {
      const auto keyLess = [this, keep](const TableRow* r) { return CompareRowOrder(r, keep) < 0; };
      auto it = std::partition_point(sorted.begin() + ptrdiff_t(lo), sorted.begin() + ptrdiff_t(hi), keyLess);
      for (size_t i = size_t(it - sorted.begin()); i < hi && CompareRowOrder(sorted[i], keep) == 0; ++i)
        if (sorted[i] == keep) { found = ptrdiff_t(i - lo); break; }
    } else {
      for (size_t i = lo; i < hi; ++i)
        if (sorted[i] == keep) { found = ptrdiff_t(i - lo); break; }
    }
    if (found >= 0) {
      pos = found;
      eof = bof = false;
      return;
    }
  }
  if (moved || !keep) {
    pos = size > 0 ? 0 : -1;
    bof = true;
    eof = size == 0;
    return;
  }
  // The row left the view: stay at the same place.
  if (pos >= size) pos = size - 1;
  if (pos < 0 && size > 0) pos = 0;
  eof = size == 0;
}

TableRow* DatasetImpl::CurrentRow() {
  EnsureView();
  if (pos < 0 || size_t(pos) >= hi - lo) return nullptr;
  return sorted[lo + size_t(pos)];
}

// --- Dataset ------------------------------------------------------------------------

Dataset::Dataset() : impl_(std::make_unique<DatasetImpl>()) {}
Dataset::~Dataset() = default;

void Dataset::Close() {
  if (state_ == DatasetState::Inactive) return;
  impl_->fields.clear();
  impl_->fieldIndex.clear();
  impl_->Detach();
  impl_->sorted.clear();
  impl_->pos = -1;
  impl_->boundsValid = false;
  impl_->pendingRow = nullptr;
  impl_->sortedLayout = 0;
  impl_->viewEpoch = 0;
  impl_->placedFor = 0;
  state_ = DatasetState::Inactive;
  impl_->Touch();
}

void Dataset::RequireActive() const {
  if (state_ == DatasetState::Inactive)
    RaiseDatabaseError(fmt::format("Tabulka {} není otevřená.", DisplayName()));
}

int Dataset::FieldCount() const { return static_cast<int>(impl_->fields.size()); }

Field& Dataset::FieldAt(int index) const {
  if (index < 0 || index >= FieldCount())
    RaiseDatabaseError(fmt::format("Tabulka {} nemá pole číslo {}.", DisplayName(), index));
  return *impl_->fields[size_t(index)];
}

Field* Dataset::FindField(std::string_view name) const {
  if (!impl_->store) return nullptr;
  if (IsPlainAscii(name)) {
    auto it = impl_->fieldIndex.find(name);
    if (it != impl_->fieldIndex.end()) return impl_->fields[size_t(it->second)].get();
    if (!impl_->otherNames) return nullptr;
  }
  const int i = FindFieldDef(impl_->store->Defs, name);
  return i < 0 || size_t(i) >= impl_->fields.size() ? nullptr : impl_->fields[size_t(i)].get();
}

Field& Dataset::FieldByName(std::string_view name) const {
  RequireActive();
  Field* f = FindField(name);
  if (!f) RaiseDatabaseError(fmt::format("Tabulka {} nemá pole {}.", DisplayName(), name));
  return *f;
}

const FieldDefs& Dataset::Fields() const {
  static const FieldDefs kNone;
  return impl_->store ? impl_->store->Defs : kNone;
}

void Dataset::LeaveEditing() {
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) Post();
}

void Dataset::Scrolled() {
  impl_->Touch();
  if (AfterScroll) AfterScroll(*this);
}

void Dataset::First() {
  RequireActive();
  LeaveEditing();
  impl_->EnsureView();
  const ptrdiff_t size = ptrdiff_t(impl_->hi - impl_->lo);
  impl_->pos = size > 0 ? 0 : -1;
  impl_->bof = true;
  impl_->eof = size == 0;
  Scrolled();
}

void Dataset::Last() {
  RequireActive();
  LeaveEditing();
  impl_->EnsureView();
  const ptrdiff_t size = ptrdiff_t(impl_->hi - impl_->lo);
  impl_->pos = size - 1;
  impl_->eof = true;
  impl_->bof = size == 0;
  Scrolled();
}

void Dataset::Next() { MoveBy(1); }
void Dataset::Prior() { MoveBy(-1); }

int Dataset::MoveBy(int n) {
  RequireActive();
  LeaveEditing();
  impl_->EnsureView();
  const ptrdiff_t size = ptrdiff_t(impl_->hi - impl_->lo);
  int moved = 0;
  if (n > 0) {
    impl_->bof = false;
    const ptrdiff_t target = impl_->pos + n;
    if (target >= size) {
      moved = int(std::max<ptrdiff_t>(0, size - 1 - impl_->pos));
      impl_->pos = size - 1;
      impl_->eof = true;
    } else {
      moved = n;
      impl_->pos = target;
      impl_->eof = false;
    }
  } else if (n < 0) {
    impl_->eof = size == 0;
    const ptrdiff_t target = impl_->pos + n;
    if (target < 0) {
      moved = -int(std::max<ptrdiff_t>(0, impl_->pos));
      impl_->pos = size > 0 ? 0 : -1;
      impl_->bof = true;
    } else {
      moved = n;
      impl_->pos = target;
      impl_->bof = false;
    }
  }
  Scrolled();
  return moved;
}

bool Dataset::Eof() const {
  if (state_ == DatasetState::Inactive) return true;
  impl_->EnsureView();
  return impl_->eof || impl_->hi == impl_->lo;
}

bool Dataset::Bof() const {
  if (state_ == DatasetState::Inactive) return true;
  impl_->EnsureView();
  return impl_->bof || impl_->hi == impl_->lo;
}

bool Dataset::IsEmpty() const {
  if (state_ == DatasetState::Inactive) return true;
  const DatasetImpl& d = *impl_;
  // Without a master or a range every row is shown: whether there is one
  // needs no sorted rows, which a table written row by row would otherwise
  // sort for this question alone.
  if (d.store && !d.master && !d.hasRange && d.SortedStale()) {
    for (const auto& r : d.store->Rows)
      if (!r->Deleted) return false;
    return true;
  }
  return RecordCount() == 0;
}

int Dataset::RecordCount() const {
  if (state_ == DatasetState::Inactive) return 0;
  impl_->EnsureView();
  return int(impl_->hi - impl_->lo);
}

int Dataset::RecNo() const {
  if (state_ == DatasetState::Inactive) return 0;
  impl_->EnsureView();
  return impl_->pos < 0 ? 0 : int(impl_->pos) + 1;
}

void Dataset::SetRecNo(int recNo) {
  RequireActive();
  LeaveEditing();
  impl_->EnsureView();
  const int size = int(impl_->hi - impl_->lo);
  if (recNo < 1 || recNo > size) return;
  impl_->pos = recNo - 1;
  impl_->eof = impl_->bof = false;
  Scrolled();
}

Bookmark Dataset::GetBookmark() const {
  if (state_ == DatasetState::Inactive) return {};
  TableRow* r = impl_->CurrentRow();
  return r ? Bookmark{r->Id} : Bookmark{};
}

bool Dataset::GotoBookmark(const Bookmark& mark) {
  RequireActive();
  if (!mark.IsValid()) return false;
  LeaveEditing();
  impl_->EnsureView();
  for (size_t i = impl_->lo; i < impl_->hi; ++i)
    if (impl_->sorted[i]->Id == mark.Row) {
      impl_->pos = ptrdiff_t(i - impl_->lo);
      impl_->eof = impl_->bof = false;
      Scrolled();
      return true;
    }
  return false;
}

uint64_t Dataset::ContentIdentity() const { return impl_->store ? impl_->store->Serial : 0; }

uint64_t Dataset::ContentStamp() const {
  return impl_->store ? impl_->store->ChangeCount : 0;
}

bool Dataset::CanModify() const { return impl_->store && !impl_->store->ReadOnly; }

void Dataset::RequireModifiable() const {
  RequireActive();
  if (!CanModify()) RaiseDatabaseError(fmt::format("Tabulka {} je otevřená jen pro čtení.", DisplayName()));
}

void Dataset::Edit() {
  RequireModifiable();
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) return;
  TableRow* r = impl_->CurrentRow();
  if (!r) {
    Insert();
    return;
  }
  impl_->buffer.clear();
  impl_->editReadsRow = true;
  impl_->editing = r;
  impl_->editingId = r->Id;
  impl_->editingGone = impl_->store->RowsGone;
  state_ = DatasetState::Edit;
  impl_->Touch();
}

void Dataset::Insert() {
  RequireModifiable();
  LeaveEditing();
  // Only a detail needs its view here (for the master's key); sorting the
  // rows again after every appended row would make appending quadratic.
  if (impl_->master && impl_->MasterKeyChanged()) {
    impl_->boundsValid = false;
    impl_->masterMoved = true;
  }
  impl_->buffer.assign(impl_->store->Defs.size(), TableValue{});
  // A detail row takes its link to the master's current row.
  if (impl_->master && impl_->masterHasRow)
    for (size_t i = 0; i < impl_->masterKey.size() && i < impl_->order.size(); ++i) {
      const FieldDef& def = impl_->store->Defs[size_t(impl_->order[i])];
      impl_->buffer[size_t(impl_->order[i])] = ConvertForField(def, impl_->masterKey[i], impl_->store->Name);
    }
  impl_->editing = nullptr;
  state_ = DatasetState::Insert;
  impl_->Touch();
}

void Dataset::Append() { Insert(); }

void Dataset::Cancel() {
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) {
    state_ = DatasetState::Browse;
    impl_->editReadsRow = false;
    impl_->buffer.clear();
    impl_->editing = nullptr;
    impl_->Touch();
  }
}

void Dataset::Post() {
  if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) return;
  TableStore& st = *impl_->store;
  std::vector<TableValue>& buf = impl_->buffer;
  if (state_ == DatasetState::Edit && st.RowsGone != impl_->editingGone) {
    // Rows went since the edit began: the row is found again by its
    // identity, and an edit of a row that is gone is refused.
    TableRow* found = nullptr;
    for (auto& r : st.Rows)
      if (r->Id == impl_->editingId && !r->Deleted) found = r.get();
    if (!found) RaiseDatabaseError(fmt::format("Upravovaný řádek tabulky {} mezitím někdo smazal.", DisplayName()));
    impl_->editing = found;
    impl_->editingGone = st.RowsGone;
  }
  const std::vector<TableValue>& edited = impl_->Edited();
  for (size_t i = 0; i < st.Defs.size(); ++i)
    if (st.Defs[i].Required && IsNull(edited[i]) && st.Defs[i].Type != FieldType::AutoInc)
      RaiseDatabaseError(fmt::format("Pole {} tabulky {} musí mít hodnotu.", st.Defs[i].Name, DisplayName()));
  // A row taken into editing and left as it was has nothing to write: a
  // writer that keeps its last row in editing posts it again, unchanged,
  // before every row it adds, and each such write went to the file.
  if (state_ == DatasetState::Edit && impl_->editing &&
      (impl_->editReadsRow || std::equal(buf.begin(), buf.end(), impl_->editing->Values.begin(),
                                         impl_->editing->Values.end(), IdenticalValues))) {
    Cancel();
    return;
  }
  // The key is looked up once: the place found serves the new row's
  // entry, and an edited row found under its own key keeps its entry.
  auto keyAt = st.KeyIndex.end();
  bool keyKept = false;
  const uint64_t goneBefore = st.RowsGone;
  if (!st.PrimaryKey.empty()) {
    const TableStore::KeyProbe probe{&buf};
    keyAt = st.KeyIndex.lower_bound(probe);
    const TableRow* other = keyAt != st.KeyIndex.end() && !st.KeyIndex.key_comp()(probe, *keyAt) ? *keyAt : nullptr;
    if (other && other != impl_->editing)
      RaiseDatabaseError(fmt::format("Klíč řádku už v tabulce {} je (duplicitní klíč).", DisplayName()));
    keyKept = other != nullptr;
  }
  st.NoteBeforeWrite();
  if (state_ == DatasetState::Insert) {
    for (size_t i = 0; i < st.Defs.size(); ++i)
      if (st.Defs[i].Type == FieldType::AutoInc && IsNull(buf[i])) {
        int64_t top = 0;
        for (auto& r : st.Rows)
          if (auto* v = std::get_if<int64_t>(&r->Values[i])) top = std::max(top, *v);
        buf[i] = top + 1;
      }
    const uint64_t layoutBefore = st.LayoutVersion;
    // The buffer becomes the row: a row of many fields is a large block,
    // and copying it for every post costs more than the rest of the post.
    TableRow& row = st.AddRow(std::move(buf));
    try {
      st.WriteInsert(row);
    } catch (...) {
      // The insert stays pending with its values, as before the post.
      buf = row.Values;
      st.RemoveRow(&row);
      throw;
    }
    if (!st.PrimaryKey.empty()) {
      // The key index empties only with the rows; while none went, the
      // place found before the write still stands.
      if (st.RowsGone == goneBefore) st.KeyIndex.emplace_hint(keyAt, &row);
      else st.KeyIndex.insert(&row);
    }
    if (st.LayoutVersion == layoutBefore + 1)
      ForEachSorted(st, [&](DatasetImpl* v) {
        if (v->sortedLayout == layoutBefore && v->FieldsCurrent(st)) v->RowAdded(st, &row);
      });
    impl_->pendingRow = &row;
    impl_->pendingGone = st.RowsGone;
    impl_->boundsValid = false;
  } else {
    TableRow& row = *impl_->editing;
    // The row's values are replaced whole: the buffer and the row trade
    // places, so the old values stay in the buffer for the views and for a
    // failed write to restore, and their block serves the next edit.
    // A row found under its own key stays where it is in the key index:
    // its key compares as before.
    const bool reindex = !st.PrimaryKey.empty() && !keyKept;
    if (reindex) st.KeyIndex.erase(&row);
    // Another edit of this row reading it keeps the values it was given.
    st.SettleEdits(&row);
    row.Values.swap(buf);
    const std::vector<TableValue>& old = buf;
    st.Unplaced = &row;
    try {
      st.WriteUpdate(row);
    } catch (...) {
      st.Unplaced = nullptr;
      row.Values.swap(buf);
      if (reindex) st.KeyIndex.insert(&row);
      throw;
    }
    st.Unplaced = nullptr;
    if (reindex) st.KeyIndex.insert(&row);
    std::vector<DatasetImpl*>& current = st.CurrentViews;
    current.clear();
    ForEachSorted(st, [&](DatasetImpl* v) {
      if (v->Current(st)) current.push_back(v);
    });
    // Versions count only for the fields some sorted rows are ordered by: a
    // view stays current while the versions of its order fields hold, and
    // sorted rows live only among the views and the parked ones.
    std::vector<int>& ordered = st.OrderedFields;
    ordered.clear();
    ForEachSorted(st, [&](DatasetImpl* v) {
      for (int f : v->order)
        if (std::find(ordered.begin(), ordered.end(), f) == ordered.end()) ordered.push_back(f);
    });
    for (int f : ordered)
      if (!(old[size_t(f)] == row.Values[size_t(f)])) ++st.FieldVersion[size_t(f)];
    for (DatasetImpl* v : current) v->RowChanged(st, &row, old);
    ++st.ChangeCount;
    impl_->boundsValid = impl_->boundsValid && !impl_->SortedStale();
    // A row whose place did not change is where the cursor stands; only a
    // row that moves is found again when the view is next placed. Left
    // set, the remembered row would answer every later read.
    impl_->pendingRow = impl_->boundsValid ? nullptr : &row;
    impl_->pendingGone = st.RowsGone;
  }
  state_ = DatasetState::Browse;
  impl_->buffer.clear();
  impl_->editing = nullptr;
  st.TouchViews();
}

void Dataset::Delete() {
  RequireModifiable();
  if (state_ == DatasetState::Insert) {
    Cancel();
    return;
  }
  Cancel();
  TableRow* r = impl_->CurrentRow();
  if (!r) RaiseDatabaseError(fmt::format("Tabulka {} je prázdná, není co smazat.", DisplayName()));
  TableStore& st = *impl_->store;
  // The cursor goes to the row that followed the deleted one in this view,
  // or to the new last row (at the end, as Last leaves it) when the last
  // one went, so that a loop deleting some rows as it goes sees each row.
  const size_t at = impl_->lo + size_t(impl_->pos);
  TableRow* const after = at + 1 < impl_->hi ? impl_->sorted[at + 1] : nullptr;
  TableRow* const before = at > impl_->lo ? impl_->sorted[at - 1] : nullptr;
  auto placeCursor = [&] {
    impl_->pendingRow = after ? after : before;
    impl_->pendingGone = st.RowsGone;
  };
  st.NoteBeforeWrite();
  // Where the row stands in each up-to-date view, found while it is there.
  const uint64_t layoutBefore = st.LayoutVersion;
  std::vector<std::pair<DatasetImpl*, ptrdiff_t>> places;
  ForEachSorted(st, [&](DatasetImpl* v) {
    if (v->Current(st))
      if (const ptrdiff_t at = v->FindSorted(r, r->Values); at >= 0) places.emplace_back(v, at);
  });
  st.WriteDelete(*r);
  const TableRow* gone = r;
  if (r->Deleted) {
    // dBASE keeps the row in its file, marked.
    st.KeyIndex.erase(r);
    ++st.RowsGone;
    ++st.LayoutVersion;
    ++st.ChangeCount;
  } else {
    st.RemoveRow(r);
  }
  if (st.LayoutVersion == layoutBefore + 1)
    for (auto [v, at] : places)
      if (v->sortedLayout == layoutBefore && v->FieldsCurrent(st) && size_t(at) < v->sorted.size() &&
          v->sorted[size_t(at)] == gone) {
        v->sorted.erase(v->sorted.begin() + at);
        v->sortedLayout = st.LayoutVersion;
        v->boundsValid = false;
      }
  impl_->boundsValid = false;
  placeCursor();
  st.TouchViews();
  st.WriteDone();
  placeCursor();
  impl_->EnsureView();
  if (!after) impl_->eof = true;
}

const TableValue& Dataset::CurrentValue(int field) const {
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) return impl_->Edited()[size_t(field)];
  if (state_ == DatasetState::Inactive) return kNull;
  TableRow* r = impl_->Pending() ? impl_->pendingRow : impl_->CurrentRow();
  return r ? r->Values[size_t(field)] : kNull;
}

const std::vector<TableValue>* Dataset::CurrentValues() const {
  if (state_ == DatasetState::Edit || state_ == DatasetState::Insert) return &impl_->Edited();
  if (state_ == DatasetState::Inactive) return nullptr;
  TableRow* r = impl_->Pending() ? impl_->pendingRow : impl_->CurrentRow();
  return r ? &r->Values : nullptr;
}

void Dataset::SetCurrentValue(int field, TableValue value) {
  if (state_ != DatasetState::Edit && state_ != DatasetState::Insert) {
    RequireActive();
    RaiseDatabaseError(fmt::format("Tabulka {} není v režimu úprav ani vkládání.", DisplayName()));
  }
  const TableStore& st = *impl_->store;
  TableValue v = ConvertForField(st.Defs[size_t(field)], value, impl_->displayName);
  st.CheckValue(field, v);
  impl_->TakeEditedRow();
  impl_->buffer[size_t(field)] = std::move(v);
  // A detail of this dataset follows the edited values of its link; the
  // other values move no view, and every view placed stays placed.
  const std::vector<bool>& followed = impl_->followedFields;
  if (size_t(field) < followed.size() && followed[size_t(field)]) impl_->Touch();
}

void Dataset::BuildFields() {
  impl_->fields.clear();
  impl_->fieldIndex.clear();
  impl_->otherNames = false;
  // The name cannot change while the dataset is open; every value set
  // would otherwise build it anew for messages it seldom raises.
  impl_->displayName = DisplayName();
  const FieldDefs& defs = impl_->store->Defs;
  for (size_t i = 0; i < defs.size(); ++i) {
    // The first of equal names wins, as in FindFieldDef.
    if (IsPlainAscii(defs[i].Name)) impl_->fieldIndex.emplace(defs[i].Name, int(i));
    else impl_->otherNames = true;
  }
  for (size_t i = 0; i < impl_->store->Defs.size(); ++i)
    impl_->fields.push_back(std::make_unique<Field>(this, int(i)));
}

// --- State guard -------------------------------------------------------------------------

struct DatasetStateGuard::Saved {
  bool active = false;
  bool hasRange = false;
  std::vector<TableValue> start, end;
  Bookmark mark;
  bool eof = false;
};

DatasetStateGuard::DatasetStateGuard(Dataset& dataset) : dataset_(&dataset), saved_(std::make_unique<Saved>()) {
  saved_->active = dataset.Active();
  if (!saved_->active) return;
  saved_->hasRange = dataset.impl_->hasRange;
  saved_->start = dataset.impl_->rangeStart;
  saved_->end = dataset.impl_->rangeEnd;
  saved_->mark = dataset.GetBookmark();
  saved_->eof = dataset.Eof();
}

DatasetStateGuard::~DatasetStateGuard() {
  if (!dataset_ || !saved_->active || !dataset_->Active()) return;
  try {
    dataset_->Cancel();
    DatasetImpl& d = *dataset_->impl_;
    d.hasRange = saved_->hasRange;
    d.rangeStart = saved_->start;
    d.rangeEnd = saved_->end;
    d.boundsValid = false;
    d.pendingRow = nullptr;
    d.Touch();
    d.EnsureView();
    if (!dataset_->GotoBookmark(saved_->mark)) dataset_->First();
  } catch (const std::exception&) {
    // A destructor must not throw; the dataset stays where the look-up left it.
  }
}

}  // namespace sulka
