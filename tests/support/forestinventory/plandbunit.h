#pragma once
// A small forest-plan SQL database for tests: the tables with the columns
// the readers and the operations use, and a unit filled with every kind of
// row (compartment 4 before 3 in the rows, a stand group with two storeys,
// a species in two rows, damage, afforestation, the lands, texts with
// apostrophes and SQL text in them).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tables/value.h"

namespace sulka {

using PlanDbRow = std::vector<std::pair<std::string, TableValue>>;

// The tables and their column definitions, in creation order.
const std::vector<std::pair<std::string, std::string>>& PlanDbSchema();
// Creates the tables in the connection of that name.
void PlanDbCreateTables(const std::string& database);
// Inserts one row, every value bound.
void PlanDbInsert(const std::string& database, const std::string& table, const PlanDbRow& row);
void PlanDbUnit(const std::string& database, int64_t kod, int64_t kodId, const std::string& name);

}  // namespace sulka
