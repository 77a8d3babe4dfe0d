#pragma once
// Rectangle entities: every spatial object is a container carrying an
// axis-parallel box and a reference point. The reference point is kept as
// fractions of the box (0 = min corner, 1 = max corner), so moving or
// resizing the box carries the point along and a label anchored at a
// corner stays at that corner.
//
// The box tests here are what window queries, the quadtree and the drawing
// walk run for every element, so they read the corner objects directly and
// allocate nothing once the box exists.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/elements/element.h"
#include "geometry/coordinate.h"
#include "geometry/drawstyles.h"

namespace sulka {

class TRectangle : public TElement {
  SULKA_CLASS(TRectangle, TElement)
 public:
  // The empty box.
  TRectangle();
  explicit TRectangle(RawInit r) : TElement(r), minX_(0), minY_(0), maxX_(0), maxY_(0) {}
  TRectangle(double minX, double minY, double maxX, double maxY);

  double GetMinX() const { return minX_; }
  double GetMinY() const { return minY_; }
  double GetMaxX() const { return maxX_; }
  double GetMaxY() const { return maxY_; }
  void SetMinX(double v) { minX_ = v; }
  void SetMinY(double v) { minY_ = v; }
  void SetMaxX(double v) { maxX_ = v; }
  void SetMaxY(double v) { maxY_ = v; }
  double GetWidth() const { return GetMaxX() - GetMinX(); }
  double GetHeight() const { return GetMaxY() - GetMinY(); }
  // The min corner stays; the max corner moves.
  void SetWidth(double v) { SetMaxX(GetMinX() + v); }
  void SetHeight(double v) { SetMaxY(GetMinY() + v); }

  virtual TRectangle* Clone() const;
  // Copies the four values from another rectangle; anything else is ignored.
  void Assign(const TElement* source);

  void Reset();
  // Strict comparisons: a value equal to a bound changes nothing.
  void ExtendByXY(double x, double y) {
    if (x < minX_) minX_ = x;
    if (x > maxX_) maxX_ = x;
    if (y < minY_) minY_ = y;
    if (y > maxY_) maxY_ = y;
  }
  void ExtendByCoordinate(const TCoordinate* c);
  // An invalid (for instance empty) rectangle adds nothing.
  void ExtendByRectangle(const TRectangle* other);
  bool IsValid() const;
  // Closed: boxes that only touch intersect.
  bool Intersects(const TRectangle& other) const;
  void Normalize();
  void GetCenter(double& x, double& y) const;
  void GetRectWithMargin(TRectRec& rect) const;
  void Grow(double dw, double dh);
  // The size becomes size * (1 + factor) / 2 about the centre.
  void Zoom(double factor);
  void Offset(double dx, double dy);

  TElement* CreateEnvelope() override { return Clone(); }
  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;

 private:
  // The corners are plain values, not coordinate elements of their own:
  // every feature, geometry and layer has a box, and two more heap blocks
  // for each, made and freed through the element protocol, would weigh on
  // reading or freeing a large layer. A rectangle made without its
  // constructor has both corners at (0, 0).
  double minX_ = kEmptyBoxBound;
  double minY_ = kEmptyBoxBound;
  double maxX_ = -kEmptyBoxBound;
  double maxY_ = -kEmptyBoxBound;
};

// Reference positions: 1 to 9 name the points at fractions 0, 0.5 and 1 of
// the box (X major); 0 stands for any other pair.
using TRefPosition = uint8_t;

class TRectEntity : public TOwnerEntity {
  SULKA_CLASS(TRectEntity, TOwnerEntity)
 public:
  TRectEntity() = default;

  // A free integer slot.
  int32_t Index = 0;

  // --- virtual operations ---
  virtual void SetMinX(double x);
  virtual void SetMinY(double y);
  virtual void SetRefPosition(int32_t code);
  // The box, created (empty) on first use.
  virtual TRectangle* GetRectangle() const;
  // Frees the present box and takes the given one (nil allowed).
  virtual void SetRectangle(TRectangle* rect);
  // The reference point as fractions of the box, created at (0, 0) on first use.
  virtual T2DCoordinate* GetRefPoint() const;
  // Takes the point's X and Y as the new fractions; the box does not move.
  virtual void SetRefPoint(T2DCoordinate* point);
  virtual bool MeetsRect(double minX, double minY, double maxX, double maxY);
  virtual bool IsHitCoord(const TCoordinate* c, double tolerance);
  virtual bool IsHit(double x, double y, double tolerance);
  virtual void ExtendByChildren();
  virtual void RecalculateBounds();
  // From another rectangle entity: its Index and a clone of its box.
  virtual void Assign(const TElement* source);

