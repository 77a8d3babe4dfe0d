/*
 * Lets the user choose the kinds of an axis and its side lines, their distance and the step of
 * their arcs, and returns the choice in published fields. Kind codes are kept in two named child
 * lists; they are resolved against the object model's kinds into the combo boxes, with entries_
 * holding the kind behind each box position. DoIt fills the controls from the fields, runs the
 * form for the input line and copies the controls back when the result accepts them. The parallel
 * editor sets the fields by name before DoIt and reads them by name after it.
 */
#include "editing/editors/paralleldialog.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "exchange/block/mavelkinds.h"
#include "forestui/dialogcommon.h"
#include "forestui/formfocus.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_MultiParalelLineDialog";
constexpr int32_t kParallelDialogWidth = 118;
constexpr const char* kCodeLists[2] = {"DRUHY", "DRUHY1"};
constexpr const char* kBoxes[2] = {"ComboDruh", "ComboDruh1"};

const char* const kDistanceNoNumber = "Vzdálenost paralelky není číslo.";
const char* const kArcStepNoNumber = "Krok oblouku není číslo.";

// The line kinds of the object model's kind list; nil without one.
TMavelDruhCollection* LineKinds() {
  TWorld* world = World();
  TElement* model = world ? world->GetObjectModel() : nullptr;
  for (TElement* e : Kids(model))
    if (auto* kinds = e ? e->As<TMavelDruhy>() : nullptr) return kinds->GetL();
  return nullptr;
}

// The first kind with the code wins; a later duplicate is not reached. An unknown code gives nil,
// which FillBox skips and AddEntry ignores.
TMavelDruh* KindOfCode(TMavelDruhCollection* kinds, int32_t code) {
  for (TElement* e : Kids(kinds))
    if (auto* kind = e ? e->As<TMavelDruh>() : nullptr; kind && kind->KOD == code) return kind;
  return nullptr;
}

std::string EntryText(const TMavelDruh* kind) { return kind->GetName() + "[" + IntToStr(kind->KOD) + "]"; }

}  // namespace

// The parallel line editor passes its values through these names and silently skips a name the
// dialog lacks, so a renamed property stops being exchanged without an error.
SULKA_DEFINE_CLASS(TMultiParalelLineDialog, kUnit) {
  using C = TMultiParalelLineDialog;
  b.String<&C::GetDruhyList, &C::SetDruhyList>("DruhyList");
  b.String<&C::GetDruhy1List, &C::SetDruhy1List>("Druhy1List");
  b.Float<&C::Distance, &C::Distance>("Distance");
  b.Integer<&C::CentralLineGroup, &C::CentralLineGroup>("CentralLineGroup");
  b.Integer<&C::CentralLineColor, &C::CentralLineColor>("CentralLineColor");
  b.Integer<&C::CentralLineSymbol, &C::CentralLineSymbol>("CentralLineSymbol");
  b.Integer<&C::SatelitLineGroup, &C::SatelitLineGroup>("SatelitLineGroup");
  b.Integer<&C::SatelitLineColor, &C::SatelitLineColor>("SatelitLineColor");
  b.Integer<&C::SatelitLineSymbol, &C::SatelitLineSymbol>("SatelitLineSymbol");
  b.Integer<&C::AtrPuv, &C::AtrPuv>("AtrPuv");
  b.Float<&C::ArcStep, &C::ArcStep>("ArcStep");
  b.Boolean<&C::UseArcStep, &C::UseArcStep>("UseArcStep");
}

// Surrounding spaces are allowed. The finiteness test also turns away text that converts to an
// infinity or NaN.
bool TMultiParalelLineDialog::IsNumberText(const std::string& text) {
  const std::string t = TrimSpaces(text);
  return IsFloatStr(t) && std::isfinite(StrToFloatAny(t));
}

