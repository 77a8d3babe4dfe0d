#include "tables/database.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "core/base/text.h"
#include "tables/errors.h"
#include "tables/journal.h"
#include "tables/paradox/pxindex.h"
#include "tables/sql/sqlconnection.h"
#include "tables/sql/sqllink.h"
#include "tables/store.h"

namespace sulka {

namespace fs = std::filesystem;

namespace {

std::map<std::string, Database*>& Databases() {
  static std::map<std::string, Database*> dbs;
  return dbs;
}

std::vector<std::string>& Passwords() {
  static std::vector<std::string> pw;
  return pw;
}

std::string KeyOf(std::string_view name) { return AsciiUpperCase(name); }

}  // namespace

struct Database::Journal {
  // Each file written inside the transaction with the copy of what it held.
  std::vector<std::pair<std::string, std::string>> Copies;
  // Stores that undo their own writes; held so that a table closed inside
  // the transaction keeps its savepoint until Commit or Rollback.
  std::vector<std::shared_ptr<TableStore>> Savepoints;
  std::string Folder;
  // What the files held, on disk; made at the first write.
  std::unique_ptr<FolderJournal> Disk;
};

Database::Database() = default;
Database::Database(std::string_view name) : name_(name) {}

Database::~Database() {
  try {
    if (inTransaction_) Rollback();
  } catch (const std::exception&) {
    // Destruction cannot report; the copies stay beside the files.
  }
  Disconnect();
}

void Database::SetDatabaseName(std::string_view name) {
  if (connected_) RaiseDatabaseError(fmt::format("Databázi {} nelze přejmenovat, je připojená.", name_));
  name_ = name;
}
void Database::SetDriverName(std::string_view driver) { driver_ = driver; }
void Database::SetAliasName(std::string_view alias) { alias_ = alias; }

std::string Database::ParamValue(std::string_view name) const {
  const std::string key = AsciiUpperCase(name);
  for (const std::string& line : params_) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string n = AsciiUpperCase(line.substr(0, eq));
    while (!n.empty() && n.back() == ' ') n.pop_back();
    if (n == key) return line.substr(eq + 1);
  }
  return {};
}

void Database::SetParamValue(std::string_view name, std::string_view value) {
  const std::string key = AsciiUpperCase(name);
  for (std::string& line : params_) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos && AsciiUpperCase(line.substr(0, eq)) == key) {
      line = fmt::format("{}={}", line.substr(0, eq), value);
      return;
    }
  }
  params_.push_back(fmt::format("{}={}", name, value));
}

bool Database::IsPostgres() const {
  const std::string d = AsciiUpperCase(driver_);
  return d == "POSTGRESQL" || d == "POSTGRES" || d == "PGSQL";
}

bool Database::IsSql() const {
  const std::string d = AsciiUpperCase(driver_);
  if (d == "SQLITE") return true;
  if (d.empty() || d == "STANDARD") return d.empty() && !alias_.empty();
  return true;
}

std::string Database::Folder() const {
  if (IsSql()) return {};
  return ResolvePath(ParamValue("PATH"));
}

void Database::Connect() {
  if (connected_) return;
  if (name_.empty()) RaiseDatabaseError("Databáze nemá jméno.");
  if (Database* other = FindDatabase(name_); other && other != this)
    RaiseDatabaseError(fmt::format("Databáze jménem {} už je připojená.", name_));
  if (IsPostgres()) {
    PgSettings pg;
    pg.Host = ParamValue("SERVER NAME");
    if (pg.Host.empty()) pg.Host = ParamValue("HOST");
    pg.Port = ParamValue("PORT");
    pg.Database = ParamValue("DATABASE");
    pg.User = ParamValue("USER NAME");
    pg.Password = ParamValue("PASSWORD");
    link_ = MakePostgresLink(pg);
  } else if (IsSql()) {
    std::string file = ParamValue("DATABASE");
    if (file.empty()) RaiseDatabaseError(fmt::format("Databáze {}: chybí parametr DATABASE= se souborem.", name_));
    if (file != ":memory:") file = ResolvePath(file);
    sql_ = std::make_unique<SqlConnection>(file, ReadOnly);
    link_ = MakeSqliteLink(*sql_);
  } else {
    const std::string folder = Folder();
    std::error_code ec;
    // The planner knows the folder, not the name the program gave it.
    if (folder.empty()) RaiseDatabaseError(fmt::format("Databáze {} nemá nastavenou složku tabulek.", name_));
    if (!fs::is_directory(folder, ec)) RaiseDatabaseError(fmt::format("Složka tabulek \"{}\" neexistuje.", folder));
  }
  Databases()[KeyOf(name_)] = this;
  connected_ = true;
}

void Database::Disconnect() {
  if (!connected_) return;
  auto& dbs = Databases();
  auto it = dbs.find(KeyOf(name_));
  if (it != dbs.end() && it->second == this) dbs.erase(it);
  if (link_) {
    // The server ends an open transaction with the connection.
    inTransaction_ = false;
    journal_.reset();
  }
  link_.reset();
  sql_.reset();
  connected_ = false;
}

void Database::StartTransaction() {
  if (!connected_) Connect();
  if (inTransaction_) RaiseDatabaseError(fmt::format("Databáze {} už má otevřenou transakci.", name_));
  if (link_) link_->Begin();
  journal_ = std::make_unique<Journal>();
  if (!link_) journal_->Disk = std::make_unique<FolderJournal>(Folder());
  inTransaction_ = true;
}

