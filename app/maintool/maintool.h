#pragma once
// The main tool: the program's controller. It creates the world, reads the
// options, makes the main window, runs the start scripts, loads plug-ins and
// cursors, turns message codes into the application's commands (projects,
// import and export, windows) and quits.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/forward.h"
#include "core/elements/hostevent.h"
#include "app/maintool/hooks.h"
#include "app/maintool/projectlock.h"
#include "core/tools/tool.h"
#include "platform/process.h"
#include "ui/filechooser.h"

namespace sulka {

class TCommandLine;
class TDevice;
class TFENRALHCProject;
class TOptions;

// The program's arguments, without the program and the program's own
// switches; the program sets them before the main tool runs.
const std::vector<std::string>& ProgramArguments();
void SetProgramArguments(std::vector<std::string> args);

// The folder plug-ins are loaded from: "plugins" in the program's folder.
std::string PlugInDirectory();
// Tests point it elsewhere; empty returns to the default.
void SetPlugInDirectory(std::string_view folder);

// Progress handed to a host instead of the progress window.
using ProgressEvent = std::function<void(int32_t id, int32_t event, const std::string& name,
                                         const std::string& text, int32_t minValue, int32_t maxValue,
                                         int32_t progress)>;

class TOldMainTool : public TTechnology {
  SULKA_CLASS(TOldMainTool, TTechnology)
 public:
  // Creates the world and becomes its main tool.
  TOldMainTool();
  explicit TOldMainTool(RawInit r) : TTechnology(r) {}

  bool NoProtocol = false;
  // A device a script gives the protocol (a text file, say): every protocol
  // line goes to it too, while it lives.
  TDevice* GetProtocol() const;
  void SetProtocol(TDevice* device);
  // When set, progress goes to it instead of the progress window.
  HostEvent<ProgressEvent> OnProgressEvent;
  // The host's file and folder selection: when set, the tools that ask for
  // a file or a folder call it instead of showing their window. One per
  // process, as the main tool is: they live in the service registry, where
  // the tools below the main tool find them.
  static HostEvent<SelectFileEvent>& On_SelectFile_Event() { return Services().Get<SelectFileEventService>(); }
  static HostEvent<SelectDirectoryEvent>& On_SelectDirectory_Event() {
    return Services().Get<SelectDirectoryEventService>();
  }
  // The three events as method values (scripts): which host function is
  // set, and setting one again or none.
  MethodRef ProgressEventMethod() const { return OnProgressEvent.Method(); }
  void SetProgressEventMethod(const MethodRef& m) { OnProgressEvent.SetMethod(m); }
  MethodRef SelectDirectoryEventMethod() const { return On_SelectDirectory_Event().Method(); }
  void SetSelectDirectoryEventMethod(const MethodRef& m) { On_SelectDirectory_Event().SetMethod(m); }
  MethodRef SelectFileEventMethod() const { return On_SelectFile_Event().Method(); }
  void SetSelectFileEventMethod(const MethodRef& m) { On_SelectFile_Event().SetMethod(m); }
  // Shows the topic of the current help file through the application's
  // help system; false when there is none (HelpTopicService).
  static bool ShowHelpTopic(const std::string& topic);
  // Scripts: writing a topic shows it.
  void SetShowHelpTopic(const std::string& topic) { ShowHelpTopic(topic); }

  virtual void ReadOptions();
  virtual void WriteOptions();
  virtual void PrepareOptions() {}
  virtual std::string GetOptionsFileName() const;
  virtual std::string GetBaseDirectory() const;
  virtual TElement* OptionsObject() = 0;
  virtual void ReplaceOptionsObject(TElement* options) = 0;
  virtual void LoadCursors();
  virtual void LoadPlugIns();
  virtual void InitScripts() {}
  virtual void StartCompanion();
  virtual void ShowProtocolText(TFenraMessage* msg);
  virtual void ForgetFinished(TFenraMessage* msg);
  virtual void ShowHelp() {}
  virtual void AfterMainForm() {}

  void DoIt() override;
  void Close() override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;

  // The first argument with that extension (compared in upper case).
  static std::string FindParamByExt(std::string_view ext);
  // The program's file name with ".INI", ignoring the arguments.
  static std::string OptionsFileName();

