/*
 * Checks the tools that measure, turn and pick lines. The fixture's line goes from (0,0) to (10,0)
 * and up to (10,10), so one leg is level and the other upright, and the tests give it to the tools
 * directly or as the geometry of a feature.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/base/strutil.h"
#include "geometry/features.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "libraryfixture.h"
#include "script/library/linetools.h"

namespace sulka::testing {
namespace {

class LibraryLinesTest : public LibraryTest {
 protected:
  void SetUp() override {
    line = new TPolyLineElement();
    line->AddXY(0, 0);
    line->AddXY(10, 0);
    line->AddXY(10, 10);
    line->RecalculateBoundsFromCoords();
    script.data->SetNextElement(line);
  }
  TPolyLineElement* line = nullptr;
};

TEST_F(LibraryLinesTest, LibraryLineAngleAtAPoint) {
  // The answer is the segment's direction plus a right angle, turned into text the same way as the
  // tool's so that the strings can be compared.
  const std::string first = FloatToStr(GeoMath::VectorAngle(10, 0) + GeoMath::kPi / 2);
  const std::string second = FloatToStr(GeoMath::VectorAngle(0, 10) + GeoMath::kPi / 2);
  struct Row {
    double x, y, tolerance;
    std::string expected;
  };
  // The point (5, 3) is 3 from the level leg and 5 from the upright one, both beyond the tolerance
  // of 1, so the answer is "0".
  const Row rows[] = {
      {5, 0.5, 1, first},      {10.5, 5, 1, second}, {5, 3, 1, "0"},
      {5, 0.0005, 0, first},  // a tolerance below 0.001 counts as 0.001
      {-1, 0, 5, "0"},         // the foot lies outside every segment
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.x);
    TLineAngleAtXY tool;
    tool.SetInput(line);
    tool.X = row.x;
    tool.Y = row.y;
    tool.Tolerance = row.tolerance;
    tool.DoIt();
    EXPECT_EQ(tool.Result, row.expected);
  }
  auto* single = new TPolyLineElement();
  single->AddXY(1, 1);
  script.data->SetNextElement(single);
  // One point makes no segment, so even an exact hit has no angle.
  EXPECT_EQ(Direct({"LineAngleAtXY", {"1", "1", "5"}, ""}, single), "0");
}

TEST_F(LibraryLinesTest, LibrarySwapTurnsTheLineInItsAreas) {
  auto* area = new TPolyLineAreaElement();
  area->AddLine(line, true);
  script.data->SetNextElement(area);
  EXPECT_EQ(Direct({"LineSwapDirection", {}, ""}, line), "1");
  ASSERT_EQ(line->GetCoordsCount(), 3);
  EXPECT_DOUBLE_EQ(line->GetCoordX(0), 10);
  EXPECT_DOUBLE_EQ(line->GetCoordY(0), 10);
  EXPECT_DOUBLE_EQ(line->GetCoordX(2), 0);
  // The area's flag turns with the line, so its outline still runs the same way round.
  EXPECT_FALSE(area->GetLineOrigin(0));
  EXPECT_EQ(Direct({"LineSwapDirection", {}, ""}, script.data), "0");
}

TEST_F(LibraryLinesTest, LibraryHitGeometryOfAFeature) {
  auto* feature = new TGeometryElement();
  script.data->SetNextElement(feature);
  // Taken out of script.data first, so that the line does not hang in two places.
  script.data->SetElementToRemove(line);
  feature->SetGeometry(line);
  TGetSimpleGeometryByXY tool;
  tool.SetInput(feature);
  tool.X = 10;
  tool.Y = 5;
  tool.Tolerance = 0.5;
  tool.DoIt();
  EXPECT_EQ(tool.GetOutput(), line);
  tool.X = 50;
  tool.DoIt();
  // A miss clears the output of the earlier hit.
  EXPECT_EQ(tool.GetOutput(), nullptr);
  // A line given as the input reads as the feature's.
  TLineAngleAtXY angle;
  angle.SetInput(feature);
  angle.X = 5;
  angle.Y = 0.2;
  angle.Tolerance = 1;
  angle.DoIt();
  EXPECT_NE(angle.Result, "0");
}

}  // namespace
}  // namespace sulka::testing
