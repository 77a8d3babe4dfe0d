#include "test_classes.h"

namespace sulka::testing {

const EnumType& ColourType() {
  static const EnumType t{"TColour", {"clRed", "clGreen", "clBlue"}};
  return t;
}

SULKA_DEFINE_CLASS(TProbe, "T_Tests") {
  b.Integer<&TProbe::Number, &TProbe::Number>("Number");
  b.Boolean<&TProbe::Flag, &TProbe::Flag>("Flag");
  b.Enum<&TProbe::Colour, &TProbe::Colour>("Colour", ColourType());
  b.SetOf<&TProbe::Options, &TProbe::Options>("Options", ColourType());
  b.Float<&TProbe::Value, &TProbe::Value>("Value");
  b.String<&TProbe::Text, &TProbe::Text>("Text");
  b.Int64<&TProbe::Big, &TProbe::Big>("Big");
  b.Object<TElement, &TProbe::Link, &TProbe::Link>("Link");
  b.Integer<&TProbe::Hidden, &TProbe::Hidden>("Hidden").Never();
  b.Integer<&TProbe::GetReadOnly>("ReadOnly");
  b.Integer<nullptr, &TProbe::SetWriteOnly>("WriteOnly");
  b.Char<&TProbe::Letter, &TProbe::Letter>("Letter");
  b.Object<TProbe, &TProbe::Partner, &TProbe::Partner>("Partner");
}

SULKA_DEFINE_CLASS(TGenerousEntity, "T_Tests") {}

SULKA_DEFINE_CLASS(TRedeclared, "T_Tests") {
  b.Integer<&TRedeclared::Extra, &TRedeclared::Extra>("Extra");
  // Redeclared: keeps the position it had in TProbe.
  b.Integer<&TRedeclared::Number, &TRedeclared::Number>("number").Never();
}

void RegisterTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TProbe::StaticClass());
  RegisterElementClass(TGenerousEntity::StaticClass());
  RegisterElementClass(TRedeclared::StaticClass());
}

}  // namespace sulka::testing
