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

}  // namespace
}  // namespace sulka::testing
