/*
 * Sets up the folders, tables and global settings the code-list tests run on, and undoes them
 * afterwards. Tables are written below the test's folder and stay open in one vector that owns
 * them, so tests hold bare pointers, valid until the fixture closes and drops the tables.
 */
#include "codelists_fixture.h"

#include <filesystem>

#include "forestdata/codelists/codes/databaseclass.h"
#include "forestdata/codelists/registration.h"
#include "support/tables/filledtable.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka::testing {

void CodeListsTest::SetUp() {
  RecordsTest::SetUp();
  RegisterForestDataClasses();
  for (const char* sub : {"ciselnik", "unit", "other"}) std::filesystem::create_directories(dir / sub);
  SetCodeListFolder((dir / "ciselnik").string());
}

void CodeListsTest::TearDown() {
  for (auto& t : tables) t->Close();
  tables.clear();
  SetCodeListFolder("");
  // The folder list is set through a free function and would outlast this test, so it is emptied
  // here.
  SetOpenedUnitFolders({});
  RecordsTest::TearDown();
}

Table* CodeListsTest::MakeTable(const std::string& file, const FieldDefs& defs, const std::vector<std::string>& key,
                                const std::vector<std::vector<std::string>>& rows) {
  tables.push_back(MakeFilledTable(dir.string(), file, defs, key, rows));
  return tables.back().get();
}

Table* CodeListsTest::CodeList(const std::string& file, const std::vector<std::vector<std::string>>& rows) {
  return MakeTable("ciselnik/" + file, {{"KOD", FieldType::String, 10}, {"POPIS", FieldType::String, 60}}, {}, rows);
}

}  // namespace sulka::testing
