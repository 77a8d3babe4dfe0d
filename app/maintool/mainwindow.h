#pragma once
// The main window as the main tool sees it. The main tool lives in a model
// library and never includes Qt: it makes its window through the factory
// that the program's Qt side installs (QtMainWindowServices, app/qt) and
// talks to it through this interface. Without an installed factory (tests,
// batch runs) there is no window, and the main tool keeps a headless one.

#include <memory>
#include <string>
#include <string_view>

#include "platform/services.h"

namespace sulka {

class TElement;

class IMainWindow {
 public:
  virtual ~IMainWindow() = default;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(std::string_view caption) = 0;
  // The simple text of the status bar.
  virtual std::string StatusText() const = 0;
  virtual void SetStatusText(std::string_view text) = 0;
  // The project-open dialog, starting in the folder, with a filter written
  // the program's way ("Projekty FENRA (*.FPR)|*.fpr"; empty keeps the
  // dialog's own): the chosen file, empty when none was chosen.
  virtual std::string ChooseProjectFile(std::string_view initialFolder, std::string_view filter) = 0;
  // Where the script-open dialog starts.
  virtual void SetScriptFolder(std::string_view folder) = 0;
  // Ends the message loop once the running handler returns.
  virtual void Terminate() = 0;
  // Draws the element's map in the window; nil empties the view. The window
  // keeps the element by handle, so freeing it only empties the view.
  virtual void ShowMap(TElement*) {}
  // The text of the main window's panel (its log pane), and a line added
  // to it.
  virtual std::string PanelText() const { return std::string(); }
  virtual void AddPanelLine(std::string_view) {}
  // A line of the protocol pane: a warning or error a tool reported
  // (message 8). The pane shows itself when a line comes.
  virtual void AddProtocolLine(std::string_view) {}
};

struct MainWindowSetup {
  // The element the window's menu and buttons post their messages to, and
  // that closing the window asks to quit.
  TElement* tool = nullptr;
  // The options file whose section "MainForm" keeps the window's place;
  // empty keeps nothing.
  std::string optionsFile;
};

using MainWindowFactory = std::unique_ptr<IMainWindow> (*)(const MainWindowSetup& setup);

// The program installs its Qt window here once the application exists.
struct MainWindowService {
  using Value = MainWindowFactory;
  static constexpr std::string_view kName = "MainWindow";
};

// The window from the installed factory, shown; nullptr when none is
// installed.
inline std::unique_ptr<IMainWindow> CreateMainWindow(const MainWindowSetup& setup) {
  MainWindowFactory factory = Services().Get<MainWindowService>();
  return factory ? factory(setup) : nullptr;
}

}  // namespace sulka
