#pragma once
// Shared pieces of the forest and parcel model tests: a running world with
// headless services, square area geometries, and an object-file round trip.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/core/roundtrip.h"
#include "support/platform/headlessservices.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/persons.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka::testing {

class ForestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new TTechnology();
    world->SetMainTool(main);
  }
  void TearDown() override {
    services.pump.ProcessMessages();
    world->Free();
  }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TTechnology* main = nullptr;
};

// A square area of the side at (x, y) with its box, optionally with an
// official area (hectares) and its quality index.
inline TAreaElement* Square(double x, double y, double side, double fixedArea = 0, uint8_t index = 0) {
  auto* a = new TAreaElement();
  a->AddXY(x, y);
  a->AddXY(x, y + side);
  a->AddXY(x + side, y + side);
  a->AddXY(x + side, y);
  a->RecalculateBoundsFromCoords();
  a->SetFixedArea(fixedArea);
  a->SetFixedAreaIndex(index);
  return a;
}

// A published floating-point property read through the class record.
inline double FloatProperty(TElement* e, std::string_view name) {
  const PropInfo* p = e->ClassType().FindProp(name);
  return p && p->GetFloat ? static_cast<double>(p->GetFloat(*e)) : -1e300;
}

}  // namespace sulka::testing
