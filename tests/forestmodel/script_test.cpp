/*
 * Builds and queries the forest and parcel models purely through command lines. Each test feeds
 * its lines in order to One and then compares the text that One returns for dotted property names.
 * The order matters, because writing a number or name picks the current unit of a level and the
 * next line works beneath it. AutoCreate therefore has to be on before the first such write, and
 * the levels run from the top down.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/commands/commandline.h"
#include "forest_fixture.h"
#include "support/core/scriptworld.h"

namespace sulka {
namespace {

using namespace sulka::testing;

// Command scripts reach the models by the names they publish only.
class ForestScriptTest : public ForestTest {
 protected:
  void SetUp() override {
    ForestTest::SetUp();
    // Built on the world that the base SetUp prepares, so it has to come second.
    script = std::make_unique<ScriptWorld>(world);
    data = script->data;
    cl = script->cl;
  }
  void TearDown() override {
    // Released first, while the world it was built on still exists.
    script.reset();
    ForestTest::TearDown();
  }
  std::string One(const std::string& line) { return script->One(line); }

  std::unique_ptr<ScriptWorld> script;
  // Both pointers are taken from script and are not freed here.
  TOwnerEntity* data = nullptr;
  TCommandLine* cl = nullptr;
};

TEST_F(ForestScriptTest, AModelIsBuiltAndQueriedByName) {
  const char* lines[] = {
      "CREATEELEMENT(gis_ForestModel, LESY)",
      "LESY.AutoCreate = 'True'",
      "LESY.LHC_Cislo = '7'",
      "LESY.LS_Cislo = '1'",
      "LESY.Oddeleni_Cislo = '12'",
      "LESY.Dilec_Name = 'a'",
      "LESY.Porost_Name = '1'",
      "LESY.Skupina_Name = '2b1'",
      "LESY.ActualSkupina.VEK_ST = '6'",
      "LESY.Skupina_Name = '1a1'",
  };
  for (const char* l : lines) One(l);
  // The units created on the way live inside the model, so data itself holds one element.
  ASSERT_EQ(data->GetCount(), 1);
  EXPECT_EQ(One("LESY.Skupina_Name"), "1a1");
  EXPECT_EQ(One("LESY.ActualSkupina.Oddeleni"), "12");
  EXPECT_EQ(One("LESY.ActualSkupina.LHC"), "7");
  // Groups 2b1 and 1a1 were both made under stand 1. The later one is current, and the VEK_ST of 6
  // went to 2b1.
  EXPECT_EQ(One("LESY.ActualPorost.Items.Count"), "2");
  EXPECT_EQ(One("LESY.ActualSkupina.TaxPro"), "?");
  One("LESY.LHC_Cislo = '7'");
  // Writing the number that is already current keeps the levels below. Changing 7 to 8 moves to
  // another LHC and clears them, and a missing compartment reads as -1.
  EXPECT_EQ(One("LESY.Oddeleni_Cislo"), "12");
  One("LESY.LHC_Cislo = '8'");
  EXPECT_EQ(One("LESY.Oddeleni_Cislo"), "-1");
}

TEST_F(ForestScriptTest, AParcelModelIsBuiltAndQueriedByName) {
  const char* lines[] = {
      "CREATEELEMENT(gis_ParcelModel, KN)",
      "KN.AutoCreate = 'True'",
      "KN.Katastr_Cislo = '612'",
      "KN.SkupinaParcel_Cislo = '3'",
      "KN.Parcela_CisloPodlomeni = '125/3\\700'",
      "KN.ActualParcela.PAR_SKU_KN = '6'",
  };
  for (const char* l : lines) One(l);
  // The script sees 125/3\700: number 125, subdivision 3 and original area 700. The number is kept
  // negative, so the name carries a minus sign.
  EXPECT_EQ(One("KN.ActualParcela.Name"), "-125/3");
  EXPECT_EQ(One("KN.ActualParcela.SKUPAR_CIS"), "3");
  EXPECT_EQ(One("KN.ActualParcela.KATUZE_KOD_PUV"), "700");
  EXPECT_EQ(One("KN.ActualParcela.PAR_SKU_KN"), "4");
  EXPECT_EQ(One("KN.ActualKatastr.SkupinyParcel.Count"), "1");
  One("KN.AutoCreate = 'False'");
  // With creation off, this line has to find the existing parcel, by its signed name. PARCISAbs
  // then gives the number without the sign.
  One("KN.Parcela_CisloPodlomeni = '-125/3'");
  EXPECT_EQ(One("KN.ActualParcela.PARCISAbs"), "125");
}

TEST_F(ForestScriptTest, FeaturesAreMadeAndAttachedByName) {
  const char* lines[] = {
      "CREATEELEMENT(gis_ForestModel, LESY)",
      "LESY.AutoCreate = 'True'",
      "LESY.LHC_Cislo = '7'",
      "LESY.LS_Cislo = '1'",
      "LESY.Oddeleni_Cislo = '12'",
      "LESY.Dilec_Name = 'a'",
      "LESY.Porost_Name = '1'",
      "LESY.Skupina_Name = '1a1'",
      // A felling area is named by its method and urgency, a user area by its
      // number: scripts find them by class.
      "CREATEELEMENT(gis_UserAreaElement, U)",  // first: a felling area is a user area too
      "CREATEELEMENT(TTEZPlocha, T)",
      "FINDELEMENTBYCLASS(Tgis_UserAreaElement).UserID = '12'",
      "FINDELEMENTBYCLASS(Tgis_UserAreaElement)._Skupina = LESY.ActualSkupina",
      "FINDELEMENTBYCLASS(TTEZPlocha).Zpusob = '2'",
      "FINDELEMENTBYCLASS(TTEZPlocha).Nalehavost = '1'",
      "FINDELEMENTBYCLASS(TTEZPlocha)._Skupina = LESY.ActualSkupina",
      "CREATEELEMENT(gis_LT, LT)",
      "LT.SLT = '5B'",
      "CREATEELEMENT(TSRFPlocha, S)",
      "CREATEELEMENT(TTEZBod, TB)",
      "FINDELEMENTBYCLASS(TTEZBod).Nalehavost = '3'",
      "CREATEELEMENT(TSRFBod, SB)",
      "FINDELEMENTBYCLASS(TSRFBod).VEK_ST = '9'",
  };
  for (const char* l : lines) One(l);
  EXPECT_EQ(One("LESY.ActualSkupina.TEZ.Count"), "1");
  // A felling area is a user area too, yet it is counted under TEZ only, so each collection holds
  // one element.
  EXPECT_EQ(One("LESY.ActualSkupina.USER.Count"), "1");
  EXPECT_EQ(One("LESY.ActualSkupina.TEZ.ELEMENT.Name"), "TEZ 2:1");
  EXPECT_EQ(One("LESY.ActualSkupina.USER.ELEMENT.Skupina"), "1a1");
  // No line gives the felling area a compartment; 12 comes from the group it is attached to.
  EXPECT_EQ(One("LESY.ActualSkupina.TEZ.ELEMENT.Oddeleni"), "12");
  EXPECT_EQ(One("LESY.ActualSkupina.TEZ.ELEMENT.Group"), "135");
  EXPECT_EQ(One("LT.SLT"), "5B");
  // Nothing was set on S, so 144 is what a fresh TSRFPlocha reports.
  EXPECT_EQ(One("S.Group"), "144");
  EXPECT_EQ(One("FINDELEMENTBYCLASS(TTEZBod).Nalehavost"), "3");
  EXPECT_EQ(One("FINDELEMENTBYCLASS(TSRFBod).VEK_ST"), "9");
}

}  // namespace
}  // namespace sulka
