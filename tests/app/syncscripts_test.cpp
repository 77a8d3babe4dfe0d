// The main window's table synchronisation commands on the sample project:
// each script opens its form on the model of the project's data.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/maintool/maintool.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "maintool_fixture.h"
#include "ui/widgets.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// Runs three scripts one after another in a single session over a copy of the shipped data, with a
// queued answer playing the user at each form.
class SyncScriptTest : public MainToolFixture {};

TEST_F(SyncScriptTest, EachScriptOpensItsFormOnTheSampleData) {
  // Without overwrite_existing the copy would throw at the first file already present in base.
  const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
  fs::copy(fs::path(SULKA_SOURCE_DIR) / "data", base, options);
  MakeTool()->DoIt();
  tool->OpenProjectFile((base / "samples/VRANOV.FPR").string());
  ASSERT_NE(tool->GetProject(), nullptr);
  // Cleared once, not per script: a box shown by one script also fails the rows after it.
  services.ui.Clear();
  ScopedDialogDriver driver;
  struct Row {
    const char* script;
    const char* form;
  };
  for (const Row& r : {Row{"$SCRIPT\\Model_SynchroLes.zof", "TSynchronize_TABLE_ForestModel_Form"},
                       Row{"$SCRIPT\\Model_SynchroParcely.zof", "TSynchronize_Table_ParcelModel_Form"},
                       Row{"$SCRIPT\\Model_SynchroMajitele.zof", "TSynchronize_TABLE_Majitele_Form"}}) {
    SCOPED_TRACE(r.script);
    driver->Reset();
    bool protocol = false;
    // Queued before the script runs; the check box is read while the form is open, and protocol
    // stays false if no form comes.
    driver->Queue(DialogAnswer()
                      .Expect(r.form)
                      .Do([&](IForm& f) { protocol = f.FindControl("cb_Protocol")->Checked(); })
                      .Click("BitBtn2"));
    tool->ExecuteScript(r.script);
    Drain();
    EXPECT_TRUE(services.ui.shown.empty()) << services.ui.shown.front().text;
    // Stops here unless exactly one dialog ran, since the next line indexes the first run.
    ASSERT_EQ(driver->Runs().size(), 1u);
    EXPECT_TRUE(driver->Runs()[0].answered);
    EXPECT_TRUE(protocol);
  }
}

}  // namespace
}  // namespace sulka::testing
