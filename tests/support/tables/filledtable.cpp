/*
 * Creates a table file, opens it, fills it row by row and returns it on its first row.
 */
#include "support/tables/filledtable.h"

#include "tables/field.h"
#include "tables/table.h"

namespace sulka::testing {

std::unique_ptr<Table> MakeFilledTable(const std::string& folder, const std::string& file, const FieldDefs& defs,
                                       const std::vector<std::string>& key,
                                       const std::vector<std::vector<std::string>>& rows) {
  auto t = std::make_unique<Table>();
  t->SetDatabaseName(folder);
  t->SetTableName(file);
  t->CreateTable(defs, key);
  t->Open();
  for (const auto& row : rows) {
    t->Append();
    // Values go in by field position; a row shorter than the field list leaves the remaining
    // fields as Append set them.
    for (size_t i = 0; i < row.size(); ++i) t->FieldAt(int(i)).SetAsString(row[i]);
    t->Post();
  }
  t->First();
  return t;
}

}  // namespace sulka::testing
