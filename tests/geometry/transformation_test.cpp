/*
 * Checks the fitting of affine and projective plane transformations to numbered point pairs, the
 * residuals and mean errors derived from a fit, and the inversion of the normal matrix. Most cases
 * push source points through a known map, hand the resulting table to a transformation, which fits
 * at once, and then compare parameters, placed points or error codes with the map. Residuals are a
 * separate step that reads the current fit and the current state of the points, so a test can
 * alter points between the two. The refusal tests fill the outputs with marker values first, to
 * show that a failed call leaves them alone.
 */
#include "geometry/transformation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "support/core/roundtrip.h"

namespace sulka {
namespace {

// NaN compares unequal even to itself and makes every ordering test false, so a plain "weight <=
// 0" check would let it through.
constexpr long double kNotANumber = std::numeric_limits<long double>::quiet_NaN();

// One source point and the target it should land on. Initialising only the four coordinates leaves
// weight 1 and active true, which is what Mapped relies on.
struct Pair {
  long double zx, zy;  // source
  long double cx, cy;  // target
  long double weight = 1;
  bool active = true;
};

using Map = std::function<void(long double, long double, long double&, long double&)>;

// X = 2x + 0.5y + 100, Y = -0.3x + 1.5y + 200.
void AffineMap(long double x, long double y, long double& X, long double& Y) {
  // For example (100, 0) goes to (300, 170), and (0, 0) to the shift (100, 200).
  X = 2 * x + 0.5L * y + 100;
  Y = -0.3L * x + 1.5L * y + 200;
}

// A true perspective: the denominator varies over the points.
void PerspectiveMap(long double x, long double y, long double& X, long double& Y) {
  // Must stay away from 0 over the points used. Over the six points of the large-coordinate test
  // it runs from 1.016 at (0, -80) to 1.223 at (905, 695).
  const long double d = 0.0004L * x - 0.0002L * y + 1;
  X = (1.2L * x + 0.1L * y + 30) / d;
  Y = (-0.2L * x + 0.9L * y - 40) / d;
}

// Makes error-free pairs: the map writes straight into the target fields through its reference
// parameters. Tests that need noise, weights or inactive points change the returned copies before
// fitting.
std::vector<Pair> Mapped(const std::vector<std::pair<long double, long double>>& sources, const Map& map) {
  std::vector<Pair> out;
  for (const auto& [x, y] : sources) {
    Pair p{x, y, 0, 0};
    map(x, y, p.cx, p.cy);
    out.push_back(p);
  }
  return out;
}

class TransformationTest : public ::testing::Test {
 protected:
  // Builds the table on the heap and returns it bare, so the caller has to hand it on to an owner;
  // here that is a transformation. Cislo counts from 1 while GetIDBod counts from 0, so index 3 is
  // the point numbered 4.
  TTransformationTable* Table(const std::vector<Pair>& pairs) {
    auto* table = new TTransformationTable();
    int number = 1;
    for (const Pair& p : pairs) {
      auto* point = new TIDBod();
      point->Cislo = number++;
      point->zX = p.zx;
      point->zY = p.zy;
      point->cX = p.cx;
      point->cY = p.cy;
      point->Vaha = p.weight;
      point->Active = p.active;
      table->SetNextElement(point);
    }
    return table;
  }
  // Builds a model and gives it its table. SetTransformationTable already runs the fit, so tests
  // read Error right after this without calling ComputeParameters. The pointer returned is
  // borrowed: owned_ keeps the object until the fixture is destroyed.
  template <class T> T* Fit(const std::vector<Pair>& pairs) {
    auto* t = new T();
    owned_.emplace_back(t);
    t->SetTransformationTable(Table(pairs));
    return t;
  }
  // Holds for refused fits too: even NaN or infinite input must not leave such values in either
  // parameter set.
  static void ExpectParametersFinite(const TTransformation& t) {
    for (long double v : t.ForwardParameters()) EXPECT_TRUE(std::isfinite(v));
    for (long double v : t.InverseParameters()) EXPECT_TRUE(std::isfinite(v));
  }

