#pragma once
// Inside the engine: one SQLite connection with the statements the engine
// runs on it. Every value goes in as a bound parameter.

#include <string>
#include <string_view>
#include <vector>

#include "tables/fielddefs.h"
#include "tables/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sulka {

class SqlConnection {
 public:
  // ":memory:" for an in-memory database. Raises EDatabaseError.
  SqlConnection(const std::string& file, bool readOnly);
  ~SqlConnection();
  SqlConnection(const SqlConnection&) = delete;
  SqlConnection& operator=(const SqlConnection&) = delete;

  sqlite3* Handle() const { return db_; }
  // Runs a statement without rows; raises with SQLite's message.
  void Exec(std::string_view sql);
  // The message of the connection's last failure.
  std::string LastError() const;

  // Identifier in double quotes, inner quotes doubled.
  static std::string Quote(std::string_view name);
  // The SQL column type of a field and back.
  static std::string DeclType(const FieldDef& def);
  static FieldDef DefFromDecl(std::string_view name, std::string_view decl);
  // The columns of a table (PRAGMA table_info), and its primary key columns
  // in key order.
  FieldDefs TableFields(const std::string& table, std::vector<std::string>* primaryKey = nullptr);
  bool HasTable(const std::string& table);

 private:
  sqlite3* db_ = nullptr;
};

// A prepared statement that finalises itself.
class SqlStatement {
 public:
  // With onlyOne, a text holding more than one statement is refused.
  SqlStatement(SqlConnection& conn, std::string_view sql, bool onlyOne = false);
  ~SqlStatement();
  SqlStatement(const SqlStatement&) = delete;
  SqlStatement& operator=(const SqlStatement&) = delete;
  sqlite3_stmt* Handle() const { return stmt_; }
  // Binds by position from 1.
  void Bind(int index, const TableValue& value);
  // True while there is a row; raises on failure.
  bool Step();
  void Reset();
  // The column's value as the field wants it. A date or time text outside
  // the calendar or the day is read as empty and counted.
  TableValue Column(int index, const FieldDef& def) const;
  int ColumnCount() const;
  size_t OutOfRange() const { return outOfRange_; }

 private:
  SqlConnection& conn_;
  sqlite3_stmt* stmt_ = nullptr;
  mutable size_t outOfRange_ = 0;
};

}  // namespace sulka
