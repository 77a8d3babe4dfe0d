#pragma once
// Shared pieces of the builder tests: a running world whose main tool keeps
// what progress messages carried, and small forest-map features made in
// code (block features with their attributes in a bag, square areas, label
// points) gathered into layers as the model builder names them.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "support/platform/headlessservices.h"
#include "core/elements/attributes.h"
#include "core/elements/message.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka::testing {

// A main tool that keeps the progress messages it is sent.
class TProgressSeen : public TTechnology {
  SULKA_CLASS(TProgressSeen, TTechnology)
 public:
  TProgressSeen() = default;
  std::vector<std::string> started;
  std::vector<int32_t> positions;
  std::vector<int32_t> maxima;
  std::vector<std::string> protocol;
  int ended = 0;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
};

class BuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new TProgressSeen();
    world->SetMainTool(main);
  }
  void TearDown() override {
    services.pump.ProcessMessages();
    world->Free();
  }
  // Delivers what was posted.
  void Deliver() { services.pump.ProcessMessages(); }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TProgressSeen* main = nullptr;
};

using Attributes = std::vector<std::pair<const char*, std::string>>;

// A square ring of the side with its lower left corner at (x, y).
TAreaElement* SquareRing(double x, double y, double side);
// A square with a square hole in the middle (a third of the side).
TAreaElement* SquareWithHole(double x, double y, double side);

// A block area feature of the kind (its group) with the attributes in its bag.
TMavelAreaElement* AreaFeature(int group, TAreaElement* geometry, const Attributes& attributes, int number = 0);
// A block point feature at (x, y).
TMavelPointElement* PointFeature(int group, double x, double y, const Attributes& attributes, int number = 0);
// A block line feature along the points.
TMavelLineElement* LineFeature(const std::vector<std::pair<double, double>>& points, const Attributes& attributes = {});

// Every report the scope took, one a line.
std::string AllReports(const ReportScope& scope);

// The number of geometries a unit holds.
int Parts(const TGeometryElement* unit);

// A layer model as the model builder leaves it: each layer an entity named
// by its content whose first element is the feature collection.
TRectEntity* Layers(std::initializer_list<std::pair<const char*, TGeometryElementCollection*>> layers);

}  // namespace sulka::testing
