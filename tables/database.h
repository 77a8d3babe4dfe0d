#pragma once
// Database connections and the process-wide session of the table engine.
//
// A connection has a name by which tables and queries refer to it. Its
// driver is "STANDARD" (the Paradox and dBASE tables of the folder given by
// the parameter line "PATH=<folder>"), "SQLITE" (the SQL database file
// given by "DATABASE=<file>"; an alias that names no other driver is served
// by it too) or "POSTGRESQL" (the database "DATABASE=" on the server
// "SERVER NAME=" or "HOST=" with "PORT=", as "USER NAME=" with
// "PASSWORD="). Parameter lines the driver does not use ("SQLPASSTHRU
// MODE=...") are kept and ignored. The password is never put into a
// message.
//
// A table or query whose database name is no registered connection takes
// the name as a folder of Paradox and dBASE tables.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sulka {

class Dataset;
class FolderJournal;
class SqlConnection;
class SqlLink;
class TableStore;

class Database {
 public:
  Database();
  explicit Database(std::string_view name);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // The name tables and queries use; registering happens on Connect and
  // ends on Disconnect.
  const std::string& DatabaseName() const { return name_; }
  void SetDatabaseName(std::string_view name);
  // "STANDARD", "SQLITE" or "POSTGRESQL" (any case); empty means STANDARD.
  const std::string& DriverName() const { return driver_; }
  void SetDriverName(std::string_view driver);
  // An alias stands for a driver with its parameters; here it names an SQL
  // database served through SQLite when no driver is set.
  const std::string& AliasName() const { return alias_; }
  void SetAliasName(std::string_view alias);
  std::vector<std::string>& Params() { return params_; }
  const std::vector<std::string>& Params() const { return params_; }
  // The value of the parameter line "NAME=value" (name case ignored).
  std::string ParamValue(std::string_view name) const;
  void SetParamValue(std::string_view name, std::string_view value);

  bool LoginPrompt = false;
  bool KeepConnection = false;
  bool ReadOnly = false;

  // Raises EDatabaseError with the engine's message when the folder or
  // database cannot be reached, or another connection holds the name.
  void Connect();
  void Disconnect();
  bool Connected() const { return connected_; }
  void SetConnected(bool on) { on ? Connect() : Disconnect(); }

  // The folder of a STANDARD connection (empty otherwise).
  std::string Folder() const;
  bool IsSql() const;
  bool IsPostgres() const;

  // Transactions: on an SQL connection the database's own; on a folder,
  // every table file written inside the transaction is restored by
  // Rollback to what it held at its first write, with the rows of its open
  // tables. Paradox tables write their rows at Commit; a Commit that
  // cannot write them raises and leaves the transaction open. What the
  // files held goes into a journal in the folder before they change
  // (journal.h): a program that dies before Commit ends leaves every file
  // of the transaction to be put back by the next open of the folder.
  void StartTransaction();
  void Commit();
  void Rollback();
  bool InTransaction() const { return inTransaction_; }

  // The SQLite connection behind an SQLite database (connected); null on
  // any other server.
  SqlConnection* Sql() const { return sql_.get(); }
  // The statements of an SQL database, whichever server holds it (connected).
  SqlLink* Link() const { return link_.get(); }

  // Internal: the transaction's journal records a table file before its
  // first write: a file written whole from outside an open table, or the
  // store of an open table (its savepoint, else a copy of its file).
  void NoteFileBeforeWrite(const std::string& path);
  void NoteStoreBeforeWrite(TableStore& store);
  // The journal on disk of a folder transaction, into which a store puts
  // the bytes its writes replace before it writes them; null outside one.
  FolderJournal* WriteJournal() const;

 private:
  std::string name_, driver_, alias_;
  std::vector<std::string> params_;
  bool connected_ = false;
  bool inTransaction_ = false;
  std::unique_ptr<SqlConnection> sql_;
  std::unique_ptr<SqlLink> link_;
  struct Journal;
  std::unique_ptr<Journal> journal_;
};

// The connection registered under that name (case ignored); nullptr when
// none.
Database* FindDatabase(std::string_view name);

// Table passwords: every table opened after AddPassword may use the
// password to read an encrypted Paradox table.
void AddTablePassword(std::string_view password);
void RemoveTablePassword(std::string_view password);
void RemoveAllTablePasswords();
std::vector<std::string> TablePasswords();

// The password the inventory tables are encrypted with: a setting, read
// from the environment variable SULKA_TABLE_PASSWORD when set, else the
// value the inventory tables have always used.
std::string DefaultTablePassword();
void SetDefaultTablePassword(std::string_view password);

}  // namespace sulka
