/*
 * Shows a text block's lines in a modal dialog and writes them back on OK. CreateForm builds the
 * form around a list memo; DoIt fills the memo from the input block, runs the base class's modal
 * loop, and copies the items back. Pointers are looked up again by handle after that loop, and the
 * form is dropped last, since the memo is read until then.
 */
#include "shell/txtblkdialog.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "render/layout/desktopinterprets.h"
#include "render/layout/mapsheettemplate.h"

namespace sulka {

SULKA_DEFINE_CLASS(TD_TxtBlkTool, "D_txtblk") {}

void TD_TxtBlkTool::CreateForm() {
  IForm* f = NewDialogForm("D_txtblkForm", "Text bloku", 320, 260, 320, 200);
  if (IControl* memo = WidgetFactory().CreateControl(ControlKind::Memo, "ListBox", f)) {
    memo->SetAlign(TAlign::alClient);
    memo->SetBounds(0, 0, 320, 260 - 43);
    memo->SetTabOrder(1);
  }
  SetForm(f);
}

void TD_TxtBlkTool::DoIt() {
  TElement* in = GetInput();
  auto* block = in ? in->As<TTextBlock>() : nullptr;
  if (!block) return;
  IControl* memo = FindFormControl("ListBox");
  if (!memo) return;
  const int32_t blockHandle = HandleOf(block);
  SetCaption(block->GetName());
  memo->SetItems(block->LineTexts());
  const int32_t self = HandleOf(this);
  TFenraDialog::DoIt();
  // When the loop freed the dialog itself, not even Result may be read, so nothing further is
  // touched.
  if (!ElementByHandle(self)) return;
  // The modal loop may have freed the block meanwhile.
  TElement* e = ElementByHandle(blockHandle);
  block = e ? e->As<TTextBlock>() : nullptr;
  if (Result == kResultOK && block) {
    // Sorting goes off before the refill, so the lines keep the memo's order.
    block->SetSorted(false);
    TStringListElement* lines = block->GetLines();
    lines->FreeAll();
    for (const std::string& line : memo->Items()) lines->SetNextValue(line);
  }
  SetForm(nullptr);
}

void RegisterTxtBlkDialogModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TD_TxtBlkTool::StaticClass());
  // A collar file may open it on a text block of its sheet.
  AllowSheetTool(TD_TxtBlkTool::StaticClass());
}

}  // namespace sulka
