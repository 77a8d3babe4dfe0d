#include "test_classes.h"
#include "core/elements/classbuilder.h"

#include "core/base/exceptions.h"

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

SULKA_DEFINE_CLASS(TStepTool, "T_Tests") {
  b.Object<TElement, &TStepTool::Produce, &TStepTool::Produce>("Produce");
}

void TStepTool::DoIt() {
  TResultTool::DoIt();
  ++Runs;
  SeenInput = GetInput();
  SetOutput(Produce ? Produce : GetInput());
}

SULKA_DEFINE_CLASS(TRecorder, "T_Tests") {}

void TRecorder::HandleMessage(TFenraMessage*& msg, bool& handled) {
  if (Throw) throw Exception("handler failed");
  std::string text;
  if (auto* t = msg->As<TFenraTextMessage>()) text = t->Text;
  seen.push_back({msg->Message, msg->GetReceiver(), msg->GetSender(), text});
  TTechnology::HandleMessage(msg, handled);
}

void RegisterTestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TProbe::StaticClass());
  RegisterElementClass(TGenerousEntity::StaticClass());
  RegisterElementClass(TRedeclared::StaticClass());
  RegisterElementClass(TStepTool::StaticClass());
  RegisterElementClass(TRecorder::StaticClass());
}

}  // namespace sulka::testing
