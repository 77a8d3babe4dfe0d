/*
 * Runs scripts line by line: RunLine answers a path or carries out an assignment, and ProcessFlow
 * decides whether a line runs and which one follows. DoIt takes the text in Line if there is one,
 * otherwise the lines of the script file, in one loop or, in SmartMode, one line per posted
 * message. WalkPath turns a path into an object, property name, value or variable, and may run
 * tools, nested scripts and expressions on the way. Such a run can free elements, even the
 * interpreter, so pointers are looked up again by handle afterwards. Compiled conditions and
 * expressions are reused until the variables or the class catalogue change.
 */
#include "core/commands/commandline.h"
#include "core/elements/classbuilder.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "core/elements/catalogue.h"
#include "core/base/exceptions.h"
#include "core/base/refusal.h"
#include "core/base/fileio.h"
#include "core/elements/message.h"
#include "core/base/numtext.h"
#include "core/walk/operator.h"
#include "core/base/paths.h"
#include "core/elements/propertytext.h"
#include "core/walk/scriptcompilers.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/tools/world.h"
#include "platform/ui.h"

namespace sulka {

namespace {

// The names stand in ordinal order, so a new one goes at the end: inserted in the middle it would
// shift the number of those behind it.
const EnumType& FlowTypeEnum() {
  static const EnumType t{"TFlowInfoType", {"fi_NULL", "fi_IF", "fi_FOR", "fi_While", "fi_Repeat"}};
  return t;
}
// fi_FOR_RUN and fi_FOR_Continue serve all three kinds of loop. fi_Shadow marks a block whose
// lines are skipped up to its end, whatever its kind.
const EnumType& FlowStatusEnum() {
  static const EnumType t{"TFlowInfoStatus",
                          {"fi_IF_RUN", "fi_IF_SKIP", "fi_ELSE_RUN", "fi_ELSE_SKIP", "fi_FOR_Break",
                           "fi_FOR_Continue", "fi_FOR_RUN", "fi_Shadow"}};
  return t;
}

// Only ASCII letters change, so the text keeps its length in bytes and an offset found in the
// upper-cased line also fits the original.
std::string Upper(std::string_view s) { return AsciiUpperCase(s); }

std::string Trim(std::string_view s) { return TrimSpaces(s); }

// Braces are not among the delimiters: an expression in braces is recognised only at the very
// start of a path.
bool IsPathDelimiter(char c) {
  return c == '"' || c == '\'' || c == '(' || c == ')' || c == ',' || c == '.' || c == ':';
}

// "T" in front of a class name unless it begins with T or t.
std::string WithT(const std::string& name) {
  // "StringElement" becomes "TStringElement", while a name such as "Technology" stays as it is
  // because it already begins with T. An empty name gives just "T".
  if (!name.empty() && (name[0] == 'T' || name[0] == 't')) return name;
  return "T" + name;
}

// 1-based character position of a byte offset.
size_t CharPos(std::string_view s, size_t byteOffset) {
  // For "řa(" the bracket is at byte 3, because ř takes two bytes; two characters precede it, so
  // the answer is 3. An offset past the end is cut to the end, which gives the position just after
  // the last character.
  return Utf8Length(s.substr(0, std::min(byteOffset, s.size()))) + 1;
}

// An element named by a decimal reference that must be alive.
TElement* ElementFromText(const std::string& text) {
  int32_t h = 0;
  // Zero stands for no element, so "0" is treated like a text that is not a number.
  if (!TryStrToInt(text, h) || h == 0) return nullptr;
  return ElementByHandle(h);
}

// The interpreters running on this thread, outermost first. Scripts nest
// (CALL, an interpreter called as a tool), and a script calling itself must
// end with an error, not with the stack.
thread_local std::vector<TCommandLine*> tRunning;
// The interpreter just starting is already counted when DoIt compares, so 64 may run inside one
// another and the 65th ends with an error.
constexpr size_t kMaxNesting = 64;

// The destructor pops the last entry without looking at it, so these objects must end in the
// reverse order of their creation, and a copy would pop twice. It does not touch the interpreter,
// which may be gone by then.
class Running {
 public:
  explicit Running(TCommandLine* cl) { tRunning.push_back(cl); }
  ~Running() { tRunning.pop_back(); }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
};

// Whether the holder is the element or holds it, directly or further up
// (envelopes stand for the container they were added to).
bool Holds(const TElement* holder, TElement* e) {
  // The search climbs from the element to its owners. The list of visited elements keeps it from
  // going round forever when owners form a circle, and from repeating shared ones.
  std::vector<TElement*> pending{e};
  std::vector<TElement*> seen;
  while (!pending.empty()) {
    TElement* x = pending.back();
    pending.pop_back();
    if (!x || std::find(seen.begin(), seen.end(), x) != seen.end()) continue;
    if (x == holder) return true;
    seen.push_back(x);
    if (auto* env = x->As<TEnvelopeEntity>()) pending.push_back(env->Target());
    for (int i = 0; i < x->GetOwnersCount(); ++i) pending.push_back(x->GetOwner(i));
  }
  return false;
}

// Other elements running on this thread (structured programs), innermost last.
thread_local std::vector<const TElement*> tRunningElements;

// Whether freeing the element (itself, or only its children) would free an
// interpreter that is running: the interpreter would go on in freed memory.
// The same for a running program, whose children are its statements.
bool HoldsRunningInterpreter(const TElement* e, bool childrenOnly) {
  for (TCommandLine* cl : tRunning) {
    if (cl == e) {
      if (!childrenOnly) return true;
      // Emptying an interpreter leaves the interpreter itself alive, so this entry is no obstacle;
      // the others in the list are still checked.
      continue;
    }
    if (Holds(e, cl)) return true;
  }
  for (const TElement* r : tRunningElements)
    if (r == e || Holds(e, const_cast<TElement*>(r))) return true;
  return false;
}

// Whether the element is the running world or holds it, however deep. The
// world is freed by the program at its end, never by a script: everything
// else still reaches it.
bool HoldsWorld(TElement* e) {
  TWorld* world = World();
  if (!world || !e) return false;
  if (e == world) return true;
  // This search goes down through the children, the opposite way to Holds. Elements that are not
  // entities are compared with the world but not descended into.
  std::vector<const TEntity*> pending;
  std::unordered_set<const TEntity*> seen;
  if (const TEntity* top = e->AsEntity()) pending.push_back(top);
  while (!pending.empty()) {
    const TEntity* x = pending.back();
    pending.pop_back();
    // An entity reached a second time is passed over, which ends the search in circular
    // structures.
    if (!seen.insert(x).second) continue;
    for (TElement* c : x->Children()) {
      if (c == world) return true;
      if (const TEntity* ce = c ? c->AsEntity() : nullptr) pending.push_back(ce);
    }
  }
  return false;
}

// Whether the element is a record of the process-wide class catalogue: the
// catalogue lives as long as the program, and so do its records.
bool IsCatalogueRecord(const TElement* e) {
  // Ownership decides, not the type alone: a TFenraClass that the catalogue does not own counts as
  // an ordinary element.
  const TFenraClasses* catalogue = ElementClasses();
  return catalogue && e && e->Is<TFenraClass>() && e->IsOwnedBy(catalogue);
}

// Whether the interpreter is still there after running something that may
// have freed it.
bool Alive(TCommandLine* cl, int32_t handle) { return ElementByHandle(handle) == cl; }

}  // namespace

ScriptRunScope::ScriptRunScope(const TElement* running) : element_(running) { tRunningElements.push_back(running); }

ScriptRunScope::~ScriptRunScope() {
  // The search starts at the innermost end, so when the same element runs inside itself the inner
  // scope removes its own, later entry and leaves the outer one.
  auto it = std::find(tRunningElements.rbegin(), tRunningElements.rend(), element_);
  // The base of a reverse iterator points one entry behind it; stepping once more before taking
  // the base gives the forward iterator of the entry found.
  if (it != tRunningElements.rend()) tRunningElements.erase(std::next(it).base());
}

bool ScriptMayFree(TElement* e) {
  return e && e != ElementClasses() && !IsCatalogueRecord(e) && !HoldsRunningInterpreter(e, false) &&
         !HoldsWorld(e);
}

// A running interpreter may be emptied, but not an element that holds one, since its children
// would take the interpreter with them.
bool ScriptMayEmpty(TEntity* e) {
  return e && e != ElementClasses() && !IsCatalogueRecord(e) && !HoldsRunningInterpreter(e, true);
}

SULKA_DEFINE_CLASS(TElementVar, "T_CommandLine") {}

SULKA_DEFINE_CLASS(TFlowInfo, "T_CommandLine") {
  b.Enum<&TFlowInfo::FlowType, &TFlowInfo::FlowType>("FlowType", FlowTypeEnum());
  b.Enum<&TFlowInfo::Status, &TFlowInfo::Status>("Status", FlowStatusEnum());
}

// The order of these lines fixes the index of each property in object files, after the inherited
// ones. Reading Vars or FlowInfos creates the list when there is none yet.
SULKA_DEFINE_CLASS(TCommandLine, "T_CommandLine") {
  b.String<&TCommandLine::Line, &TCommandLine::Line>("Line");
  // There is no getter, so the property can be set but not read, and nothing is stored for it.
  b.String<nullptr, &TCommandLine::SetNextLine>("NextLine").Never();
  b.String<&TCommandLine::GetActualDirectory, &TCommandLine::SetActualDirectory>("ActualDirectory");
  b.String<&TCommandLine::GetFileName, &TCommandLine::SetFileName>("FileName");
  b.Object<TOwnerEntity, &TCommandLine::GetVars>("Vars");
  b.Object<TOwnerEntity, &TCommandLine::GetFlowInfos>("FlowInfos");
  b.Object<TTypeElement, &TCommandLine::GetActualVar, &TCommandLine::SetActualVar>("ActualVar").Never();
  b.Object<TFlowInfo, &TCommandLine::GetLastFlowInfo>("LastFlowInfo");
  b.Boolean<&TCommandLine::ByDDE, &TCommandLine::ByDDE>("ByDDE");
  b.Boolean<&TCommandLine::SmartMode, &TCommandLine::SmartMode>("SmartMode");
}

// Later calls return at the flag, so several modules can ask for the registration without entering
// a class twice.
void RegisterCommandLineModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TCommandLine::StaticClass());
  RegisterElementClass(TFlowInfo::StaticClass());
  RegisterElementClass(TElementVar::StaticClass());
}

