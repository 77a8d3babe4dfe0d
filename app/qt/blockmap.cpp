/*
 * Runs the program as a plain map viewer, with a window when there is a display and a PNG file
 * when there is none. RunBlockMap parses the arguments, installs the services, loads a block
 * folder or project file into an element tree and hands that tree to a world whose main tool is a
 * small substitute. The order of setup and teardown matters: the Qt platform is chosen before the
 * application object exists, and the window goes before the world, the world before the services.
 * The result is 2 for wrong arguments and 1 when there is nothing to show or the picture cannot be
 * saved.
 */
#include "app/qt/blockmap.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string_view>

#include <QApplication>
#include <QImage>

#include "app/qt/mainform.h"
#include "app/qt/mapview.h"
#include "app/maintool/project.h"
#include "core/base/paths.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/files/objectloader.h"
#include "core/tools/tool.h"
#include "exchange/block/blockreader.h"
#include "geometry/features.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/rectentity.h"
#include "geometry/wcs.h"
#include "platform/qt/qtservices.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/strokefont.h"

namespace sulka {

namespace {

// The picture written when there is no display.
constexpr int kPictureWidth = 1200;
constexpr int kPictureHeight = 800;

// Stands in for the main tool while the program only shows a map: the
// window's quit request ends the program, protocol texts go to standard
// error.
class TBlockMapTool : public TTechnology {
  SULKA_CLASS(TBlockMapTool, TTechnology)
 public:
  TBlockMapTool() = default;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (msg->Message == MessageCode::ProtocolText) {
      // A protocol message of another class prints nothing but still counts as handled.
      if (auto* t = msg->As<TFenraTextMessage>()) std::fprintf(stderr, "%s\n", t->Text.c_str());
      handled = true;
      return;
    }
    if (msg->Message == MessageCode::Close) {
      // Not quit(): that would ask the window, which hands the request back.
      QCoreApplication::exit(0);
      handled = true;
      return;
    }
    TTechnology::HandleMessage(msg, handled);
  }
};
SULKA_DEFINE_CLASS(TBlockMapTool, "F_Main") {}

struct Arguments {
  std::string map;
  std::string png;
  bool ok = true;
};

Arguments ParseArguments(int argc, char** argv) {
  Arguments a;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option takes the next argument as its value and skips it, so one standing last without a
    // value makes the call invalid. When an option is repeated, the last value wins.
    if ((arg == "--map" || arg == "--png") && i + 1 < argc) (arg == "--map" ? a.map : a.png) = argv[++i];
    else a.ok = false;
  }
  if (a.map.empty()) a.ok = false;
  return a;
}

// A new folder only this user can enter, so that the picture's name cannot
// be taken over by someone else's link.
std::string PrivatePictureFile(const std::string& folder) {
  // mkdtemp writes the final name over the X characters, so the pattern must be a modifiable
  // string; afterwards it holds the folder's path.
  std::string pattern = (std::filesystem::temp_directory_path() / "sulka-mapa-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return {};
  std::filesystem::path block(folder);
  // A path with a trailing slash has no file name: "/d/blok/" becomes "/d/blok" here and the
  // picture blok.png.
  if (!block.has_filename()) block = block.parent_path();
  const std::string name = block.stem().string();
  return (std::filesystem::path(pattern) / ((name.empty() ? std::string("mapa") : name) + ".png")).string();
}

}  // namespace

bool HasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform) {
    const std::string_view p(platform);
    // Qt allows options after a colon, as in "offscreen:...". Without a colon, find gives npos and
    // the whole text is the name.
    const std::string_view name = p.substr(0, p.find(':'));
    if (name == "offscreen" || name == "minimal") return false;
  }
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as not set.
    return v && *v;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

Owned<TElement> ReadProjectMap(const std::string& file) {
  auto load = [](const std::string& name) {
    Owned<TLoad> loader(new TLoad());
    loader->FileName = name;
    loader->DoIt();
    Owned<TElement> root(loader->GetOutput());
    // The loader lets go of the tree that root now owns; otherwise both would hold it when the
    // loader is destroyed at the end of the lambda.
    loader->SetOutput(nullptr);
    return root;
  };
  if (!std::filesystem::is_regular_file(file)) return {};
  Owned<TElement> root = load(file);
  auto* project = root ? root->As<TFENRALHCProject>() : nullptr;
  // A file whose root is some other element is itself the map.
  if (!project) return root;
  // The project's data file lies beside the project file, as the program
  // opens it.
  project->DataDirectory = std::filesystem::absolute(file).parent_path().string();
  // Asked only after DataDirectory is set, since the data file's name is built from it.
  if (!project->GetDataFileExists()) return {};
  return load(project->GetDataFileName());
}

