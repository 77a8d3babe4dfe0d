#pragma once
// A small unit for the species, stock and afforestation tests: compartment
// 1, sub-compartment "a", stand 1, stand group "1" and storey "1" with the
// values a test sets, and code lists made as Paradox tables in a folder of
// the test's own. Texts sent to the protocol are kept for the test.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "forestdata/records/model/records.h"
#include "tables/fielddefs.h"
#include "tables/table.h"
#include "support/platform/headlessservices.h"

namespace sulka {

class tciselnik;
enum class CodeTable : uint8_t;

namespace testing {

class SpeciesTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new species row of the storey with the code.
  TDrevina* Species(const std::string& code);
  // The code lists, made on first use as a child of the unit.
  tciselnik* CodeLists();
  // A Paradox table in the test's folder with the rows (texts by column),
  // given to the code lists as the table t.
  Table* MakeCodeTable(CodeTable t, const std::string& file, const std::vector<FieldDef>& defs,
                   const std::vector<std::vector<std::string>>& rows, const std::string& index = {});
  // tb_DrevCis with SM (1), BK (37) and a row for code 19.
  void SpeciesCodeList();
  // The protocol texts posted so far (the pending messages are delivered).
  std::vector<std::string> Protocol();

  ScopedHeadlessServices services;
  std::filesystem::path dir;
  TLHC* lhc = nullptr;
  TPorostniSkupina* skupina = nullptr;
  TEtaz* etaz = nullptr;

 private:
  tciselnik* codeLists_ = nullptr;
  std::vector<std::unique_ptr<Table>> tables_;
};

}  // namespace testing
}  // namespace sulka
