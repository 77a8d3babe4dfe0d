#include "render/drawing/cadastralsheetinterpret.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/cadastralsheets.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_Map_SK";
}  // namespace

SULKA_DEFINE_CLASS(TInterpretMap_SK, kUnit) {
  using C = TInterpretMap_SK;
  b.Boolean<&C::ShowSections, &C::ShowSections>("ShowSections");
  b.Integer<&C::Color, &C::Color>("Color");
  b.Integer<&C::SectionsColor, &C::SectionsColor>("SectionsColor");
  b.Boolean<&C::NoSelect, &C::NoSelect>("NoSelect");
}

bool TInterpretMap_SK::IsItsClass(TElement*) { return false; }

void TInterpretMap_SK::Process(TElement*) {}

void RegisterCadastralSheetsModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterCadastralSheetGridModule();
  RegisterElementClass(TInterpretMap_SK::StaticClass());
}

}  // namespace sulka
