#pragma once
// Area layers rebuilt from line work. The reconstruction repairs a line
// layer in place and gives every area feature the freshly built area under
// its label point; the integration merges two area layers into one
// partition whose pieces take the attributes of the second layer where it
// covers them, else of the first; areas from lines and points make one
// feature of a chosen class for every built area that holds a label point.
// The work elements (built areas, quadtrees) stay children of the tool, so
// they live as long as it does; what the layers took of them stays there.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"

namespace sulka {

class TEntity;
class TStringListElement;

class TAreaLayerReconstruction : public TTool {
  SULKA_CLASS(TAreaLayerReconstruction, TTool)
 public:
  TAreaLayerReconstruction() = default;

  TEntity* GetLines() const { return lines_.get(); }
  void SetLines(TEntity* e) { lines_ = e; }
  TEntity* GetAreas() const { return areas_.get(); }
  void SetAreas(TEntity* e) { areas_ = e; }
  std::string Comment;
  // The last run's outcome: area parts that got their new area, and parts
  // that kept the old one (no free new area under their label point).
  int32_t Rebuilt = 0;
  int32_t Lost = 0;

  void DoIt() override;
  // The lines are cleaned in place before any area is built.
  bool ChangedData() const override { return cleaned_; }

 private:
  ElementRef<TEntity> lines_, areas_;
  bool cleaned_ = false;
};

class TIntegrateAreaLayers : public TTool {
  SULKA_CLASS(TIntegrateAreaLayers, TTool)
 public:
  TIntegrateAreaLayers() = default;

  TEntity* GetAreas1() const { return areas1_.get(); }
  void SetAreas1(TEntity* e) { areas1_ = e; }
  TEntity* GetAreas2() const { return areas2_.get(); }
  void SetAreas2(TEntity* e) { areas2_ = e; }
  // Both set: the areas are built from copies of the two layers' lines,
  // which stay as they are; neither set: from copies of the areas' borders.
  TEntity* GetLines1() const { return lines1_.get(); }
  void SetLines1(TEntity* e) { lines1_ = e; }
  TEntity* GetLines2() const { return lines2_.get(); }
  void SetLines2(TEntity* e) { lines2_ = e; }
  // Kept for scripts that set it; the integration does not read it.
  bool CHangeGeometryOnly = false;
  std::string Comment;

  void DoIt() override;

 private:
  ElementRef<TEntity> areas1_, areas2_, lines1_, lines2_;
};

class TCreateAreasFromLinesAndPoints : public TTool {
  SULKA_CLASS(TCreateAreasFromLinesAndPoints, TTool)
 public:
  TCreateAreasFromLinesAndPoints() = default;

  // Error codes of a run.
  enum : int32_t {
    kDone = 0,
    kNoLines = 1,
    kNoPoints = 2,
    kBadAreaClass = 3,
    kOutputNotEntity = 4,
  };

  std::string AreaClassName;
  TEntity* GetPointsEntity() const { return points_.get(); }
  void SetPointsEntity(TEntity* e) { points_ = e; }
  // Made on first read: each item's name is a property of the point, its
  // value the property of the new feature that receives it as text.
  TStringListElement* GetTransferModel() const;
  std::string Comment;
  std::string CommentAreas;
  std::string CommentModel;
  bool NoLines = false;

  void DoIt() override;

 private:
  ElementRef<TEntity> points_;
  mutable ElementRef<TStringListElement> transferModel_;
};

void RegisterRebuildModule();

}  // namespace sulka
