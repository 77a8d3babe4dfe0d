/*
 * Edits a block point through a form whose changes reach the point while the form is still open.
 * DoIt takes or creates the point, makes it the output, fills the controls and runs the dialog; a
 * choice in the kind box goes through KindChanged and SetNewDruh to Rewrite, which changes the
 * point and has the owners redraw it. On OK WriteBack stores what the controls show, otherwise the
 * values noted before the dialog are restored. Rewrite and the dialog itself let other messages
 * run, so both the dialog and the point are checked for existence before they are touched again.
 */
#include "editing/editors/mavelpointdialog.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/valueelements.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/mavelkinds.h"
#include "forestui/dialogcommon.h"
#include "forestui/formfocus.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "ui/widgets.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "t_MavelPointDialog";
constexpr const char* kMavelCodes = "DRUHY";
constexpr const char* kAngleCodes = "DRUHYANGLE";
// Wide enough for a kind's name with its code and for each caption beside
// its field: the simple dialog's 118 pixels cut both.
constexpr int32_t kMavelWidth = 200;
constexpr int32_t kMavelCaptionWidth = 76;
constexpr int32_t kFieldLeft = 84;
// 200 - 84 - 6 gives 110 pixels, which leaves a margin of 6 at the right edge. A caption starting
// at 4 ends at 80, so 4 pixels stay free before the field.
constexpr int32_t kFieldWidth = kMavelWidth - kFieldLeft - 6;
constexpr int32_t kKindHeight = 98;
constexpr int32_t kGridHeight = 84;
// The base form: the value's label and edit above the button panel.
constexpr int32_t kValueHeight = 52;
constexpr int32_t kButtonsHeight = 123;
}  // namespace

SULKA_DEFINE_CLASS(TMavelPointDialog, kUnit) {
  using C = TMavelPointDialog;
  b.String<&C::GetDruhyList, &C::SetDruhyList>("DruhyList");
  b.String<&C::GetDruhyListAngle, &C::SetDruhyListAngle>("DruhyListAngle");
  b.Integer<&C::GetActiveDruhIndex, &C::SetActiveDruhIndex>("ActiveDruhIndex");
  // There is no getter: assigning this property acts on the output point at once and keeps no
  // value in the dialog.
  b.Integer<nullptr, &C::SetNewDruh>("NewDruh").Never();
  b.String<&C::DynamicProps, &C::DynamicProps>("DynamicProps");
}

void TMavelPointDialog::CreateForm() {
  // The base form comes first: the panels below are added to it, and Restack moves its value edit
  // and buttons.
  TSimplePointDialog::CreateForm();
  IForm* f = GetForm();
  if (!f) return;
  f->SetName("MavelPointDialog_Form");
  TFormMaker m(f, kMavelWidth);
  if (IControl* p = m.Panel("PanelDruh", kKindHeight)) {
    if (IControl* cb = m.Combo("ComboDruh", p, 4, 4, kMavelWidth - 8)) {
      cb->SetHint("Druh linie");
      cb->OnChange = [this] { KindChanged(); };
    }
    m.Label("Label4", p, 4, 32, "Barva:", kMavelCaptionWidth);
    if (IControl* c = m.Make(ControlKind::Panel, "ColorPanel", p, kFieldLeft, 29, kFieldWidth, 19)) {
      ShowColorCode(c, 0);
      // The panel is looked up by name when clicked, so the handler keeps no pointer to a control.
      c->OnClick = [this] { PickColorCode(this, FindFormControl("ColorPanel")); };
    }
    m.Label("Label5", p, 4, 54, "Značka:", kMavelCaptionWidth);
    if (IControl* s = m.Make(ControlKind::SpinEdit, "ed_Znacka", p, kFieldLeft, 51, kFieldWidth, 21))
      s->SetRange(0, 100000);
    m.Label("Label6", p, 4, 77, "Atr.původu:", kMavelCaptionWidth);
    if (IControl* s = m.Make(ControlKind::SpinEdit, "ed_AtrPuv", p, kFieldLeft, 74, kFieldWidth, 21)) {
      s->SetRange(0, 10);
      s->SetHint("Atribut původu (přesnost) linie");
    }
  }
  if (IControl* p = m.Panel("PanelDynamic", kGridHeight)) {
    if (IControl* g = m.Make(ControlKind::Grid, "SG", p, 1, 1, kMavelWidth - 2, kGridHeight - 2)) {
      FormFocus().SetPlainGrid(g, 18);
      g->SetColumnWidth(0, (kMavelWidth - 6) / 2);
      g->SetColumnWidth(1, (kMavelWidth - 6) / 2);
    }
  }
  // The base form's controls still stand where the narrower simple dialog put them, so everything
  // is laid out once more.
  Restack();
}

