#pragma once
// The main window as the main tool sees it. The main tool lives in a model
// library and never includes Qt: it makes its window through the factory
// that the program's Qt side installs, and talks to it through this
// interface. Without an installed factory (tests, batch runs) it gets no
// window and goes on without one, or uses the headless window below.

#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace sulka {

class TElement;

class IMainWindow {
 public:
  virtual ~IMainWindow() = default;

  virtual void Show() = 0;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(std::string_view caption) = 0;
  // The status bar's text.
  virtual std::string StatusText() const = 0;
  virtual void SetStatusText(std::string_view text) = 0;
  // While the flag is off, closing the window leaves it open and posts a
  // close request to the window's tool instead.
  virtual bool CanClose() const = 0;
  virtual void SetCanClose(bool v) = 0;

  // The project file dialogs, starting in the folder; the chosen file, or
  // empty when the user cancelled. The save dialog asks before overwriting.
  virtual std::string ChooseProjectToOpen(std::string_view folder) = 0;
  virtual std::string ChooseProjectToSave(std::string_view folder, std::string_view fileName) = 0;
  // The folder the dialog for running a script starts in.
  virtual std::string ScriptDirectory() const = 0;
  virtual void SetScriptDirectory(std::string_view folder) = 0;

  // Draws the element's map in the window; nil empties the view. The window
  // keeps the element by handle, so freeing it only empties the view.
  virtual void ShowMap(TElement* input) = 0;
};

struct MainWindowSetup {
  // The element the window's menu and buttons post their messages to.
  TElement* tool = nullptr;
  // The options file whose section "MainForm" keeps the window's place;
  // empty keeps nothing.
  std::string optionsFile;
};

using MainWindowFactory = std::unique_ptr<IMainWindow> (*)(const MainWindowSetup& setup);

inline MainWindowFactory& MainWindowFactoryHook() {
  static MainWindowFactory factory = nullptr;
  return factory;
}

// The program installs its Qt window here once the application exists;
// nullptr uninstalls.
inline void InstallMainWindowFactory(MainWindowFactory factory) { MainWindowFactoryHook() = factory; }

// The window from the installed factory; nullptr when none is installed.
inline std::unique_ptr<IMainWindow> CreateMainWindow(const MainWindowSetup& setup) {
  MainWindowFactory factory = MainWindowFactoryHook();
  return factory ? factory(setup) : nullptr;
}

// A main window in memory for tests and batch runs: it keeps what it is
// told, and its dialogs answer from queues (empty: cancelled).
class THeadlessMainWindow : public IMainWindow {
 public:
  void Show() override { shown = true; }
  std::string Caption() const override { return caption; }
  void SetCaption(std::string_view v) override { caption = v; }
  std::string StatusText() const override { return statusText; }
  void SetStatusText(std::string_view v) override { statusText = v; }
  bool CanClose() const override { return canClose; }
  void SetCanClose(bool v) override { canClose = v; }
  std::string ChooseProjectToOpen(std::string_view folder) override { return Answer(openAnswers, folder); }
  std::string ChooseProjectToSave(std::string_view folder, std::string_view) override {
    return Answer(saveAnswers, folder);
  }
  std::string ScriptDirectory() const override { return scriptDirectory; }
  void SetScriptDirectory(std::string_view v) override { scriptDirectory = v; }
  void ShowMap(TElement* input) override { map = input; }

  bool shown = false;
  bool canClose = true;
  std::string caption;
  std::string statusText;
  std::string scriptDirectory;
  TElement* map = nullptr;
  // The folder the last dialog started in.
  std::string lastDialogFolder;
  std::deque<std::string> openAnswers;
  std::deque<std::string> saveAnswers;

 private:
  std::string Answer(std::deque<std::string>& answers, std::string_view folder) {
    lastDialogFolder = folder;
    if (answers.empty()) return {};
    std::string a = std::move(answers.front());
    answers.pop_front();
    return a;
  }
};

}  // namespace sulka
