#include "test_interprets.h"

#include "core/elements/classbuilder.h"

namespace sulka::testing {

SULKA_DEFINE_CLASS(TShapeInterpret, "T_TestInterprets") {
  b.Integer<&TShapeInterpret::Color, &TShapeInterpret::Color>("Color");
  b.Boolean<&TShapeInterpret::UseColor, &TShapeInterpret::UseColor>("UseColor");
}

SULKA_DEFINE_CLASS(TLogInterpret, "T_TestInterprets") {
  b.Integer<&TLogInterpret::Color, &TLogInterpret::Color>("Color");
  b.Integer<&TLogInterpret::Symbol, &TLogInterpret::Symbol>("Symbol");
  b.Boolean<&TLogInterpret::UseColor, &TLogInterpret::UseColor>("UseColor");
  b.Boolean<&TLogInterpret::UseSymbol, &TLogInterpret::UseSymbol>("UseSymbol");
}

void RegisterTestInterprets() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TShapeInterpret::StaticClass());
  RegisterElementClass(TLogInterpret::StaticClass());
}

}  // namespace sulka::testing
