/*
 * Builds the modal tool window for a line and moves values both ways: from the line and the snap
 * tool into the controls, then back after the modal loop. Controls are found by name each time, so
 * the names in the build methods and in the lookups must agree. TMavelLineDialog wraps the same
 * run, filling kind, colour, symbol and attribute rows before RunForLine and writing them back
 * after it, depending on Result. The dialog may be freed during the loop, so both levels check its
 * handle before touching a member again.
 */
#include "editing/editors/linedialog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/numformat.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "editing/editors/blockdialogparts.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/mavelkinds.h"
#include "forestui/dialogcommon.h"
#include "forestui/formfocus.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/spatial/snaptools.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "ui/widgets.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "t_LineDialog";
constexpr const char* kMavelUnit = "t_MavelLineDialog";
constexpr const char* kCodes = "DRUHY";
constexpr int32_t kLineDialogWidth = 118;
constexpr int32_t kButtonHeight = 23;
constexpr int32_t kButtonStep = 25;

constexpr const char* kLengthPicture = "0.000;;Neni co měřit";

// The snap distance typed: a finite number of 0 or more, read with either
// decimal separator; false for anything else.
bool ReadSnapDistance(const std::string& text, double& value) {
  const std::string trimmed = TrimSpaces(text);
  if (!IsFloatStr(trimmed)) return false;
  value = StrToFloatAny(trimmed);
  return std::isfinite(value) && value >= 0;
}

void SetVisibleIf(IControl* c, bool v) {
  if (c) c->SetVisible(v);
}
}  // namespace

SULKA_DEFINE_CLASS(TLineDialog, kUnit) {
  using C = TLineDialog;
  b.Object<TPointLineSnapTool, &C::GetSnapTool, &C::SetSnapTool>("SnapTool").Never();
  b.Boolean<&C::GetFreeToDelete, &C::SetFreeToDelete>("FreeToDelete");
  b.Boolean<&C::GetFreeToChangeGeometry, &C::SetFreeToChangeGeometry>("FreeToChangeGeometry");
  b.Boolean<&C::AllowSwapDirection, &C::AllowSwapDirection>("AllowSwapDirection");
}

// The order is the stacking order; TMavelLineDialog::Restack puts its own two panels in front of
// these.
const std::vector<const char*>& TLineDialog::LinePanels() {
  static const std::vector<const char*> panels{"p_Line", "p_Snap", "Panel1"};
  return panels;
}

