#include "tables/query.h"

#include <fmt/format.h>

#include "core/base/text.h"
#include "tables/database.h"
#include "tables/datasetimpl.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/sql/localsql.h"
#include "tables/sql/sqllink.h"
#include "tables/store.h"

namespace sulka {

Query::Query() = default;
Query::~Query() { Close(); }

void Query::SetDatabaseName(std::string_view name) {
  if (Active()) RaiseDatabaseError("Dotaz je otevřený, databázi nelze změnit.");
  databaseName_ = name;
}

void Query::SetSQLText(std::string_view text) {
  sql_.clear();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    sql_.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

std::string Query::SQLText() const {
  std::string out;
  for (size_t i = 0; i < sql_.size(); ++i) {
    if (i) out += '\n';
    out += sql_[i];
  }
  return out;
}

void Query::SetParam(std::string_view name, TableValue value) {
  for (auto& p : params_)
    if (SameTextUpper(p.first, name)) {
      p.second = std::move(value);
      return;
    }
  params_.emplace_back(std::string(name), std::move(value));
}

void Query::ClearParams() { params_.clear(); }

std::string Query::DisplayName() const { return "dotaz"; }

namespace {
void Locate(const std::string& databaseName, Database*& db, std::string& folder) {
  db = databaseName.empty() ? nullptr : FindDatabase(databaseName);
  if (db && !db->Connected()) db->Connect();
  folder = db ? db->Folder() : databaseName;
}
}  // namespace

void Query::Open() {
  if (Active()) return;
  Database* db = nullptr;
  std::string folder;
  Locate(databaseName_, db, folder);
  SqlRun run = RunSql(db, folder, SQLText(), params_, true);
  rowsAffected_ = run.Changes;
  impl_->Attach(run.Rows);
  impl_->order.clear();
  state_ = DatasetState::Browse;
  impl_->Touch();
  BuildFields();
  First();
}

void Query::ExecSQL() {
  if (Active()) Close();
  Database* db = nullptr;
  std::string folder;
  Locate(databaseName_, db, folder);
  rowsAffected_ = RunSql(db, folder, SQLText(), params_, false).Changes;
}

RowInserter::RowInserter(std::string_view databaseName, const std::string& table, const std::vector<std::string>& columns) {
  std::string folder;
  Locate(std::string(databaseName), db_, folder);
  if (!db_ || !db_->IsSql() || !db_->Link())
    RaiseDatabaseError(fmt::format("Do tabulky {} lze řádky vkládat najednou jen v databázi SQL.", table));
  sink_ = db_->Link()->InsertRows(table, columns);
}

RowInserter::~RowInserter() = default;

void RowInserter::Add(const std::vector<TableValue>& row) {
  if (!sink_) RaiseDatabaseError("Vkládání řádků už skončilo.");
  sink_->Add(row);
  ++rows_;
}

void RowInserter::Finish() {
  if (!sink_) return;
  // The sink ends the server's side even when the server refused the rows.
  std::unique_ptr<SqlRowSink> sink = std::move(sink_);
  sink->Finish();
  // Tables open on the database show the new rows.
  ReloadOpenStoresOf(db_);
}

}  // namespace sulka
