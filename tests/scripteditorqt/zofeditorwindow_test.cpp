#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QSpinBox>
#include <QToolBar>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleHints>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/registration.h"
#include "core/tools/world.h"
#include "script/editor/qt/zofeditorwindow.h"
#include "script/registration.h"
#include "support/core/scriptworld.h"
#include "support/core/zofsampleforest.h"
#include "support/platform/headlessservices.h"
#include "support/qt/rununtil.h"

namespace sulka {

namespace {

using testing::RunUntil;

const char* const kProgram =
    "// program sečte čísla\n"  // 0
    "PROGRAM soucet;\n"      // 1
    "BEGIN\n"                // 2
    "  s : INTEGER := 0;\n"  // 3
    "  i : INTEGER;\n"       // 4
    "\n"                     // 5
    "  FOR i := 1 TO 4 DO\n" // 6
    "    s := s + i;\n"      // 7
    "END.\n";

class ZofEditorWindowJourney : public ::testing::Test {
 protected:
  void SetUp() override {
    options = (std::filesystem::temp_directory_path() / "zofeditorwindow_test.ini").string();
    std::filesystem::remove(options);
    window = OpenZofEditor(nullptr, options);
    window->resize(900, 560);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Keys reach the window's shortcuts only while it is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }
  void TearDown() override {
    if (window) window->close();
    std::filesystem::remove(options);
  }
  QString Memo() const { return window->RMemo()->toPlainText(); }
  void Shot(const char* name) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    EXPECT_TRUE(window->grab().save(QString::fromStdString(path)));
  }
  // Clicks the breakpoint margin beside the line.
  void ClickMargin(int line) {
    QsciScintilla* e = window->SyntaxEdit();
    const long pos = e->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const int y = static_cast<int>(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos)) +
                  e->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)) / 2;
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, QPoint(QtCodeEditor::kLineNumberWidth + 6, y));
  }

  ScopedHeadlessServices services;
  testing::ScriptWorld scripts;
  std::string options;
  QPointer<QtZofEditorWindow> window;
};

