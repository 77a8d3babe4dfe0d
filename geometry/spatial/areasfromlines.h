#pragma once
// Areas from boundary lines: the map's stands and parcels are drawn as
// shared boundary lines, and the areas between them are built here. The
// lines are first cleaned (noded and joined within a snap distance), then
// the node-and-line structure is built and its faces traced; the outlines of
// connected groups become holes of the areas that hold them.

#include <vector>

#include "core/tools/tool.h"
#include "geometry/spatial/qtree.h"
#include "geometry/spatial/walkers.h"

namespace sulka {

class TClearLines : public TTool {
  SULKA_CLASS(TClearLines, TTool)
 public:
  TClearLines() = default;
  TEntity* GetFixedLines() const { return fixedLines_.get(); }
  void SetFixedLines(TEntity* e) { fixedLines_ = e; }
  // 0 or less: 0.01.
  double SnapDistance = 0;
  bool SelfTest = true;
  bool OnlyEnds = false;
  // Handed to the joining (see TJoinLines::QuickWay); not a stored setting.
  bool QuickWay = true;
  void DoIt() override;

 private:
  ElementRef<TEntity> fixedLines_;
};

class TAreasFromClearLines : public TTool {
  SULKA_CLASS(TAreasFromClearLines, TTool)
 public:
  TAreasFromClearLines() = default;
  void DoIt() override;
  // The bucket tree of the last run, with its nodes.
  TSpaceLineBegEndCell* GetLineEnds() const { return lineEnds_; }

 protected:
  void Destroying() override;

 private:
  void FreeLineEnds();
  TSpaceLineBegEndCell* lineEnds_ = nullptr;
};

// Cleans the lines, then builds the areas.
class TCreateAreasFromLinesTool : public TSeqTechnology {
  SULKA_CLASS(TCreateAreasFromLinesTool, TSeqTechnology)
 public:
  TCreateAreasFromLinesTool();
  explicit TCreateAreasFromLinesTool(RawInit r) : TSeqTechnology(r) {}
};

// Puts every hole into the smallest area around it.
class TSubAreaMakerInQTree : public TProchazecPlochGauge {
  SULKA_CLASS(TSubAreaMakerInQTree, TProchazecPlochGauge)
 public:
  TSubAreaMakerInQTree() = default;
  TRectEntityQTree* GetAreaQTree() const { return areaQTree_.get(); }
  void SetAreaQTree(TRectEntityQTree* t) { areaQTree_ = t; }
  void DoIt() override;
  void Process(TElement* e) override;

 private:
  friend class TAreasFromClearLines;
  // The walk over the areas a model walker would meet, in its order.
  void RunOver(TRectEntityQTree* tree, const std::vector<TAreaElement*>& visits);
  // Puts the hole into the smallest area of the tree around it.
  void PlaceHole(TRectEntityQTree* tree, TAreaElement* h);
  ElementRef<TRectEntityQTree> areaQTree_;
  int32_t position_ = 0;
};

void RegisterAreasFromLinesModule();
void RegisterSubAreaModule();

}  // namespace sulka
