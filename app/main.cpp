// Sulka's entry point. Until the main window exists the program runs in
// batch: it registers the classes of every module, creates the world and
// runs the command script given as an argument (".ZOF"), printing the
// results of its last line; without a script it lists the class catalogue.
// With "--map <block folder>" it opens the main window on that block's map
// (without a display it writes the map to a PNG file).

#include <cstdio>
#include <string>

#include <fmt/format.h>

#include "app/qt/blockmap.h"
#include "app/registerall.h"
#include "core/elements/catalogue.h"
#include "core/commands/commandline.h"
#include "core/walk/scriptcompilers.h"
#include "core/commands/threadtools.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/tools/world.h"
#include "geometry/wcs.h"
#include "platform/ui.h"

namespace {

bool IsScriptArgument(const std::string& arg) {
  return arg.size() > 4 && sulka::SameTextAscii(arg.substr(arg.size() - 4), ".ZOF");
}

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

int RunScript(const std::string& path) {
  auto* world = new sulka::TWCSWorld();
  auto* main = new sulka::TTechnology();
  main->SetName("MainTool");
  world->SetMainTool(main);
  auto* cl = new sulka::TCommandLine();
  cl->SetFileName(path);
  cl->DoIt();
  // Trees still being freed on worker threads must be gone before the
  // program ends; then let what the script posted run.
  sulka::WaitForBackgroundThreads();
  sulka::MessagePump().ProcessMessages();
  for (const std::string& r : cl->Results()) fmt::print("{}\n", r);
  cl->Free();
  world->Free();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  sulka::RegisterAllClasses();
  if (!sulka::HasScriptCompilers()) {
    std::fprintf(stderr, "%s\n", sulka::kNoScriptCompilers);
    return 1;
  }
  if (argc > 1 && std::string(argv[1]) == "--map") return sulka::RunBlockMap(argc, argv);
  for (int i = 1; i < argc; ++i)
    if (IsScriptArgument(argv[i])) return RunScript(argv[i]);
  return ListClasses();
}
