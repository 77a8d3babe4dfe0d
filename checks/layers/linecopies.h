#pragma once
// Line work moved between layers: copies that share the source features'
// geometry, copies with geometry of their own, a transfer that holds back
// the lines of reference areas, and the outer outlines (islands) of groups
// of areas of one class.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"

namespace sulka {

class ElementClass;
class TAreaString;
class TPolyLineCollection;

// Copies of the features of Input in Output, each sharing its source's
// geometry; a geometry some member of Output already has is not copied
// again.
class TCopyLinesFromTo : public TTool {
  SULKA_CLASS(TCopyLinesFromTo, TTool)
 public:
  TCopyLinesFromTo() = default;

  // The copies of the last run, a new collection each run held by the tool.
  TPolyLineCollection* GetNewLines() const;
  bool DontSaveNewLines = false;
  std::string Comment;

  void DoIt() override;

 protected:
  // The source and the target, or nil after telling what is missing.
  bool CheckLayers(TEntity*& source, TEntity*& target);

 private:
  ElementRef<TPolyLineCollection> newLines_;
};

// Copies of the line features of Input in Output, each with a new line of
// plain vertices; every feature is copied.
class THardCopyLinesFromTo : public TCopyLinesFromTo {
  SULKA_CLASS(THardCopyLinesFromTo, TCopyLinesFromTo)
 public:
  THardCopyLinesFromTo() = default;
  void DoIt() override;
  std::string GetArgumentName(int) override { return "Output"; }
};

// Moves the selected line features (Input) from SourceLayer to
// DestinationLayer, except lines of areas of the reference class in
// RefAreasLayer and lines that are not members of SourceLayer, which stay
// selected.
class TSafeTransferLinesFromTo : public TTool {
  SULKA_CLASS(TSafeTransferLinesFromTo, TTool)
 public:
  TSafeTransferLinesFromTo() = default;

  TEntity* GetSourceLayer() const { return source_.get(); }
  void SetSourceLayer(TEntity* e) { source_ = e; }
  TEntity* GetDestinationLayer() const { return destination_.get(); }
  void SetDestinationLayer(TEntity* e) { destination_ = e; }
  TEntity* GetRefAreasLayer() const { return refAreas_.get(); }
  void SetRefAreasLayer(TEntity* e) { refAreas_ = e; }
  std::string GetRefAreaClassName() const { return refClassName_; }
  void SetRefAreaClassName(const std::string& name);

  // The selected elements the last run left where they were.
  int32_t NotTransferred = 0;

  void DoIt() override;

 private:
  ElementRef<TEntity> source_, destination_, refAreas_;
  std::string refClassName_;
  const ElementClass* refClass_ = nullptr;
};

// The outer outlines of the groups of areas of the class RefAreaClassName
// under Input: the lines between two such areas are dropped and areas are
// built from the rest. Output: those areas, named "1", "2", ... and held by
// the tool until its next run.
class TCreateIslandAreas : public TTool {
  SULKA_CLASS(TCreateIslandAreas, TTool)
 public:
  TCreateIslandAreas() = default;

  std::string RefAreaClassName;
  // Accepted and kept for scripts; holes are left as they are built.
  bool ClearHoles = false;

  void DoIt() override;

 private:
  ElementRef<TAreaString> islands_;
};

void RegisterLineCopiesModule();

}  // namespace sulka