// Shared by the CreateForm of both dialogs. The form must already hold "Panel1" from the base
// form; without it the two upper panels are still built, but no buttons are.
void TLineDialog::BuildLineControls(IForm* f) {
  TFormMaker m(f, kLineDialogWidth);
  if (IControl* p = m.Panel("p_Line", 36)) {
    m.Label("Label1", p, 4, 3, "Délka:");
    if (IControl* l = m.Label("l_length", p, 40, 3, "", 74)) l->SetTextAlign(TTextAlign::taRightJustify);
    m.Label("Label2", p, 4, 19, "Počet bodů:");
    if (IControl* l = m.Label("l_Count", p, 64, 19, "", 50)) l->SetTextAlign(TTextAlign::taRightJustify);
  }
  if (IControl* p = m.Panel("p_Snap", 78)) {
    if (IControl* cb = m.Make(ControlKind::CheckBox, "cb_SnapToLine", p, 4, 3, 110, 17)) {
      cb->SetCaption("Chytání");
      cb->OnClick = [this] { UpdateSnapEnabling(); };
    }
    if (IControl* cb = m.Make(ControlKind::CheckBox, "cb_SnapToLinePoint", p, 16, 20, 98, 17))
      cb->SetCaption("Bodu linie");
    if (IControl* cb = m.Make(ControlKind::CheckBox, "cb_SnapToLineBody", p, 16, 37, 98, 17))
      cb->SetCaption("Těla linie");
    m.Label("Label3", p, 4, 58, "vzdálenost(m):", 70);
    // Only a starting text: RunForLine replaces it with the tool's distance when there is a snap
    // tool.
    if (IControl* e = m.Edit("ed_SnapDistance", p, 76, 55, 38)) e->SetCaption("2");
  }
  IControl* p1 = f->FindControl("Panel1");
  if (!p1) return;
  // The client area is 327 high with the two panels above.
  p1->SetBounds(0, 0, kLineDialogWidth, 327 - 36 - 78);
  struct Button {
    const char* name;
    const char* caption;
    int32_t result;
    int32_t row;
  };
  // OK and Storno are the base form's; the rest join them in one column.
  static const Button buttons[] = {
      {"b_OK", "&Ukončit linii", kResultOK, 0},
      {"b_Storno", "&Storno", kResultStorno, 1},
      {"b_DeleteLine", "Zrušit linii", kLineResultDeleteLine, 2},
      {"b_DeletePoint", "Zrušit &bod", kLineResultDeletePoint, 3},
      {"b_Close", "U&zavřít", kLineResultClose, 4},
      {"b_Continue", "&Pokračovat", kLineResultContinue, 5},
      {"BitBtn1", "&Další", kLineResultNext, 6},
      {"b_Swap", "O&točit", kLineResultSwap, 7},
  };
  int32_t tab = 0;
  for (const Button& b : buttons) {
    // A button the base form already has is moved and relabelled instead of being made twice,
    // which would leave two controls under one name.
    IControl* c = p1->FindControl(b.name);
    if (!c) c = m.Make(ControlKind::Button, b.name, p1, 0, 0, 0, 0);
    if (!c) continue;
    // The top is 2 plus 25 for each row: row 7 starts at 177 and ends at 200, inside the 213 left
    // for the panel.
    c->SetBounds(4, 2 + b.row * kButtonStep, kLineDialogWidth - 8, kButtonHeight);
    c->SetCaption(b.caption);
    c->SetModalResult(b.result);
    // Counted up only for buttons that exist, so the tab order has no gaps when one could not be
    // made.
    c->SetTabOrder(tab++);
  }
  // The copy stands where the vertex and ring buttons are, which it never
  // shows together with.
  if (IControl* c = m.Make(ControlKind::Button, "b_CreateCopy", p1, 4, 2 + 3 * kButtonStep, kLineDialogWidth - 8,
                           kButtonStep + kButtonHeight)) {
    // It starts at 77 and is 48 high, so it covers rows 3 and 4 exactly and ends at 125, where row
    // 4 ends.
    c->SetCaption("vytvořit kopii linie");
    c->SetModalResult(kLineResultCreateCopy);
    SetControlFontColor(c, 0x0000FF);
    c->SetVisible(false);
  }
}

void TLineDialog::CreateForm() {
  IForm* f = NewDialogForm("LineDialog_Form", "Linie", kLineDialogWidth, 327, 600, 120);
  BuildLineControls(f);
  StackPanels(f, LinePanels(), kLineDialogWidth);
  // Comes last because it sets the visibility of the buttons, which must have been built by then.
  AdoptForm(f);
}

void TLineDialog::AdoptForm(IForm* f) {
  f->OnShow = [this] {
    FormShow();
    if (IForm* form = GetForm())
      if (IControl* ok = form->FindControl("b_OK")) FormFocus().SetFocus(ok);
  };
  // The form is set before ShowButtons, which looks the buttons up in the dialog's form.
  SetForm(f);
  ShowButtons();
}

// The flag is kept even when no button is found; AdoptForm calls ShowButtons again once the form
// is there, so the properties may be set before or after the form is made.
void TLineDialog::SetFreeToDelete(bool v) {
  freeToDelete_ = v;
  ShowButtons();
}

void TLineDialog::SetFreeToChangeGeometry(bool v) {
  freeToChangeGeometry_ = v;
  ShowButtons();
}

void TLineDialog::ShowButtons() {
  SetVisibleIf(FindFormControl("b_DeleteLine"), freeToDelete_);
  for (const char* name : {"b_DeletePoint", "b_Close", "b_Swap", "b_Continue"})
    SetVisibleIf(FindFormControl(name), freeToChangeGeometry_);
  // The copy is offered for a line that may be deleted but not reshaped. With both flags set, the
  // delete button and the four geometry buttons show; with only freeToDelete_ set, the delete
  // button and the copy show. The negated flag keeps the copy from covering the buttons it shares
  // its place with.
  SetVisibleIf(FindFormControl("b_CreateCopy"), !freeToChangeGeometry_ && freeToDelete_);
}

