#include <gtest/gtest.h>

#include <string>

#include "support/core/scriptworld.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// A command script makes the line snap tool by its class name and reads
// and sets it through its published properties, as the editors' scripts do.
TEST(SnapToolScript, AScriptLineMakesAndConfiguresTheTool) {
  ScopedHeadlessServices services;
  testing::ScriptWorld script;
  script.One("CREATEELEMENT(TPointLineSnapTool, SNAP)");
  EXPECT_EQ(script.One("FINDELEMENTBYCLASS(TPointLineSnapTool).Name"), "SNAP");
  struct Case {
    const char* line;
    const char* result;
  };
  const Case cases[] = {
      {"FINDELEMENTBYNAME(SNAP).SnapDistance", "0"},
      {"FINDELEMENTBYNAME(SNAP).SnapToLine", "False"},
      {"FINDELEMENTBYNAME(SNAP).SnapIndex", "-1"},
  };
  for (const Case& c : cases) EXPECT_EQ(script.One(c.line), c.result) << c.line;
  script.One("FINDELEMENTBYNAME(SNAP).SnapDistance = '10'");
  EXPECT_EQ(script.One("FINDELEMENTBYNAME(SNAP).SnapDistance"), "10");
}

}  // namespace
}  // namespace sulka