void TMavelPointDialog::Restack() {
  IForm* f = GetForm();
  if (!f) return;
  int32_t top = 0;
  for (const char* name : {"PanelDruh", "PanelDynamic"}) {
    IControl* p = f->FindControl(name);
    // A hidden panel takes up no height. With both panels shown the form is 98 + 84 + 52 + 123 =
    // 357 pixels high, without the grid 273. DoIt must therefore set the grid's visibility before
    // it calls here.
    if (!p || !p->Visible()) continue;
    p->SetBounds(0, top, kMavelWidth, p->Height());
    top += p->Height();
  }
  // The simple dialog's value and buttons, centred across the wider form.
  if (IControl* c = f->FindControl("Label1")) c->SetBounds(2, top + 6, kMavelWidth - 4, c->Height());
  if (IControl* c = f->FindControl("ed_Value")) c->SetBounds((kMavelWidth - c->Width()) / 2, top + 24, c->Width(), c->Height());
  top += kValueHeight;
  if (IControl* p = f->FindControl("Panel1")) {
    p->SetBounds(0, top, kMavelWidth, kButtonsHeight);
    for (const char* name : {"b_OK", "b_Delete", "b_Angle", "b_Storno"})
      if (IControl* b = p->FindControl(name)) b->SetBounds((kMavelWidth - b->Width()) / 2, b->Top(), b->Width(), b->Height());
  }
  f->SetClientSize(kMavelWidth, top + kButtonsHeight);
}

std::string TMavelPointDialog::GetDruhyList() const {
  return CodeListText(CodeListChild(const_cast<TMavelPointDialog*>(this), kMavelCodes, false));
}

void TMavelPointDialog::SetDruhyList(const std::string& text) {
  // The list is stored even when there is no kind table or form; only the filling of the box
  // depends on them.
  SetCodeListText(CodeListChild(this, kMavelCodes, true), text);
  TMavelDruhy* kinds = ObjectModelKinds();
  if (!kinds) return;
  IControl* box = FindFormControl("ComboDruh");
  if (!box) return;
  entries_.Fill(box, kinds->GetB(), CodeListChild(this, kMavelCodes, false));
  // The index may have been set before the box had entries, so the remembered one is applied again
  // after filling.
  box->SetItemIndex(activeIndex_);
  KindChanged();
}

std::string TMavelPointDialog::GetDruhyListAngle() const {
  return CodeListText(CodeListChild(const_cast<TMavelPointDialog*>(this), kAngleCodes, false));
}

void TMavelPointDialog::SetDruhyListAngle(const std::string& text) {
  SetCodeListText(CodeListChild(this, kAngleCodes, true), text);
}

int32_t TMavelPointDialog::GetActiveDruhIndex() {
  IControl* box = FindFormControl("ComboDruh");
  return box ? box->ItemIndex() : -1;
}

void TMavelPointDialog::SetActiveDruhIndex(int32_t index) {
  // Remembered without a form too, for SetDruhyList to apply later. A choice made by the user does
  // not change this field; the getter reads the box instead.
  activeIndex_ = index;
  if (IControl* box = FindFormControl("ComboDruh")) {
    box->SetItemIndex(index);
    KindChanged();
  }
}

void TMavelPointDialog::KindChanged() {
  IControl* box = FindFormControl("ComboDruh");
  if (!box || box->Items().empty()) return;
  TMavelDruh* kind = entries_.KindAt(box->ItemIndex());
  if (!kind) {
    // A kind the table lacks has no colour or symbol of its own to bring.
    if (int32_t code = 0; entries_.CodeAt(box, box->ItemIndex(), code)) SetNewDruh(code);
    return;
  }
  // Colour and symbol must be shown before SetNewDruh is called, because it reads both from the
  // controls and not from the kind. In the other order the point would get the new kind with the
  // previous kind's looks.
  ShowColorCode(FindFormControl("ColorPanel"), kind->Barva);
  if (IControl* s = FindFormControl("ed_Znacka")) s->SetValue(kind->Znacka);
  SetNewDruh(kind->KOD);
}

void TMavelPointDialog::SetNewDruh(int32_t code) {
  // The setters can reach this before any run has set an output; the form then changes and no
  // point does.
  auto* point = GetOutput() ? GetOutput()->As<TMavelPointElement>() : nullptr;
  if (!point) return;
  Rewrite(point, code, ColorCodeShown(FindFormControl("ColorPanel")), SymbolShown());
}

