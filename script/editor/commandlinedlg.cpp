/*
 * Runs and debugs the script held in a code editor, and loads, saves and searches its text. A
 * script goes either line by line to the command interpreter or, when its first line contains
 * PROGRAM, through the compiler into a program element stored in the world's object model. While a
 * debugged program is paused, Suspended() pumps messages in a loop, and the step, continue and
 * stop commands only set resume_ to release it. gRunning lets one dialog at a time run a script,
 * while running_ and paused_ block replacing the text meanwhile. Handling messages can destroy the
 * dialog, so code that continues after a run or a pause checks a weak pointer to life_ before it
 * touches members.
 */
#include "script/editor/commandlinedlg.h"

#include <algorithm>
#include <filesystem>

#include <fmt/format.h>

#include "core/base/exceptions.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/commands/commandline.h"
#include "core/elements/classbuilder.h"
#include "core/files/inifile.h"
#include "core/tools/world.h"
#include "script/structured/zofcompiler.h"
#include "script/structured/zofdebug.h"
#include "shell/watchform.h"

namespace sulka {

// The element a debug program sends its messages to; it hands them to its
// editor and passes none on (87 reaching a main tool would open another
// editor).
class TZofDebugReceiver : public TOwnerElement {
  SULKA_CLASS(TZofDebugReceiver, TOwnerElement)
 public:
  TZofDebugReceiver() = default;
  // Not owned. The dialog sets it in its constructor and clears it in its destructor, so a message
  // that arrives later is swallowed instead of reaching a dead editor.
  TCommandLineDlg* Editor = nullptr;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    if (Editor) Editor->HandleDebug(msg);
    handled = true;
  }
};
SULKA_DEFINE_CLASS(TZofDebugReceiver, "T_ZofEditor") {}

namespace {

constexpr const char* kFormSection = "ZOFForm";
constexpr const char* kFormFSection = "ZOFFForm";
constexpr const char* kNewDocument = "New Document.zof";
// A file with more control bytes than this share of its start is no script.
constexpr size_t kBinarySample = 65536;

// The dialog whose run is in progress, or null. It is shared by all editors, so a run in one
// refuses a start in another.
TCommandLineDlg* gRunning = nullptr;

// Judges only the first 65536 bytes. Tab, line feed, carriage return and form feed do not count as
// control bytes, since plain text uses them.
bool LooksBinary(std::string_view bytes) {
  const std::string_view sample = bytes.substr(0, kBinarySample);
  size_t control = 0;
  for (unsigned char c : sample)
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) ++control;
  // The limit is strictly more than a tenth: in a 50-byte sample 5 control bytes still pass and 6
  // do not. An empty file gives 0 > 0 and so counts as text.
  return control * 10 > sample.size();
}

