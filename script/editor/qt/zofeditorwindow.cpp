/*
 * Builds the script editor's window from Qt widgets and joins it to TCommandLineDlg, which gets
 * the commands for files, searching, runs and debugging and answers through the view methods here.
 * The actions are kept in one map by their caption, so menus, tool bars and UpdateActions share
 * the same QAction. Changes of text, selection, clipboard and run state end in UpdateActions,
 * which works out afresh what is enabled. A close asked for during a run is put off: closeEvent
 * stops the run, and ShowRunState closes the window once the logic reports it idle.
 */
#include "platform/ui.h"
#include "script/editor/qt/zofeditorwindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTextEdit>
#include <QToolBar>

#include "shell/syntaxfind.h"

namespace sulka {

namespace {
// The logic's strings are UTF-8, which fromStdString expects and toStdString gives back.
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The order is fixed: the editor adapter needs the control, the logic needs the adapter and this
// view, and Build needs both the logic and the adapter. The control is made without a parent and
// is owned by the splitter once Build puts it there.
QtZofEditorWindow::QtZofEditorWindow(TElement* world, const std::string& optionsFile, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowStaysOnTopHint) {
  // An accepted close deletes the window, so it has to be made with new and nobody else may delete
  // it.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("TCommandLineDlg");
  edit_ = new QsciScintilla();
  edit_->setObjectName("SyntaxEdit");
  code_ = new QtCodeEditor(edit_);
  logic_ = std::make_unique<TCommandLineDlg>(*code_, *this, optionsFile);
  logic_->SetWorld(world);
  Build();
  const ZofEditorGeometry& g = logic_->Geometry();
  // The place kept in the options file is 200 × 200 until the window is
  // first closed, where not a line of a script can be read: it opens at
  // least at a size to work in (the screen it opens on shrinks it again).
  constexpr int kWorkingWidth = 720, kWorkingHeight = 480;
  // Each side is raised on its own: a stored 900 × 300 opens at 900 × 480, while left and top are
  // taken as stored.
  setGeometry(g.Left, g.Top, std::max(g.Width, kWorkingWidth), std::max(g.Height, kWorkingHeight));
  // The dialog is made at the first search and then reused. The find text, the mode and the scope
  // go in and come back, while the new text only comes out. All of them are written back whatever
  // the dialog returns, so the caller has to judge by the result whether to use them.
  logic_->FindDialog = [this](std::string& what, std::string& with, bool& replace, SyntaxSearchOptions& o) {
    if (!find_) find_ = std::make_unique<TSyntaxFindDialog>();
    find_->SetReplaceMode(replace);
    find_->SetFindText(what);
    find_->SetSelectedScope(o.SelectedOnly);
    const int32_t result = find_->Execute();
    what = find_->FindText();
    with = find_->NewText();
    replace = find_->ReplaceMode();
    o = find_->Options(result);
    return result;
  };
  // Only after Build: the logic may call back into the view, and the widgets those calls write to
  // are made there.
  logic_->New();
  UpdateActions();
}

// Defined here because the unique_ptr to TSyntaxFindDialog needs the whole type, which the header
// only declares. The logic goes with the members, before the base class deletes the child widgets.
QtZofEditorWindow::~QtZofEditorWindow() = default;

// Makes an action owned by the window, puts it in the menu and files it under its caption. A
// second action with the same caption would take the first one's place in the map, so captions
// must differ across all menus.
QAction* QtZofEditorWindow::Add(QMenu* menu, const QString& caption, const QKeySequence& key,
                                std::function<void()> run) {
  auto* a = new QAction(caption, this);
  if (!key.isEmpty()) {
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
  }
  connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
  menu->addAction(a);
  actions_[caption] = a;
  return a;
}

// The caption must match exactly, with its "&": "&Undo" is found, "Undo" gives null. UpdateActions
// uses the result unchecked, so a caption changed in Build has to be changed there too.
QAction* QtZofEditorWindow::Action(const QString& caption) const {
  auto it = actions_.find(caption);
  return it == actions_.end() ? nullptr : it->second;
}

// Menus come first, as the tool bars look their actions up by caption. The signals of the editor
// are connected last, when the widgets their handlers touch exist.
void QtZofEditorWindow::Build() {
  // The lambdas below keep this reference; logic_ is set before Build and not replaced afterwards.
  TCommandLineDlg& l = *logic_;
  QMenu* file = menuBar()->addMenu("&Soubor");
  Add(file, "Nový soubor", {}, [&l] { l.New(); });
  Add(file, "&Otevřít", QKeySequence("Ctrl+O"), [&l] { l.Open(); });
  Add(file, "&Uložit", QKeySequence("Ctrl+S"), [&l] { l.Save(); });
  Add(file, "Uložit jako...", {}, [&l] { l.Save(); });
  Add(file, "Spustit ZOF", QKeySequence("F9"), [this] { RunOrContinue(); });
  Add(file, "Zavřít editor", QKeySequence("Alt+X"), [this] { close(); });
  QMenu* edit = menuBar()->addMenu("Edit");
  Add(edit, "Cu&t", QKeySequence("Ctrl+X"), [this] { edit_->cut(); });
  Add(edit, "&Copy", QKeySequence("Ctrl+C"), [this] { edit_->copy(); });
  Add(edit, "&Paste", QKeySequence("Ctrl+V"), [this] { edit_->paste(); });
  Add(edit, "&Undo", QKeySequence("Ctrl+Z"), [this] { code_->Undo(); });
  Add(edit, "&Redo", QKeySequence("Shift+Ctrl+Z"), [this] { code_->Redo(); });
  Add(edit, "C&ontrol Chars", QKeySequence("Ctrl+K"), [] {});
  // On the tool bar only.
  auto* font = new QAction("&Pick font...", this);
  connect(font, &QAction::triggered, this, [this] { PickFont(); });
  // Entered by hand, as Add would also put it in a menu; the tool bar loop below finds it by this
  // key.
  actions_["&Pick font..."] = font;
  QMenu* search = menuBar()->addMenu("Hledání");
  Add(search, "Hledat...", QKeySequence("Ctrl+F"), [&l] { l.Find(false); });
  Add(search, "Hledat další...", QKeySequence("F3"), [&l] { l.FindNext(); });
  Add(search, "Nahradit...", QKeySequence("Ctrl+R"), [&l] { l.Find(true); });
  QMenu* options = menuBar()->addMenu("Options");
  // A click flips the check mark by itself, so UpdateActions sets it again from the editor's real
  // option. That causes no loop: setChecked emits toggled, and the connection is to triggered.
  for (const EditorOptionItem& item : EditorOptionItems()) {
    QAction* a = Add(options, Q(std::string(item.caption)), {}, [this, o = item.option] {
      logic_->ToggleOption(o);
      UpdateActions();
    });
    a->setObjectName(Q(std::string(item.name)));
    a->setCheckable(true);
    optionItems_[item.option] = a;
  }
  QMenu* debug = menuBar()->addMenu("Ladění");
  Add(debug, "Ladit ZOF", QKeySequence("Shift+F9"), [&l] { l.DebugRun(); });
  Add(debug, "Zarážka", QKeySequence("F5"), [this] { logic_->ToggleBreakpoint(code_->Caret().line); });
  Add(debug, "Krok", QKeySequence("F8"), [&l] { l.Step(); });
  Add(debug, "Krok dovnitř", QKeySequence("F7"), [&l] { l.StepInto(); });
  Add(debug, "Pokračovat", {}, [&l] { l.Continue(); });
  Add(debug, "Zastavit", QKeySequence("Ctrl+F2"), [&l] { l.StopRun(); });
  Add(debug, "Sledování", {}, [&l] { l.Watch(); });

  QToolBar* tools = addToolBar("Nástroje");
  // Each caption must already be in the map, spelled as it was given to Add; otherwise Action
  // returns null.
  for (const char* c :
       {"Nový soubor", "&Otevřít", "&Uložit", "Cu&t", "&Copy", "&Paste", "&Pick font...", "&Undo", "&Redo"})
    tools->addAction(Action(c));
  charWidth_ = new QSpinBox();
  charWidth_->setObjectName("Edit2");
  charWidth_->setRange(4, 32);
  // Set before the signal is connected, so filling the field does not send the width back to the
  // editor.
  charWidth_->setValue(code_->CharWidth());
  charWidth_->setToolTip("Set an explicit character width for the text");
  connect(charWidth_, &QSpinBox::valueChanged, this, [this](int v) { code_->SetCharWidth(v); });
  tools->addWidget(charWidth_);
  QToolBar* searchBar = addToolBar("Hledání");
  for (const char* c : {"Hledat...", "Hledat další...", "Nahradit..."}) searchBar->addAction(Action(c));
  addToolBarBreak();
  QToolBar* runBar = addToolBar("Spuštění");
  vycet_ = new QCheckBox("Výčet");
  vycet_->setObjectName("cb_Vycet");
  connect(vycet_, &QCheckBox::toggled, this, [this](bool on) { logic_->Enumerate = on; });
  runBar->addWidget(vycet_);
  lamp_ = new QLabel();
  lamp_->setObjectName("diode");
  lamp_->setFixedSize(14, 14);
  runBar->addWidget(lamp_);
  run_ = new QPushButton(TCommandLineDlg::kRunCaption);
  run_->setObjectName("b_Run");
  connect(run_, &QPushButton::clicked, this, [this] { RunOrContinue(); });
  runBar->addWidget(run_);
  // Needs the lamp, the button and the menu actions, as it ends in UpdateActions. The status
  // labels do not exist yet, which SetStatusPanel allows for.
  ShowRunState(Lamp::Idle, TCommandLineDlg::kRunCaption);

  memo_ = new QTextEdit();
  memo_->setObjectName("RMemo");
  memo_->setReadOnly(true);
  // A compiler's error and its place are read whole: the pane wraps its
  // lines at its width (a long word or path anywhere), and a window wider
  // than at first gives it a third of the room it gains.
  memo_->setLineWrapMode(QTextEdit::WidgetWidth);
  memo_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  auto* split = new QSplitter();
  split->addWidget(edit_);
  split->addWidget(memo_);
  // Extra width is shared 2 to 1: a window 300 pixels wider gives 200 to the editor and 100 to the
  // results.
  split->setStretchFactor(0, 2);
  split->setStretchFactor(1, 1);
  split->setSizes({400, 131});
  setCentralWidget(split);

  variables_ = new QListWidget();
  variables_->setObjectName("Proměnné");
  program_ = new QListWidget();
  program_->setObjectName("Program");
  // A double click on a row with a line (a statement, a call) goes there.
  for (QListWidget* pane : {variables_, program_})
    connect(pane, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
      // ShowDebugPanes stores the line under UserRole; a negative one marks a row without a place,
      // and the double click then does nothing.
      const int line = item->data(Qt::UserRole).toInt();
      if (line >= 0) code_->SetCaret({line, 0});
    });
  auto* panes = new QSplitter(Qt::Vertical);
  panes->addWidget(variables_);
  panes->addWidget(program_);
  debugDock_ = new QDockWidget("Proměnné / Program", this);
  debugDock_->setWidget(panes);
  addDockWidget(Qt::RightDockWidgetArea, debugDock_);
  debugDock_->hide();