  IMainWindow* MainWindow() const { return window_.get(); }
  // Protocol lines kept while no protocol window is installed.
  const std::vector<std::string>& ProtocolLines() const { return protocol_; }
  bool Terminated() const { return terminated_; }
  // Loads one plug-in of the list; false (reported in the protocol) when
  // it is missing, outside the plug-in folder or cannot be loaded.
  bool LoadPlugIn(const std::string& name);

 protected:
  void Terminate();
  void SetStatus(std::string_view text);
  std::unique_ptr<IMainWindow> window_;
  std::vector<std::string> protocol_;
  int32_t protocolDevice_ = 0;
  bool terminated_ = false;
};

class TMainTool : public TOldMainTool {
  SULKA_CLASS(TMainTool, TOldMainTool)
 public:
  TMainTool() = default;
  explicit TMainTool(RawInit r) : TOldMainTool(r) {}

  // --- published ---
  TFENRALHCProject* GetProject() const;
  TOptions* GetOptions();
  void SetOptions(TOptions* options);
  TCommandLine* GetCommandLine();
  void SetCommandLine(TCommandLine* cl);
  void ExecuteScript(const std::string& fileName);
  TElement* GetScriptSender() const;
  void SetScriptSender(TElement* e);
  void SetProjectFromFile(const std::string& fileName) { OpenProjectFile(fileName); }
  std::string GetText() const;
  void SetText(const std::string& text);
  // The main window's panel text; setting it adds a line there.
  std::string GetPanelText() const;
  void SetPanelText(const std::string& line);
  int32_t GetActualAction() const { return actualAction_; }
  void SetActualAction(int32_t v) { actualAction_ = v > 4 ? 4 : v; }
  TTool* GetEditor() const { return nullptr; }
  void SetEditor(TTool* editor);
  // Accepted and ignored.
  int32_t Zero() const { return 0; }
  void IgnoreInt(int32_t) {}
  bool False() const { return false; }
  void IgnoreBool(bool) {}
  std::string Empty() const { return {}; }
  void IgnoreText(const std::string&) {}

  TElement* OptionsObject() override;
  void ReplaceOptionsObject(TElement* options) override;
  void PrepareOptions() override { ReadOptions(); }
  void InitScripts() override;
  void ShowHelp() override;
  void DoIt() override;
  void Close() override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;

  // The commands.
  void NewProject();
  void OpenProjectDialog();
  void OpenProjectFile(const std::string& fileName);
  void ChooseStartProject();
  void ResetThematicMaps();
  // The thematic maps as they are now go to the project's map file.
  void SaveThematicMaps();
  // The object model's thematic-map set "MAPS"; nil when it has none.
  TElement* ThematicMaps();
  void RebuildObjectModel(const std::string& mapsProjectFile);
  void ReadProjectData();
  // Writes the project's data file, the project file and its map file
  // (.FMP); false (and a box) when one cannot be written.
  bool SaveProject();
  // Asked before any object file is written over the file at the path
  // (resolved). While the open project's data file could not be read, the
  // data in memory are not what it holds: the first write over it keeps it
  // as the backup ".FN_" (which a failed read offers to restore from) and
  // tells the user; with a backup there already the write is refused with
  // an exception saying why.
  void KeepUnreadDataFile(const std::string& path);
  // The data file whose read failed and that no save has kept yet; empty
  // when the open data are those of the data file.
  const std::string& UnreadDataFile() const { return unreadDataFile_; }
  // Asked before any object file is written (resolved path): a project
  // opened read-only refuses every write over its data, project and map
  // files; a data file that another program wrote since it was read or
  // last saved here is overwritten only when the user says so (a batch
  // run never overwrites it); then KeepUnreadDataFile. A refusal is an
  // exception saying why.
  void GuardProjectWrite(const std::string& path);
  // Told after an object file was written whole: the data file's stamp
  // is what this program wrote.
  void ProjectFileWritten(const std::string& path);
  // Whether the open project was opened read-only because another running
  // program holds it.
  bool ReadOnly() const { return readOnly_; }
  void ImportLayers();
  // Removes the element from the project's data after asking; an element
  // outside the data is refused with a word why.
  void RemoveDataElement(TElement* e);
  // The explorer's "Save": the element written to an object file the user
  // chooses. Its "Load": the root of an object file the user chooses added
  // to the element, which must be able to hold it.
  void SaveElementToFile(TElement* e);
  void LoadElementInto(TElement* e);
  void Import();
  // The main window shows the open data's map.
  void ShowData();
  // Whether start-up is still running: commands posted meanwhile (by the
  // start script) wait until it has finished.
  bool Starting() const { return starting_; }
  // Runs the first command held during start-up and posts the run of the
  // next; the commands run one after another in the order they came.
  void RunHeldCommand();
  // Once start-up has ended: the project of the arguments opens and the
  // script given with it runs on its data.
  void RunDeferredStart();

