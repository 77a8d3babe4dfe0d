#pragma once
// The line tools' tests: a running world whose main tool counts progress
// starts and ends, a DATA holder for the forest grids the tests draw
// (tests/support/foresttools) and a command line that reaches the tools
// by their published names.

#include <gtest/gtest.h>

#include <string>

#include "core/commands/commandline.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "forestmodel/tools/registration.h"
#include "platform/ui.h"
#include "forest_tools_fixture.h"
#include "support/foresttools/linegrid.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

// The main tool of the line tools' tests: counts progress, and frees an
// element when a progress starts, as a window handler running in the
// middle of a tool's work may.
class LineToolsMain : public ToolsMainTool {
 public:
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (msg && msg->Message == MessageCode::ProgressStart)
      if (TElement* e = freeOnStart.get()) {
        freeOnStart = nullptr;
        e->Free();
      }
    ToolsMainTool::HandleMessage(msg, handled);
  }
  ElementRef<TElement> freeOnStart;
};

class LineToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new LineToolsMain();
    world->SetMainTool(main);
    data = new TOwnerEntity();
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
  }
  void TearDown() override {
    if (cl) cl->Free();
    services.pump.ProcessMessages();
    world->Free();
  }
  LineGrid Grid(const std::vector<std::string>& rows, double side = 10, double x0 = 0, double y0 = 0) {
    return MakeLineGrid(data, rows, side, x0, y0);
  }
  // One script line run against DATA; the first result, "<none>" without.
  std::string One(const std::string& line) {
    if (!cl) {
      cl = new TCommandLine();
      cl->ByDDE = true;
      cl->SetInput(data);
    }
    cl->Line = line;
    cl->DoIt();
    cl->Line.clear();
    return cl->Results().empty() ? std::string("<none>") : cl->Results().front();
  }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  LineToolsMain* main = nullptr;
  TOwnerEntity* data = nullptr;
  TCommandLine* cl = nullptr;
};

}  // namespace sulka::testing
