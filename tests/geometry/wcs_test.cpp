/*
 * Checks the coordinate systems, their elements and the world that hands them out. Conversions are
 * tested on raw doubles first and then on coordinate elements, which are changed in place. Results
 * of the raw conversions are compared bit by bit, so a changed sign of zero counts as an error.
 * The world tests share a fixture that makes a new TWCSWorld over headless services for each test
 * and frees it afterwards. Type numbers link the parts: the number read from a projection text,
 * the one a system answers and the one GetWCS takes use the same values 1 and 2.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "geometry/wcs.h"
#include "core/elements/classbuilder.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Unlike ==, this tells -0.0 from 0.0 and lets a NaN match itself.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The base keeps what it is given.
class TPlainWCS : public TWCS {
  SULKA_CLASS(TPlainWCS, TWCS)
 public:
  TPlainWCS() = default;
  // The output arguments stay unwritten, so a caller must not read them after this call.
  void ToModel(double, double, double, double&, double&, double&) const override {}
  void FromModel(double, double, double, double&, double&, double&) const override {}
  TCoordinate* CoordToModel(TCoordinate* c) const override { return c; }
  TCoordinate* CoordFromModel(TCoordinate* c) const override { return c; }
};
SULKA_DEFINE_CLASS(TPlainWCS, "T_Tests") {}

// The system a layer's .prj names: its name as written and which of ours it is.
TEST(WCS, CoordinateSystemOfWellKnownText) {
  struct Row {
    const char* what;
    const char* wkt;
    const char* name;
    // 1 is the type TJTSK answers and 2 the one TGauss_Kruger answers; 0 stands for a text that
    // matches neither, including an empty or broken one.
    int type;
  } rows[] = {
      {"British grid (ESRI)",
       "PROJCS[\"OSGB 1936 / British National Grid\",GEOGCS[\"OSGB 1936\",DATUM[\"D_OSGB_1936\"]],"
       "PROJECTION[\"Transverse_Mercator\"]]",
       "OSGB 1936 / British National Grid", 0},
      {"S-JTSK (ESRI)",
       "PROJCS[\"S-JTSK_Krovak_East_North\",GEOGCS[\"GCS_S_JTSK\"],PROJECTION[\"Krovak\"]]",
       "S-JTSK_Krovak_East_North", 1},
      {"S-JTSK (WKT 2)", "PROJCRS[\"S-JTSK / Krovak East North\",BASEGEOGCRS[\"S-JTSK\"]]",
       "S-JTSK / Krovak East North", 1},
      {"Krovak by its projection only", "PROJCS [ \"Local\", PROJECTION[\"Krovak\"]]", "Local", 1},
      {"Gauss-Krüger", "PROJCS[\"Pulkovo 1942 / Gauss-Kruger zone 3\",GEOGCS[\"Pulkovo 1942\"]]",
       "Pulkovo 1942 / Gauss-Kruger zone 3", 2},
      {"geographic only", "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\"]]", "WGS 84", 0},
      {"empty file", "", "", 0},
      {"no name", "PROJCS[", "", 0},
  };
  for (const Row& r : rows) {
    const NamedCoordinateSystem s = CoordinateSystemOfWkt(r.wkt);
    EXPECT_EQ(s.Name, r.name) << r.what;
    EXPECT_EQ(s.Type, r.type) << r.what;
  }
}

TEST(WCS, SJTSKNegatesEveryAxis) {
  TJTSK* jtsk = new TJTSK();
  struct Case {
    double a1, a2, a3, x, y, z;
  };
  // The zero in the last row must become -0.0, which only a real negation gives; 0 - 0.0 would
  // yield +0.0 and fail the bit comparison.
  const Case cases[] = {
      {7, 10, 3, -7, -10, -3},
      {745123.25, 1043567.5, 412.75, -745123.25, -1043567.5, -412.75},
      {-1, 0, -2.5, 1, -0.0, 2.5},
  };
  for (const Case& c : cases) {
    double x, y, z, a1, a2, a3;
    jtsk->ToModel(c.a1, c.a2, c.a3, x, y, z);
    EXPECT_TRUE(SameBits(x, c.x) && SameBits(y, c.y) && SameBits(z, c.z)) << c.a1;
    // Feeding the results back must restore the inputs exactly: 7 becomes -7 and then 7 again, and
    // -0.0 returns to 0.0.
    jtsk->FromModel(x, y, z, a1, a2, a3);
    EXPECT_TRUE(SameBits(a1, c.a1) && SameBits(a2, c.a2) && SameBits(a3, c.a3)) << c.a1;
  }
  jtsk->Free();
}

TEST(WCS, GaussKrugerKeepsInputsBitForBit) {
  TGauss_Kruger* gk = new TGauss_Kruger();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Values that arithmetic would disturb: adding 0.0 turns -0.0 into 0.0, and 1e-300 vanishes when
  // added to anything of ordinary size.
  const double values[][3] = {{3500123.125, 5600456.5, 300}, {-0.0, 1e-300, -1e300}, {nan, 0, 1}};
  for (const auto& v : values) {
    // v refers to a whole row of three doubles, so the pointer difference counts rows, not
    // doubles.
    SCOPED_TRACE("row " + std::to_string(&v - &values[0]));
    double x, y, z, a1, a2, a3;
    gk->ToModel(v[0], v[1], v[2], x, y, z);
    EXPECT_TRUE(SameBits(x, v[0]) && SameBits(y, v[1]) && SameBits(z, v[2]));
    // Starts from the original values rather than x, y, z, so each direction is checked on its
    // own.
    gk->FromModel(v[0], v[1], v[2], a1, a2, a3);
    EXPECT_TRUE(SameBits(a1, v[0]) && SameBits(a2, v[1]) && SameBits(a3, v[2]));
  }
  gk->Free();
}

TEST(WCS, CoordinateElementsConvertInPlace) {
  TJTSK* jtsk = new TJTSK();
  TGauss_Kruger* gk = new TGauss_Kruger();
  auto* c3 = new T3DCoordinate(7, 10, 3);
  EXPECT_EQ(jtsk->CoordToModel(c3), c3);
  EXPECT_EQ(c3->GetX(), -7);
  EXPECT_EQ(c3->GetY(), -10);
  EXPECT_EQ(c3->GetZ(), -3);
  EXPECT_EQ(jtsk->CoordFromModel(c3), c3);
  EXPECT_EQ(c3->GetX(), 7);
  EXPECT_EQ(c3->GetZ(), 3);
  // The element is back at 7, 10, 3 here, so any change would come from this call.
  EXPECT_EQ(gk->CoordToModel(c3), c3);
  EXPECT_EQ(c3->GetX(), 7);
  EXPECT_EQ(c3->GetY(), 10);

  // A 2D vertex has no Z to negate and still reads -1.
  auto* c2 = new T2DCoordinate(5, 6);
  jtsk->CoordToModel(c2);
  EXPECT_EQ(c2->GetX(), -5);
  EXPECT_EQ(c2->GetY(), -6);
  EXPECT_EQ(c2->GetZ(), -1);
  EXPECT_EQ(jtsk->CoordToModel(nullptr), nullptr);
  // The converters returned the element they were given and made no copy, so one Free for each new
  // is enough.
  c2->Free();
  c3->Free();
  gk->Free();
  jtsk->Free();
}

TEST(WCS, TypesAndAxisNames) {
  TWCS* jtsk = new TJTSK();
  TWCS* gk = new TGauss_Kruger();
  TWCS* plain = new TPlainWCS();
  struct Case {
    TWCS* wcs;
    int type;
    const char *axis1, *axis2, *axis3;
  };
  // Setting the type or a name shows only in the base; the two systems
  // answer their constants.
  for (TWCS* w : {jtsk, gk, plain}) {
    // All three are set before any is read, with values that none of the fixed systems answers for
    // its type.
    w->SetWCSType(9);
    w->SetAxis1Name("A");
    w->SetAxis2Name("B");
    w->SetAxis3Name("C");
  }
  const Case cases[] = {{jtsk, 1, "Y", "X", "Vyska"}, {gk, 2, "X", "Y", "Z"}, {plain, 9, "A", "B", "C"}};
  for (const Case& c : cases) {
    SCOPED_TRACE("row " + std::to_string(&c - &cases[0]));
    EXPECT_EQ(c.wcs->GetWCSType(), c.type);
    EXPECT_EQ(c.wcs->GetAxis1Name(), c.axis1);
    EXPECT_EQ(c.wcs->GetAxis2Name(), c.axis2);
    EXPECT_EQ(c.wcs->GetAxis3Name(), c.axis3);
  }
  // An empty name is kept as it is and does not bring back an earlier or default one.
  plain->SetAxis2Name("");
  EXPECT_EQ(plain->GetAxis2Name(), "");
  for (TWCS* w : {jtsk, gk, plain}) w->Free();
}

// Members are built in order, so the services exist before the world is made. TearDown runs before
// members are destroyed, so the world is also freed while they are still there.
class WCSWorldTest : public ::testing::Test {
 protected:
  void TearDown() override { world->Free(); }
  ScopedHeadlessServices services;
  TWCSWorld* world = new TWCSWorld();
};

TEST_F(WCSWorldTest, SystemsAreMadeOnceOnFirstRequest) {
  EXPECT_EQ(World(), world);
  TWCS* jtsk = world->GetWCS(1);
  ASSERT_NE(jtsk, nullptr);
  EXPECT_TRUE(jtsk->Is<TJTSK>());
  EXPECT_EQ(world->GetWCS(1), jtsk);
  TWCSLibrary* lib = world->GetWCSLibrary();
  // The library holds just the systems asked for so far, and the repeated request above added
  // none.
  EXPECT_EQ(lib->GetCount(), 1);
  EXPECT_GE(world->IndexOf(lib), 0);

  // Types without a system give null and must not leave an entry in the library.
  EXPECT_EQ(world->GetWCS(3), nullptr);
  EXPECT_EQ(world->GetWCS(0), nullptr);
  EXPECT_EQ(lib->GetCount(), 1);

  TWCS* gk = world->GetWCS(2);
  ASSERT_NE(gk, nullptr);
  EXPECT_TRUE(gk->Is<TGauss_Kruger>());
  EXPECT_EQ(world->GetWCS(2), gk);
  EXPECT_EQ(lib->GetCount(), 2);
  EXPECT_EQ(world->GetWCSLibrary(), lib);
}

TEST_F(WCSWorldTest, WithoutTheDrawingModulesThereIsNoPalette) {
  EXPECT_EQ(world->GetColorPalette(), nullptr);
  // Any palette-like container is accepted then, and kept as a child once.
  auto* p = new TOwnerEntity();
  // The second call passes the same container and must not list it twice among the children.
  world->SetColorPalette(p);
  world->SetColorPalette(p);
  EXPECT_EQ(world->GetColorPalette(), p);
  int listed = 0;
  // The comparison adds 1 for each match, so a duplicate entry would give 2.
  for (TElement* e : world->Children()) listed += e == p;
  EXPECT_EQ(listed, 1);
}

}  // namespace
}  // namespace sulka
