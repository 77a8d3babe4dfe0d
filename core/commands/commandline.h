#pragma once
// The command-script interpreter: runs .ZOF scripts line by line (comments,
// IF/FOR/WHILE/REPEAT flow, step mode) and single lines whose value callers
// read back as text. A line walks paths through the element model, assigns
// properties and variables, and calls tools by class name.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/elements/forward.h"
#include "core/tools/tool.h"
#include "core/elements/valueelements.h"

namespace sulka {

// A variable holding an element; remembers the class named when declared.
class TElementVar : public TPointerElement {
  SULKA_CLASS(TElementVar, TPointerElement)
 public:
  TElementVar() = default;
};

// What walking a path reached.
struct TPropertyInfo {
  TElement* Object = nullptr;
  bool IsList = false;   // ELEMENT: the property is taken of every child
  bool IsValue = false;  // Text is a finished value, not a property name
  bool IsVar = false;
  TTypeElement* Var = nullptr;
  std::string Text;
  void Clear() { *this = TPropertyInfo{}; }
  bool BareObject() const { return Object && Text.empty() && !IsValue && !IsVar; }
};

enum class TFlowInfoType : uint8_t { fi_NULL, fi_IF, fi_FOR, fi_While, fi_Repeat };
enum class TFlowInfoStatus : uint8_t {
  fi_IF_RUN, fi_IF_SKIP, fi_ELSE_RUN, fi_ELSE_SKIP, fi_FOR_Break, fi_FOR_Continue, fi_FOR_RUN, fi_Shadow
};

// One entry of the flow stack.
class TFlowInfo : public TOwnerElement {
  SULKA_CLASS(TFlowInfo, TOwnerElement)
 public:
  TFlowInfo() = default;
  TFlowInfoType FlowType = TFlowInfoType::fi_NULL;
  TFlowInfoStatus Status = TFlowInfoStatus::fi_IF_RUN;
  int Index = 0;
  int FirstLine = 0;
  ElementRef<TEntity> Container;
  ElementRef<TElementVar> Variable;
  std::string Condition;
  ElementRef<TElement> OutElement;
  bool IsIn = true;

  bool IsLoop() const {
    return FlowType == TFlowInfoType::fi_FOR || FlowType == TFlowInfoType::fi_While ||
           FlowType == TFlowInfoType::fi_Repeat;
  }
  bool IsSkipping() const;
};

class TCommandLine : public TTool {
  SULKA_CLASS(TCommandLine, TTool)
 public:
  TCommandLine();
  explicit TCommandLine(RawInit r) : TTool(r) {}

  // --- published ---
  std::string Line;
  void SetNextLine(const std::string& line) { lines_.push_back(line); }
  // The lines a run goes through; an editor replaces them before DoIt.
  std::vector<std::string>& GetLines() { return lines_; }
  std::string GetActualDirectory() const { return actualDirectory_; }
  void SetActualDirectory(const std::string& dir);
  std::string GetFileName() const { return fileName_; }
  void SetFileName(const std::string& name);
  // The script file at path: a file that exists gives its folder as the
  // actual directory, so the script finds the files beside it however it
  // was started (command line, button, shortcut).
  void SetScriptFile(const std::string& path);
  TOwnerEntity* GetVars();
  // Forgets what earlier runs left behind (their variables) and makes the
  // element the active one again, so the next run starts as a new
  // interpreter would.
  void Restart(TElement* active);
  TOwnerEntity* GetFlowInfos();
  TTypeElement* GetActualVar() const { return actualVar_.get(); }
  void SetActualVar(TTypeElement* v) { actualVar_ = v; }
  TFlowInfo* GetLastFlowInfo() const;
  bool ByDDE = false;
  bool SmartMode = false;

  void SetInput(TElement* e) override;
  void DoIt() override;
  virtual void RunNextLine();
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  std::string GetArgumentName(int index) override;

  // The first result of the last line, or empty.
  std::string GetResultText() const { return results_.empty() ? std::string() : results_.front(); }
  const std::vector<std::string>& Results() const { return results_; }
  TElement* ActiveElement() const { return active_.get(); }
  void SetActiveElement(TElement* e) { active_ = e; }
  int CurrentLine() const { return current_; }
  void ReportError(const std::string& text, int number);

