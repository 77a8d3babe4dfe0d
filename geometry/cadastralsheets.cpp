/*
 * Finds cadastral map sheets by designation, by number or by a point in model or grid coordinates,
 * and divides a sheet into 20 sections. TMaps_SK holds a tree of quadrant groups, column groups
 * and TMap_SK sheets, which AddMap builds, Sort orders and UpdateAll fits with bounding boxes. The
 * look-up by number computes child positions and so needs the sorted tree without gaps; the one by
 * model point skips groups by their boxes and so needs them up to date. The look-ups share
 * actual_, the sheet found last, and store the section in the sheet itself.
 */
#include "geometry/cadastralsheets.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/walk/walker.h"
#include "geometry/geometryclasses.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_Map_SK";

// A designation's "-"-separated tokens, each trimmed, and whether a "-"
// ended it.
class DesignationReader {
 public:
  explicit DesignationReader(std::string_view text) : text_(text) {}
  // False at the end of the text.
  bool Next(std::string& token, bool& dashFollows) {
    // The position may equal the length once, which yields a last empty token after a closing
    // dash: "VS-I-" reads as "VS", "I" and "". Without a further dash the position moves past the
    // length and the next call ends.
    if (pos_ > text_.size()) return false;
    const size_t dash = text_.find('-', pos_);
    const size_t end = dash == std::string_view::npos ? text_.size() : dash;
    token = TrimSpaces(text_.substr(pos_, end - pos_));
    dashFollows = dash != std::string_view::npos;
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// Looks at the first two characters only and ignores their case, so "vs" gives 1. Anything else
// gives 0, which stands for no quadrant.
int32_t QuadrantOfPair(std::string_view text) {
  if (text.size() < 2) return 0;
  // The cast to unsigned char is required, because toupper is undefined for negative values other
  // than EOF.
  const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
  if (a == 'V' && b == 'S') return 1;
  if (a == 'Z' && b == 'S') return 2;
  if (a == 'Z' && b == 'J') return 3;
  if (a == 'V' && b == 'J') return 4;
  return 0;
}

// Whole fathoms to metres; the count stays exact in 64 bits.
double Fathoms(int64_t count) { return static_cast<double>(count) * kCadastralFathom; }

// The side test: > 0 when P lies strictly left of A -> B.
double Side(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

struct Pt {
  double x, y;
};
Pt Lerp(Pt a, Pt b, double t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }

// Child k of a container, nil outside 0 .. count - 1.
TElement* ChildAt(const TEntity* container, int64_t k) {
  if (!container || k < 0 || k >= container->GetCount()) return nullptr;
  return container->GetElement(static_cast<int>(k));
}

TRectEntity* RectChild(const TEntity* container, int64_t k) {
  TElement* e = ChildAt(container, k);
  return e ? e->As<TRectEntity>() : nullptr;
}

TMap_SK* SheetChild(const TEntity* container, int64_t k) {
  TElement* e = ChildAt(container, k);
  return e ? e->As<TMap_SK>() : nullptr;
}

int ChildCount(const TEntity* container) { return container ? container->GetCount() : 0; }

// The closed box.
bool BoxHolds(const TRectEntity* e, double x, double y) {
  const TRectangle* r = e->GetRectangle();
  return r->GetMinX() <= x && x <= r->GetMaxX() && r->GetMinY() <= y && y <= r->GetMaxY();
}

// The quadrant or column child of that name, made when missing.
TRectEntity* FindOrMakeGroup(TRectEntity* parent, const std::string& name, int32_t index) {
  TElement* found = parent->FindElementByName(name);
  auto* group = found ? found->As<TRectEntity>() : nullptr;
  if (!group) {
    group = new TRectEntity();
    group->SetName(name);
    parent->SetNextElement(group);
  }
  group->Index = index;
  return group;
}

void SortChildren(TEntity* container, const char* property) {
  if (ChildCount(container) < 2) return;
  Owned<TSortElementsByInteger> sorter(new TSortElementsByInteger());
  sorter->PropertyName = property;
  sorter->SetInput(container);
  sorter->DoIt();
  // Detaches the container before the sorter is freed.
  sorter->SetInput(nullptr);
}

// Section by the 4 x 5 division of a sheet's grid extent, for a grid point
// the sheet holds: rows from the northern edge, a point on a dividing line
// going east or south. The south quadrants count rows by the distance from
// the origin, as the sheet look-up does, so their northern edge lies at
// -MinY_SK.
int32_t SectionInGridExtent(const TMap_SK& sheet, double x, double y) {
  const double w = kCadastralSheetSide / 4;
  const double h = kCadastralSheetSide / 5;
  const double fromWest = x - sheet.GetMinX_SK();
  const double fromNorth = y < 0 ? -y - sheet.GetMinY_SK() : sheet.GetMaxY_SK() - y;
  // A value that is not finite must not reach the conversion to an integer, which would be
  // undefined.
  if (!std::isfinite(fromWest) || !std::isfinite(fromNorth)) return 0;
  // The clamp keeps a point on the far edge in the last column: exactly 4000 fathoms gives 4, cut
  // to 3, so column 4.
  const int32_t i = static_cast<int32_t>(std::clamp(std::floor(fromWest / w), 0.0, 3.0)) + 1;
  const int32_t j = static_cast<int32_t>(std::clamp(std::floor(fromNorth / h), 0.0, 4.0)) + 1;
  return 4 * (j - 1) + i;
}
}  // namespace

// The row whose southern edge lies at grid Y 0. Row numbers fall towards the north from there.
int32_t CadastralRowOrigin(int32_t kladCode) {
  if (kladCode == 1) return 33;
  if (kladCode == 2) return 32;
  return 45;
}

SULKA_DEFINE_CLASS(TMap_SK, kUnit) {
  using C = TMap_SK;
  // FullName and the two text properties store nothing of their own; they are read from and
  // written to the numbers.
  b.String<&C::GetFullName, &C::SetFullName>("FullName").Never();
  b.Integer<&C::Klad_Code, &C::Klad_Code>("Klad_Code");
  b.Integer<&C::Quadrant, &C::Quadrant>("Quadrant");
  b.String<&C::GetQuadrant_Text, &C::SetQuadrant_Text>("Quadrant_Text").Never();
  b.Integer<&C::Column, &C::Column>("Column");
  b.String<&C::GetColumn_Text, &C::SetColumn_Text>("Column_Text").Never();
  b.Integer<&C::Row, &C::Row>("Row");
  b.Integer<&C::Section, &C::Section>("Section");
  b.Float<&C::X1, &C::X1>("X1");
  b.Float<&C::Y1, &C::Y1>("Y1");
  b.Float<&C::X2, &C::X2>("X2");
  b.Float<&C::Y2, &C::Y2>("Y2");
  b.Float<&C::X3, &C::X3>("X3");
  b.Float<&C::Y3, &C::Y3>("Y3");
  b.Float<&C::X4, &C::X4>("X4");
  b.Float<&C::Y4, &C::Y4>("Y4");
  b.Float<&C::GetMinX_SK>("MinX_SK").Never();
  b.Float<&C::GetMinY_SK>("MinY_SK").Never();
  b.Float<&C::GetMaxX_SK>("MaxX_SK").Never();
  b.Float<&C::GetMaxY_SK>("MaxY_SK").Never();
  b.Object<TGeometry, nullptr, &C::SetByGeometry>("ByGeometry").Never();
}

SULKA_DEFINE_CLASS(TMaps_SK, kUnit) {
  using C = TMaps_SK;
  b.Integer<&C::Klad_Code, &C::Klad_Code>("Klad_Code");
  b.Object<TMap_SK, &C::GetActualMap, &C::SetActualMap>("ActualMap").Never();
  b.Boolean<&C::Sections, &C::Sections>("Sections");
  b.Float<&C::FindX, &C::FindX>("FindX");
  b.Float<&C::FindY, &C::FindY>("FindY");
  b.Object<TMap_SK, nullptr, &C::SetNextMap>("NextMap").Never();
  b.String<nullptr, &C::SetFindMapName>("FindMapName").Never();
  b.Boolean<nullptr, &C::SetFindMapXY>("FindMapXY").Never();
  b.Boolean<nullptr, &C::SetFindMapXY_SK>("FindMapXY_SK").Never();
  b.Boolean<nullptr, &C::SetSort>("Sort").Never();
  b.Boolean<nullptr, &C::SetUpdateAll>("UpdateAll").Never();
  b.Boolean<nullptr, &C::SetResetSections>("ResetSections").Never();
}

// Calls after the first do nothing.
void RegisterCadastralSheetGridModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TMap_SK::StaticClass());
  RegisterElementClass(TMaps_SK::StaticClass());
}

