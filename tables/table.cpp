#include "tables/table.h"

#include <filesystem>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "tables/database.h"
#include "tables/datasetimpl.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/sql/sqlconnection.h"
#include "tables/sql/sqllink.h"
#include "tables/store.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

std::string Extension(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return AsciiUpperCase(name.substr(dot));
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

Table::Table() = default;
Table::~Table() {
  try {
    Close();
  } catch (const std::exception&) {
    // A destructor cannot report a failed write; the file stays the whole
    // old table, and the rows stay with any other open table of the file.
    Dataset::Close();
  }
}

void Table::SetDatabaseName(std::string_view name) {
  if (Active()) RaiseDatabaseError(fmt::format("Tabulka {} je otevřená, databázi nelze změnit.", DisplayName()));
  databaseName_ = name;
}

void Table::SetTableName(std::string_view name) {
  if (Active()) RaiseDatabaseError(fmt::format("Tabulka {} je otevřená, jméno nelze změnit.", DisplayName()));
  tableName_ = name;
}

std::string Table::DisplayName() const { return tableName_.empty() ? std::string("(bez jména)") : tableName_; }

std::string Table::FilePath() const {
  if (tableName_.empty()) RaiseDatabaseError("Tabulka nemá jméno.");
  std::string folder;
  if (Database* db = FindDatabase(databaseName_)) {
    if (db->IsSql()) return {};
    folder = db->ParamValue("PATH");
  } else {
    folder = databaseName_;
  }
  std::string path = IsRelativePath(tableName_) && !folder.empty() ? folder : std::string();
  if (!path.empty()) AddBackslash(path);
  path += tableName_;
  path = ResolvePath(path);
  if (Extension(path).empty()) {
    if (FileExists(ResolvePath(path + ".DB"))) return ResolvePath(path + ".DB");
    if (FileExists(ResolvePath(path + ".DBF"))) return ResolvePath(path + ".DBF");
    return ResolvePath(path + ".DB");
  }
  return path;
}

TableKind Table::Kind() const {
  if (Database* db = FindDatabase(databaseName_); db && db->IsSql()) return TableKind::Sql;
  const std::string ext = Extension(FilePath());
  if (ext == ".DBF") return TableKind::DBase;
  if (ext == ".DB") return TableKind::Paradox;
  return TableKind::Unknown;
}

bool Table::Exists() const {
  Database* db = FindDatabase(databaseName_);
  if (db && db->IsSql()) {
    if (!db->Connected()) db->Connect();
    return db->Link()->HasTable(tableName_);
  }
  return FileExists(FilePath());
}

void Table::Open() {
  if (Active()) return;
  Database* db = FindDatabase(databaseName_);
  if (db && !db->Connected()) db->Connect();
  std::shared_ptr<TableStore> store;
  if (db && db->IsSql()) {
    const std::string key = "sql:" + db->DatabaseName() + ":" + AsciiUpperCase(tableName_);
    store = FindOpenStore(key);
    if (!store) {
      store = OpenSqlStore(*db, tableName_);
      RegisterOpenStore(key, store);
    }
  } else {
    const std::string path = FilePath();
    if (!FileExists(path)) RaiseDatabaseError(fmt::format("Tabulka {} neexistuje (soubor \"{}\").", tableName_, path));
    const std::string key = StoreKey(path);
    store = FindOpenStore(key);
    const bool readOnly = ReadOnly || (db && db->ReadOnly);
    if (store) {
      if (Exclusive || store->ExclusiveUse)
        RaiseDatabaseError(fmt::format("Tabulka {} je už otevřená, výhradně ji otevřít nelze.", tableName_));
      if (!readOnly && store->ReadOnly) {
        // Someone opened it for reading only; open it again for writing.
        store.reset();
      }
    }
    if (!store) {
      const TableKind kind = Kind();
      if (kind == TableKind::Paradox) store = OpenParadoxStore(path, readOnly);
      else if (kind == TableKind::DBase) store = OpenDbaseStore(path, readOnly);
      else RaiseDatabaseError(fmt::format("Soubor \"{}\" není tabulka Paradoxu (.DB) ani dBASE (.DBF).", path));
      RegisterOpenStore(key, store);
    }
    store->Db = db;
    store->ExclusiveUse = Exclusive;
  }
  ++store->OpenCount;
  impl_->Attach(store);
  state_ = DatasetState::Browse;
  impl_->Touch();
  BuildFields();
  try {
    SetIndexFieldNames(indexFieldNames_);
    if (master_) SetMasterFields(masterFields_);
  } catch (...) {
    Close();
    throw;
  }
  First();
}

void Table::Close() {
  if (!Active()) return;
  // A pending edit or insert is dropped: callers post before they close.
  Cancel();
  // The last table of a file writes what its posts noted (inside a
  // transaction, Commit does); a failure leaves the table open.
  if (impl_->store && impl_->store->OpenCount <= 1 && !impl_->store->InSavepoint()) impl_->store->Flush();
  if (impl_->store) {
    if (--impl_->store->OpenCount <= 0) impl_->store->ExclusiveUse = false;
  }
  Dataset::Close();
}

void Table::SetIndexFieldNames(std::string_view names) {
  indexFieldNames_ = names;
  if (!Active()) return;
  std::vector<int> order;
  for (const std::string& n : SplitFieldList(names)) {
    const int i = FindFieldDef(impl_->store->Defs, n);
    if (i < 0) RaiseDatabaseError(fmt::format("Tabulka {} nemá pole {} indexu.", DisplayName(), n));
    order.push_back(i);
  }
  if (order.empty() && master_) {
    for (const std::string& n : SplitFieldList(masterFields_)) {
      const int i = FindFieldDef(impl_->store->Defs, n);
      if (i < 0) RaiseDatabaseError(fmt::format("Tabulka {} nemá pole {} pro vazbu na nadřízenou tabulku.", DisplayName(), n));
      order.push_back(i);
    }
  }
  if (order.empty()) order = impl_->store->PrimaryKey;
  if (order != impl_->order) {
    impl_->Park();
    impl_->order = std::move(order);
    impl_->sortedLayout = 0;
    impl_->boundsValid = false;
    impl_->sortedFieldVersions.clear();
    impl_->Touch();
  }
}

std::vector<std::string> Table::PrimaryKeyFields() const {
  std::vector<std::string> out;
  if (impl_->store)
    for (int f : impl_->store->PrimaryKey) out.push_back(impl_->store->Defs[size_t(f)].Name);
  return out;
}

void Table::SetMasterSource(Dataset* master) {
  if (master == this) RaiseDatabaseError(fmt::format("Tabulka {} nemůže být sama sobě nadřízenou.", DisplayName()));
  master_ = master;
  impl_->master = nullptr;
  impl_->boundsValid = false;
  impl_->Touch();
  if (Active()) {
    SetIndexFieldNames(indexFieldNames_);
    if (master_) SetMasterFields(masterFields_);
  }
}

void Table::SetMasterFields(std::string_view names) {
  masterFields_ = names;
  if (!Active() || !master_) return;
  SetIndexFieldNames(indexFieldNames_);
  impl_->master = master_;
  impl_->masterFieldNames = SplitFieldList(names);
  if (impl_->masterFieldNames.size() > impl_->order.size())
    RaiseDatabaseError(fmt::format("Tabulka {} má v indexu méně polí, než kolik jich vazba na nadřízenou tabulku potřebuje.", DisplayName()));
  impl_->masterFieldIdx.clear();
  impl_->masterKey.clear();
  impl_->masterHasRow = false;
  impl_->masterPrimed = false;
  impl_->boundsValid = false;
  impl_->Touch();
}

namespace {
// Into a buffer the dataset keeps: look-ups set a range or find a key for
// every row they read.
void KeyFor(const DatasetImpl& d, const std::vector<TableValue>& key, std::vector<TableValue>& out) {
  if (key.size() > d.order.size())
    RaiseDatabaseError(fmt::format("Tabulka {}: klíč má víc hodnot ({}) než index polí ({}).", d.displayName, key.size(), d.order.size()));
  out.resize(key.size());
  for (size_t i = 0; i < key.size(); ++i)
    out[i] = ConvertForField(d.store->Defs[size_t(d.order[i])], key[i], d.displayName);
}
std::vector<TableValue> TextKey(const std::vector<std::string>& key) {
  return std::vector<TableValue>(key.begin(), key.end());
}
}  // namespace

void Table::SetRange(const std::vector<TableValue>& start, const std::vector<TableValue>& end) {
  RequireActive();
  LeaveEditing();
  // Both converted before either is taken: a value that does not convert
  // leaves the range as it was.
  KeyFor(*impl_, start, impl_->nextStart);
  KeyFor(*impl_, end, impl_->nextEnd);
  // The range the view shows already (a view following a level that moved
  // to a row of the same key, or not at all): its rows and their bounds
  // stay, only the move to the first of them is left to do.
  if (impl_->hasRange && impl_->boundsValid && impl_->nextStart == impl_->rangeStart &&
      impl_->nextEnd == impl_->rangeEnd) {
    impl_->pendingRow = nullptr;
    First();
    return;
  }
  impl_->rangeStart.swap(impl_->nextStart);
  impl_->rangeEnd.swap(impl_->nextEnd);
  impl_->hasRange = true;
  impl_->boundsValid = false;
  impl_->pendingRow = nullptr;
  impl_->Touch();
  First();
}

void Table::SetRangeText(const std::vector<std::string>& start, const std::vector<std::string>& end) {
  SetRange(TextKey(start), TextKey(end));
}

void Table::CancelRange() {
  if (!impl_->hasRange) return;
  LeaveEditing();
  impl_->hasRange = false;
  impl_->rangeStart.clear();
  impl_->rangeEnd.clear();
  impl_->boundsValid = false;
  impl_->Touch();
  if (Active()) First();
}

bool Table::HasRange() const { return impl_->hasRange; }

bool Table::FindKey(const std::vector<TableValue>& key) {
  RequireActive();
  LeaveEditing();
  std::vector<TableValue>& k = impl_->probeKey;
  KeyFor(*impl_, key, k);
  impl_->EnsureView();
  const size_t i = impl_->LowerBound(k, impl_->lo, impl_->hi);
  if (i >= impl_->hi || impl_->CompareRowKey(impl_->sorted[i], k) != 0) return false;
  impl_->pos = ptrdiff_t(i - impl_->lo);
  impl_->eof = impl_->bof = false;
  Scrolled();
  return true;
}

bool Table::FindKeyText(const std::vector<std::string>& key) { return FindKey(TextKey(key)); }

void Table::FindNearest(const std::vector<TableValue>& key) {
  RequireActive();
  LeaveEditing();
  std::vector<TableValue>& k = impl_->probeKey;
  KeyFor(*impl_, key, k);
  impl_->EnsureView();
  const size_t size = impl_->hi - impl_->lo;
  if (size == 0) return;
  size_t i = impl_->LowerBound(k, impl_->lo, impl_->hi);
  if (i >= impl_->hi) i = impl_->hi - 1;
  impl_->pos = ptrdiff_t(i - impl_->lo);
  impl_->eof = impl_->bof = false;
  Scrolled();
}

void Table::FindNearestText(const std::vector<std::string>& key) { FindNearest(TextKey(key)); }

int Table::PhysicalRecNo() const {
  if (!Active()) return 0;
  if (state_ == DatasetState::Insert) return 0;
  TableRow* r = impl_->Pending() ? impl_->pendingRow : impl_->CurrentRow();
  return r ? int(r->Pos) + 1 : 0;
}

int Table::PhysicalRecordCount() const { return impl_->store ? int(impl_->store->Rows.size()) : 0; }

void Table::GotoPhysicalRecNo(int recNo) {
  RequireActive();
  LeaveEditing();
  auto& rows = impl_->store->Rows;
  if (recNo < 1 || recNo > int(rows.size()))
    RaiseDatabaseError(fmt::format("Tabulka {} nemá záznam číslo {}.", DisplayName(), recNo));
  TableRow* target = rows[size_t(recNo - 1)].get();
  if (target->Deleted) RaiseDatabaseError(fmt::format("Záznam {} tabulky {} je smazaný.", recNo, DisplayName()));
  if (!GotoBookmark(Bookmark{target->Id}))
    RaiseDatabaseError(fmt::format("Záznam {} tabulky {} leží mimo zobrazené řádky.", recNo, DisplayName()));
}

void Table::EmptyTable() {
  const bool wasActive = Active();
  if (!wasActive) Open();
  RequireModifiable();
  Cancel();
  TableStore& st = *impl_->store;
  st.NoteBeforeWrite();
  st.WriteEmpty();
  st.ClearRows();
  impl_->boundsValid = false;
  impl_->pendingRow = nullptr;
  st.TouchViews();
  st.WriteDone();
  if (!wasActive) Close();
  else First();
}

void Table::CreateTable(const FieldDefs& defs, const std::vector<std::string>& primaryKey) {
  if (Active()) Close();
  if (defs.empty()) RaiseDatabaseError(fmt::format("Tabulka {} nemá žádná pole.", DisplayName()));
  for (size_t i = 0; i < defs.size(); ++i)
    if (FindFieldDef(defs, defs[i].Name) != int(i))
      RaiseDatabaseError(fmt::format("Tabulka {}: pole {} je v definici dvakrát.", DisplayName(), defs[i].Name));
  for (size_t i = 0; i < primaryKey.size(); ++i)
    if (FindFieldDef(defs, primaryKey[i]) < 0)
      RaiseDatabaseError(fmt::format("Tabulka {}: klíčové pole {} není mezi poli.", DisplayName(), primaryKey[i]));
  Database* db = FindDatabase(databaseName_);
  if (db && !db->Connected()) db->Connect();
  if (db && db->IsSql()) {
    CreateSqlTable(*db, tableName_, defs, primaryKey);
    ReloadOpenStore("sql:" + db->DatabaseName() + ":" + AsciiUpperCase(tableName_));
    return;
  }
  const std::string path = FilePath();
  if (auto open = FindOpenStore(StoreKey(path)); open && open->OpenCount > 0)
    RaiseDatabaseError(fmt::format("Tabulku {} nelze vytvořit znovu, je otevřená.", DisplayName()));
  const TableKind kind = Kind();
  if (kind == TableKind::Paradox) {
    for (size_t i = 0; i < primaryKey.size(); ++i)
      if (FindFieldDef(defs, primaryKey[i]) != int(i))
        RaiseDatabaseError(fmt::format("Tabulka {}: klíčová pole musí být první v pořadí polí.", DisplayName()));
    CreateParadoxFile(path, defs, int(primaryKey.size()));
  } else if (kind == TableKind::DBase) {
    CreateDbaseFile(path, defs);
  } else {
    RaiseDatabaseError(fmt::format("Soubor \"{}\" není tabulka Paradoxu (.DB) ani dBASE (.DBF).", path));
  }
}

void Table::FlushBuffers() {
  if (impl_->store) impl_->store->Flush();
}

void Table::Post() { Dataset::Post(); }
void Table::Delete() { Dataset::Delete(); }

}  // namespace sulka
