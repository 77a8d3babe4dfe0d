#pragma once
// Removal of duplicates from a layer: line features sharing one line
// geometry and features listed twice, area features stacked on one another
// and parts of a multi-area lying inside another of its parts, points and
// texts placed twice at almost the same spot. A duplicate goes only when it
// is unambiguous; for areas, points and texts the properties named in
// Params must agree too, and pairs that differ in them are only counted
// (the working set "ERR_N") and left in place. The feature met first in the
// walk survives. A removed duplicate is freed, so it also leaves the other
// containers that hold it (a stand group of the forest model).

#include <cstdint>
#include <string>
#include <vector>

#include "core/tools/tool.h"

namespace sulka {

class TEntity;

class TFreeDuplicateGeometryLines : public TTool {
  SULKA_CLASS(TFreeDuplicateGeometryLines, TTool)
 public:
  TFreeDuplicateGeometryLines() = default;
  bool WithoutPrompt = false;
  // What the last run removed.
  int32_t Duplicates = 0;
  int32_t MultipleOwnerships = 0;
  std::string GetArgumentName(int index) override;
  void DoIt() override;
  bool ChangedData() const override { return Duplicates > 0 || MultipleOwnerships > 0; }
};

class TFreeDuplicateGeometryAreas : public TTool {
  SULKA_CLASS(TFreeDuplicateGeometryAreas, TTool)
 public:
  TFreeDuplicateGeometryAreas() = default;
  std::string Params;
  bool WithoutPrompt = false;
  // Walk the layer from its last element in the stacked-area phase.
  bool down = false;
  // What the last run found: parts of multi-areas removed, stacked features
  // met, and pairs left because their properties differ.
  int32_t Internal = 0;
  int32_t External = 0;
  int32_t Unsolved = 0;
  std::string GetArgumentName(int index) override;
  void DoIt() override;
  bool ChangedData() const override { return Internal > 0 || External > 0; }
};

class TFreeDuplicateGeometryPoints : public TTool {
  SULKA_CLASS(TFreeDuplicateGeometryPoints, TTool)
 public:
  TFreeDuplicateGeometryPoints() = default;
  std::string Params;
  // 0: 1.0 at the run.
  double Tolerance = 0;
  bool WithoutPrompt = false;
  int32_t Removable = 0;
  int32_t Unsolved = 0;
  std::string GetArgumentName(int index) override;
  void DoIt() override;
  bool ChangedData() const override { return Removable > 0; }
};

// The property names of a Params text: comma-separated, blanks around a
// name dropped, empty names left out.
std::vector<std::string> ParamNames(const std::string& params);
// Whether the two elements read the same text for every name (exact,
// case-sensitive); true without names.
bool AttributesAgree(const TElement* a, const TElement* b, const std::vector<std::string>& names);

void RegisterDuplicatesModule();

}  // namespace sulka