TEST_F(ZofEditorWindowJourney, RunsCompileErrorsAndAPauseAtABreakpoint) {
  EXPECT_EQ(window->windowTitle(), "New ZOF - Editor");
  EXPECT_EQ(window->RunButton()->text(), "Spustit ZOF [F9]");
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);

  // A program, F9.
  window->Editor().LoadText(kProgram);
  window->SyntaxEdit()->setFocus();
  QTest::keyClick(window->SyntaxEdit(), Qt::Key_F9);
  ASSERT_TRUE(RunUntil([&] { return Memo().contains("[OK]...Done"); }, 5000)) << Memo().toStdString();
  EXPECT_EQ(Memo(), "Compiling...\n    [OK]...\nRunning...\n    [OK]...Done");
  EXPECT_EQ(window->RunButton()->text(), "Spustit ZOF [F9]");
  Shot("zofeditor_run.png");

  // A compile error: logged with its place, the caret there.
  window->Editor().LoadText("PROGRAM x;\nBEGIN\n  s : INTEGER;\n  s := 'ab';\nEND.\n");
  QTest::keyClick(window->SyntaxEdit(), Qt::Key_F9);
  ASSERT_TRUE(RunUntil([&] { return Memo().contains("[Error]"); }));
  EXPECT_TRUE(Memo().startsWith("Compiling...\n    [Error]...Typová neshoda")) << Memo().toStdString();
  EXPECT_EQ(window->Editor().Caret().line, 3);
  EXPECT_TRUE(window->Editor().HasMarker(3, EditorMarker::Error));
  EXPECT_EQ(window->StatusPanel(0)->text(), QString("4 : %1").arg(window->Editor().Caret().column + 1));
  Shot("zofeditor_error.png");

  // A breakpoint clicked in the margin on the empty line, then Shift+F9.
  window->Editor().LoadText(kProgram);
  ClickMargin(5);
  ASSERT_TRUE(window->Editor().HasMarker(5, EditorMarker::Breakpoint));
  struct Seen {
    int line = -1;
    bool readOnly = false;
    QString lamp, button;
    std::vector<std::string> variables;
    int programRows = 0;
  } seen;
  int pauses = 0;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!window->Logic().Paused()) return;
    if (++pauses == 1) {
      seen.line = window->Logic().PausedLine();
      seen.readOnly = window->Editor().ReadOnly();
      seen.lamp = window->LampLabel()->styleSheet();
      seen.button = window->RunButton()->text();
      for (int i = 0; i < window->VariablesPane()->count(); ++i)
        seen.variables.push_back(window->VariablesPane()->item(i)->text().toStdString());
      seen.programRows = window->ProgramPane()->count();
      Shot("zofeditor_paused.png");
      window->Action("Krok")->trigger();  // one step on: the loop's body
    } else if (pauses == 2) {
      QTest::keyClick(window->SyntaxEdit(), Qt::Key_F9);  // continues
      poll.stop();
    }
  });
  poll.start();
  QTest::keyClick(window->SyntaxEdit(), Qt::Key_F9, Qt::ShiftModifier);
  ASSERT_TRUE(RunUntil([&] { return !window->Logic().Running(); }));
  EXPECT_EQ(pauses, 2);
  EXPECT_EQ(seen.line, 6);
  EXPECT_TRUE(window->Editor().HasMarker(6, EditorMarker::Breakpoint));
  EXPECT_TRUE(seen.readOnly);
  EXPECT_TRUE(seen.lamp.contains("#ffff00")) << seen.lamp.toStdString();
  EXPECT_EQ(seen.button, "ZOF běží...");
  ASSERT_EQ(seen.variables.size(), 7u);
  EXPECT_EQ(seen.variables[3], "S : INTEGER = 0");
  EXPECT_EQ(seen.variables[4], "I : INTEGER = 0");
  EXPECT_EQ(seen.variables[5], "Volání:");
  EXPECT_EQ(seen.variables[6], "  PROGRAM : řádek 7");
  EXPECT_GT(seen.programRows, 3);
  EXPECT_TRUE(Memo().endsWith("    [OK]...Done")) << Memo().toStdString();
  EXPECT_FALSE(window->Editor().ReadOnly());
  EXPECT_TRUE(window->LampLabel()->styleSheet().contains("#00ff00"));
}

TEST_F(ZofEditorWindowJourney, ClosingStopsTheRunAndFreesTheProgram) {
  window->Editor().LoadText("PROGRAM p;\nBEGIN\n  x : INTEGER;\n  WHILE TRUE DO x := 1;\nEND.\n");
  window->Logic().ToggleBreakpoint(3);
  QTimer::singleShot(0, window, [&] { window->close(); });
  window->Logic().DebugRun();
  ASSERT_TRUE(RunUntil([&] { return window.isNull(); }));
  TElement* program = scripts.world->GetObjectModel()->FindElementByName("PROGRAM");
  EXPECT_EQ(program, nullptr);
}

TEST_F(ZofEditorWindowJourney, LoadingKeepsNulAndIsNoUndoStep) {
  const std::string text("a\0b\r\nc", 6);
  window->Editor().LoadText(text);
  EXPECT_EQ(window->Editor().Text(), text);
  EXPECT_EQ(window->Editor().Line(0), std::string("a\0b", 3));
  EXPECT_FALSE(window->Editor().CanUndo());
  EXPECT_FALSE(window->Editor().Modified());
  window->Editor().SetCaret({1, 1});
  QTest::keyClicks(window->SyntaxEdit(), "xy");
  EXPECT_EQ(window->Editor().Line(1), "cxy");
  EXPECT_EQ(window->Logic().UndoHint(), "Undo text insertion");
  EXPECT_EQ(window->StatusPanel(1)->text(), "Modified");
  EXPECT_EQ(window->StatusPanel(2)->text(), "Insert");
  window->Action("&Undo")->trigger();
  EXPECT_EQ(window->Editor().Line(1), "c");
  EXPECT_EQ(window->Logic().RedoHint(), "Redo text insertion");
}

