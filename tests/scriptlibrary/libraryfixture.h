#pragma once
// Running a library tool both ways a script can: by a command-script line
// ("STRINGCOPY(\"abc\", \"2\", \"1\")" on the element DATA) and directly
// (made by class name, its positional arguments given as a script gives
// them); each way answers the tool's Result.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/tools/tool.h"
#include "support/core/scriptworld.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

struct ToolCase {
  const char* tool;  // the class name without the leading T
  std::vector<std::string> args;
  std::string expected;
};

class LibraryTest : public ::testing::Test {
 protected:
  // The tool run directly on the input; its Result, or "<none>" for a tool
  // without one.
  std::string Direct(const ToolCase& c, TElement* input = nullptr) {
    Owned<TElement> made = CreateElementByName(std::string("T") + c.tool);
    auto* tool = made ? made->As<TTool>() : nullptr;
    EXPECT_NE(tool, nullptr) << c.tool;
    if (!tool) return "<none>";
    tool->SetInput(input);
    for (size_t i = 0; i < c.args.size(); ++i) SetToolArgument(tool, static_cast<int>(i), c.args[i]);
    tool->DoIt();
    auto* rt = tool->As<TResultTool>();
    return rt ? rt->Result : "<none>";
  }
  // The tool called by a script line on the path (DATA when empty).
  std::string Line(const ToolCase& c, const std::string& path = "") {
    std::string line = path.empty() ? std::string() : path + ".";
    line += c.tool;
    line += "(";
    for (size_t i = 0; i < c.args.size(); ++i) line += (i ? ", \"" : "\"") + c.args[i] + "\"";
    line += ")";
    return script.One(line);
  }
  // Both ways give the expected text, on DATA. A script line splits its
  // arguments at every comma and parenthesis and drops empty ones, so cases
  // with such arguments run directly only.
  void Check(const std::vector<ToolCase>& cases) {
    for (const ToolCase& c : cases) {
      std::string args;
      bool lineCan = true;
      for (const std::string& a : c.args) {
        args += "[" + a + "]";
        lineCan = lineCan && !a.empty() && a.find_first_of(",()") == std::string::npos;
      }
      SCOPED_TRACE(std::string(c.tool) + args);
      EXPECT_EQ(Direct(c, script.data), c.expected);
      if (lineCan) {
        EXPECT_EQ(Line(c), c.expected);
      }
    }
  }

  ScopedHeadlessServices services;
  ScriptWorld script;
};

}  // namespace sulka::testing