Owned<TElement> ReadBlockMap(const std::string& folder) {
  Owned<TRectEntity> root = MakeOwned<TRectEntity>();
  root->SetName("DATA");
  Owned<TMaveLBlokReader> reader = MakeOwned<TMaveLBlokReader>();
  reader->SetBlockName(folder);
  // The layers are read and attached in the order areas, lines, points, texts; a null one is
  // skipped.
  for (TElement* layer : {static_cast<TElement*>(reader->ReadAreas()), static_cast<TElement*>(reader->ReadLines()),
                          static_cast<TElement*>(reader->ReadPoints()), static_cast<TElement*>(reader->ReadTexts())})
    if (layer) root->SetNextElement(layer);
  // Comes after the layers are attached, because the extent is taken from the children.
  root->ExtendByChildren();
  return Owned<TElement>(root.release());
}

int RunBlockMap(int argc, char** argv) {
  const Arguments args = ParseArguments(argc, argv);
  if (!args.ok) {
    std::fprintf(stderr, "Použití: sulka --map <složka bloku nebo soubor projektu> [--png <soubor>]\n");
    return 2;
  }
  // A regular file is read as a project, a folder as a block; anything else ends with a message.
  const bool project = std::filesystem::is_regular_file(args.map);
  if (!project && !std::filesystem::is_directory(args.map)) {
    std::fprintf(stderr, "Složka bloku \"%s\" neexistuje!\n", args.map.c_str());
    return 1;
  }
  const bool display = HasDisplay();
  // Must precede the QApplication, which picks its platform plugin while being constructed.
  if (!display) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName("SULKA");

  // Boxes and reports of a run without windows go to standard error.
  HeadlessUi headlessUi(true);
  // The headless objects are installed by address, so they live in this function's scope until
  // after the Reset() calls.
  HeadlessMessagePump headlessPump;
  std::unique_ptr<ScopedQtServices> qtServices;
  ServiceSet services = QtBitmapServices();
  if (display) {
    qtServices = std::make_unique<ScopedQtServices>();
    services.With(QtMainWindowServices());
  } else {
    services.With<UiService>(&headlessUi).With<MessagePumpService>(&headlessPump);
  }
  Services().Install(services);

  const std::filesystem::path service = std::filesystem::absolute("data");
  SetServiceDirectory(service.string());
  SetDataFolder((service / "fonts").string());
  CreateDefaultPalette();

  auto* world = new TWCSWorld();
  auto* tool = new TBlockMapTool();
  tool->SetName("MainTool");
  world->SetMainTool(tool);
  TElement* map = nullptr;
  try {
    // An exception leaves map null, so a failed load and an empty one share the exit below.
    map = (project ? ReadProjectMap(args.map) : ReadBlockMap(args.map)).release();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  if (!map) {
    std::fprintf(stderr, "Soubor \"%s\" neobsahuje data k zobrazení.\n", args.map.c_str());
    world->Free();
    Services().Reset();
    return 1;
  }
  // The object model takes the tree over; map stays a plain pointer for showing or drawing and is
  // not freed separately.
  world->GetObjectModel()->SetNextElement(map);
  MessagePump().ProcessMessages();

  int status = 0;
  if (display) {
    std::unique_ptr<IMainWindow> window =
        CreateMainWindow({tool, GetProgramDir() + std::filesystem::path(argv[0]).stem().string() + ".INI"});
    window->SetStatusText(std::filesystem::absolute(args.map).string());
    window->ShowMap(map);
    status = QApplication::exec();
    // The window shows the map and was given the tool, so it is destroyed while the world still
    // holds both.
    window.reset();
  } else {
    const std::string file = args.png.empty() ? PrivatePictureFile(args.map) : args.png;
    const QImage picture = DrawMapPicture(map, kPictureWidth, kPictureHeight);
    // The checks run in this order, so nothing is saved without a file name or a picture.
    if (file.empty() || picture.isNull() || !picture.save(QString::fromStdString(file), "PNG")) {
      std::fprintf(stderr, "Mapu se nepodařilo uložit%s%s\n", file.empty() ? "" : " do souboru ", file.c_str());
      status = 1;
    } else {
      std::printf("Displej není k dispozici, okno programu se neotevře. Mapa %s je uložena v souboru:\n%s\n",
                  project ? "projektu" : "bloku", std::filesystem::absolute(file).string().c_str());
    }
  }

  // Pending messages are handled while the world still exists, and once more after it is freed.
  MessagePump().ProcessMessages();
  world->Free();
  MessagePump().ProcessMessages();
  if (GlobalPalette()) GlobalPalette()->Free();
  Services().Reset();
  return status;
}

}  // namespace sulka
