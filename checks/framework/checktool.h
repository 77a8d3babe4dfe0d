#pragma once
// The check contract. A check tests one element, its Input, and answers in
// Error: 0 when the element passes, a failure code when it does not. On
// request it leaves an error marker for every fault it finds: a feature that
// shares the faulty feature's geometry object (never a copy), so the marker
// draws over the feature and a repair finds the feature through the
// geometry's owners. Markers are gathered per check in one collection named
// after the check; markers of an earlier run handed over as KnownErrors are
// not marked again but collected apart as skipped errors.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"
#include "geometry/features.h"

namespace sulka {

class TGeometry;

// One error marker. Its Name is the check's message when it was made; its
// geometry is the faulty feature's geometry itself, held as a further owner.
class TErrorGeometryElement : public TGeometryElement {
  SULKA_CLASS(TErrorGeometryElement, TGeometryElement)
 public:
  TErrorGeometryElement() = default;

  int32_t ErrorCode = 0;
  // Where a located fault lies; 0 for checks that do not locate.
  double ErrX = 0;
  double ErrY = 0;
};

// A layer of markers.
class TErrorElementCollection : public TGeometryElementCollection {
  SULKA_CLASS(TErrorElementCollection, TGeometryElementCollection)
 public:
  TErrorElementCollection() = default;
};

class TCheckTool : public TTool {
  SULKA_CLASS(TCheckTool, TTool)
 public:
  TCheckTool() = default;

  // Runs Check: Error is 0 when it passes, else GetFailureCode.
  void DoIt() override;

  // --- the check's own operations, overridden by each check ---
  virtual int32_t GetFailureCode() { return ErrorCode; }
  virtual std::string GetErrorMsg() { return {}; }
  virtual std::string GetResultMsg() { return {}; }
  // True when the Input passes.
  virtual bool Check() { return true; }
  virtual std::string GetExtraText() { return {}; }
  virtual std::string GetErrorTxt() { return ErrorTxt; }
  virtual void Reset() { Error = 0; }
  // A new marker with the check's ErrorCode, named by GetErrorMsg.
  virtual TErrorGeometryElement* CreateErrorElement();
  // Whether the marker stands for the fault just found; known tells that
  // it came from KnownErrors.
  virtual bool IsOwnError(TErrorGeometryElement* marker, bool& known);

  // Records the fault just found; a check calls it from inside Check once
  // Error (and a located check's X, Y and State) describe the fault.
  void RecordError();

  // --- published state ---
  std::string ErrorTxt;
  bool DontSendErrors = false;
  bool CheckGeometry = false;
  int32_t ErrorCode = 0;
  bool FullCheck = false;
  bool CreateErrorElements = false;

  TEntity* GetKnownErrors() const { return knownErrors_.get(); }
  void SetKnownErrors(TEntity* e) { knownErrors_ = e; }
  bool GetHasErrors() const;
  bool GetHasSkippedErrors() const;
  // Both collections are made on first use and live as long as the check.
  TErrorElementCollection* GetErrors();
  TErrorElementCollection* GetSkippedErrors();
  // The collections as they are, nil until made.
  TErrorElementCollection* ErrorsIfAny() const { return errors_.get(); }
  TErrorElementCollection* SkippedErrorsIfAny() const { return skipped_.get(); }

  std::string GetErrorMsgProp() { return GetErrorMsg(); }
  std::string GetResultMsgProp() { return GetResultMsg(); }

  // The element a check of attribute values tests: the Input, or its
  // geometry under CheckGeometry.
  TElement* TestedElement() const;
  // The Input's geometry when the Input is a feature with one.
  TGeometry* InputGeometry() const;

  // A new run over a layer begins (the running technology calls it):
  // checks that report a problem once per run forget they did.
  virtual void BeginRun() {}

 private:
  ElementRef<TEntity> knownErrors_;
  ElementRef<TErrorElementCollection> errors_;
  ElementRef<TErrorElementCollection> skipped_;
};

// A check that locates its fault: State tells the kind (0 none), X and Y
// where it is.
class TCheckSpaceEntity : public TCheckTool {
  SULKA_CLASS(TCheckSpaceEntity, TCheckTool)
 public:
  TCheckSpaceEntity() = default;

  int32_t State = 0;
  double X = 0;
  double Y = 0;

  // "[" X "," Y "]" in the locale's general number format.
  virtual std::string GetPositionText();

  void Reset() override;
  TErrorGeometryElement* CreateErrorElement() override;
  // A marker matches only at exactly the same position as well.
  bool IsOwnError(TErrorGeometryElement* marker, bool& known) override;
};

// A located check of one measured number against a range; its markers are
// named by the offending value.
class TCheckSpaceEntitySingleValue : public TCheckSpaceEntity {
  SULKA_CLASS(TCheckSpaceEntitySingleValue, TCheckSpaceEntity)
 public:
  TCheckSpaceEntitySingleValue() = default;

  bool OutSide = false;
  double MinValue = 0;
  double MaxValue = 0;
  double Value = 0;

  TErrorGeometryElement* CreateErrorElement() override;
  // Inside the range: 1 below, 2 above, 0 in it; with OutSide: 3 in the
  // range (bounds included), 0 outside.
  int32_t RangeState() const;
};

}  // namespace sulka
