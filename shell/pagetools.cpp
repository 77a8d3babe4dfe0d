/*
 * Builds tabbed windows and frames out of page tools, each wrapping one tab sheet. A page reaches
 * its tab through AddTool of the form or frame: the base class takes the tool, then PlacePage
 * moves the page's sheet onto the page control. Setting NewPageName takes the same path through
 * NewPage. The page control is found by its name "PageControl", so the creating methods and the
 * lookups must agree on it.
 */
#include "shell/pagetools.h"

#include <string>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_FenraPageElements";

// The page's sheet becomes the last tab of the page control, named after
// the count of pages before it.
void PlacePage(IControl* pages, TFenraFormPage* page) {
  IControl* sheet = page->GetControl();
  // With no page control or no sheet the page gets no tab, though the owner's AddTool has already
  // passed it to the base class.
  if (!pages || !sheet) return;
  int n = 0;
  for (int i = 0; i < pages->ChildCount(); ++i)
    if (pages->Child(i) && pages->Child(i)->Kind() == ControlKind::TabSheet) ++n;
  // The sheet is counted and named before it gets its parent, so it does not count itself: beside
  // Tab0 and Tab1 it becomes Tab2.
  sheet->SetName("Tab" + std::to_string(n));
  sheet->SetCaption(page->GetName());
  sheet->SetParent(pages);
}

TTool* NewPage(TTechnology* owner, const std::string& name) {
  auto* page = new TFenraFormPage();
  // Named before it is added, since PlacePage copies the name into the tab's caption.
  page->SetName(name);
  return owner->AddTool(page);
}

}  // namespace

SULKA_DEFINE_CLASS(TFenraFormPage, kUnit) {}

void TFenraFormPage::SetName(std::string_view name) {
  TControlTool::SetName(name);
  // A later rename changes the caption only; the sheet keeps its "Tab" name.
  if (IControl* c = GetControl()) c->SetCaption(name);
}

void TFenraFormPage::CreateControl() {
  IControl* c = WidgetFactory().CreateControl(ControlKind::TabSheet, "TabSheet", nullptr);
  if (c) c->SetCaption(GetName());
  SetControl(c);
}

SULKA_DEFINE_CLASS(TFenraPageForm, kUnit) {
  // There is no getter: each assignment acts as a command that makes another page, and a name used
  // before is not looked for.
  b.String<nullptr, &TFenraPageForm::SetNewPageName>("NewPageName");
}

void TFenraPageForm::CreateForm() {
  IWidgetFactory& wf = WidgetFactory();
  IForm* f = wf.CreateForm("FENRAPage_Form");
  f->SetTool(this);
  f->SetClientSize(375, 236);
  if (IControl* pages = wf.CreateControl(ControlKind::PageControl, "PageControl", f))
    pages->SetAlign(TAlign::alClient);
  // Closing by the frame hides the window; the tool is asked to close.
  const int32_t self = HandleOf(this);
  // Captures the handle, as the window may be closed when the tool is already gone.
  f->OnClose = [self] {
    TElement* tool = ElementByHandle(self);
    auto* form = tool ? tool->As<TFenraPageForm>() : nullptr;
    if (!form) return;
    if (IForm* window = form->GetForm()) window->SetVisible(false);
    PostMessageTo(tool, MessageCode::Close, tool, nullptr);
  };
  SetForm(f);
}

IControl* TFenraPageForm::PageControl() {
  IForm* f = GetForm();
  return f ? f->FindControl("PageControl") : nullptr;
}

TTool* TFenraPageForm::AddTool(TTool* tool) {
  TFormTool::AddTool(tool);
  if (auto* page = tool ? tool->As<TFenraFormPage>() : nullptr) PlacePage(PageControl(), page);
  return tool;
}

void TFenraPageForm::SetNewPageName(const std::string& name) { NewPage(this, name); }

SULKA_DEFINE_CLASS(TFenraPageFrame, kUnit) {
  b.String<nullptr, &TFenraPageFrame::SetNewPageName>("NewPageName");
}

void TFenraPageFrame::CreateFrame() {
  IWidgetFactory& wf = WidgetFactory();
  IControl* f = wf.CreateControl(ControlKind::Frame, "FenraPage_Frame", nullptr);
  if (f) {
    f->SetBounds(0, 0, 320, 240);
    f->SetTool(this);
    if (IControl* pages = wf.CreateControl(ControlKind::PageControl, "PageControl", f))
      pages->SetAlign(TAlign::alClient);
  }
  SetFrame(f);
}

IControl* TFenraPageFrame::PageControl() {
  IControl* f = GetFrame();
  return f ? f->FindControl("PageControl") : nullptr;
}

TTool* TFenraPageFrame::AddTool(TTool* tool) {
  TInterfaceTool::AddTool(tool);
  // Other tools, and null, skip the placing and are returned as they came.
  if (auto* page = tool ? tool->As<TFenraFormPage>() : nullptr) PlacePage(PageControl(), page);
  return tool;
}

void TFenraPageFrame::SetNewPageName(const std::string& name) { NewPage(this, name); }

void RegisterPageToolsModule() {
  RegisterElementClass(TFenraPageForm::StaticClass());
  RegisterElementClass(TFenraPageFrame::StaticClass());
  RegisterElementClass(TFenraFormPage::StaticClass());
}

}  // namespace sulka
