#pragma once
// A small unit for the value tests: compartment 12 with sub-compartment "3"
// and stand "a", made through the collections as a loader makes them, with
// helpers that add stand groups and non-stand land, the plan-setting
// holder, the code-list holder and Paradox tables in a fresh folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "forestdata/records/model/records.h"
#include "support/platform/headlessservices.h"
#include "tables/fielddefs.h"

namespace sulka {
class TCiselFenra;
class tciselnik;
class Table;
}  // namespace sulka

namespace sulka::testing {

class UnitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A stand of the unit's sub-compartment (made when missing).
  TPorost* Stand(const std::string& por);
  TPorostniSkupina* AddGroup(TPorost* p, const std::string& psk, double plocha, double vymera = 0);
  TBezlesi* AddBezlesi(TPorost* p, int key, double plocha, double vymera = 0);
  TJinyPozemek* AddJinyPozemek(TPorost* p, int key, double plocha, double vymera = 0);
  TOstatni* AddOstatni(TPorost* p, int key, double plocha, double vymera = 0);
  // The plan-setting holder as the unit's child, found by every record below.
  TCiselFenra* PlanSet();
  // The code-list holder as the unit's child.
  tciselnik* CodeLists();
  // A Paradox table below the test's folder with the rows (texts in field
  // order), answered open; the fixture closes it.
  Table* MakeTable(const std::string& file, const FieldDefs& defs, const std::vector<std::vector<std::string>>& rows);
  std::vector<std::string> Shown() const { return services.ui.Texts(); }

  ScopedHeadlessServices services;
  std::filesystem::path dir;
  TLHC* lhc = nullptr;
  TOddeleni* odd = nullptr;
  TDilec* dil = nullptr;
  TPorost* por = nullptr;

 private:
  std::vector<std::unique_ptr<Table>> tables_;
  TCiselFenra* planSet_ = nullptr;
  tciselnik* codeLists_ = nullptr;
};

}  // namespace sulka::testing