// Looking at this one entry is enough for the whole stack: a block opened while lines are being
// skipped is pushed as fi_Shadow, so the innermost entry carries the state of the outer ones.
// After CONTINUE a loop skips up to its END or UNTIL, which sets it running again.
bool TFlowInfo::IsSkipping() const {
  if (Status == TFlowInfoStatus::fi_Shadow) return true;
  if (IsLoop()) return Status == TFlowInfoStatus::fi_FOR_Continue;
  if (FlowType == TFlowInfoType::fi_IF)
    return Status == TFlowInfoStatus::fi_IF_SKIP || Status == TFlowInfoStatus::fi_ELSE_SKIP;
  return false;
}

// ---------------------------------------------------------------------------
// State

TCommandLine::TCommandLine() { active_ = World(); }

void TCommandLine::SetActualDirectory(const std::string& dir) {
  // DoIt joins directory and file name with nothing between them, so the closing delimiter has to
  // be part of the stored directory.
  std::string d = dir;
  actualDirectory_ = IncludeBackslash(d);
}

void TCommandLine::SetScriptFile(const std::string& path) {
  // An existing "/a/b/run.txt" is split into the directory "/a/b/" and the name "run.txt".
  // Anything else is kept whole as the file name, and the failure shows when DoIt tries to read
  // it. The error code form of the file test keeps file system errors from throwing.
  const std::string resolved = ResolvePath(path);
  const size_t slash = resolved.find_last_of('/');
  std::error_code ec;
  if (slash != std::string::npos && std::filesystem::is_regular_file(resolved, ec)) {
    SetActualDirectory(resolved.substr(0, slash + 1));
    SetFileName(resolved.substr(slash + 1));
  } else {
    SetFileName(path);
  }
}

// Forgetting the lines makes the next DoIt read the new file. Line has to be emptied too, because
// DoIt prefers a text in Line to the file.
void TCommandLine::SetFileName(const std::string& name) {
  fileName_ = name;
  Line.clear();
  lines_.clear();
}

TOwnerEntity* TCommandLine::GetVars() {
  if (TOwnerEntity* v = vars_.get()) return v;
  auto* v = new TOwnerEntity();
  v->SetName("VAR:");
  SetNextElement(v);
  vars_ = v;
  return v;
}

// The compiled trees go first, because they were compiled against the variables freed below. The
// file name and the lines already read stay.
void TCommandLine::Restart(TElement* active) {
  DropCompiled();
  actualVar_ = nullptr;
  if (TOwnerEntity* v = vars_.get()) v->FreeAll();
  if (TOwnerEntity* f = flowInfos_.get()) f->FreeAll();
  results_.clear();
  active_ = active;
}

TOwnerEntity* TCommandLine::GetFlowInfos() {
  if (TOwnerEntity* f = flowInfos_.get()) return f;
  auto* f = new TOwnerEntity();
  f->SetName("Flow_Infos");
  SetNextElement(f);
  flowInfos_ = f;
  return f;
}

TFlowInfo* TCommandLine::GetLastFlowInfo() const {
  TOwnerEntity* f = flowInfos_.get();
  if (!f || f->GetCount() == 0) return nullptr;
  // A script can put anything into the stack; only flow entries count.
  TElement* last = f->Children().back();
  return last ? last->As<TFlowInfo>() : nullptr;
}

// A missing input leaves the active element as it was, so a script run as a tool without input
// still has something to work on.
void TCommandLine::SetInput(TElement* e) {
  TTool::SetInput(e);
  if (e) active_ = e;
}

std::string TCommandLine::GetArgumentName(int index) {
  if (index == 0) return "FileName";
  if (index == 1) return "ActualDirectory";
  return {};
}

// The compiled trees are known here only by handle, so they have to be freed explicitly, and that
// before the base class begins its own part.
void TCommandLine::Destroying() {
  DropCompiled();
  lines_.clear();
  results_.clear();
  TTool::Destroying();
}

namespace {
// What a failed line tells: where in which script, and why.
std::string ScriptFailureText(const std::exception& ex, const std::string& file, int line, const std::string& text) {
  // A refusal speaks for itself and is passed on without the position in the script.
  if (dynamic_cast<const ERefusal*>(&ex)) return ex.what();
  return fmt::format("Soubor {}, řádek.č.{}:\r\n\"{}\"\r\r\nChyba: {}", file, line, text, ex.what());
}
}  // namespace

// With ByDDE the error becomes one more result line for the caller and keeps its number; otherwise
// it is shown, and the number is dropped.
void TCommandLine::ReportError(const std::string& text, int number) {
  if (ByDDE) results_.push_back(fmt::format("ERROR {}: {}", number, text));
  else Report(text);
}

// ---------------------------------------------------------------------------
// Running

void TCommandLine::DoIt() {
  // The errors of a whole run show once at its end, not one box per line
  // or per round of a loop.
  ReportScope reports;
  current_ = 0;
  const int32_t self = Handle();
  // The interpreter is entered in the list before anything runs, since the FREE and FREEALL
  // functions consult that list to refuse what would destroy it.
  Running running(this);
  // What the last run compiled was compiled against its own variables.
  DropCompiled();
  // Drops the compiled trees on every way out of DoIt, provided the handle still leads to this
  // interpreter. In SmartMode DoIt returns before the first line has run, so the trees are left
  // for RunNextLine to drop at the end.
  struct DropAtEnd {
    TCommandLine* cl;
    int32_t self;
    ~DropAtEnd() {
      if (ElementByHandle(self) == cl && !cl->SmartMode) cl->DropCompiled();
    }
  } dropAtEnd{this, self};
  try {
    if (tRunning.size() > kMaxNesting)
      throw Exception(fmt::format("Příliš mnoho vnořených skriptů (nejvýše {})", kMaxNesting));
    // A text in Line goes straight to RunLine without passing ProcessFlow, so IF, FOR and the
    // other flow words have no effect here.
    if (!Line.empty()) {
      RunLine(Line);
      return;
    }
    // Lines left from an earlier run are used again without reading the file; SetFileName clears
    // them when another script is wanted.
    if (lines_.empty() && !fileName_.empty()) {
      const std::string path = ResolvePath(actualDirectory_ + fileName_);
      std::string bytes;
      if (!ReadFileBytes(path, bytes)) {
        ReportError("Skriptový soubor " + actualDirectory_ + fileName_ + " nenalezen !", 1);
        return;
      }
      lines_ = SplitLines(Cp1250ToUtf8(bytes));
    }
    if (!lines_.empty()) RunLines();
  } catch (const std::exception& ex) {
    // This test must precede the report, which reads the file name, the line number and the line
    // from the interpreter.
    if (!Alive(this, self)) return;
    ReportError(ScriptFailureText(ex, fileName_, current_ + 1, Line), 2);
    current_ = 0;
    Line.clear();
  }
}

