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

}  // namespace sulka
