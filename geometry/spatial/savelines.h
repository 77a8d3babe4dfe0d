#pragma once
// Writing a compared line back: long segments are cut, and every changed
// line is replaced by new line objects, one per part, each announced to the
// line's owners with message 64 so that features, layers and indexes follow.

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
  void DoIt() override;
  // Writes the group [first, last] as its parts.
  void SaveParts(int first, int last);

 private:
  TLinesAbscEntity* list_ = nullptr;
};

void RegisterSaveLinesModule();

}  // namespace sulka
