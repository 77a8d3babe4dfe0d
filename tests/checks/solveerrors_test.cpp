#include "checks/framework/solveerrors.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {
namespace {

using Points = std::vector<std::pair<double, double>>;

std::string AllReports(const ReportScope& scope) {
  std::string all;
  for (const ReportItem& r : scope.Reports()) all += r.text + "\n";
  return all;
}

Points VerticesOf(const TPolyLineElement* line) {
  Points out;
  for (int i = 0; i < line->GetCoordsCount(); ++i) out.emplace_back(line->GetCoordX(i), line->GetCoordY(i));
  return out;
}

// A holder of layers of block line features made in code.
class RepairTest : public ::testing::Test {
 protected:
  void SetUp() override { holder.reset(new TOwnerEntity()); }

  TPolyLineCollection* Layer(const char* name) {
    auto* layer = new TPolyLineCollection();
    layer->SetName(name);
    holder->SetNextElement(layer);
    return layer;
  }
  TMavelLineElement* Feature(TEntity* layer, const Points& points) {
    auto* f = new TMavelLineElement();
    auto* l = new TPolyLineElement();
    for (auto [x, y] : points) l->AddXY(x, y);
    l->RecalculateBoundsFromCoords();
    l->UpdateLabelPoint();
    f->SetGeometry(l);
    layer->SetNextElement(f);
    f->RecalculateBounds();
    return f;
  }
  static TPolyLineElement* LineOf(TGeometryElement* f) {
    return f && f->GetGeometry() ? f->GetGeometry()->As<TPolyLineElement>() : nullptr;
  }

  Owned<TOwnerEntity> holder;
};

// ---------------------------------------------------------------------------
// Crowded vertices

struct ThinCase {
  const char* what;
  Points before;
  double tolerance;
  Points after;
  const char* message;  // with ShowMessages; nullptr: none
};

class ThinVertices : public RepairTest, public ::testing::WithParamInterface<ThinCase> {};

TEST_P(ThinVertices, KeepsTheEndsAndDropsCrowdedVertices) {
  const ThinCase& c = GetParam();
  TMavelLineElement* f = Feature(Layer("LIN"), c.before);
  Owned<TSolveCriticalLinePointDistances> tool(new TSolveCriticalLinePointDistances());
  tool->Tolerance = c.tolerance;
  tool->ShowMessages = true;
  tool->SetInput(LineOf(f));
  ReportScope scope;
  tool->DoIt();
  EXPECT_EQ(VerticesOf(LineOf(f)), c.after);
  const std::string reports = AllReports(scope);
  if (c.message)
    EXPECT_EQ(reports, std::string(c.message) + "\n");
  else
    EXPECT_EQ(reports, "");
}

INSTANTIATE_TEST_SUITE_P(
    Repairs, ThinVertices,
    ::testing::Values(
        ThinCase{"vertex 2 near vertex 3", {{0, 0}, {10, 0}, {20, 0}, {20.05, 0}}, 0.1,
                 {{0, 0}, {10, 0}, {20.05, 0}}, nullptr},
        ThinCase{"vertex 1 near vertex 0", {{0, 0}, {0.05, 0}, {10, 0}, {20, 0}}, 0.1,
                 {{0, 0}, {10, 0}, {20, 0}}, nullptr},
        ThinCase{"a run of close vertices leaves the last", {{0, 0}, {10, 0}, {10.05, 0}, {10.1, 0}, {20, 0}}, 0.1,
                 {{0, 0}, {10.1, 0}, {20, 0}}, nullptr},
        ThinCase{"the distance counts, not only the axes", {{0, 0}, {10, 0}, {10.08, 0.08}, {20, 0}}, 0.1,
                 {{0, 0}, {10, 0}, {10.08, 0.08}, {20, 0}}, nullptr},
        ThinCase{"exactly the tolerance is near", {{0, 0}, {10, 0}, {10.5, 0}, {20, 0}}, 0.5,
                 {{0, 0}, {10.5, 0}, {20, 0}}, nullptr},
        ThinCase{"three vertices keep two at least", {{0, 0}, {0.05, 0}, {0.1, 0}}, 0.1, {{0, 0}, {0.1, 0}},
                 nullptr},
        ThinCase{"zero-length legs", {{5, 5}, {5, 5}, {5, 5}, {5, 5}}, 0.1, {{5, 5}, {5, 5}}, nullptr},
        ThinCase{"two vertices: a short line", {{0, 0}, {0.01, 0}}, 0.1, {{0, 0}, {0.01, 0}},
                 "Nelze opravit ... Krátká linie !"},
        ThinCase{"one vertex: a short line", {{3, 4}}, 0.1, {{3, 4}}, "Nelze opravit ... Krátká linie !"},
        ThinCase{"no tolerance: nothing", {{0, 0}, {0.01, 0}, {10, 0}}, 0, {{0, 0}, {0.01, 0}, {10, 0}}, nullptr}),
    [](const ::testing::TestParamInfo<ThinCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(RepairTest, ThinningLeavesLinesOfTheReferenceLayer) {
  TPolyLineCollection* ref = Layer("REF");
  TMavelLineElement* f = Feature(ref, {{0, 0}, {10, 0}, {10.01, 0}, {20, 0}});
  Owned<TSolveCriticalLinePointDistances> tool(new TSolveCriticalLinePointDistances());
  tool->Tolerance = 0.1;
  tool->SetRefLines(ref);
  tool->SetInput(LineOf(f));
  {
    ReportScope scope;
    tool->DoIt();
    EXPECT_EQ(AllReports(scope), "");
  }
  EXPECT_EQ(LineOf(f)->GetCoordsCount(), 4);
  tool->ShowMessages = true;
  ReportScope scope;
  tool->DoIt();
  EXPECT_EQ(AllReports(scope), "Nelze opravit ... je součástí ref.vrstvy: REF\n");
  EXPECT_EQ(LineOf(f)->GetCoordsCount(), 4);

  // A line of another layer is thinned whatever the reference layer.
  TMavelLineElement* other = Feature(Layer("LIN"), {{0, 0}, {10, 0}, {10.01, 0}, {20, 0}});
  tool->SetInput(LineOf(other));
  tool->DoIt();
  EXPECT_EQ(LineOf(other)->GetCoordsCount(), 3);
  EXPECT_DOUBLE_EQ(LineOf(other)->GetMaxX(), 20);
}

TEST_F(RepairTest, ThinningByScriptNames) {
  Owned<TElement> tool = CreateElementByName("TSolveCriticalLinePointDistances");
  ASSERT_TRUE(tool);
  tool->SetPropertyText("Tolerance", "0.5");
  tool->SetPropertyBoolean("KillErrorElements", true);
  tool->SetPropertyBoolean("ShowMessages", true);
  EXPECT_DOUBLE_EQ(tool->As<TSolveCriticalLinePointDistances>()->Tolerance, 0.5);
  EXPECT_TRUE(tool->GetPropertyBoolean("KillErrorElements"));
  EXPECT_TRUE(tool->HasProperty("RefLines"));
  EXPECT_TRUE(tool->Is<TSolveErrors>());
}

}  // namespace
}  // namespace sulka
