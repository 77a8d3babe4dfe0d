#pragma once
// The program's main window: the fixed main menu whose actions post their
// message codes to the window's tool (the main tool), the status bar with
// the main tool's text, the project and script file dialogs, the map of
// the open data, and the panel of the Qar and Kev transfer procedures with
// its log pane, gauge and one-line edit. Everything else of the user
// interface is built by scripts.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/maintool/mainwindow.h"
#include "core/elements/element.h"
#include "forestdata/inventory/transfer/run.h"
#include "core/qt/fenraform.h"
#include "platform/services.h"

#include <QStringList>

class QAction;
class QDockWidget;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace sulka {

class Table;
class TFSPPolNactQAR;
class TLesniCelek;
class TMapView;
class TOverlayGeometryElement;

class TMainForm : public TFENRAForm, public IMainWindow {
  Q_OBJECT
 public:
  explicit TMainForm(const MainWindowSetup& setup, QWidget* parent = nullptr);
  // Writes the window's place to the options file.
  ~TMainForm() override;

  // --- the main tool's side ---
  std::string Caption() const override;
  void SetCaption(std::string_view caption) override;
  std::string StatusText() const override;
  void SetStatusText(std::string_view text) override;
  std::string ChooseProjectFile(std::string_view initialFolder, std::string_view filter) override;
  void SetScriptFolder(std::string_view folder) override { scriptFolder_ = folder; }
  const std::string& ScriptFolder() const { return scriptFolder_; }
  // Lets the window close and ends the application's message loop.
  void Terminate() override;
  void ShowMap(TElement* input) override;
  std::string PanelText() const override;
  void AddPanelLine(std::string_view line) override { Log(line); }
  // A line of the protocol pane with the time it came; the pane shows itself.
  void AddProtocolLine(std::string_view line) override;
  // The pane of the tools' warnings and errors, docked at the bottom.
  QDockWidget* ProtocolPane() const { return protocolPane_; }
  QPlainTextEdit* ProtocolText() const { return protocolText_; }
  QFileDialog* SaveProtocolDialog() const { return saveProtocol_; }
  // Writes the pane's lines to the file the save dialog gives; false when
  // none was chosen or it could not be written (the user is told).
  bool SaveProtocol();

  // The save dialog for projects, starting in the folder with the name
  // offered; it asks before an existing file is overwritten. The chosen
  // file, empty when none was chosen.
  std::string ChooseProjectToSave(std::string_view folder, std::string_view fileName);

  // --- the parts, by their names ---
  // The action of that name ("a_OpenProject" ...); nil for an unknown name.
  QAction* Action(std::string_view name) const;
  // The button of that name ("Button2" ...); nil for an unknown name.
  QPushButton* Button(std::string_view name) const;
  QPlainTextEdit* Memo1() const { return memo1_; }
  QProgressBar* Gauge1() const { return gauge1_; }
  QLineEdit* Edit1() const { return edit1_; }
  QFileDialog* OpenDialog() const { return openDialog_; }
  QFileDialog* SaveDialog() const { return saveDialog_; }
  QFileDialog* OpenZOF() const { return openZOF_; }
  TMapView* MapView() const { return mapView_; }

  bool eventFilter(QObject* watched, QEvent* event) override;

  // Runs a file dialog modally and tells whether the user chose a file;
  // tests put their own answer here.
  std::function<bool(QFileDialog&)> RunFileDialog;
  // Shows the error list of a transfer (the window over the table, modal);
  // tests put their own here.
  std::function<void(Table&)> ShowTransferErrors;

 private:
  void BuildMenu();
  void BuildPanel();
  void BuildDialogs();
  void BuildProtocolPane();
  void ReadPlace();
  // Moves and shrinks the window so that all of it is on its screen.
  void KeepOnScreen();
  // Another window as it appears: all of it on its screen, and one that
  // nobody placed below the main window's menu.
  void PlaceWindow(QWidget* w);
  void WritePlace();
  // A hint in the status bar; an empty one brings back the main tool's text.
  void ShowHint(const QString& hint);
  // Posts the code to the tool with the data; nothing without a tool.
  void PostToTool(int32_t code, TElement* data);
  void RunSilentScript();

  // --- the transfer panel ---
  // A line of the log pane.
  void Log(std::string_view line);
  // Whether the object model holds a forest map (said in the log when not).
  bool QarProjectLoaded();
  // A forest unit reporting into Edit1, appended to the object model in
  // place of the one the panel made last, which goes.
  TLesniCelek* NewForestUnit();
  // Runs a procedure of the panel; a source the user gave up ends it with
  // one line in the log.
  void RunProcedure(const std::function<void()>& procedure);
  // The saved transfer choice, the choice dialog and the choice saved
  // again; true when it was confirmed.
  std::unique_ptr<TFSPPolNactQAR> ChooseTransfer(bool& confirmed);
  TransferLog PanelLog();
  enum class Overlay { ForestType, Parcels };
  // Runs the overlay's start script and lists what it made.
  void MakeOverlay(std::string_view startScript, std::string_view container, std::string_view closingLine,
                   const std::function<std::string(TOverlayGeometryElement&)>& line);
  void MakeOverlay(Overlay overlay);
  void MakeProtectionOverlay(int32_t kind);
  void FinishOverlay(Overlay overlay);
  // Runs a script of the program folder to its end; false when there is
  // no main tool to run it.
  bool RunScriptNow(std::string_view relative);
  void TransferToKev();            // "Nacte z qaru do kevu"
  void ParcelAreaReports();        // "Sestavy"
  void TransferProtectionToKev();  // "Načte z qaru do kevu ochranu přírody"
  // The selected file of an accepted dialog, empty otherwise.
  std::string Run(QFileDialog& dialog, std::string_view folder);

  std::string optionsFile_;
  std::string scriptFolder_;
  // The status text the main tool set last; hints stand over it a while.
  std::string toolText_;
  QLabel* status_ = nullptr;
  QPlainTextEdit* memo1_ = nullptr;
  QProgressBar* gauge1_ = nullptr;
  QLineEdit* edit1_ = nullptr;
  // The forest unit the panel made last.
  ElementRef<TLesniCelek> unit_;
  QFileDialog* openDialog_ = nullptr;
  QFileDialog* saveDialog_ = nullptr;
  QFileDialog* openZOF_ = nullptr;
  TMapView* mapView_ = nullptr;
  QDockWidget* protocolPane_ = nullptr;
  QPlainTextEdit* protocolText_ = nullptr;
  QFileDialog* saveProtocol_ = nullptr;
};

// The caption of the main window: the product name, " verze " and the
// program's four-part version.
std::string MainWindowCaption();

// Loads Qt's Czech translations into the application once; false when
// they are not installed.
bool LoadQtCzechTranslations();

// CreateMainWindow giving this window, shown; closing it only posts a
// close request to its tool until Terminate.
ServiceSet QtMainWindowServices();

}  // namespace sulka
