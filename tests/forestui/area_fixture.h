#pragma once
// A running world whose "DATA" holds the container "REVIRY" with two
// districts, 1 "Horní" (0..100 x 0..100) and 2 "Dolní" (100..200), headless
// widgets and a fresh dialog driver. Dialogs, areas and features a test
// makes are freed with the fixture unless a model took them in.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tools/world.h"
#include "forestmodel/forestunits.h"
#include "forestui/areadialogs.h"
#include "geometry/geometryclasses.h"
#include "lhcp_fixture.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka::testing {

class AreaDialogTest : public ::testing::Test {
 public:  // the cases of a table reach the fixture
  static constexpr const char* kDistricts = "WORLD.ObjectModel.DATA.REVIRY";

  void SetUp() override {
    world = new TWorld();
    auto* data = new TRectEntity();
    data->SetName("DATA");
    world->GetObjectModel()->SetNextElement(data);
    districts = new TRectEntity();
    districts->SetName("REVIRY");
    data->SetNextElement(districts);
    d1 = District(1, "Horní", Square(0, 0, 100, 100));
    d2 = District(2, "Dolní", Square(100, 0, 200, 100));
  }
  void TearDown() override {
    for (int32_t h : loose)
      if (TElement* e = ElementByHandle(h); e && e->GetOwnersCount() == 0) e->Free();
    world->Free();
  }

  Tgis_LS* District(int32_t number, const char* name, TAreaElement* area) {
    auto* d = new Tgis_LS();
    d->SetCislo(number);
    d->Nazev = name;
    d->SetGeometry(area);
    districts->SetNextElement(d);
    return d;
  }

  // Freed with the fixture unless something took it in.
  template <class T> T* Loose(T* e) {
    loose.push_back(HandleOf(e));
    return e;
  }
  TAreaElement* NewArea(double minX, double minY, double maxX, double maxY) {
    return Loose(Square(minX, minY, maxX, maxY));
  }
  template <class D> D* NewDialog() { return Loose(new D()); }

  // Runs the dialog for the area and the feature (none for a new area)
  // with the answer queued; the output is freed with the fixture unless
  // someone stores it.
  void Run(TFenraDialog* dialog, TElement* area, TElement* feature, DialogAnswer answer) {
    DialogDriver::Instance().Queue(std::move(answer));
    dialog->SetInput(area);
    dialog->SetOutput(feature);
    dialog->DoIt();
    if (TElement* out = dialog->GetOutput()) loose.push_back(HandleOf(out));
  }

  // "1:Horní,2:Dolní": the districts of the container in order.
  std::string Districts() const {
    std::string out;
    for (TElement* e : districts->Children())
      if (auto* d = e ? e->As<Tgis_LS>() : nullptr)
        out += (out.empty() ? "" : ",") + std::to_string(d->GetCislo()) + ":" + d->Nazev;
    return out;
  }

  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  TWorld* world = nullptr;
  TRectEntity* districts = nullptr;
  Tgis_LS *d1 = nullptr, *d2 = nullptr;
  std::vector<int32_t> loose;
};

// The number of area parts a feature holds.
inline int AreaParts(TGeometryElement* f) {
  TElement* g = f ? f->GetGeometry() : nullptr;
  if (!g) return 0;
  return g->Is<TMultiAreaElement>() ? static_cast<TEntity*>(g)->GetCount() : 1;
}

}  // namespace sulka::testing
