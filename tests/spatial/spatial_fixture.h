#pragma once
// Shared pieces of the spatial-engine tests: a running world whose main tool
// records what reaches it, and builders of boxes and lines.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/elements/message.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka::testing {

// A main tool that remembers the code and text of every message given to it.
class TSpatialRecorder : public TTechnology {
  SULKA_CLASS(TSpatialRecorder, TTechnology)
 public:
  TSpatialRecorder() = default;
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

class SpatialWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    main = new TSpatialRecorder();
    world->SetMainTool(main);
  }
  void TearDown() override {
    services.pump.ProcessMessages();
    world->Free();
  }
  void Deliver() { services.pump.ProcessMessages(); }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TSpatialRecorder* main = nullptr;
};

// Frees an element at the end of a test.
template <class T>
class Owned {
 public:
  explicit Owned(T* e) : e_(e) {}
  ~Owned() {
    if (e_) e_->Free();
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  T* operator->() const { return e_; }
  T* get() const { return e_; }

 private:
  T* e_;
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

template <class T>
T* MakeFrom(const std::vector<XY>& pts) {
  auto* g = new T();
  for (const XY& p : pts) g->AddXY(p.x, p.y);
  g->RecalculateBoundsFromCoords();
  return g;
}

inline TRectEntity* Box(double x1, double y1, double x2, double y2) {
  auto* e = new TRectEntity();
  e->SetBounds(TRectRec{x1, y1, x2, y2});
  return e;
}

}  // namespace sulka::testing
