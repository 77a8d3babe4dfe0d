#pragma once
// The sheets of the national base map (ZM) at 1:200000, 1:100000, 1:50000,
// 1:25000 and 1:10000. A sheet is a quadrilateral whose edges are not
// parallel to the S-JTSK axes: the 1:200000 sheets come from a fixed grid
// of S-JTSK nodes, every finer sheet is a quarter (or, at 1:10000, one of
// 25 parts) of its parent.

#include <array>
#include <cstdint>
#include <string>

#include "geometry/coordinate.h"
#include "geometry/drawstyles.h"
#include "geometry/mapsheets.h"
#include "geometry/rectentity.h"

namespace sulka {

// Four corners in model coordinates: upper left (north-west), upper right,
// lower left, lower right.
struct TZMQuad {
  std::array<TPointRec, 4> C{};
};

// Quarter n (1 to 4: upper left, upper right, lower left, lower right).
TZMQuad ZMQuarter(const TZMQuad& q, int n);
// Piece n (1 to 25, row by row from the upper left) of a 5 x 5 division.
TZMQuad ZMPart(const TZMQuad& q, int n);
// Whether the number names a 1:200000 sheet: 1-4, 11-16, 21-26, 32-35.
bool IsValidZM200(int number);
// The quadrilateral of a valid 1:200000 sheet.
TZMQuad ZMSheet200(int number);

class TMapsZM : public TRectEntity {
  SULKA_CLASS(TMapsZM, TRectEntity)
 public:
  // Spans the box over every 1:200000 sheet.
  TMapsZM();
  explicit TMapsZM(RawInit r) : TRectEntity(r) {}

  // Outline drawing (window colour value, width in model units).
  TColor Color = 0;
  double PenWidth = 0;
  TPenStyle PenStyle = TPenStyle::psSolid;
  // The level the sheet stands for; stored as given.
  int32_t Scale = 200000;

  int32_t GetMap200() const { return map_[0]; }
  int32_t GetMap100() const { return map_[1]; }
  int32_t GetMap50() const { return map_[2]; }
  int32_t GetMap25() const { return map_[3]; }
  int32_t GetMap10() const { return map_[4]; }
  // Each setter clears its level first; a number its parent level cannot
  // take leaves the level at 0 (and its quadrilateral as it was).
  void SetMap200(int32_t v);
  void SetMap100(int32_t v);
  void SetMap50(int32_t v);
  void SetMap25(int32_t v);
  void SetMap10(int32_t v);

  // Corner k (1 to 4) of the sheet at level Scale (any other scale reads
  // the 1:50000 sheet); (0, 0) for other k.
  TPointRec GetCorner(int k) const;
  double GetZMCenterX() const;
  double GetZMCenterY() const;
  // Direction of the lower edge, corner 3 to corner 4, in (0, 2*pi].
  double GetAngle() const;
  // "12", "12-3", "12-34", "12-341", "12-34-05" by Scale; empty without a
  // valid 1:200000 sheet.
  std::string GetMapName() const;
  // Reads a 1:10000 name "12-34-05" (Scale becomes 10000, Map25 stays);
  // a character that is no number shows "Špatné jméno mapy ZM: " + text.
  void SetMapName(const std::string& name);

  // The quadrilateral of a level: 0 = 1:200000 ... 4 = 1:10000.
  const TZMQuad& Quad(int level) const { return quads_[static_cast<size_t>(level)]; }

 private:
  std::array<int32_t, 5> map_{};
  std::array<TZMQuad, 5> quads_{};
};

void RegisterMapsZMModule();

// A map sheet of the base-map series: its scale and angle are those of its
// base-map element, the child named "ZM", made on first use.
class TZMSpace : public TMapSpace {
  SULKA_CLASS(TZMSpace, TMapSpace)
 public:
  // The base-map element is made with the sheet, so that a sheet read from
  // a file fills it and the scale read with it has it at hand.
  TZMSpace() { GetZM(); }
  explicit TZMSpace(RawInit r) : TMapSpace(r) {}

  TMapsZM* GetZM();
  // Reads the base-map element's level; a written scale is rounded to a
  // whole number and becomes that level.
  double GetScale() const override;
  void SetScale(double v) override;
  // The angle of the selected sheet; it cannot be set.
  double GetAngle() const;
  void SetAngle(double) {}
  double GetRAngle() const { return -GetAngle(); }
};

// Registers the base-map sheet; after the map-sheet classes.
void RegisterZMSpaceModule();

}  // namespace sulka