void TMultiParalelLineDialog::CreateForm() {
  IForm* f = NewDialogForm("MultiParalelLineDialog_Form", "Linie", kParallelDialogWidth, 327, 600, 120);
  TFormMaker m(f, kParallelDialogWidth);
  if (IControl* p = m.Panel("p_Druhy", 104)) {
    m.Label("l_1", p, 4, 2, "Osová linie:");
    // The boxes stand at heights 16 and 56, below their labels, and each handler keeps its own
    // copy of the box number.
    for (int which = 0; which < 2; ++which) {
      if (IControl* cb = m.Combo(kBoxes[which], p, 4, 16 + which * 40, kParallelDialogWidth - 8)) {
        cb->SetHint("Druh linie");
        cb->OnChange = [this, which] { Follow(which); };
      }
    }
    m.Label("l_2", p, 4, 42, "Satelitní linie:");
    m.Label("Label4", p, 4, 83, "Atr.původu:");
    if (IControl* s = m.Make(ControlKind::SpinEdit, "ed_AtrPuv", p, 66, 80, 48, 21)) {
      s->SetRange(0, 10);
      s->SetHint("Atribut původu (přesnost) linie");
    }
  }
  if (IControl* p = m.Panel("p_Distance", 34)) {
    m.Label("Label5", p, 4, 2, "Vzdálenost", 70);
    m.Label("Label6", p, 4, 16, "paralelky(m)", 70);
    m.Edit("ed_Distance", p, 76, 6, 38);
  }
  if (IControl* p = m.Panel("p_ArcStep", 44)) {
    if (IControl* cb = m.Make(ControlKind::CheckBox, "cb_ArcStep", p, 4, 3, 16, 17))
      cb->OnClick = [this] { UpdateArcStepEnabling(); };
    m.Label("l_ArcStep1", p, 22, 4, "Krok oblouku", 92);
    if (IControl* e = m.Edit("ed_ArcStep", p, 4, 20, 38)) e->SetCaption("5");
    m.Label("l_ArcStep2", p, 46, 23, "v % vzd. linií", 68);
  }
  BuildLineControls(f);
  // A distance or arc step that is no number would stop the reading after
  // the dialog closed: OK is refused while one is there.
  if (IControl* ok = f->FindControl("b_OK")) {
    // With the button's own modal result at 0, ending the dialog is left to ConfirmNumbers.
    ok->SetModalResult(0);
    ok->OnClick = [this] { ConfirmNumbers(); };
  }
  std::vector<const char*> panels{"p_Druhy", "p_Distance", "p_ArcStep"};
  panels.insert(panels.end(), LinePanels().begin(), LinePanels().end());
  StackPanels(f, panels, kParallelDialogWidth);
  AdoptForm(f);
}

// Stops at the first edit that is no number, distance before arc step, and moves the focus there.
// The arc step is tested even while its check box is off. Zero and negative distances pass here;
// the editor refuses them when it finishes the line.
void TMultiParalelLineDialog::ConfirmNumbers() {
  IForm* f = GetForm();
  if (!f) return;
  for (auto [name, text] : {std::pair{"ed_Distance", kDistanceNoNumber}, std::pair{"ed_ArcStep", kArcStepNoNumber}}) {
    IControl* edit = f->FindControl(name);
    if (edit && !IsNumberText(edit->Caption())) {
      Report(text, MsgKind::Warning);
      FormFocus().SetFocus(edit);
      return;
    }
  }
  if (f->InModal()) f->EndModal(kResultOK);
}

// A missing check box counts as switched off. DoIt calls this after setting the box, so the edit's
// state does not depend on a click.
void TMultiParalelLineDialog::UpdateArcStepEnabling() {
  IControl* box = FindFormControl("cb_ArcStep");
  const bool on = box && box->Checked();
  for (const char* name : {"l_ArcStep1", "ed_ArcStep", "l_ArcStep2"})
    if (IControl* c = FindFormControl(name)) c->SetEnabled(on);
}

TIntegerListElement* TMultiParalelLineDialog::Codes(int which) const {
  TElement* e = FindElementByName(kCodeLists[which]);
  return e ? e->As<TIntegerListElement>() : nullptr;
}

// Joins the codes without spaces: the values 3 and 7 give "3,7", and a missing or empty list gives
// an empty text.
std::string TMultiParalelLineDialog::ListText(int which) const {
  const TIntegerListElement* list = Codes(which);
  std::string out;
  for (int i = 0; list && i < list->GetCount(); ++i) out += (i ? "," : "") + IntToStr(list->GetValue(i));
  return out;
}

// Replaces the whole list and creates it as a named child on first use. Items that are no integers
// are dropped. The codes are stored even when there are no kinds or no form yet; DoIt then fills
// the empty box later.
void TMultiParalelLineDialog::SetList(int which, const std::string& text) {
  TIntegerListElement* list = Codes(which);
  if (!list) {
    list = new TIntegerListElement();
    list->SetName(kCodeLists[which]);
    SetNextElement(list);
  }
  list->FreeAll();
  for (const std::string& item : SplitItems(text)) {
    int32_t v = 0;
    if (TryStrToInt(item, v)) list->Add(v);
  }
  FillBox(which);
}

// Returns before clearing when kinds or box are missing, so that existing entries survive. Codes
// without a kind are left out, which is why a box position is not a position in the code list.
void TMultiParalelLineDialog::FillBox(int which) {
  TMavelDruhCollection* kinds = LineKinds();
  if (!kinds) return;
  IControl* box = FindFormControl(kBoxes[which]);
  if (!box) return;
  entries_[which].clear();
  box->SetItems({});
  const TIntegerListElement* codes = Codes(which);
  for (int i = 0; codes && i < codes->GetCount(); ++i)
    if (TMavelDruh* kind = KindOfCode(kinds, codes->GetValue(i))) AddEntry(which, kind);
}

void TMultiParalelLineDialog::AddEntry(int which, TMavelDruh* kind) {
  IControl* box = FindFormControl(kBoxes[which]);
  if (!box || !kind) return;
  const int32_t index = box->ItemIndex();
  std::vector<std::string> items = box->Items();
  // Padding to the item count keeps entries_ and the box items at equal positions, on which
  // Selected and EntryOf rely.
  entries_[which].resize(items.size());
  items.push_back(EntryText(kind));
  entries_[which].emplace_back(kind);
  box->SetItems(items);
  // The selection read before the items were replaced is put back; the new entry is appended, so
  // the old index still means the same kind.
  box->SetItemIndex(index);
}

