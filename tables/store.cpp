/*
 * Keeps a table's rows in memory and converts values between text and field types. Rows live in a
 * vector, each knowing its own position, and a key index points into them; changes to the rows
 * raise version counters and stamp the attached views. Before rows are destroyed, views still
 * reading them for an edit are told to take what they need. A registry of weak pointers finds a
 * store that is already open by its path without keeping it alive. Conversions either return a
 * value that fits the field or raise EFieldValueError, and empty input becomes null.
 */
#include "tables/store.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <cstdio>

#include <fmt/format.h>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "tables/database.h"
#include "tables/datasetimpl.h"
#include "tables/errors.h"

namespace sulka {

TableStore::~TableStore() = default;

// Atomic, so calls from several threads get different numbers; counting starts at 1.
uint64_t TableStore::NextSerial() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

void RaiseDatabaseError(const std::string& message) { throw EDatabaseError(message); }

void TableStore::CheckValue(int, const TableValue&) const {}

// Appends a row with a fresh Id and with Pos equal to its index. The key index is not updated
// here, so the caller must see to it. The returned reference survives later additions, because the
// vector holds pointers and the rows themselves do not move.
TableRow& TableStore::AddRow(std::vector<TableValue> values) {
  TouchViews();
  auto row = std::make_unique<TableRow>();
  row->Id = NextId++;
  row->Pos = static_cast<uint32_t>(Rows.size());
  row->Values = std::move(values);
  Rows.push_back(std::move(row));
  ++LayoutVersion;
  ++ChangeCount;
  return *Rows.back();
}

void TableStore::RemoveRow(TableRow* row) {
  // Views editing this row must be settled while it still exists; the erase below destroys it.
  SettleEdits(row);
  TouchViews();
  // The index holds bare pointers, so the entry must go before the row is freed.
  KeyIndex.erase(row);
  const size_t pos = row->Pos;
  Rows.erase(Rows.begin() + static_cast<ptrdiff_t>(pos));
  // Restores Pos equal to index for the rows that moved up. After removing row 1 of five, the old
  // rows 2, 3 and 4 get positions 1, 2 and 3.
  for (size_t i = pos; i < Rows.size(); ++i) Rows[i]->Pos = static_cast<uint32_t>(i);
  ++RowsGone;
  ++LayoutVersion;
  ++ChangeCount;
}

// Follows the same order as RemoveRow: edits first, then the index, then the rows. NextId is not
// set back, so Ids of cleared rows are not given out again.
void TableStore::ClearRows() {
  SettleEdits(nullptr);
  TouchViews();
  KeyIndex.clear();
  Rows.clear();
  ++RowsGone;
  ++LayoutVersion;
  ++ChangeCount;
}

// A null row means all rows are going, so every view whose edit still reads its row is settled.
void TableStore::SettleEdits(const TableRow* row) {
  for (DatasetImpl* v : Views)
    if (v->editReadsRow && (!row || v->editing == row)) v->TakeEditedRow();
}

// All views of the store get the same stamp, taken once.
void TableStore::TouchViews() {
  const uint64_t now = TouchTableViews();
  for (DatasetImpl* v : Views) v->changedAt = now;
}

void TableStore::BumpAll() {
  TouchViews();
  ++LayoutVersion;
  ++ChangeCount;
  // Runs after LayoutVersion has gone up, so every field carries the new version. It also fits the
  // list to Defs, whose length may have changed on a reload.
  FieldVersion.assign(Defs.size(), LayoutVersion);
}

// Null means either that no row has this key or that the table has no primary key.
const TableRow* TableStore::FindByPrimaryKey(const std::vector<TableValue>& values) const {
  if (PrimaryKey.empty()) return nullptr;
  // No row is made for the probe: every post looks its key up.
  auto it = KeyIndex.find(KeyProbe{&values});
  return it == KeyIndex.end() ? nullptr : *it;
}

void TableStore::RebuildKeyIndex() {
  KeyIndex.clear();
  if (PrimaryKey.empty()) return;
  // A file keeps its rows in key order: each then goes in at the end,
  // without a search from the root.
  for (auto& r : Rows)
    if (!r->Deleted) KeyIndex.insert(KeyIndex.end(), r.get());
}

// --- Open stores ---------------------------------------------------------------

namespace {
// Created at first use, so it does not depend on the order in which static objects are set up. The
// weak pointers leave the life of a store to its users.
std::map<std::string, std::weak_ptr<TableStore>>& OpenStores() {
  static std::map<std::string, std::weak_ptr<TableStore>> stores;
  return stores;
}
}  // namespace

// Different spellings of one path, such as "data/../data/a" and "data/a", must lead to the same
// store. The file itself need not exist; if the path cannot be resolved, it is used as given.
std::string StoreKey(const std::string& path) {
  std::error_code ec;
  auto p = std::filesystem::weakly_canonical(std::filesystem::path(path), ec);
  return ec ? path : p.string();
}

// Returns a shared pointer, so the store cannot vanish while the caller uses it. An entry whose
// store is gone is removed on the way.
std::shared_ptr<TableStore> FindOpenStore(const std::string& key) {
  auto& stores = OpenStores();
  auto it = stores.find(key);
  if (it == stores.end()) return nullptr;
  auto s = it->second.lock();
  if (!s) stores.erase(it);
  return s;
}

namespace {
// Entries of stores already closed; pruned whenever the map has doubled, so
// a long session that opens many files keeps only about as many entries as
// it has tables open.
size_t openStoresPruneAt = 64;

void PruneClosedStores() {
  auto& stores = OpenStores();
  std::erase_if(stores, [](const auto& entry) { return entry.second.expired(); });
  // With 100 stores still open the next pruning comes at 200 entries; with 10 it comes at 64, the
  // lower bound.
  openStoresPruneAt = std::max<size_t>(64, 2 * stores.size());
}
}  // namespace

void RegisterOpenStore(const std::string& key, const std::shared_ptr<TableStore>& store) {
  auto& stores = OpenStores();
  // Replaces an earlier entry under the same key. The new store survives the pruning below because
  // the caller still holds it.
  stores[key] = store;
  if (stores.size() >= openStoresPruneAt) PruneClosedStores();
}

size_t OpenStoreEntries() { return OpenStores().size(); }

// Does nothing when the store is not open.
void ReloadOpenStore(const std::string& key) {
  if (auto s = FindOpenStore(key)) s->Reload();
}

void FlushOpenStore(const std::string& key) {
  if (auto s = FindOpenStore(key)) s->Flush();
}

// Collects the stores first and reloads them after the walk, so nothing Reload does to the map can
// upset the iterator. The shared pointers in hit keep the stores alive until then.
void ReloadOpenStoresOf(const Database* db) {
  std::vector<std::shared_ptr<TableStore>> hit;
  auto& stores = OpenStores();
  for (auto it = stores.begin(); it != stores.end();) {
    if (auto s = it->second.lock()) {
      if (s->Db == db) hit.push_back(std::move(s));
      ++it;
    } else {
      it = stores.erase(it);
    }
  }
  for (auto& s : hit) s->Reload();
}

// Announces the store to its database before a write, but only within a transaction. SQL tables
// are left out, since their changes are statements in the SQL database, and so is a store inside a
// savepoint.
void TableStore::NoteBeforeWrite() {
  if (!Db || !Db->InTransaction() || Kind == TableKind::Sql || InSavepoint()) return;
  Db->NoteStoreBeforeWrite(*this);
}

// --- Memory store ------------------------------------------------------------------

namespace {
// The rows exist only in memory, so there is nothing to write and Reload leaves them as they are.
class MemoryStore : public TableStore {
 public:
  void WriteInsert(TableRow&) override {}
  void WriteUpdate(TableRow&) override {}
  void WriteDelete(TableRow&) override {}
  void WriteEmpty() override {}
  void Reload() override {}
};
}  // namespace

std::shared_ptr<TableStore> MakeMemoryStore(std::string name, FieldDefs defs) {
  auto s = std::make_shared<MemoryStore>();
  s->Name = std::move(name);
  s->Defs = std::move(defs);
  s->ReadOnly = true;
  // BumpAll has not run on a new store, so each field gets its first version here.
  s->FieldVersion.assign(s->Defs.size(), 1);
  return s;
}

// --- Conversions -------------------------------------------------------------------

namespace {

// Returns a view into the same text. Only spaces and tabs are cut; line breaks stay.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool ParseDate(std::string_view text, TableDate& d) {
  text = TrimBlanks(text);
  if (text.size() == 8 && text.find_first_not_of("0123456789") == std::string_view::npos) {
    // dBASE keeps dates as YYYYMMDD.
    int32_t v = 0;
    TryStrToInt(text, v);
    // "20240315" is read as the number 20240315 and split into 2024, 3 and 15. Eight digits always
    // fit an int32_t.
    d = {v / 10000, v / 100 % 100, v % 100};
    return d.IsValid();
  }
  int parts[3] = {0, 0, 0};
  int n = 0;
  char sep = 0;
  size_t i = 0;
  while (i < text.size() && n < 3) {
    size_t j = i;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    // A part without digits, as in "1..2024", is refused.
    if (j == i) return false;
    int32_t v = 0;
    if (!TryStrToInt(text.substr(i, j - i), v)) return false;
    parts[n++] = v;
    if (j < text.size()) {
      // The first separator decides for the whole date. In "1-2.2024" the dot stops the loop after
      // two parts, and the date is refused.
      if (!sep) sep = text[j];
      if (text[j] != sep) break;
      ++j;
    }
    i = j;
  }
  if (n != 3) return false;
  // A dash means year first, as in 2024-3-15; a dot or slash means day first, as in 15.3.2024.
  if (sep == '-') d = {parts[0], parts[1], parts[2]};
  else if (sep == '.' || sep == '/') d = {parts[2], parts[1], parts[0]};
  else return false;
  return d.IsValid();
}

// "h:mm", "h:mm:ss" or "h:mm:ss.fff" into milliseconds since midnight: a
// time of day (0:00 to 23:59:59.999); anything else is refused, so that no
// count of hours overflows on its way to milliseconds.
bool ParseTimeOfDay(std::string_view text, int64_t& ms) {
  int parts[3] = {0, 0, 0};
  int n = 0;
  size_t i = 0;
  for (;;) {
    size_t j = i;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    // Each part has one or two digits, and a fourth part is refused.
    if (j == i || j - i > 2 || n == 3) return false;
    parts[n++] = int(text[i] - '0') * (j - i == 2 ? 10 : 1) + (j - i == 2 ? int(text[i + 1] - '0') : 0);
    if (j == text.size() || text[j] != ':') {
      i = j;
      break;
    }
    i = j + 1;
  }
  int64_t fraction = 0;
  // A fraction is read only after seconds. ".5" gives 500; in ".1234" the scale has dropped to 0
  // by the fourth digit, so digits past the milliseconds add nothing.
  if (n == 3 && i < text.size() && text[i] == '.') {
    int scale = 100;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) fraction += (text[i] - '0') * scale;
  }
  // The whole text must be used up, so "12:30.5" and "12:30 x" fail here.
  if (n < 2 || i != text.size() || parts[0] > 23 || parts[1] > 59 || parts[2] > 59) return false;
  // "1:02:03.5" gives 3723 seconds, so 3723500 ms.
  ms = (int64_t(parts[0]) * 3600 + parts[1] * 60 + parts[2]) * 1000 + fraction;
  return true;
}

