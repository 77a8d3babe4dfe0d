#pragma once
// What the main tool reaches outside the model libraries besides the main
// window (app/maintool/mainwindow.h): the protocol and progress windows, the
// dialogs of the shell and the windows of other subsystems. The program installs implementations over
// its windows; without them (tests, batch runs) the headless defaults
// answer every question with its default and keep or print what they are
// given.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/maintool/mainwindow.h"
#include "core/elements/forward.h"
#include "platform/services.h"

namespace sulka {

class TFENRALHCProject;
class TMainTool;

// The main window of runs without a display: it keeps what it is told.
class HeadlessMainWindow : public IMainWindow {
 public:
  std::string Caption() const override { return caption; }
  void SetCaption(std::string_view c) override { caption = std::string(c); }
  std::string StatusText() const override { return status; }
  void SetStatusText(std::string_view text) override;
  std::string ChooseProjectFile(std::string_view initialFolder, std::string_view) override {
    openFolder = std::string(initialFolder);
    return projectToChoose;
  }
  void SetScriptFolder(std::string_view folder) override { scriptFolder = std::string(folder); }
  void Terminate() override { terminated = true; }
  void ShowMap(TElement* e) override;
  std::string PanelText() const override { return panel; }
  void AddPanelLine(std::string_view line) override {
    if (!panel.empty()) panel += "\n";
    panel += line;
  }
  // The last lines only: a batch run may report many.
  void AddProtocolLine(std::string_view line) override {
    if (protocol.size() >= 2000) protocol.erase(protocol.begin(), protocol.begin() + 1000);
    protocol.emplace_back(line);
  }

  // Ends with a blank, as the program's own caption does: the title of an
  // open project follows it after "- ".
  std::string caption = "Sulka verze 4.0 ";
  std::string status;
  std::vector<std::string> statusHistory;
  std::string panel;
  std::vector<std::string> protocol;
  std::string openFolder;
  std::string projectToChoose;
  std::string scriptFolder;
  bool terminated = false;
  // The handle of the element whose map is shown, 0 for none.
  int32_t shownMap = 0;
  // How many times a map was handed to the window to be drawn.
  int mapsShown = 0;
  // Batch runs: status texts also go to standard error.
  bool echo = false;
};

// What the new-project dialog hands back.
struct NewProjectAnswer {
  int32_t Result = 0;
  // Owned by the caller; set only with Result 1.
  TFENRALHCProject* Project = nullptr;
  std::string ProjectDirectory;
};

// What the project intro dialog hands back.
struct ProjectIntroAnswer {
  int32_t Result = 0;  // 4 new, 5 open, 6 the last project, anything else nothing
  bool DontViewDialog = false;
  bool AutoLastProject = false;
};

struct MainToolHooks {
  // One line for the protocol window.
  std::function<void(const std::string& line)> protocolLine;
  // Messages 10 to 14 for the progress window.
  std::function<void(TFenraMessage* msg)> progress;
  // The new-project dialog (caption, starting folder).
  std::function<NewProjectAnswer(const std::string& caption, const std::string& projectDirectory)> newProject;
  // The project intro dialog with the last project and the current states
  // of its two check boxes.
  std::function<ProjectIntroAnswer(const std::string& lastProject, bool dontView, bool autoLast)> projectIntro;
  // A yes/no confirmation dialog; true for yes.
  std::function<bool(const std::string& caption, const std::string& text)> confirm;
  // In place of the layer-import dialog: the layer list (owned by the
  // caller), nil when nothing was chosen.
  std::function<TElement*(const std::string& initialFolder)> layerImport;
  // Windows of other subsystems: view window (33), script dialog (87),
  // palette editor (120). Data may be nil.
  std::function<void(int32_t code, TElement* data)> openWindow;
  // Loads cursor file `path` as screen cursor `number`; false when it
  // cannot be loaded.
  std::function<bool(int number, const std::string& path)> loadCursor;
};
struct MainHooksService {
  using Value = MainToolHooks;
  static constexpr std::string_view kName = "MainHooks";
  static bool IsEmpty(const Value& h) {
    return !h.protocolLine && !h.progress && !h.newProject && !h.projectIntro && !h.confirm && !h.layerImport &&
           !h.openWindow && !h.loadCursor;
  }
};

// The installed hooks; the program fills them before the main tool runs.
MainToolHooks& MainHooks();

// Whether the program runs without windows (batch): questions take their
// default answers and messages go to standard error.
bool BatchMode();
void SetBatchMode(bool on);

}  // namespace sulka
