#pragma once
// What the line dialog tests share: a running world with a kind list of
// three line kinds and one point kind in its object model, block lines and
// bare lines, and a run of a dialog with the driver answering.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/element.h"
#include "core/tools/world.h"
#include "editing/editors/linedialog.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/mavelkinds.h"
#include "geometry/geometryclasses.h"
#include "support/core/scriptworld.h"
#include "support/platform/headlessservices.h"
#include "ui/widgets.h"

namespace sulka::testing {

class LineDialogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (int32_t h : loose)
      if (TElement* e = ElementByHandle(h); e && e->GetOwnersCount() == 0) e->Free();
  }

  // Line kinds 5 "Hranice", 7 "Cesta", 9 "Potok" and the point kind 12.
  TMavelDruhy* AddKinds() {
    auto* kinds = new TMavelDruhy();
    kinds->SetName("Znacky_DBF");
    script.world->GetObjectModel()->SetNextElement(kinds);
    struct K {
      const char* name;
      int32_t code, colour, symbol;
      bool point;
    };
    for (const K& k : {K{"Hranice", 5, 4, 11, false}, K{"Cesta", 7, 2, 22, false}, K{"Potok", 9, 1, 33, false},
                       K{"Kámen", 12, 6, 44, true}}) {
      auto* kind = new TMavelDruh();
      kind->SetName(k.name);
      kind->KOD = k.code;
      kind->Barva = k.colour;
      kind->Znacka = k.symbol;
      kind->Typ = k.point ? 'B' : 'L';
      (k.point ? kinds->GetB() : kinds->GetL())->SetNextElement(kind);
    }
    return kinds;
  }

  TPolyLineElement* Polyline(std::initializer_list<std::pair<double, double>> points) {
    auto* g = new TPolyLineElement();
    for (auto [x, y] : points) g->AddXY(x, y);
    g->RecalculateBoundsFromCoords();
    return g;
  }

  // A block line of 5 m, kind 5, colour 4, symbol 11, origin 2.
  TMavelLineElement* BlockLine(int16_t druh = 5) {
    auto* line = new TMavelLineElement();
    line->SetGeometry(Polyline({{0, 0}, {3, 4}}));
    line->Druh = druh;
    line->Barva = 4;
    line->Znacka = 11;
    line->Presnost = 2;
    loose.push_back(HandleOf(line));
    return line;
  }

  template <class T> T* NewDialog() {
    auto* d = new T();
    loose.push_back(HandleOf(d));
    return d;
  }

  void Run(TFenraDialog* dialog, TElement* input, DialogAnswer answer) {
    DialogDriver::Instance().Queue(std::move(answer));
    dialog->SetInput(input);
    dialog->SetOutput(nullptr);
    dialog->DoIt();
    if (TElement* out = dialog->GetOutput()) loose.push_back(HandleOf(out));
  }

  // "Druh/Barva/Znacka/Presnost".
  static std::string Describe(const TMavelLineElement* l) {
    return std::to_string(l->Druh) + "/" + std::to_string(l->Barva) + "/" + std::to_string(l->Znacka) + "/" +
           std::to_string(l->Presnost);
  }

  ScopedHeadlessServices services;
  ScopedDialogDriver driver;
  ScriptWorld script;
  std::vector<int32_t> loose;
};

}  // namespace sulka::testing
