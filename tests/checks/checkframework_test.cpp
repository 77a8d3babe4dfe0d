#include <gtest/gtest.h>

#include "checks/framework/checktool.h"
#include "checks/framework/propchecks.h"
#include "core/elements/owned.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka {
namespace {

// A check that fails every feature it is given and records the fault.
class FailingCheck : public TCheckTool {
 public:
  bool Check() override {
    Error = 1;
    RecordError();
    return false;
  }
};

TGeometryElement* NewLineFeature(TEntity* layer, double x0, double y0, double x1, double y1) {
  auto* feature = new TGeometryElement();
  auto* line = new TPolyLineElement();
  line->AddXY(x0, y0);
  line->AddXY(x1, y1);
  feature->SetGeometry(line);
  layer->SetNextElement(feature);
  return feature;
}

TEST(CheckFramework, RecordErrorSharesTheGeometryAndMarksOnce) {
  auto layer = MakeOwned<TGeometryElementCollection>();
  TGeometryElement* feature = NewLineFeature(layer.get(), 0, 0, 10, 0);
  auto check = MakeOwned<FailingCheck>();
  check->SetName("Test");
  check->ErrorCode = 77;
  check->CreateErrorElements = true;
  check->SetInput(feature);
  check->DoIt();
  EXPECT_EQ(check->Error, 77);
  ASSERT_TRUE(check->GetHasErrors());
  auto* marker = check->GetErrors()->GetElement(0)->As<TErrorGeometryElement>();
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(marker->GetGeometry(), feature->GetGeometry());
  EXPECT_EQ(check->GetErrors()->GetName(), "Test");
  check->DoIt();
  EXPECT_EQ(check->GetErrors()->GetCount(), 1);
}

}  // namespace
}  // namespace sulka