  // Growing this vector moves the owners, not the objects they hold, so pointers from earlier Fit
  // calls stay valid within a test.
  std::vector<Owned<TElement>> owned_;
};

TEST_F(TransformationTest, ClassesAreCreatedByNameButNotThePlaneBase) {
  for (const char* name : {"TIDBod", "TTransformationTable", "TTransformation", "TTransformation_Afinni2D",
                           "TTransformation_Kolinearni2D"}) {
    Owned<TElement> e(CreateElementByName(name));
    EXPECT_NE(e.get(), nullptr) << name;
  }
  // The plane base is looked up in the catalogue rather than created, so this shows it is not
  // registered at all.
  EXPECT_EQ(ElementClasses()->FindClass("TTransformation2D"), nullptr);
}

// The whole name has to read as an integer, blanks around it allowed; anything else sets the
// number to 0 instead of keeping the former one. As one point serves all cases, "12a" has to
// overwrite the -3 before it. GetName prints the number, so " 5 " comes back as "5".
TEST_F(TransformationTest, PointIsNamedByItsNumber) {
  Owned<TIDBod> p = MakeOwned<TIDBod>();
  EXPECT_EQ(p->Vaha, 1.0L);
  EXPECT_TRUE(p->Active);
  struct Case {
    const char* name;
    int32_t number;
  } cases[] = {{"17", 17}, {" 5 ", 5}, {"-3", -3}, {"12a", 0}, {"", 0}, {"1.5", 0}};
  for (const Case& c : cases) {
    p->SetName(c.name);
    EXPECT_EQ(p->Cislo, c.number) << c.name;
    EXPECT_EQ(p->GetName(), std::to_string(c.number));
  }
}

// Three pairs give six equations for the six affine unknowns, so the fit is exact and whatever
// residual is left is rounding.
TEST_F(TransformationTest, ThreeExactAffinePairsLeaveNoResiduals) {
  auto* t = Fit<TTransformation_Afinni2D>(Mapped({{0, 0}, {100, 0}, {0, 100}}, AffineMap));
  ASSERT_EQ(t->Error, 0);
  ASSERT_TRUE(t->Valid());
  EXPECT_EQ(t->Dimense, 2);
  EXPECT_EQ(t->PointsUsed(), 3);
  // The parameters work on coordinates reduced to the means, so a1, a2,
  // a4, a5 are the map's own and a3, a6 vanish.
  const auto& p = t->ForwardParameters();
  EXPECT_NEAR(static_cast<double>(p[0]), 2.0, 1e-12);
  EXPECT_NEAR(static_cast<double>(p[1]), 0.5, 1e-12);
  EXPECT_NEAR(static_cast<double>(p[2]), 0.0, 1e-9);
  EXPECT_NEAR(static_cast<double>(p[3]), -0.3, 1e-12);
  EXPECT_NEAR(static_cast<double>(p[4]), 1.5, 1e-12);

  ASSERT_TRUE(t->ComputeResiduals());
  TTransformationTable* table = t->GetTransformationTable();
  for (int i = 0; i < table->GetCount(); ++i) {
    EXPECT_NEAR(static_cast<double>(table->GetIDBod(i)->OdchX), 0, 1e-9);
    EXPECT_NEAR(static_cast<double>(table->GetIDBod(i)->OdchY), 0, 1e-9);
  }
  EXPECT_NEAR(static_cast<double>(table->mX), 0, 1e-9);
  EXPECT_NEAR(static_cast<double>(table->mP), 0, 1e-9);

  // Forward and back through DoIt.
  t->X = 37;
  t->Y = -12;
  ASSERT_TRUE(t->Transform());
  long double ex, ey;
  // Expected by hand: X = 74 - 6 + 100 = 168 and Y = -11.1 - 18 + 200 = 170.9.
  AffineMap(37, -12, ex, ey);
  EXPECT_NEAR(static_cast<double>(t->Tr_X), static_cast<double>(ex), 1e-9);
  EXPECT_NEAR(static_cast<double>(t->Tr_Y), static_cast<double>(ey), 1e-9);
  // Invert changes the direction only: input still goes into X and Y and the result still comes
  // out in Tr_X and Tr_Y. Those hold 168 and 170.9 at this point, so 37 and -12 can only come from
  // a new computation.
  t->Invert = true;
  t->X = ex;
  t->Y = ey;
  t->DoIt();
  EXPECT_NEAR(static_cast<double>(t->Tr_X), 37, 1e-9);
  EXPECT_NEAR(static_cast<double>(t->Tr_Y), -12, 1e-9);
}

TEST_F(TransformationTest, ScriptsReachEveryPropertyByName) {
  auto* t = Fit<TTransformation_Afinni2D>(Mapped({{0, 0}, {100, 0}, {0, 100}, {50, 50}}, AffineMap));
  t->SetPropertyText("X", "10");
  t->SetPropertyText("Y", "20");
  t->SetPropertyText("Invert", "False");
  t->DoIt();
  long double ex, ey;
  AffineMap(10, 20, ex, ey);
  EXPECT_NEAR(std::stod(t->GetPropertyText("Tr_X")), static_cast<double>(ex), 1e-9);
  EXPECT_EQ(t->GetPropertyInteger("Error"), 0);
  EXPECT_EQ(t->GetPropertyInteger("Dimense"), 2);
  TTransformationTable* table = t->GetTransformationTable();
  EXPECT_EQ(table->GetPropertyInteger("ActivePointsCount"), 4);
  // The map puts (50, 50) at X = 100 + 25 + 100 = 225, so a target of 1000 is far off and must
  // show up in the residuals.
  table->GetIDBod(3)->SetPropertyText("cX", "1000");
  // Assigning True to this property is what triggers the residual computation; the test makes no
  // other call for it.
  t->SetPropertyText("EvalDiff", "True");
  EXPECT_GT(std::stod(table->GetPropertyText("mX")), 0);
  EXPECT_NE(std::stod(table->GetIDBod(3)->GetPropertyText("OdchX")), 0);
}

// Tables the models refuse, and what they answer.
TEST_F(TransformationTest, TablesThatCannotBeFittedGiveAnErrorAndNoNumbers) {
  const auto square = Mapped({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, AffineMap);
  // Takes the pairs by value, so each row spoils its own copy and square stays intact for the rows
  // after it.
  auto with = [&](std::vector<Pair> pairs, const std::function<void(std::vector<Pair>&)>& change) {
    change(pairs);
    return pairs;
  };
  // Error 3 means too few active points: under three for the affine model, under four for the
  // projective one. Error 2 means there are enough points but no usable solution, as with
  // collinear points or bad numbers. Points of weight 0 still count, so a table full of them gets
  // 2, not 3.
  struct Case {
    const char* what;
    std::vector<Pair> pairs;
    int32_t affineError;
    int32_t projectiveError;
  } cases[] = {
      {"no points", {}, 3, 3},
      {"one point", Mapped({{0, 0}}, AffineMap), 3, 3},
      {"two points", Mapped({{0, 0}, {5, 5}}, AffineMap), 3, 3},
      {"three points, one inactive", with(Mapped({{0, 0}, {100, 0}, {0, 100}}, AffineMap),
                                          [](auto& p) { p[1].active = false; }),
       3, 3},
      {"collinear", Mapped({{0, 0}, {10, 10}, {20, 20}, {35, 35}}, AffineMap), 2, 2},
      {"nearly collinear", Mapped({{0, 0}, {1000, 1000}, {2000, 2000.0000000000001L}, {3000, 3000}}, AffineMap),
       2, 2},
      {"duplicates", Mapped({{0, 0}, {0, 0}, {50, 20}, {50, 20}}, AffineMap), 2, 2},
      {"all one point", Mapped({{7, 7}, {7, 7}, {7, 7}, {7, 7}}, AffineMap), 2, 2},
      {"every weight 0", with(square, [](auto& p) { for (auto& q : p) q.weight = 0; }), 2, 2},
      {"negative weights", with(square, [](auto& p) { for (auto& q : p) q.weight = -1; }), 2, 2},
      {"NaN weights", with(square, [](auto& p) { for (auto& q : p) q.weight = kNotANumber; }), 2, 2},
      {"NaN source", with(square, [](auto& p) { p[2].zx = kNotANumber; }), 2, 2},
      {"infinite target", with(square, [](auto& p) { p[0].cy = std::numeric_limits<long double>::infinity(); }),
       2, 2},
      {"projective needs four", Mapped({{0, 0}, {100, 0}, {0, 100}}, AffineMap), 0, 3},
  };
  for (const Case& c : cases) {
    for (int model = 0; model < 2; ++model) {
      // The cast gives both branches of the conditional a common type; pointers to two sibling
      // classes would not convert to each other. Each model gets a freshly built table, since a
      // table belongs to the transformation it was given to.
      TTransformation* t = model == 0 ? static_cast<TTransformation*>(Fit<TTransformation_Afinni2D>(c.pairs))
                                      : Fit<TTransformation_Kolinearni2D>(c.pairs);
      const int32_t expected = model == 0 ? c.affineError : c.projectiveError;
      EXPECT_EQ(t->Error, expected) << c.what << (model ? " projective" : " affine");
      EXPECT_EQ(t->Valid(), expected == 0) << c.what;
      ExpectParametersFinite(*t);
      // Only the affine fit of the last row gets here with 0; the checks below are about refusals.
      if (expected == 0) continue;
      // Nothing is placed, and the caller learns it.
      t->X = 1;
      t->Y = 2;
      // Marker values that no computation is expected to give, so an output written despite the
      // failure would be noticed.
      t->Tr_X = -5;
      t->Tr_Y = -6;
      EXPECT_FALSE(t->Transform()) << c.what;
      EXPECT_EQ(t->Tr_X, -5);
      EXPECT_EQ(t->Tr_Y, -6);
      // The failed Transform must keep the reason the fit was refused rather than put a code of
      // its own in its place.
      EXPECT_EQ(t->Error, expected);
      long double x = 9, y = 9;
      EXPECT_FALSE(t->TransformXY(1, 2, x, y));
      EXPECT_FALSE(t->InverseXY(1, 2, x, y));
      EXPECT_EQ(x, 9);
      // Residuals of no fit are none, never numbers of an old one.
      t->ComputeResiduals();
      TTransformationTable* table = t->GetTransformationTable();
      for (int i = 0; i < table->GetCount(); ++i) EXPECT_EQ(table->GetIDBod(i)->OdchX, 0) << c.what;
      EXPECT_EQ(table->mP, 0);
    }
  }
}

TEST_F(TransformationTest, WithoutTableTheBaseSaysOneAndTheModelsThree) {
  Owned<TTransformation> base = MakeOwned<TTransformation>();
  EXPECT_FALSE(base->ComputeParameters());
  EXPECT_EQ(base->Error, 1);
  Owned<TTransformation_Afinni2D> affine = MakeOwned<TTransformation_Afinni2D>();
  EXPECT_FALSE(affine->ComputeParameters());
  EXPECT_EQ(affine->Error, 3);
  // Never fitted: DoIt places nothing.
  affine->Tr_X = 4;
  EXPECT_FALSE(affine->Transform());
  EXPECT_EQ(affine->Tr_X, 4);
  // With no table ever given, Transform replaces the 3 left by ComputeParameters with 1. A refused
  // table differs: there the code of the fit stays.
  EXPECT_EQ(affine->Error, 1);
  EXPECT_FALSE(affine->ComputeResiduals());
}

// The first fit places (10, 10) at X = 20 + 5 + 100 = 125. After the failed refit the input is
// (20, 10), which the old parameters would put at 145, so finding 125 still in Tr_X proves they
// were not used. Without the change of X the two outcomes would look the same.
TEST_F(TransformationTest, AFailedRefitNeverUsesTheParametersOfTheFitBefore) {
  auto* t = Fit<TTransformation_Afinni2D>(Mapped({{0, 0}, {100, 0}, {0, 100}, {100, 100}}, AffineMap));
  ASSERT_EQ(t->Error, 0);
  t->X = 10;
  t->Y = 10;
  ASSERT_TRUE(t->Transform());
  const long double placedX = t->Tr_X;
  // Another sheet's points, collinear: the fit fails.
  TTransformationTable* table = t->GetTransformationTable();
  // Moves the sources to (0, 0), (10, 10), (20, 20) and (30, 30) by writing the fields directly,
  // which is why the refit below is asked for explicitly.
  for (int i = 0; i < table->GetCount(); ++i) {
    table->GetIDBod(i)->zX = i * 10;
    table->GetIDBod(i)->zY = i * 10;
  }
  EXPECT_FALSE(t->ComputeParameters());
  EXPECT_EQ(t->Error, 2);
  t->X = 20;
  EXPECT_FALSE(t->Transform());
  EXPECT_EQ(t->Tr_X, placedX);
  EXPECT_EQ(t->Error, 2);
}

TEST_F(TransformationTest, ResidualsCoverEveryPointAndMeanErrorsTheActiveOnes) {
  // Four points with noise, fitted; then points are switched off without a
  // refit, as the fit stays valid until someone refits.
  auto pairs = Mapped({{0, 0}, {100, 0}, {0, 100}, {100, 100}}, AffineMap);
  // With four corners and three unknowns per axis, the fit spreads an error evenly: 0.03 at one
  // corner becomes a residual of 0.0075 in size at all four. That is why the check for a nonzero
  // OdchX can cover every point.
  pairs[0].cx += 0.03L;
  pairs[3].cy -= 0.02L;
  auto* t = Fit<TTransformation_Afinni2D>(pairs);
  ASSERT_EQ(t->Error, 0);
  TTransformationTable* table = t->GetTransformationTable();
  struct Case {
    int active;  // the first n points stay active
  } cases[] = {{4}, {2}, {1}};
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) table->GetIDBod(i)->Active = i < c.active;
    ASSERT_TRUE(t->ComputeResiduals());
    long double sx = 0, sy = 0;
    for (int i = 0; i < 4; ++i) {
      const TIDBod* p = table->GetIDBod(i);
      long double rx, ry;
      // Recomputes the residual independently as target minus placed source, which also fixes its
      // sign.
      ASSERT_TRUE(t->TransformXY(p->zX, p->zY, rx, ry));
      EXPECT_NEAR(static_cast<double>(p->OdchX), static_cast<double>(p->cX - rx), 1e-12) << i;
      EXPECT_NE(p->OdchX, 0) << "every point has its residual, active or not";
      if (i < c.active) {
        sx += p->OdchX * p->OdchX;
        sy += p->OdchY * p->OdchY;
      }
    }
    // A single active point would make the divisor n - 1 zero; the mean errors are then defined as
    // 0, although the residuals are still filled in.
    if (c.active == 1) {
      EXPECT_EQ(table->mX, 0);
      EXPECT_EQ(table->mY, 0);
      EXPECT_EQ(table->mZ, 0);
      EXPECT_EQ(table->mP, 0);
      continue;
    }
    // The divisor is the number of active points less one, not the redundancy of the fit. With X
    // residuals of 0.0075, four active points give sqrt(4 * 0.0075² / 3) = 0.00866 and two give
    // 0.0106.
    const long double mx = std::sqrt(sx / (c.active - 1)), my = std::sqrt(sy / (c.active - 1));
    EXPECT_NEAR(static_cast<double>(table->mX), static_cast<double>(mx), 1e-12) << c.active;
    EXPECT_NEAR(static_cast<double>(table->mY), static_cast<double>(my), 1e-12);
    EXPECT_NEAR(static_cast<double>(table->mP), static_cast<double>(std::sqrt(mx * mx + my * my)), 1e-12);
  }
}

TEST_F(TransformationTest, APointOfWeightZeroPullsNothingButCountsEverywhereElse) {
  auto pairs = Mapped({{0, 0}, {100, 0}, {0, 100}, {60, 70}}, AffineMap);
  pairs[3].cx += 5;  // an outlier
  // Negative and NaN weights act like 0. The other three points then fix the fit exactly, and the
  // outlier keeps its full residual of 5. It still counts as used and in the mean error, hence
  // sqrt(25 / 3), with 4 - 1 as divisor.
  for (long double weight : {0.0L, -2.0L, kNotANumber}) {
    pairs[3].weight = weight;
    auto* t = Fit<TTransformation_Afinni2D>(pairs);
    ASSERT_EQ(t->Error, 0);
    EXPECT_EQ(t->PointsUsed(), 4);
    ASSERT_TRUE(t->ComputeResiduals());
    TTransformationTable* table = t->GetTransformationTable();
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(static_cast<double>(table->GetIDBod(i)->OdchX), 0, 1e-9);
    EXPECT_NEAR(static_cast<double>(table->GetIDBod(3)->OdchX), 5, 1e-9);
    EXPECT_NEAR(static_cast<double>(table->mX), std::sqrt(25.0 / 3), 1e-9);
  }
  // Weighted in, it pulls the fit away from the other three.
  pairs[3].weight = 1;
  auto* t = Fit<TTransformation_Afinni2D>(pairs);
  t->ComputeResiduals();
  // With equal weights the error of 5 is shared out, and the first point ends up with a residual
  // of about 0.77.
  EXPECT_GT(std::fabs(static_cast<double>(t->GetTransformationTable()->GetIDBod(0)->OdchX)), 0.1);
}

TEST_F(TransformationTest, ProjectiveScalingByTwoAndItsInverse) {
  auto* t = Fit<TTransformation_Kolinearni2D>(Mapped({{0, 0}, {10, 0}, {10, 10}, {0, 10}},
                                                     [](long double x, long double y, long double& X, long double& Y) {
                                                       X = 2 * x;
                                                       Y = 2 * y;
                                                     }));
  ASSERT_EQ(t->Error, 0);
  // Plain scaling has a constant denominator, so the perspective terms at indexes 6 and 7 have to
  // vanish.
  EXPECT_NEAR(static_cast<double>(t->ForwardParameters()[6]), 0, 1e-15);
  EXPECT_NEAR(static_cast<double>(t->ForwardParameters()[7]), 0, 1e-15);
  EXPECT_NEAR(static_cast<double>(t->InverseParameters()[6]), 0, 1e-15);
  long double x, y;
  ASSERT_TRUE(t->InverseXY(30, -8, x, y));
  EXPECT_NEAR(static_cast<double>(x), 15, 1e-12);
  EXPECT_NEAR(static_cast<double>(y), -4, 1e-12);
  // The Z result of a plane model is always 0.
  t->Dimense = 3;
  t->X = 3;
  t->Y = 4;
  t->Z = 250;
  // Set to 99 so that a written 0 can be told from an untouched field. It is set again before the
  // inverse run, because the forward run has already left 0 there.
  t->Tr_Z = 99;
  ASSERT_TRUE(t->Transform());
  EXPECT_NEAR(static_cast<double>(t->Tr_X), 6, 1e-12);
  EXPECT_EQ(t->Tr_Z, 0);
  t->Invert = true;
  t->Tr_Z = 99;
  ASSERT_TRUE(t->Transform());
  EXPECT_NEAR(static_cast<double>(t->Tr_X), 1.5, 1e-12);
  EXPECT_EQ(t->Tr_Z, 0);
}

// A perspective at the country's coordinates: the normal equations mix
// coordinates with their fourth powers, so the singularity threshold must
// not depend on the units of the unknowns.
TEST_F(TransformationTest, PerspectiveIsRecoveredAtLargeCoordinates) {
  // The same perspective over a sheet of about 1 km and over 20 km.
  for (long double scale : {1.0L, 20.0L}) {
    std::vector<std::pair<long double, long double>> sources;
    // The points are (0, -80), (213, -49), (346, 44), (559, 199), (692, 416) and (905, 695), times
    // the scale. They follow a bent line, so they are not collinear, and they are two more than
    // the model needs.
    for (int i = 0; i < 6; ++i) sources.emplace_back(scale * (i * 173.0L + (i % 2) * 40), scale * ((i * i) * 31.0L - 80));
    auto pairs = Mapped(sources, [scale](long double x, long double y, long double& X, long double& Y) {
      // Dividing by the scale first keeps the denominator the same for both sizes; only the extent
      // of the sheet and the size of the numbers in the normal equations change.
      PerspectiveMap(x / scale, y / scale, X, Y);
      X = X * scale - 745000;
      Y = Y * scale - 1043000;
    });
    auto* t = Fit<TTransformation_Kolinearni2D>(pairs);
    ASSERT_EQ(t->Error, 0) << scale;
    for (const Pair& p : pairs) {
      long double X, Y, x, y;
      ASSERT_TRUE(t->TransformXY(p.zx, p.zy, X, Y));
      // The tolerance grows with the sheet, so both scales are held to the same relative
      // precision.
      EXPECT_NEAR(static_cast<double>(X), static_cast<double>(p.cx), 1e-6 * static_cast<double>(scale));
      EXPECT_NEAR(static_cast<double>(Y), static_cast<double>(p.cy), 1e-6 * static_cast<double>(scale));
      ASSERT_TRUE(t->InverseXY(p.cx, p.cy, x, y));
      EXPECT_NEAR(static_cast<double>(x), static_cast<double>(p.zx), 1e-6 * static_cast<double>(scale));
    }
  }
}

TEST_F(TransformationTest, ATableGivenReplacesTheOneHeldAndFitsAtOnce) {
  auto* t = Fit<TTransformation_Afinni2D>(Mapped({{0, 0}, {100, 0}, {0, 100}}, AffineMap));
  TTransformationTable* first = t->GetTransformationTable();
  EXPECT_EQ(t->IndexOf(first), 0);
  // Taken while the first table is alive. After the replacement the pointer dangles, and looking
  // up the handle is the way to see that the table was freed.
  const int32_t firstHandle = HandleOf(first);
  t->SetTransformationTable(first);  // the same table is not added again
  EXPECT_EQ(t->GetCount(), 1);
  TTransformationTable* second = Table(Mapped({{0, 0}, {10, 0}}, AffineMap));
  t->SetTransformationTable(second);
  EXPECT_EQ(ElementByHandle(firstHandle), nullptr);
  EXPECT_EQ(t->GetCount(), 1);
  // Two points are too few, and the code is there without a call to ComputeParameters, so the
  // replacement has already been fitted.
  EXPECT_EQ(t->Error, 3);
  t->SetTransformationTable(nullptr);
  EXPECT_EQ(t->PointsUsed(), 0);
}

// The digitising tools keep their table in an object file.
TEST_F(TransformationTest, ATableSurvivesAnObjectFile) {
  auto pairs = Mapped({{0, 0}, {100, 0}, {0, 100}, {100, 100}}, AffineMap);
  pairs[2].active = false;
  pairs[3].weight = 0.25L;
  auto* t = Fit<TTransformation_Afinni2D>(pairs);
  TTransformationTable* table = t->GetTransformationTable();
  table->TransformationName = "Afinní";
  table->GetIDBod(1)->Comment = "roh listu";
  t->ComputeResiduals();
  // The loaded table is a separate object with its own owner here; the original still belongs to
  // the transformation.
  Owned<TElement> loaded(testing::RoundTrip(table));
  auto* copy = dynamic_cast<TTransformationTable*>(loaded.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->TransformationName, "Afinní");
  ASSERT_EQ(copy->GetCount(), 4);
  EXPECT_EQ(copy->GetActivePointsCount(), 3);
  for (int i = 0; i < 4; ++i) {
    const TIDBod* a = table->GetIDBod(i);
    const TIDBod* b = copy->GetIDBod(i);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Cislo, a->Cislo);
    EXPECT_EQ(b->GetName(), a->GetName());
    EXPECT_EQ(b->Active, a->Active);
    EXPECT_EQ(b->Comment, a->Comment);
    // Compared as doubles within a few units in the last place, so the test does not demand that
    // every long double bit survives the file.
    EXPECT_DOUBLE_EQ(static_cast<double>(b->cX), static_cast<double>(a->cX));
    EXPECT_DOUBLE_EQ(static_cast<double>(b->zY), static_cast<double>(a->zY));
    EXPECT_DOUBLE_EQ(static_cast<double>(b->Vaha), static_cast<double>(a->Vaha));
  }
}

