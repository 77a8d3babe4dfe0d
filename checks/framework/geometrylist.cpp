#include "checks/framework/geometrylist.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "shell/graphicform.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "C_GeometryList";
}  // namespace

TGraphicForm* TGeometryListForm::GetGraphicForm() const {
  TElement* e = graphicForm_.get();
  return e ? e->As<TGraphicForm>() : nullptr;
}

void TGeometryListForm::SetGraphicForm(TGraphicForm* form) { graphicForm_ = form; }

void TGeometryListForm::SetText(const std::string& text) { text_ = text; }

void TGeometryListForm::SetInput(TElement* e) { TFormTool::SetInput(e); }

void TGeometryListForm::SetB1Tool(TTool* tool) { b1_ = tool; }
void TGeometryListForm::SetB2Tool(TTool* tool) { b2_ = tool; }

void TGeometryListForm::CreateForm() { TFormTool::CreateForm(); }
void TGeometryListForm::FormClose() { TFormTool::FormClose(); }
void TGeometryListForm::DoIt() {}
int TGeometryListForm::EntryCount() { return 0; }
std::string TGeometryListForm::EntryCaption(int) { return {}; }
void TGeometryListForm::ChooseEntry(int) {}
void TGeometryListForm::PressButton(int) {}
void TGeometryListForm::FillList() {}

SULKA_DEFINE_CLASS(TGeometryListForm, kUnit) {
  using C = TGeometryListForm;
  b.Object<TGraphicForm, &C::GetGraphicForm, &C::SetGraphicForm>("GraphicForm").Never();
  b.String<&C::GetText, &C::SetText>("Text");
  b.Object<TTool, &C::GetB1Tool, &C::SetB1Tool>("B1Tool").Never();
  b.Object<TTool, &C::GetB2Tool, &C::SetB2Tool>("B2Tool").Never();
}

void RegisterGeometryListModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TGeometryListForm::StaticClass());
}

}  // namespace sulka