void TCommandLine::RunLines() {
  // SmartMode only posts the first step and returns to the caller. The busy state lasts until
  // RunNextLine finds no more lines.
  if (SmartMode) {
    SetBusy(true);
    current_ = 0;
    PostMessageTo(this, MessageCode::ScriptStep, this, nullptr);
    return;
  }
  // Blocks left open by a run that was broken off would otherwise make the first lines of this one
  // be skipped.
  if (TOwnerEntity* f = flowInfos_.get()) f->FreeAll();
  blockComment_ = false;
  // A line, or a handler run between lines, may free this interpreter (an
  // assignment to ElementToFree, a tool): then nothing of it may be touched.
  const int32_t self = Handle();
  // i is the line to run next and current_ the one running now, which the error texts name.
  // ProcessFlow moves i, also backwards for loops; a blank line does not get there, so i is moved
  // for it separately.
  int i = 0;
  while (i < static_cast<int>(lines_.size())) {
    current_ = i;
    Line = lines_[static_cast<size_t>(i)];
    // The length is given explicitly because the set contains a zero character, which would end an
    // ordinary C string.
    if (Line.find_first_not_of(std::string_view(" \0", 2)) == std::string::npos) {
      ++i;
    } else if (ProcessFlow(i)) {
      RunLine(Line);
      if (!Alive(this, self)) return;
    }
    // The flag is cleared as it is obeyed, so a run stopped by EXIT or a flow error does not stop
    // the next one as well.
    if (GetBreakWork()) {
      SetBreakWork(false);
      break;
    }
    MessagePump().ProcessMessages();
    if (!Alive(this, self)) return;
  }
  current_ = 0;
  Line.clear();
}

void TCommandLine::RunNextLine() {
  const int n = static_cast<int>(lines_.size());
  while (current_ < n && Trim(lines_[static_cast<size_t>(current_)]).empty()) ++current_;
  // The step posted after the last line arrives here, so the end is recognised one message later.
  // The script is rewound and its trees dropped before the end of the work is announced.
  if (current_ >= n) {
    current_ = 0;
    Line.clear();
    DropCompiled();
    SetBusy(false);
    PostMessageTo(this, MessageCode::WorkDone, nullptr, nullptr);
    return;
  }
  Line = lines_[static_cast<size_t>(current_)];
  const int32_t self = Handle();
  Running running(this);
  try {
    RunLine(Line);
  } catch (const std::exception& ex) {
    if (!Alive(this, self)) return;
    ReportError(ScriptFailureText(ex, fileName_, current_ + 1, Line), 2);
    // Ends the run after a failed line. With 5 lines current_ becomes 5 and then 6 below, and the
    // next step finds it past the end and finishes in the usual way.
    current_ = n;
  }
  if (!Alive(this, self)) return;
  ++current_;
  PostMessageTo(this, MessageCode::ScriptStep, this, nullptr);
}

// The base class sees the message first, and a step is run only if nobody has handled it yet.
void TCommandLine::HandleMessage(TFenraMessage*& msg, bool& handled) {
  TTool::HandleMessage(msg, handled);
  if (!handled && msg && msg->Message == MessageCode::ScriptStep) {
    handled = true;
    RunNextLine();
  }
}

// ---------------------------------------------------------------------------
// Flow

std::string TCommandLine::PositionText() const {
  // Counted from 1, as editors number their lines.
  return fmt::format("\r\n{} ř.č.{}\r\n{}", fileName_, current_ + 1, Line);
}

// Raising the break flag makes RunLines stop right after this line, so a block left open or half
// set up does no harm to the lines that follow.
void TCommandLine::FlowError(const std::string& text) {
  ReportError(text + PositionText(), 0);
  SetBreakWork(true);
}

// The new entry becomes the innermost block at once; its Status is left to the caller, who knows
// whether the block is being skipped.
TFlowInfo* TCommandLine::PushFlow(TFlowInfoType type) {
  auto* f = new TFlowInfo();
  f->FlowType = type;
  GetFlowInfos()->SetNextElement(f);
  return f;
}

void TCommandLine::PopFlow() {
  // If something other than a flow entry lies on top, nothing is removed.
  if (TFlowInfo* f = GetLastFlowInfo()) GetFlowInfos()->FreeElement(f);
}

namespace {

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// The words of the flow statements, found without copying the word.
enum class FlowWord : uint8_t { None, If, Else, For, While, Repeat, End, Until, Exit, Break, Continue };

FlowWord FlowKeyword(std::string_view w) {
  // The length picks the few words worth comparing, so ordinary lines are mostly dismissed without
  // a single comparison.
  switch (w.size()) {
    case 2:
      if (SameTextAscii(w, "IF")) return FlowWord::If;
      break;
    case 3:
      if (SameTextAscii(w, "FOR")) return FlowWord::For;
      if (SameTextAscii(w, "END")) return FlowWord::End;
      break;
    case 4:
      if (SameTextAscii(w, "ELSE")) return FlowWord::Else;
      if (SameTextAscii(w, "EXIT")) return FlowWord::Exit;
      break;
    case 5:
      if (SameTextAscii(w, "WHILE")) return FlowWord::While;
      if (SameTextAscii(w, "UNTIL")) return FlowWord::Until;
      if (SameTextAscii(w, "BREAK")) return FlowWord::Break;
      break;
    case 6:
      if (SameTextAscii(w, "REPEAT")) return FlowWord::Repeat;
      break;
    case 8:
      if (SameTextAscii(w, "CONTINUE")) return FlowWord::Continue;
      break;
    default: break;
  }
  return FlowWord::None;
}

// The first word of a line: after blanks, tabs and zero characters, up to
// the next one of those or a full stop. Answers where the word ends.
std::string FirstWord(std::string_view line, size_t& end) {
  size_t i = 0;
  while (i < line.size() && IsBlankChar(line[i])) ++i;
  size_t j = i;
  while (j < line.size() && !IsBlankChar(line[j]) && line[j] != '.') ++j;
  // The end is an offset in the given text, leading blanks included: for "  IF a" the word is "IF"
  // and the end is 4.
  end = j;
  return std::string(line.substr(i, j - i));
}

}  // namespace

