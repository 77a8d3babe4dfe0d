#pragma once
// Small code tables and stand tables written through the engine into the
// test's folder: its "ciselnik" stands in for the code-list folder, "unit"
// for an opened unit's folder, "other" for any other folder.

#include <memory>
#include <string>
#include <vector>

#include "records_fixture.h"
#include "tables/fielddefs.h"

namespace sulka {
class Table;
}

namespace sulka::testing {

class CodeListsTest : public RecordsTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Creates the Paradox table (a path below the test's folder) with the
  // rows (texts in field order) and answers it open; the fixture closes it.
  Table* MakeTable(const std::string& file, const FieldDefs& defs, const std::vector<std::string>& key,
                   const std::vector<std::vector<std::string>>& rows);
  // A KOD, POPIS code list in the code-list folder.
  Table* CodeList(const std::string& file, const std::vector<std::vector<std::string>>& rows);
  std::string Folder() const { return dir.string() + "/ciselnik/"; }

  std::vector<std::unique_ptr<Table>> tables;
};

}  // namespace sulka::testing
