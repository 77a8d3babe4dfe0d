#pragma once
// The felling and hatching area dialog and the point dialog on headless
// widgets, with bitmaps to draw the hatch pictures into and the service
// folder of the program's own data (its "Srafy.txt").

#include <gtest/gtest.h>

#include <string>

#include "area_fixture.h"
#include "forestmodel/features.h"
#include "forestui/pointdialog.h"
#include "forestui/tezdialog.h"
#include "geometry/qt/qtcanvas.h"
#include "render/drawing/strokefont.h"

namespace sulka::testing {

class TezDialogTest : public AreaDialogTest {
 public:
  void SetUp() override {
    AreaDialogTest::SetUp();
    Services().Install(QtBitmapServices());
    savedService = ServiceDirectory();
    SetServiceDirectory(std::string(SULKA_SOURCE_DIR) + "/data");
  }
  void TearDown() override {
    SetServiceDirectory(savedService);
    AreaDialogTest::TearDown();
  }

  // A felling area on a 100 x 123.456 m square (12 345.6 m²).
  TTEZPlocha* Felling(int32_t nalehavost, int32_t zpusob, int32_t znacka, double fixedArea) {
    auto* f = Loose(new TTEZPlocha());
    TAreaElement* area = Square(0, 0, 100, 123.456);
    area->SetFixedArea(fixedArea);
    f->SetGeometry(area);
    f->Nalehavost = nalehavost;
    f->Zpusob = zpusob;
    f->Znacka = znacka;
    f->Barva = 3;
    return f;
  }

  // Runs the dialog for the input (a bare area or a feature).
  void RunTez(TFenraDialog* dialog, TElement* input, DialogAnswer answer) {
    DialogDriver::Instance().Queue(std::move(answer));
    dialog->SetInput(input);
    dialog->SetOutput(nullptr);
    dialog->DoIt();
    if (TElement* out = dialog->GetOutput()) loose.push_back(HandleOf(out));
  }

  std::string savedService;
};

// The text with the decimal separator of the settings written as a point.
inline std::string Dots(std::string s) {
  for (char& c : s)
    if (c == ',') c = '.';
  return s;
}

// "class/Nalehavost/Zpusob/ZNACKA/Barva/FixedArea" of a felling or hatching
// area.
inline std::string DescribeArea(TElement* e) {
  auto* f = e ? e->As<TGeometryElement>() : nullptr;
  if (!f) return "none";
  std::string out = f->ClassType().Name;
  for (const char* n : {"Nalehavost", "Zpusob", "Znacka", "Barva"}) out += "/" + f->GetPropertyText(n);
  TGeometry* g = f->GetGeometry();
  return Dots(out + "/" + (g ? g->GetPropertyText("FixedArea") : std::string("-")));
}

}  // namespace sulka::testing