TEST_F(ZofEditorWindowJourney, TheSampleProgramRunsAndPausesInItsProcedure) {
  RegisterCoreClasses();
  RegisterScriptToolClasses();
  scripts.data->SetNextElement(testing::ZofSampleForest({{{"1a1", 1.25}}, {{"1a2", 1.25}}}));

  ASSERT_TRUE(window->Logic().LoadFile(std::string(SULKA_SOURCE_DIR) + "/data/samples/program.zof"));
  EXPECT_EQ(window->windowTitle(), "program.zof - Editor");
  window->SyntaxEdit()->setFocus();
  QTest::keyClick(window->SyntaxEdit(), Qt::Key_F9);
  ASSERT_TRUE(RunUntil([&] { return Memo().contains("Done") || Memo().contains("[Error]"); })) << Memo().toStdString();
  EXPECT_EQ(Memo(), "Compiling...\n    [OK]...\nRunning...\n    [OK]...Done");
  Shot("zofeditor_sample.png");

  // A breakpoint in the procedure where a group is counted, then Shift+F9:
  // the pane shows the variables and the chain of calls down to it.
  int line = 0;
  while (line < window->Editor().LineCount() &&
         window->Editor().Line(line).find("soucet := soucet + dite.Plocha") == std::string::npos)
    ++line;
  ASSERT_LT(line, window->Editor().LineCount());
  ClickMargin(line);
  ASSERT_TRUE(window->Editor().HasMarker(line, EditorMarker::Breakpoint));
  std::vector<std::string> rows, programRows;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!window->Logic().Paused()) return;
    poll.stop();
    for (int i = 0; i < window->VariablesPane()->count(); ++i)
      rows.push_back(window->VariablesPane()->item(i)->text().toStdString());
    for (int i = 0; i < window->ProgramPane()->count(); ++i)
      programRows.push_back(window->ProgramPane()->item(i)->text().toStdString());
    window->VariablesPane()->scrollToBottom();
    Shot("zofeditor_sample_paused.png");
    window->Action("Zarážka")->trigger();  // off again at the caret's line
    QTest::keyClick(window->SyntaxEdit(), Qt::Key_F9);
  });
  poll.start();
  QTest::keyClick(window->SyntaxEdit(), Qt::Key_F9, Qt::ShiftModifier);
  ASSERT_TRUE(RunUntil([&] { return !window->Logic().Running(); }));
  const auto chain = std::find(rows.begin(), rows.end(), "Volání:");
  ASSERT_NE(chain, rows.end()) << ::testing::PrintToString(rows);
  // projdi on its line, called by itself (one stand down), called by the program.
  EXPECT_EQ(std::vector<std::string>(chain, rows.end()),
            (std::vector<std::string>{"Volání:", "  PROCEDURE projdi : řádek " + std::to_string(line + 1),
                                      "  PROCEDURE projdi : řádek 34", "  PROGRAM : řádek 43"}));
  ASSERT_GT(programRows.size(), 1u);
  // Its parameters (a by-reference one with its "+"), then its locals.
  ASSERT_GT(programRows.size(), 2u);
  EXPECT_EQ(programRows[1], "  PROCEDURE projdi(SOUCET+ : FLOAT; POCET+ : INTEGER; PRVEK : POINTER)");
  EXPECT_EQ(programRows[2],
            "    Lokální proměnné: I : INTEGER; N : INTEGER; DITE : POINTER; SKUPINA : BOOLEAN; PSK : STRING");
  EXPECT_TRUE(Memo().endsWith("    [OK]...Done")) << Memo().toStdString();
}

