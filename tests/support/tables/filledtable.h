#pragma once
// A small table a test writes into its own folder: created with the fields
// and primary key, filled with the rows (texts in field order) and left open
// on its first row.

#include <memory>
#include <string>
#include <vector>

#include "tables/fielddefs.h"

namespace sulka {
class Table;
}

namespace sulka::testing {

std::unique_ptr<Table> MakeFilledTable(const std::string& folder, const std::string& file, const FieldDefs& defs,
                                       const std::vector<std::string>& key,
                                       const std::vector<std::vector<std::string>>& rows);

}  // namespace sulka::testing
