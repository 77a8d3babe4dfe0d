#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/commands/commandline.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "support/core/scriptworld.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Command scripts build and read a plan by published names only.
class RecordScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    script = std::make_unique<sulka::testing::ScriptWorld>();
    world = script->world;
    data = script->data;
    cl = script->cl;
  }
  void TearDown() override {
    script.reset();
  }
  std::string One(const std::string& line) { return script->One(line); }

  ScopedHeadlessServices services;
  std::unique_ptr<sulka::testing::ScriptWorld> script;
  TWorld* world = nullptr;
  TOwnerEntity* data = nullptr;
  TCommandLine* cl = nullptr;
};

TEST_F(RecordScriptTest, AUnitIsBuiltAndReadByName) {
  for (const char* line : {"CREATEELEMENT(OddeleniMN, M)", "M.NovyPrvek = '12'", "M.AktualniPrvek.ODD = '12'",
                           "M.AktualniPrvek.DilecMN.NovyPrvek = '3'", "M.AktualniPrvek.Dilec.DIL = '3'"})
    One(line);
  EXPECT_EQ(One("M.AktualniPrvek.ODD"), "12");
  EXPECT_EQ(One("M.AktualniPrvek.Name"), "ODD 12");
  EXPECT_EQ(One("M.AktualniPrvek.Dilec.CeleOznaceni"), "ODD 123");
  EXPECT_EQ(One("M.AktualniPrvek.DilecMN.PocetPrvku"), "1");
}

TEST_F(RecordScriptTest, AStandGroupsFieldsByName) {
  for (const char* line : {"CREATEELEMENT(PorostniSkupinaMoje, S)", "S.PSK_P0 = '2.5'", "S.TYP_STANOVISTE = 'L1'",
                           "S.KU_KOD = '612345'"})
    One(line);
  // Numbers read back in the program's decimal form.
  EXPECT_EQ(One("S.Plocha0"), "2,5");
  EXPECT_EQ(One("S.KodPrirStan"), "L1");
  EXPECT_EQ(One("S.KU_KOD"), "612345");
  EXPECT_EQ(One("S.Plocha"), "1");
}

TEST_F(RecordScriptTest, ASpeciesRowsValuesByName) {
  for (const char* line : {"CREATEELEMENT(Drevina, D)", "D.DR_ZKR = 'sm'", "D.BON_A = '7'", "D.TLOUSTKA = '20'",
                           "D.VYSKA = '25'", "D.IMISE = '0/1'", "D.VYB_STR_XML = '5'",
                           "CREATEELEMENT(Poskozeni, P)", "P.POSKOZ_D_xml = '3'", "P.POSKOZ_R10 = '4'"})
    One(line);
  EXPECT_EQ(One("D.DR_ZKR"), "SM");
  EXPECT_EQ(One("D.BON_A"), "22");
  EXPECT_EQ(One("D.Jehlicnaty"), "True");
  EXPECT_EQ(One("D.StihlKoef"), "1,25");
  EXPECT_EQ(One("D.IMISE"), "0/1");
  EXPECT_EQ(One("D.VYB_STR"), "5");
  EXPECT_EQ(One("P.POSKOZ_ciselne"), "3-40%");
}

}  // namespace
}  // namespace sulka
