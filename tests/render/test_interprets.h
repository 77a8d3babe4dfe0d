#pragma once
// Interprets for the tests: one that draws rings, areas and lines on its
// device, and one that writes down what it was given.

#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/device.h"
#include "render/drawing/interpret.h"

namespace sulka::testing {

// Draws areas filled, lines as lines, other containers of vertices as
// filled rings, in its colour.
class TShapeInterpret : public TRectInterpret {
  SULKA_CLASS(TShapeInterpret, TRectInterpret)
 public:
  TShapeInterpret() = default;
  int32_t Color = 0xFF;
  bool UseColor = false;
  bool Enter = false;  // whether the walk may enter what it drew
  int32_t Drawn = 0;
  bool IsItsClass(TElement* e) override { return e && e->Is<TPolyElement>(); }
  void Process(TElement* e) override {
    TDevice* d = GetDevice();
    if (!d || !e) return;
    ++Drawn;
    d->SetPen({Color, 1, TPenStyle::psSolid});
    if (e->Is<TPolyLineElement>()) {
      d->Polyline(e);
      return;
    }
    d->SetBrush({Color, TBrushStyle::bsSolid});
    d->PolyPolygon(e);
  }
  bool QGoInside(TElement*) override { return false; }
  bool GoInsideAfterProcess(TElement*) override { return Enter; }
};

// Writes down the names of the elements it is given, and the events of its
// runs, into one shared log.
class TLogInterpret : public TInterpret {
  SULKA_CLASS(TLogInterpret, TInterpret)
 public:
  TLogInterpret() = default;
  static std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
  }
  int32_t Color = 0;
  int32_t Symbol = 0;
  bool UseColor = false;
  bool UseSymbol = false;
  std::string Accepts;  // a class name; empty accepts everything
  std::string Throws;   // the name of an element that makes the walk fail
  // The name of an element whose drawing fails out of this interpret's run,
  // so that the walk that handed it over sees the failure.
  std::string FailsRun;
  bool LogScale = false;  // also write down the virtual scale seen
  int32_t ClockStep = 0;  // milliseconds the fake clock moves per element
  bool IsItsClass(TElement* e) override {
    return e && (Accepts.empty() || e->ClassName() == Accepts);
  }
  void BeforeRun() override { Log().push_back(GetName() + ":before"); }
  void AfterRun() override { Log().push_back(GetName() + ":after"); }
  void Process(TElement* e) override;
  void DoIt() override;
};

// The clock the tests move by hand.
uint64_t& FakeNow();
uint64_t FakeTicks();

void RegisterTestInterprets();

}  // namespace sulka::testing