void TMavelPointDialog::Rewrite(TMavelPointElement* point, int32_t druh, int32_t barva, int32_t znacka) {
  const int32_t self = HandleOf(this);
  ElementRef<TMavelPointElement> pointRef(point);
  // The editor erases the point before it changes and draws it again after.
  PostToOwners(this, MessageCode::WindowResized, nullptr);
  MessagePump().ProcessMessages();
  if (ElementByHandle(self) != this || !pointRef) return;
  point->SetPropertyInteger("DRUH", druh);
  point->SetPropertyInteger("Barva", barva);
  point->SetPropertyInteger("Znacka", znacka);
  PostToOwners(this, MessageCode::WindowResized, nullptr);
  MessagePump().ProcessMessages();
}

// The upper limit is 32767: a typed 40000 is taken as 32767, and a form without the field gives 0.
int32_t TMavelPointDialog::SymbolShown() {
  IControl* symbol = FindFormControl("ed_Znacka");
  // The edit goes to 100000, the point's field holds less.
  return std::clamp<int32_t>(symbol ? symbol->Value() : 0, 0, INT16_MAX);
}

void TMavelPointDialog::WriteBack(TMavelPointElement* point, const std::vector<std::string>& names) {
  IControl* box = FindFormControl("ComboDruh");
  // Without a kind table or a readable entry the point keeps the kind it has, while symbol and
  // colour are written in any case.
  if (int32_t code = 0; ObjectModelKinds() && box && entries_.CodeAt(box, box->ItemIndex(), code))
    point->SetPropertyInteger("DRUH", code);
  point->SetPropertyInteger("Znacka", SymbolShown());
  point->SetPropertyInteger("Barva", ColorCodeShown(FindFormControl("ColorPanel")));
  // Read from the point and not from the box, so it must follow the writing of the kind above.
  AngleCHange = CodeListHas(CodeListChild(this, kAngleCodes, false), point->Druh);
  IControl* grid = FindFormControl("SG");
  WriteAttributeRows(point, names, grid ? grid->Items() : std::vector<std::string>());
}

void TMavelPointDialog::DoIt() {
  // A run that writes nothing must not leave an older result behind: the
  // editor deletes the point on a 3.
  Result = kResultStorno;
  TElement* in = GetInput();
  if (!in || !GetForm()) return;
  TMavelDruhy* kinds = ObjectModelKinds();
  // The names decide both whether the grid is shown and which rows are filled now and written back
  // after OK.
  const std::vector<std::string> names = SplitItems(DynamicProps);
  if (IControl* p = FindFormControl("PanelDynamic")) p->SetVisible(!names.empty());
  IControl* box = FindFormControl("ComboDruh");
  TMavelPointElement* point = nullptr;
  if (auto* bare = in->As<TPointElement>()) {
    point = new TMavelPointElement();
    point->SetGeometry(bare);
    FillAttributeRows(FindFormControl("SG"), names, nullptr);
  } else if ((point = in->As<TMavelPointElement>()) != nullptr) {
    if (kinds) {
      // A kind the table lacks is offered by its number: the point keeps
      // it unless the user picks another.
      kinds->SetFindBDruhKod(point->Druh);
      if (TMavelDruh* kind = kinds->GetB()->GetActualDruh())
        entries_.Select(box, kind);
      else
        entries_.SelectText(box, IntToStr(point->Druh));
    }
    ShowColorCode(FindFormControl("ColorPanel"), point->Barva);
    if (IControl* s = FindFormControl("ed_Znacka")) s->SetValue(point->Znacka);
    FillAttributeRows(FindFormControl("SG"), names, point);
  } else {
    return;
  }
  // The output has to be set before the default choice below, as SetNewDruh looks for the point
  // there.
  SetOutput(point);
  const int32_t self = HandleOf(this);
  ElementRef<TMavelPointElement> pointRef(point);
  // With nothing selected, the first entry is chosen and given to the point at once. If an entry
  // is already selected, a new point takes its kind only on OK or on a further choice.
  if (box && box->ItemIndex() < 0 && !box->Items().empty()) {
    box->SetItemIndex(0);
    KindChanged();
    if (ElementByHandle(self) != this || !pointRef) return;
  }
  Restack();
  // A kind chosen in the form shows on the point at once; a run that ends
  // otherwise than with OK gives the point back what it had.
  const int32_t druh = point->Druh, barva = point->Barva, znacka = point->Znacka;
  DialogDoIt();
  // The dialog's own members, Result among them, may be read only once it is known to exist still.
  if (ElementByHandle(self) != this) return;
  if (!pointRef) {
    // The point went while the dialog was open.
    Result = kResultStorno;
    return;
  }
  if (Result != kResultOK) {
    // An unchanged point is left alone, which spares the owners two redraw messages.
    if (point->Druh != druh || point->Barva != barva || point->Znacka != znacka) Rewrite(point, druh, barva, znacka);
    return;
  }
  WriteBack(point, names);
}

void RegisterMavelPointDialogModule() { RegisterElementClass(TMavelPointDialog::StaticClass()); }

}  // namespace sulka