  std::string ScriptFolder();
  // The results of the last line of the last script ExecuteScript ran, and
  // how many errors it reported.
  const std::vector<std::string>& LastScriptResults() const { return lastResults_; }
  size_t LastScriptErrors() const { return lastErrors_; }
  // Errors the start script of the arguments reported.
  size_t StartScriptErrors() const { return startErrors_; }
  // Whether a start script of the arguments ran, and the results of its last line.
  bool StartScriptRan() const { return startRan_; }
  const std::vector<std::string>& StartScriptResults() const { return startResults_; }
  std::string TitlePrefix() const { return titlePrefix_; }
  // The daily log's file name for today.
  static std::string DailyLogName();
  // The option LOG was switched on: with a project open and no statistics
  // yet, they are taken now.
  void LogSwitchedOn();

 protected:
  void Destroying() override;

 private:
  // Whether to go on when the open project has unsaved changes: answers
  // "save", "don't save" or "stop".
  bool MayDropProject();
  void SetProject(TFENRALHCProject* project);
  void AppendProjectStatistics(std::vector<std::string>& lines);
  void AppendToLog(bool endLine);
  // With the option LOG: the statistics "STAT" of the data's layers as
  // they are now, in place of any taken before.
  void TakeStatistics();
  bool Confirm(const std::string& caption, const std::string& text);
  void OpenViewWindow(TElement* data);
  void OpenToolWindow(int32_t code, TElement* data);
  // The property editor on the options, captioned as the menu item.
  void OpenApplicationOptions();
  // Runs the script of the arguments and keeps what its run gave.
  void RunStartScript(const std::string& script);
  // The map and view windows whose input holds the object model's DATA.
  std::vector<int32_t> WindowsShowingData() const;
  // Those windows show the object model's DATA now, fitted to it.
  void FollowData(const std::vector<int32_t>& windows);
  // A command posted while start-up runs, posted again when it has ended.
  struct HeldCommand {
    int32_t code = 0;
    int32_t sender = 0;
    int32_t data = 0;
    bool isText = false;
    std::string text;
  };
  std::vector<HeldCommand> held_;
  bool starting_ = false;
  // The project file the open project came from or was saved to.
  std::string projectFile_;
  std::string unreadDataFile_;
  // The lock of the open project, when this program holds it.
  std::unique_ptr<ProjectLock> lock_;
  bool readOnly_ = false;
  // The data file as it lay on the disk when it was read or last written
  // here; empty name while no project is open.
  std::string stampedDataFile_;
  FileStamp dataStamp_;
  // The open project's name in the main window's title.
  void ShowCaption();
  // The stamp of the open project's data file as it lies now.
  void StampDataFile();
  std::string titlePrefix_;
  std::vector<std::string> lastResults_;
  size_t lastErrors_ = 0;
  size_t startErrors_ = 0;
  bool startRan_ = false;
  std::vector<std::string> startResults_;
  // The script of the arguments while it waits for their project to open.
  std::string deferredStart_;
  int32_t actualAction_ = 0;
  ElementRef<TOptions> options_;
  ElementRef<TCommandLine> commandLine_;
  ElementRef<TFENRALHCProject> project_;
  int32_t scriptSender_ = 0;
};

void RegisterMainToolModule();

}  // namespace sulka