// --- TMap_SK ---

std::string TMap_SK::GetName() const {
  return GetQuadrant_Text() + "-" + GetColumn_Text() + "-" + IntToStr(Row);
}

void TMap_SK::SetName(std::string_view name) { SetFullName(std::string(name)); }

std::string TMap_SK::GetFullName() const {
  std::string name = GetName();
  if (Section > 0) name += "-" + IntToStr(Section);
  return name;
}

// Reads up to the first missing or empty part and leaves the rest at 0: "ZS-IV-30" gives quadrant
// 2, column 4, row 30 and section 0, while "ZS--30" gives the quadrant alone.
void TMap_SK::SetFullName(const std::string& text) {
  Quadrant = Column = Row = Section = 0;
  DesignationReader reader(text);
  std::string token;
  bool dash = false;
  if (!reader.Next(token, dash) || token.empty()) return;
  SetQuadrant_Text(token);
  if (!dash || !reader.Next(token, dash) || token.empty()) return;
  SetColumn_Text(token);
  if (!dash || !reader.Next(token, dash) || token.empty()) return;
  // A row that is not a number becomes 0, and reading goes on to the section.
  Row = StrToIntDef(token, 0);
  if (!dash || !reader.Next(token, dash) || token.empty()) return;
  Section = StrToIntDef(token, 0);
}