// Takes Czech and English words in any letter case, with blanks around them. Other text returns
// false and leaves b unchanged.
bool ParseBool(std::string_view text, bool& b) {
  const std::string t = AsciiUpperCase(TrimBlanks(text));
  if (t == "TRUE" || t == "T" || t == "ANO" || t == "A" || t == "Y" || t == "YES" || t == "1") return b = true, true;
  if (t == "FALSE" || t == "F" || t == "NE" || t == "N" || t == "NO" || t == "0") return b = false, true;
  return false;
}

// Never returns, so callers need no return or break after it.
[[noreturn]] void BadValue(const FieldDef& def, const std::string& table, std::string_view what) {
  throw EFieldValueError(fmt::format("Hodnota \"{}\" se nehodí do pole {} ({}) tabulky {}.", what, def.Name,
                                     FieldTypeName(def.Type), table));
}

// Accepts -32767 to 32767 for SmallInt and -2147483647 to 2147483647 for the other types sent
// here; anything beyond raises.
TableValue IntegerFor(const FieldDef& def, int64_t v, const std::string& table) {
  const int64_t limit = def.Type == FieldType::SmallInt ? 32767 : 2147483647;
  if (v > limit || v < -limit) BadValue(def, table, IntToStr(v));
  return v;
}

}  // namespace