  // One line of the language, without comment or flow handling; failures
  // raise Exception.
  void RunLine(const std::string& line);
  // Walks a path from the active element.
  void WalkPath(std::string_view path, TPropertyInfo& rec);
  std::string ValueText(const TPropertyInfo& rec);
  bool TestCondition(const std::string& text);

 protected:
  void Destroying() override;
  // A new variable of the type (BOOLEAN, CHAR, FLOAT, STRING, INTEGER or a
  // class name) named by the name in upper case; an existing one of that
  // name and type is taken again. It becomes ActualVar.
  void DeclareVar(const std::string& name, std::string type);

 private:
  void RunLines();
  bool ProcessFlow(int& i);
  void FlowError(const std::string& text);
  std::string PositionText() const;
  TFlowInfo* PushFlow(TFlowInfoType type);
  void PopFlow();
  void ResultToList(const TPropertyInfo& rec);
  TTypeElement* FindVar(std::string_view name) const;
  std::string EvaluateExpression(const std::string& text);
  // holder: the container the element was found in by name, or nil.
  TElement* CallFunction(const std::string& name, size_t parenPos, const std::vector<std::string>& args,
                         TElement* current, TEntity* holder, TPropertyInfo& rec);
  TElement* CallTool(const std::string& name, const std::vector<std::string>& args, TElement* current,
                     TPropertyInfo& rec);
  void AssignTo(TElement* target, const std::string& prop, TElement* object, TStringListElement* list,
                const std::string& text);
  bool StartFor(int i, std::string_view rest, TFlowInfo* flow);
  // Compiled conditions and expressions, reused while the script runs. A
  // tree is taken out while it is evaluated and put back afterwards, unless
  // what it was compiled against changed meanwhile (a variable declared or
  // freed, a class registered): then all are dropped.
  TOperator* TakeCompiled(bool condition, const std::string& text, uint64_t& epoch);
  void PutBackCompiled(bool condition, const std::string& text, TOperator* tree, uint64_t epoch);
  void CheckCompiled();
  void DropCompiled();

  std::vector<std::string> lines_;
  std::vector<std::string> results_;
  std::string actualDirectory_;
  std::string fileName_;
  // The active element by handle: nil once freed, and then known to have
  // been freed (a nil set on purpose is not).
  class ActiveRef {
   public:
    ActiveRef& operator=(TElement* e) {
      handle_ = HandleOf(e);
      return *this;
    }
    TElement* get() const { return ElementByHandle(handle_); }
    bool Freed() const { return handle_ != 0 && !get(); }

   private:
    int32_t handle_ = 0;
  };
  // The active element for a condition or an expression. Once it has been
  // freed, every path they read (a variable's and the world's too) starts
  // from nothing and gives false or "0" unnoticed: Exception instead, until
  // the script sets ACTIVEELEMENT again.
  TElement* ActiveToEvaluate(const char* what) const;
  ActiveRef active_;
  ElementRef<TOwnerEntity> vars_;
  ElementRef<TOwnerEntity> flowInfos_;
  ElementRef<TTypeElement> actualVar_;
  int current_ = 0;
  bool blockComment_ = false;
  // Trees by text, held by handle: a script can reach and free them.
  std::unordered_map<std::string, int32_t> conditions_;
  std::unordered_map<std::string, int32_t> expressions_;
  std::vector<int32_t> compiledVars_;  // the variables' list, then each variable, by handle
  uint64_t compiledCatalogue_ = 0;
  uint64_t compiledEpoch_ = 0;
};

// Runs one line on the active element and answers its first result (the way
// other parts evaluate element-model expressions).
std::string EvaluateScriptLine(const std::string& line, TElement* active);

// Whether a script may free the element (FREE and the tools that free): not
// the running world or anything holding it, not the class catalogue or one
// of its records, not an interpreter or program that is running (or waits
// at a breakpoint) or what holds one.
bool ScriptMayFree(TElement* e);
// Marks an element other than an interpreter as running on this thread for
// the scope's life (a structured program): scripts may not free it, empty
// it or free what holds it.
class ScriptRunScope {
 public:
  explicit ScriptRunScope(const TElement* running);
  ~ScriptRunScope();
  ScriptRunScope(const ScriptRunScope&) = delete;
  ScriptRunScope& operator=(const ScriptRunScope&) = delete;

 private:
  const TElement* element_;
};
// Whether a script may free the container's children (FREEALL and the tools
// that empty a container).
bool ScriptMayEmpty(TEntity* e);

void RegisterCommandLineModule();

}  // namespace sulka