int32_t TMultiParalelLineDialog::EntryOf(int which, const TMavelDruh* kind) const {
  for (size_t i = 0; i < entries_[which].size(); ++i)
    if (entries_[which][i].get() == kind) return static_cast<int32_t>(i);
  return -1;
}

TMavelDruh* TMultiParalelLineDialog::Selected(int which) {
  IControl* box = FindFormControl(kBoxes[which]);
  const int32_t i = box ? box->ItemIndex() : -1;
  return i >= 0 && i < static_cast<int32_t>(entries_[which].size()) ? entries_[which][i].get() : nullptr;
}

// The test for equal positions also ends the mutual calls should setting one box raise the other's
// OnChange. If the other box is shorter and has no such position, it keeps its selection.
void TMultiParalelLineDialog::Follow(int which) {
  IControl* from = FindFormControl(kBoxes[which]);
  IControl* to = FindFormControl(kBoxes[1 - which]);
  if (!from || !to || from->ItemIndex() < 0 || to->ItemIndex() == from->ItemIndex()) return;
  if (from->ItemIndex() >= static_cast<int32_t>(to->Items().size())) return;
  to->SetItemIndex(from->ItemIndex());
}

void TMultiParalelLineDialog::DoIt() {
  SetOutput(GetInput());
  GetForm();
  TMavelDruhCollection* kinds = LineKinds();
  if (kinds) {
    // Codes set before the kinds came (a script run before the project's
    // data) are offered now.
    for (int which = 0; which < 2; ++which)
      if (IControl* box = FindFormControl(kBoxes[which]); box && box->Items().empty()) FillBox(which);
    // A current axis kind that is not among the offered codes is appended to the first box, and
    // the kind of the side lines to the second, so that the present values can still be chosen.
    TMavelDruh* central = KindOfCode(kinds, CentralLineGroup);
    if (central && EntryOf(0, central) < 0) {
      AddEntry(0, central);
      AddEntry(1, KindOfCode(kinds, SatelitLineGroup));
    }
    if (IControl* box = FindFormControl(kBoxes[0]); box && central) box->SetItemIndex(EntryOf(0, central));
  }
  if (IControl* c = FindFormControl("ed_AtrPuv")) c->SetValue(AtrPuv);
  if (IControl* c = FindFormControl("ed_Distance")) c->SetCaption(FloatToStr(Distance));
  if (IControl* c = FindFormControl("ed_ArcStep")) c->SetCaption(FloatToStr(ArcStep));
  if (IControl* c = FindFormControl("cb_ArcStep")) c->SetChecked(UseArcStep);
  UpdateArcStepEnabling();
  if (IControl* box = FindFormControl(kBoxes[0]); box && box->ItemIndex() < 0 && !box->Items().empty())
    box->SetItemIndex(0);
  // The second box is selected by position alone: its kind comes from the entry beside the axis's,
  // not from a search for SatelitLineGroup.
  Follow(0);
  if (IControl* c = FindFormControl("b_Continue")) c->SetVisible(true);
  // Anything but a line shows nothing and keeps the result of before.
  TPolyLineElement* line = InputLine();
  if (!line) return;
  // The dialog may be destroyed while its form runs. The handle is looked up afterwards, before a
  // member is touched, and a mismatch ends the method.
  const int32_t self = HandleOf(this);
  RunForLine(line);
  if (ElementByHandle(self) != this) return;
  // OK and the line commands from delete to continue take the values over; with another result the
  // published fields stay as they were.
  const bool takes = Result == kResultOK || (Result >= kLineResultDeleteLine && Result <= kLineResultContinue);
  if (!takes) return;
  // Code, colour and symbol are taken together from the selected kind. Without kinds or a
  // selection the three keep their former values.
  if (LineKinds()) {
    if (TMavelDruh* kind = Selected(0)) {
      CentralLineGroup = kind->KOD;
      CentralLineColor = kind->Barva;
      CentralLineSymbol = kind->Znacka;
    }
    if (TMavelDruh* kind = Selected(1)) {
      SatelitLineGroup = kind->KOD;
      SatelitLineColor = kind->Barva;
      SatelitLineSymbol = kind->Znacka;
    }
  }
  if (IControl* c = FindFormControl("ed_AtrPuv")) AtrPuv = c->Value();
  // A text that is no number (a run ended without OK's check) keeps the
  // value it would have replaced.
  if (IControl* c = FindFormControl("ed_Distance"); c && IsNumberText(c->Caption()))
    SetPropertyText("Distance", TrimSpaces(c->Caption()));
  if (IControl* c = FindFormControl("ed_ArcStep"); c && IsNumberText(c->Caption()))
    SetPropertyText("ArcStep", TrimSpaces(c->Caption()));
  if (IControl* c = FindFormControl("cb_ArcStep")) UseArcStep = c->Checked();
}

}  // namespace sulka