bool TCommandLine::ProcessFlow(int& i) {
  // The answer says whether RunLine should carry out the line, which holds for an ordinary line
  // outside comments and skipped blocks. i moves on first, so a loop opened here remembers the
  // first line of its body, and END or UNTIL repeat the body by setting i back to it.
  ++i;
  const size_t comment = Line.find("//");
  if (comment != std::string::npos) {
    if (Trim(Line.substr(0, comment)).empty() && Line.find_first_not_of(" \t") == comment) return false;
    // The cut is made in Line itself, so RunLine and the error texts see the line without its
    // comment.
    Line = Line.substr(0, comment);
  }
  size_t wordEnd = 0;
  const std::string word = FirstWord(Line, wordEnd);
  if (word.empty() || word[0] == ';') return false;
  // A line beginning with an asterisk switches the block comment on or off. The one that switches
  // it on ends here; the one that switches it off goes on to the tests below.
  if (word[0] == '*') {
    blockComment_ = !blockComment_;
    if (blockComment_) return false;
  } else if (blockComment_) {
    return false;
  }
  const FlowWord kw = FlowKeyword(word);
  TFlowInfo* last = GetLastFlowInfo();
  // Flow words are handled even while lines are skipped, because each nested block must be pushed
  // and popped for the right END to close the outer one.
  const bool skipping = last && last->IsSkipping();
  if (kw == FlowWord::None) return !skipping;
  const std::string rest = Line.substr(wordEnd);

  if (kw == FlowWord::If) {
    // In "IF a=1 THEN" the search starts at 2 and finds THEN at 7, so the condition is the five
    // characters between them. What follows THEN on the same line is not looked at.
    const size_t then = Upper(Line).find("THEN", wordEnd);
    if (then == std::string::npos) {
      FlowError("Chyba Syntaxe, chybí THEN");
      return false;
    }
    TFlowInfo* f = PushFlow(TFlowInfoType::fi_IF);
    // The condition of an IF inside a skipped block is not evaluated, so it can neither fail nor
    // run anything.
    if (skipping) f->Status = TFlowInfoStatus::fi_Shadow;
    else f->Status = TestCondition(Line.substr(wordEnd, then - wordEnd)) ? TFlowInfoStatus::fi_IF_RUN
                                                                          : TFlowInfoStatus::fi_IF_SKIP;
    return false;
  }
  if (kw == FlowWord::Else) {
    if (!last || last->FlowType != TFlowInfoType::fi_IF) {
      FlowError("Chyba Syntaxe, chybí IF");
      return false;
    }
    // ELSE turns a running branch into a skipped one and the other way round. A second ELSE, or
    // one in a block that is skipped as a whole, ends as fi_Shadow, and everything up to END is
    // skipped.
    if (last->Status == TFlowInfoStatus::fi_IF_RUN) last->Status = TFlowInfoStatus::fi_ELSE_SKIP;
    else if (last->Status == TFlowInfoStatus::fi_IF_SKIP) last->Status = TFlowInfoStatus::fi_ELSE_RUN;
    else last->Status = TFlowInfoStatus::fi_Shadow;
    return false;
  }
  if (kw == FlowWord::For) {
    TFlowInfo* f = PushFlow(TFlowInfoType::fi_FOR);
    if (skipping) {
      f->Status = TFlowInfoStatus::fi_Shadow;
      return false;
    }
    StartFor(i, rest, f);
    return false;
  }
  if (kw == FlowWord::While) {
    TFlowInfo* f = PushFlow(TFlowInfoType::fi_While);
    if (skipping) {
      f->Status = TFlowInfoStatus::fi_Shadow;
      return false;
    }
    // The text is kept because END tests it again before each further round.
    f->Condition = rest;
    if (TestCondition(rest)) {
      f->Status = TFlowInfoStatus::fi_FOR_RUN;
      f->FirstLine = i;
    } else {
      // A condition false from the start leaves a shadow entry: the body is skipped, and END then
      // removes the entry without testing again.
      f->Status = TFlowInfoStatus::fi_Shadow;
    }
    return false;
  }
  if (kw == FlowWord::Repeat) {
    TFlowInfo* f = PushFlow(TFlowInfoType::fi_Repeat);
    if (skipping) f->Status = TFlowInfoStatus::fi_Shadow;
    else {
      f->Status = TFlowInfoStatus::fi_FOR_RUN;
      f->FirstLine = i;
    }
    return false;
  }
  if (kw == FlowWord::End) {
    if (!last) {
      FlowError("Chyba Syntaxe, chybí [IF,FOR,WHILE] ");
      return false;
    }
    if (last->Status == TFlowInfoStatus::fi_Shadow || last->FlowType == TFlowInfoType::fi_IF) {
      PopFlow();
    } else if (last->FlowType == TFlowInfoType::fi_FOR) {
      // CONTINUE may have left the loop skipping, so it is set running again before the next round
      // is decided.
      last->Status = TFlowInfoStatus::fi_FOR_RUN;
      ++last->Index;
      if (last->IsIn) {
        TEntity* c = last->Container.get();
        // The container is asked afresh each round, so children added by the body are visited too.
        // With three children the last index is 2, and when Index reaches 3 the loop ends.
        if (!c || c->GetLastIndex() < last->Index) PopFlow();
        else {
          if (TElementVar* v = last->Variable.get()) v->SetAsPointer(c->GetElement(last->Index));
          i = last->FirstLine;
        }
      } else {
        TElement* e = last->OutElement.get();
        // The OUT form walks the owners of the element in the same way, asking for their count
        // each round.
        if (e && e->GetOwnersCount() > last->Index) {
          if (TElementVar* v = last->Variable.get()) v->SetAsPointer(e->GetOwner(last->Index));
          i = last->FirstLine;
        } else {
          PopFlow();
        }
      }
    } else if (last->FlowType == TFlowInfoType::fi_While) {
      last->Status = TFlowInfoStatus::fi_FOR_RUN;
      if (TestCondition(last->Condition)) i = last->FirstLine;
      else PopFlow();
    }
    return false;
  }
  if (kw == FlowWord::Until) {
    if (!last || last->FlowType != TFlowInfoType::fi_Repeat) {
      FlowError("Chyba Syntaxe, chybí REPEAT ");
      return false;
    }
    if (last->Status == TFlowInfoStatus::fi_Shadow) {
      PopFlow();
      return false;
    }
    // CONTINUE in a REPEAT block skips to this line, so the state is reset before the condition
    // decides. A true condition ends the loop, unlike WHILE, where it keeps it going.
    last->Status = TFlowInfoStatus::fi_FOR_RUN;
    if (TestCondition(rest)) PopFlow();
    else i = last->FirstLine;
    return false;
  }
  if (kw == FlowWord::Exit) {
    if (!last || !last->IsSkipping()) SetBreakWork(true);
    return false;
  }
  if (kw == FlowWord::Break || kw == FlowWord::Continue) {
    if (!last) {
      FlowError("Chyba Syntaxe, chybí [FOR,WHILE,REPEAT] ");
      return false;
    }
    if (last->IsSkipping()) return false;
    TOwnerEntity* stack = GetFlowInfos();
    bool found = false;
    // The search goes outwards to the nearest loop. IF blocks passed on the way become shadows, so
    // the rest of them, an ELSE branch included, is skipped and each END removes its own entry.
    // BREAK makes the loop a shadow too, which its END or UNTIL simply pops.
    for (int k = stack->GetCount() - 1; k >= 0; --k) {
      TElement* e = stack->GetElement(k);
      auto* f = e ? e->As<TFlowInfo>() : nullptr;
      if (!f) continue;
      if (f->IsLoop()) {
        f->Status = kw == FlowWord::Break ? TFlowInfoStatus::fi_Shadow : TFlowInfoStatus::fi_FOR_Continue;
        found = true;
        break;
      }
      f->Status = TFlowInfoStatus::fi_Shadow;
    }
    if (!found) FlowError("Chyba Syntaxe, chybí [FOR,WHILE,REPEAT] ");
    return false;
  }
  return !skipping;
}

bool TCommandLine::StartFor(int i, std::string_view rest, TFlowInfo* flow) {
  // Evaluating the path below may free the entry, so it is held through a reference that can be
  // asked again.
  const ElementRef<TFlowInfo> entry = flow;
  // The variable name: up to a blank, "." or "=".
  size_t p = 0;
  while (p < rest.size() && IsBlankChar(rest[p])) ++p;
  size_t q = p;
  while (q < rest.size() && !IsBlankChar(rest[q]) && rest[q] != '.' && rest[q] != '=') ++q;
  // From " x IN a.b" come the name "x", the direction "IN" and the path "a.b". A name followed at
  // once by a full stop or an equals sign leaves an empty direction and fails.
  const std::string name(rest.substr(p, q - p));
  if (name.empty()) {
    FlowError("Cyklus FOR, chybí proměnná");
    return false;
  }
  size_t wordEnd = 0;
  const std::string dir = Upper(FirstWord(rest.substr(q), wordEnd));
  if (dir != "IN" && dir != "OUT") {
    FlowError("Cyklus FOR, chybí IN|OUT");
    return false;
  }
  flow->IsIn = dir == "IN";
  // wordEnd was counted from q, where the search for the direction began, so both are added to
  // reach the path.
  const std::string path = Trim(rest.substr(q + wordEnd));
  TPropertyInfo rec;
  WalkPath(path, rec);
  // A path that ends in a property name, a value or a variable must give the number of a living
  // element; a path that ends at an object is taken as that object.
  TElement* target = !rec.Text.empty() || rec.IsValue || rec.IsVar ? ElementFromText(ValueText(rec)) : rec.Object;
  // The path may have run something that emptied the flow stack.
  TFlowInfo* f = entry.get();
  if (!f) return false;
  if (f->IsIn) {
    TEntity* c = target ? target->AsEntity() : nullptr;
    // The script goes on after this report: without a container the loop becomes a shadow further
    // down and its body is skipped.
    if (!c) ReportError("Cyklus FOR,\"" + path + "\" není entita " + PositionText(), 0);
    f->Container = c;
  } else {
    if (!target) ReportError("Cyklus FOR,\"" + path + "\" not Assigned " + PositionText(), 0);
    f->OutElement = target;
  }
  // A loop may use an existing variable if it can hold an element. One of another type is refused
  // and the body skipped, not overwritten.
  TTypeElement* existing = FindVar(name);
  TElementVar* var = existing ? existing->As<TElementVar>() : nullptr;
  if (existing && !var) {
    ReportError("Cyklus FOR, redeklarace proměnné \"" + name + "\" jiného typu [" + existing->GetTypeAsString() +
                    "] " + PositionText(),
                0);
    f->Status = TFlowInfoStatus::fi_Shadow;
    return false;
  }
  if (!var) {
    var = new TElementVar();
    var->SetName(Upper(name));
    var->aClassName = "TElement";
    GetVars()->SetNextElement(var);
    actualVar_ = var;
  }
  f->Variable = var;
  f->Index = 0;
  if (f->IsIn) {
    TEntity* c = f->Container.get();
    // An empty container is no error: the body is skipped, and END finds a shadow to remove.
    if (!c || c->GetCount() == 0) {
      f->Status = TFlowInfoStatus::fi_Shadow;
      return true;
    }
    var->SetAsPointer(c->GetElement(0));
  } else {
    TElement* e = f->OutElement.get();
    if (!e || e->GetOwnersCount() == 0) {
      f->Status = TFlowInfoStatus::fi_Shadow;
      return true;
    }
    var->SetAsPointer(e->GetOwner(0));
  }
  f->Status = TFlowInfoStatus::fi_FOR_RUN;
  // i already points behind the FOR line, so the body starts here and END returns to this line.
  f->FirstLine = i;
  return true;
}

