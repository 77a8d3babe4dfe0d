/*
 * Gives an engine test its surroundings: a fresh folder, a connection over it and tables with
 * predictable rows. SetUp registers the connection as TESTDB and NewTable refers to it by that
 * name, so tables are made after SetUp has connected. MakeCodes builds on NewTable, writes its
 * rows through Append and Post, and hands the table back still open.
 */
#include "engine_fixture.h"

#include <fmt/format.h>

#include <cstdlib>

#include "tables/field.h"

namespace sulka {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  std::string templ = (fs::temp_directory_path() / "sulka-tables-XXXXXX").string();
  // mkdtemp writes the chosen name over the six X's in place, so it needs a writable string.
  if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp");
  path_ = templ;
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void EngineTest::SetUp() {
  db_ = std::make_unique<Database>("TESTDB");
  if (GetParam() == Backend::Sqlite) {
    db_->SetDriverName("SQLITE");
    db_->Params().push_back("DATABASE=" + folder_.File("test.sqlite"));
  } else {
    db_->Params().push_back("PATH=" + folder_.Path());
  }
  db_->Connect();
}

// The connection goes first; folder_ is destroyed later and deletes the files.
void EngineTest::TearDown() { db_.reset(); }

std::string EngineTest::TableName(const std::string& name) const {
  switch (GetParam()) {
    case Backend::Paradox: return name + ".DB";
    case Backend::DBase: return name + ".DBF";
    case Backend::Sqlite: return name;
  }
  return name;
}

std::unique_ptr<Table> EngineTest::NewTable(const std::string& name) const {
  auto t = std::make_unique<Table>();
  t->SetDatabaseName("TESTDB");
  t->SetTableName(TableName(name));
  return t;
}

std::unique_ptr<Table> EngineTest::MakeCodes(const std::string& name, int rows) {
  auto t = NewTable(name);
  const bool dbase = GetParam() == Backend::DBase;
  FieldDefs defs = {{"KOD", FieldType::Integer, dbase ? 6 : 0, 0, true},
                    {"NAZEV", FieldType::String, 20},
                    {"CENA", FieldType::Float, dbase ? 12 : 0, dbase ? 2 : 0},
                    {"PLATI", FieldType::Boolean},
                    {"DATUM", FieldType::Date}};
  t->CreateTable(defs, {"KOD"});
  t->Open();
  for (int i = 1; i <= rows; ++i) {
    t->Append();
    t->FieldByName("KOD").SetAsInteger(i * 10);
    t->FieldByName("NAZEV").SetAsString(fmt::format("řádek {}", i));
    t->FieldByName("CENA").SetAsFloat(i + 0.25);
    t->FieldByName("PLATI").SetAsBoolean(i % 2 == 1);
    // Months stay in 1..12 and days in 1..28, so no date is invalid; row 2 gets 2002-03-03.
    t->FieldByName("DATUM").SetAsDate({2000 + i, 1 + i % 12, 1 + i % 28});
    t->Post();
  }
  return t;
}

}  // namespace sulka
