#pragma once
// Layer checks of a line network, of overlapping areas and of merge-mark
// pairs. Each walks a whole layer in DoIt, makes the element to be marked
// its Input (or lends the geometry to a carrier feature that is) and
// records its markers through the check framework.

#include <cstdint>
#include <string>

#include "checks/framework/checktool.h"

namespace sulka {

class TGeometryElement;
class TPolyLineElement;
class TRectEntityQTree;
class TForestModelSelector;

// Lines that come within the tolerance of, touch or cross other lines of
// the layer (or, with TwoLayers, of RefLines). Markers go on the line
// compared as A; each line is A once.
class TCheck_LIN_Approaching : public TCheckSpaceEntity {
  SULKA_CLASS(TCheck_LIN_Approaching, TCheckSpaceEntity)
 public:
  TCheck_LIN_Approaching() = default;

  TEntity* GetLines() const { return lines_.get(); }
  void SetLines(TEntity* e) { lines_ = e; }
  TEntity* GetRefLines() const { return refLines_.get(); }
  void SetRefLines(TEntity* e) { refLines_ = e; }
  // Where both lines of a pair whose crossing cannot be computed go.
  TEntity* GetErrLines() const { return errLines_.get(); }
  void SetErrLines(TEntity* e) { errLines_ = e; }
  double Tolerance = 0;
  std::string Comment;
  bool TwoLayers = false;
  bool SilentMode = false;
  // The older comparison through the point-and-line snap tool.
  bool Old = false;
  bool Ends = false;
  bool ENdsNeighborhood = false;

  void DoIt() override;
  std::string GetErrorMsg() override { return faultText_; }

 private:
  void RunCurrent();
  void RunOld();
  ElementRef<TEntity> lines_;
  ElementRef<TEntity> refLines_;
  ElementRef<TEntity> errLines_;
  std::string faultText_;
};

// Lines meeting at a node at an angle below MinValue (0 means 0.1 rad).
class TCheck_LIN_NodeAngles : public TCheckSpaceEntitySingleValue {
  SULKA_CLASS(TCheck_LIN_NodeAngles, TCheckSpaceEntitySingleValue)
 public:
  TCheck_LIN_NodeAngles() = default;

  TEntity* GetLines() const { return lines_.get(); }
  void SetLines(TEntity* e) { lines_ = e; }
  std::string Comment;

  void DoIt() override;

 private:
  ElementRef<TEntity> lines_;
  ElementRef<TEntity> nodes_;
  ElementRef<TGeometryElement> carrier_;
};

// Areas lying on other areas of the layer, and parts of a multi-area lying
// in another of its parts.
class TCheck_ARE_Overlay : public TCheckTool {
  SULKA_CLASS(TCheck_ARE_Overlay, TCheckTool)
 public:
  TCheck_ARE_Overlay() = default;

  TEntity* GetAreas() const { return areas_.get(); }
  void SetAreas(TEntity* e) { areas_ = e; }
  // Visits the layer from its last feature to its first.
  bool Down = false;

  void DoIt() override;
  std::string GetErrorMsg() override;

 private:
  ElementRef<TEntity> areas_;
  ElementRef<TGeometryElement> carrier_;
  std::string faultText_;
};

// Merge-mark points that must come in pairs (Presnost 10 opens, 11 closes)
// facing each other, optionally on the same stand group or on elements of
// equal properties.
class TCheck_PULSLU_Pairs : public TCheckSpaceEntity {
  SULKA_CLASS(TCheck_PULSLU_Pairs, TCheckSpaceEntity)
 public:
  TCheck_PULSLU_Pairs() = default;

  TEntity* GetPoints() const { return points_.get(); }
  void SetPoints(TEntity* e) { points_ = e; }
  std::string Comment;
  int32_t PulsluGroup = 0;
  bool CheckForest = false;
  bool ByProperties = false;
  TEntity* GetByPropertiesLevel() const { return level_.get(); }
  void SetByPropertiesLevel(TEntity* e) { level_ = e; }
  std::string ByPropertiesList;
  std::string ByPropertiesComment;
  std::string ByPropertiesMissingComment;

  void DoIt() override;
  std::string GetErrorMsg() override;

 private:
  // The text of the properties at the place beside the point.
  std::string PropertiesBeside(TGeometryElement* point, TElement* finder, const std::vector<std::string>& names);
  ElementRef<TEntity> points_;
  ElementRef<TEntity> level_;
  std::string thisText_;
  std::string otherText_;
};

void RegisterNetworkChecksModule();

}  // namespace sulka
