// This test program links the core library alone: no compiler is installed.

#include <gtest/gtest.h>

#include "core/commands/commandline.h"
#include "core/base/exceptions.h"
#include "core/walk/scriptcompilers.h"
#include "core/elements/valueelements.h"
#include "core/walk/walker.h"
#include "world_fixture.h"

namespace sulka {
namespace {

class MissingCompilersTest : public testing::WorldTest {};

// The failure must reach the results both for a bare script and for one on the right of an
// assignment.
TEST_F(MissingCompilersTest, ScriptLinesNeedingThemFailWithAClearError) {
  ASSERT_FALSE(HasScriptCompilers());
  EXPECT_THROW(ScriptCompilers(), Exception);
  const char* lines[] = {"{1 + 2}", "WORLD.ApplicTitle = {2 * 3}"};
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    auto* cl = new TCommandLine();
    cl->ByDDE = true;
    cl->Line = line;
    cl->DoIt();
    // Copied out, because the command line is freed before the results are examined.
    const auto results = cl->Results();
    cl->Free();
    EXPECT_FALSE(results.empty());
    // Calling back() on an empty vector is undefined, so the row ends here.
    if (results.empty()) continue;
    EXPECT_NE(results.back().find(kNoScriptCompilers), std::string::npos) << results.back();
  }
  // No class look-up by name, so no "unregistered element" box.
  EXPECT_TRUE(services.ui.shown.empty());
}

TEST_F(MissingCompilersTest, SelectorFailsWithAClearError) {
  auto* root = new TOwnerEntity();
  root->SetNextElement(new TStringElement());
  auto* selector = new TAllSelector();
  selector->Condition = "Value = 'x'";
  selector->SetInput(root);
  // Caught by hand rather than with EXPECT_THROW, because the message must match exactly.
  try {
    selector->DoIt();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), kNoScriptCompilers);
  }
  EXPECT_TRUE(services.ui.shown.empty());
  // An output may be left even after the exception. It is detached from the selector first, then
  // freed only if no owner holds it.
  if (TElement* out = selector->GetOutput()) {
    selector->SetOutput(nullptr);
    if (out->GetOwnersCount() == 0) out->Free();
  }
  selector->Free();
  root->Free();
}

}  // namespace
}  // namespace sulka