// The debugger's keys as the user presses them in the editor: F5 puts a
// breakpoint on the caret's line, F7 on a line that calls a procedure goes
// into it (the call chain shows it), F7 again to its first statement.
TEST_F(ZofEditorWindowJourney, F7OnACallGoesIntoTheProcedure) {
  window->Editor().LoadText(
      "PROGRAM p;\n"                    // 0
      "PROCEDURE q(VAR a : INTEGER);\n"  // 1
      "BEGIN\n"                          // 2
      "  a := a + 1;\n"                  // 3
      "END;\n"                           // 4
      "BEGIN\n"                          // 5
      "  x : INTEGER := 1;\n"            // 6
      "  q(x);\n"                        // 7
      "  x := x * 2;\n"                  // 8
      "END.\n");
  window->SyntaxEdit()->setFocus();
  window->Editor().SetCaret({7, 2});
  QTest::keyClick(window->SyntaxEdit(), Qt::Key_F5);
  ASSERT_TRUE(window->Editor().HasMarker(7, EditorMarker::Breakpoint));
  std::vector<int> lines;
  std::vector<std::vector<std::string>> chains;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!window->Logic().Paused() || static_cast<int>(lines.size()) > 3) return;
    if (!lines.empty() && lines.back() == window->Logic().PausedLine()) return;
    lines.push_back(window->Logic().PausedLine());
    chains.emplace_back();
    bool inChain = false;
    for (int i = 0; i < window->VariablesPane()->count(); ++i) {
      const std::string row = window->VariablesPane()->item(i)->text().toStdString();
      inChain = inChain || row == "Volání:";
      if (inChain && row != "Volání:") chains.back().push_back(row);
    }
    if (lines.size() == 2) Shot("zofeditor_stepinto.png");
    QTest::keyClick(window->SyntaxEdit(), lines.size() < 3 ? Qt::Key_F7 : Qt::Key_F9);
  });
  poll.start();
  QTest::keyClick(window->SyntaxEdit(), Qt::Key_F9, Qt::ShiftModifier);
  ASSERT_TRUE(RunUntil([&] { return !window->Logic().Running(); }));
  EXPECT_EQ(lines, (std::vector<int>{7, 2, 3}));
  using Rows = std::vector<std::string>;
  EXPECT_EQ(chains, (std::vector<Rows>{{"  PROGRAM : řádek 8"},
                                       {"  PROCEDURE q : řádek 3", "  PROGRAM : řádek 8"},
                                       {"  PROCEDURE q : řádek 4", "  PROGRAM : řádek 8"}}));
  EXPECT_TRUE(Memo().endsWith("    [OK]...Done")) << Memo().toStdString();
}

