#pragma once
// Ready-made checks of one map feature's geometry: vertex angles, segment
// lengths, lines overlapping the lines seen before, points too near each
// other, points off (or on) lines and label points outside their areas.
// Each locates its fault and fails with its base code plus State.

#include <cstdint>
#include <string>

#include "checks/framework/checktool.h"

namespace sulka {

class TPolyElement;
class TQTreeMavLin;
class TRectEntityQTree;
class TIntegerPropertyFilter;
class TEntity;

// The angle at every inner vertex of a line and at every vertex of an area's
// rings.
class TCheckPolyAngle : public TCheckSpaceEntitySingleValue {
  SULKA_CLASS(TCheckPolyAngle, TCheckSpaceEntitySingleValue)
 public:
  TCheckPolyAngle() = default;
  int32_t GetFailureCode() override { return 5000 + State; }
  std::string GetErrorMsg() override;
  bool Check() override;

 private:
  // False when the fault ended the ring (no full check).
  bool CheckRing(TPolyElement* ring, bool closed, bool& passed);
};

// The length of every segment (a ring's closing edge and holes left out).
class TCheckPolyDistance : public TCheckSpaceEntitySingleValue {
  SULKA_CLASS(TCheckPolyDistance, TCheckSpaceEntitySingleValue)
 public:
  TCheckPolyDistance() = default;
  int32_t GetFailureCode() override { return 5010 + State; }
  std::string GetErrorMsg() override;
  bool Check() override;
};

// Whether a line overlaps or crosses the lines tested before it, through the
// line comparator. Only Error and ErrorMsg tell: it records no marker.
class TCheckPolyLineOverlay : public TCheckSpaceEntitySingleValue {
  SULKA_CLASS(TCheckPolyLineOverlay, TCheckSpaceEntitySingleValue)
 public:
  TCheckPolyLineOverlay() = default;
  double Tolerance = 0;
  TQTreeMavLin* GetQTree() const { return tree_; }
  int32_t GetFailureCode() override { return 5020 + State; }
  std::string GetErrorMsg() override;
  bool Check() override;

 protected:
  void Destroying() override;

 private:
  // The comparator moves and inserts vertices of the lines it compares, so
  // the tree holds copies that the check owns (kept in store_): a check
  // leaves the map as it found it.
  TQTreeMavLin* tree_ = nullptr;
  TEntity* store_ = nullptr;
};

// Points (or texts) nearer than Tolerance to a point tested before.
class TCheckPointPointDistance : public TCheckSpaceEntitySingleValue {
  SULKA_CLASS(TCheckPointPointDistance, TCheckSpaceEntitySingleValue)
 public:
  TCheckPointPointDistance() = default;
  double Tolerance = 0;
  TRectEntityQTree* GetQTree() const { return tree_; }
  int32_t GetFailureCode() override { return 6020 + State; }
  std::string GetErrorMsg() override;
  bool Check() override;

 protected:
  void Destroying() override;

 private:
  TRectEntityQTree* tree_ = nullptr;
};

// Points lying on a line (or, with InTolerance, off every line) of the
// line layer beside the points' layer, or of Lines.
class TCheckPointLineDistance : public TCheckSpaceEntitySingleValue {
  SULKA_CLASS(TCheckPointLineDistance, TCheckSpaceEntitySingleValue)
 public:
  TCheckPointLineDistance() = default;
  double Tolerance = 0;
  bool InTolerance = false;
  TQTreeMavLin* GetQTree() const { return tree_; }
  bool GetExclude() const;
  void SetExclude(bool v);
  std::string GetPropertyName() const;
  void SetPropertyName(const std::string& v);
  std::string GetValuesString() const;
  void SetValuesString(const std::string& v);
  TEntity* GetLines() const { return lines_.get(); }
  void SetLines(TEntity* e) { lines_ = e; }

  int32_t GetFailureCode() override { return 6020 + State; }
  std::string GetErrorMsg() override;
  bool Check() override;

 protected:
  void Destroying() override;

 private:
  TIntegerPropertyFilter* Filter();
  TIntegerPropertyFilter* FilterIfAny() const;
  // False when no line layer was found (the input then passes).
  bool FillTree(TElement* input);
  TQTreeMavLin* tree_ = nullptr;
  bool filled_ = false;
  bool hasLines_ = false;
  ElementRef<TEntity> lines_;
  ElementRef<TIntegerPropertyFilter> filter_;
};

// An area's label point outside its area or inside a hole.
class TCheckAreaPointInside : public TCheckSpaceEntity {
  SULKA_CLASS(TCheckAreaPointInside, TCheckSpaceEntity)
 public:
  TCheckAreaPointInside() = default;
  int32_t GetFailureCode() override { return 6000 + State; }
  std::string GetErrorMsg() override;
  bool Check() override;
};

void RegisterSpatialChecksModule();

}  // namespace sulka