namespace {

// Compiles the text with the variables known to the compiler and hands back
// the compiled tree; the compiler goes when it is done.
Owned<TElement> Compile(Owned<TTool> creator, const std::string& text, TEntity* vars) {
  try {
    // The variables are handed over before the text is compiled, so that names in it can be
    // resolved to them.
    SetObjectPropByName(creator.get(), "Vars", vars);
    creator->SetPropertyText("Command", text);
    creator->DoIt();
  } catch (...) {
    DropCompilerOutput(creator.get());
    throw;
  }
  // The tree is taken over before the compiler is destroyed on return.
  return TakeOwnership(creator->GetOutput());
}

}  // namespace

void TCommandLine::DropCompiled() {
  // The handles are collected and the lists emptied before anything is freed, so code that runs
  // during the freeing finds no half-dropped state. A tree that is already gone is passed over.
  std::vector<int32_t> trees;
  for (const auto& [text, h] : conditions_) trees.push_back(h);
  for (const auto& [text, h] : expressions_) trees.push_back(h);
  conditions_.clear();
  expressions_.clear();
  compiledVars_.clear();
  // A tree in use at this moment is in neither list; the new number makes PutBackCompiled free it
  // instead of keeping it.
  ++compiledEpoch_;
  for (int32_t h : trees)
    if (TElement* tree = ElementByHandle(h)) tree->Free();
}

void TCommandLine::CheckCompiled() {
  // The variables a text is compiled against: the list and its members.
  TOwnerEntity* vars = vars_.get();
  // compiledVars_ holds the handle of the variable list followed by those of its members, so two
  // variables make three entries. The length is compared first, which keeps the loop below within
  // bounds.
  bool same = compiledCatalogue_ == CatalogueVersion() && !compiledVars_.empty() &&
              compiledVars_[0] == HandleOf(vars) &&
              compiledVars_.size() == 1 + (vars ? vars->Children().size() : 0);
  if (same && vars) {
    const auto& children = vars->Children();
    for (size_t i = 0; same && i < children.size(); ++i) same = compiledVars_[i + 1] == HandleOf(children[i]);
  }
  if (same) return;
  if (!conditions_.empty() || !expressions_.empty()) DropCompiled();
  // The number grows even when no tree is kept, because one may be out for evaluation and would
  // otherwise come back as if still valid.
  ++compiledEpoch_;
  compiledCatalogue_ = CatalogueVersion();
  compiledVars_.clear();
  compiledVars_.push_back(HandleOf(vars));
  if (vars)
    for (TElement* v : vars->Children()) compiledVars_.push_back(HandleOf(v));
}

TOperator* TCommandLine::TakeCompiled(bool condition, const std::string& text, uint64_t& epoch) {
  // The list has to exist before the variables are recorded; created later, during compiling, it
  // would make the record differ at once.
  GetVars();
  CheckCompiled();
  epoch = compiledEpoch_;
  auto& trees = condition ? conditions_ : expressions_;
  if (auto it = trees.find(text); it != trees.end()) {
    TElement* tree = ElementByHandle(it->second);
    // The tree leaves the list while in use. An evaluation that reaches the same text again then
    // compiles a tree of its own and does not disturb the one running. The caller must put the
    // tree back or free it.
    trees.erase(it);
    if (auto* op = tree ? tree->As<TOperator>() : nullptr) return op;
  }
  Owned<TElement> tree =
      Compile(condition ? ScriptCompilers().NewConditionCompiler() : ScriptCompilers().NewExpressionCompiler(), text,
              GetVars());
  TOperator* op = nullptr;
  if (tree) op = condition ? tree->As<TCondition>() : tree->As<TOperator>();
  // Ownership passes to the caller only for a tree of the expected type; any other result is
  // destroyed on leaving.
  if (op) tree.release();
  return op;
}

void TCommandLine::PutBackCompiled(bool condition, const std::string& text, TOperator* tree, uint64_t epoch) {
  CheckCompiled();
  auto& trees = condition ? conditions_ : expressions_;
  // Texts made up as the script runs must not pile up.
  if (epoch != compiledEpoch_ || trees.size() >= 256 || trees.contains(text)) {
    tree->Free();
    return;
  }
  trees.emplace(text, HandleOf(tree));
}

TElement* TCommandLine::ActiveToEvaluate(const char* what) const {
  // An active element that was freed is an error, while one that is simply not set is passed on as
  // null.
  if (active_.Freed())
    throw Exception(fmt::format("Aktivní element byl uvolněn, {} nelze vyhodnotit (nastavte ACTIVEELEMENT znovu)", what));
  return active_.get();
}

bool TCommandLine::TestCondition(const std::string& text) {
  TElement* active = ActiveToEvaluate("podmínku");
  uint64_t epoch = 0;
  // The cast holds because the list of conditions receives only trees that were checked to be
  // TCondition when compiled.
  auto* cond = static_cast<TCondition*>(TakeCompiled(true, text, epoch));
  if (!cond) return false;
  const int32_t self = Handle();
  bool result = false;
  try {
    // Variable 0 stands for the active element. It is set before each evaluation, since a reused
    // tree still carries the one from last time.
    cond->SetVariable(0, active);
    result = cond->Evaluate();
  } catch (...) {
    // After a failure the tree may be in any state, so it is freed and not kept for the next use.
    cond->Free();
    throw;
  }
  // What the condition read may have freed this interpreter.
  if (ElementByHandle(self) == this) PutBackCompiled(true, text, cond, epoch);
  else cond->Free();
  return result;
}

std::string TCommandLine::EvaluateExpression(const std::string& text) {
  TElement* active = ActiveToEvaluate("výraz");
  uint64_t epoch = 0;
  TOperator* op = TakeCompiled(false, text, epoch);
  if (!op) return "0";
  const int32_t self = Handle();
  // "0" is the answer when there is no output or the output is not a typed value. The text is
  // copied out before the value is released.
  std::string value = "0";
  op->SetVariable(0, active);
  op->DoIt();
  if (TElement* out = op->GetOutput()) {
    if (auto* v = out->As<TTypeElement>()) value = v->GetAsString();
    op->ReleaseValue();
  }
  if (ElementByHandle(self) == this) PutBackCompiled(false, text, op, epoch);
  else op->Free();
  return value;
}

// ---------------------------------------------------------------------------
// Variables

TTypeElement* TCommandLine::FindVar(std::string_view name) const {
  TOwnerEntity* v = vars_.get();
  // Looking for a variable does not create the list, so asking for a name leaves a script without
  // variables as it was.
  if (!v || name.empty()) return nullptr;
  TElement* e = v->FindElementByName(name);
  return e ? e->As<TTypeElement>() : nullptr;
}