std::string TMap_SK::GetQuadrant_Text() const {
  switch (Quadrant) {
    case 1: return "VS";
    case 2: return "ZS";
    case 3: return "ZJ";
    case 4: return "VJ";
    default: return "?";
  }
}

void TMap_SK::SetQuadrant_Text(const std::string& text) { Quadrant = QuadrantOfPair(text); }

// A column without a Roman numeral shows as "?", which AddMap then uses as a group name like any
// other.
std::string TMap_SK::GetColumn_Text() const {
  std::string text = IntToRoman(Column);
  return text.empty() ? "?" : text;
}

void TMap_SK::SetColumn_Text(const std::string& text) { Column = RomanToInt(text); }

// Columns count away from the origin in both directions. Column 3 spans 8000 to 12000 fathoms in
// the east and -12000 to -8000 in the west. The 64-bit product cannot overflow for any column
// number.
double TMap_SK::GetMinX_SK() const {
  switch (Quadrant) {
    case 1:
    case 4: return Fathoms(int64_t{Column} * 4000 - 4000);
    case 2:
    case 3: return Fathoms(-int64_t{Column} * 4000);
    default: return 0;
  }
}

double TMap_SK::GetMaxX_SK() const {
  switch (Quadrant) {
    case 1:
    case 4: return Fathoms(int64_t{Column} * 4000);
    case 2:
    case 3: return Fathoms(-(int64_t{Column} - 1) * 4000);
    default: return 0;
  }
}

// With row origin 33, row 30 starts at 3 * 4000 = 12000 fathoms. The quadrant plays no part, so
// southern sheets get the same extent as northern ones and callers have to tell them apart.
double TMap_SK::GetMinY_SK() const { return Fathoms((int64_t{RowOrigin()} - Row) * 4000); }

double TMap_SK::GetMaxY_SK() const { return GetMinY_SK() + kCadastralSheetSide; }

// Takes the northernmost vertex as corner 1, the easternmost as 2, the southernmost as 3 and the
// westernmost as 4. This suits sheets turned slightly clockwise: of (-99, -10), (-90, -11), (-91,
// -20) and (-100, -19) each becomes one corner, in that order. On a tie the first vertex stays.
// Input that is not a TPolyElement changes nothing.
void TMap_SK::SetByGeometry(TGeometry* g) {
  auto* poly = g ? g->As<TPolyElement>() : nullptr;
  if (!poly) return;
  std::vector<TPointRec> points;
  poly->GetPoints(points);
  // Model coordinates are negative, so the start values of corners 3 and 4
  // are undercut by any vertex of a real sheet.
  Y1 = -5'000'000;
  X2 = -5'000'000;
  Y3 = 0;
  X4 = 0;
  for (const TPointRec& p : points) {
    if (p.Y > Y1) X1 = p.X, Y1 = p.Y;
    if (p.X > X2) X2 = p.X, Y2 = p.Y;
    if (p.Y < Y3) X3 = p.X, Y3 = p.Y;
    if (p.X < X4) X4 = p.X, Y4 = p.Y;
  }
  ExtendByChildren();
}

