/*
 * Drives records and collections through command lines, as a script would, and compares the texts
 * that come back. SetUp builds a ScriptWorld on top of the base fixture, and One passes a line to
 * it and returns the answer. The lines of a test run in order against the same world, so later
 * ones build on earlier ones.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/commands/commandline.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "records_fixture.h"
#include "support/core/scriptworld.h"

namespace sulka::testing {
namespace {

// Command scripts reach the records and collections by published names only.
class ForestDataScriptTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    script = std::make_unique<ScriptWorld>();
    world = script->world;
    data = script->data;
    cl = script->cl;
  }
  void TearDown() override {
    // The script world goes before the base fixture is taken down, the reverse of SetUp; the
    // pointers copied from it must not be used afterwards.
    script.reset();
    RecordsTest::TearDown();
  }
  std::string One(const std::string& line) { return script->One(line); }

  std::unique_ptr<ScriptWorld> script;
  TWorld* world = nullptr;
  TOwnerEntity* data = nullptr;
  TCommandLine* cl = nullptr;
};

TEST_F(ForestDataScriptTest, ACollectionIsFilledAndReadByName) {
  // RId is written while 7 is the current record, and choosing 5 afterwards makes 7 the old one.
  // The sum is 12 because record 5 adds nothing.
  for (const char* line : {"CREATEELEMENT(LesniMnozina, M)", "M.PredponaName = 'ODD'", "M.NovyPrvek = '5'",
                           "M.NovyPrvek = '7'", "M.AktualniPrvek.RId = '12'", "M.JmenoAktualnihoPrvku = '5'",
                           "CREATEELEMENT(SumaPodleProperty, S)", "S.PropertaStr = 'RId'", "S.Input = M", "S.DOIT()"})
    One(line);
  EXPECT_EQ(One("M.PocetPrvku"), "2");
  EXPECT_EQ(One("M.JmenoAktualnihoPrvku"), "5");
  EXPECT_EQ(One("M.JmenoStarehoPrvku"), "7");
  EXPECT_EQ(One("M.AktualniPrvekKdyzJe.Name"), "ODD 5");
  EXPECT_EQ(One("M.AktualniPrvek.BylNoveVytvoren"), "False");
  EXPECT_EQ(One("S.Suma"), "12");
}

TEST_F(ForestDataScriptTest, PlanSettingAndOwnerRowsAreReachedByName) {
  for (const char* line : {"CREATEELEMENT(DrKtgPhs, R)", "R.EVLphs = '\\12\\15\\'", "CREATEELEMENT(majetkyMN, M)",
                           "M.NovyPrvek = '1'", "M.AktualniPrvek.PSC_txt_C = '110 00@Praha'",
                           "CREATEELEMENT(CiselFenra, F)", "F.OrgUr2MN.NovyPrvek = 'A'"})
    One(line);
  EXPECT_EQ(One("R.EVLphs"), "12/15");
  EXPECT_EQ(One("M.AktualniPrvek.PSC_C"), "11000");
  EXPECT_EQ(One("M.AktualniPrvek.MAJ_KOD_C"), "99999");
  EXPECT_EQ(One("F.OrgUr2MN.AktualniPrvek.Name"), "OrgUr A");
}

}  // namespace
}  // namespace sulka::testing