void Database::Commit() {
  if (!inTransaction_) RaiseDatabaseError(fmt::format("Databáze {} nemá otevřenou transakci.", name_));
  // Every store writes its rows first; one that cannot leaves all of them
  // still undoable, so the caller may roll back.
  for (auto& store : journal_->Savepoints) store->Flush();
  for (auto& [file, copy] : journal_->Copies) FlushOpenStore(StoreKey(file));
  if (link_) link_->Commit();
  // Every file is written: from here on the transaction stands, also for
  // a program that dies before the copies are gone.
  if (journal_->Disk) journal_->Disk->Finish();
  for (auto& store : journal_->Savepoints) store->CommitSavepoint();
  std::error_code ec;
  for (auto& [file, copy] : journal_->Copies) fs::remove(copy, ec);
  journal_.reset();
  inTransaction_ = false;
}

void Database::Rollback() {
  if (!inTransaction_) RaiseDatabaseError(fmt::format("Databáze {} nemá otevřenou transakci.", name_));
  inTransaction_ = false;
  if (link_) {
    link_->Rollback();
    ReloadOpenStoresOf(this);
  }
  std::string failed;
  // Savepoints first: a file copied after a savepoint began holds what the
  // savepoint had not yet undone.
  for (auto it = journal_->Savepoints.rbegin(); it != journal_->Savepoints.rend(); ++it) {
    try {
      (*it)->RollbackSavepoint();
    } catch (const std::exception&) {
      // Reported below by name; the other tables are still restored.
      failed = (*it)->Path;
    }
  }
  for (auto& [file, copy] : journal_->Copies) {
    std::error_code ec;
    fs::rename(copy, file, ec);
    if (ec) failed = file;
    ReloadOpenStore(StoreKey(file));
    try {
      // An index written inside the transaction belongs to rows now gone.
      if (AsciiUpperCase(fs::path(file).extension().string()) == ".DB") RefreshPrimaryIndex(file);
    } catch (const std::exception&) {
      // Reported below by name with the tables not restored.
      failed = file;
    }
  }
  // A file that could not be put back keeps the journal on disk for the
  // next open of the folder.
  if (failed.empty() && journal_->Disk) journal_->Disk->Finish();
  journal_.reset();
  if (!failed.empty()) RaiseDatabaseError(fmt::format("Tabulku {} se nepodařilo vrátit do stavu před transakcí.", failed));
}

void Database::NoteStoreBeforeWrite(TableStore& store) {
  if (!inTransaction_ || link_) return;
  for (auto& s : journal_->Savepoints)
    if (s.get() == &store) return;
  if (!store.BeginSavepoint()) {
    NoteFileBeforeWrite(store.Path);
    return;
  }
  journal_->Savepoints.push_back(store.shared_from_this());
}

void Database::NoteFileBeforeWrite(const std::string& path) {
  if (!inTransaction_ || link_) return;
  for (auto& c : journal_->Copies)
    if (c.first == path) return;
  if (auto open = FindOpenStore(StoreKey(path))) {
    if (open->InSavepoint()) {
      open->KeepSavepointWhole();
      return;
    }
    // The copy must hold what the open table holds.
    open->Flush();
  }
  const std::string copy = path + ".~tr";
  std::error_code ec;
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) RaiseDatabaseError(fmt::format("Tabulku {} nelze zapsat v transakci: {}", path, ec.message()));
  if (journal_->Disk) journal_->Disk->NoteCopy(path, copy);
  journal_->Copies.emplace_back(path, copy);
}

FolderJournal* Database::WriteJournal() const {
  return inTransaction_ && journal_ ? journal_->Disk.get() : nullptr;
}

Database* FindDatabase(std::string_view name) {
  auto& dbs = Databases();
  auto it = dbs.find(KeyOf(name));
  return it == dbs.end() ? nullptr : it->second;
}

void AddTablePassword(std::string_view password) {
  auto& pw = Passwords();
  if (std::find(pw.begin(), pw.end(), password) == pw.end()) pw.emplace_back(password);
}

void RemoveTablePassword(std::string_view password) {
  auto& pw = Passwords();
  pw.erase(std::remove(pw.begin(), pw.end(), password), pw.end());
}

void RemoveAllTablePasswords() { Passwords().clear(); }
std::vector<std::string> TablePasswords() { return Passwords(); }

namespace {
std::string& DefaultPasswordSetting() {
  static std::string pw = [] {
    if (const char* env = std::getenv("SULKA_TABLE_PASSWORD")) return std::string(env);
    // The shipped settings file beside the program holds the value the
    // inventory tables have always used; nothing is built in here.
    std::string text;
    const std::string file = GetProgramDir() + "tables.ini";
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return std::string();
    char buf[4096];
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    text.assign(buf, n);
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
      if (AsciiUpperCase(line.substr(0, 6)) == "HESLO=") return line.substr(6);
      start = end + 1;
    }
    return std::string();
  }();
  return pw;
}
}  // namespace

std::string DefaultTablePassword() { return DefaultPasswordSetting(); }
void SetDefaultTablePassword(std::string_view password) { DefaultPasswordSetting() = password; }

}  // namespace sulka