// Makes a separate sheet for one section, which the caller owns and which is not put into the
// tree. Numbers outside 1 to 20 give null. Section 7 has r = 1 and c = 2, the third column of the
// second row from the north.
Owned<TMap_SK> TMap_SK::CreateSection(int32_t section) const {
  if (section < 1 || section > 20) return nullptr;
  Owned<TMap_SK> part(new TMap_SK());
  part->Quadrant = Quadrant;
  part->Column = Column;
  part->Row = Row;
  // Its grid extent is the sheet's, so it keeps the sheet's row origin.
  part->Klad_Code = Klad_Code;
  part->Section = section;
  const int r = (section - 1) / 4;
  const int c = (section - 1) % 4;
  const Pt c1{X1, Y1}, c2{X2, Y2}, c3{X3, Y3}, c4{X4, Y4};
  // The northern and southern edges are cut into quarters first, then the lines between the cuts
  // into fifths. The parts thus follow a skewed sheet, and neighbours share their corners.
  const Pt t0 = Lerp(c1, c2, c / 4.0), t1 = Lerp(c1, c2, (c + 1) / 4.0);
  const Pt b0 = Lerp(c4, c3, c / 4.0), b1 = Lerp(c4, c3, (c + 1) / 4.0);
  const Pt n1 = Lerp(t0, b0, r / 5.0), n4 = Lerp(t0, b0, (r + 1) / 5.0);
  const Pt n2 = Lerp(t1, b1, r / 5.0), n3 = Lerp(t1, b1, (r + 1) / 5.0);
  part->X1 = n1.x, part->Y1 = n1.y;
  part->X2 = n2.x, part->Y2 = n2.y;
  part->X3 = n3.x, part->Y3 = n3.y;
  part->X4 = n4.x, part->Y4 = n4.y;
  part->ExtendByChildren();
  return part;
}

// Works on the model corners, so the sections follow the sheet's real shape. The point must lie in
// the sheet: one beyond the western or northern edge would still get column 1 or row 1. FindMapAt
// therefore calls this after Contains.
void TMap_SK::FindSection(double x, double y) {
  Section = 0;
  const Pt c1{X1, Y1}, c2{X2, Y2}, c3{X3, Y3}, c4{X4, Y4};
  int column = 0;
  for (int i = 1; i <= 4 && column == 0; ++i) {
    const Pt south = Lerp(c4, c3, i / 4.0), north = Lerp(c1, c2, i / 4.0);
    // The dividing line runs northwards, so its left side is the west. The first line with the
    // point strictly to its west closes the column, and a point on a line falls to the east.
    if (Side(south.x, south.y, north.x, north.y, x, y) > 0) column = i;
  }
  if (column == 0) return;
  int row = 0;
  for (int j = 1; j <= 5 && row == 0; ++j) {
    const Pt west = Lerp(c1, c4, j / 5.0), east = Lerp(c2, c3, j / 5.0);
    // The line runs eastwards and has the north on its left, so a point on it falls to the row
    // south of it.
    if (Side(west.x, west.y, east.x, east.y, x, y) > 0) row = j;
  }
  if (row == 0) return;
  Section = 4 * (row - 1) + column;
}

// Both ends belong to the extent, so neighbouring sheets share their border points.
bool TMap_SK::ContainsSK(double x, double y) const {
  return GetMinX_SK() <= x && x <= GetMaxX_SK() && GetMinY_SK() <= y && y <= GetMaxY_SK();
}

// The corners must run clockwise from the north-west, 1 to 4. Each edge is walked in that
// direction with the inside on its right; a sheet stored the other way round would contain none of
// its inner points.
bool TMap_SK::Contains(double x, double y) const {
  // "Not strictly left" written as <= 0, so that a corner or point that is
  // not a number fails every edge instead of passing them all.
  // The southern and northern edges first: the sheets of a column that a
  // search passes over lie north or south of the point.
  return Side(X3, Y3, X4, Y4, x, y) <= 0 && Side(X1, Y1, X2, Y2, x, y) <= 0 && Side(X4, Y4, X1, Y1, x, y) <= 0 &&
         Side(X2, Y2, X3, Y3, x, y) <= 0;
}

// The tolerance is ignored, and any point of the sheet's surface is a hit, not just its outline.
bool TMap_SK::IsHit(double x, double y, double) { return Contains(x, y); }

bool TMap_SK::IsHitCoord(const TCoordinate* c, double) { return c && Contains(c->GetX(), c->GetY()); }