// The text as code page 1250; Exception naming the first character it
// cannot hold, with its line and column from 1.
std::string ToCp1250Checked(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  int line = 1, column = 1;
  for (size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = Utf8Next(utf8, pos);
    const int b = UnicodeToCp1250(cp);
    if (b < 0) {
      std::string ch;
      Utf8Append(ch, cp);
      throw Exception(fmt::format("Znak „{}“ na řádku {}, sloupci {} nelze uložit v kódové stránce 1250", ch, line,
                                  column));
    }
    out.push_back(static_cast<char>(b));
    if (cp == U'\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return out;
}

std::string Folder(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

std::string TypeName(TType t) {
  switch (t) {
    case TType::_Boolean: return "BOOLEAN";
    case TType::_Char: return "CHAR";
    case TType::_Byte: return "BYTE";
    case TType::_Float: return "FLOAT";
    case TType::_String: return "STRING";
    case TType::_Integer: return "INTEGER";
    case TType::_Pointer: return "POINTER";
    default: return "?";
  }
}

// A pointer is shown by its element's name, or by the class name when the element has none, so a
// row is not left blank for an unnamed element.
std::string ValueText(const ZofValue& v) {
  if (!v.some) return "(bez hodnoty)";
  if (v.type == TType::_Pointer) {
    TElement* e = v.Element();
    if (!e) return "NIL";
    return e->GetName().empty() ? std::string(e->ClassType().Name) : e->GetName();
  }
  return v.AsString();
}

// A node's kind as the program pane names it: its class without the
// prefixes of the debug tree.
std::string NodeKind(const TElement& e) {
  std::string name(e.ClassType().Name);
  // The longer prefix is tested first because it also begins with T: "TDBZofProgram" becomes
  // "ZofProgram", while testing T first would leave "DBZofProgram".
  if (name.rfind("TDB", 0) == 0) name = name.substr(3);
  else if (!name.empty() && name[0] == 'T') name = name.substr(1);
  return name;
}

}  // namespace

bool ZofProgramBusy() { return gRunning != nullptr; }

TCommandLineDlg::TCommandLineDlg(ICodeEditor& editor, IZofEditorView& view, std::string optionsFile)
    : editor_(editor), view_(view), optionsFile_(std::move(optionsFile)), interpreter_(new TCommandLine()) {
  RegisterZofDebugNodes();
  auto* receiver = new TZofDebugReceiver();
  receiver->Editor = this;
  receiver_.reset(receiver);
  if (!optionsFile_.empty()) {
    IniFile ini(optionsFile_);
    // An empty or absent key takes the default silently; text that is no number or lies outside
    // lo..hi is reported and then takes the default. A Height of "30" is below 50, so 200 is used.
    auto number = [&](const char* section, const char* key, int def, int lo, int hi) {
      const std::string text = ini.ReadString(section, key, "");
      int v = def;
      if (!text.empty() && (!TryStrToIntVal(text, v) || v < lo || v > hi)) {
        Report(fmt::format("Neplatná hodnota „{}“ klíče {} v sekci [{}] souboru voleb; platí {}", text, key,
                           section, def),
               MsgKind::Warning);
        // The parse may already have put the out-of-range number into v, so the default has to be
        // set again.
        v = def;
      }
      return v;
    };
    // Left is kept in a different section from the other values, and Close() writes it back to the
    // same place.
    geometry_.Left = number(kFormSection, "Left", 0, -100000, 100000);
    geometry_.Top = number(kFormFSection, "Top", 0, -100000, 100000);
    geometry_.Height = number(kFormFSection, "Height", 200, 50, 20000);
    geometry_.Width = number(kFormFSection, "Width", 200, 50, 20000);
    openDir_ = ini.ReadString(kFormFSection, "OpenDir", "");
    // The entries have the keys 0, 1, 2 and so on, and the first empty one ends the list, so
    // anything after a gap is not read.
    for (int i = 0; i < kHistorySize; ++i) {
      const std::string name = ini.ReadString(kFormFSection, std::to_string(i), "");
      if (name.empty()) break;
      history_.push_back(name);
    }
  }
  // Comes last because it already works on the editor and the view, and it asks about saving if
  // the editor handed in holds modified text.
  New();
}

TCommandLineDlg::~TCommandLineDlg() {
  // Without this a dialog destroyed during its run would leave gRunning set, and no editor could
  // start a program again.
  if (gRunning == this) gRunning = nullptr;
  static_cast<TZofDebugReceiver*>(receiver_.get())->Editor = nullptr;
}

void TCommandLineDlg::SetWorld(TElement* world) {
  world_ = world;
  if (TCommandLine* cl = Interpreter()) cl->SetActiveElement(world);
}

// The element set by SetWorld() comes first; the global world stands in when world_ holds nothing.
TElement* TCommandLineDlg::GetWorld() const {
  TElement* w = world_.get();
  return w ? w : World();
}

TCommandLine* TCommandLineDlg::Interpreter() const { return interpreter_.get(); }

// Looks the program up by name on each call instead of keeping a pointer, so one that has left the
// object model gives null. Null also stands for no world, no model, or an element of another class
// under that name.
TZofProgram* TCommandLineDlg::Program() const {
  TWorld* world = World();
  TObjectModel* model = world ? world->GetObjectModel() : nullptr;
  TElement* e = model ? model->FindElementByName(kProgramName) : nullptr;
  return e ? e->As<TZofProgram>() : nullptr;
}

void TCommandLineDlg::FreeProgram() {
  if (TZofProgram* p = Program()) p->Free();
}

// Refuses this dialog's own run as well, since a start command can arrive through the message loop
// while its program is paused.
bool TCommandLineDlg::MayStartRun() {
  if (!gRunning) return true;
  view_.ShowError("Program ZOF už běží; nejprve jej dokončete nebo zastavte (Ctrl+F2).");
  return false;
}

// ---------------------------------------------------------------------------
// Running

void TCommandLineDlg::Run() {
  // Checked before the lamp changes, so a refused start leaves the display of the current run
  // alone.
  if (!MayStartRun()) return;
  view_.ShowRunState(IZofEditorView::Lamp::Running, kRunningCaption);
  // The weak pointer is a local, so it can still be asked after the run whether the dialog exists;
  // the lamp goes back to idle only if it does.
  auto life = std::weak_ptr<int>(life_);
  b_EvalClick();
  if (!life.expired()) view_.ShowRunState(IZofEditorView::Lamp::Idle, kRunCaption);
}

void TCommandLineDlg::b_EvalClick() {
  if (!MayStartRun()) return;
  view_.ClearResults();
  if (editor_.LineCount() == 0 || (editor_.LineCount() == 1 && editor_.Line(0).empty())) return;
  // The word is looked for anywhere in the first line and in any letter case, so "Program Test"
  // goes to the compiler. Other texts go to the interpreter below.
  if (UpperCase(editor_.Line(0)).find("PROGRAM") != std::string::npos) {
    CompileAndRun(false);
    return;
  }
  TCommandLine* cl = Interpreter();
  if (!cl) return;
  // Each run starts from a fresh state, as the same script run from a
  // button or in batch does.
  cl->Restart(GetWorld());
  std::vector<std::string>& lines = cl->GetLines();
  lines.clear();
  for (int i = 0; i < editor_.LineCount(); ++i) lines.push_back(editor_.Line(i));
  cl->Line.clear();
  // The script can remove the interpreter that runs it. The handle is taken beforehand because cl
  // itself cannot tell afterwards whether it still points to a live element.
  const int32_t self = cl->Handle();
  {
    gRunning = this;
    running_ = true;
    struct Done {
      TCommandLineDlg* dlg;
      ~Done() {
        dlg->running_ = false;
        if (gRunning == dlg) gRunning = nullptr;
      }
    } done{this};
    auto life = std::weak_ptr<int>(life_);
    cl->DoIt();
    if (life.expired()) return;
  }
  if (ElementByHandle(self) != cl) return;
  std::vector<std::string> results = cl->Results();
  // std::unique drops only equal neighbours, so the sort has to come first: b, a, b becomes a, b.
  // Without Enumerate the results keep their order and their repeats.
  if (Enumerate) {
    std::sort(results.begin(), results.end());
    results.erase(std::unique(results.begin(), results.end()), results.end());
  }
  for (const std::string& r : results) Log(r);
}

// Compiles with debugging whatever the first line says, unlike b_EvalClick(), which looks there
// for PROGRAM.
void TCommandLineDlg::DebugRun() {
  if (!MayStartRun()) return;
  view_.ClearResults();
  view_.ShowRunState(IZofEditorView::Lamp::Running, kRunningCaption);
  auto life = std::weak_ptr<int>(life_);
  CompileAndRun(true);
  if (!life.expired()) view_.ShowRunState(IZofEditorView::Lamp::Idle, kRunCaption);
}

void TCommandLineDlg::CompileAndRun(bool debug) {
  if (!MayStartRun()) return;
  Log("Compiling...");
  // The previous program goes first, because Program() finds its element by name and the new one
  // takes the same name.
  FreeProgram();
  editor_.ClearMarkers(EditorMarker::Error);
  std::vector<std::string> lines;
  for (int i = 0; i < editor_.LineCount(); ++i) lines.push_back(editor_.Line(i));
  TZofProgram* program = nullptr;
  try {
    Owned<TZofProgram> compiled = CompileZofProgram(lines, debug);
    compiled->SetName(kProgramName);
    TWorld* world = World();
    if (!world) throw Exception("Není svět, do jehož objektového modelu by program patřil");
    // The raw pointer is taken before release() hands ownership to the object model. The program
    // stays there after the run, so ToggleBreakpoint() can still ask it for its statements.
    program = compiled.get();
    world->GetObjectModel()->SetNextElement(compiled.release());
    // ToggleBreakpoint() compares this with the editor to learn whether the program's line numbers
    // still fit the text.
    compiledText_ = editor_.Text();
  } catch (const TCompilerError& e) {
    // A text that ends too early fails past its last line: the fault is
    // shown at the end of the text, on a line the gutter has.
    int line = e.ErrLine, pos = e.ErrPos;
    if (line >= editor_.LineCount()) {
      line = std::max(editor_.LineCount() - 1, 0);
      pos = static_cast<int>(Utf8ToU32(editor_.Line(line)).size()) + 1;
    }
    // The line as the gutter numbers it, from 1; the compiler counts from 0.
    Log(fmt::format("    [Error]...{} {} {}", e.what(), line + 1, pos));
    FreeProgram();
    // pos counts from 1 and the caret column from 0; the max keeps a pos of 0 from giving a
    // negative column.
    editor_.SetCaret({line, std::max(pos - 1, 0)});
    editor_.SetMarker(line, EditorMarker::Error, true);
    // Remembers where this code put the caret, so that CaretMoved() does not take that very move
    // as a reason to clear the error mark.
    markedAt_ = editor_.Caret();
    return;
  }
  Log("    [OK]...");
  Log("Running...");
  program->SetStartElement(GetWorld());
  // Null for a program compiled without debugging, which then runs with no breakpoints and no
  // pauses.
  auto* db = program->As<TDBZofProgram>();
  if (db) {
    db->SetDebugReceiver(receiver_.get());
    ApplyBreakpoints(*db);
    db->OnSuspend = [this] { Suspended(); };
  }
  // Taken before the run for the same reason as the interpreter's handle: the program element may
  // be gone when Run() returns.
  const int32_t handle = program->Handle();
  auto life = std::weak_ptr<int>(life_);
  gRunning = this;
  running_ = true;
  ZofRunOutcome outcome = ZofRunOutcome::Done;
  std::string failure;
  try {
    outcome = program->Run();
  } catch (const std::exception& e) {
    failure = e.what();
  }
  // From here on members are used, so a dialog destroyed during the run has to leave first. The
  // flags are then not its concern, as the destructor has already cleared gRunning.
  if (life.expired()) return;
  running_ = false;
  if (gRunning == this) gRunning = nullptr;
  // The callback captures this dialog, so it is taken out of a program that outlives the run. The
  // handle check comes before db is touched.
  if (TElement* p = ElementByHandle(handle); p == program && db) db->OnSuspend = nullptr;
  if (!failure.empty()) {
    Log("    [Error]...!");
    Log(failure);
  } else if (outcome == ZofRunOutcome::Stopped) {
    Log("    [Stopped]...");
  } else {
    Log("    [OK]...Done");
  }
}

void TCommandLineDlg::ApplyBreakpoints(TDBZofProgram& program) {
  // A breakpoint without a statement on its line moves to the next one.
  for (int line : editor_.MarkedLines(EditorMarker::Breakpoint)) {
    TZofBreakpoint* b = program.AddBreakpoint(line);
    // Cleared before the new mark is set, since both may be the same line and the other order
    // would erase it. A mark for which the program gives no breakpoint disappears, and two marks
    // that move to one line become one.
    editor_.SetMarker(line, EditorMarker::Breakpoint, false);
    if (b) editor_.SetMarker(b->LineNum, EditorMarker::Breakpoint, true);
  }
}

void TCommandLineDlg::ToggleBreakpoint(int line) {
  if (line < 0 || line >= editor_.LineCount()) return;
  const bool on = !editor_.HasMarker(line, EditorMarker::Breakpoint);
  // Only a program compiled from the text as it stands knows where its
  // statements are; after an edit the mark stays where it is put, and the
  // next debug run moves it to its statement.
  TDBZofProgram* db = Program() ? Program()->As<TDBZofProgram>() : nullptr;
  if (db && editor_.Text() != compiledText_) db = nullptr;
  if (!on) {
    editor_.SetMarker(line, EditorMarker::Breakpoint, false);
    // Counts down because removing an item shifts the ones behind it; going up would skip the next
    // one.
    if (db)
      for (int i = db->BreakpointCount() - 1; i >= 0; --i)
        if (db->GetBreakpointItem(i)->LineNum == line) db->RemoveBreakpoint(db->GetBreakpointItem(i));
    return;
  }
  int at = line;
  if (db) {
    // The program in hand knows its statements: the mark goes where it stops.
    TZofBreakpoint* b = db->AddBreakpoint(line);
    // The program offers no place to stop for this line, so no mark is set.
    if (!b) return;
    at = b->LineNum;
  }
  editor_.SetMarker(at, EditorMarker::Breakpoint, true);
}

void TCommandLineDlg::HandleDebug(TFenraMessage* msg) {
  if (msg->Message == ZofDebugCode::Error) {
    auto* e = msg->As<TErrorMessage>();
    if (!e) return;
    // Lines are counted from 0 inside and shown from 1; a negative LineNum means the error has no
    // line, and then the caret and marks stay as they are.
    Log(e->LineNum >= 0 ? fmt::format("    [Error]...{} {}", e->Text, e->LineNum + 1)
                        : fmt::format("    [Error]...{}", e->Text));
    if (e->LineNum >= 0) {
      editor_.SetCaret({e->LineNum, 0});
      editor_.SetMarker(e->LineNum, EditorMarker::Error, true);
      markedAt_ = editor_.Caret();
    }
  } else if (msg->Message == ZofDebugCode::Line) {
    // Only stored here. Suspended() marks this line when the program stops, and FillDebugPanes()
    // starts the call chain from it.
    if (auto* l = msg->As<TLineMessage>()) pausedLine_ = l->LineNum;
  }
}

// Holds the program at its stopping point until a command arrives, then passes that command on as
// a step kind or a break. The editor is read-only meanwhile, so the text keeps matching the lines
// being executed.
void TCommandLineDlg::Suspended() {
  TZofProgram* program = Program();
  auto* db = program ? program->As<TDBZofProgram>() : nullptr;
  if (!db) return;
  // The file may have been loaded read-only, so the earlier state is restored after the pause
  // instead of simply allowing edits.
  const bool wasReadOnly = editor_.ReadOnly();
  paused_ = true;
  // Must be reset before the loop, or the command that ended the previous pause would end this one
  // at once.
  resume_ = Resume::None;
  editor_.SetReadOnly(true);
  if (pausedLine_ >= 0) {
    editor_.SetCaret({pausedLine_, 0});
    editor_.SetMarker(pausedLine_, EditorMarker::Paused, true);
  }
  view_.ShowRunState(IZofEditorView::Lamp::Paused, kRunningCaption);
  UpdateStatus();
  FillDebugPanes();
  if (watch_) {
    TZofStack* stack = db->GetStack();
    watch_->SetActiveElement(stack->Count() > 2 ? stack->At(2).v.Element() : nullptr);
    watch_->EvaluateAll();
  }
  auto life = std::weak_ptr<int>(life_);
  while (!life.expired() && resume_ == Resume::None) {
    MessagePump().ProcessMessages();
    // Checked again before waiting: a command handled by ProcessMessages() would otherwise sit
    // unnoticed until some further event arrived.
    if (life.expired() || resume_ != Resume::None) break;
    view_.WaitForEvents();
  }
  // The dialog is gone, so only locals may be used; the program is told to break and no member is
  // restored.
  if (life.expired()) {
    db->SetBreakWork(true);
    return;
  }
  paused_ = false;
  editor_.ClearMarkers(EditorMarker::Paused);
  editor_.SetReadOnly(wasReadOnly);
  pausedLine_ = -1;
  view_.ShowDebugPanes({}, {});
  view_.ShowRunState(IZofEditorView::Lamp::Running, kRunningCaption);
  UpdateStatus();
  // Stop sets the break flag and returns without Resume(). Continue takes the default branch,
  // where StepKind::None cancels stepping.
  switch (resume_) {
    case Resume::Stop: db->SetBreakWork(true); return;
    case Resume::Step: db->StepNext(TDBZofProgram::StepKind::Over); break;
    case Resume::StepInto: db->StepNext(TDBZofProgram::StepKind::Into); break;
    default: db->StepNext(TDBZofProgram::StepKind::None); break;
  }
  db->Resume();
}

// Does not move the program itself: it leaves the answer that the loop in Suspended() waits for,
// and does nothing outside a pause. StepInto() and Continue() work the same way.
void TCommandLineDlg::Step() {
  if (paused_) resume_ = Resume::Step;
}
void TCommandLineDlg::StepInto() {
  if (paused_) resume_ = Resume::StepInto;
}
void TCommandLineDlg::Continue() {
  if (paused_) resume_ = Resume::Continue;
}

// Only requests the end. running_ stays set until the run has returned to the code that started
// it, so callers must not assume the program has stopped when this returns.
void TCommandLineDlg::StopRun() {
  if (!running_) return;
  if (paused_) resume_ = Resume::Stop;
  if (TZofProgram* p = Program(); p && p->Running()) p->SetBreakWork(true);
  if (TCommandLine* cl = Interpreter()) cl->SetBreakWork(true);
}

void TCommandLineDlg::FillDebugPanes() {
  TZofProgram* program = Program();
  if (!program) return;
  std::vector<IZofEditorView::PaneRow> vars, tree;
  TZofStack* stack = program->GetStack();
  for (int i = 0; i < stack->Count(); ++i) {
    const ZofSlot& slot = stack->At(i);
    // A slot that refers to another shows the value stored there, one step deep. A ref outside the
    // stack, such as a negative one, shows the slot's own value.
    const ZofValue& v = slot.ref >= 0 && slot.ref < stack->Count() ? stack->At(slot.ref).v : slot.v;
    vars.push_back({fmt::format("{} : {} = {}", stack->GetStackName(i), TypeName(v.type), ValueText(v))});
  }
  // The call chain, innermost first: each procedure at the line it stands
  // on now (the paused one, or where it called the next), then the program.
  vars.push_back({"Volání:"});
  auto where = [](int line) { return line >= 0 ? fmt::format(" : řádek {}", line + 1) : std::string(); };
  // Each call holds the line it was made from, so that line belongs to the row after it. Paused at
  // 30 in B, called at 20 from A, called at 10 from the program, the rows read B 31, A 21, PROGRAM
  // 11.
  int at = pausedLine_;
  auto* db = program->As<TDBZofProgram>();
  const std::vector<ZofCall> calls = db ? db->CallChain() : stack->Calls;
  for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
    vars.push_back({fmt::format("  {} {}{}", it->proc->IsFunction() ? "FUNCTION" : "PROCEDURE", it->proc->GetName(),
                                where(at)),
                    at});
    at = it->line;
  }
  vars.push_back({"  PROGRAM" + where(at), at});
  // The tree in its order: procedures with their variables, then blocks and
  // statements by line.
  struct Item {
    TElement* e;
    int depth;
  };
  // An explicit stack replaces recursion. A node is listed before its children, which are pushed
  // in reverse so that the first child is popped first.
  std::vector<Item> todo{{program, 0}};
  while (!todo.empty()) {
    // Copies the item, since pop_back() and the later push_back() calls would invalidate a
    // reference into the vector.
    auto [e, depth] = todo.back();
    todo.pop_back();
    auto* line = e->As<TZofLine>();
    // An element that is no TZofLine is left out together with its whole subtree.
    if (!line) continue;
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    if (e->Is<TZofProgram>()) {
      // The program's own slots are the variables pane's.
      tree.push_back({"PROGRAM", line->GetLineNum()});
    } else if (auto* proc = e->As<TZofProc>()) {
      // The heading: its parameters (by-reference ones first, as the frame
      // holds them, each name with its "+") and a function's result type;
      // the variables its body declares on a row of their own.
      std::string params, locals;
      // A function's result sits right behind the by-reference slots and is shown after the colon,
      // not among the parameters. With RefCount 1 and ParamCount 3, slots 0 and 2 are parameters,
      // 1 is the result and the rest are locals. For a procedure -1 matches no slot.
      const int result = proc->IsFunction() ? proc->RefCount : -1;
      for (int i = 0; i < proc->VarCount(); ++i) {
        if (i == result) continue;
        std::string& to = i < proc->ParamCount ? params : locals;
        if (!to.empty()) to += "; ";
        to += proc->GetVarName(i) + " : " + TypeName(proc->GetVarType(i));
      }
      tree.push_back({proc->IsFunction() ? fmt::format("{}FUNCTION {}({}) : {}", indent, e->GetName(), params,
                                                       TypeName(proc->GetVarType(result)))
                                         : fmt::format("{}PROCEDURE {}({})", indent, e->GetName(), params),
                      line->GetLineNum()});
      if (!locals.empty())
        tree.push_back({fmt::format("{}  Lokální proměnné: {}", indent, locals), line->GetLineNum()});
    } else {
      tree.push_back({fmt::format("{}{}: {}", indent, line->GetLineNum() + 1, NodeKind(*e)), line->GetLineNum()});
    }
    if (const TEntity* c = e->AsEntity())
      for (auto it = c->Children().rbegin(); it != c->Children().rend(); ++it) todo.push_back({*it, depth + 1});
  }
  view_.ShowDebugPanes(vars, tree);
}

// Creates the window on first use and points it at the third stack slot's element during a pause,
// otherwise at the world. Suspended() refreshes an existing window at each stop.
void TCommandLineDlg::Watch() {
  if (!watch_) watch_ = std::make_unique<TWatchForm>();
  TZofProgram* program = Program();
  TElement* active = GetWorld();
  if (program && paused_) {
    TZofStack* stack = program->GetStack();
    if (stack->Count() > 2) active = stack->At(2).v.Element();
  }
  watch_->SetActiveElement(active);
  watch_->Show();
  watch_->EvaluateAll();
}

// ---------------------------------------------------------------------------
// Files

bool TCommandLineDlg::New() {
  // The text of a running or paused program is what it runs on.
  if (paused_ || running_) return false;
  if (editor_.Modified()) {
    const MsgResult r = view_.Ask("Uložit změny?", true);
    if (r == MsgResult::Cancel) return false;
    // A save that failed or was cancelled counts as a cancel, so the text is not lost.
    if (r == MsgResult::Yes && !Save()) return false;
  }
  editor_.LoadText("");
  fileName_ = kNewDocument;
  editor_.SetModified(false);
  view_.SetCaption("New ZOF - Editor");
  view_.SetStatusPanel(1, "");
  view_.SetStatusPanel(3, "");
  UpdateStatus();
  return true;
}

// True means the caller may drop the text: it is unmodified, has been saved, or the user chose not
// to keep it.
bool TCommandLineDlg::AskToSave() {
  if (!editor_.Modified()) return true;
  const MsgResult r = view_.Ask("Text scriptu byl modifikován ... chcete jej uložit do souboru ?", true);
  if (r == MsgResult::Cancel) return false;
  if (r == MsgResult::Yes) return Save();
  return true;
}

bool TCommandLineDlg::Open() {
  // The state is tested before AskToSave(), so no question appears when the text may not be
  // replaced anyway.
  if (paused_ || running_ || !AskToSave()) return false;
  std::string path;
  if (!view_.ChooseOpenFile(openDir_.empty() ? GetProgramDir() : openDir_, path)) return false;
  if (!LoadFile(path)) return false;
  view_.SetCaption("ZOF: " + path);
  return true;
}

// Does not ask about unsaved changes; Open() does that before calling it. The checks all come
// before LoadText(), so a refused file leaves the current text and file name untouched.
bool TCommandLineDlg::LoadFile(const std::string& path, bool readOnly) {
  if (paused_ || running_) return false;
  std::string ext = std::filesystem::path(path).extension().string();
  ext = AsciiUpperCase(ext);
  if (ext != ".ZOF" && ext != ".TXT") {
    view_.ShowError("Neznámý typ souboru!");
    return false;
  }
  std::string bytes;
  if (!ReadRegularFile(path, bytes)) {
    view_.ShowError("Soubor " + path + " nelze přečíst.");
    return false;
  }
  if (LooksBinary(bytes)) {
    view_.ShowError("Soubor " + path + " není textový; do editoru se nenačte.");
    return false;
  }
  editor_.LoadText(Cp1250ToUtf8(bytes));
  fileName_ = path;
  openDir_ = Folder(path);
  editor_.SetModified(false);
  editor_.SetReadOnly(readOnly);
  view_.SetStatusPanel(1, "");
  view_.SetCaption(std::filesystem::path(path).filename().string() + " - Editor");
  UpdateStatus();
  return true;
}

bool TCommandLineDlg::Save() {
  std::string path;
  if (!view_.ChooseSaveFile(openDir_, std::filesystem::path(fileName_).filename().string(), path)) return false;
  try {
    // The conversion finishes or throws before ReplaceFileContents() is called, so a character
    // that code page 1250 lacks leaves the existing file as it was and the text still marked
    // modified.
    ReplaceFileContents(path, ToCp1250Checked(editor_.Text()));
  } catch (const std::exception& e) {
    view_.ShowError("Script se nepodařilo uložit do " + path + ": " + e.what());
    return false;
  }
  editor_.SetModified(false);
  if (!editor_.Option(EditorOption::UndoAfterSave)) editor_.ClearUndo();
  SaveHistory(path);
  view_.SetCaption("ZOF: " + path);
  openDir_ = Folder(path);
  fileName_ = path;
  UpdateStatus();
  return true;
}

void TCommandLineDlg::SaveHistory(const std::string& path) {
  // The oldest entry is at the front and makes room when the list is full. Only Save() adds
  // entries, and saving to the same path twice lists it twice.
  if (static_cast<int>(history_.size()) > kHistorySize - 1) history_.erase(history_.begin());
  history_.push_back(path);
}

bool TCommandLineDlg::CanClose() { return AskToSave(); }

void TCommandLineDlg::Close(const ZofEditorGeometry& geometry) {
  StopRun();
  // After StopRun() a run may still be on the call stack below this code, and freeing its program
  // would pull it away from under Run().
  if (!running_) FreeProgram();
  if (watch_) watch_.reset();
  if (optionsFile_.empty()) return;
  try {
    IniFile ini(optionsFile_);
    // Erasing first removes the numbered keys of an earlier, longer history. If it fails, the
    // exception skips the writes and the file is left alone.
    if (!ini.EraseSection(kFormFSection)) throw Exception("Soubor voleb " + optionsFile_ + " nelze přečíst");
    ini.WriteString(kFormSection, "Left", std::to_string(geometry.Left));
    ini.WriteString(kFormFSection, "Top", std::to_string(geometry.Top));
    ini.WriteString(kFormFSection, "Height", std::to_string(geometry.Height));
    ini.WriteString(kFormFSection, "Width", std::to_string(geometry.Width));
    ini.WriteString(kFormFSection, "OpenDir", openDir_);
    for (size_t i = 0; i < history_.size(); ++i) ini.WriteString(kFormFSection, std::to_string(i), history_[i]);
    ini.Save();
  } catch (const std::exception& e) {
    Report(e.what(), MsgKind::Warning);
  }
}

// ---------------------------------------------------------------------------
// Search

void TCommandLineDlg::Find(bool replaceMode) {
  if (!FindDialog) return;
  SyntaxSearchOptions options;
  // A selection becomes the search text and also limits the search to itself; without one the word
  // under the caret is offered.
  if (editor_.HasSelection()) {
    findText_ = editor_.SelectedText();
    options.SelectedOnly = true;
  } else {
    // The word at the caret.
    const std::u32string line = Utf8ToU32(editor_.Line(editor_.Caret().line));
    // The column is clamped because the caret may stand past the end of the line. In "x := abc1;"
    // with the caret at 6, a goes back to 5 and b on to 9, which gives "abc1".
    size_t a = std::min(static_cast<size_t>(editor_.Caret().column), line.size()), b = a;
    auto word = [](char32_t c) { return c == U'_' || (c >= U'0' && c <= U'9') || IsLetterChar(c); };
    while (a > 0 && word(line[a - 1])) --a;
    while (b < line.size() && word(line[b])) ++b;
    // With no word at the caret the previous search text stays.
    if (b > a) findText_ = U32ToUtf8(line.substr(a, b - a));
  }
  const int32_t result = FindDialog(findText_, replaceText_, replaceMode, options);
  if (result != 1 && result != kFindResultAll) return;
  options.Replace = replaceMode;
  options.ReplaceAll = replaceMode && result == kFindResultAll;
  searchOptions_ = options;
  RunSearch(false);
}

void TCommandLineDlg::FindNext() {
  if (findText_.empty()) return Find(false);
  RunSearch(true);
}

void TCommandLineDlg::RunSearch(bool again) {
  SyntaxSearchOptions o = searchOptions_;
  // Repeating has to go on from the caret: FromStart would return to the same first match each
  // time. Only the copy changes, so searchOptions_ keeps what the user chose.
  if (again) o.FromStart = o.SelectedOnly = false;
  bool found = false;
  try {
    if (o.Replace && o.ReplaceAll) {
      found = ReplaceAllInEditor(editor_, findText_, replaceText_, o) > 0;
    } else {
      found = SearchEditor(editor_, findText_, o);
      // ReplaceSelection() relies on SearchEditor() having left the match selected. Declining the
      // prompt still counts as found, so no "not found" message follows.
      if (found && o.Replace) {
        if (!o.Prompt || view_.Ask("Nahradit výskyt „" + findText_ + "“?", false) == MsgResult::Yes)
          editor_.ReplaceSelection(replaceText_, UndoKind::Replace);
      }
    }
  } catch (const std::exception& e) {
    view_.ShowError(e.what());
    return;
  }
  if (!found) view_.Inform("No further occurence of '" + findText_ + "' found.");
}

// ---------------------------------------------------------------------------
// Status

void TCommandLineDlg::ToggleOption(EditorOption option) { editor_.SetOption(option, !editor_.Option(option)); UpdateStatus(); }

void TCommandLineDlg::CaretMoved() {
  const TextPos p = editor_.Caret();
  view_.SetStatusPanel(0, fmt::format("{} : {}", p.line + 1, editor_.CaretColumn() + 1));
  // The control may tell of the move that put the caret on the mark later.
  if (p != markedAt_) editor_.ClearMarkers(EditorMarker::Error);
  // No caret position equals this value, so the mark survives one notice at the remembered spot
  // and the next one clears it.
  markedAt_ = {-1, -1};
}

std::string TCommandLineDlg::UndoHint() const {
  return editor_.CanUndo() ? "Undo " + std::string(UndoKindText(editor_.NextUndoKind())) : std::string();
}

std::string TCommandLineDlg::RedoHint() const {
  return editor_.CanRedo() ? "Redo " + std::string(UndoKindText(editor_.NextRedoKind())) : std::string();
}

void TCommandLineDlg::UpdateStatus() {
  const TextPos p = editor_.Caret();
  view_.SetStatusPanel(0, fmt::format("{} : {}", p.line + 1, editor_.CaretColumn() + 1));
  view_.SetStatusPanel(1, editor_.Modified() ? "Modified" : "");
  // Read-only outranks the insert mode, which has no effect while typing is refused.
  view_.SetStatusPanel(2, editor_.ReadOnly() ? "Read only"
                          : editor_.Option(EditorOption::InsertMode) ? "Insert"
                                                                     : "Overwrite");
}

}  // namespace sulka
