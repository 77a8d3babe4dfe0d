#pragma once
// Small tools over the boundary lines of the forest map: whether a line
// bounds units of a chosen level (stands by default) or lies inside one,
// whether it separates different hatching or felling areas, whether it
// belongs to the basic map's line layer or carries one of the given
// accuracy codes; and two selections built on them: the lines bounding the
// units, and the stand groups whose number lies in a range. The tests are
// filters for scripts and for the tools that build unit geometry and
// boundary layers from the lines.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"

namespace sulka {

class TIntegerListElement;
class TPolyLineElement;

// The frame and reference classes a border test judges by. A class given
// directly is kept; otherwise the name is looked up on the first run (an
// unknown name is told once and the default taken) and kept afterwards.
struct ForestBorderClasses {
  std::string frameName;
  std::string referenceName;
  const ElementClass* frame = nullptr;
  const ElementClass* reference = nullptr;

  void SetFrameName(const std::string& name);
  void SetReferenceName(const std::string& name);
  void Resolve();
};

// The border test on one line with resolved classes: false when the line
// bounds a unit of the frame class on one side only or separates two.
bool LineInsideOneUnit(const TPolyLineElement* line, const ElementClass& frame, const ElementClass& reference);

class TForestBorderTestTool : public TBooleanTool {
  SULKA_CLASS(TForestBorderTestTool, TBooleanTool)
 public:
  TForestBorderTestTool() = default;

  std::string GetFrameClassName() const { return classes_.frameName; }
  void SetFrameClassName(const std::string& name) { classes_.SetFrameName(name); }
  std::string GetRefFrameClassName() const { return classes_.referenceName; }
  void SetRefFrameClassName(const std::string& name) { classes_.SetReferenceName(name); }
  // For the tools that build on the test: the classes themselves.
  const ElementClass* FrameClass() const { return classes_.frame; }
  const ElementClass* RefFrameClass() const { return classes_.reference; }
  void SetFrameClass(const ElementClass* cls) { classes_.frame = cls; }
  void SetRefFrameClass(const ElementClass* cls) { classes_.reference = cls; }

  void DoIt() override;

 private:
  ForestBorderClasses classes_;
};

class TSRFBorderTestTool : public TBooleanTool {
  SULKA_CLASS(TSRFBorderTestTool, TBooleanTool)
 public:
  TSRFBorderTestTool() = default;
  // Felling areas instead of hatching areas.
  bool TEZ = false;
  void DoIt() override;
};

class TPolyLineISFromZAKTool : public TBooleanTool {
  SULKA_CLASS(TPolyLineISFromZAKTool, TBooleanTool)
 public:
  TPolyLineISFromZAKTool() = default;
  void DoIt() override;
};

class TPresnostTestTool : public TBooleanTool {
  SULKA_CLASS(TPresnostTestTool, TBooleanTool)
 public:
  TPresnostTestTool() = default;
  std::string LayerName;
  std::string GetValues() const { return values_; }
  // The list child "Values" follows the text: it holds the text's integers.
  void SetValues(const std::string& text);
  // The list child, created on first use.
  TIntegerListElement* ValueList();
  void DoIt() override;

 private:
  std::string values_;
};

class TSelectForestBorderLines : public TTool {
  SULKA_CLASS(TSelectForestBorderLines, TTool)
 public:
  TSelectForestBorderLines() = default;
  std::string GetFrameClassName() const { return classes_.frameName; }
  void SetFrameClassName(const std::string& name) { classes_.SetFrameName(name); }
  std::string GetRefFrameClassName() const { return classes_.referenceName; }
  void SetRefFrameClassName(const std::string& name) { classes_.SetReferenceName(name); }
  void DoIt() override;

 private:
  ForestBorderClasses classes_;
};

class TSelectPorostniSkupinaNumber : public TTool {
  SULKA_CLASS(TSelectPorostniSkupinaNumber, TTool)
 public:
  TSelectPorostniSkupinaNumber() = default;
  int32_t Min = 0;
  int32_t Max = 0;
  std::string GetArgumentName(int index) override;
  void DoIt() override;
};

// The number a stand group's name starts with: leading blanks skipped, the
// run of decimal digits that follows; 0 without digits.
int32_t LeadingNumber(const std::string& name);

void RegisterForestLinesModule();

}  // namespace sulka
