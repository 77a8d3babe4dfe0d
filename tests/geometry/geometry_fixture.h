#pragma once
// Shared pieces of the geometry and feature tests: a running world whose
// main tool records what reaches it, and builders of small geometries.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/elements/message.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "support/core/roundtrip.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

// A main tool that remembers the code and text of every message given to it.
class TGeoRecorder : public TTechnology {
  SULKA_CLASS(TGeoRecorder, TTechnology)
 public:
  TGeoRecorder() = default;
  struct Seen {
    int32_t code;
    std::string text;
  };
  std::vector<Seen> seen;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    std::string text;
    if (auto* t = msg->As<TFenraTextMessage>()) text = t->Text;
    seen.push_back({msg->Message, text});
    TTechnology::HandleMessage(msg, handled);
  }
};

class GeoWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new TGeoRecorder();
    world->SetMainTool(main);
  }
  void TearDown() override {
    services.pump.ProcessMessages();
    world->Free();
  }
  void Deliver() { services.pump.ProcessMessages(); }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TGeoRecorder* main = nullptr;
};

struct XY {
  double x;
  double y;
};

// A geometry of the class with the vertices and its box computed.
template <class T>
T* Make(std::initializer_list<XY> pts) {
  auto* g = new T();
  for (const XY& p : pts) g->AddXY(p.x, p.y);
  g->RecalculateBoundsFromCoords();
  return g;
}

}  // namespace sulka::testing
