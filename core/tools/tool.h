#pragma once
// Tools: every operation of the system is an element with an input, an
// output, named parameters, a run operation DoIt, state flags, an error
// number and an optional model that configures it. Technologies hold child
// tools: a pipeline and a choice of one.

#include <string>

#include "core/elements/forward.h"
#include "core/elements/element.h"

namespace sulka {

// The parameters entity of a tool.
class TParameters : public TOwnerEntity {
  SULKA_CLASS(TParameters, TOwnerEntity)
 public:
  TParameters() = default;
};

class TToolProperties : public TOwnerElement {
  SULKA_CLASS(TToolProperties, TOwnerElement)
 public:
  TToolProperties() = default;
};

class TTool : public TOwnerEntity {
  SULKA_CLASS(TTool, TOwnerEntity)
 public:
  enum Flag : uint16_t {
    kRunning = 1 << 0,
    kBusy = 1 << 1,
    kBreak = 1 << 2,
    kRestart = 1 << 3,
    kReserved = 1 << 4,
    kInProgress = 1 << 5,
    kNoProgress = 1 << 6,
    kIdle = 1 << 7,
    kZeroActivity = 1 << 8,
    kHighActivity = 1 << 9,
  };

  TTool() = default;

  TElement* GetInput() const { return input_; }
  TElement* GetOutput() const { return output_.get(); }
  virtual void SetInput(TElement* e) { input_ = e; }
  virtual void SetOutput(TElement* e) { output_ = e; }

  // Parameters.
  virtual TParameters* GetParameters();
  virtual void SetParameters(TParameters* p);
  virtual TElement* GetParameter(std::string_view name);
  virtual void SetParameter(std::string_view name, TElement* e);
  void SetNextParameter(TElement* e);
  void AddParameter(TElement* e);
  void FreeParameter(TElement* e);
  TElement* GetParameterByIndex(int index);
  bool GetNoParameters() const;

  // Runs the tool. Every tool class overrides it.
  virtual void DoIt();
  // Whether the last run changed the data it was handed (layers, models):
  // a script that runs such a tool marks the project changed, so every
  // command built on one is saved and asked about without saying so itself.
  virtual bool ChangedData() const { return false; }
  // Runs the tool; after a run that changed data the open project is marked
  // changed. The tool may free itself while it runs.
  void RunMarkingChanges();
  virtual bool CanClose() { return true; }
  // Posts ToolFinished to every owner when the tool may close.
  virtual void Close();
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  virtual void HandleCode0(TFenraMessage*&, bool&) {}
  virtual void ToolFinished(TFenraMessage*&, bool&) {}
  virtual void WorkDone(TFenraMessage*&, bool&) {}
  // Name of the property taking the index-th positional script argument.
  virtual std::string GetArgumentName(int) { return {}; }

  // Flags.
  bool Flag(uint16_t f) const { return (flags_ & f) != 0; }
  void SetFlag(uint16_t f, bool on) { flags_ = on ? (flags_ | f) : (flags_ & ~f); }
  uint16_t Flags() const { return flags_; }
  bool GetBusy() const { return Flag(kBusy); }
  void SetBusy(bool v) { SetFlag(kBusy, v); }
  bool GetIdle() const { return Flag(kIdle); }
  void SetIdle(bool v) { SetFlag(kIdle, v); }
  bool GetZeroActivity() const { return Flag(kZeroActivity); }
  void SetZeroActivity(bool v) { SetFlag(kZeroActivity, v); }
  bool GetHighActivity() const { return Flag(kHighActivity); }
  void SetHighActivity(bool v);
  bool GetInProgress() const { return Flag(kInProgress); }
  void SetInProgress(bool v) { SetFlag(kInProgress, v); }
  bool GetBreakWork() const { return Flag(kBreak | kRestart); }
  virtual void SetBreakWork(bool v);
  bool GetNoProgress() const { return Flag(kNoProgress); }
  void SetNoProgress(bool v) { SetFlag(kNoProgress, v); }
  bool IsRunning() const { return Flag(kRunning); }

  virtual bool CheckZeroActivity();
  virtual void ClearZeroActivity();