void TCommandLine::DeclareVar(const std::string& name, std::string type) {
  // The type ends at the first semicolon, so "Integer; count" declares an INTEGER.
  const size_t semi = type.find(';');
  if (semi != std::string::npos) type.resize(semi);
  type = Upper(Trim(type));
  if (type.empty()) throw Exception("Chybná definice proměnné");
  const ElementClass* cls = nullptr;
  if (type == "BOOLEAN") cls = &TBooleanElement::StaticClass();
  else if (type == "CHAR") cls = &TCharElement::StaticClass();
  else if (type == "FLOAT") cls = &TFloatElement::StaticClass();
  else if (type == "STRING") cls = &TStringElement::StaticClass();
  else if (type == "INTEGER") cls = &TIntegerElement::StaticClass();
  else if (type[0] == 'T' && FindElementClass(type)) cls = &TElementVar::StaticClass();
  if (!cls) throw Exception("Chybná definice proměnné- Neznámý typ: " + type);
  // Declaring a variable again with the same kind of type selects the existing one and keeps its
  // value, so a declaration inside a loop does no harm.
  if (TTypeElement* existing = FindVar(name)) {
    if (&existing->ClassType() != cls) throw Exception("Chybná definice proměnné redeklarace jiného typu: " + type);
    actualVar_ = existing;
    return;
  }
  auto* var = static_cast<TTypeElement*>(cls->Create());
  var->SetName(Upper(name));
  // The name comes from the class record because type was upper-cased above.
  if (auto* ev = var->As<TElementVar>()) ev->aClassName = FindElementClass(type)->Name;
  GetVars()->SetNextElement(var);
  actualVar_ = var;
}

// ---------------------------------------------------------------------------
// Paths

