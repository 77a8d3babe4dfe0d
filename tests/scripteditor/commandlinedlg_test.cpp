/*
 * Tests the logic of the script editor, TCommandLineDlg, without a window. HeadlessCodeEditor
 * holds the text, caret and markers, while RecordingView stores what would be shown and answers
 * questions from queues filled beforehand. Run and DebugRun return only when the script has ended,
 * so a test that must act during a run does so from inside it: through a callback queued in
 * services.pump, or through view.onWait while a program is paused. Most checks compare the logged
 * lines, the markers and the number of PROGRAM elements left in the object model.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/base/fileio.h"
#include "core/commands/commandline.h"
#include "core/elements/valueelements.h"
#include "core/files/inifile.h"
#include "core/registration.h"
#include "core/tools/world.h"
#include "script/editor/commandlinedlg.h"
#include "script/registration.h"
#include "script/structured/zofcompiler.h"
#include "script/structured/zofdebug.h"
#include "support/core/scriptworld.h"
#include "support/core/zofsampleforest.h"
#include "support/platform/headlessservices.h"

namespace sulka {

namespace {

// Records what the window would show and answers from prepared answers.
class RecordingView : public IZofEditorView {
 public:
  std::string caption;
  std::map<int, std::string> panels;
  std::vector<std::string> results, errors, infos, questions;
  Lamp lamp = Lamp::Idle;
  std::string button;
  std::deque<MsgResult> answers;
  std::deque<std::string> openPaths, savePaths;  // an empty one cancels
  std::vector<PaneRow> variables, program;
  // Run at each wait of a paused program; it should resume it.
  std::function<void()> onWait;

  void SetCaption(const std::string& c) override { caption = c; }
  void SetStatusPanel(int panel, const std::string& text) override { panels[panel] = text; }
  void ClearResults() override { results.clear(); }
  void AppendResult(const std::string& line) override { results.push_back(line); }
  void ShowRunState(Lamp l, const std::string& caption) override {
    lamp = l;
    button = caption;
  }
  // Answers are used up from the front. With none prepared the reply is No, so an unexpected
  // question does not block; it still shows in questions.
  MsgResult Ask(const std::string& text, bool) override {
    questions.push_back(text);
    if (answers.empty()) return MsgResult::No;
    MsgResult r = answers.front();
    answers.pop_front();
    return r;
  }
  void Inform(const std::string& text) override { infos.push_back(text); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  bool ChooseOpenFile(const std::string&, std::string& path) override { return Take(openPaths, path); }
  bool ChooseSaveFile(const std::string&, const std::string&, std::string& path) override {
    return Take(savePaths, path);
  }
  void ShowDebugPanes(const std::vector<PaneRow>& v, const std::vector<PaneRow>& p) override {
    variables = v;
    program = p;
  }
  void WaitForEvents() override {
    // On failure the assertion returns from this function, so the empty callback below is not
    // called.
    ASSERT_TRUE(onWait) << "a program paused that nobody resumes";
    onWait();
  }

 private:
  // An empty entry is removed like any other and reported as a cancel, so one prepared cancel
  // answers exactly one dialog.
  static bool Take(std::deque<std::string>& from, std::string& path) {
    if (from.empty()) return false;
    path = from.front();
    from.pop_front();
    return !path.empty();
  }
};

// The dialog refers to the editor and the view, so it is declared after them and goes first. Most
// tests use the prepared dlg; some create a second one to check what is read from the options file
// or how two windows affect each other.
class ZofEditorLogic : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the folders of different tests apart. A folder left by an earlier run
    // is removed first, so no old options file is read.
    dir = std::filesystem::temp_directory_path() /
          ("zofeditor_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    options = (dir / "sulka.ini").string();
    dlg = std::make_unique<TCommandLineDlg>(editor, view, options);
  }
  void TearDown() override {
    // The dialog goes before the folder that holds its options file.
    dlg.reset();
    std::filesystem::remove_all(dir);
  }
  // Joins the lines with a line feed and puts none after the last, so the index of a line in the
  // list is its 0-based line in the editor.
  void SetText(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    editor.LoadText(text);
  }
  // Looks only at direct children of the object model, where a compiled program is kept.
  int ProgramCount() {
    int n = 0;
    for (TElement* e : scripts.world->GetObjectModel()->Children()) n += e->GetName() == "PROGRAM";
    return n;
  }
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    ReplaceFileContents(path, bytes);
    return path;
  }
  static std::string Bytes(const std::string& path) {
    std::string b;
    EXPECT_TRUE(ReadFileBytes(path, b));
    return b;
  }

  ScopedHeadlessServices services;
  testing::ScriptWorld scripts;
  std::filesystem::path dir;
  std::string options;
  HeadlessCodeEditor editor;
  RecordingView view;
  std::unique_ptr<TCommandLineDlg> dlg;
};

const std::vector<std::string> kOk = {"// program p", "PROGRAM p;", "BEGIN", "  x : INTEGER := 1;", "END."};
// The loop has no end of its own, so a test that runs this program must stop it. The WHILE line
// has index 3, which is where the tests set their breakpoints.
const std::vector<std::string> kLoop = {"PROGRAM p;", "BEGIN", "  x : INTEGER;", "  WHILE TRUE DO x := 1;",
                                        "END."};

// Separates the places where a failure may appear. An error the program reports itself goes to the
// message service and the run still ends with Done; one that escapes the run is written to the
// results and nothing is shown.
TEST_F(ZofEditorLogic, RunsLogTheirStages) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<std::string> log;
    std::vector<std::string> reported;
  };
  const std::vector<Case> cases = {
      {kOk, {"Compiling...", "    [OK]...", "Running...", "    [OK]...Done"}, {}},
      // A run-time error is the program's to report; the run itself ended.
      {{"PROGRAM p;", "BEGIN", "  I := \\Nic.I;", "END."},
       {"Compiling...", "    [OK]...", "Running...", "    [OK]...Done"},
       {"Nevyjádřitelná proměnná"}},
      // An operator's failure escapes the run: its message follows.
      {{"PROGRAM p;", "BEGIN", "  x : INTEGER;", "  x := 1 DIV x;", "END."},
       {"Compiling...", "    [OK]...", "Running...", "    [Error]...!", "Typová neshoda"},
       {}},
  };
  for (const Case& c : cases) {
    services.ui.Clear();
    SetText(c.lines);
    dlg->Run();
    // The whole list is compared, so the results of the previous case must have been cleared when
    // the run began.
    EXPECT_EQ(view.results, c.log) << c.lines[0];
    EXPECT_EQ(services.ui.Texts(), c.reported) << c.lines[0];
    EXPECT_EQ(view.lamp, IZofEditorView::Lamp::Idle);
    EXPECT_EQ(view.button, "Spustit ZOF [F9]");
  }
  // Each run replaced the program before.
  EXPECT_EQ(ProgramCount(), 1);
}

TEST_F(ZofEditorLogic, ACompileErrorIsLoggedAtItsPlaceAndLeavesNoProgram) {
  const std::vector<std::string> lines = {"PROGRAM p;", "BEGIN", "  x : INTEGER;", "  x := 1;", "  x := 'ab';",
                                          "END."};
  int line = -1, pos = -1;
  std::string message;
  try {
    // Compiled once without the dialog to learn the position and message. The expectations below
    // then follow the compiler instead of repeating its numbers.
    CompileZofProgram(lines);
    FAIL();
  } catch (const TCompilerError& e) {
    line = e.ErrLine;
    pos = e.ErrPos;
    message = e.what();
  }
  ASSERT_EQ(line, 4);
  SetText(kOk);
  dlg->Run();
  // A good program must be there first. The count of 0 further down then shows that a failed
  // compile also removes the earlier program.
  ASSERT_EQ(ProgramCount(), 1);
  SetText(lines);
  dlg->Run();
  // The fifth line, as the gutter numbers it.
  EXPECT_EQ(view.results, (std::vector<std::string>{"Compiling...", "    [Error]..." + message + " 5 " +
                                                                           std::to_string(pos)}));
  EXPECT_EQ(ProgramCount(), 0);
  // The compiler counts columns from 1 and the caret from 0, hence the subtraction.
  EXPECT_EQ(editor.Caret(), (TextPos{4, pos - 1}));
  EXPECT_TRUE(editor.HasMarker(4, EditorMarker::Error));
  // Moving on clears the mark.
  editor.SetCaret({0, 0});
  dlg->CaretMoved();
  EXPECT_FALSE(editor.HasMarker(4, EditorMarker::Error));
  EXPECT_EQ(view.panels[0], "1 : 1");
}

// The log names the line the editor marks, counted from 1 as the gutter
// counts, and the character in it.
TEST_F(ZofEditorLogic, CompileErrorsNameTheMarkedLineAsTheGutterCountsIt) {
  struct Case {
    std::vector<std::string> lines;
    std::string logged;
    int marked;  // 0-based, as the editor keeps lines
  };
  std::vector<std::string> typeError = {"PROGRAM p;", "BEGIN"};
  for (int i = 0; i < 7; ++i) typeError.push_back("  v" + std::to_string(i) + " : INTEGER;");
  typeError.push_back("  s : STRING; i : INTEGER; s := 'a'; i := s;");
  typeError.push_back("END.");
  const std::vector<Case> cases = {
      {{"PROGRAM p;", "BEGIN", "s : INTEGER := 0;", "IF s > 0 s := 1;", "END."}, "Očekávám THEN 4 10", 3},
      {typeError, "Typová neshoda 10 42", 9},
      {{"PROGRAM p; BEGIN END"}, "Očekávám . 1 21", 0},
      // The last statement without its semicolon: the fault is the END below.
      {{"PROGRAM p;", "BEGIN", "  x : INTEGER;", "  x := 1", "END."}, "Očekávám ; 5 1", 4},
      // Lines a comment spans count as lines.
      {{"PROGRAM p;", "(* jeden", "   dva *)", "BEGIN", "  x : INTEGER;", "  IF x THEN x := 1;", "END."}, "Očekávám logický výraz 6 8", 5},
      {{"PROGRAM p;", "PROCEDURE q;", "BEGIN", "  s : STRING := 'abc;", "END;", "BEGIN", "END."}, "Neuzavřený řetězec 4 17", 3},
      {{"PROGRAM p;", "FUNCTION f(a : INTEGER) : STRING;", "BEGIN", "  RESULT := a;", "END;", "BEGIN", "END."},
       "Typová neshoda 4 12", 3},
      // The text ends where a statement should start: the fault is named at
      // its end, on its last line.
      {{"PROGRAM p;", "BEGIN", "  x : INTEGER;", ""}, "Neočekávaný konec souboru 4 1", 3},
      {{"PROGRAM p;", "BEGIN", "  x : INTEGER;"}, "Neočekávaný konec souboru 3 15", 2},
  };
  for (const Case& c : cases) {
    SetText(c.lines);
    dlg->Run();
    EXPECT_EQ(view.results, (std::vector<std::string>{"Compiling...", "    [Error]..." + c.logged})) << c.logged;
    EXPECT_EQ(editor.Caret().line, c.marked) << c.logged;
    // The caret stands on the column logged.
    EXPECT_EQ(std::to_string(editor.Caret().column + 1), c.logged.substr(c.logged.rfind(' ') + 1)) << c.logged;
    EXPECT_TRUE(editor.HasMarker(c.marked, EditorMarker::Error)) << c.logged;
  }
}

// One line yields a result for each child, in tree order and with duplicates. With Enumerate on,
// the names b, a, b become a, b: each once and sorted.
TEST_F(ZofEditorLogic, CommandScriptsShowTheirResultsEnumeratedOrNot) {
  for (const char* name : {"b", "a", "b"}) scripts.data->SetNextElement(TStringElement::CreateNamed(name, "v"));
  SetText({"WORLD.ObjectModel.DATA.ELEMENT.Name"});
  dlg->Run();
  EXPECT_EQ(view.results, (std::vector<std::string>{"b", "a", "b"}));
  dlg->Enumerate = true;
  dlg->Run();
  EXPECT_EQ(view.results, (std::vector<std::string>{"a", "b"}));
  // A command script is executed directly and leaves no PROGRAM element behind.
  EXPECT_EQ(ProgramCount(), 0);
}

// The same script gives the same result at every run, as in batch: nothing
// of the run before is left (variables, the active element); a flow error
// names the line as the gutter numbers it.
TEST_F(ZofEditorLogic, EachCommandScriptRunStartsFresh) {
  scripts.data->SetNextElement(TStringElement::CreateNamed("h", ""));
  // The variable is read before this run gives it its value: a run that
  // took over the variable of the run before would read 7.
  SetText({"n : INTEGER", "WORLD.ObjectModel.DATA.h.Value = n", "n = '7'", "WORLD.ObjectModel.DATA.h.Value"});
  dlg->Run();
  EXPECT_EQ(view.results, std::vector<std::string>{"0"}) << ::testing::PrintToString(services.ui.Texts());
  dlg->Run();
  EXPECT_EQ(view.results, std::vector<std::string>{"0"}) << ::testing::PrintToString(services.ui.Texts());
  // The first script moves the active element to the object model, so Name gives that element's
  // name. The next run reads Name without moving it and must get the world's name again.
  SetText({"ACTIVEELEMENT = WORLD.ObjectModel", "Name"});
  dlg->Run();
  const std::vector<std::string> model = view.results;
  SetText({"Name"});
  dlg->Run();
  EXPECT_NE(view.results, model);
  EXPECT_EQ(view.results, std::vector<std::string>{scripts.world->GetName()});

  struct Case {
    std::vector<std::string> lines;
    const char* line;
  } cases[] = {
      {{"n : INTEGER", "n = '1'", "END"}, " ř.č.3\r\n"},
      {{"END"}, " ř.č.1\r\n"},
  };
  for (const Case& c : cases) {
    services.ui.Clear();
    SetText(c.lines);
    dlg->Run();
    // Exactly one message per run; the size is asserted before the first text is read.
    ASSERT_EQ(services.ui.Texts().size(), 1u) << c.line;
    EXPECT_NE(services.ui.Texts()[0].find(c.line), std::string::npos) << services.ui.Texts()[0];
  }
}

TEST_F(ZofEditorLogic, StopEndsAnEndlessLoop) {
  SetText(kLoop);
  // The user's stop arrives once the program runs (the compiler lets
  // messages run too).
  std::function<void()> stop = [&] {
    if (dlg->Running()) dlg->StopRun();
    else services.pump.Queue(stop);
  };
  // Has to be queued before Run, which does not come back while the loop goes on.
  services.pump.Queue(stop);
  dlg->Run();
  EXPECT_EQ(view.results.back(), "    [Stopped]...");
  EXPECT_FALSE(dlg->Running());
}

// Follows one program through four pauses: the breakpoint at 8, StepInto to the BEGIN of q at 2,
// Step to its statement at 3, and Step out to the second call at 9, from which Continue lets it
// finish. The line numbers in the test count from 0.
TEST_F(ZofEditorLogic, TheDebuggerPausesAtBreakpointsAndShowsTheProgram) {
  SetText({"PROGRAM p;",            // 0
           "PROCEDURE q(VAR a : INTEGER);",
           "BEGIN",
           "  a := a + 1;",         // 3
           "END;",
           "BEGIN",                 // 5
           "  x : INTEGER := 5;",   // 6
           "",                      // 7: no statement
           "  q(x);",               // 8
           "  q(x);",               // 9
           "END."});
  // Nothing has been compiled yet, so the mark stays on the blank line until the debug run moves
  // it to a statement.
  dlg->ToggleBreakpoint(7);
  std::vector<int> lines;
  std::vector<std::string> firstVariables;
  std::vector<std::vector<std::string>> chains;  // each pause's rows from "Volání:" on
  bool readOnly = false, otherRefused = false;
  view.onWait = [&] {
    lines.push_back(dlg->PausedLine());
    chains.emplace_back();
    bool inChain = false;
    // Collects the rows from the heading "Volání:" to the end. A negative line means that the row
    // refers to no place in the text, so no number is added.
    for (const auto& row : view.variables) {
      inChain = inChain || row.text == "Volání:";
      if (inChain) chains.back().push_back(row.text + (row.line >= 0 ? " @" + std::to_string(row.line) : ""));
    }
    readOnly = editor.ReadOnly();
    EXPECT_EQ(view.lamp, IZofEditorView::Lamp::Paused);
    if (lines.size() == 1) {
      for (const auto& row : view.variables) firstVariables.push_back(row.text);
      // Nothing else runs meanwhile.
      HeadlessCodeEditor otherEditor;
      RecordingView otherView;
      // A second dialog tries to run while the first is paused. It must report one error and log
      // nothing, not even the compiling stage.
      TCommandLineDlg other(otherEditor, otherView, "");
      otherEditor.LoadText("PROGRAM o; BEGIN END.");
      other.Run();
      otherRefused = otherView.errors.size() == 1 && otherView.results.empty();
      dlg->StepInto();
    } else if (lines.size() < 4) {
      dlg->Step();
    } else {
      dlg->Continue();
    }
  };
  // Returns after the last Continue, so the checks below see the editor after the run: writable
  // again and without the pause mark.
  dlg->DebugRun();
  // The breakpoint moved to the next statement; steps went into q.
  EXPECT_TRUE(editor.HasMarker(8, EditorMarker::Breakpoint));
  EXPECT_FALSE(editor.HasMarker(7, EditorMarker::Breakpoint));
  EXPECT_EQ(lines, (std::vector<int>{8, 2, 3, 9}));
  EXPECT_TRUE(readOnly);
  EXPECT_FALSE(editor.ReadOnly());
  EXPECT_TRUE(otherRefused);
  // Variable names are shown in upper case. The caption "řádek 9" counts lines from 1 while the
  // row's line is the editor's 0-based 8.
  EXPECT_EQ(firstVariables, (std::vector<std::string>{"WORLD : POINTER = " + scripts.world->GetName(),
                                                      "MAINTOOL : POINTER = " + scripts.main->GetName(),
                                                      "ACTIVEELEMENT : POINTER = " + scripts.world->GetName(),
                                                      "X : INTEGER = 5", "Volání:", "  PROGRAM : řádek 9"}));
  // The call chain, innermost first: q where it stands (entered, then in
  // its body), called from line 8 of the program.
  using Rows = std::vector<std::string>;
  EXPECT_EQ(chains, (std::vector<Rows>{{"Volání:", "  PROGRAM : řádek 9 @8"},
                                       {"Volání:", "  PROCEDURE q : řádek 3 @2", "  PROGRAM : řádek 9 @8"},
                                       {"Volání:", "  PROCEDURE q : řádek 4 @3", "  PROGRAM : řádek 9 @8"},
                                       {"Volání:", "  PROGRAM : řádek 10 @9"}}));
  EXPECT_TRUE(view.variables.empty());
  EXPECT_EQ(view.results.back(), "    [OK]...Done");
  EXPECT_FALSE(editor.HasMarker(9, EditorMarker::Paused));
}

// The program pane shows a heading with its parameters and a function's
// result type, and the variables the body declares apart.
TEST_F(ZofEditorLogic, TheProgramPaneKeepsLocalsApartFromParameters) {
  // Covers a procedure with a VAR parameter and locals, a function with neither, and a procedure
  // with no parameters at all.
  SetText({"PROGRAM p;",                                     // 0
           "PROCEDURE q(VAR a : INTEGER; b : FLOAT);",       // 1
           "BEGIN",                                          // 2
           "  n : INTEGER;",                                 // 3
           "  s : STRING;",                                  // 4
           "  a := a + 1;",                                  // 5
           "END;",                                           // 6
           "FUNCTION f(c : INTEGER) : FLOAT;",               // 7
           "BEGIN",                                          // 8
           "  RESULT := c;",                                 // 9
           "END;",                                           // 10
           "PROCEDURE r;",                                   // 11
           "BEGIN",                                          // 12
           "END;",                                           // 13
           "BEGIN",                                          // 14
           "  x : INTEGER := 1;",                            // 15
           "  q(x, f(2));",                                  // 16
           "END."});
  // A pause is needed to see the pane, and this line is the only statement that calls the
  // routines.
  dlg->ToggleBreakpoint(16);
  std::vector<std::string> rows;
  view.onWait = [&] {
    for (const auto& row : view.program) rows.push_back(row.text + " @" + std::to_string(row.line));
    dlg->Continue();
  };
  dlg->DebugRun();
  EXPECT_EQ(view.results.back(), "    [OK]...Done");
  // The next check builds a range of seven rows, so fewer must end the test here.
  ASSERT_GE(rows.size(), 7u) << ::testing::PrintToString(rows);
  EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 7),
            (std::vector<std::string>{"PROGRAM @14", "  PROCEDURE q(A+ : INTEGER; B : FLOAT) @2",
                                      "    Lokální proměnné: N : INTEGER; S : STRING @2", "    6: AssignLine @5",
                                      "  FUNCTION f(C : INTEGER) : FLOAT @8", "    10: AssignLine @9",
                                      "  PROCEDURE r() @12"}))
      << ::testing::PrintToString(rows);
}

// F5 after an edit: the program compiled before the edit knows the old
// lines only, so the mark stays on the line it was put on, and the next
// debug run stops there.
TEST_F(ZofEditorLogic, ABreakpointAfterAnEditGoesWhereItIsPut) {
  SetText({"PROGRAM p;", "BEGIN", "  x : INTEGER;", "  x := 1;", "  x := 2;", "END."});
  // This run leaves a compiled program that knows six lines, 0 to 5.
  dlg->DebugRun();
  ASSERT_EQ(view.results.back(), "    [OK]...Done");
  // Two lines more above the statements.
  SetText({"PROGRAM p;", "BEGIN", "  x : INTEGER;", "  // první", "  // druhý", "  x := 1;", "  x := 2;", "END."});
  dlg->ToggleBreakpoint(6);
  EXPECT_TRUE(editor.HasMarker(6, EditorMarker::Breakpoint));
  EXPECT_EQ(editor.MarkedLines(EditorMarker::Breakpoint), (std::vector<int>{6}));
  std::vector<int> paused;
  view.onWait = [&] {
    paused.push_back(dlg->PausedLine());
    dlg->Continue();
  };
  dlg->DebugRun();
  EXPECT_EQ(paused, (std::vector<int>{6}));
  // With the text as compiled, F5 goes to the statement again: the empty
  // line's mark moves down to it, and off again there.
  dlg->ToggleBreakpoint(6);
  EXPECT_TRUE(editor.MarkedLines(EditorMarker::Breakpoint).empty());
  dlg->ToggleBreakpoint(4);
  EXPECT_EQ(editor.MarkedLines(EditorMarker::Breakpoint), (std::vector<int>{5}));
}

TEST_F(ZofEditorLogic, ARunningOrPausedProgramIsNotFreedByAScript) {
  RegisterScriptToolClasses();
  // The program frees itself through a tool: the tool's refusal ends the run.
  SetText({"PROGRAM p;", "BEGIN", "  WORLD.ObjectModel\\'PROGRAM'.Free();", "END."});
  dlg->Run();
  EXPECT_EQ(view.results, (std::vector<std::string>{"Compiling...", "    [OK]...", "Running...", "    [Error]...!",
                                                    "Element PROGRAM nelze uvolnit"}));
  // The refusal ended the run but the program element is still in place.
  EXPECT_EQ(ProgramCount(), 1);

  // While a debug program waits, a script (an action of another window)
  // may neither free it nor empty what holds it; it says so itself.
  SetText(kLoop);
  dlg->ToggleBreakpoint(3);
  std::vector<std::string> reported;
  int programsWhilePaused = 0;
  // The scripts run inside the wait, while the debugged program is paused. StopRun comes last,
  // because the endless loop would not let DebugRun return.
  view.onWait = [&] {
    reported = {scripts.One("WORLD.ObjectModel.PROGRAM.FREE()"), scripts.One("WORLD.ObjectModel.FREEALL()")};
    // Counted before the stop, so it shows the state that the two refused scripts left.
    programsWhilePaused = ProgramCount();
    dlg->StopRun();
  };
  dlg->DebugRun();
  // Guards the indexed checks below against a run that did not pause.
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_NE(reported[0].find("nelze uvolnit"), std::string::npos) << reported[0];
  EXPECT_NE(reported[1].find("nelze vyprázdnit"), std::string::npos) << reported[1];
  EXPECT_EQ(programsWhilePaused, 1);
  EXPECT_EQ(view.results.back(), "    [Stopped]...");
  // Once the run has ended the program may go.
  scripts.One("WORLD.ObjectModel.PROGRAM.FREE()");
  EXPECT_EQ(ProgramCount(), 0);
}

TEST_F(ZofEditorLogic, TheSampleProgramSumsTheStandGroupsOfTheForestModel) {
  RegisterCoreClasses();
  RegisterScriptToolClasses();
  // Groups of 1.5 and 2 in one stand, 0.25 in the other.
  scripts.data->SetNextElement(testing::ZofSampleForest({{{"1a1", 1.5}, {"1a2", 2}}, {{"2b1", 0.25}}}));

  ASSERT_TRUE(dlg->LoadFile(std::string(SULKA_SOURCE_DIR) + "/data/samples/program.zof"));
  EXPECT_EQ(view.caption, "program.zof - Editor");
  dlg->Run();
  EXPECT_EQ(view.results, (std::vector<std::string>{"Compiling...", "    [OK]...", "Running...", "    [OK]...Done"}));
  EXPECT_TRUE(services.ui.Texts().empty()) << services.ui.Texts().front();
  // Paused on its last line, the debugger shows the sums.
  int last = editor.LineCount() - 1;
  while (last > 0 && editor.Line(last).find("cislo.Free") == std::string::npos) --last;
  // The line is searched for from the end of the text, so the test does not depend on its number.
  // The pause comes before the line is executed, when the sums are complete.
  dlg->ToggleBreakpoint(last);
  std::vector<std::string> variables;
  view.onWait = [&] {
    for (const auto& row : view.variables) variables.push_back(row.text);
    dlg->Continue();
  };
  dlg->DebugRun();
  // The value is displayed with a decimal comma.
  EXPECT_NE(std::find(variables.begin(), variables.end(), "SOUCET : FLOAT = 3,75"), variables.end())
      << ::testing::PrintToString(variables);
  EXPECT_NE(std::find(variables.begin(), variables.end(), "POCET : INTEGER = 3"), variables.end());
  EXPECT_EQ(view.results.back(), "    [OK]...Done");
  // The number it made for the status text is gone again.
  EXPECT_EQ(scripts.world->GetObjectModel()->FindElementByName("Součet"), nullptr);
}

// The same statement in a plain run is reported through the message service. A debug run writes
// the error to the results with its line, marks that line and shows no message.
TEST_F(ZofEditorLogic, ADebugRunErrorIsLoggedWithItsLine) {
  SetText({"PROGRAM p;", "BEGIN", "  I := \\Nic.I;", "END."});
  dlg->DebugRun();
  EXPECT_EQ(view.results, (std::vector<std::string>{"Compiling...", "    [OK]...", "Running...",
                                                    "    [Error]...Nevyjádřitelná proměnná 3", "    [OK]...Done"}));
  EXPECT_TRUE(editor.HasMarker(2, EditorMarker::Error));
  EXPECT_TRUE(services.ui.Texts().empty());
}

TEST_F(ZofEditorLogic, StopWhilePausedEndsTheRun) {
  SetText(kLoop);
  dlg->ToggleBreakpoint(3);
  view.onWait = [&] { dlg->StopRun(); };
  dlg->DebugRun();
  EXPECT_EQ(view.results.back(), "    [Stopped]...");
  // Closing frees the program.
  dlg->Close({});
  // The stopped program was still in the object model; closing the window removes it.
  EXPECT_EQ(ProgramCount(), 0);
}

// Loads a file and saves it under another name; the bytes must come back unchanged, including
// carriage returns, a zero byte and a line of 3000 characters.
TEST_F(ZofEditorLogic, FilesKeepTheirBytes) {
  using namespace std::string_literals;
  // The s suffix makes a std::string of the full length. A plain literal would end at the zero
  // byte.
  const std::string crlf = "PROGRAM p;\r\nBEGIN\r\n  S := '\xe8\x00x';\r\nEND.\r\n"s;  // č and a NUL
  const std::string longLine = std::string(3000, 'a') + "\n";
  for (const std::string& bytes : {crlf, longLine}) {
    const std::string path = File("a.zof", bytes);
    ASSERT_TRUE(dlg->LoadFile(path));
    EXPECT_FALSE(editor.CanUndo());
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(view.caption, "a.zof - Editor");
    // The length is given because of the zero byte. In the editor's UTF-8 text the one byte \xe8
    // has become the two bytes of č, which makes 14.
    if (bytes == crlf) EXPECT_EQ(editor.Line(2), std::string("  S := 'č\0x';", 14));
    const std::string out = (dir / "b.zof").string();
    view.savePaths.push_back(out);
    ASSERT_TRUE(dlg->Save());
    EXPECT_EQ(Bytes(out), bytes);
    EXPECT_EQ(view.caption, "ZOF: " + out);
  }
}

TEST_F(ZofEditorLogic, BadFilesAreRefusedWithAMessage) {
  struct Case {
    std::string name, bytes, error;
  };
  // The literal with \x7f is split because the E after it would be read as another hexadecimal
  // digit. Its length is passed since it contains zero bytes.
  const std::vector<Case> cases = {
      {"x.bas", "a", "Neznámý typ souboru!"},
      {"bin.zof", std::string("\x7f" "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16), "není textový"},
  };
  // Known text that each refused load must leave as it is.
  editor.LoadText("keep");
  for (const Case& c : cases) {
    view.errors.clear();
    EXPECT_FALSE(dlg->LoadFile(File(c.name, c.bytes)));
    ASSERT_EQ(view.errors.size(), 1u);
    EXPECT_NE(view.errors[0].find(c.error), std::string::npos) << view.errors[0];
    EXPECT_EQ(editor.Text(), "keep");
  }
  view.errors.clear();
  // The extension is accepted here, so the single error comes from the missing file.
  EXPECT_FALSE(dlg->LoadFile((dir / "chybi.ZOF").string()));
  EXPECT_EQ(view.errors.size(), 1u);
  // Dropping any case of the extension loads.
  EXPECT_TRUE(dlg->LoadFile(File("C.ZoF", "x")));
}

TEST_F(ZofEditorLogic, SavingRefusesWhatCodePage1250CannotHold) {
  editor.LoadText("a\nb€c\nd→e");
  editor.ReplaceSelection("x", UndoKind::Insert);
  const std::string out = (dir / "c.zof").string();
  view.savePaths.push_back(out);
  EXPECT_FALSE(dlg->Save());
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_NE(view.errors[0].find("řádku 3, sloupci 2"), std::string::npos) << view.errors[0];
  EXPECT_TRUE(editor.Modified());
  // The refusal comes before anything is written, so no partial file remains.
  EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(ZofEditorLogic, TheHistoryKeepsTenNamesAndTheOptionsFileItsLayout) {
  {
    // A key from an earlier session. It must be gone after Close, which shows that the section is
    // written anew and not added to.
    IniFile ini(options);
    ini.WriteString("ZOFFForm", "Stale", "1");
    ini.Save();
  }
  // Eleven saves for ten places: s0 drops out, s1 becomes the oldest and s10 is stored under the
  // key "9".
  for (int i = 0; i < 11; ++i) {
    view.savePaths.push_back((dir / ("s" + std::to_string(i) + ".zof")).string());
    ASSERT_TRUE(dlg->Save());
  }
  ASSERT_EQ(dlg->History().size(), 10u);
  EXPECT_EQ(dlg->History().front(), (dir / "s1.zof").string());
  dlg->Close({300, 20, 400, 500});
  IniFile ini(options);
  // Two sections with similar names are in use. Left is in ZOFForm, while Width and the history
  // are in ZOFFForm; each must stay in its own.
  EXPECT_EQ(ini.ReadString("ZOFForm", "Left", ""), "300");
  EXPECT_EQ(ini.ReadString("ZOFFForm", "Left", "none"), "none");
  EXPECT_EQ(ini.ReadString("ZOFFForm", "Stale", "gone"), "gone");
  EXPECT_EQ(ini.ReadString("ZOFFForm", "Width", ""), "500");
  EXPECT_EQ(ini.ReadString("ZOFFForm", "9", ""), (dir / "s10.zof").string());
  // Read again by the next window.
  HeadlessCodeEditor e2;
  RecordingView v2;
  TCommandLineDlg next(e2, v2, options);
  EXPECT_EQ(next.Geometry().Left, 300);
  EXPECT_EQ(next.Geometry().Width, 500);
  EXPECT_EQ(next.History(), dlg->History());
  EXPECT_EQ(v2.caption, "New ZOF - Editor");
}

// A negative width, one far too large and one that is no number are each replaced by 200, with one
// warning per window opened.
TEST_F(ZofEditorLogic, BadOptionsFallBackWithAWarning) {
  const std::vector<std::string> widths = {"-5", "99999999", "x"};
  for (const std::string& w : widths) {
    services.ui.Clear();
    IniFile ini(options);
    ini.WriteString("ZOFFForm", "Width", w);
    ini.Save();
    HeadlessCodeEditor e2;
    RecordingView v2;
    TCommandLineDlg next(e2, v2, options);
    EXPECT_EQ(next.Geometry().Width, 200) << w;
    EXPECT_EQ(services.ui.Texts().size(), 1u) << w;
  }
  // Without the section: 0, 0, 200 by 200.
  HeadlessCodeEditor e3;
  RecordingView v3;
  // A missing options file gives the defaults. The fixture's own options file is not involved.
  TCommandLineDlg bare(e3, v3, (dir / "none.ini").string());
  EXPECT_EQ(bare.Geometry().Left, 0);
  EXPECT_EQ(bare.Geometry().Height, 200);
}

// Closing goes on only if the text is given up or really saved. A cancelled file dialog and a
// folder that does not exist both count as not saved and keep the window open.
TEST_F(ZofEditorLogic, LostEditsAreAskedFor) {
  struct Case {
    std::vector<MsgResult> answers;
    std::vector<std::string> savePaths;
    bool closes;
  };
  const std::vector<Case> cases = {
      {{MsgResult::No}, {}, true},
      {{MsgResult::Yes}, {""}, false},  // the save was cancelled
      {{MsgResult::Yes}, {"/nonexistent/dir/x.zof"}, false},
      {{MsgResult::Cancel}, {}, false},
  };
  for (const Case& c : cases) {
    editor.LoadText("text");
    editor.ReplaceSelection("x", UndoKind::Insert);
    view.answers.assign(c.answers.begin(), c.answers.end());
    view.savePaths.assign(c.savePaths.begin(), c.savePaths.end());
    view.questions.clear();
    EXPECT_EQ(dlg->CanClose(), c.closes);
    EXPECT_EQ(view.questions,
              std::vector<std::string>{"Text scriptu byl modifikován ... chcete jej uložit do souboru ?"});
  }
  // Open asks first too; Cancel keeps the text.
  view.answers = {MsgResult::Cancel};
  // If the answer were ignored this path would be taken and the text would become "o".
  view.openPaths.push_back(File("o.zof", "o"));
  EXPECT_FALSE(dlg->Open());
  EXPECT_EQ(editor.Text(), "xtext");
}

// New asks a question of its own, worded differently from the one on closing, and only for
// modified text. When the save is cancelled or the question is answered with Cancel, the text must
// remain exactly as it was.
TEST_F(ZofEditorLogic, NewAsksAboutUnsavedText) {
  struct Case {
    const char* name;
    bool modified;
    std::vector<MsgResult> answers;
    std::vector<std::string> savePaths;
    bool cleared;
  };
  const std::string saved = (dir / "ulozeny.zof").string();
  const std::vector<Case> cases = {
      {"nothing to lose", false, {}, {}, true},
      {"Ne drops the text", true, {MsgResult::No}, {}, true},
      {"Ano saves it first", true, {MsgResult::Yes}, {saved}, true},
      {"Ano with the save cancelled keeps it", true, {MsgResult::Yes}, {""}, false},
      {"Storno keeps it", true, {MsgResult::Cancel}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor.LoadText("text");
    // Cleared explicitly, so that only the insertion below makes the text count as modified.
    editor.SetModified(false);
    if (c.modified) editor.ReplaceSelection("x", UndoKind::Insert);
    const std::string before = editor.Text();
    view.answers.assign(c.answers.begin(), c.answers.end());
    view.savePaths.assign(c.savePaths.begin(), c.savePaths.end());
    view.questions.clear();
    EXPECT_EQ(dlg->New(), c.cleared);
    EXPECT_EQ(view.questions, c.modified ? std::vector<std::string>{"Uložit změny?"} : std::vector<std::string>{});
    EXPECT_EQ(editor.Text(), c.cleared ? "" : before);
  }
  EXPECT_TRUE(std::filesystem::exists(saved));
}

TEST_F(ZofEditorLogic, NewIsRefusedWhileAProgramRunsOrIsPaused) {
  struct Outcome {
    bool refused = false;
    std::string text;
  };
  // Tries New, keeps the text as it is at that moment and then stops the run. Without the stop
  // neither Run nor DebugRun would return from the endless loop.
  auto tryNew = [&](Outcome& o) {
    o.refused = !dlg->New();
    o.text = editor.Text();
    dlg->StopRun();
  };
  SetText(kLoop);
  const std::string program = editor.Text();
  Outcome running;
  // Queues itself again until the program is running, because messages are handled during
  // compilation as well.
  std::function<void()> whileRunning = [&] {
    if (dlg->Running()) tryNew(running);
    else services.pump.Queue(whileRunning);
  };
  services.pump.Queue(whileRunning);
  dlg->Run();
  EXPECT_TRUE(running.refused);
  EXPECT_EQ(running.text, program);

  Outcome paused;
  dlg->ToggleBreakpoint(3);
  view.onWait = [&] { tryNew(paused); };
  dlg->DebugRun();
  EXPECT_TRUE(paused.refused);
  EXPECT_EQ(paused.text, program);
  // New was refused because of the run, before it came to any question about the text.
  EXPECT_TRUE(view.questions.empty());
}

TEST_F(ZofEditorLogic, FindTellsWhenNothingMoreIsFound) {
  editor.LoadText("alfa beta\nALFA gama alfa");
  // Stands in for the dialog window: it checks the suggested word, asks for a search from the
  // start and returns 1 to go on. MatchCase is left unset, which is why the second match may be
  // ALFA.
  dlg->FindDialog = [](std::string& what, std::string&, bool&, SyntaxSearchOptions& o) {
    EXPECT_EQ(what, "alfa");  // the word at the caret
    o.FromStart = true;
    return 1;
  };
  dlg->Find();
  EXPECT_EQ(editor.Selection(), (std::pair<TextPos, TextPos>{{0, 0}, {0, 4}}));
  dlg->FindNext();
  EXPECT_EQ(editor.Selection(), (std::pair<TextPos, TextPos>{{1, 0}, {1, 4}}));
  dlg->FindNext();
  EXPECT_EQ(editor.Selection(), (std::pair<TextPos, TextPos>{{1, 10}, {1, 14}}));
  // The third match was the last. The search does not wrap around to the first one but informs the
  // user.
  dlg->FindNext();
  EXPECT_EQ(view.infos, std::vector<std::string>{"No further occurence of 'alfa' found."});
}

// Toggled options are not set back, so each round records the state anew and compares with that.
// An item wired to the wrong setting shows up twice: its own value has not changed and another
// has.
TEST_F(ZofEditorLogic, EachOptionChangesOnlyItsOwnSetting) {
  for (const EditorOptionItem& item : EditorOptionItems()) {
    std::vector<bool> before;
    for (const EditorOptionItem& o : EditorOptionItems()) before.push_back(editor.Option(o.option));
    dlg->ToggleOption(item.option);
    for (size_t i = 0; i < EditorOptionItems().size(); ++i) {
      const bool self = EditorOptionItems()[i].option == item.option;
      EXPECT_EQ(editor.Option(EditorOptionItems()[i].option), self ? !before[i] : before[i]) << item.name;
    }
  }
  // Insert mode went off with its item.
  EXPECT_EQ(view.panels[2], "Overwrite");
}

// Saving drops the undo steps unless the option keeps them. LoadText at the start of each round
// begins a new text, so one insertion is the only step in question.
TEST_F(ZofEditorLogic, UndoAfterSaveKeepsTheStepsOnlyWhenOn) {
  for (bool on : {false, true}) {
    editor.SetOption(EditorOption::UndoAfterSave, on);
    editor.LoadText("a");
    editor.ReplaceSelection("b", UndoKind::Insert);
    view.savePaths.push_back((dir / "u.zof").string());
    ASSERT_TRUE(dlg->Save());
    EXPECT_EQ(editor.CanUndo(), on) << on;
  }
}

// Each replacement is a step of its own kind. Undoing the deletion leaves the insertion as the
// next step to undo and makes the deletion the step to redo.
TEST_F(ZofEditorLogic, UndoHintsNameTheKindOfStep) {
  EXPECT_EQ(dlg->UndoHint(), "");
  editor.ReplaceSelection("a", UndoKind::Insert);
  editor.Select({0, 0}, {0, 1});
  editor.ReplaceSelection("", UndoKind::Delete);
  EXPECT_EQ(dlg->UndoHint(), "Undo text deletion");
  EXPECT_EQ(dlg->RedoHint(), "");
  editor.Undo();
  EXPECT_EQ(dlg->UndoHint(), "Undo text insertion");
  EXPECT_EQ(dlg->RedoHint(), "Redo text deletion");
}

}  // namespace
}  // namespace sulka