  // --- box ---
  double GetMinX() const { return GetRectangle()->GetMinX(); }
  double GetMinY() const { return GetRectangle()->GetMinY(); }
  double GetMaxX() const { return GetRectangle()->GetMaxX(); }
  double GetMaxY() const { return GetRectangle()->GetMaxY(); }
  void SetMaxX(double x) { GetRectangle()->SetMaxX(x); }
  void SetMaxY(double y) { GetRectangle()->SetMaxY(y); }
  bool GetIsValid() const { return GetRectangle()->IsValid(); }
  // The box size, never exactly 0: a zero extent reads 0.00001 so that the
  // fractions of the reference point stay defined. Negative extents (the
  // empty box) read as they are.
  double GetWidth() const;
  double GetHeight() const;
  // The min corner stays and the absolute reference point keeps its place.
  void SetWidth(double w);
  void SetHeight(double h);
  double GetCenterX() const;
  double GetCenterY() const;
  // The larger extent without the floor of the box size.
  double GetMaxSize() const;
  void SetBounds(const TRectRec& rect);
  void OffsetBounds(double dx, double dy) { GetRectangle()->Offset(dx, dy); }
  void SetDeltaX(double dx) { OffsetBounds(dx, 0); }
  void SetDeltaY(double dy) { OffsetBounds(0, dy); }

  bool IntersectsRect(double minX, double minY, double maxX, double maxY) const;
  bool IsInsideRect(double minX, double minY, double maxX, double maxY) const;
  bool ContainsRect(double minX, double minY, double maxX, double maxY) const;
  bool ContainsXY(double x, double y) const;
  // The overlap with the record; all zeros unless it has a positive extent
  // on both axes.
  void GetIntersection(const TRectRec& rect, TRectRec& result) const;

  // --- reference point ---
  // Absolute position; setting moves the box (an invalid box collapses
  // onto the value).
  double GetX() const;
  double GetY() const;
  void SetX(double x);
  void SetY(double y);
  // Fractions; setting keeps the absolute point and moves the box (an axis
  // that is not valid, as in the empty box, stays where it is).
  double GetRelRefX() const { return GetRefPoint()->GetX(); }
  double GetRelRefY() const { return GetRefPoint()->GetY(); }
  void SetRelRefX(double f);
  void SetRelRefY(double f);
  void SetRelRef(double fx, double fy);
  // Offset of the point from the min corner.
  double GetDeltaRefX() const { return GetWidth() * GetRelRefX(); }
  double GetDeltaRefY() const { return GetHeight() * GetRelRefY(); }
  void SetDeltaRefX(double d);
  void SetDeltaRefY(double d);
  // Setting moves the point, not the box.
  double GetAbsRefX() const { return GetX(); }
  double GetAbsRefY() const { return GetY(); }
  void SetAbsRefX(double x);
  void SetAbsRefY(double y);
  int32_t GetRefPosition() const;
  std::string GetHorizAllign() const;
  std::string GetVertAllign() const;
  void SetHorizAllign(const std::string& word);
  void SetVertAllign(const std::string& word);

  // --- bounds maintenance ---
  // Extends the box by a vertex or by another rectangle entity's box;
  // anything else (nil included) adds nothing.
  void UpdateByElement(TElement* e);
  // True rebuilds from the children on top of the present box; false
  // resets the box to empty.
  void SetUpdateNoReset(bool extend);
  // Extends the box by the element, then appends it as a child.
  void AddElement(TElement* e);

  int32_t GetSize() const override;
  TElement* CreateEnvelope() override;
  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;

 protected:
  void ChildrenFreed() override;

 private:
  bool XAxisValid() const;
  bool YAxisValid() const;

  mutable TRectangle* rect_ = nullptr;
  mutable T2DCoordinate* refPoint_ = nullptr;
};

// A selection mark over an element it does not own.
class TSelectedElement : public TRectEntity {
  SULKA_CLASS(TSelectedElement, TRectEntity)
 public:
  TSelectedElement() = default;
  // The marked element; held by handle, so a mark over an element freed
  // elsewhere reads nil instead of a dead pointer.
  TElement* GetSelected() const { return ElementByHandle(selected_); }
  void SetSelected(TElement* e) { selected_ = HandleOf(e); }
  // The marked element's name; empty when nothing (alive) is marked.
  std::string GetSelectName() const;

 private:
  int32_t selected_ = 0;
};

class TDrawRectangle : public TRectEntity {
  SULKA_CLASS(TDrawRectangle, TRectEntity)
 public:
  TDrawRectangle() = default;
  double PenWidth = 0;
  TColor PenColor = 0;
  TPenStyle PenStyle = TPenStyle::psSolid;
  TColor BrushColor = 0;
  TBrushStyle BrushStyle = TBrushStyle::bsSolid;
};

class TText : public TRectEntity {
  SULKA_CLASS(TText, TRectEntity)
 public:
  TText() = default;
  // A text's height is the height of its box; its children play no part.
  void ExtendByChildren() override;
  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;

  std::string Text;
  double Orientation = 0;
  TColor Color = 0;
  std::string FontName;
  TFontStyles FontStyle = 0;
  TFontCharset Charset = 0;
};

void RegisterRectEntityModule();

}  // namespace sulka