  for (int i = 0; i < 4; ++i) {
    panels_[i] = new QLabel();
    panels_[i]->setMinimumWidth(80);
    statusBar()->addWidget(panels_[i]);
  }
  panels_[0]->setText("1 : 1");

  connect(edit_, &QsciScintilla::cursorPositionChanged, this, [this](int, int) {
    logic_->CaretMoved();
    UpdateActions();
  });
  connect(code_, &QtCodeEditor::CaretMovedInTab, this, [this] { logic_->CaretMoved(); });
  connect(code_, &QtCodeEditor::TextChanged, this, [this] { UpdateActions(); });
  connect(edit_, &QsciScintilla::selectionChanged, this, [this] { UpdateActions(); });
  // The clipboard outlives the window. With the window as context, Qt drops the connection when it
  // is destroyed.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateActions(); });
  connect(edit_, &QsciScintilla::marginClicked, this, [this](int margin, int line, Qt::KeyboardModifiers) {
    if (margin == QtCodeEditor::kSymbolMargin) logic_->ToggleBreakpoint(line);
  });
  setAcceptDrops(true);
  // With the control refusing drops, a file dropped on the text reaches the window's dropEvent.
  edit_->setAcceptDrops(false);
  // The control claims every key it is given before the window's shortcuts
  // see it; the function keys are the window's (F9 in the editor runs).
  edit_->installEventFilter(this);
}

// Qt first offers a shortcut key to the focused widget as ShortcutOverride, and a widget that
// accepts it gets an ordinary key press. Returning true keeps the event from the control, and
// leaving it ignored lets the window's shortcut run. Since key() holds no modifiers, Shift+F9 and
// Ctrl+F2 pass this way too.
bool QtZofEditorWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && event->type() == QEvent::ShortcutOverride) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) {
      event->ignore();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// F9 and the run button share this, so either one resumes a paused program instead of starting
// another run.
void QtZofEditorWindow::RunOrContinue() {
  if (logic_->Paused()) logic_->Continue();
  else logic_->Run();
}

// Recomputes everything from the current state, so it may be called at any time once Build has
// made the menus. Undo and redo stay off while a program is paused, even if the editor has steps
// to take back.
void QtZofEditorWindow::UpdateActions() {
  const bool paused = logic_->Paused();
  Action("&Undo")->setEnabled(code_->CanUndo() && !paused);
  Action("&Undo")->setToolTip(Q(logic_->UndoHint()));
  Action("&Redo")->setEnabled(code_->CanRedo() && !paused);
  Action("&Redo")->setToolTip(Q(logic_->RedoHint()));
  Action("&Uložit")->setEnabled(code_->Modified());
  Action("Cu&t")->setEnabled(code_->HasSelection() && !code_->ReadOnly());
  Action("&Copy")->setEnabled(code_->HasSelection());
  // Can be null, hence the test before hasText.
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  Action("&Paste")->setEnabled(clip && clip->hasText());
  Action("Pokračovat")->setEnabled(paused);
  Action("Krok")->setEnabled(paused);
  Action("Krok dovnitř")->setEnabled(paused);
  for (auto& [option, action] : optionItems_) action->setChecked(code_->Option(option));
  logic_->UpdateStatus();
}

void QtZofEditorWindow::PickFont() {
  QFont font = code_->TextFont();
  // The dialog starts with the family the text is drawn in: one the system
  // lacks (Courier New) would show another, which OK would then take.
  font.setFamily(QFontInfo(font).family());
  // Either way the chosen font is left in the local variable, and the result tells whether to take
  // it; after a cancel the editor is not touched.
  const bool chosen = FontDialog ? FontDialog(font) : [&] {
    bool ok = false;
    font = QFontDialog::getFont(&ok, font, this);
    return ok;
  }();
  if (!chosen) return;
  code_->SetTextFont(font);
  // The new font brings its own character width, so the width field's value is applied again after
  // it.
  code_->SetCharWidth(charWidth_->value());
}

void QtZofEditorWindow::SetCaption(const std::string& caption) { setWindowTitle(Q(caption)); }

void QtZofEditorWindow::SetStatusPanel(int panel, const std::string& text) {
  // Build reaches UpdateStatus before it makes the labels, so a panel can still be null; such a
  // text is dropped.
  if (panel >= 0 && panel < 4 && panels_[panel]) {
    panels_[panel]->setText(Q(text));
    panels_[panel]->update();
  }
}

void QtZofEditorWindow::ClearResults() { memo_->clear(); }
void QtZofEditorWindow::AppendResult(const std::string& line) { memo_->append(Q(line)); }

void QtZofEditorWindow::ShowRunState(Lamp lamp, const std::string& buttonCaption) {
  const char* colour = lamp == Lamp::Running ? "#ff0000" : lamp == Lamp::Paused ? "#ffff00" : "#00ff00";
  lamp_->setStyleSheet(QString("background:%1; border:1px solid #404040; border-radius:7px;").arg(colour));
  run_->setText(Q(buttonCaption));
  // Queued, because the logic may still be inside the run that reports its end here. The close
  // then happens from the event loop, where closeEvent asks Running again.
  if (lamp == Lamp::Idle && closeAfterRun_) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
  UpdateActions();
}

MsgResult QtZofEditorWindow::Ask(const std::string& text, bool withCancel) {
  return Ui().MessageBox(text, "Editor jazyka ZOF", MsgKind::Confirmation,
                         withCancel ? MsgButtons::YesNoCancel : MsgButtons::YesNo);
}

void QtZofEditorWindow::Inform(const std::string& text) { Ui().ShowMessage(text); }
void QtZofEditorWindow::ShowError(const std::string& text) { Ui().ShowError(text); }

// A cancelled dialog returns false and also empties path, so a caller that needs its old path must
// keep a copy.
bool QtZofEditorWindow::ChooseOpenFile(const std::string& folder, std::string& path) {
  const QString p = QFileDialog::getOpenFileName(this, "Oteření scriptu FENRAu", Q(folder),
                                                 "FENRA script (*.zof *.ZOF);;Všechny soubory (*)");
  path = p.toStdString();
  return !p.isEmpty();
}

// Unlike ChooseOpenFile, this leaves path as it was when the user cancels.
bool QtZofEditorWindow::ChooseSaveFile(const std::string& folder, const std::string& name, std::string& path) {
  QFileDialog dialog(this, "Uložení scriptu FENRAu do souboru", Q(folder),
                     "FENRA script (*.zof *.ZOF);;text (*.txt *.TXT)");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Added only to a name without an extension: "test" becomes "test.zof", "test.txt" stays.
  dialog.setDefaultSuffix("zof");
  dialog.selectFile(Q(name));
  QStringList history;
  for (const std::string& h : logic_->History()) history << Q(h);
  dialog.setHistory(history);
  NestedMessageRun nested;
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  path = dialog.selectedFiles().front().toStdString();
  return true;
}

// Replaces the rows of both lists; clear also deletes the old items. Passing two empty lists is
// how the dock gets hidden again.
void QtZofEditorWindow::ShowDebugPanes(const std::vector<PaneRow>& variables, const std::vector<PaneRow>& program) {
  variables_->clear();
  program_->clear();
  for (auto [pane, rows] : {std::pair{variables_, &variables}, std::pair{program_, &program}})
    for (const PaneRow& r : *rows) {
      auto* item = new QListWidgetItem(Q(r.text));
      item->setData(Qt::UserRole, r.line);
      pane->addItem(item);
    }
  debugDock_->setVisible(!variables.empty() || !program.empty());
  UpdateActions();
}

// Sleeps until there is an event, handles what is pending and returns, so the caller can look at
// its condition again without spinning. Clicks, keys and a close are handled inside this call, so
// the run state may have changed by the time it returns.
void QtZofEditorWindow::WaitForEvents() {
  NestedMessageRun nested;
  QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Refuses the close while a program runs or when CanClose says no. The logic gets the window's
// place before the event is accepted, as the window is deleted after that.
void QtZofEditorWindow::closeEvent(QCloseEvent* event) {
  if (logic_->Running()) {
    // The run ends first; the window closes when it has.
    closeAfterRun_ = true;
    logic_->StopRun();
    event->ignore();
    return;
  }
  if (!logic_->CanClose()) {
    event->ignore();
    return;
  }
  logic_->Close({x(), y(), height(), width()});
  event->accept();
}

// Takes any drag with URLs; whether the first is a local file is looked at only on the drop.
void QtZofEditorWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// Opens the first file of the drop and passes over the others. While a program runs, or when
// CanClose refuses, the drop is taken but nothing is loaded.
void QtZofEditorWindow::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.isEmpty() || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  if (logic_->Running() || !logic_->CanClose()) return;
  logic_->LoadFile(urls.front().toLocalFile().toStdString());
}

// The window has no parent and deletes itself when closed, so the pointer returned is good only
// until then.
QtZofEditorWindow* OpenZofEditor(TElement* world, const std::string& optionsFile) {
  auto* w = new QtZofEditorWindow(world, optionsFile);
  w->show();
  return w;
}

}  // namespace sulka

#include "moc_zofeditorwindow.cpp"
