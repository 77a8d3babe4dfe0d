/*
 * Both constructors end in AddData, which hangs DATA in the object model and has NewLine make the
 * interpreter that One then reuses for each script line.
 */
#include "support/core/scriptworld.h"

#include "core/commands/commandline.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "platform/ui.h"

namespace sulka::testing {

ScriptWorld::ScriptWorld() : ownsWorld_(true) {
  world = new TWorld();
  main = new TTechnology();
  world->SetMainTool(main);
  AddData();
}

// main stays null here, since the technology belongs to the test's own world.
ScriptWorld::ScriptWorld(TWorld* existing) : world(existing) { AddData(); }

void ScriptWorld::AddData() {
  data = new TOwnerEntity();
  data->SetName("DATA");
  world->GetObjectModel()->SetNextElement(data);
  NewLine();
}

TCommandLine* ScriptWorld::NewLine() {
  if (cl) cl->Free();
  cl = new TCommandLine();
  cl->ByDDE = true;
  cl->SetInput(data);
  return cl;
}

ScriptWorld::~ScriptWorld() {
  cl->Free();
  // With a test's own world only the line is freed; DATA stays in its model.
  if (!ownsWorld_) return;
  MessagePump().ProcessMessages();
  world->Free();
}

std::string ScriptWorld::One(const std::string& line) {
  cl->Line = line;
  cl->DoIt();
  cl->Line.clear();
  return cl->Results().empty() ? std::string("<none>") : cl->Results().front();
}

}  // namespace sulka::testing
