#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/geomath.h"
#include "geometry/mapszm.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// S-JTSK node (X, Y) to model coordinates.
TPointRec Model(double x, double y) { return {-y, -x}; }

void ExpectPoint(const TPointRec& p, const TPointRec& want) {
  EXPECT_NEAR(p.X, want.X, 1e-6);
  EXPECT_NEAR(p.Y, want.Y, 1e-6);
}

TEST(MapsZM, SheetNumbersFollowTheirParents) {
  struct Case {
    const char* what;
    int map200, map100, map50, map25, map10;
    int want200, want100, want50, want25, want10;
  };
  const Case cases[] = {
      {"a full chain", 12, 3, 4, 1, 5, 12, 3, 4, 1, 5},
      {"invalid 1:200000 sheet", 7, 2, 1, 1, 1, 0, 0, 0, 0, 0},
      {"last valid sheets", 35, 4, 4, 4, 25, 35, 4, 4, 4, 25},
      {"out of range quarters", 1, 5, 1, 0, 26, 1, 0, 0, 0, 0},
      {"1:25000 out of range, 1:10000 still under 1:50000", 2, 1, 1, 5, 13, 2, 1, 1, 0, 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* zm = new TMapsZM();
    zm->SetMap200(c.map200);
    zm->SetMap100(c.map100);
    zm->SetMap50(c.map50);
    zm->SetMap25(c.map25);
    zm->SetMap10(c.map10);
    EXPECT_EQ(zm->GetMap200(), c.want200);
    EXPECT_EQ(zm->GetMap100(), c.want100);
    EXPECT_EQ(zm->GetMap50(), c.want50);
    EXPECT_EQ(zm->GetMap25(), c.want25);
    EXPECT_EQ(zm->GetMap10(), c.want10);
    zm->Free();
  }
}

TEST(MapsZM, MapNameByScale) {
  struct Case {
    int32_t scale;
    const char* name;
  };
  const Case cases[] = {{200000, "02"},    {100000, "02-3"},    {50000, "02-34"},
                        {25000, "02-341"}, {10000, "02-34-05"}, {30000, "02-34"}};
  auto* zm = new TMapsZM();
  zm->SetMap200(2);
  zm->SetMap100(3);
  zm->SetMap50(4);
  zm->SetMap25(1);
  zm->SetMap10(5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    zm->Scale = c.scale;
    EXPECT_EQ(zm->GetMapName(), c.name);
  }
  zm->SetMap200(7);
  EXPECT_EQ(zm->GetMapName(), "");
  zm->Free();
}

TEST(MapsZM, ReadsANameBack) {
  ScopedHeadlessServices services;
  struct Case {
    const char* name;
    int want200, want100, want50, want10;
    bool rejected;
  };
  const Case cases[] = {
      {"12-34-05", 12, 3, 4, 5, false},
      {"35-44-25", 35, 4, 4, 25, false},
      // The levels read before the bad character keep their values.
      {"12-3x-05", 12, 3, 2, 0, true},
      {"12", 12, 1, 2, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.ui.Clear();
    auto* zm = new TMapsZM();
    zm->SetMap200(1);
    zm->SetMap100(1);
    zm->SetMap50(2);
    zm->SetMapName(c.name);
    EXPECT_EQ(zm->Scale, 10000);
    EXPECT_EQ(zm->GetMap200(), c.want200);
    EXPECT_EQ(zm->GetMap100(), c.want100);
    EXPECT_EQ(zm->GetMap50(), c.want50);
    EXPECT_EQ(zm->GetMap10(), c.want10);
    if (c.rejected) {
      EXPECT_EQ(services.ui.Texts(), std::vector<std::string>{std::string("Špatné jméno mapy ZM: ") + c.name});
    } else {
      EXPECT_TRUE(services.ui.Texts().empty());
      EXPECT_EQ(zm->GetMapName(), c.name);
    }
    zm->Free();
  }
}

TEST(MapsZM, CornersFromTheGridAndItsDivisions) {
  auto* zm = new TMapsZM();
  // Quarter 1 of quarter 1 of sheet 1 starts at node 1.
  zm->SetMap200(1);
  zm->SetMap100(1);
  zm->SetMap50(1);
  zm->Scale = 50000;
  ExpectPoint(zm->GetCorner(1), {-898025.984, -909652.431});
  ExpectPoint(zm->GetCorner(0), {0, 0});
  ExpectPoint(zm->GetCorner(5), {0, 0});

  // Sheet 1 itself: nodes 1, 2, 11, 12.
  zm->Scale = 200000;
  ExpectPoint(zm->GetCorner(1), Model(909652.431, 898025.984));
  ExpectPoint(zm->GetCorner(2), Model(924005.96, 805128.319));
  ExpectPoint(zm->GetCorner(3), Model(984669.564, 910223.928));
  ExpectPoint(zm->GetCorner(4), Model(999206.329, 816140.335));
  const TPointRec c3 = zm->GetCorner(3);
  const TPointRec c4 = zm->GetCorner(4);
  EXPECT_DOUBLE_EQ(zm->GetAngle(), GeoMath::VectorAngle(c4.X - c3.X, c4.Y - c3.Y));
  EXPECT_GT(zm->GetAngle(), 1.5 * GeoMath::kPi);  // the lower edge runs east, a little south
  EXPECT_DOUBLE_EQ(zm->GetZMCenterX(),
                   (zm->GetCorner(1).X + zm->GetCorner(2).X + zm->GetCorner(3).X + zm->GetCorner(4).X) / 4);
  EXPECT_DOUBLE_EQ(zm->GetZMCenterY(),
                   (zm->GetCorner(1).Y + zm->GetCorner(2).Y + zm->GetCorner(3).Y + zm->GetCorner(4).Y) / 4);

  // Of the 25 pieces of a 1:50000 sheet, number 13 is the middle one: column 2, row 2.
  zm->SetMap50(2);
  zm->SetMap10(13);
  zm->Scale = 10000;
  const TZMQuad& q = zm->Quad(2);
  auto at = [&q](double u, double v) {  // u along the rows, v down the columns, 0..1
    const TPointRec top{q.C[0].X + u * (q.C[1].X - q.C[0].X), q.C[0].Y + u * (q.C[1].Y - q.C[0].Y)};
    const TPointRec low{q.C[2].X + u * (q.C[3].X - q.C[2].X), q.C[2].Y + u * (q.C[3].Y - q.C[2].Y)};
    return TPointRec{top.X + v * (low.X - top.X), top.Y + v * (low.Y - top.Y)};
  };
  ExpectPoint(zm->GetCorner(1), at(0.4, 0.4));
  ExpectPoint(zm->GetCorner(2), at(0.6, 0.4));
  ExpectPoint(zm->GetCorner(3), at(0.4, 0.6));
  ExpectPoint(zm->GetCorner(4), at(0.6, 0.6));
  zm->Free();
}

TEST(MapsZM, TheEmptyGridNodeComesFromItsColumn) {
  // Node 17 is not in the table; sheet 16 takes its upper right corner
  // from there. Its column (nodes 27, 37) runs straight with equal steps.
  auto* zm = new TMapsZM();
  zm->SetMap200(16);
  const TPointRec corner = zm->GetCorner(2);
  ExpectPoint(corner, Model(2 * 1125356.52 - 1201191.119, 2 * 347973.572 - 353020.707));
  // Its row agrees: the row's curve through nodes 14, 15 and 16 carried on
  // once more lands within a hundred metres.
  const TPointRec along = Model(3 * 1042450.217 - 3 * 1033880.484 + 1023814.856,
                                3 * 437863.421 - 3 * 532676.92 + 627343.298);
  EXPECT_LT(std::hypot(corner.X - along.X, corner.Y - along.Y), 100);
  // The sheet is a proper quadrilateral, not one pulled to the origin.
  EXPECT_LT(std::hypot(corner.X - zm->GetCorner(1).X, corner.Y - zm->GetCorner(1).Y), 100000);

  // The box over all sheets stays in the S-JTSK quadrant.
  EXPECT_LT(zm->GetMaxX(), -300000);
  EXPECT_LT(zm->GetMaxY(), -900000);
  EXPECT_NEAR(zm->GetMinX(), -934619.816, 1e-6);  // node 31
  EXPECT_NEAR(zm->GetMinY(), -1269686.596, 1e-6);  // node 46
  EXPECT_EQ(zm->GetMap200(), 16);
  zm->Free();
}

TEST(MapsZM, ConstructionLeavesNoSheetSelected) {
  auto* zm = new TMapsZM();
  EXPECT_EQ(zm->GetMap200(), 0);
  EXPECT_EQ(zm->Scale, 200000);
  EXPECT_EQ(zm->GetMapName(), "");
  zm->Free();
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

// The sheet takes scale and angle from its "ZM" child: a written scale is
// rounded (halves to even) and stored there, a written angle is ignored.
TEST(ZMSpace, ScaleAndAngleComeFromTheBaseMapChild) {
  struct Row {
    const char* name;
    double written;
    double read;
  } rows[] = {
      {"whole", 25000, 25000},
      {"rounded down", 10000.4, 10000},
      {"rounded up", 49999.6, 50000},
      {"half to even", 24999.5, 25000},
      {"not a number", std::nan(""), 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto* space = new TZMSpace();
    space->SetScale(r.written);
    EXPECT_EQ(space->GetScale(), r.read);
    TMapsZM* zm = space->GetZM();
    ASSERT_NE(zm, nullptr);
    EXPECT_EQ(zm->GetName(), "ZM");
    EXPECT_EQ(zm->Scale, static_cast<int32_t>(r.read));
    EXPECT_EQ(space->GetZM(), zm);  // made once
    space->Free();
  }

  auto* space = new TZMSpace();
  TMapsZM* zm = space->GetZM();
  zm->SetMap200(12);
  zm->Scale = 200000;
  const double angle = zm->GetAngle();
  space->SetAngle(1.0);
  EXPECT_EQ(space->GetAngle(), angle);
  EXPECT_EQ(space->GetRAngle(), -angle);
  space->Free();
}

}  // namespace
}  // namespace sulka
