#pragma once
// The script editor's logic: what the window does with its editor, its
// result pane, its status bar and the options file, without the window.
// A text whose first line holds "PROGRAM" (any case) is compiled as a
// structured program, which becomes the element "PROGRAM" of the world's
// object model and runs at once; any other text runs line by line through
// the window's own command-script interpreter.
//
// The debugger runs on the main thread with no thread of its own: a debug
// program that reaches a breakpoint or a step waits in a nested message
// loop until the user continues, steps or stops. While a program runs or
// waits, no other run starts, no other editor compiles, and closing the
// window stops the run first.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/elements/element.h"
#include "core/elements/owned.h"
#include "platform/ui.h"
#include "script/editor/codeeditor.h"

namespace sulka {

class TCommandLine;
class TCommandLineDlg;
class TDBZofProgram;
class TZofProgram;
class TWatchForm;

// The window around the logic: its panes, its questions and dialogs.
class IZofEditorView {
 public:
  virtual ~IZofEditorView() = default;
  virtual void SetCaption(const std::string& caption) = 0;
  // Panel 0 caret, 1 modified, 2 mode, 3 spare.
  virtual void SetStatusPanel(int panel, const std::string& text) = 0;
  virtual void ClearResults() = 0;
  virtual void AppendResult(const std::string& line) = 0;
  enum class Lamp : uint8_t { Idle, Running, Paused };
  // The lamp and the run button's caption.
  virtual void ShowRunState(Lamp lamp, const std::string& buttonCaption) = 0;
  // Yes, No or (withCancel) Cancel.
  virtual MsgResult Ask(const std::string& text, bool withCancel) = 0;
  virtual void Inform(const std::string& text) = 0;
  virtual void ShowError(const std::string& text) = 0;
  // File dialogs; false when cancelled.
  virtual bool ChooseOpenFile(const std::string& folder, std::string& path) = 0;
  virtual bool ChooseSaveFile(const std::string& folder, const std::string& name, std::string& path) = 0;
  // The debugger's panes: "Proměnné" (the stack slots, then "Volání:" and
  // the call chain) and "Program" (rows with the line a row stands for, -1
  // for none); empty lists when not paused.
  struct PaneRow {
    std::string text;
    int line = -1;
  };
  virtual void ShowDebugPanes(const std::vector<PaneRow>& variables, const std::vector<PaneRow>& program) = 0;
  // Waits for the user's next event (the nested loop of a paused program).
  virtual void WaitForEvents() = 0;
};

struct ZofEditorGeometry {
  int Left = 0, Top = 0, Height = 200, Width = 200;
};

class TCommandLineDlg {
 public:
  static constexpr int kHistorySize = 10;
  static constexpr const char* kRunCaption = "Spustit ZOF [F9]";
  static constexpr const char* kRunningCaption = "ZOF běží...";
  static constexpr const char* kProgramName = "PROGRAM";

  // The options file is read here (window place, folder, history).
  TCommandLineDlg(ICodeEditor& editor, IZofEditorView& view, std::string optionsFile);
  ~TCommandLineDlg();
  TCommandLineDlg(const TCommandLineDlg&) = delete;
  TCommandLineDlg& operator=(const TCommandLineDlg&) = delete;

  // The element scripts start from; nil: the world.
  void SetWorld(TElement* world);
  TElement* GetWorld() const;
  TCommandLine* Interpreter() const;

  // --- actions ---
  // Run (F9): the lamp and the button show the run.
  void Run();
  // Without the button feedback.
  void b_EvalClick();
  void CompileAndRun(bool debug = false);
  // "Ladit ZOF": compiles with the debug tree and runs with this window as
  // the receiver.
  void DebugRun();
  // "Zarážka" on the caret's line, or a click in the margin.
  void ToggleBreakpoint(int line);
  void Step();       // "Krok": the next statement, over calls
  void StepInto();   // "Krok dovnitř"
  void Continue();   // "Pokračovat"
  void StopRun();    // "Zastavit": any run ends at its next statement
  bool Running() const { return running_; }
  bool Paused() const { return paused_; }
  // The paused line, -1 when not paused.
  int PausedLine() const { return pausedLine_; }
  // "Sledování": the watch window on the program's ACTIVEELEMENT.
  void Watch();
  TWatchForm* WatchForm() const { return watch_.get(); }

  // Asks "Uložit změny?" about unsaved text first; false when refused (a
  // program runs or is paused), cancelled or the text was not saved.
  bool New();
  // False when the user cancelled or the file could not be read.
  bool Open();
  // False when cancelled or not written (the text then stays modified).
  bool Save();
  // A dropped or given file; a failure is reported, not ignored.
  bool LoadFile(const std::string& path, bool readOnly = false);
  void Find(bool replaceMode = false);
  void FindNext();
  void ToggleOption(EditorOption option);
  // Asks about unsaved changes; false: the window stays (No or a saved text
  // lets it go).
  bool CanClose();
  // Stops the run, frees "PROGRAM" and writes the options file.
  void Close(const ZofEditorGeometry& geometry);

  // --- state for the window ---
  void CaretMoved();
  // The undo and redo hints ("Undo text insertion"; empty when disabled).
  std::string UndoHint() const;
  std::string RedoHint() const;
  void UpdateStatus();
  const std::vector<std::string>& History() const { return history_; }
  const ZofEditorGeometry& Geometry() const { return geometry_; }
  const std::string& OpenDir() const { return openDir_; }
  const std::string& FileName() const { return fileName_; }
  bool Enumerate = false;  // "Výčet"
  std::string FindText() const { return findText_; }
  // The program element of the world's object model (nil when none).
  TZofProgram* Program() const;

  // Filled by the window: shown by Find (returns the dialog's result).
  std::function<int32_t(std::string& findText, std::string& replaceText, bool& replaceMode,
                        SyntaxSearchOptions& options)>
      FindDialog;

 private:
  friend class TZofDebugReceiver;
  void HandleDebug(TFenraMessage* msg);
  void Log(const std::string& line) { view_.AppendResult(line); }
  bool MayStartRun();
  void FreeProgram();
  bool AskToSave();
  void ApplyBreakpoints(TDBZofProgram& program);
  void Suspended();
  void FillDebugPanes();
  void RunSearch(bool again);
  void SaveHistory(const std::string& path);

  ICodeEditor& editor_;
  IZofEditorView& view_;
  std::string optionsFile_;
  ElementRef<TElement> world_;
  OwnedUnlessFreed<TCommandLine> interpreter_;
  Owned<TElement> receiver_;
  std::unique_ptr<TWatchForm> watch_;
  std::vector<std::string> history_;
  ZofEditorGeometry geometry_;
  std::string openDir_, fileName_, findText_, replaceText_;
  // The text the program in hand was compiled from.
  std::string compiledText_;
  SyntaxSearchOptions searchOptions_;
  bool running_ = false, paused_ = false;
  int pausedLine_ = -1;
  TextPos markedAt_{-1, -1};  // where the caret went with the error mark
  enum class Resume : uint8_t { None, Continue, Step, StepInto, Stop } resume_ = Resume::None;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// Whether any editor's program runs or waits at a breakpoint.
bool ZofProgramBusy();

}  // namespace sulka