// Runs on each click of the master switch and after RunForLine has loaded the tool's values, since
// the enabled state must follow the loaded switch too. Without a master switch the dependent
// controls are disabled.
void TLineDialog::UpdateSnapEnabling() {
  IControl* master = FindFormControl("cb_SnapToLine");
  const bool on = master && master->Checked();
  for (const char* name : {"cb_SnapToLinePoint", "cb_SnapToLineBody", "ed_SnapDistance"})
    if (IControl* c = FindFormControl(name)) c->SetEnabled(on);
}

// A feature without geometry, or with geometry of another kind, gives nil as well; RunForLine then
// returns at once and no window is shown.
TPolyLineElement* TLineDialog::InputLine() const {
  TElement* in = GetInput();
  if (!in) return nullptr;
  if (auto* feature = in->As<TGeometryElement>()) {
    TGeometry* g = feature->GetGeometry();
    return g ? g->As<TPolyLineElement>() : nullptr;
  }
  return in->As<TPolyLineElement>();
}

void TLineDialog::RunForLine(TPolyLineElement* line) {
  if (!line) return;
  // Called for the form itself and not for the result: the lookups below need the form to be
  // there.
  GetForm();
  if (IControl* c = FindFormControl("l_length")) c->SetCaption(FormatFloatPicture(kLengthPicture, line->GetLength()));
  if (IControl* c = FindFormControl("l_Count")) c->SetCaption(IntToStr(line->GetCount()));
  // A reference of its own, not the member: it turns empty if the tool is freed during the modal
  // loop, and the values go back to the tool they came from even if SnapTool is set to another one
  // meanwhile.
  ElementRef<TPointLineSnapTool> tool(snapTool_.get());
  if (tool) {
    if (IControl* c = FindFormControl("cb_SnapToLine")) c->SetChecked(tool->SnapToLine);
    if (IControl* c = FindFormControl("cb_SnapToLinePoint")) c->SetChecked(tool->SnapToLinePoint);
    if (IControl* c = FindFormControl("cb_SnapToLineBody")) c->SetChecked(tool->SnapToLineBody);
    if (IControl* c = FindFormControl("ed_SnapDistance")) c->SetCaption(tool->GetPropertyText("SnapDistance"));
    UpdateSnapEnabling();
  }
  // The handle is read while the object surely exists; after the loop the pointer may be stale and
  // is only compared, not followed.
  const int32_t self = HandleOf(this);
  TFenraDialog::DoIt();
  // The modal loop runs other messages; one of them may have freed us or
  // the tool.
  if (ElementByHandle(self) != this || !tool) return;
  // The snap controls are written back whatever button closed the window, Storno included. Only
  // the line's own data depends on Result.
  if (IControl* c = FindFormControl("cb_SnapToLine")) tool->SnapToLine = c->Checked();
  if (IControl* c = FindFormControl("cb_SnapToLinePoint")) tool->SnapToLinePoint = c->Checked();
  if (IControl* c = FindFormControl("cb_SnapToLineBody")) tool->SnapToLineBody = c->Checked();
  if (IControl* c = FindFormControl("ed_SnapDistance")) {
    // A distance that is no number (or a negative or endless one) would
    // leave the tool snapping at nonsense; it keeps its distance and says so.
    double distance = 0;
    if (ReadSnapDistance(c->Caption(), distance))
      tool->SnapDistance = distance;
    else
      Report("Vzdálenost chytání \"" + TrimSpaces(c->Caption()) + "\" není nezáporné číslo, zůstává " +
                 tool->GetPropertyText("SnapDistance") + " m.",
             MsgKind::Warning);
  }
}

void TLineDialog::DoIt() { RunForLine(InputLine()); }

// --- the block line's dialog ---

