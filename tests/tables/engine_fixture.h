#pragma once
// A temporary folder and one table per back end for the engine's tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tables/database.h"
#include "tables/table.h"

namespace sulka {

enum class Backend { Paradox, DBase, Sqlite };

inline std::string BackendName(const ::testing::TestParamInfo<Backend>& info) {
  switch (info.param) {
    case Backend::Paradox: return "Paradox";
    case Backend::DBase: return "DBase";
    case Backend::Sqlite: return "Sqlite";
  }
  return "Unknown";
}

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A connection named "TESTDB" over the folder (Paradox, dBASE) or over an
// SQLite file in it.
class EngineTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The table name of the back end: "name.DB", "name.DBF" or "name".
  std::string TableName(const std::string& name) const;
  std::unique_ptr<Table> NewTable(const std::string& name) const;
  // The test's standard table: KOD (key, integer), NAZEV text 20, CENA
  // float, PLATI Boolean, DATUM date; rows as given.
  std::unique_ptr<Table> MakeCodes(const std::string& name, int rows);

  TempFolder folder_;
  std::unique_ptr<Database> db_;
};

}  // namespace sulka
