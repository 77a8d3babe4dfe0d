#pragma once
// Layer checks of a line layer against an area layer drawn from, or over,
// the same boundaries: lines that must (or must not) run inside areas,
// faces of the line network without an area feature, area boundaries
// missing in the line layer, boundaries used twice by one area or shared
// by more than two, and area rings whose member lines do not meet end to
// end. Each walks whole layers and records its markers itself.
//
// Several of them mark geometries that belong to no single feature of the
// layer examined (a face built from lines, a boundary taken out of an
// area): a carrier feature, the check's own child and Input, borrows the
// geometry to be marked just before recording, so the marker shares
// exactly that geometry.

#include <cstdint>
#include <string>

#include "checks/framework/checktool.h"

namespace sulka {

class TAreaElement;
class TFindRectEntityInQTreeByXY;
class TOwnerEntity;
class TPolyLineElement;
class TRectEntityQTree;

// The layer pair of the line-and-area checks, published as Lines and Areas.
#define SULKA_LINE_AREA_LAYERS                                \
 public:                                                      \
  TEntity* GetLines() const { return lines_.get(); }          \
  void SetLines(TEntity* e) { lines_ = e; }                   \
  TEntity* GetAreas() const { return areas_.get(); }          \
  void SetAreas(TEntity* e) { areas_ = e; }                   \
                                                              \
 protected:                                                   \
  ElementRef<TEntity> lines_;                                 \
  ElementRef<TEntity> areas_;                                 \
                                                              \
 public:

class TCheck_LIN_ARE : public TCheckTool {
  SULKA_CLASS(TCheck_LIN_ARE, TCheckTool)
  SULKA_LINE_AREA_LAYERS
  TCheck_LIN_ARE() = default;
  // Set: lines must not run inside areas; clear: they must.
  bool Inside = false;
  void DoIt() override;

 private:
  ElementRef<TRectEntityQTree> tree_;
};

class TCHeckAreaExists : public TCheckTool {
  SULKA_CLASS(TCHeckAreaExists, TCheckTool)
  SULKA_LINE_AREA_LAYERS
  TCHeckAreaExists() = default;
  TEntity* GetRefAreas() const { return refAreas_.get(); }
  void SetRefAreas(TEntity* e) { refAreas_ = e; }
  // Faces above this size are not reported; 0: no limit.
  double MaxArea = 0;
  // Compares the two area layers with each other instead of the faces of
  // the line network with the areas.
  bool RefCompareOnly = false;

  void DoIt() override;
  std::string GetErrorMsg() override;

 private:
  void CompareFaces(TRectEntityQTree* areaTree, TRectEntityQTree* refTree);
  // Records every area of the layer with no area of the other tree at its
  // reference point.
  bool CompareLayer(TEntity* layer, TRectEntityQTree* other, int32_t& markers);
  TGeometryElement* Carrier();
  ElementRef<TEntity> refAreas_;
  ElementRef<TFindRectEntityInQTreeByXY> finder_;
  std::string status_;
};

// Area boundaries missing in the line layer; the base of the other two
// boundary tests, which differ only in TestBorder.
class TCheck_ARE_LIN_LostLines : public TCheckTool {
  SULKA_CLASS(TCheck_ARE_LIN_LostLines, TCheckTool)
  SULKA_LINE_AREA_LAYERS
  TCheck_ARE_LIN_LostLines() = default;
  void DoIt() override;
  virtual void TestBorder(TPolyLineElement* line);

 protected:
  // Marks the boundary line through the carrier.
  void RecordLine(TPolyLineElement* line);
  // The area feature of the Areas layer the owner stands for (a hole
  // standing for the area holding it), as the area geometry; nil for any
  // other owner.
  TAreaElement* AreaOfLayer(TElement* owner) const;
};

// A boundary line used twice by one area.
class TCheck_ARE_LIN_SameAre : public TCheck_ARE_LIN_LostLines {
  SULKA_CLASS(TCheck_ARE_LIN_SameAre, TCheck_ARE_LIN_LostLines)
 public:
  TCheck_ARE_LIN_SameAre() = default;
  void TestBorder(TPolyLineElement* line) override;
};

// A boundary line shared by more than two areas.
class TCheck_ARE_LIN_TooManyAres : public TCheck_ARE_LIN_LostLines {
  SULKA_CLASS(TCheck_ARE_LIN_TooManyAres, TCheck_ARE_LIN_LostLines)
 public:
  TCheck_ARE_LIN_TooManyAres() = default;
  void TestBorder(TPolyLineElement* line) override;
};

// Area rings whose member lines do not meet end to end; every gap is
// marked at the end of the line before it.
class TCheck_ARE_LIN_OpenShape : public TCheckSpaceEntity {
  SULKA_CLASS(TCheck_ARE_LIN_OpenShape, TCheckSpaceEntity)
 public:
  TCheck_ARE_LIN_OpenShape() = default;
  TEntity* GetAreas() const { return areas_.get(); }
  void SetAreas(TEntity* e) { areas_ = e; }
  void DoIt() override;
  virtual void TestRing(TAreaElement* area);

 private:
  ElementRef<TEntity> areas_;
};

void RegisterLineAreaChecksModule();

}  // namespace sulka
