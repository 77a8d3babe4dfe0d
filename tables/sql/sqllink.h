#pragma once
// Inside the engine: one SQL database as queries and transactions see it,
// whichever server holds it. SQLite is the embedded default; PostgreSQL is
// reached through libpq. A statement names its parameters ":name" on both;
// every value goes in bound, never into the text.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/fielddefs.h"
#include "tables/value.h"

namespace sulka {

class SqlConnection;

// One prepared statement and, once stepped, its rows.
class SqlCursor {
 public:
  virtual ~SqlCursor() = default;
  // The statement's parameters by position from 1, named without the colon.
  virtual int ParamCount() const = 0;
  virtual std::string ParamName(int index) const = 0;
  virtual void Bind(int index, const TableValue& value) = 0;
  // The first call runs the statement; true while a row is under the cursor.
  // Raises EDatabaseError with the server's message.
  virtual bool Step() = 0;
  virtual int ColumnCount() const = 0;
  // The column's name and type; Unknown when the server does not say (an
  // expression on SQLite), and the values then come as the server has them.
  virtual FieldDef ColumnDef(int index) const = 0;
  virtual TableValue Column(int index, const FieldDef& def) const = 0;
  // Whether the statement left the database as it was (after Step).
  virtual bool ReadOnly() const = 0;
  virtual int Changes() const = 0;
  // Date and time texts read as empty because they left the calendar.
  virtual size_t OutOfRange() const { return 0; }
};

// Rows going into one table, each a value per column in the order the
// columns were named. The values are bound by position, never written into
// SQL text.
class SqlRowSink {
 public:
  virtual ~SqlRowSink() = default;
  // May raise EDatabaseError with the server's message.
  virtual void Add(const std::vector<TableValue>& row) = 0;
  // Ends the rows; raises EDatabaseError when the server refused any of
  // them. Rows not finished are dropped.
  virtual void Finish() = 0;
};

class SqlLink {
 public:
  virtual ~SqlLink() = default;
  // "SQLite" or "PostgreSQL", for messages.
  virtual std::string_view ServerKind() const = 0;
  virtual std::unique_ptr<SqlCursor> Prepare(std::string_view sql) = 0;
  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool HasTable(const std::string& table) = 0;
  // Many rows into a table in one go: SQLite steps one prepared statement,
  // PostgreSQL takes one COPY stream. The names must be plain names
  // (letters, digits, "_"); they fold to lower case on PostgreSQL as in any
  // statement. Nothing else runs on the link until Finish or the sink's end.
  virtual std::unique_ptr<SqlRowSink> InsertRows(const std::string& table, const std::vector<std::string>& columns) = 0;
};

// Raises EDatabaseError unless the table and every column have plain
// names, so that they can stand unquoted in a statement.
void CheckPlainNames(const std::string& table, const std::vector<std::string>& columns);

// Where a PostgreSQL database is; the password stays out of every message.
struct PgSettings {
  std::string Host;  // a name, an address or a socket folder; empty: the local default
  std::string Port;
  std::string Database;
  std::string User;
  std::string Password;
};

std::unique_ptr<SqlLink> MakeSqliteLink(SqlConnection& conn);
// Raises EDatabaseError with the server's message when it cannot connect.
std::unique_ptr<SqlLink> MakePostgresLink(const PgSettings& settings);

// Rewrites ":name" parameters outside quotes and comments to "$1", "$2" ...
// in order of first appearance; names go to `names`. A "::" cast stays.
std::string NumberParameters(std::string_view sql, std::vector<std::string>& names);

}  // namespace sulka
