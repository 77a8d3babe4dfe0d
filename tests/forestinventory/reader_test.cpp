// Reading Kev 98 sources into the forest-plan records, compartment by
// compartment, over small sources made in the test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "forestdata/codelists/tables/speciesgroups.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/records/model/records.h"
#include "sourcefixture.h"
#include "support/platform/headlessservices.h"
#include "tables/table.h"
#include "core/base/strutil.h"

namespace sulka {
namespace {

class KevReader : public ::testing::Test {
 protected:
  bool ShownContaining(std::string_view part) const {
    for (const std::string& t : services.ui.Texts())
      if (t.find(part) != std::string::npos) return true;
    return false;
  }
  // Every compartment of the source, in table order.
  std::vector<Owned<TOddeleni>> ReadAll(TOvr98& dm) {
    std::vector<Owned<TOddeleni>> out;
    dm.TB_ODD->First();
    while (!dm.TB_ODD->Eof()) {
      TOddeleni* odd = nullptr;
      NactiOddeleni_DB98(odd, dm, false);
      out.emplace_back(odd);
    }
    return out;
  }
  // The compartment 1 / "a" / "1" / "1a" / storey "1" source with extra
  // rows under it.
  static void AddOneStorey(KevSourceFixture& source) {
    source.AddRow("LHC.DB", {{"ID", 1.0}, {"LHC_KOD", 312.0}, {"LHC_NAZ", std::string("Hájenka Žďár")}});
    source.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"ODD", int64_t{1}}});
    source.AddRow("DILEC.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"DIL", std::string("a")}});
    source.AddRow("POROST.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"POR", std::string("1")}});
    source.AddRow("PS.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"PSK", std::string("1a")}});
    source.AddRow("ETAZ.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"ETAZ", std::string("1")}});
  }
  static TEtaz* FirstStorey(TOddeleni& odd) {
    return odd.GetDilecAt(0)->GetPorostAt(0)->GetPorostniSkupinaAt(0)->GetEtazAt(0);
  }

  ScopedHeadlessServices services;
};

TEST_F(KevReader, ReadsTheUnitAndEachCompartment) {
  KevSourceFixture source;
  source.AddSmallUnit();
  TOvr98 dm;
  Owned<TLHC> lhc = MakeOwned<TLHC>();
  NactiLHC_DB98(*lhc, dm);
  EXPECT_EQ(lhc->LHC_KOD, 312);
  EXPECT_EQ(lhc->LHC_NAZ, "Hájenka Žďár");
  EXPECT_EQ(lhc->PUVOD_DAT, "KEV 98");
  auto odds = ReadAll(dm);
  ASSERT_EQ(odds.size(), 2u);
  const char* species[] = {"SM", "BK"};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TOddeleni& odd = *odds[i];
    EXPECT_EQ(odd.GetODD(), i + 1);
    EXPECT_EQ(odd.RId, i + 1);
    TDilec* dil = odd.GetDilecAt(0);
    ASSERT_NE(dil, nullptr);
    EXPECT_EQ(dil->GetDIL(), "a");
    TPorost* por = dil->GetPorostAt(0);
    ASSERT_NE(por, nullptr);
    EXPECT_EQ(por->GetPOR(), "1");
    TEtaz* e = FirstStorey(odd);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->VEK, 40 * (i + 1));
    ASSERT_EQ(e->GetDrevinaMN()->GetPocetPrvku(), 1);
    auto* dr = static_cast<TDrevina*>(e->GetDrevinaMN()->GetElement(0));
    EXPECT_EQ(TrimSpaces(dr->GetDR_ZKR()), species[i]);
    EXPECT_EQ(dr->ZAST, 100);
  }
  // The reader leaves ODDELENI.DB after the last compartment read.
  EXPECT_TRUE(dm.TB_ODD->Eof());
}

TEST_F(KevReader, CompartmentWithoutSubCompartmentsGetsTheDashPath) {
  KevSourceFixture source;
  source.AddRow("LHC.DB", {{"ID", 1.0}});
  source.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"ODD", int64_t{7}}});
  TOvr98 dm;
  auto odds = ReadAll(dm);
  ASSERT_EQ(odds.size(), 1u);
  ASSERT_EQ(odds[0]->GetDilecMN()->GetPocetPrvku(), 1);
  EXPECT_EQ(odds[0]->GetDilecAt(0)->GetDIL(), "-");
  EXPECT_EQ(odds[0]->GetDilecAt(0)->GetPorostAt(0)->GetPOR(), "-");
}

