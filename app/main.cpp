// Sulka's entry point: registers the classes of every module, makes the main
// tool (which creates the world) and runs its start-up, then lets messages
// run until the main tool quits.
//
// Batch use: with --batch, or where there is no display, every question
// takes its default answer and messages go to standard error; a command
// script given as an argument runs at start-up, and when it ends with
// CLOSE() the program ends. The exit status is 0 only when that script ran
// without an error. Without arguments a batch run lists the class catalogue.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/maintool/hooks.h"
#include "app/maintool/maintool.h"
#include "app/registerall.h"
#include "core/commands/threadtools.h"
#include "core/elements/catalogue.h"
#include "core/tools/world.h"
#include "core/walk/scriptcompilers.h"
#include "platform/ui.h"

namespace {

int ListClasses() {
  sulka::TFenraClasses* catalogue = sulka::ElementClasses();
  fmt::print("SULKA 4.0 BETA – registrované třídy ({}):\n", catalogue->GetCount());
  for (sulka::TElement* e : catalogue->Children()) {
    auto* c = static_cast<sulka::TFenraClass*>(e);
    fmt::print("  {:3}  {:<28} {:<24} {:>3} vlastností  ({})\n", c->ClassNumber, c->GetName(),
               c->GetAncestorClassName(), c->GetPropCount(), c->GetUnitName());
  }
  return 0;
}

bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::string(platform) == "offscreen") return false;
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

}  // namespace

int main(int argc, char** argv) {
  sulka::RegisterAllClasses();
  if (!sulka::HasScriptCompilers()) {
    std::fprintf(stderr, "%s\n", sulka::kNoScriptCompilers);
    return 1;
  }
  bool batch = !HasDisplay();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--batch") batch = true;
    else args.push_back(argv[i]);
  }
  // The windows come with the program's Qt side; until it is installed the
  // program runs as in batch.
  (void)batch;
  if (args.empty()) return ListClasses();

  sulka::HeadlessUi ui(/*echo=*/true);
  sulka::HeadlessMessagePump pump;
  sulka::SetUi(&ui);
  sulka::SetMessagePump(&pump);
  sulka::SetBatchMode(true);
  sulka::SetProgramArguments(args);

  auto* tool = new sulka::TMainTool();
  int status = 0;
  if (sulka::World() && sulka::World()->GetMainTool() == tool) {
    tool->DoIt();
    // Without windows nothing else can post: the run ends when the queue
    // is empty or the main tool quits.
    while (!tool->Terminated() && pump.Pending() > 0) pump.ProcessMessages();
    sulka::WaitForBackgroundThreads();
    if (!tool->Terminated()) pump.ProcessMessages();
    for (const std::string& r : tool->StartScriptResults()) fmt::print("{}\n", r);
    const std::string script = sulka::TOldMainTool::FindParamByExt(".ZOF");
    if (!script.empty() && !tool->StartScriptRan()) {
      std::fprintf(stderr, "Skriptový soubor %s nenalezen !\n", script.c_str());
      status = 1;
    }
    if (tool->StartScriptErrors() > 0) status = 1;
  } else {
    status = 1;
  }
  if (sulka::TWorld* world = sulka::World()) world->Free();
  pump.Discard();
  sulka::SetMessagePump(nullptr);
  sulka::SetUi(nullptr);
  return status;
}
