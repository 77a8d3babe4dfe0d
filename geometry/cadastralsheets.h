#pragma once
// The sheet grids of the old land cadastre (Gusterberg and St. Stephan).
// A grid is laid out in four quadrants around its origin; a sheet is 4000
// fathoms square in grid coordinates and an arbitrary quadrilateral in
// model coordinates, given by its four corners. A sheet divides into 20
// sections, 4 columns by 5 rows, numbered by rows from the north-west.
//
// A grid is a tree of three levels: quadrants (plain rectangle entities
// whose Index is the quadrant number), columns (Index the column number)
// and sheets. The look-up by numbers is positional: the grid files keep the
// tree sorted and without gaps, and every position is checked against the
// children present, so a file that breaks that only finds nothing.
//
// Point tests use one side test: P lies strictly left of A -> B when
// (Bx - Ax)(Py - Ay) - (By - Ay)(Px - Ax) > 0. A point on an edge lies in
// the sheet; a point on a dividing line belongs to the section east or
// south of it.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/elements/owned.h"
#include "geometry/rectentity.h"

namespace sulka {

class TGeometry;

// The grid unit in metres, and a sheet's side (4000 fathoms) in metres.
inline constexpr double kCadastralFathom = 1.896484;
inline constexpr double kCadastralSheetSide = 7585.936;

// The row origin a grid code selects: 1 gives 33, 2 gives 32, any other 45.
int32_t CadastralRowOrigin(int32_t kladCode);

// One sheet, or one section of a sheet.
class TMap_SK : public TRectEntity {
  SULKA_CLASS(TMap_SK, TRectEntity)
 public:
  TMap_SK() = default;

  // Corners in model coordinates, clockwise from the north-west:
  // 1 north-west, 2 north-east, 3 south-east, 4 south-west.
  double X1 = 0, Y1 = 0;
  double X2 = 0, Y2 = 0;
  double X3 = 0, Y3 = 0;
  double X4 = 0, Y4 = 0;

  int32_t Klad_Code = 0;
  // 0 not set, 1 north-east, 2 north-west, 3 south-west, 4 south-east.
  int32_t Quadrant = 0;
  // 1 is the column next to the origin meridian; 0 not set.
  int32_t Column = 0;
  int32_t Row = 0;
  // 0 the whole sheet, 1 to 20 a section.
  int32_t Section = 0;

  // Quadrant text, "-", Roman column, "-", row; computed, never stored.
  std::string GetName() const override;
  // Reads a designation (see SetFullName).
  void SetName(std::string_view name) override;
  bool IsNameStored() const override { return false; }

  // The name, with "-" and the section when Section is above 0.
  std::string GetFullName() const;
  // Clears quadrant, column, row and section, then reads "-"-separated
  // trimmed tokens: quadrant text, Roman column, row, section. Reading goes
  // on only while a token ends with "-"; an empty token ends it.
  void SetFullName(const std::string& text);

  // "VS", "ZS", "ZJ", "VJ" for 1 to 4, "?" otherwise.
  std::string GetQuadrant_Text() const;
  // The first two characters in upper case; any other pair (or a shorter
  // text) gives 0.
  void SetQuadrant_Text(const std::string& text);
  // Roman numerals; "?" when the column gives no numeral.
  std::string GetColumn_Text() const;
  void SetColumn_Text(const std::string& text);

  // Row origin from Klad_Code.
  int32_t RowOrigin() const { return CadastralRowOrigin(Klad_Code); }

  // The extent in grid coordinates (metres, X east, Y north of the origin),
  // each bound a whole count of fathoms times the fathom.
  double GetMinX_SK() const;
  double GetMaxX_SK() const;
  double GetMinY_SK() const;
  double GetMaxY_SK() const;

  // The corners from a polygon's vertices (the extreme vertices, the first
  // one winning at a tie), then the box; anything but a polygonal element
  // is ignored.
  void SetByGeometry(TGeometry* g);

  // Section 1 to 20 of this sheet as a new sheet owned by the caller; nil
  // for any other number.
  Owned<TMap_SK> CreateSection(int32_t section) const;
  // Section from a model point; 0 when the point lies in none.
  void FindSection(double x, double y);
  // Whether a grid point lies in the grid extent (edges inside).
  bool ContainsSK(double x, double y) const;
  // Whether a model point lies in the quadrilateral (edges inside). A sheet
  // with a corner that is not a number holds no point.
  bool Contains(double x, double y) const;

  // Model point in the quadrilateral; the tolerance plays no part.
  bool IsHit(double x, double y, double tolerance) override;
  bool IsHitCoord(const TCoordinate* c, double tolerance) override;
  // The box from the corners: MinX = X4, MinY = Y3, MaxX = X2, MaxY = Y1.
  void ExtendByChildren() override;
};

// One grid.
class TMaps_SK : public TRectEntity {
  SULKA_CLASS(TMaps_SK, TRectEntity)
 public:
  TMaps_SK() = default;

  // Row-origin code given to every sheet added by NextMap.
  int32_t Klad_Code = 0;
  // Searches by model point (and by grid point) also set the section.
  bool Sections = false;
  // The point of FindMapXY and FindMapXY_SK.
  double FindX = 0, FindY = 0;

  // The sheet found last; nil after a failed search.
  TMap_SK* GetActualMap() const { return actual_.get(); }
  void SetActualMap(TMap_SK* map) { actual_ = map; }

  // Adds a sheet under the quadrant and column its name gives, made when
  // missing; the sheet takes the grid's Klad_Code. Boxes are not touched.
  // Anything but a sheet is ignored.
  void AddMap(TElement* e);
  void SetNextMap(TElement* e) { AddMap(e); }

  // Quadrants by Index, their columns by Index, the sheets by Row.
  void Sort();
  void SetSort(bool v) {
    if (v) Sort();
  }
  // Bottom-up: each sheet's box from its corners, then columns, quadrants
  // and the grid extended by their children (extended, not reset).
  void UpdateAll();
  void SetUpdateAll(bool) { UpdateAll(); }
  void ResetSections();
  void SetResetSections(bool v) {
    if (v) ResetSections();
  }

  // Each returns the sheet found or nil and leaves it in ActualMap.
  TMap_SK* FindMapByNumbers(int32_t quadrant, int32_t column, int32_t row, int32_t section);
  TMap_SK* FindMapByName(std::string_view name);
  // Model point.
  TMap_SK* FindMapAt(double x, double y);
  // Grid point (X east, Y north).
  TMap_SK* FindMapAtSK(double x, double y);

  void SetFindMapName(const std::string& name) { FindMapByName(name); }
  void SetFindMapXY(bool v) {
    if (v) FindMapAt(FindX, FindY);
  }
  void SetFindMapXY_SK(bool v) {
    if (v) FindMapAtSK(FindX, FindY);
  }

  int32_t RowOrigin() const { return CadastralRowOrigin(Klad_Code); }

 private:
  ElementRef<TMap_SK> actual_;
};

// TMap_SK and TMaps_SK.
void RegisterCadastralSheetGridModule();

}  // namespace sulka