TEST_F(ZofEditorWindowJourney, OptionsChangeHowTextIsTyped) {
  struct Case {
    const char* what;
    EditorOption option;
    bool on;
    std::string text;  // loaded; the caret at its end
    std::function<void(QsciScintilla*)> keys;
    std::string expected;
  };
  auto type = [](const char* t) { return [t](QsciScintilla* e) { QTest::keyClicks(e, t); }; };
  auto key = [](Qt::Key k) { return [k](QsciScintilla* e) { QTest::keyClick(e, k); }; };
  auto typeThenUndo = [](QsciScintilla* e) {
    QTest::keyClicks(e, "ab");
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
  };
  const std::vector<Case> cases = {
      {"group undo takes the typing back at once", EditorOption::GroupUndo, true, "", typeThenUndo, ""},
      {"without it key by key", EditorOption::GroupUndo, false, "", typeThenUndo, "a"},
      {"Enter trims the line it leaves", EditorOption::KeepTrailingBlanks, false, "x  ", key(Qt::Key_Return), "x\n"},
      {"unless blanks are kept", EditorOption::KeepTrailingBlanks, true, "x  ", key(Qt::Key_Return), "x  \n"},
      {"the indent filled optimally", EditorOption::OptimalFill, true, "        x", key(Qt::Key_Return),
       "        x\n\t"},
      {"or with blanks", EditorOption::OptimalFill, false, "        x", key(Qt::Key_Return), "        x\n        "},
      {"a smart tab goes under the next word", EditorOption::SmartTabs, true, "ab c\n", key(Qt::Key_Tab),
       "ab c\n   "},
      {"a plain one to the next stop", EditorOption::SmartTabs, false, "ab c\n", key(Qt::Key_Tab), "ab c\n\t"},
  };
  QtCodeEditor& editor = window->Editor();
  for (const Case& c : cases) {
    for (const EditorOptionItem& item : EditorOptionItems()) editor.SetOption(item.option, DefaultEditorOption(item.option));
    editor.SetOption(c.option, c.on);
    editor.LoadText(c.text);
    editor.SetCaret({editor.LineCount() - 1, 1000});
    window->SyntaxEdit()->setFocus();
    c.keys(window->SyntaxEdit());
    EXPECT_EQ(editor.Text(), c.expected) << c.what;
  }
  // Tabs off: blanks to the next stop.
  editor.SetOption(EditorOption::SmartTabs, false);
  editor.SetOption(EditorOption::InsertTabs, false);
  editor.LoadText("ab");
  editor.SetCaret({0, 2});
  QTest::keyClick(window->SyntaxEdit(), Qt::Key_Tab);
  EXPECT_EQ(editor.Text(), "ab      ");

  // The scroll bar names the line it is dragged to, while the hint is on.
  std::string longText;
  for (int i = 0; i < 500; ++i) longText += "x\n";
  editor.LoadText(longText);
  QScrollBar* bar = window->SyntaxEdit()->verticalScrollBar();
  for (bool on : {false, true}) {
    editor.SetOption(EditorOption::ScrollHint, on);
    bar->setSliderDown(true);
    bar->setSliderPosition(on ? 120 : 100);
    bar->setSliderDown(false);
    EXPECT_EQ(editor.LastScrollHint(), on ? "Řádek 121" : "") << on;
  }
}

TEST_F(ZofEditorWindowJourney, TheCaretGoesThroughATabColumnByColumn) {
  QtCodeEditor& editor = window->Editor();
  QsciScintilla* e = window->SyntaxEdit();
  auto status = [&] { return window->StatusPanel(0)->text().toStdString(); };
  struct Case {
    bool through;
    std::vector<std::string> rightSteps;  // the status after each Right from the line's start
  };
  const std::vector<Case> cases = {
      {true, {"1 : 2", "1 : 3", "1 : 4", "1 : 5", "1 : 6", "1 : 7", "1 : 8", "1 : 9", "1 : 10"}},
      {false, {"1 : 9", "1 : 10"}},
  };
  for (const Case& c : cases) {
    editor.SetOption(EditorOption::CursorThroughTabs, c.through);
    editor.LoadText("\tab");
    editor.SetCaret({0, 0});
    e->setFocus();
    std::vector<std::string> seen;
    for (size_t i = 0; i < c.rightSteps.size(); ++i) {
      QTest::keyClick(e, Qt::Key_Right);
      seen.push_back(status());
    }
    EXPECT_EQ(seen, c.rightSteps) << c.through;
    // Left goes back the same way.
    std::vector<std::string> back;
    for (size_t i = 0; i < c.rightSteps.size(); ++i) {
      QTest::keyClick(e, Qt::Key_Left);
      back.push_back(status());
    }
    std::vector<std::string> expectedBack(c.rightSteps.rbegin() + 1, c.rightSteps.rend());
    expectedBack.push_back("1 : 1");
    EXPECT_EQ(back, expectedBack) << c.through;
  }
  EXPECT_TRUE(DefaultEditorOption(EditorOption::CursorThroughTabs));

  // Typing inside a tab puts the letter where the caret stands: the tab
  // becomes blanks of its width, and the text after it moves on by the
  // letter in insert mode, not at all in overwrite mode.
  struct Typed {
    bool insert;
    std::string expected;
  };
  for (const Typed& t : {Typed{true, "   x     ab"}, Typed{false, "   x    ab"}}) {
    editor.SetOption(EditorOption::CursorThroughTabs, true);
    editor.SetOption(EditorOption::InsertMode, t.insert);
    editor.LoadText("\tab");
    editor.SetCaret({0, 0});
    for (int i = 0; i < 3; ++i) QTest::keyClick(e, Qt::Key_Right);
    EXPECT_EQ(status(), "1 : 4");
    QTest::keyClicks(e, "x");
    EXPECT_EQ(editor.Text(), t.expected) << t.insert;
    EXPECT_EQ(status(), "1 : 5") << t.insert;
    // One undo step takes the letter and the blanks back.
    QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.Text(), "\tab") << t.insert;
  }
  editor.SetOption(EditorOption::InsertMode, true);
  // Backspace inside a tab takes the column before the caret, Delete the
  // one after it.
  for (auto [key, expected] : {std::pair{Qt::Key_Backspace, "1 : 3"}, std::pair{Qt::Key_Delete, "1 : 4"}}) {
    editor.LoadText("x\tab");
    editor.SetCaret({0, 0});
    for (int i = 0; i < 3; ++i) QTest::keyClick(e, Qt::Key_Right);
    QTest::keyClick(e, key);
    EXPECT_EQ(editor.Text(), "x      ab");
    EXPECT_EQ(status(), expected);
  }
  editor.SetModified(false);
}

