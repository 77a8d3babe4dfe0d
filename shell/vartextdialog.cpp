/*
 * Lets the user fill in text elements through a two-column grid. AskVariableTexts makes the dialog
 * for a container and runs DoIt, which gathers the texts, writes one row for each, runs the modal
 * loop and stores the second column back. Row i belongs to the i-th text found, and handles rather
 * than pointers carry that link across the loop. Two separate registrations install the function
 * as a service and register the class.
 */
#include "shell/vartextdialog.h"

#include <algorithm>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "geometry/rectentity.h"
#include "render/layout/mapsheettemplate.h"

namespace sulka {

SULKA_DEFINE_CLASS(TVarTextDialog, "f_AskForText") {}

namespace {
constexpr int kMinRows = 9;
constexpr int32_t kNameWidth = 100, kTextWidth = 140;

// Keeps the container's order and skips elements that aren't a TText; a null input or one that is
// no entity gives an empty list.
std::vector<TText*> TextsOf(TElement* input) {
  std::vector<TText*> texts;
  TEntity* container = input ? input->AsEntity() : nullptr;
  for (int i = 0; container && i < container->GetCount(); ++i)
    if (auto* t = container->GetElement(i)->As<TText>()) texts.push_back(t);
  return texts;
}
}  // namespace

void TVarTextDialog::CreateForm() {
  const int32_t width = kNameWidth + kTextWidth + 30, height = 290;
  IForm* f = NewDialogForm("f_AskForText", "Nastavení proměnných textů", width, height, 300, 200);
  IWidgetFactory& wf = WidgetFactory();
  // The header above the grid's two columns.
  if (IControl* header = wf.CreateControl(ControlKind::Panel, "HeaderControl1", f)) {
    header->SetAlign(TAlign::alTop);
    header->SetBounds(0, 0, width, 20);
    if (IControl* name = wf.CreateControl(ControlKind::Label, "h_Nazev", header)) {
      name->SetBounds(4, 3, kNameWidth - 4, 15);
      name->SetCaption("Název");
    }
    if (IControl* text = wf.CreateControl(ControlKind::Label, "h_Text", header)) {
      text->SetBounds(kNameWidth + 4, 3, kTextWidth - 4, 15);
      text->SetCaption("Text");
    }
  }
  if (IControl* grid = wf.CreateControl(ControlKind::Grid, "Grid", f)) {
    grid->SetAlign(TAlign::alClient);
    // The grid starts below the 20 pixel header and leaves 43 at the bottom: 290 - 20 - 43 = 227
    // high.
    grid->SetBounds(0, 20, width, height - 20 - 43);
    grid->SetTabOrder(1);
    grid->SetColumnWidth(0, kNameWidth);
    grid->SetColumnWidth(1, kTextWidth);
    // The texts' column takes the width the names leave (a window widened
    // for its title, or by the user).
    f->OnResize = [grid] { grid->SetColumnWidth(1, std::max(kTextWidth, grid->ClientWidth() - grid->ColumnWidth(0) - 1)); };
  }
  if (IControl* ok = f->FindControl("b_OK")) ok->SetCaption("Potvrzení");
  SetForm(f);
}

void TVarTextDialog::DoIt() {
  const std::vector<TText*> texts = TextsOf(GetInput());
  if (texts.empty()) return;
  std::vector<int32_t> handles;
  // Taken before the modal loop, because the pointers in texts may dangle after it.
  for (TText* t : texts) handles.push_back(HandleOf(t));
  IControl* grid = FindFormControl("Grid");
  if (!grid) return;
  // Short lists are padded with blank two-cell rows: 3 texts give 9 rows, 12 texts give 12.
  std::vector<std::string> rows(static_cast<size_t>(std::max<int>(kMinRows, static_cast<int>(texts.size()))), "\t");
  for (size_t i = 0; i < texts.size(); ++i) rows[i] = texts[i]->GetName() + "\t" + texts[i]->Text;
  grid->SetItems(rows);

  const int32_t self = HandleOf(this);
  TFenraDialog::DoIt();
  if (!ElementByHandle(self)) return;
  if (Result == kResultOK) {
    const std::vector<std::string> answered = grid->Items();
    // Stops at the shorter list, so padding rows are ignored and a missing row leaves its text
    // unchanged.
    for (size_t i = 0; i < handles.size() && i < answered.size(); ++i) {
      // A text the modal loop freed is gone; the others still get theirs.
      TElement* e = ElementByHandle(handles[i]);
      auto* text = e ? e->As<TText>() : nullptr;
      if (!text) continue;
      const size_t tab = answered[i].find('\t');
      // Cuts at the first tab, so "Scale\t1:500" yields "1:500" and further tabs stay in the text;
      // a row without a tab empties it.
      text->Text = tab == std::string::npos ? std::string() : answered[i].substr(tab + 1);
    }
  }
  // The form goes in every case.
  SetForm(nullptr);
}

void AskVariableTexts(TEntity* texts) {
  if (!texts) return;
  Owned<TVarTextDialog> dialog(new TVarTextDialog());
  dialog->SetInput(texts);
  const int32_t self = HandleOf(dialog.get());
  dialog->DoIt();
  // If the dialog was freed while it ran, the owner must let go of the pointer, or it would be
  // destroyed a second time.
  if (!ElementByHandle(self)) (void)dialog.release();
}

void RegisterVarTextDialogModule() {
  static bool done = false;
  if (done) return;
  done = true;
  Services().Set<VariableTextService>(&AskVariableTexts);
}

void RegisterVarTextDialogClass() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TVarTextDialog::StaticClass());
}

}  // namespace sulka
