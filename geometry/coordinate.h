#pragma once
// Vertices and the plain records that carry points and boxes between the
// spatial routines.
//
// A vertex is an element of its own so that geometries can hold it as a
// child, share it and store it; it is also the smallest element of the
// model, so it keeps nothing but its byte tag and its doubles.

#include <cstdint>

#include "core/elements/element.h"

namespace sulka {

// A point as two doubles.
struct TPointRec {
  double X = 0;
  double Y = 0;
};

// A box as four doubles, in this order.
struct TRectRec {
  double MinX = 0;
  double MinY = 0;
  double MaxX = 0;
  double MaxY = 0;
};

// The bound of the empty box: it starts inverted at (+1e30, +1e30, -1e30,
// -1e30), so the first point added defines it.
inline constexpr double kEmptyBoxBound = 1e30;

// A vertex with no coordinates of its own: reads -1 and ignores writes, so
// that a vertex kind without Z answers Z = -1.
class TCoordinate : public TElement {
  SULKA_CLASS(TCoordinate, TElement)
 public:
  TCoordinate() = default;

  virtual double GetX() const { return -1; }
  virtual double GetY() const { return -1; }
  virtual double GetZ() const { return -1; }
  virtual void SetX(double) {}
  virtual void SetY(double) {}
  virtual void SetZ(double) {}
  // A new vertex of the same class with the same coordinates and tag.
  virtual TCoordinate* Clone() const;
  // The box of the vertex: the point itself. Symbols widen it.
  virtual void GetBounds(TRectRec& rect) const;

  TElement* CreateEnvelope() override;
  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;

  // A tag carried, copied and stored with the vertex; its meaning belongs
  // to whoever sets it.
  uint8_t CS = 0;
};

class T2DCoordinate : public TCoordinate {
  SULKA_CLASS(T2DCoordinate, TCoordinate)
 public:
  T2DCoordinate() = default;
  T2DCoordinate(double x, double y) : x_(x), y_(y) {}

  double GetX() const override { return x_; }
  double GetY() const override { return y_; }
  void SetX(double x) override { x_ = x; }
  void SetY(double y) override { y_ = y; }

  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;

 protected:
  double x_ = 0;
  double y_ = 0;
};

class T3DCoordinate : public T2DCoordinate {
  SULKA_CLASS(T3DCoordinate, T2DCoordinate)
 public:
  T3DCoordinate() = default;
  T3DCoordinate(double x, double y, double z) : T2DCoordinate(x, y), z_(z) {}

  double GetZ() const override { return z_; }
  void SetZ(double z) override { z_ = z; }

  void ReadData(FilerReader& r, TEntity* loader) override;
  void WriteData(FilerWriter& w) override;

 protected:
  double z_ = 0;
};

}  // namespace sulka
