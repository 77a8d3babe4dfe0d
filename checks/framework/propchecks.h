#pragma once
// The two general checks of attribute values (a condition; a list of
// allowed integers), the filter they use, and the technology that runs a set
// of checks over every feature of a layer and gathers their markers.

#include <cstdint>
#include <string>

#include "checks/framework/checktool.h"
#include "core/elements/owned.h"
#include "core/walk/operator.h"

namespace sulka {

class TIntegerListElement;

// Whether an integer property of the Input is in a list (or, with Exclude,
// is not).
class TIntegerPropertyFilter : public TBooleanTool {
  SULKA_CLASS(TIntegerPropertyFilter, TBooleanTool)
 public:
  TIntegerPropertyFilter() = default;

  bool Exclude = false;
  std::string PropertyName;
  // The values joined by ","; writing adds every item that is an integer
  // and never clears.
  std::string GetValuesString() const;
  void SetValuesString(const std::string& text);
  void SetNextValue(int32_t value);

  // The value the last run read.
  int32_t LastValue = 0;
  // Made on first use; values in the order given, duplicates kept.
  TIntegerListElement* Values();

  void DoIt() override;

 private:
  ElementRef<TIntegerListElement> values_;
};

// Fails (1000) when the Input, or its geometry under CheckGeometry, does
// not meet TestCondition; the message lists the properties of MsgProp.
class TCheckPropsTool : public TCheckTool {
  SULKA_CLASS(TCheckPropsTool, TCheckTool)
 public:
  TCheckPropsTool() = default;

  const std::string& GetTestCondition() const { return testCondition_; }
  void SetTestCondition(const std::string& text);
  std::string MsgProp;

  int32_t GetFailureCode() override { return 1000; }
  std::string GetErrorMsg() override;
  bool Check() override;
  void BeginRun() override { reported_ = false; }

 private:
  std::string testCondition_;
  // Compiled once per text; a text that does not compile is remembered as
  // such, so a layer of features shows its failure once.
  Owned<TCondition> condition_;
  bool compiled_ = false;
  bool compileFailed_ = false;
  bool reported_ = false;
};

// Fails (1100) when the integer property is not among the allowed values;
// the wrong values met are collected, ascending and each once.
class TCheckPropsByFilter : public TCheckTool {
  SULKA_CLASS(TCheckPropsByFilter, TCheckTool)
 public:
  TCheckPropsByFilter() = default;

  bool GetExclude();
  void SetExclude(bool v);
  std::string GetPropertyName();
  void SetPropertyName(const std::string& name);
  std::string GetValuesString();
  void SetValuesString(const std::string& text);

  TIntegerPropertyFilter* Filter();
  TIntegerListElement* WrongValues();

  int32_t GetFailureCode() override { return 1100; }
  std::string GetErrorMsg() override;
  std::string GetResultMsg() override;
  bool Check() override;

 private:
  ElementRef<TIntegerPropertyFilter> filter_;
  ElementRef<TIntegerListElement> wrong_;
};

// Runs its child checks over every feature of the Input layer and outputs
// a collection named Comment holding the checks' marker collections.
class TCheckAndCreateErrorElements : public TTechnology {
  SULKA_CLASS(TCheckAndCreateErrorElements, TTechnology)
 public:
  TCheckAndCreateErrorElements() = default;

  TEntity* GetKnownErrors() const { return knownErrors_.get(); }
  void SetKnownErrors(TEntity* e) { knownErrors_ = e; }
  std::string Comment;

  void DoIt() override;

 private:
  ElementRef<TEntity> knownErrors_;
};

// Every class of the check framework but the located bases, which are
// not run by themselves.
void RegisterCheckFrameworkModule();

}  // namespace sulka