// No children are visited; the box comes from one coordinate of each corner. It is right only
// while the corners are the extremes that SetByGeometry picks, and has to be renewed when they
// change.
void TMap_SK::ExtendByChildren() {
  TRectangle* r = GetRectangle();
  r->SetMinX(X4);
  r->SetMinY(Y3);
  r->SetMaxX(X2);
  r->SetMaxY(Y1);
}

// --- TMaps_SK ---

void TMaps_SK::AddMap(TElement* e) {
  auto* sheet = e ? e->As<TMap_SK>() : nullptr;
  if (!sheet) return;
  TRectEntity* quadrant = FindOrMakeGroup(this, sheet->GetQuadrant_Text(), sheet->Quadrant);
  TRectEntity* column = FindOrMakeGroup(quadrant, sheet->GetColumn_Text(), sheet->Column);
  column->SetNextElement(sheet);
  // The sheet takes over the code of the set, so both count rows from the same origin.
  sheet->Klad_Code = Klad_Code;
}

// Groups are ordered by Index and sheets by Row, the same numbers from which FindMapByNumbers
// computes positions.
void TMaps_SK::Sort() {
  SortChildren(this, "Index");
  for (int q = 0; q < ChildCount(this); ++q) {
    TRectEntity* quadrant = RectChild(this, q);
    if (!quadrant) continue;
    SortChildren(quadrant, "Index");
    for (int c = 0; c < ChildCount(quadrant); ++c)
      if (TRectEntity* column = RectChild(quadrant, c)) SortChildren(column, "Row");
  }
}

// Works from the sheets upwards, because each level takes its box from the one below. FindMapAt
// passes over a whole quadrant or column whose box misses the point, so run this after sheets are
// added or their corners changed.
void TMaps_SK::UpdateAll() {
  for (int q = 0; q < ChildCount(this); ++q) {
    TRectEntity* quadrant = RectChild(this, q);
    if (!quadrant) continue;
    for (int c = 0; c < ChildCount(quadrant); ++c) {
      TRectEntity* column = RectChild(quadrant, c);
      if (!column) continue;
      for (int s = 0; s < ChildCount(column); ++s) {
        TMap_SK* sheet = SheetChild(column, s);
        if (!sheet) continue;
        sheet->ExtendByChildren();
        column->UpdateByElement(sheet);
      }
    }
    for (int c = 0; c < ChildCount(quadrant); ++c) quadrant->UpdateByElement(RectChild(quadrant, c));
  }
  for (int q = 0; q < ChildCount(this); ++q) UpdateByElement(RectChild(this, q));
}

void TMaps_SK::ResetSections() {
  for (int q = 0; q < ChildCount(this); ++q) {
    TRectEntity* quadrant = RectChild(this, q);
    // A child that is not a group comes back as null and counts as having no children, so it needs
    // no test here.
    for (int c = 0; c < ChildCount(quadrant); ++c) {
      TRectEntity* column = RectChild(quadrant, c);
      for (int s = 0; s < ChildCount(column); ++s)
        if (TMap_SK* sheet = SheetChild(column, s)) sheet->Section = 0;
    }
  }
}

// The sheet found last is tried first, which spares the walk for repeated calls. The section is
// written into the shared sheet and replaces the one from an earlier search.
TMap_SK* TMaps_SK::FindMapByNumbers(int32_t quadrant, int32_t column, int32_t row, int32_t section) {
  if (TMap_SK* a = actual_.get(); a && a->Quadrant == quadrant && a->Column == column && a->Row == row) {
    a->Section = section;
    return a;
  }
  actual_ = nullptr;
  // Positional: child k holds number first + k in a sorted tree without
  // gaps. Every position is checked against the children present, and the
  // sheet reached must carry the numbers asked for, so a file with a gap or
  // out of order finds nothing rather than a neighbour.
  TRectEntity* first = RectChild(this, 0);
  if (!first) return nullptr;
  // With quadrants 1 to 4 present, quadrant 3 is child 3 - 1 = 2. In a column that starts with row
  // 28, row 33 is child 5.
  TRectEntity* q = RectChild(this, int64_t{quadrant} - first->Index);
  first = RectChild(q, 0);
  if (!first) return nullptr;
  TRectEntity* c = RectChild(q, int64_t{column} - first->Index);
  TMap_SK* firstSheet = SheetChild(c, 0);
  if (!firstSheet) return nullptr;
  TMap_SK* sheet = SheetChild(c, int64_t{row} - firstSheet->Row);
  if (!sheet || sheet->Quadrant != quadrant || sheet->Column != column || sheet->Row != row) return nullptr;
  sheet->Section = section;
  actual_ = sheet;
  return sheet;
}

