#include "geometry/cadastralsheets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "geometry/geometryclasses.h"
#include "geometry_fixture.h"

namespace sulka {
namespace {

constexpr double kSide = 7585.936;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A sheet with axis-parallel corners: 80 wide and 100 high, so its quarters
// and fifths are exact (20 each).
void PlaceSquare(TMap_SK& s, double minX, double minY) {
  s.X1 = minX, s.Y1 = minY + 100;
  s.X2 = minX + 80, s.Y2 = minY + 100;
  s.X3 = minX + 80, s.Y3 = minY;
  s.X4 = minX, s.Y4 = minY;
  s.ExtendByChildren();
}

// A grid of named sheets, each a square of 80 x 100 placed by its column
// and row so that neighbours touch.
Owned<TMaps_SK> Grid(const std::vector<std::string>& names, int32_t kladCode = 0, bool update = true) {
  Owned<TMaps_SK> grid(new TMaps_SK());
  grid->Klad_Code = kladCode;
  for (const std::string& name : names) {
    auto* s = new TMap_SK();
    s->SetFullName(name);
    const double west = s->Quadrant == 2 || s->Quadrant == 3 ? -1.0 : 1.0;
    PlaceSquare(*s, -100000 + west * s->Column * 80, -200000 - s->Row * 100);
    grid->AddMap(s);
  }
  grid->Sort();
  if (update) grid->UpdateAll();
  return grid;
}

TEST(CadastralSheet, Designations) {
  struct Case {
    const char* written;
    int32_t quadrant, column, row, section;
    const char* name;
    const char* fullName;
  } cases[] = {
      {"VS-III-5-7", 1, 3, 5, 7, "VS-III-5", "VS-III-5-7"},
      {"zs-xv-12", 2, 15, 12, 0, "ZS-XV-12", "ZS-XV-12"},
      {"ZS-XV-12", 2, 15, 12, 0, "ZS-XV-12", "ZS-XV-12"},
      {" zj - iv - 3 - 20 ", 3, 4, 3, 20, "ZJ-IV-3", "ZJ-IV-3-20"},
      {"VJ-II", 4, 2, 0, 0, "VJ-II-0", "VJ-II-0"},
      {"ZS-XV", 2, 15, 0, 0, "ZS-XV-0", "ZS-XV-0"},
      // An empty token ends the reading.
      {"VS--5", 1, 0, 0, 0, "VS-?-0", "VS-?-0"},
      {"-III-5", 0, 0, 0, 0, "?-?-0", "?-?-0"},
      // Unreadable numbers become 0; anything else but the four pairs too.
      {"VS-III-abc-2", 1, 3, 0, 2, "VS-III-0", "VS-III-0-2"},
      {"VS-III-5-x", 1, 3, 5, 0, "VS-III-5", "VS-III-5"},
      {"AB-III-5", 0, 3, 5, 0, "?-III-5", "?-III-5"},
      {"V-III-5", 0, 3, 5, 0, "?-III-5", "?-III-5"},
      {"", 0, 0, 0, 0, "?-?-0", "?-?-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    Owned<TMap_SK> s(new TMap_SK());
    s->Quadrant = 4, s->Column = 9, s->Row = 9, s->Section = 9;  // all cleared by the write
    s->SetPropertyText("FullName", c.written);
    EXPECT_EQ(s->Quadrant, c.quadrant);
    EXPECT_EQ(s->Column, c.column);
    EXPECT_EQ(s->Row, c.row);
    EXPECT_EQ(s->Section, c.section);
    EXPECT_EQ(s->GetName(), c.name);
    EXPECT_EQ(s->GetPropertyText("FullName"), c.fullName);
    // Writing Name is the same as writing FullName.
    Owned<TMap_SK> t(new TMap_SK());
    t->SetName(c.written);
    EXPECT_EQ(t->GetFullName(), c.fullName);
  }
}

TEST(CadastralSheet, FreshSheetAndTextProperties) {
  Owned<TMap_SK> s(new TMap_SK());
  EXPECT_EQ(s->GetName(), "?-?-0");
  EXPECT_EQ(s->GetPropertyText("Column_Text"), "?");
  EXPECT_EQ(s->GetPropertyText("Quadrant_Text"), "?");
  s->Column = -3;
  EXPECT_EQ(s->GetColumn_Text(), "?");
  s->SetPropertyText("Column_Text", "xiv");
  EXPECT_EQ(s->Column, 14);
  EXPECT_EQ(s->GetColumn_Text(), "XIV");
  struct Pair {
    const char* text;
    int32_t quadrant;
  } pairs[] = {{"vs", 1}, {"ZSx", 2}, {"zj", 3}, {"VJ", 4}, {"V", 0}, {"SV", 0}, {"", 0}};
  for (const Pair& p : pairs) {
    s->Quadrant = 3;
    s->SetPropertyText("Quadrant_Text", p.text);
    EXPECT_EQ(s->Quadrant, p.quadrant) << p.text;
  }
  for (int q = 1; q <= 4; ++q) {
    s->Quadrant = q;
    EXPECT_EQ(s->GetQuadrant_Text(), (std::vector<std::string>{"VS", "ZS", "ZJ", "VJ"}[q - 1]));
  }
  s->Quadrant = 5;
  EXPECT_EQ(s->GetQuadrant_Text(), "?");
}

TEST(CadastralSheet, KladCodeSelectsTheRowOrigin) {
  struct Case {
    int32_t code, origin;
  } cases[] = {{1, 33}, {2, 32}, {0, 45}, {3, 45}, {-1, 45}};
  for (const Case& c : cases) EXPECT_EQ(CadastralRowOrigin(c.code), c.origin) << c.code;

  Owned<TMap_SK> s(new TMap_SK());
  s->SetFullName("VS-I-1");
  s->SetPropertyInteger("Klad_Code", 1);
  EXPECT_DOUBLE_EQ(s->GetMinY_SK(), 242749.952);
  EXPECT_DOUBLE_EQ(s->GetMaxY_SK(), 250335.888);
  s->Klad_Code = 0;
  EXPECT_DOUBLE_EQ(s->GetMinY_SK(), 44 * kSide);
  EXPECT_DOUBLE_EQ(s->GetMaxY_SK(), 45 * kSide);
  s->Klad_Code = 2;
  EXPECT_DOUBLE_EQ(s->GetMinY_SK(), 31 * kSide);
}

TEST(CadastralSheet, GridExtentByQuadrant) {
  struct Case {
    const char* name;
    double minX, maxX;
  } cases[] = {
      {"VS-I-1", 0, kSide},         {"VJ-III-1", 2 * kSide, 3 * kSide}, {"ZS-I-1", -kSide, 0},
      {"ZJ-III-1", -3 * kSide, -2 * kSide}, {"?-III-1", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owned<TMap_SK> s(new TMap_SK());
    s->SetFullName(c.name);
    EXPECT_DOUBLE_EQ(s->GetMinX_SK(), c.minX);
    EXPECT_FALSE(s->GetPropertyText("MinX_SK").empty());
    EXPECT_DOUBLE_EQ(s->GetMaxX_SK(), c.maxX);
    // The south quadrants use the northern rule for rows.
    EXPECT_DOUBLE_EQ(s->GetMinY_SK(), 44 * kSide);
    EXPECT_TRUE(s->ContainsSK(s->GetMinX_SK(), s->GetMinY_SK()));
    EXPECT_TRUE(s->ContainsSK(s->GetMaxX_SK(), s->GetMaxY_SK()));
    EXPECT_FALSE(s->ContainsSK(c.maxX + 0.001, 44.5 * kSide));
    EXPECT_FALSE(s->ContainsSK(c.minX, 45 * kSide + 0.001));
  }
  // Whole fathoms times the fathom: column 3's west edge is 8000 fathoms.
  Owned<TMap_SK> s(new TMap_SK());
  s->SetFullName("VS-III-1");
  EXPECT_EQ(s->GetMinX_SK(), 8000 * 1.896484);
  // Numbers a file may carry do not overflow.
  s->Column = std::numeric_limits<int32_t>::max();
  s->Row = std::numeric_limits<int32_t>::min();
  EXPECT_GT(s->GetMaxX_SK(), 1e13);
  EXPECT_GT(s->GetMinY_SK(), 1e13);
}

TEST(CadastralSheet, CornersFromAPolygon) {
  // A turned sheet: the highest vertex is corner 1, the easternmost 2, the
  // lowest 3, the westernmost 4, whatever the order of the vertices.
  Owned<TAreaElement> area(new TAreaElement());
  area->AddXY(-1000, -2010);  // south
  area->AddXY(-990, -2000);   // east
  area->AddXY(-1000, -1990);  // north
  area->AddXY(-1010, -2000);  // west
  area->AddXY(-1000, -2010);
  area->RecalculateBoundsFromCoords();
  Owned<TMap_SK> s(new TMap_SK());
  s->SetByGeometry(area.get());
  EXPECT_EQ(s->X1, -1000);
  EXPECT_EQ(s->Y1, -1990);
  EXPECT_EQ(s->X2, -990);
  EXPECT_EQ(s->Y2, -2000);
  EXPECT_EQ(s->X3, -1000);
  EXPECT_EQ(s->Y3, -2010);
  EXPECT_EQ(s->X4, -1010);
  EXPECT_EQ(s->Y4, -2000);
  EXPECT_EQ(s->GetMinX(), -1010);
  EXPECT_EQ(s->GetMinY(), -2010);
  EXPECT_EQ(s->GetMaxX(), -990);
  EXPECT_EQ(s->GetMaxY(), -1990);
  // The first vertex at an extreme wins.
  Owned<TAreaElement> square(new TAreaElement());
  for (auto [x, y] : std::vector<std::pair<double, double>>{{-20, -10}, {-10, -10}, {-10, -20}, {-20, -20}})
    square->AddXY(x, y);
  s->SetByGeometry(square.get());
  EXPECT_EQ(s->X1, -20);  // (-10, -10) is as high, but later
  EXPECT_EQ(s->X2, -10);
  EXPECT_EQ(s->Y2, -10);  // (-10, -20) is as far east, but later
  EXPECT_EQ(s->X3, -10);
  EXPECT_EQ(s->Y3, -20);
  EXPECT_EQ(s->X4, -20);
  EXPECT_EQ(s->Y4, -10);
  // A coordinate of 0 or more keeps the start value of corners 3 and 4.
  Owned<TAreaElement> positive(new TAreaElement());
  positive->AddXY(5, 5);
  positive->AddXY(6, 6);
  s->SetByGeometry(positive.get());
  EXPECT_EQ(s->Y3, 0);
  EXPECT_EQ(s->X4, 0);
  EXPECT_EQ(s->Y1, 6);
  // Anything but a polygonal element is ignored.
  Owned<TPointElement> point(new TPointElement());
  point->SetMinX(-1);
  s->SetByGeometry(point.get());
  s->SetByGeometry(nullptr);
  EXPECT_EQ(s->Y1, 6);
}

TEST(CadastralSheet, SectionsByTheSideTest) {
  Owned<TMap_SK> s(new TMap_SK());
  PlaceSquare(*s, -1000, -2000);  // x -1000 .. -920, y -2000 .. -1900
  struct Case {
    const char* what;
    double x, y;
    int32_t section;
  } cases[] = {
      {"inside section 1", -990, -1910, 1},
      {"on the line between sections 1 and 2", -980, -1910, 2},
      {"on the line between sections 1 and 5", -990, -1920, 5},
      {"on the crossing of 1, 2, 5 and 6", -980, -1920, 6},
      {"north-west corner", -1000, -1900, 1},
      {"south-east", -925, -1995, 20},
      {"on the southern edge", -925, -2000, 0},
      {"on the eastern edge", -920, -1950, 0},
      {"west of the sheet, third row", -1001, -1950, 9},
      {"east of the sheet", -900, -1950, 0},
      {"not a number", kNaN, -1950, 0},
  };
  for (const Case& c : cases) {
    s->Section = 99;
    s->FindSection(c.x, c.y);
    EXPECT_EQ(s->Section, c.section) << c.what;
  }
}

TEST(CadastralSheet, PointInSheetEdgesInside) {
  Owned<TMap_SK> s(new TMap_SK());
  // A turned quadrilateral.
  s->X1 = -1000, s->Y1 = -1990;
  s->X2 = -990, s->Y2 = -2000;
  s->X3 = -1000, s->Y3 = -2010;
  s->X4 = -1010, s->Y4 = -2000;
  s->ExtendByChildren();
  struct Case {
    double x, y;
    bool in;
  } cases[] = {
      {-1000, -2000, true}, {-1000, -1990, true}, {-995, -1995, true},   {-1005, -2005, true},
      {-1009, -1991, false}, {-990, -2000, true},  {-989.99, -2000, false}, {-1000, -2010.01, false},
      {kNaN, -2000, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s->IsHit(c.x, c.y, 1000), c.in) << c.x << " " << c.y;
    Owned<T2DCoordinate> coordinate(new T2DCoordinate());
    coordinate->SetX(c.x);
    coordinate->SetY(c.y);
    EXPECT_EQ(s->IsHitCoord(coordinate.get(), 0), c.in);
  }
  EXPECT_FALSE(s->IsHitCoord(nullptr, 0));
  // A corner that is not a number: no point is in the sheet.
  s->X2 = kNaN;
  EXPECT_FALSE(s->IsHit(-1000, -2000, 0));
}

TEST(CadastralSheet, CreateSection) {
  Owned<TMap_SK> s(new TMap_SK());
  s->SetFullName("VS-III-5");
  s->Klad_Code = 1;
  // A skewed quadrilateral: the sections follow its edges.
  s->X1 = -1000, s->Y1 = -1900;
  s->X2 = -917, s->Y2 = -1903;
  s->X3 = -921, s->Y3 = -2004;
  s->X4 = -1002, s->Y4 = -2001;
  s->ExtendByChildren();

  Owned<TMap_SK> last = s->CreateSection(20);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->GetFullName(), "VS-III-5-20");
  EXPECT_EQ(last->Klad_Code, 1);
  EXPECT_NEAR(last->X3, s->X3, 1e-9);
  EXPECT_NEAR(last->Y3, s->Y3, 1e-9);
  EXPECT_EQ(last->GetMinX(), last->X4);
  EXPECT_EQ(last->GetMaxY(), last->Y1);
  EXPECT_EQ(s->Section, 0);

  Owned<TMap_SK> first = s->CreateSection(1);
  ASSERT_TRUE(first);
  EXPECT_NEAR(first->X1, s->X1, 1e-9);
  EXPECT_NEAR(first->Y1, s->Y1, 1e-9);
  // Section 6's north-west corner is where sections 1, 2, 5 and 6 meet, on
  // the sheet's dividing lines; its middle finds section 6 again.
  Owned<TMap_SK> six = s->CreateSection(6);
  ASSERT_TRUE(six);
  const double cx = (six->X1 + six->X2 + six->X3 + six->X4) / 4;
  const double cy = (six->Y1 + six->Y2 + six->Y3 + six->Y4) / 4;
  s->FindSection(cx, cy);
  EXPECT_EQ(s->Section, 6);
  for (int n = 1; n <= 20; ++n) {
    Owned<TMap_SK> part = s->CreateSection(n);
    const double mx = (part->X1 + part->X3) / 2, my = (part->Y1 + part->Y3) / 2;
    s->FindSection(mx, my);
    EXPECT_EQ(s->Section, n);
  }
  EXPECT_FALSE(s->CreateSection(0));
  EXPECT_FALSE(s->CreateSection(21));
  EXPECT_FALSE(s->CreateSection(-1));
}

TEST(CadastralGrid, NextMapBuildsTheTree) {
  Owned<TMaps_SK> grid(new TMaps_SK());
  grid->SetPropertyInteger("Klad_Code", 2);
  Owned<TMap_SK> a(new TMap_SK()), b(new TMap_SK()), c(new TMap_SK());
  a->SetFullName("ZS-XV-12");
  b->SetFullName("ZS-XV-11");
  c->SetFullName("VS-II-3");
  grid->AddMap(a.release());
  grid->AddMap(b.release());
  grid->AddMap(c.release());
  Owned<TPointElement> stranger(new TPointElement());
  grid->AddMap(stranger.get());
  grid->AddMap(nullptr);
  ASSERT_EQ(grid->GetCount(), 2);
  auto* zs = grid->GetElement(0)->As<TRectEntity>();
  EXPECT_EQ(zs->GetName(), "ZS");
  EXPECT_EQ(zs->Index, 2);
  ASSERT_EQ(zs->GetCount(), 1);
  auto* xv = zs->GetElement(0)->As<TRectEntity>();
  EXPECT_EQ(xv->GetName(), "XV");
  EXPECT_EQ(xv->Index, 15);
  ASSERT_EQ(xv->GetCount(), 2);
  EXPECT_EQ(xv->GetElement(0)->As<TMap_SK>()->Klad_Code, 2);
  // Boxes are not touched until UpdateAll.
  EXPECT_FALSE(grid->GetIsValid());
  grid->Sort();
  EXPECT_EQ(grid->GetElement(0)->GetName(), "VS");
  EXPECT_EQ(xv->GetElement(0)->GetName(), "ZS-XV-11");
}

TEST(CadastralGrid, FindByName) {
  Owned<TMaps_SK> grid = Grid({"ZS-XV-11", "ZS-XV-12", "ZS-XV-13", "ZS-XIV-12", "VS-III-5", "VS-III-6"});
  TMap_SK* lower = grid->FindMapByName("zs-xv-12");
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(lower->GetName(), "ZS-XV-12");
  EXPECT_EQ(grid->GetActualMap(), lower);
  EXPECT_EQ(grid->FindMapByName("ZS-XV-12"), lower);
  struct Case {
    const char* name;
    const char* found;  // nullptr: none
    int32_t section;
  } cases[] = {
      {"ZS-XV", nullptr, 0},      {"ZS-XV-", nullptr, 0},    {"-XV-12", nullptr, 0},
      {"ZS--12", nullptr, 0},     {"ZS", nullptr, 0},        {"", nullptr, 0},
      {"ZS-XV-14", nullptr, 0},   {"ZS-XV-10", nullptr, 0},  {"VJ-XV-12", nullptr, 0},
      {"ZS-XVI-12", nullptr, 0},  {"ZS-XV-12-3", "ZS-XV-12", 3}, {"ZS-XV-12-", "ZS-XV-12", 0},
      {"zs - xiv - 12 - 20", "ZS-XIV-12", 20}, {"VS-III-6-x", "VS-III-6", 0}, {" ZS-XV-12", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    grid->SetPropertyText("FindMapName", c.name);
    TMap_SK* found = grid->GetActualMap();
    if (!c.found) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetName(), c.found);
    EXPECT_EQ(found->Section, c.section);
  }
  // By numbers: the sheet found last answers at once and takes the section.
  TMap_SK* six = grid->FindMapByNumbers(1, 3, 6, 0);
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(grid->FindMapByNumbers(1, 3, 6, 4), six);
  EXPECT_EQ(six->Section, 4);
  grid->ResetSections();
  EXPECT_EQ(six->Section, 0);
  TMap_SK* three = grid->FindMapByName("ZS-XV-12-3");
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->Section, 3);
  grid->SetPropertyBoolean("ResetSections", true);
  EXPECT_EQ(three->Section, 0);
}

TEST(CadastralGrid, EmptyLevelsFindNothing) {
  Owned<TMaps_SK> empty(new TMaps_SK());
  EXPECT_EQ(empty->FindMapByName("VS-I-1"), nullptr);
  EXPECT_EQ(empty->FindMapAt(0, 0), nullptr);
  EXPECT_EQ(empty->FindMapAtSK(10, 10), nullptr);

  Owned<TMaps_SK> grid = Grid({"VS-I-40"});
  // An empty quadrant and an empty column beside the one that holds a sheet.
  auto* emptyQuadrant = new TRectEntity();
  emptyQuadrant->SetName("ZS");
  emptyQuadrant->Index = 2;
  grid->SetNextElement(emptyQuadrant);
  auto* vs = grid->GetElement(0)->As<TRectEntity>();
  auto* emptyColumn = new TRectEntity();
  emptyColumn->SetName("II");
  emptyColumn->Index = 2;
  vs->SetNextElement(emptyColumn);
  EXPECT_EQ(grid->FindMapByName("ZS-I-40"), nullptr);
  EXPECT_EQ(grid->FindMapByName("VS-II-40"), nullptr);
  EXPECT_NE(grid->FindMapByName("VS-I-40"), nullptr);
}

TEST(CadastralGrid, FindAtModelPoint) {
  Owned<TMaps_SK> grid = Grid({"VS-I-1", "VS-I-2", "VS-II-1", "VS-II-2", "ZS-I-1"});
  TMap_SK* s = grid->FindMapByName("VS-II-2");
  ASSERT_NE(s, nullptr);
  const double x = s->X1 + 30, y = s->Y1 - 10;  // section 2
  grid->SetActualMap(nullptr);
  EXPECT_EQ(grid->FindMapAt(x, y), s);
  EXPECT_EQ(s->Section, 0);
  grid->Sections = true;
  grid->SetActualMap(nullptr);
  grid->FindX = x;
  grid->FindY = y;
  grid->SetPropertyBoolean("FindMapXY", true);
  EXPECT_EQ(grid->GetActualMap(), s);
  EXPECT_EQ(s->Section, 2);
  EXPECT_EQ(s->GetFullName(), "VS-II-2-2");
  // The short cut: the grid's box moved away, a walk would find nothing.
  grid->GetRectangle()->Offset(1e6, 1e6);
  EXPECT_EQ(grid->FindMapAt(s->X3 - 1, s->Y3 + 1), s);
  EXPECT_EQ(s->Section, 20);
  // Outside the sheet the walk runs, and finds nothing outside the box.
  EXPECT_EQ(grid->FindMapAt(s->X1 - 10, s->Y1 - 10), nullptr);
  EXPECT_EQ(grid->GetActualMap(), nullptr);
  grid->GetRectangle()->Offset(-1e6, -1e6);
  TMap_SK* west = grid->FindMapAt(s->X1 - 10, s->Y1 - 10);
  ASSERT_NE(west, nullptr);
  EXPECT_EQ(west->GetName(), "VS-I-2");
  // Between two sheets the first in order takes the point.
  EXPECT_EQ(grid->FindMapAt(s->X1, s->Y1 - 50), west);
  EXPECT_EQ(grid->FindMapAt(0, 0), nullptr);
  EXPECT_EQ(grid->FindMapAt(kNaN, kNaN), nullptr);
}

TEST(CadastralGrid, FindAtGridPoint) {
  Owned<TMaps_SK> grid = Grid({"VS-I-1", "VS-I-2", "VS-II-1", "ZS-I-1", "ZJ-I-1", "VJ-I-1"}, 1);
  struct Case {
    double x, y;
    const char* found;
  } cases[] = {
      {10, 32.5 * kSide, "VS-I-1"},          {kSide, 32.5 * kSide, "VS-II-1"},
      {kSide - 1, 31.5 * kSide, "VS-I-2"},   {-10, 32.5 * kSide, "ZS-I-1"},
      {10, -32.5 * kSide, "VJ-I-1"},         {-10, -32.5 * kSide, "ZJ-I-1"},
      {10, 34 * kSide, nullptr},             {1e300, 1, nullptr},
      {kNaN, 1, nullptr},                    {1, -std::numeric_limits<double>::infinity(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
    grid->SetActualMap(nullptr);
    grid->FindX = c.x;
    grid->FindY = c.y;
    grid->SetPropertyBoolean("FindMapXY_SK", true);
    TMap_SK* found = grid->GetActualMap();
    if (!c.found) {
      EXPECT_EQ(found, nullptr);
      continue;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetName(), c.found);
  }
  // The sheet found last answers while it holds the point ...
  TMap_SK* first = grid->FindMapAtSK(10, 32.5 * kSide);
  ASSERT_NE(first, nullptr);
  first->Section = 7;
  EXPECT_EQ(grid->FindMapAtSK(20, 32.9 * kSide), first);
  EXPECT_EQ(first->Section, 7);  // unchanged without Sections
  // ... but not for the same extent in a southern quadrant, whose rows
  // count northwards too.
  TMap_SK* south = grid->FindMapAtSK(20, -32.9 * kSide);
  ASSERT_NE(south, nullptr);
  EXPECT_EQ(south->GetName(), "VJ-I-1");

  // With Sections: the same 4 x 5 division of the grid extent, a point on
  // a dividing line going east or south.
  grid->Sections = true;
  struct Section {
    double x, y;
    int32_t section;
  } sections[] = {
      {1, 33 * kSide - 1, 1},
      {kSide / 4, 33 * kSide - 1, 2},
      {kSide / 4 - 1, 33 * kSide - kSide / 5 - 0.001, 5},
      {kSide - 1, 32 * kSide + 1, 20},
      // In the south the northern edge lies nearer the origin.
      {1, -32 * kSide - 1, 1},
      {kSide - 1, -33 * kSide + 1, 20},
  };
  for (const Section& s : sections) {
    TMap_SK* found = grid->FindMapAtSK(s.x, s.y);
    ASSERT_NE(found, nullptr) << s.x << " " << s.y;
    EXPECT_EQ(found->Section, s.section) << s.x << " " << s.y;
  }
}

TEST(CadastralGrid, UpdateAllExtendsBottomUp) {
  Owned<TMaps_SK> grid = Grid({"VS-I-1", "VS-I-2"});
  TMap_SK* one = grid->FindMapByName("VS-I-1");
  TMap_SK* two = grid->FindMapByName("VS-I-2");
  EXPECT_EQ(grid->GetMinX(), one->X4);
  EXPECT_EQ(grid->GetMaxY(), one->Y1);
  EXPECT_EQ(grid->GetMinY(), two->Y3);
  // Moved corners move the sheet's box; the others only grow.
  two->Y3 -= 1000;
  two->X4 += 10;
  grid->SetPropertyBoolean("UpdateAll", false);
  EXPECT_EQ(two->GetMinY(), two->Y3);
  EXPECT_EQ(two->GetMinX(), two->X4);
  EXPECT_EQ(grid->GetMinY(), two->Y3);
  EXPECT_EQ(grid->GetMinX(), one->X4);
}

// Damaged grid files: every look-up stays within the children present and
// answers nil where the tree does not hold what is asked.
TEST(CadastralGrid, DamagedTreesFindNothingWrong) {
  // A gap: row 3 is missing, so positions no longer match numbers.
  Owned<TMaps_SK> gap = Grid({"VS-I-1", "VS-I-2", "VS-I-4"});
  EXPECT_EQ(gap->FindMapByName("VS-I-3"), nullptr);
  EXPECT_EQ(gap->FindMapByName("VS-I-4"), nullptr);  // position 3 is beyond the children
  EXPECT_NE(gap->FindMapByName("VS-I-2"), nullptr);
  EXPECT_EQ(gap->FindMapByName("VS-I-5"), nullptr);
  EXPECT_EQ(gap->FindMapByName("VS-I-0"), nullptr);

  // Unsorted: the walk by numbers reaches a sheet of other numbers.
  Owned<TMaps_SK> unsorted(new TMaps_SK());
  for (const char* name : {"VS-I-3", "VS-I-1", "VS-I-2"}) {
    auto* s = new TMap_SK();
    s->SetFullName(name);
    unsorted->AddMap(s);
  }
  EXPECT_EQ(unsorted->FindMapByName("VS-I-1"), nullptr);
  EXPECT_EQ(unsorted->FindMapByName("VS-I-5"), nullptr);
  EXPECT_NE(unsorted->FindMapByName("VS-I-3"), nullptr);

  // Column 0, quadrant 0 and numbers at the ends of the integers.
  Owned<TMaps_SK> odd = Grid({"VS-?-1", "?-I-1"});
  EXPECT_NE(odd->FindMapByNumbers(1, 0, 1, 0), nullptr);
  EXPECT_NE(odd->FindMapByNumbers(0, 1, 1, 0), nullptr);
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(odd->FindMapByNumbers(kMax, kMax, kMax, 0), nullptr);
  EXPECT_EQ(odd->FindMapByNumbers(kMin, kMin, kMin, 0), nullptr);
  auto* quadrant = odd->GetElement(0)->As<TRectEntity>();
  quadrant->Index = kMin;
  EXPECT_EQ(odd->FindMapByNumbers(kMax, 1, 1, 0), nullptr);

  // Strangers in the tree: a point among the quadrants, a text among the
  // sheets.
  Owned<TMaps_SK> mixed = Grid({"VS-I-1", "VS-I-2"});
  auto* column = mixed->GetElement(0)->AsEntity()->GetElement(0)->AsEntity();
  auto* text = new TTextElement();
  column->InsertElement(0, text);
  EXPECT_EQ(mixed->FindMapByName("VS-I-1"), nullptr);
  column->SetElementToRemove(text);
  text->Free();
  mixed->InsertElement(0, new TStringElement());
  EXPECT_EQ(mixed->FindMapByName("VS-I-1"), nullptr);

  // NaN corners: the sheet holds no point, so neither the walk nor the
  // short cut answers with it, and the boxes stay as the others make them.
  Owned<TMaps_SK> nan = Grid({"VS-I-1", "VS-I-2"}, 0, false);
  TMap_SK* broken = nan->FindMapByName("VS-I-1");
  TMap_SK* sound = nan->FindMapByName("VS-I-2");
  const double x = broken->X1 + 5, y = broken->Y1 - 5;
  broken->X2 = broken->Y1 = kNaN;
  nan->UpdateAll();
  EXPECT_TRUE(nan->GetIsValid());
  EXPECT_EQ(nan->GetMaxY(), sound->Y1);
  nan->SetActualMap(broken);
  EXPECT_EQ(nan->FindMapAt(x, y), nullptr);
  EXPECT_EQ(nan->FindMapAt(sound->X1 + 5, sound->Y1 - 5), sound);
}

// The same damage read from a grid file: every designation of the grid's
// range and points all over it answer a sheet that holds what was asked, or
// nil.
TEST(CadastralGrid, DamagedGridFileAnswersWithinItsChildren) {
  Owned<TMaps_SK> damaged(new TMaps_SK());
  damaged->Klad_Code = 1;
  for (const char* name : {"VS-II-3", "VS-II-1", "VS-?-1", "VS-II-5", "ZS-I-2", "?-I-1", "ZS-III-2"}) {
    auto* s = new TMap_SK();
    s->SetFullName(name);
    const double west = s->Quadrant == 2 ? -1.0 : 1.0;
    PlaceSquare(*s, -100000 + west * s->Column * 80, -200000 - s->Row * 100);
    damaged->AddMap(s);
  }
  damaged->UpdateAll();
  damaged->FindMapByName("VS-II-5")->X2 = kNaN;  // and the tree is left unsorted
  Owned<TElement> loaded(testing::RoundTrip(damaged.get()));
  ASSERT_TRUE(loaded);
  auto* grid = loaded->As<TMaps_SK>();
  ASSERT_NE(grid, nullptr);
  for (int q = -1; q <= 5; ++q)
    for (int c = -1; c <= 6; ++c)
      for (int r = -1; r <= 7; ++r) {
        if (TMap_SK* s = grid->FindMapByNumbers(q, c, r, 0)) {
          EXPECT_TRUE(s->Quadrant == q && s->Column == c && s->Row == r) << s->GetName();
        }
        const double x = (c - 0.5) * kSide * (q == 2 || q == 3 ? -1 : 1);
        const double y = (33.5 - r) * kSide * (q == 3 || q == 4 ? -1 : 1);
        if (TMap_SK* s = grid->FindMapAtSK(x, y)) {
          // South quadrants count their rows northwards too.
          EXPECT_TRUE(s->ContainsSK(x, std::fabs(y))) << s->GetName();
          EXPECT_EQ(s->Quadrant, x >= 0 ? (y >= 0 ? 1 : 4) : (y >= 0 ? 2 : 3)) << s->GetName();
        }
      }
  for (double x = -100500; x <= -99400; x += 7)
    for (double y = -200800; y <= -199900; y += 7)
      if (TMap_SK* s = grid->FindMapAt(x, y)) {
        EXPECT_TRUE(s->Contains(x, y));
        EXPECT_FALSE(std::isnan(s->X2));
      }
}

TEST(CadastralGrid, SurvivesAnObjectFile) {
  Owned<TMaps_SK> grid = Grid({"ZS-XV-11", "ZS-XV-12", "VS-III-5"}, 1);
  grid->Sections = true;
  Owned<TElement> loaded(testing::RoundTrip(grid.get()));
  ASSERT_TRUE(loaded);
  auto* copy = loaded->As<TMaps_SK>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Klad_Code, 1);
  EXPECT_TRUE(copy->Sections);
  TMap_SK* s = copy->FindMapByName("ZS-XV-12");
  ASSERT_NE(s, nullptr);
  TMap_SK* original = grid->FindMapByName("ZS-XV-12");
  EXPECT_EQ(s->X3, original->X3);
  EXPECT_EQ(s->Klad_Code, 1);
  EXPECT_EQ(s->GetMinY(), original->GetMinY());
  EXPECT_EQ(copy->FindMapAt(original->X1 + 1, original->Y1 - 1), s);
}

}  // namespace
}  // namespace sulka