TEST(NormalMatrix, InverseTimesMatrixIsTheIdentity) {
  // The fixed seed makes each run use the same matrices.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-1000, 1000);
  for (int n : {1, 3, 8, 20}) {
    // AᵀA of a tall random A is symmetric positive definite.
    std::vector<long double> a(static_cast<size_t>(3 * n * n)), m(static_cast<size_t>(n * n));
    for (auto& v : a) v = value(random);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int r = 0; r < 3 * n; ++r) m[static_cast<size_t>(i * n + j)] += a[static_cast<size_t>(r * n + i)] * a[static_cast<size_t>(r * n + j)];
    // The inversion works in place, so m is kept aside for the product below.
    std::vector<long double> inv = m;
    ASSERT_TRUE(InvertNormalMatrix(inv.data(), n)) << n;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        long double s = 0;
        for (int k = 0; k < n; ++k) s += m[static_cast<size_t>(i * n + k)] * inv[static_cast<size_t>(k * n + j)];
        EXPECT_NEAR(static_cast<double>(s), i == j ? 1.0 : 0.0, 1e-9) << n << " " << i << "," << j;
      }
  }
  // The identity is trivially invertible, so the refusal can only be due to its size: 20 unknowns
  // are accepted above, 21 are not.
  std::vector<long double> big(21 * 21, 0);
  for (int i = 0; i < 21; ++i) big[static_cast<size_t>(i * 21 + i)] = 1;
  EXPECT_FALSE(InvertNormalMatrix(big.data(), 21));
}

}  // namespace
}  // namespace sulka