// Unlike SetFullName this accepts no partial designation: quadrant, column and row must all be
// there, and the section is optional. The remembered sheet is dropped first, so after a name that
// cannot be read none is left.
TMap_SK* TMaps_SK::FindMapByName(std::string_view name) {
  actual_ = nullptr;
  DesignationReader reader(name);
  std::string token;
  bool dash = false;
  if (!reader.Next(token, dash) || token.empty() || !dash) return nullptr;
  const int32_t quadrant = token.size() >= 2 ? QuadrantOfPair(name) : 0;
  if (!reader.Next(token, dash) || token.empty() || !dash) return nullptr;
  const int32_t column = RomanToInt(token);
  if (!reader.Next(token, dash) || token.empty()) return nullptr;
  const int32_t row = StrToIntDef(token, 0);
  int32_t section = 0;
  if (dash && reader.Next(token, dash)) section = StrToIntDef(token, 0);
  return FindMapByNumbers(quadrant, column, row, section);
}

// Successive points mostly stay within one sheet, so the last one is tested before the tree is
// walked. With Sections off the sheet keeps the section it had.
TMap_SK* TMaps_SK::FindMapAt(double x, double y) {
  if (TMap_SK* a = actual_.get(); a && a->Contains(x, y)) {
    if (Sections) a->FindSection(x, y);
    return a;
  }
  actual_ = nullptr;
  if (!BoxHolds(this, x, y)) return nullptr;
  // The overlay asks this on every mouse move: the lists are read directly,
  // and a sheet's class is compared before it is looked up.
  const ElementClass& sheetClass = TMap_SK::StaticClass();
  for (TElement* qe : Children()) {
    auto* quadrant = qe ? qe->As<TRectEntity>() : nullptr;
    if (!quadrant || !BoxHolds(quadrant, x, y)) continue;
    for (TElement* ce : quadrant->Children()) {
      auto* column = ce ? ce->As<TRectEntity>() : nullptr;
      if (!column || !BoxHolds(column, x, y)) continue;
      for (TElement* se : column->Children()) {
        auto* sheet = se && &se->ClassType() == &sheetClass ? static_cast<TMap_SK*>(se) : se ? se->As<TMap_SK>() : nullptr;
        if (!sheet || !sheet->Contains(x, y)) continue;
        if (Sections) sheet->FindSection(x, y);
        actual_ = sheet;
        return sheet;
      }
    }
  }
  return nullptr;
}

// Computes the sheet's numbers from the grid point instead of searching. With row origin 33, a
// point 2.5 sides east and 3.2 sides north lies in quadrant 1, column 3, row 30. Points on an axis
// count as east or north.
TMap_SK* TMaps_SK::FindMapAtSK(double x, double y) {
  const int32_t quadrant = x >= 0 ? (y >= 0 ? 1 : 4) : (y >= 0 ? 2 : 3);
  TMap_SK* sheet = actual_.get();
  // The south quadrants count their rows northwards too, so a southern
  // sheet's grid extent covers a northern point: the quadrant decides first.
  if (!sheet || sheet->Quadrant != quadrant || !sheet->ContainsSK(x, y)) {
    actual_ = nullptr;
    // Beyond the numbers a sheet can carry there is no sheet.
    const double columns = std::trunc(std::fabs(x) / kCadastralSheetSide);
    const double rows = std::trunc(std::fabs(y) / kCadastralSheetSide);
    // Half the integer range leaves room for the + 1 and for the subtraction from the row origin.
    // The negated comparisons also turn away a coordinate that is not a number, before any
    // conversion to an integer.
    constexpr double kLimit = std::numeric_limits<int32_t>::max() / 2;
    if (!(columns < kLimit) || !(rows < kLimit)) return nullptr;
    sheet = FindMapByNumbers(quadrant, static_cast<int32_t>(columns) + 1,
                             RowOrigin() - static_cast<int32_t>(rows), 0);
    if (!sheet) return nullptr;
  }
  // The point is in grid coordinates, so the section comes from the grid extent and not from the
  // model corners that FindSection uses.
  if (Sections) sheet->Section = SectionInGridExtent(*sheet, x, y);
  return sheet;
}

}  // namespace sulka
