// The minimum-share and soil-improving look-ups read the shared
// ameliorating-species table; every caller after them (code texts, windows)
// must find the table showing what it showed before.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forestdata/codelists/codes/ciselnik.h"
#include "forestdata/records/model/records.h"
#include "drevina_fixture.h"
#include "tables/field.h"
#include "tables/table.h"

namespace sulka::testing {
namespace {

class MelDrevViewTest : public SpeciesTest {
 protected:
  void SetUp() override {
    SpeciesTest::SetUp();
    skupina->LT = "3K1";
    etaz->HS = 21;
    Species("SM")->ZAST = 100;
    auto* z = new TZalesneni();
    etaz->GetZalesneniMN()->SetNextElement(z);
    z->SetZAL_DR("BK");
    z->ZAL_DR_P = 100;
    zalesneni = z;
  }
  Table* MelDrev(const std::string& order) {
    static int n = 0;
    return MakeCodeTable(CodeTable::TB_Mel_Drev, "meldrevview" + std::to_string(++n) + ".db",
                         {{"Cislo_HS", FieldType::Integer, 0},
                          {"Mel_DR1", FieldType::String, 3},
                          {"LT", FieldType::String, 40},
                          {"MZD", FieldType::Integer, 0},
                          {"Mel_dr2", FieldType::String, 3}},
                         {{"21", "BK", "3K1", "20", "JD"},
                          {"21", "LP", "X", "25", ""},
                          {"33", "DB", "5B", "30", "HB"},
                          {"33", "JV", "X", "35", ""},
                          {"45", "OL", "X", "40", ""}},
                         order);
  }
  static std::string Key(Table* t) {
    if (t->Eof() && t->Bof()) return "(none)";
    return t->FieldByName("Cislo_HS").AsString() + "/" + t->FieldByName("Mel_DR1").AsString();
  }

  TZalesneni* zalesneni = nullptr;
};

TEST_F(MelDrevViewTest, LookUpsLeaveTheTableAsTheyFoundIt) {
  struct LookUp {
    const char* name;
    std::function<void()> run;
  };
  const LookUp lookUps[] = {
      {"GetMZDDleHS", [this] { EXPECT_EQ(etaz->GetMZDDleHS(), 20); }},
      {"GetVsechnyMZDr", [this] { EXPECT_EQ(etaz->GetVsechnyMZDr(), "BK,JD,LP"); }},
      {"GetZAL_DRjeMelioracni", [this] { EXPECT_TRUE(zalesneni->GetZAL_DRjeMelioracni()); }},
  };
  struct View {
    const char* name;
    std::string order;
    bool closed;
    std::vector<std::string> rangeFrom, rangeTo;  // empty: no range
    int recNo;
  };
  const View views[] = {
      {"the whole table, on its fourth row", "Cislo_HS;Mel_DR1", false, {}, {}, 4},
      {"the whole table in physical order, on its last row", "", false, {}, {}, 5},
      {"a range over set 33, on its second row", "Cislo_HS;Mel_DR1", false, {"33", "AAA"}, {"33", "ZZZ"}, 2},
      {"a range over set 45", "Cislo_HS;Mel_DR1", false, {"45", "AAA"}, {"45", "ZZZ"}, 1},
      {"closed", "Cislo_HS;Mel_DR1", true, {}, {}, 1},
  };
  for (const LookUp& l : lookUps) {
    for (const View& v : views) {
      SCOPED_TRACE(std::string(l.name) + ", " + v.name);
      Table* t = MelDrev(v.order);
      if (!v.rangeFrom.empty()) t->SetRangeText(v.rangeFrom, v.rangeTo);
      t->SetRecNo(v.recNo);
      if (v.closed) t->Close();
      const int count = t->Active() ? t->RecordCount() : 5;
      const std::string key = t->Active() ? Key(t) : "21/BK";
      const bool ranged = t->Active() && t->HasRange();

      l.run();

      ASSERT_TRUE(t->Active());
      EXPECT_EQ(t->RecordCount(), count);
      EXPECT_EQ(t->HasRange(), ranged);
      EXPECT_EQ(Key(t), key);
      EXPECT_EQ(t->IndexFieldNames(), v.order);
      if (!ranged) {
        // A row of another management set is still found by the code texts.
        EXPECT_EQ(LookupCodeText(t, "Mel_DR1", "JV", "MZD"), "35");
        EXPECT_EQ(LookupCodeText(t, "Mel_DR1", "OL", "LT"), "X");
      }
    }
  }
}

}  // namespace
}  // namespace sulka::testing
