#pragma once
// The script editor window: the editor (QScintilla with the Zof lexer) and
// the result pane "RMemo" behind a splitter, the status bar with its four
// panels, the tool bars, the run panel with its lamp and button, the menus
// "&Soubor", "Edit", "Hledání", "Options" and "Ladění", and while a debug
// program waits, the panes "Proměnné" and "Program". Modeless and on top;
// several may be open, each frees itself when closed.

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "script/editor/commandlinedlg.h"
#include "script/editor/qt/qtcodeeditor.h"

class QAction;
class QFont;
class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTextEdit;

namespace sulka {

class TSyntaxFindDialog;

class QtZofEditorWindow : public QMainWindow, public IZofEditorView {
  Q_OBJECT
 public:
  QtZofEditorWindow(TElement* world, const std::string& optionsFile, QWidget* parent = nullptr);
  ~QtZofEditorWindow() override;

  TCommandLineDlg& Logic() { return *logic_; }
  QtCodeEditor& Editor() { return *code_; }
  QsciScintilla* SyntaxEdit() const { return edit_; }
  QTextEdit* RMemo() const { return memo_; }
  QLabel* StatusPanel(int i) const { return panels_[i]; }
  QLabel* LampLabel() const { return lamp_; }
  QPushButton* RunButton() const { return run_; }
  QListWidget* VariablesPane() const { return variables_; }
  QListWidget* ProgramPane() const { return program_; }
  // An action by its caption (the menu's text).
  QAction* Action(const QString& caption) const;
  // Asks for a font starting with the one given; false when the user
  // cancelled. The platform's font dialog unless replaced.
  std::function<bool(QFont& font)> FontDialog;

  // IZofEditorView
  void SetCaption(const std::string& caption) override;
  void SetStatusPanel(int panel, const std::string& text) override;
  void ClearResults() override;
  void AppendResult(const std::string& line) override;
  void ShowRunState(Lamp lamp, const std::string& buttonCaption) override;
  MsgResult Ask(const std::string& text, bool withCancel) override;
  void Inform(const std::string& text) override;
  void ShowError(const std::string& text) override;
  bool ChooseOpenFile(const std::string& folder, std::string& path) override;
  bool ChooseSaveFile(const std::string& folder, const std::string& name, std::string& path) override;
  void ShowDebugPanes(const std::vector<PaneRow>& variables, const std::vector<PaneRow>& program) override;
  void WaitForEvents() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void Build();
  QAction* Add(QMenu* menu, const QString& caption, const QKeySequence& key, std::function<void()> run);
  void UpdateActions();
  void RunOrContinue();
  // "&Pick font...": the editor takes the font chosen, at the character
  // width of the width field.
  void PickFont();

  QsciScintilla* edit_ = nullptr;
  QtCodeEditor* code_ = nullptr;
  QTextEdit* memo_ = nullptr;
  QLabel* panels_[4] = {};
  QLabel* lamp_ = nullptr;
  QPushButton* run_ = nullptr;
  QCheckBox* vycet_ = nullptr;
  QSpinBox* charWidth_ = nullptr;
  QListWidget* variables_ = nullptr;
  QListWidget* program_ = nullptr;
  QDockWidget* debugDock_ = nullptr;
  std::map<QString, QAction*> actions_;
  std::map<EditorOption, QAction*> optionItems_;
  std::unique_ptr<TCommandLineDlg> logic_;
  std::unique_ptr<TSyntaxFindDialog> find_;
  bool closeAfterRun_ = false;
};

// Opens a new editor on the element (the world when nil); message 87.
QtZofEditorWindow* OpenZofEditor(TElement* world, const std::string& optionsFile);

}  // namespace sulka