// A second living row of a species already read used to overwrite the
// first without a word; it is now told and the first row's values stay.
// A dead-standing row (PROC_SOUS 100) beside a living one of the same code
// is a species of its own, in either order.
TEST_F(KevReader, SpeciesRowsOfOneCode) {
  struct Case {
    const char* name;
    int firstSous, secondSous;
    int speciesCount;
    bool told;
  };
  const Case cases[] = {
      {"two living rows", 0, 0, 1, true},
      {"living then dead standing", 0, 100, 2, false},
      {"dead standing then living", 100, 0, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    KevSourceFixture src;
    AddOneStorey(src);
    src.AddRow("DREVINA.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"DR_ZKR", std::string("SM")},
                              {"ZAST", int64_t{60}}, {"PROC_SOUS", int64_t{c.firstSous}}});
    src.AddRow("DREVINA.DB", {{"VAZBA", 1.0}, {"ID", 2.0}, {"DR_ZKR", std::string("SM")},
                              {"ZAST", int64_t{40}}, {"PROC_SOUS", int64_t{c.secondSous}}});
    TOvr98 dm;
    auto odds = ReadAll(dm);
    ASSERT_EQ(odds.size(), 1u);
    TDrevinaMN* list = FirstStorey(*odds[0])->GetDrevinaMN();
    ASSERT_EQ(list->GetPocetPrvku(), c.speciesCount);
    EXPECT_EQ(ShownContaining("vyskytuje se duplicitní drevina"), c.told);
    int sous100 = 0;
    for (int i = 0; i < list->GetPocetPrvku(); ++i) {
      auto* dr = static_cast<TDrevina*>(list->GetElement(i));
      EXPECT_EQ(TrimSpaces(dr->GetDR_ZKR()), "SM");
      if (dr->PROC_SOUS == 100) ++sous100;
    }
    EXPECT_EQ(sous100, c.firstSous + c.secondSous == 100 ? 1 : 0);
    if (c.speciesCount == 1) {
      EXPECT_EQ(static_cast<TDrevina*>(list->GetElement(0))->ZAST, 60);
    }
  }
}

// A processing status marks volumes stored under bark; the reader gives
// them back over bark and never mixes the status itself into the volume.
TEST_F(KevReader, BarkStatusConvertsVolumesOnly) {
  struct Case {
    const char* stav;
    int stored;
    int expected;
  };
  const Case cases[] = {
      {"", 100, 100},
      {"0", 100, 100},
      {"7", 100, ZasobaSKurou(100, "SM")},
      {"3", 250, ZasobaSKurou(250, "SM")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stav);
    KevSourceFixture src;
    AddOneStorey(src);
    src.AddRow("DREVINA.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"DR_ZKR", std::string("SM")},
                              {"DR_ZAS_CELK", int64_t{c.stored}}, {"DR_ZAS_HA", int64_t{c.stored}},
                              {"STAV_ZPRAC", std::string(c.stav)}});
    TOvr98 dm;
    auto odds = ReadAll(dm);
    auto* dr = static_cast<TDrevina*>(FirstStorey(*odds[0])->GetDrevinaMN()->GetElement(0));
    EXPECT_EQ(GetPropTextByName(dr, "DR_ZAS_CEL"), std::to_string(c.expected));
    EXPECT_EQ(GetPropTextByName(dr, "DR_ZAS_HA"), std::to_string(c.expected));
  }
}

TEST(KevReaderYears, TwoDigitYearsAreWindowedWholeYearsKept) {
  const int cases[][2] = {{7, 2007}, {87, 1987}, {0, 2000}, {49, 2049}, {50, 1950},
                          {1995, 1995}, {2050, 2050}, {2007, 2007}};
  for (const auto& c : cases) EXPECT_EQ(RokZeDvouCislic(c[0]), c[1]) << c[0];
}

// The stand's own status (its ZVL_STATUS column) and the rows of the
// status table: each row gives the status of its own code, and the stand's
// own status stays even when no row fills it.
TEST_F(KevReader, StandStatusesKeepTheirCodes) {
  struct Case {
    const char* name;
    std::vector<int> rows;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"own status has a row", {3, 5}, {"3", "5"}},
      {"own status without a row", {4, 5}, {"3", "4", "5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KevSourceFixture src;
    src.AddRow("LHC.DB", {{"ID", 1.0}});
    src.AddRow("ODDELENI.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"ODD", int64_t{1}}});
    src.AddRow("DILEC.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"DIL", std::string("a")}});
    src.AddRow("POROST.DB", {{"VAZBA", 1.0}, {"ID", 1.0}, {"POR", std::string("1")},
                             {"ZVL_STATUS", std::string("3")}});
    double id = 10;
    for (int code : c.rows)
      src.AddRow("ZvlSt.DB", {{"VAZBA", 1.0}, {"ID", id++}, {"ZVL_STATUT", std::to_string(code)}});
    TOvr98 dm;
    auto odds = ReadAll(dm);
    ASSERT_EQ(odds.size(), 1u);
    TZvlStMN* list = odds[0]->GetDilecAt(0)->GetPorostAt(0)->GetZvlStMN();
    std::vector<std::string> codes;
    for (int i = 0; i < list->GetPocetPrvku(); ++i)
      codes.push_back(static_cast<TZvlSt*>(list->GetElement(i))->GetZVL_STATUT());
    EXPECT_EQ(codes, c.expected);
    // A row keeps its own identity under its own code.
    for (int i = 0; i < list->GetPocetPrvku(); ++i) {
      auto* st = static_cast<TZvlSt*>(list->GetElement(i));
      if (st->GetZVL_STATUT() == "4") {
        EXPECT_EQ(st->RId, 10);
      }
    }
  }
}

}  // namespace
}  // namespace sulka
