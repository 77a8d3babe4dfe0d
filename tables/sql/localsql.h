#pragma once
// Inside the engine: running one statement of a query.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tables/value.h"

namespace sulka {

class Database;
class TableStore;

struct SqlRun {
  std::shared_ptr<TableStore> Rows;  // the answer's rows when asked for
  int Changes = 0;
};

// On an SQL database, or as local SQL over the table files of `folder`
// (and of any path named in the statement) when db is null or a folder.
SqlRun RunSql(Database* db, const std::string& folder, const std::string& sql,
              const std::vector<std::pair<std::string, TableValue>>& params, bool wantRows);

}  // namespace sulka