SULKA_DEFINE_CLASS(TMavelLineDialog, kMavelUnit) {
  using C = TMavelLineDialog;
  b.String<&C::GetDruhyList, &C::SetDruhyList>("DruhyList");
  b.Integer<&C::GetActiveDruhIndex, &C::SetActiveDruhIndex>("ActiveDruhIndex").Never();
  b.Integer<&C::GetActiveDruh>("ActiveDruh").Never();
  b.String<&C::GetActiveDruhText>("ActiveDruhText").Never();
  b.Integer<&C::Presnost, &C::Presnost>("Presnost");
  b.String<&C::DynamicProps, &C::DynamicProps>("DynamicProps");
}

void TMavelLineDialog::CreateForm() {
  IForm* f = NewDialogForm("MavelLineDialog_Form", "Linie", kLineDialogWidth, 327, 600, 120);
  TFormMaker m(f, kLineDialogWidth);
  if (IControl* p = m.Panel("p_Druh", 98)) {
    if (IControl* cb = m.Combo("cb_Druh", p, 4, 4, kLineDialogWidth - 8)) {
      cb->SetHint("Druh linie");
      // Choosing another kind overwrites the colour and symbol shown with those of the kind; the
      // user can change them again afterwards.
      cb->OnChange = [this] { ApplyKind(); };
    }
    m.Label("Label4", p, 4, 32, "Barva:");
    if (IControl* c = m.Make(ControlKind::Panel, "p_Color", p, 60, 29, 54, 19)) {
      c->SetCaption("0");
      c->SetColor(static_cast<int32_t>(ColorCodeToColor(0)));
      c->OnClick = [this] { PickColor(); };
    }
    m.Label("Label5", p, 4, 54, "Značka:");
    if (IControl* s = m.Make(ControlKind::SpinEdit, "se_Znacka", p, 60, 51, 54, 21)) s->SetRange(0, 100000);
    m.Label("Label6", p, 4, 77, "Atr.původu:");
    if (IControl* s = m.Make(ControlKind::SpinEdit, "se_Presnost", p, 60, 74, 54, 21)) {
      s->SetRange(0, 10);
      s->SetHint("Atribut původu (přesnost) linie");
    }
  }
  if (IControl* p = m.Panel("p_Grid", 84)) {
    if (IControl* g = m.Make(ControlKind::Grid, "sg_Props", p, 1, 1, kLineDialogWidth - 2, 82)) {
      FormFocus().SetPlainGrid(g, 18);
      g->SetColumnWidth(0, 56);
      g->SetColumnWidth(1, 56);
    }
  }
  BuildLineControls(f);
  if (IControl* snap = f->FindControl("p_Snap")) snap->SetHint("Parametry chytání");
  // Stacks all five panels, where the base dialog stacks only its own three. It runs again in
  // DoIt, once it is known whether the grid shows.
  Restack(f);
  AdoptForm(f);
}

void TMavelLineDialog::Restack(IForm* f) {
  std::vector<const char*> panels{"p_Druh", "p_Grid"};
  panels.insert(panels.end(), LinePanels().begin(), LinePanels().end());
  StackPanels(f, panels, kLineDialogWidth);
}

TIntegerListElement* TMavelLineDialog::Codes() const {
  // The cast only lets a const getter call the shared helper. The last argument is the one
  // difference from MakeCodes, which the setter uses because it needs a list to write into.
  return CodeListChild(const_cast<TMavelLineDialog*>(this), kCodes, false);
}

TIntegerListElement* TMavelLineDialog::MakeCodes() { return CodeListChild(this, kCodes, true); }

std::string TMavelLineDialog::GetDruhyList() const { return CodeListText(Codes()); }

void TMavelLineDialog::SetDruhyList(const std::string& text) {
  SetCodeListText(MakeCodes(), text);
  // The box is filled from the codes, so it has to be filled again whenever they change.
  FillKindBox();
}

TMavelDruhy* TMavelLineDialog::Kinds() { return ObjectModelKinds(); }

// Fills the box and entries_ together, so that a position in the box is also the position to ask
// entries_ for. Anything that changes the items of the box must keep the two in step, as
// ApplyKind, GetActiveDruh and WriteBack rely on it.
void TMavelLineDialog::FillKindBox() {
  TMavelDruhy* kinds = Kinds();
  if (!kinds) return;
  IControl* box = FindFormControl("cb_Druh");
  if (!box) return;
  entries_.Fill(box, kinds->GetL(), Codes());
  // Puts the remembered choice back after the refill; -1 leaves nothing chosen.
  box->SetItemIndex(activeIndex_);
  ApplyKind();
}