void TCommandLine::WalkPath(std::string_view path, TPropertyInfo& rec) {
  // The result comes in several forms: Object with a name still to be read in Text, Object alone,
  // a finished value in Text with IsValue, or a variable with IsVar. IsList is added when ELEMENT
  // occurs: "World.Element.Name" gives the world, the text "Name" and IsList, meaning the Name of
  // each child.
  rec.Clear();
  const std::string trimmed = Trim(path);
  std::string_view p = trimmed;
  if (!p.empty() && p[0] == '{') {
    const size_t close = p.find('}');
    // In "{a+1}" the closing brace is at 4, so three characters from position 1 give "a+1".
    // Without a closing brace the rest of the path is taken.
    const std::string expr(p.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    rec.Object = active_.get();
    rec.IsValue = true;
    rec.Text = EvaluateExpression(expr);
    return;
  }
  TElement* obj = active_.get();
  // The container obj was found in by its name, while obj is that child.
  TEntity* holder = nullptr;
  size_t pos = 0;
  // Stays true until a segment has been resolved: variables and words such as WORLD count only at
  // the start of a path, so later segments can bear the same names.
  bool first = true;
  for (;;) {
    size_t i = pos;
    while (i < p.size() && !IsPathDelimiter(p[i])) ++i;
    const std::string token = Trim(p.substr(pos, i - pos));
    const char d = i < p.size() ? p[i] : '\0';
    if (d == '"' || d == '\'') {
      const size_t close = p.find(d, i + 1);
      std::string lit(p.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
      rec.Object = obj;
      rec.IsValue = true;
      // Double quotes keep the blanks inside them, apostrophes trim them.
      rec.Text = d == '\'' ? Trim(lit) : lit;
      return;
    }
    if (d == ':') {
      // A colon after the first name declares a variable: "x:Integer" creates x, or finds it, and
      // answers with it, so a value can be assigned on the same line.
      if (first) {
        DeclareVar(token, std::string(p.substr(i + 1)));
        rec.Object = nullptr;
        rec.IsVar = true;
        rec.Var = actualVar_.get();
        return;
      }
      pos = i + 1;  // a stray delimiter
      continue;
    }
    if (d == '(') {
      // Arguments up to the first ")", split at ",", "(" and ")"; quotes
      // protect nothing.
      std::vector<std::string> args;
      // The arguments are passed on as raw text and evaluated later where needed. Empty ones are
      // dropped, so "(,b)" has b as its first argument.
      size_t j = i + 1, start = j;
      for (; j < p.size() && p[j] != ')'; ++j) {
        if (p[j] == ',' || p[j] == '(') {
          std::string a = Trim(p.substr(start, j - start));
          if (!a.empty()) args.push_back(a);
          start = j + 1;
        }
      }
      if (j >= p.size())
        throw Exception(fmt::format("Syntaktická chyba - na pozici {} očekávám  \")\"", CharPos(p, j)));
      std::string a = Trim(p.substr(start, j - start));
      if (!a.empty()) args.push_back(a);
      size_t after = j + 1;
      while (after < p.size() && p[after] == ' ') ++after;
      if (after < p.size() && p[after] != '.')
        throw Exception(fmt::format("Syntaktická chyba - na pozici {} očekávám \".\" nebo nic", CharPos(p, j)));
      obj = CallFunction(token, i, args, obj, holder, rec);
      holder = nullptr;
      first = false;
      // With nothing behind the bracket the text and IsValue stay as the call set them, which is
      // how the result of a tool reaches the caller. When the path goes on, both are cleared.
      if (after >= p.size()) {
        rec.Object = obj;
        return;
      }
      pos = after + 1;
      if (!obj) {
        rec.Object = nullptr;
        rec.Text.clear();
        rec.IsValue = false;
        return;
      }
      rec.Text.clear();
      rec.IsValue = false;
      continue;
    }
    if (d == ',' || d == ')') {
      if (!token.empty()) {
        // A name before a stray delimiter is still a segment; treat it as the end.
        rec.Object = obj;
        rec.Text = token;
        return;
      }
      pos = i + 1;
      continue;
    }
    const std::string up = Upper(token);
    if (d == '.') {
      TEntity* const holding = holder;
      // The container is forgotten with each segment, and only a child found by name sets it
      // again; ELEMENT keeps it because obj does not change there.
      holder = nullptr;
      if (first && up == "WORLD") obj = World();
      else if (first && up == "ACTIVEELEMENT") obj = active_.get();
      else if (first && up == "SELF") obj = this;
      else if (first && FindVar(token)) {
        TTypeElement* v = FindVar(token);
        actualVar_ = v;
        // A variable that points to an element stands for that element in the rest of the path;
        // one of another type stands for itself.
        obj = v->Is<TElementVar>() ? v->GetAsPointer() : v;
      } else if (up == "ELEMENT") {
        rec.IsList = true;
        holder = holding;
      } else if (!obj) {
        rec.Object = nullptr;
        return;
      } else {
        const PropInfo* prop = obj->ClassType().FindProp(token);
        if (prop && prop->Kind == tkClass && prop->CanRead()) {
          // A list read outside its items (a list control with nothing
          // selected) is the script's error; other failures read nil.
          try {
            obj = prop->GetObj ? prop->GetObj(*obj) : nullptr;
          } catch (const EListError&) {
            throw;
          } catch (...) {
            obj = nullptr;
          }
        } else {
          TElement* next = nullptr;
          const std::string text = prop ? obj->GetPropertyText(token) : std::string();
          int32_t h = 0;
          // A property of another kind may still lead on when its text is the number of an
          // element. Otherwise the name is looked up among the children, and the container is
          // remembered so that FREE can remove the child from it.
          if (!text.empty() && TryStrToInt(text, h) && h != 0) {
            next = ElementByHandle(h);
            if (!next) throw Exception("Nemohu nalézt element " + token);
          } else if (TEntity* ent = obj->AsEntity()) {
            next = ent->FindElementByName(token);
            holder = ent;
          }
          if (!next) throw Exception("Nemohu nalézt element " + token);
          obj = next;
        }
      }
      first = false;
      pos = i + 1;
      if (!obj) {
        rec.Object = nullptr;
        return;
      }
      continue;
    }
    // The last segment.
    if (first && up == "WORLD") {
      rec.Object = World();
      return;
    }
    if (first && up == "ACTIVEELEMENT") {
      rec.Object = active_.get();
      return;
    }
    if (first) {
      if (TTypeElement* v = FindVar(token)) {
        actualVar_ = v;
        rec.IsVar = true;
        rec.Var = v;
        rec.Object = v;
        return;
      }
    }
    // The last name is left unresolved, because only the caller knows whether it is to be read or
    // assigned.
    rec.Object = obj;
    rec.Text = token;
    return;
  }
}

TElement* TCommandLine::CallFunction(const std::string& name, size_t parenPos, const std::vector<std::string>& args,
                                     TElement* current, TEntity* holder, TPropertyInfo& rec) {
  const std::string fn = Upper(name);
  const std::string a1 = args.empty() ? std::string() : args[0];
  // A missing second argument repeats the first, so Create(StringElement) makes a TStringElement
  // named "StringElement".
  const std::string a2 = args.size() > 1 ? args[1] : a1;
  const std::string where = fmt::format("Objekt na pozici {} ", parenPos + 1);
  // What a function runs (a tool, a script, the destruction of children) may
  // free the element it ran on: what it answers is looked up again.
  const int32_t currentHandle = HandleOf(current);
  auto currentAgain = [currentHandle] { return ElementByHandle(currentHandle); };
  auto needEntity = [&]() -> TEntity* {
    TEntity* e = current ? current->AsEntity() : nullptr;
    if (!e) throw Exception(where + "není Entita");
    return e;
  };
  if (fn == "CLOSE") {
    // The message is posted, not handled at once, so the interpreter can finish the current line
    // first.
    PostMessageTo(this, MessageCode::Close, nullptr, nullptr);
    return currentAgain();
  }
  if (fn == "FREE") {
    if (current) {
      // The class catalogue lives as long as the program; a running
      // interpreter (this one, or one that called it) must outlive its line.
      if (current == ElementClasses() || IsCatalogueRecord(current) || IsCatalogueRecord(holder) ||
          HoldsRunningInterpreter(current, false) || HoldsWorld(current))
        throw Exception(where + "nelze uvolnit");
      // An element that keeps no list of its containers cannot unlink itself
      // from the one it was found in: that one lets it go first.
      if (holder && holder != current && !current->IsOwnedBy(holder))
        for (int k = holder->IndexOf(current); k >= 0; k = holder->IndexOf(current)) holder->DeleteElement(k);
      // The same for the containers a FOR loop is walking (the loop variable
      // reached it without a holder); the loop goes on with the next child.
      if (current->GetOwnersCount() == 0)
        for (TElement* fe : GetFlowInfos()->Children()) {
          auto* f = fe ? fe->As<TFlowInfo>() : nullptr;
          TEntity* c = f && f->FlowType == TFlowInfoType::fi_FOR && f->IsIn ? f->Container.get() : nullptr;
          if (!c || c == current) continue;
          for (int k = c->IndexOf(current); k >= 0; k = c->IndexOf(current)) {
            c->DeleteElement(k);
            // Removing a child at or before the current index moves the following ones down by
            // one. If Index is 2 and child 2 goes, Index becomes 1, and END raises it to 2, where
            // the next child now is.
            if (k <= f->Index) --f->Index;
          }
        }
      current->Free();
    }
    // The path ends here without an object, even if more segments follow.
    return nullptr;
  }
  if (fn == "FREEALL") {
    TEntity* e = needEntity();
    if (e == ElementClasses() || IsCatalogueRecord(e) || HoldsRunningInterpreter(e, true))
      throw Exception(where + "nelze vyprázdnit");
    e->FreeAll();
    return currentAgain();
  }
  if (fn == "DOIT") {
    auto* tool = current ? current->As<TTool>() : nullptr;
    if (!tool) throw Exception(where + "není Tool");
    tool->SetNoProgress(GetNoProgress());
    tool->RunMarkingChanges();
    return currentAgain();
  }
  if (fn == "FINDELEMENTBYNAME") return needEntity()->FindElementByName(a1);
  if (fn == "FINDELEMENTBYCLASS") {
    TEntity* e = needEntity();
    return e->FindElementByClass(GetElementClass(WithT(a1)));
  }
  if (fn == "CREATE") {
    TElement* e = GetElementClass(WithT(a1)).Create();
    // An abstract class gives no element. A created one belongs to nobody yet; the script has to
    // place it somewhere.
    if (e) e->SetName(a2);
    return e;
  }
  if (fn == "CREATEELEMENT") {
    TEntity* e = needEntity();
    const ElementClass& cls = GetElementClass(WithT(a1));
    e->NewElement(cls.Name, a2);
    return currentAgain();
  }
  if (fn == "CREATETOOL") {
    auto* tech = current ? current->As<TTechnology>() : nullptr;
    if (!tech) throw Exception(where + "není Technology");
    const ElementClass& cls = GetElementClass(WithT(a1));
    tech->NewTool(cls.Name, a2);
    return currentAgain();
  }
  if (fn == "CALL") {
    // The called script starts with the same active element but has its own variables, and a
    // change of its active element does not come back. Its errors are reported inside its own
    // DoIt, so they do not end the line that called it.
    OwnedUnlessFreed<TCommandLine> sub(new TCommandLine());
    sub->active_ = active_.get();
    sub->SetFileName(ExpandPath(a1));
    sub->DoIt();
    return currentAgain();
  }
  return CallTool(name, args, current, rec);
}

TElement* TCommandLine::CallTool(const std::string& name, const std::vector<std::string>& args, TElement* current,
                                 TPropertyInfo& rec) {
  const ElementClass* cls = FindElementClass(WithT(name));
  if (!cls) throw Exception("chybná funkce: " + name);
  Owned<TTool> created = OwnedAs<TTool>(TakeOwnership(cls->Create()));
  if (!created) throw Exception("chybná funkce: " + name);
  int32_t outputHandle = 0;
  {
    // The tool may free itself while it runs (a script that closes it).
    OwnedUnlessFreed<TTool> owned(created.release());
    TTool* tool = owned.get();
    TElement* output = nullptr;
    tool->SetNoProgress(GetNoProgress());
    // A tool called at the start of a path, or on nothing, works on the active element.
    tool->SetInput(current ? current : active_.get());
    for (size_t i = 0; i < args.size(); ++i) {
      const std::string& arg = args[i];
      const int index = static_cast<int>(i);
      auto positional = [&](const std::string& text) {
        TPropertyInfo r;
        WalkPath(text, r);
        // An object travels as the decimal number of its handle, since tool arguments are texts.
        const std::string value = r.BareObject() ? IntToStr(HandleOf(r.Object)) : ValueText(r);
        SetToolArgument(tool, index, value);
      };
      // Quotes are tested before the search for a colon, so a colon inside a quoted text is not
      // taken for the end of a property name.
      if (arg[0] == '"' || arg[0] == '\'') {
        positional(arg);
        continue;
      }
      const size_t colon = arg.find(':');
      if (colon == std::string::npos) {
        positional(arg);
        continue;
      }
      const std::string propName = Trim(arg.substr(0, colon));
      const std::string value = Trim(arg.substr(colon + 1));
      // Two colons in succession are not a property assignment: the argument goes to the tool
      // unevaluated. Named arguments count in the numbering as well, so in (a:b, c) the c has
      // index 1.
      if (!value.empty() && value[0] == ':') {
        SetToolArgument(tool, index, arg);
        continue;
      }
      TPropertyInfo r;
      WalkPath(value, r);
      tool->SetPropertyText(propName, ValueText(r));
    }
    tool->RunMarkingChanges();
    // Empty when the tool was freed while running; then neither its output nor its result may be
    // read.
    if (owned.get()) {
      output = tool->GetOutput();
      if (auto* rt = tool->As<TResultTool>()) {
        rec.Text = rt->Result;
        rec.IsValue = true;
      }
    }
    // The handle is taken while the tool still exists; the end of this block destroys the tool and
    // possibly the output with it.
    outputHandle = HandleOf(output);
  }
  // The output outlives the tool only when someone else holds it.
  return ElementByHandle(outputHandle);
}

std::string TCommandLine::ValueText(const TPropertyInfo& rec) {
  if (rec.IsVar && rec.Var) return rec.Var->GetAsString();
  if (rec.IsValue) return rec.Text;
  if (rec.Object) {
    // An element read from a list outside its items is the script's error.
    if (const PropInfo* prop = rec.Object->ClassType().FindProp(rec.Text);
        prop && prop->Kind == tkClass && prop->GetObj) {
      try {
        prop->GetObj(*rec.Object);
      } catch (const EListError&) {
        throw;
      } catch (...) {
        // Any other failure reads as the text below does: empty.
      }
    }
    std::string text = rec.Object->GetPropertyText(rec.Text);
    // A name without a property text may be that of a child; an entity then answers with the
    // handle of that child as a number, the form ElementFromText reads back.
    if (text.empty())
      if (TEntity* e = rec.Object->AsEntity())
        text = IntToStr(rec.Text.empty() ? 0 : HandleOf(e->FindElementByName(rec.Text)));
    return text;
  }
  return {};
}

void TCommandLine::ResultToList(const TPropertyInfo& rec) {
  results_.clear();
  if (!rec.IsList) {
    results_.push_back(ValueText(rec));
    return;
  }
  // An empty place among the children gives an empty text, so the results keep the positions of
  // the children.
  if (TEntity* e = rec.Object ? rec.Object->AsEntity() : nullptr)
    for (TElement* c : e->ChildElements()) results_.push_back(c ? c->GetPropertyText(rec.Text) : std::string());
}

void TCommandLine::AssignTo(TElement* target, const std::string& prop, TElement* object, TStringListElement* list,
                            const std::string& text) {
  if (list) {
    SetObjectPropByName(target, prop, list);
    return;
  }
  if (object) {
    SetObjectPropByName(target, prop, object);
    return;
  }
  // An element given by a number that names none alive is no element: the
  // line fails instead of passing nil on (NextElement would ignore it).
  if (const PropInfo* p = target->ClassType().FindProp(prop); p && p->Kind == tkClass) {
    int32_t h = 0;
    if (TryStrToInt(text, h) && h != 0 && !ElementByHandle(h)) {
      ReportError("Chyba .. Nemohu nalézt objekt " + text, 5);
      return;
    }
  }
  target->SetPropertyText(prop, text);
}

void TCommandLine::RunLine(const std::string& line) {
  // A line without an equals sign is a question whose answer goes to the results. Otherwise the
  // first equals sign divides it, so in "a.Name = {x=1}" the second one belongs to the right side.
  results_.clear();
  TPropertyInfo left, right;
  const size_t eq = line.find('=');
  const std::string leftText = Trim(line.substr(0, eq));
  const std::string rightText = eq == std::string::npos ? std::string() : Trim(line.substr(eq + 1));
  const bool activeAssign = Upper(leftText) == "ACTIVEELEMENT";
  if (activeAssign && eq == std::string::npos) {
    ReportError("Chyba .. nastavení aktivního elementu: " + line, 3);
    return;
  }
  // A line with VAR alone is a heading above declarations and does nothing.
  if (Upper(leftText) == "VAR" && eq == std::string::npos) return;
  // The left side is walked before the right, so in x:Integer = "5" the variable exists by the
  // time the value is assigned. ACTIVEELEMENT is not walked, because here it names the setting and
  // not the element it holds.
  if (!activeAssign) WalkPath(leftText, left);
  if (eq == std::string::npos) {
    ResultToList(left);
    return;
  }
  // The right side may free what the left side reached (FREE(), a tool).
  const ElementRef<TElement> leftObject = left.Object;
  const ElementRef<TTypeElement> leftVar = left.Var;
  WalkPath(rightText, right);
  left.Object = leftObject.get();
  left.Var = leftVar.get();

  if (activeAssign) {
    if (right.IsList) {
      ReportError(
          "Chyba .. jako aktivní element nelze přiřadit seznam (klíčové slovo ELEMENT nahraďte názvem property): " +
              line,
          4);
      return;
    }
    if (right.IsVar) {
      auto* ev = right.Var ? right.Var->As<TElementVar>() : nullptr;
      // A variable that points to an element activates that element, possibly none; a variable of
      // another type becomes the active element itself.
      active_ = ev ? ev->GetAsPointer() : static_cast<TElement*>(right.Var);
      return;
    }
    if (!right.Text.empty() && !right.IsValue) {
      // The name is tried first as a property that holds an object, then as a child of that name.
      TElement* next = GetObjectPropByName(right.Object, right.Text);
      if (!next)
        if (TEntity* e = right.Object ? right.Object->AsEntity() : nullptr) next = e->FindElementByName(right.Text);
      if (!next) {
        ReportError("Chyba .. Nemohu nalézt objekt " + right.Text, 5);
        return;
      }
      active_ = next;
      return;
    }
    if (right.IsValue) {
      TElement* next = ElementFromText(right.Text);
      if (!next) {
        ReportError("Chyba .. Nemohu nalézt objekt " + right.Text, 5);
        return;
      }
      active_ = next;
      return;
    }
    // What remains is a bare object. It may be null, which leaves the script without an active
    // element.
    active_ = right.Object;
    return;
  }

  // How the right side travels: an object, or text (and a list of texts).
  TElement* object = nullptr;
  TStringListElement* list = nullptr;
  std::string text;
  auto* rightVar = right.IsVar && right.Var ? right.Var->As<TElementVar>() : nullptr;
  if (right.BareObject()) object = right.Object;
  else if (rightVar) object = rightVar->GetAsPointer();
  else {
    ResultToList(right);
    text = results_.empty() ? std::string() : results_.front();
    // The list object exists only for a right side with ELEMENT; a single value travels as text.
    // Each way out below has to hand the list over or free it.
    if (right.IsList) list = TStringListElement::CreateFromList(results_);
  }
  if (right.BareObject() || rightVar) results_.clear();
  // The assignment may free the list it is given (ElementToFree): it is
  // looked up again before every further use.
  const int32_t listHandle = HandleOf(list);
  auto listAgain = [&]() -> TStringListElement* {
    return list && ElementByHandle(listHandle) == list ? list : nullptr;
  };

  if (left.IsList) {
    TEntity* e = left.Object ? left.Object->AsEntity() : nullptr;
    if (!e) {
      if (list) list->Free();
      ReportError("Chyba .. Základ seznamu na levé straně není entita (nebo je objekt poškozen) : " + line, 7);
      return;
    }
    // An assignment may free children, or the object assigned: each is
    // looked up again.
    std::vector<int32_t> children;
    // The handles are gathered first, because the assignments may change the children while they
    // are being gone through.
    for (TElement* c : e->ChildElements()) children.push_back(HandleOf(c));
    const int32_t objectHandle = HandleOf(object);
    for (int32_t h : children) {
      // Once the assigned object or list is gone there is nothing left to give to the remaining
      // children, so the loop ends.
      if (object && ElementByHandle(objectHandle) != object) break;
      if (list && !listAgain()) break;
      if (TElement* c = ElementByHandle(h)) AssignTo(c, left.Text, object, list, text);
    }
    if (TStringListElement* l = listAgain(); l && l->GetOwnersCount() == 0) l->Free();
    return;
  }
  if (left.IsVar && left.Var) {
    if (object || list) {
      auto* ev = left.Var->As<TElementVar>();
      // An object fits only a variable that points to an element, and a list fits none, so it is
      // freed before the error is reported.
      if (!ev || list) {
        if (list) list->Free();
        ReportError("Proměnná na levé straně není element: " + line, 8);
        return;
      }
      ev->SetAsPointer(object);
      return;
    }
    try {
      // A text that does not fit the type of the variable is reported as error 8, and the script
      // goes on with the next line.
      left.Var->SetAsString(text);
    } catch (const std::exception&) {
      ReportError("Chyba .. výsledek na pravé straně výrazu: " + line, 8);
    }
    return;
  }
  if (!left.Object || left.Text.empty()) {
    if (list) list->Free();
    ReportError("Chyba .. Chybný objekt nebo properta na levé straně výrazu : " + line, 9);
    return;
  }
  AssignTo(left.Object, left.Text, object, list, text);
  // A list nobody took over is not kept.
  if (TStringListElement* l = listAgain(); l && l->GetOwnersCount() == 0) l->Free();
}

std::string EvaluateScriptLine(const std::string& line, TElement* active) {
  OwnedUnlessFreed<TCommandLine> cl(new TCommandLine());
  // Errors become part of the returned text and are not shown to the user. Without an active
  // element the line works on the world, which the constructor sets.
  cl->ByDDE = true;
  if (active) cl->SetActiveElement(active);
  cl->Line = line;
  cl->DoIt();
  if (!cl.get()) return {};  // the line freed the interpreter
  return cl->GetResultText();
}

}  // namespace sulka