TEST_F(ZofEditorWindowJourney, TripleClicksOffLeaveTheThirdClickASingleClick) {
  QtCodeEditor& editor = window->Editor();
  QsciScintilla* e = window->SyntaxEdit();
  // The control waits for the third click as long as the double-click
  // interval: long enough here for a loaded machine.
  QStyleHints* hints = QGuiApplication::styleHints();
  const int interval = hints->mouseDoubleClickInterval();
  hints->setMouseDoubleClickInterval(60'000);
  editor.LoadText("abc def\nxyz\n");
  const long at = 5;  // in "def"
  const QPoint p(static_cast<int>(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, at)) + 2,
                 static_cast<int>(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, at)) +
                     static_cast<int>(e->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL)) / 2);
  auto options = [&] {
    std::vector<bool> all;
    for (const EditorOptionItem& item : EditorOptionItems()) all.push_back(editor.Option(item.option));
    return all;
  };
  QAction* item = window->findChild<QAction*>("TripleItem");
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->isChecked());
  struct Case {
    bool on;
    std::string selected;  // after the third click
    TextPos caret;
  };
  for (const Case& c : {Case{true, "abc def\n", {1, 0}}, Case{false, "", {0, 5}}}) {
    if (item->isChecked() != c.on) {
      std::vector<bool> before = options();
      item->trigger();
      std::vector<bool> after = options();
      // The item changes its own setting and nothing else.
      const auto index = static_cast<size_t>(EditorOption::TripleClicks);
      EXPECT_EQ(after[index], c.on);
      after[index] = before[index];
      EXPECT_EQ(after, before);
    }
    editor.SetCaret({1, 0});
    // What a widget gets from a double click: press, release, the double
    // click in place of the second press, release.
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(e->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(e->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(editor.SelectedText(), "def") << c.on;
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, p);
    EXPECT_EQ(editor.SelectedText(), c.selected) << c.on;
    EXPECT_EQ(editor.Caret().line, c.caret.line) << c.on;
    EXPECT_EQ(editor.Caret().column, c.caret.column) << c.on;
    // A click after that is a single click either way.
    QTest::mouseClick(e->viewport(), Qt::LeftButton, {}, p);
    EXPECT_FALSE(editor.HasSelection()) << c.on;
  }
  hints->setMouseDoubleClickInterval(interval);
}