int32_t TMavelLineDialog::GetActiveDruhIndex() {
  IControl* box = GetForm() ? FindFormControl("cb_Druh") : nullptr;
  return box ? box->ItemIndex() : -1;
}

void TMavelLineDialog::SetActiveDruhIndex(int32_t index) {
  // Stored before the box is looked for, so an index set without a form is kept for the next
  // FillKindBox. With a filled box, ApplyKind then takes over the index the box really shows.
  activeIndex_ = index;
  if (IControl* box = FindFormControl("cb_Druh")) {
    box->SetItemIndex(index);
    ApplyKind();
  }
}

int32_t TMavelLineDialog::GetActiveDruh() {
  IControl* box = FindFormControl("cb_Druh");
  if (!box) return 0;
  const int32_t i = box->ItemIndex();
  if (TMavelDruh* kind = entries_.KindAt(i)) return kind->KOD;
  // Without a kind at that position the text of the box counts as the code: "12" gives 12, and
  // text that is no number gives 0.
  return StrToIntDef(TrimSpaces(box->Caption()), 0);
}

std::string TMavelLineDialog::GetActiveDruhText() {
  IControl* box = FindFormControl("cb_Druh");
  return box ? box->Caption() : std::string();
}

// Takes over the choice in the box: remembers its index and shows the kind's colour and symbol.
void TMavelLineDialog::ApplyKind() {
  IControl* box = FindFormControl("cb_Druh");
  // An empty box returns before activeIndex_ is touched. An index of 3 set ahead of the list would
  // otherwise be lost to the empty box's own index.
  if (!box || box->Items().empty()) return;
  const int32_t i = box->ItemIndex();
  activeIndex_ = i;
  TMavelDruh* kind = entries_.KindAt(i);
  // An entry that is only a code has no colour or symbol to offer, so the shown ones stay.
  if (!kind) return;
  SetColorNumber(kind->Barva);
  SetSpinValue("se_Znacka", kind->Znacka);
}

void TMavelLineDialog::SetColorNumber(int32_t number) { ShowColorCode(FindFormControl("p_Color"), number); }

int32_t TMavelLineDialog::ColorNumber() { return ColorCodeShown(FindFormControl("p_Color")); }

void TMavelLineDialog::PickColor() { PickColorCode(this, FindFormControl("p_Color")); }

int32_t TMavelLineDialog::SpinValue(const char* name) {
  IControl* c = FindFormControl(name);
  return c ? c->Value() : 0;
}

void TMavelLineDialog::SetSpinValue(const char* name, int32_t v) {
  if (IControl* c = FindFormControl(name)) c->SetValue(v);
}

void TMavelLineDialog::WriteBack(TMavelLineElement* line, const std::vector<std::string>& names) {
  // The old values are kept to compare with at the end, so that confirming the window without a
  // change to them does not set Modified here.
  const int16_t druh = line->Druh, barva = line->Barva, znacka = line->Znacka;
  const uint8_t presnost = line->Presnost;
  line->Barva = static_cast<int16_t>(ColorNumber());
  // The dialog keeps the value too; DoIt offers it as the origin attribute for the next bare
  // polyline.
  Presnost = SpinValue("se_Presnost");
  line->Presnost = static_cast<uint8_t>(std::clamp(Presnost, 0, 255));
  // The symbol edit goes to 100000, the line's field holds less.
  line->Znacka = static_cast<int16_t>(std::clamp<int32_t>(SpinValue("se_Znacka"), 0, INT16_MAX));
  // Without kinds the line keeps its Druh. Otherwise the entry at activeIndex_ decides: a known
  // kind gives its KOD, a plain entry gives its text read as a number, and an index outside the
  // box changes nothing.
  if (Kinds()) {
    IControl* box = FindFormControl("cb_Druh");
    const int32_t i = activeIndex_;
    if (TMavelDruh* kind = entries_.KindAt(i))
      line->Druh = static_cast<int16_t>(kind->KOD);
    else if (box && i >= 0 && i < static_cast<int32_t>(box->Items().size()))
      line->Druh = static_cast<int16_t>(StrToIntDef(TrimSpaces(box->Items()[i]), 0));
  }
  // Compared after clamping and narrowing, so what counts is what the line stores: a symbol typed
  // as 100000 is held as 32767, and is no change if the line had 32767 before.
  if (line->Druh != druh || line->Barva != barva || line->Znacka != znacka || line->Presnost != presnost)
    Modified = true;
  IControl* grid = FindFormControl("sg_Props");
  WriteAttributeRows(line, names, grid ? grid->Items() : std::vector<std::string>());
}

