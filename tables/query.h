#pragma once
// SQL statements. With a database name, they run on that database (an SQL
// database, or the tables of a folder named without their folder); without
// one, they run as local SQL on tables named by their path in double quotes:
//   select count(*) from "/data/zdroj/ODDELENI.DB" where ODD = :odd
// Local SQL loads the tables a statement names into an in-memory SQLite
// database, runs the statement there and writes every table it changed
// (INSERT, UPDATE, DELETE, ALTER TABLE ADD/DROP, CREATE TABLE) back to its
// file, replacing the file only by a complete new one.
//
// Values go in as parameters (":name" in the text), never into the text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tables/dataset.h"

namespace sulka {

class Query : public Dataset {
 public:
  Query();
  ~Query() override;

  const std::string& DatabaseName() const { return databaseName_; }
  void SetDatabaseName(std::string_view name);

  // The statement as lines (joined by line breaks).
  std::vector<std::string>& SQL() { return sql_; }
  const std::vector<std::string>& SQL() const { return sql_; }
  void SetSQLText(std::string_view text);
  std::string SQLText() const;

  // Binds ":name" (name without the colon, case ignored).
  void SetParam(std::string_view name, TableValue value);
  void ClearParams();

  // Runs a statement that answers rows and shows them (read-only).
  void Open() override;
  // Runs a statement without rows.
  void ExecSQL();
  int RowsAffected() const { return rowsAffected_; }
  std::string DisplayName() const override;

 private:
  std::string databaseName_;
  std::vector<std::string> sql_;
  std::vector<std::pair<std::string, TableValue>> params_;
  int rowsAffected_ = 0;
};

class Database;
class SqlRowSink;

// Many rows into one table of an SQL database in one go, each row a value
// per column in the order the columns are named. The values are bound by
// the engine, never written into SQL text: PostgreSQL takes them as one
// COPY stream, SQLite through one prepared statement. Table and column
// names must be plain names (letters, digits, "_"). Nothing else may run on
// that database until Finish; rows not finished are dropped.
class RowInserter {
 public:
  // Raises EDatabaseError when the database is no connected SQL database.
  RowInserter(std::string_view databaseName, const std::string& table, const std::vector<std::string>& columns);
  ~RowInserter();
  RowInserter(const RowInserter&) = delete;
  RowInserter& operator=(const RowInserter&) = delete;
  void Add(const std::vector<TableValue>& row);
  // Raises with the server's message when it refused a row (PostgreSQL may
  // tell only here); the rows belong to the database's running transaction.
  void Finish();
  int Rows() const { return rows_; }

 private:
  Database* db_ = nullptr;
  std::unique_ptr<SqlRowSink> sink_;
  int rows_ = 0;
};

}  // namespace sulka