TEST_F(ZofEditorWindowJourney, UndoHintsNameTheStepsTypedInTheControl) {
  QtCodeEditor& editor = window->Editor();
  QsciScintilla* e = window->SyntaxEdit();
  editor.LoadText("");
  e->setFocus();
  struct Case {
    const char* what;
    std::function<void()> keys;
    const char* undo;
    const char* redo;  // the action's caption while there is no hint
  };
  const std::vector<Case> cases = {
      {"typing", [e] { QTest::keyClicks(e, "abc"); }, "Undo text insertion", "Redo"},
      {"typing over a selection",
       [e] {
         QTest::keyClick(e, Qt::Key_Left, Qt::ShiftModifier);
         QTest::keyClicks(e, "x");
       },
       "Undo text replacement", "Redo"},
      {"a backspace", [e] { QTest::keyClick(e, Qt::Key_Backspace); }, "Undo text deletion", "Redo"},
      {"undone", [e] { QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier); }, "Undo text replacement",
       "Redo text deletion"},
      {"redone", [e] { QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); },
       "Undo text deletion", "Redo"},
  };
  for (const Case& c : cases) {
    c.keys();
    EXPECT_EQ(window->Action("&Undo")->toolTip().toStdString(), c.undo) << c.what;
    EXPECT_EQ(window->Action("&Redo")->toolTip().toStdString(), c.redo) << c.what;
  }
  EXPECT_EQ(editor.Text(), "ab");
  // Closing would ask about the typed text.
  editor.SetModified(false);
}

// Paste follows the clipboard: text on it enables Paste, anything else not.
TEST_F(ZofEditorWindowJourney, PasteIsThereWhileTheClipboardHoldsText) {
  QClipboard* clip = QApplication::clipboard();
  struct Case {
    const char* what;
    std::function<void()> put;
    bool enabled;
  };
  const Case cases[] = {
      {"text", [clip] { clip->setText("x := 1;"); }, true},
      {"nothing", [clip] { clip->clear(); }, false},
      {"an image", [clip] { clip->setImage(QImage(4, 4, QImage::Format_RGB32)); }, false},
      {"unicode text", [clip] { clip->setText(QString::fromUtf8("žluťoučký")); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.put();
    EXPECT_TRUE(RunUntil([&] { return window->Action("&Paste")->isEnabled() == c.enabled; }));
  }
  window->SyntaxEdit()->setFocus();
  window->Action("&Paste")->trigger();
  EXPECT_EQ(window->Editor().Text().find("žluťoučký") != std::string::npos, true);
  window->Editor().SetModified(false);
}

// "&Pick font..." on the tool bar: the font chosen, at the width field's
// character width; a cancelled dialog changes nothing.
TEST_F(ZofEditorWindowJourney, PickFontTakesTheFontChosenAtTheCharacterWidth) {
  QAction* font = window->Action("&Pick font...");
  ASSERT_NE(font, nullptr);
  auto* bar = window->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->actions().contains(font));
  auto* width = window->findChild<QSpinBox*>("Edit2");
  ASSERT_NE(width, nullptr);
  width->setValue(10);
  const QFont before = window->Editor().TextFont();
  QFont offered;
  struct Case {
    const char* what;
    bool ok;
    QString family;
    QString expected;
  };
  const QString other = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
  const Case cases[] = {
      {"cancelled", false, other, before.family()},
      {"chosen", true, other, other},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window->FontDialog = [&](QFont& f) {
      offered = f;
      f.setFamily(c.family);
      return c.ok;
    };
    font->trigger();
    // The family the text is drawn in, also when the named one is missing.
    EXPECT_EQ(offered.family(), QFontInfo(before).family());
    EXPECT_EQ(window->Editor().TextFont().family(), c.expected);
    EXPECT_EQ(window->Editor().CharWidth(), 10);
    EXPECT_LE(QFontMetrics(window->Editor().TextFont()).horizontalAdvance(QLatin1Char('M')), 10);
    window->Editor().SetTextFont(before);
  }
}

}  // namespace
}  // namespace sulka
