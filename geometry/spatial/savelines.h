#pragma once
// Writing a compared line back: long segments are cut, and every changed
// line is replaced by new line objects, one per part, each announced to the
// line's owners with message 64 so that features, layers and indexes follow.

#include <vector>

#include "geometry/spatial/joinlines.h"

namespace sulka {

class TPolyLineString;

class TDivideAbscs : public TProtocolTool {
  SULKA_CLASS(TDivideAbscs, TProtocolTool)
 public:
  TDivideAbscs() = default;
  double MaxOutputAbscLength = 0;
  double RoundKoef = 0;
  bool DivideLines = false;
  void DoIt() override;
};

class TSaveChangedLines : public TProtocolTool {
  SULKA_CLASS(TSaveChangedLines, TProtocolTool)
 public:
  TSaveChangedLines() = default;
  TPolyLineString* NewLines = nullptr;
  TQTreeMavLin* QTree = nullptr;
  double MinLength = 0;
  bool SetLinesLabelPoint = false;
  // When set, replaced lines leave the line tree at once but are handed
  // over here to be freed together later (see FreeRetiredLines) instead of
  // one by one.
  std::vector<TPolyLineElement*>* Retired = nullptr;
  void DoIt() override;
  // Writes the group [first, last] as its parts.
  void SaveParts(int first, int last);

 private:
  TLinesAbscEntity* list_ = nullptr;
};

// Frees replaced lines. A line leaving a container is searched for in its
// child list, so freeing many lines from a large layer one by one costs the
// layer's size each; here every large container drops all of them in one
// pass first.
void FreeRetiredLines(std::vector<TPolyLineElement*>& lines);

void RegisterSaveLinesModule();

}  // namespace sulka