// Null gives an empty text. Dates come out day first without leading zeros, as in 15.3.2024, a
// form ParseDate reads back.
std::string ValueToText(const TableValue& value) {
  if (auto* s = std::get_if<TableText>(&value)) return s->str();
  if (auto* i = std::get_if<int64_t>(&value)) return IntToStr(*i);
  if (auto* f = std::get_if<double>(&value)) {
    // Identities and links are whole numbers kept as doubles; below 1e15
    // the general conversion writes them as the integer they are, with no
    // separator.
    if (std::fabs(*f) < 1e15 && *f == std::trunc(*f)) return IntToStr(int64_t(*f));
    return FloatToStr(*f);
  }
  if (auto* b = std::get_if<bool>(&value)) return *b ? "True" : "False";
  if (auto* d = std::get_if<TableDate>(&value)) return fmt::format("{}.{}.{}", d->Day, d->Month, d->Year);
  if (auto* t = std::get_if<TableDateTime>(&value)) {
    // Rounding down keeps the part of the day positive before day zero: -1.25 is day -2 plus 0.75,
    // which is 18:00:00.
    const double days = std::floor(t->Value);
    const TableDate d = TableDate::FromSerial(static_cast<int32_t>(days));
    const int64_t secs = std::llround((t->Value - days) * 86400.0);
    return fmt::format("{}.{}.{} {}:{:02}:{:02}", d.Day, d.Month, d.Year, secs / 3600, secs / 60 % 60, secs % 60);
  }
  return {};
}

