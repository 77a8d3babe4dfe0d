#pragma once
// A small unit for the record tests: compartment 12, sub-compartment "3",
// stand "a" with the stand group "1", a code-list holder whose tables the
// test writes as small Paradox tables into its own folder, and headless
// services that record the boxes and questions.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/records/model/records.h"
#include "support/platform/headlessservices.h"
#include "tables/fielddefs.h"
#include "tables/table.h"

namespace sulka {
class Table;
class TCiselFenra;
}

namespace sulka::testing {

class StandUnitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The unit's code-list holder, made on first use.
  tciselnik* Holder();
  // The plan-setting set: a child named "CiselFenra" of the unit.
  TCiselFenra* PlanSet();
  // A Paradox table of the test's folder with the rows (texts in field
  // order), open; the fixture closes it.
  Table* MakeTable(const std::string& file, const FieldDefs& defs, const std::vector<std::string>& key,
                   const std::vector<std::vector<std::string>>& rows);
  // A code list (key and text columns) put into the holder.
  Table* CodeList(CodeTable t, const std::vector<std::vector<std::string>>& rows, const std::string& keyField = "Kod",
                  const std::string& textField = "POPIS");
  std::vector<std::string> Shown() const { return services.ui.Texts(); }

  ScopedHeadlessServices services;
  std::filesystem::path dir;
  std::vector<std::unique_ptr<Table>> tables;
  TLHC* lhc = nullptr;
  TOddeleni* odd = nullptr;
  TDilec* dil = nullptr;
  TPorost* por = nullptr;
  TPorostniSkupina* psk = nullptr;

 private:
  tciselnik* holder_ = nullptr;
  TCiselFenra* set_ = nullptr;
};

}  // namespace sulka::testing