  // Models.
  TToolModel* GetSelfModel() const;
  void SetSelfModel(TToolModel* model);
  virtual void LoadFromModel();
  virtual void CreateModelTools() {}
  virtual void FreeModelTools() {}
  virtual void SaveToModel();

  // Progress, reported to the main tool.
  void StartProgress(std::string_view processName, int32_t min, int32_t max);
  void SetProgress(int32_t position);
  void SetProgressMax(int32_t max);
  void ProgressText(std::string_view text);
  void EndProgress();

  int32_t Error = 0;
  bool DynamicTool = false;

 protected:
  void Destroying() override;
  // Applies the property values and links of the tool's own model.
  void ApplySelfModel(TToolModel* model);

 private:
  uint16_t flags_ = 0;
  TElement* input_ = nullptr;
  // Given out after the run, when others may free it (a later run of the
  // same tool frees the unit the last one left): reads nil once gone.
  ElementRef<TElement> output_;
  ElementRef<TParameters> parameters_;
};

class TResultTool : public TTool {
  SULKA_CLASS(TResultTool, TTool)
 public:
  TResultTool() = default;
  std::string Result;
};

class TBooleanTool : public TTool {
  SULKA_CLASS(TBooleanTool, TTool)
 public:
  TBooleanTool() = default;
  bool Result = false;
};

// The child-tool list of a technology; as an envelope it hands every message
// it gets to the technology holding it.
class TTools : public TEnvelopeEntity {
  SULKA_CLASS(TTools, TEnvelopeEntity)
 public:
  TTools() = default;
};

class TTechnology : public TTool {
  SULKA_CLASS(TTechnology, TTool)
 public:
  TTechnology() = default;

  TTools* GetTools();
  void SetTools(TTools* list);
  TTool* GetTool(int index) const;
  TTool* FindTool(std::string_view name) const;
  bool GetNoTools() const;
  int ToolCount() const;

  virtual TTool* GetActiveTool() const;
  virtual int GetActiveIndex() const { return activeIndex_; }
  virtual void SetActiveTool(TTool* tool);
  virtual void SetActiveIndex(int index);
  virtual void SetToolToAdd(TTool* tool) { AddTool(tool); }
  virtual TTool* AddTool(TTool* tool);
  virtual TTool* CreateToolByModel(TToolModel* model);
  void SetNewToolByModel(TToolModel* model) { CreateToolByModel(model); }
  virtual TElement* NewTool(std::string_view className, std::string_view name);
  virtual void InsertTool(int index, TTool* tool);
  virtual void SetToolToRemove(TTool* tool);
  virtual void FreeTool(TTool* tool);
  void AssignToolImpl(TTool*& field, TTool* tool);
  template <class T> void AssignTool(T*& field, T* tool) {
    TTool* f = field;
    AssignToolImpl(f, tool);
    field = static_cast<T*>(f);
  }

  bool CanClose() override;
  void ToolFinished(TFenraMessage*& msg, bool& handled) override;
  bool CheckZeroActivity() override;
  void ClearZeroActivity() override;
  void LoadFromModel() override;
  void CreateModelTools() override;
  void FreeModelTools() override;
  void SaveToModel() override;

 protected:
  void Destroying() override;

 private:
  ElementRef<TTools> tools_;
  int activeIndex_ = -1;
};

// The pipeline: each child tool takes the previous one's output as input.
class TSeqTechnology : public TTechnology {
  SULKA_CLASS(TSeqTechnology, TTechnology)
 public:
  TSeqTechnology() = default;
  void DoIt() override;
};

// Runs the child chosen by SelIndex, else ElseTool.
class TSelectTechnology : public TTechnology {
  SULKA_CLASS(TSelectTechnology, TTechnology)
 public:
  TSelectTechnology() = default;
  void DoIt() override;
  TTool* GetElseTool() const { return elseTool_.get(); }
  void SetElseTool(TTool* tool);
  int32_t SelIndex = 0;

 private:
  ElementRef<TTool> elseTool_;
};

// Gives the positional script argument to the property the tool names for it.
void SetToolArgument(TTool* tool, int index, std::string_view text);
// Creates the tool by class name, runs it on the input and frees it; false
// when the class is unknown.
bool RunToolByName(std::string_view className, TElement* input);

void RegisterToolModule();

}  // namespace sulka