TableValue TextToFieldValue(const FieldDef& def, std::string_view text, const std::string& table) {
  switch (def.Type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::Unknown:
      // Text fields keep their blanks; only a truly empty text becomes null. For the other types
      // blanks alone count as empty.
      if (text.empty()) return {};
      return std::string(text);
    default: break;
  }
  const std::string_view t = TrimBlanks(text);
  if (t.empty()) return {};
  switch (def.Type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc: {
      int64_t v = 0;
      // Whole numbers are tried first, so long ones do not lose digits by passing through a
      // double.
      if (TryStrToInt64(t, v)) return IntegerFor(def, v, table);
      double d = 0;
      if (TextToFloat(t, d, '.') || TextToFloat(t, d, ','))
        if (d == std::floor(d) && std::fabs(d) < 9.2e18) return IntegerFor(def, int64_t(d), table);
      BadValue(def, table, t);
    }
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd: {
      double d = 0;
      if (TextToFloat(t, d, '.') || TextToFloat(t, d, ',')) return d;
      BadValue(def, table, t);
    }
    case FieldType::Boolean: {
      bool b = false;
      if (ParseBool(t, b)) return b;
      BadValue(def, table, t);
    }
    case FieldType::Date: {
      TableDate d;
      // Only the text up to the first space is read, so a time after the date is dropped.
      if (ParseDate(t.substr(0, t.find(' ')), d)) return d;
      BadValue(def, table, t);
    }
    case FieldType::DateTime: {
      TableDate d;
      const size_t blank = t.find(' ');
      if (!ParseDate(t.substr(0, blank), d)) BadValue(def, table, t);
      double frac = 0;
      if (blank != std::string_view::npos) {
        int64_t ms = 0;
        if (!ParseTimeOfDay(t.substr(blank + 1), ms)) BadValue(def, table, t);
        frac = double(ms) / 86400000.0;
      }
      // The whole part is the day and the fraction is the time: 12:00 is 43200000 ms, so 0.5.
      // Without a time the value is midnight.
      return TableDateTime{d.ToSerial() + frac};
    }
    case FieldType::Time: {
      int64_t ms = 0;
      if (!ParseTimeOfDay(t, ms)) BadValue(def, table, t);
      return ms;
    }
    default: break;
  }
  return std::string(text);
}

// Text takes the parsing path above; other kinds are matched against the field type. A pair with
// no rule, such as a boolean for a date field, breaks out of the switch to BadValue at the end.
TableValue ConvertForField(const FieldDef& def, const TableValue& value, const std::string& table) {
  if (IsNull(value)) return {};
  if (auto* s = std::get_if<TableText>(&value)) return TextToFieldValue(def, *s, table);
  switch (def.Type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Blob:
    case FieldType::Unknown: {
      std::string t = ValueToText(value);
      if (t.empty()) return {};
      return t;
    }
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Time:
      if (auto* i = std::get_if<int64_t>(&value)) return def.Type == FieldType::Time ? TableValue(*i) : IntegerFor(def, *i, table);
      if (auto* f = std::get_if<double>(&value)) {
        // Infinity, NaN and numbers too big for int64_t are refused before rounding.
        if (!std::isfinite(*f) || std::fabs(*f) > 9.2e18) BadValue(def, table, FloatToStr(*f));
        // Halves go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
        return IntegerFor(def, RoundHalfEven(*f), table);
      }
      if (auto* b = std::get_if<bool>(&value)) return int64_t(*b ? 1 : 0);
      break;
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Bcd:
      if (auto* i = std::get_if<int64_t>(&value)) return double(*i);
      if (auto* f = std::get_if<double>(&value)) return *f;
      if (auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
      break;
    case FieldType::Boolean:
      if (auto* b = std::get_if<bool>(&value)) return *b;
      if (auto* i = std::get_if<int64_t>(&value)) return *i != 0;
      if (auto* f = std::get_if<double>(&value)) return *f != 0;
      break;
    case FieldType::Date:
      if (auto* d = std::get_if<TableDate>(&value)) {
        if (!d->IsValid()) BadValue(def, table, ValueToText(value));
        return *d;
      }
      // Drops the time of day; rounding down gives the right day for negative values too.
      if (auto* t = std::get_if<TableDateTime>(&value)) return TableDate::FromSerial(int32_t(std::floor(t->Value)));
      break;
    case FieldType::DateTime:
      if (auto* t = std::get_if<TableDateTime>(&value)) return *t;
      if (auto* d = std::get_if<TableDate>(&value)) return TableDateTime{double(d->ToSerial())};
      break;
  }
  BadValue(def, table, ValueToText(value));
}

}  // namespace sulka