void TMavelLineDialog::DoIt() {
  TElement* in = GetInput();
  // Set first, so the early returns below hand the input on as the output.
  SetOutput(in);
  if (!in) return;
  GetForm();
  TMavelDruhy* kinds = Kinds();
  const std::vector<std::string> names = SplitItems(DynamicProps);
  // The grid is hidden when no attribute names are given; the Restack further down then closes the
  // gap it leaves.
  SetVisibleIf(FindFormControl("p_Grid"), !names.empty());
  TMavelLineElement* line = in->As<TMavelLineElement>();
  if (line) {
    if (!line->GetGeometry() || !line->GetGeometry()->As<TPolyLineElement>()) return;
    if (kinds) {
      // The code is set as the search key and GetActualDruh gives the kind found. When there is
      // none, the code itself is selected as text, so a line with code 57 and no such kind shows
      // "57".
      kinds->SetFindLDruhKod(line->Druh);
      if (TMavelDruh* kind = kinds->GetL()->GetActualDruh())
        entries_.Select(FindFormControl("cb_Druh"), kind);
      else
        entries_.SelectText(FindFormControl("cb_Druh"), IntToStr(line->Druh));
      // WriteBack reads activeIndex_ and not the box, so the index has to follow a selection made
      // from code.
      if (IControl* box = FindFormControl("cb_Druh")) activeIndex_ = box->ItemIndex();
    }
    // The line's own colour and symbol are set after the kind is selected, so they win over the
    // values of the kind.
    SetColorNumber(StrToIntDef(line->GetPropertyText("Barva"), 0));
    SetSpinValue("se_Presnost", line->Presnost);
    SetSpinValue("se_Znacka", line->Znacka);
    FillAttributeRows(FindFormControl("sg_Props"), names, line);
  } else if (auto* geometry = in->As<TPolyLineElement>()) {
    // A bare polyline gets a new block line around it, which replaces the input as the output. It
    // has no attributes to show yet: the origin comes from the dialog's Presnost, while colour and
    // symbol stay as the controls last had them.
    line = new TMavelLineElement();
    line->SetGeometry(geometry);
    SetOutput(line);
    SetSpinValue("se_Presnost", Presnost);
    FillAttributeRows(FindFormControl("sg_Props"), names, nullptr);
  } else {
    return;
  }
  // With nothing chosen the first entry is taken, and ApplyKind brings its colour and symbol and
  // sets activeIndex_ for WriteBack.
  if (IControl* box = FindFormControl("cb_Druh"); box && box->ItemIndex() < 0 && !box->Items().empty()) {
    box->SetItemIndex(0);
    ApplyKind();
  }
  if (IForm* f = GetForm()) Restack(f);
  ElementRef<TMavelLineElement> lineRef(line);
  // RunForLine does the same check but does not tell its caller how it ended, so the dialog and
  // the block line are both checked again here.
  const int32_t self = HandleOf(this);
  RunForLine(line->GetGeometry()->As<TPolyLineElement>());
  if (ElementByHandle(self) != this || !lineRef) return;
  // Only these results store the attributes. Storno, the copy, the next line and the swap leave
  // the block line as it was.
  switch (Result) {
    case kResultOK:
    case kLineResultDeleteLine:
    case kLineResultDeletePoint:
    case kLineResultClose:
    case kLineResultContinue:
      WriteBack(line, names);
      break;
    default:
      break;
  }
}

void RegisterLineDialogModule() {
  RegisterElementClass(TLineDialog::StaticClass());
  RegisterElementClass(TMavelLineDialog::StaticClass());
}

}  // namespace sulka
