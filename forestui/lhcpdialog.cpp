/*
 * Files the attributes of one area on OK, as a stand group when DET is set and as a stand
 * otherwise. DoIt leads the run: Prepare fills the form from the output element or from what lies
 * at the area's reference point, FormShown loads the lists, the change handlers look units up and
 * derive age class, hatching and colour, and File writes the result. The handlers share filling_,
 * which is set while the code itself writes to the controls, so that such writes do not count as
 * user input. They also share the forest model's cursor, because the list of each level comes from
 * the current unit above it. The form has to exist before DoIt runs.
 */
#include "forestui/lhcpdialog.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "core/files/inifile.h"
#include "core/tools/world.h"
#include "forestmodel/forestcursor.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestmodel/persons.h"
#include "forestmodel/selectors.h"
#include "forestui/dialogcommon.h"
#include "forestui/formfocus.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "ui/widgets.h"

namespace sulka {

// ShowColor and IferChange have no getter, because setting them to true is a command: it repaints
// the sample or reruns the Ifer rules. Color has no setter, since it is worked out from the form
// on each reading.
SULKA_DEFINE_CLASS(TLHCPDialog, "t_LHCPDialog") {
  using C = TLHCPDialog;
  b.Object<TElement, &C::GetFrame, &C::SetFrame>("Frame");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.String<&C::NewObjectText, &C::NewObjectText>("NewObjectText");
  b.String<&C::OldObjectText, &C::OldObjectText>("OldObjectText");
  b.Boolean<&C::DET, &C::DET>("DET");
  b.Integer<&C::MezBezlesi, &C::MezBezlesi>("MezBezlesi");
  // The three lists travel as child elements of the tool.
  b.String<&C::GetColorList, &C::SetColorList>("ColorList").Never();
  b.String<&C::GetIfer_ColorList, &C::SetIfer_ColorList>("Ifer_ColorList").Never();
  b.String<&C::Ifer_PorostList, &C::Ifer_PorostList>("Ifer_PorostList");
  b.String<&C::GetIfer_SrafaList, &C::SetIfer_SrafaList>("Ifer_SrafaList").Never();
  b.Integer<&C::GetColor, nullptr>("Color").Never();
  b.Integer<&C::ZAKColor, &C::ZAKColor>("ZAKColor");
  b.Boolean<nullptr, &C::SetShowColor>("ShowColor").Never();
  b.String<&C::DynamicProps, &C::DynamicProps>("DynamicProps");
  b.String<&C::txLHC, &C::txLHC>("txLHC");
  b.String<&C::txLS, &C::txLS>("txLS");
  b.String<&C::txOddeleni, &C::txOddeleni>("txOddeleni");
  b.String<&C::txDilec, &C::txDilec>("txDilec");
  b.String<&C::txPorost, &C::txPorost>("txPorost");
  b.String<&C::txTaxator, &C::txTaxator>("txTaxator");
  b.String<&C::txTaxPro, &C::txTaxPro>("txTaxPro");
  b.Boolean<&C::Ifer, &C::Ifer>("Ifer");
  b.Boolean<nullptr, &C::SetIferChange>("IferChange").Never();
  b.String<&C::KATSList, &C::KATSList>("KATSList");
  b.String<&C::GetCursorMovingName, &C::SetCursorMovingName>("CursorMovingName");
  b.String<&C::CursorMoving, &C::CursorMoving>("CursorMoving");
}

namespace {

constexpr int32_t kBlue = 0xFF0000;  // 0x00BBGGRR
constexpr int32_t kLhcpRed = 0x0000FF;
constexpr int32_t kLhcpWindowText = 0x000000;
constexpr int32_t kLhcpFormWidth = 250;
// FormShown adds one pixel to this for each row when it sizes the grid, so both places must agree
// on the row height.
constexpr int32_t kLhcpGridRowHeight = 20;

// The code boxes, top level first.
constexpr const char* kCodeBoxes[] = {"ed_LHC", "ed_LS", "ed_Oddeleni", "ed_Dilec", "ed_Porost"};
// Runs parallel to kCodeBoxes, index for index. File uses these names in the message when one of
// the numeric codes cannot be read.
constexpr const char* kCodeFields[] = {"LHC", "LS", "Oddělení", "Dílec", "Porost"};
// The panels, top to bottom.
constexpr const char* kLhcpPanels[] = {"Panel4", "Panel_Porost", "Panel_Skupina", "PanelDynamic", "PanelAreaOnly",
                                   "Panel1"};

// The run of decimal digits after any leading blanks.
std::string LeadingDigits(std::string_view name) {
  // Only blanks may stand before the digits: " 12a" gives "12", while "a12" gives an empty string.
  size_t i = 0;
  while (i < name.size() && name[i] == ' ') ++i;
  size_t j = i;
  while (j < name.size() && name[j] >= '0' && name[j] <= '9') ++j;
  return std::string(name.substr(i, j - i));
}

// A name without leading digits, or with a run that TryStrToInt refuses, counts as 0, so "12a"
// gives 12 and "a" gives 0.
int32_t LeadingNumber(std::string_view name) {
  int32_t v = 0;
  return TryStrToInt(LeadingDigits(name), v) ? v : 0;
}

// A missing unit and a unit without a child collection both give an empty list, so callers may
// pass the model's current unit without testing it.
std::vector<std::string> ChildNames(const Tgis_ItemsForestUnit* unit) {
  std::vector<std::string> out;
  Tgis_ForestModelCollection* items = unit ? unit->GetItems() : nullptr;
  if (!items) return out;
  for (TElement* e : items->Children())
    if (e) out.push_back(e->GetName());
  return out;
}

// Used where an unreadable number may pass as 0. The codes checked on OK go through CheckedCode
// instead, which refuses them.
int32_t LhcpIntOrZero(std::string_view text) { return StrToIntDef(TrimSpaces(text), 0); }

// The strict reading of a code on OK: an integer, or the field named.
int32_t CheckedCode(std::string_view text, const char* field) {
  int32_t v = 0;
  if (TryStrToInt(text, v)) return v;
  throw EConvertError(std::string("Pole \"") + field + "\": '" + std::string(text) + "' není platné celé číslo.");
}

}  // namespace

// ---------------------------------------------------------------------------
// The form

void TLHCPDialog::CreateForm() {
  // Builds the controls, then the handlers, then the scheme list. The order of making matters: the
  // maker records the names in creationOrder_, and both the Enter key and FocusEntry walk that
  // list later.
  IForm* f = NewDialogForm("LHCPDIalog_Form", "Porostní skupina", kLhcpFormWidth, 457, 414, 159);
  creationOrder_.clear();
  TFormMaker m(f, kLhcpFormWidth, &creationOrder_);

  IControl* p4 = m.Panel("Panel4", 57);
  m.Label("Label18", p4, 8, 4, "Počet geometrických ploch:", 137);
  // The count and the scheme box stand a little to the right of their
  // designed places (142 and 158, 95 wide): the label before them is
  // wider in the faces Linux offers.
  m.Label("l_AreaCount", p4, 146, 4, "1", 16);
  m.Label("Label6", p4, 8, 18, "Plocha:");
  m.Label("l_Area", p4, 63, 18, "0", 95);
  m.Label("Label7", p4, 160, 18, "m");
  // The small raised 2 after the "m" makes the unit read as square metres, which is why it is a
  // label of its own with a smaller font.
  if (IControl* two = m.Label("Label8", p4, 170, 16, "2")) {
    TControlFont font = two->Font();
    font.Size = 5;
    font.Height = -7;
    two->SetFont(font);
  }
  m.Label("Label19", p4, 188, 18, "Kval:");
  m.Label("l_Kval", p4, 215, 18, "-", 33);
  m.Label("Label11", p4, 8, 38, "Výměra:");
  m.Edit("ed_Vymera", p4, 63, 32, 89);
  m.Label("Label17", p4, 160, 38, "ha");
  m.Label("l_Svym", p4, 181, 38, "---", 67);
  if (IControl* pk = m.Combo("combo_PK", p4, 163, -3, 85)) {
    pk->SetItems({"Default"});
    pk->SetCaption("Default");
    pk->SetHint("Pohyb kurzoru v dialogu");
    pk->OnChange = [this] {
      // Loading the scheme names below changes this box as well. Without the test that would count
      // as the user choosing a scheme.
      if (filling_) return;
      SetCursorMovingName(Text("combo_PK"));
      MessagePump().ProcessMessages();
    };
  }
  // Never shown to the user. Its items are the entries of the current scheme: SetCursorMovingName
  // fills them, and MoveCursor reads them to find where Enter goes next.
  if (IControl* pkd = m.Combo("combo_PKD", p4, 224, 32, 20)) pkd->SetVisible(false);

  IControl* pp = m.Panel("Panel_Porost", 184);
  m.Label("Label15", pp, 13, 5, "Katastr");
  m.Combo("ed_KU", pp, 6, 20, 77);
  m.Label("Label10", pp, 81, 4, "Sk.parcel");
  m.Combo("ed_SkParc", pp, 85, 20, 47);
  m.Label("Label16", pp, 132, 4, "Katpar_kod");
  m.Combo("ed_Kategorie", pp, 133, 20, 47);
  m.Label("Label3", pp, 194, 4, "Vlastník");
  m.Combo("ed_Vlastnik", pp, 183, 20, 62);
  // The warning lies over the top row of the panel and stays hidden until ShowCadastre finds no
  // parcel group at the area's reference point.
  if (IControl* a = m.Make(ControlKind::Panel, "p_Achtung", pp, 54, 2, 190, 17)) {
    a->SetColor(kLhcpRed);
    a->SetVisible(false);
    if (IControl* t = CreateControlAt(ControlKind::Label, "l_Achtung", a, 20, 2, 160, 13)) {
      t->SetCaption("! ! ! SKP nenalezena ! ! !");
      TControlFont font = m.Face();
      font.Color = 0xFFFFFF;
      font.Style = fsBold;
      t->SetFont(font);
    }
  }
  m.Label("l_ku", pp, 8, 42, "---", 77);
  m.Label("l_SKP", pp, 87, 42, "---", 46);
  m.Label("l_katparkod", pp, 135, 42, "---", 48);
  m.Label("l_vlastnik", pp, 185, 42, "---", 63);
  m.Label("Label1", pp, 8, 60, "LHC");
  m.Combo("ed_LHC", pp, 6, 76, 61);
  m.Label("Label2", pp, 74, 60, "LS");
  m.Combo("ed_LS", pp, 68, 76, 37);
  m.Label("Label4", pp, 112, 60, "Oddělení");
  m.Combo("ed_Oddeleni", pp, 112, 76, 53);
  m.Label("Label5", pp, 174, 60, "Dílec");
  m.Combo("ed_Dilec", pp, 167, 76, 40);
  m.Label("Label9", pp, 215, 60, "Porost");
  m.Combo("ed_Porost", pp, 207, 76, 40);
  m.Label("Label20", pp, 5, 100, "Kategorie");
  m.Combo("ed_KAT", pp, 7, 115, 42);
  m.Label("Label21", pp, 76, 100, "KATS");
  m.Label("Label22", pp, 139, 100, "Nová:");
  // The list of known categories lies under the categories' edit, so only
  // its drop-down button shows beside it.
  m.Combo("ed_NewKAT", pp, 49, 114, 124);
  m.Edit("ed_KATS", pp, 49, 114, 107);
  for (auto [name, left, caption] : {std::tuple{"SpeedButton3", 201, "<"}, std::tuple{"SpeedButton2", 215, ">"},
                                     std::tuple{"SpeedButton1", 230, "X"}}) {
    if (IControl* b = m.Make(ControlKind::Button, name, pp, left, 115, 14, 21)) {
      b->SetCaption(caption);
      b->SetEnabled(false);
      // They do nothing and lie where the status edit is; the edit wins.
      b->SetVisible(false);
    }
  }
  m.Label("Label23", pp, 175, 101, "ZVL_STATUT:");
  m.Edit("ed_ZVL_STATUT", pp, 173, 114, 75);
  m.Label("Label24", pp, 3, 140, "kat pozn:");
  m.Edit("ed_KAT_Poznamka", pp, 48, 137, 200);
  m.Label("Label25", pp, 6, 164, "Taxátor:");
  m.Combo("combo_Taxator", pp, 49, 160, 149);
  if (IControl* tp = m.Combo("Combo_TaxPro", pp, 197, 160, 52)) {
    // AssignTaxator compares these exact strings to decide which unit gets the taxator, so a
    // change here needs the same change there.
    tp->SetItems({"ODD", "DIL", "POR"});
    tp->SetCaption("ODD");
  }
  // The forest codes come first in the tab order although the cadastral boxes stand above them,
  // because the codes are what the user fills in.
  const char* porostOrder[] = {"ed_LHC", "ed_LS", "ed_Oddeleni", "ed_Dilec", "ed_Porost", "ed_KU", "ed_SkParc",
                               "ed_Kategorie", "ed_Vlastnik"};
  for (int i = 0; i < 9; ++i)
    if (IControl* c = f->FindControl(porostOrder[i])) c->SetTabOrder(i);
  // ShowCadastre fills these four from the parcel model and File does not read them back, so Tab
  // passes over them.
  for (const char* name : {"ed_KU", "ed_SkParc", "ed_Kategorie", "ed_Vlastnik"})
    FormFocus().SetTabStop(f->FindControl(name), false);
  // Continues after the orders 0 to 8 given above, which keeps the category and taxator boxes
  // behind the codes.
  int order = 10;
  for (const char* name :
       {"ed_KAT", "ed_KATS", "ed_NewKAT", "ed_ZVL_STATUT", "ed_KAT_Poznamka", "combo_Taxator", "Combo_TaxPro"})
    if (IControl* c = f->FindControl(name)) c->SetTabOrder(order++);

  IControl* ps = m.Panel("Panel_Skupina", 153);
  m.Label("l_Skupina", ps, 161, 4, "Skupina");
  m.Combo("ed_Skupina", ps, 127, 21, 116);
  m.Label("Label12", ps, 4, 24, "Věk. stupeň");
  if (IControl* vs = m.Edit("ed_VS", ps, 68, 21, 49)) vs->SetCaption("1");
  m.Label("Label13", ps, 4, 53, "Šrafa");
  m.Edit("ed_Srafa", ps, 37, 48, 81);
  if (IControl* cb = m.Make(ControlKind::CheckBox, "cb_Bezlesi", ps, 37, 77, 80, 17)) {
    cb->SetCaption("Bezlesí");
    cb->SetEnabled(false);
  }
  if (IControl* pc = m.Make(ControlKind::Panel, "p_Color", ps, 130, 48, 100, 57)) {
    // Lies over the whole colour sample. ApplyIfer shows it with a hatch pattern for ages 2 and 3
    // and hides it otherwise, leaving the plain colour of p_Color.
    if (IControl* sh = m.Make(ControlKind::Panel, "Sh_Ifer", pc, 0, 0, 100, 57)) {
      sh->SetAlign(TAlign::alClient);
      sh->SetVisible(false);
    }
  }
  m.Edit("ed_MezBezlesi", ps, 6, 108, 43);
  m.Label("Label14", ps, 55, 113, "Mez bezlesí");
  m.Label("Label26", ps, 132, 109, "LVS :");
  m.Edit("ed_LVS", ps, 165, 106, 49);
  if (IControl* cb = m.Make(ControlKind::CheckBox, "cb_VSdleSK", ps, 6, 131, 172, 17)) {
    cb->SetCaption("Věkový stupeň podle skupiny");
    cb->SetEnabled(false);
  }
  if (IControl* cb = m.Make(ControlKind::CheckBox, "cb_Ifer", ps, 181, 132, 64, 17)) cb->SetCaption("Ifer ...");
  if (IControl* c = f->FindControl("ed_Skupina")) c->SetTabOrder(0);
  if (IControl* c = f->FindControl("ed_Srafa")) c->SetTabOrder(1);

  IControl* pd = m.Panel("PanelDynamic", 30);
  // The height given here is provisional, as the number of rows depends on DynamicProps. FormShown
  // sets the real height of the grid and its panel.
  if (IControl* sg = m.Make(ControlKind::Grid, "SG", pd, 1, 1, 248, 25)) {
    FormFocus().SetPlainGrid(sg, kLhcpGridRowHeight);
  }

  IControl* pa = m.Panel("PanelAreaOnly", 27);
  if (IControl* cb = m.Make(ControlKind::CheckBox, "cb_AreaOnly", pa, 8, 5, 238, 17)) {
    cb->SetCaption("Změny jen pro aktuální geometrickou plochu");
    cb->SetHint(
        "Zaškrtnutí znamená, že potvrzené změny se týkají jediné vybrané plochy, v opačném případě celého "
        "objektu");
  }

  // The bottom panel of the base form, re-laid with the third button.
  if (IControl* p1 = f->FindControl("Panel1")) {
    p1->SetAlign(TAlign::alBottom);
    p1->SetBounds(0, 0, kLhcpFormWidth, 36);
    if (IControl* ok = p1->FindControl("b_OK")) ok->SetBounds(6, 4, 75, 28);
    if (IControl* del = m.Make(ControlKind::Button, "BitBtn1", p1, 88, 4, 75, 28)) {
      del->SetCaption("Z&rušit plochu");
      // This closes the form with a result other than OK, so DoIt returns before File and leaves
      // the deletion to the caller.
      del->SetModalResult(kResultDeleteArea);
    }
    if (IControl* st = p1->FindControl("b_Storno")) st->SetBounds(169, 4, 75, 28);
  }
  // These three come from the base form and not from the maker, so they are added by hand. Without
  // them the loop below would not give the OK and Storno buttons the Enter handling.
  creationOrder_.insert(creationOrder_.begin(), {"Panel1", "b_OK", "b_Storno"});

  // The form's rules.
  for (int level = 0; level < 5; ++level)
    if (IControl* c = f->FindControl(kCodeBoxes[level])) c->OnChange = [this, level] {
        // Passing true marks a change by the user, which empties the texts of the levels below.
        // Each handler gets its own copy of level.
        if (!filling_) CodeBoxChanged(level, true);
      };
  if (IControl* c = f->FindControl("ed_NewKAT")) c->OnChange = [this] { NewKATChosen(); };
  if (IControl* c = f->FindControl("ed_KATS")) c->OnChange = [this] { KATSChanged(); };
  if (IControl* c = f->FindControl("ed_KAT")) c->OnChange = [this] { KATChosen(); };
  if (IControl* c = f->FindControl("ed_Skupina")) c->OnChange = [this] { SkupinaChanged(); };
  for (const char* name : {"ed_VS", "ed_LVS"})
    if (IControl* c = f->FindControl(name)) c->OnChange = [this] {
        if (!filling_) SetShowColor(true);
      };
  // GetColor chooses its source by the Ifer field and not by the box, so a click has to be copied
  // there at once.
  if (IControl* c = f->FindControl("cb_Ifer")) c->OnClick = [this] { Ifer = Ctl("cb_Ifer")->Checked(); };

  // The Enter key moves through the current scheme.
  for (const std::string& name : creationOrder_) {
    IControl* c = f->FindControl(name);
    // These boxes keep their own Enter behaviour: the category picker, the treeless limit and the
    // two scheme boxes are not steps of the cursor's path.
    if (!c || name == "ed_NewKAT" || name == "ed_MezBezlesi" || name == "combo_PK" || name == "combo_PKD") continue;
    const ControlKind k = c->Kind();
    const bool common = k == ControlKind::ComboBox || k == ControlKind::Edit || name == "cb_AreaOnly" ||
                        name == "b_OK" || name == "b_Storno" || name == "BitBtn1";
    // The name is captured by copy, since the handler outlives the loop variable.
    if (common) FormFocus().OnEnterKey(c, [this, name] { return MoveCursor(name); });
  }
  if (IControl* sg = f->FindControl("SG")) FormFocus().OnEnterKey(sg, [this] {
      IControl* grid = Ctl("SG");
      const std::vector<std::string> rows = grid->Items();
      const int32_t row = grid->ItemIndex();
      std::string name;
      if (row >= 0 && row < static_cast<int32_t>(rows.size())) {
        std::string tail;
        SplitAtChar(rows[static_cast<size_t>(row)], '\t', name, tail);
      }
      // In a scheme a grid row is written as "SG_" and the property name, so with the row "Abc",
      // tab, "5" selected the move starts from "SG_Abc".
      return MoveCursor("SG_" + name);
    });

  f->OnShow = [this] { FormShown(); };
  SetForm(f);

  // The schemes the installation offers.
  IniFile ini(SchemeFileName());
  if (ini.FileExists()) {
    std::vector<std::string> names;
    // The keys of the section are the names of the schemes. The values, which list the controls,
    // are read when a scheme is chosen.
    for (const auto& [key, value] : ini.ReadSection("PK")) names.push_back(key);
    if (!names.empty())
      if (IControl* pk = f->FindControl("combo_PK")) {
        // Replacing the items may touch the caption of the box, and the flag keeps its handler
        // from switching the scheme. If the file is missing or the section empty, the single
        // "Default" entry stays.
        filling_ = true;
        pk->SetItems(names);
        filling_ = false;
      }
  }
  Relayout();
}

std::string TLHCPDialog::SchemeFileName() {
  return ResolvePath(ExpandPath("START\\PKDET.ini"));
}

// Callers use the result without a null test, because a missing control throws. Code that may run
// before the form exists, such as GetColor and SetShowColor, calls FindFormControl and tests the
// result itself.
IControl* TLHCPDialog::Ctl(std::string_view name) const {
  auto* self = const_cast<TLHCPDialog*>(this);
  IControl* c = self->FindFormControl(name);
  if (!c) {
    // Every control the rules name is made with the form; a missing one
    // is a fault of the form, not of the user's data.
    throw Exception("LHCPDialog: chybí prvek formuláře " + std::string(name));
  }
  return c;
}

std::string TLHCPDialog::Text(std::string_view name) const { return Ctl(name)->Caption(); }

void TLHCPDialog::SetText(std::string_view name, std::string_view text) {
  IControl* c = Ctl(name);
  // An equal text is not written again, so no change handler starts for a value that did not
  // change.
  if (c->Caption() == text) return;
  c->SetCaption(text);
}

// Swaps the list of a box but keeps its text, even when the text is not among the new items. The
// former state of filling_ is put back instead of false, so a caller that is itself filling the
// form stays guarded.
void TLHCPDialog::SetItems(std::string_view name, const std::vector<std::string>& items) {
  const bool was = filling_;
  filling_ = true;
  IControl* c = Ctl(name);
  const std::string text = c->Caption();
  c->SetItems(items);
  if (c->Caption() != text) c->SetCaption(text);
  filling_ = was;
}

void TLHCPDialog::SetLabelColor(std::string_view name, int32_t color) { SetControlFontColor(Ctl(name), color); }

bool TLHCPDialog::Shown() const {
  IForm* f = const_cast<TLHCPDialog*>(this)->GetForm();
  return f && f->Visible();
}

void TLHCPDialog::Relayout() { StackPanels(GetForm(), kLhcpPanels, kLhcpFormWidth); }

// ---------------------------------------------------------------------------
// Properties

TElement* TLHCPDialog::GetFrame() const { return ElementByHandle(frame_); }
void TLHCPDialog::SetFrame(TElement* e) { frame_ = e ? HandleOf(e) : 0; }

// Compares names without regard to case and returns null when the tool has no such list. The
// readers treat that as an empty list.
TIntegerListElement* TLHCPDialog::IntList(std::string_view name) const {
  for (TElement* e : Children())
    if (auto* l = e ? e->As<TIntegerListElement>() : nullptr; l && SameTextUpper(l->GetName(), name)) return l;
  return nullptr;
}

// The new list becomes a child of the tool, which is how it travels with it. An existing list is
// reused, so setting a list property twice does not add a second child.
TIntegerListElement* TLHCPDialog::MakeIntList(std::string_view name) {
  if (TIntegerListElement* l = IntList(name)) return l;
  auto* l = new TIntegerListElement();
  l->SetName(name);
  SetNextElement(l);
  return l;
}

// The values are joined with commas, as in "3,7,12". A missing list and an empty one both give an
// empty text.
std::string TLHCPDialog::IntListText(std::string_view name) const {
  std::string out;
  TIntegerListElement* l = IntList(name);
  for (int i = 0; l && i < l->GetCount(); ++i) {
    if (i) out += ',';
    out += IntToStr(l->GetValue(i));
  }
  return out;
}

void TLHCPDialog::SetIntList(std::string_view name, const std::string& text) {
  TIntegerListElement* l = MakeIntList(name);
  // The old values go first, so the text replaces the list and does not extend it.
  l->FreeAll();
  l->SetValuesString(text);
}

std::string TLHCPDialog::GetColorList() const { return IntListText("COLORS"); }
void TLHCPDialog::SetColorList(const std::string& v) { SetIntList("COLORS", v); }
std::string TLHCPDialog::GetIfer_ColorList() const { return IntListText("IFER_COLORS"); }
void TLHCPDialog::SetIfer_ColorList(const std::string& v) { SetIntList("IFER_COLORS", v); }
std::string TLHCPDialog::GetIfer_SrafaList() const { return IntListText("IFER_SRAFY"); }
void TLHCPDialog::SetIfer_SrafaList(const std::string& v) { SetIntList("IFER_SRAFY", v); }

// In Ifer mode the colour is the one the last ApplyIfer stored. Otherwise the age class in ed_VS
// is a zero-based index into COLORS: with "5,9,2,7" the age 3 gives 7. An unreadable age, a
// missing list or an index outside it gives 0.
int32_t TLHCPDialog::GetColor() const {
  if (Ifer) return iferColor_;
  IControl* vs = const_cast<TLHCPDialog*>(this)->FindFormControl("ed_VS");
  int32_t age = 0;
  if (!vs || !TryStrToInt(TrimSpaces(vs->Caption()), age)) return 0;
  TIntegerListElement* colors = IntList("COLORS");
  if (!colors || age < 0 || age >= colors->GetCount()) return 0;
  return colors->GetValue(age);
}

// Paints the sample with what GetColor returns now, so it has to be called after ed_VS or
// iferColor_ has its new value. False does nothing, and so does a call before the form exists.
void TLHCPDialog::SetShowColor(bool show) {
  if (!show) return;
  if (IControl* p = FindFormControl("p_Color"))
    p->SetColor(static_cast<int32_t>(ColorCodeToColor(static_cast<TColorCode>(GetColor()))));
}

void TLHCPDialog::SetIferChange(bool change) {
  if (change && GetForm()) ApplyIfer();
}

// Takes effect in DET mode only. The entries are loaded into combo_PKD first, because the tab
// order, the hint and MoveCursor are all taken from there.
void TLHCPDialog::SetCursorMovingName(const std::string& name) {
  if (!DET || name == cursorMovingName_) return;
  cursorMovingName_ = name;
  IForm* f = GetForm();
  if (!f) return;
  IniFile ini(SchemeFileName());
  if (ini.FileExists()) {
    std::string value;
    ini.ReadValue("PK", name, value);
    SetItems("combo_PKD", SplitItems(value));
  }
  const std::vector<std::string> scheme = Ctl("combo_PKD")->Items();
  // All windowed controls first lose their tab stop and go to the end of the order. The loop below
  // then gives both back to the controls the scheme names, so Tab stays within the scheme.
  for (const std::string& n : creationOrder_) {
    IControl* c = f->FindControl(n);
    if (!c || !IsWindowedKind(c->Kind())) continue;
    c->SetTabOrder(1000);
    FormFocus().SetTabStop(c, false);
  }
  // Goes backwards so that the first entry is the last to get order 0 and the focus: for A, B, C
  // the controls are handled as C, B, A. The parent panel is moved forward along with its control.
  for (auto it = scheme.rbegin(); it != scheme.rend(); ++it) {
    const bool grid = it->size() > 3 && SameTextAscii(it->substr(0, 3), "SG_");
    IControl* c = f->FindControl(grid ? std::string("SG") : *it);
    if (!c) continue;
    c->SetTabOrder(0);
    if (IControl* p = c->Parent()) p->SetTabOrder(0);
    FormFocus().SetTabStop(c, true);
    if (Shown()) FormFocus().SetFocus(c);
  }
  std::string list;
  for (const std::string& e : scheme) list += (list.empty() ? "" : ",") + e;
  Ctl("combo_PK")->SetHint("Pohyb " + list);
  // The loop above focused the grid as a whole for an "SG_" entry. This call also selects the row
  // when the scheme begins with one.
  if (Shown() && !scheme.empty()) FocusEntry(scheme.front());
}

// ---------------------------------------------------------------------------
// Models

template <class Selector> Selector* TLHCPDialog::ChildSelector() const {
  // Returns the first child of the type. The tool is meant to hold one selector of each kind, and
  // the two functions below create one only when this finds none.
  for (TElement* e : Children())
    if (auto* s = e ? e->As<Selector>() : nullptr) return s;
  return nullptr;
}

TForestModelSelector* TLHCPDialog::ForestSelector() {
  if (auto* s = ChildSelector<TForestModelSelector>()) return s;
  auto* s = new TForestModelSelector();
  SetNextElement(s);
  return s;
}

TParcelModelSelector* TLHCPDialog::ParcelSelector() {
  if (auto* s = ChildSelector<TParcelModelSelector>()) return s;
  auto* s = new TParcelModelSelector();
  SetNextElement(s);
  return s;
}

// Does not create a selector, so it returns null until ForestSelector has made one. DoIt calls
// that first.
Tgis_ForestModel* TLHCPDialog::ForestModel() const {
  auto* s = ChildSelector<TForestModelSelector>();
  return s ? s->GetForestModel() : nullptr;
}

Tgis_ParcelModel* TLHCPDialog::ParcelModel() const {
  auto* s = ChildSelector<TParcelModelSelector>();
  return s ? s->GetParcelModel() : nullptr;
}

Tgis_Taxator_Collection* TLHCPDialog::Taxators() const {
  TElement* e = ElementByHandle(taxators_);
  return e ? e->As<Tgis_Taxator_Collection>() : nullptr;
}

namespace {

// The model's cursor on the unit's path, the unit itself last.
void PointCursorAt(Tgis_ForestModel* m, Tgis_ForestUnit* u) {
  // Sets the levels from the top down. For a group the stand is taken from the group and the
  // sub-compartment from that stand; for a unit above the stands the current stand is set to null.
  if (!m || !u) return;
  auto* stand = u->As<Tgis_Porost>();
  auto* group = u->As<Tgis_PorostniSkupina>();
  if (!stand && group) stand = group->Get_Porost();
  m->SetActualLHC(u->Get_LHC());
  m->SetActualLS(u->Get_LS());
  m->SetActualOddeleni(u->Get_Oddeleni());
  m->SetActualDilec(stand ? stand->Get_Dilec() : u->Get_Dilec());
  m->SetActualPorost(stand);
  if (group) m->SetActualSkupina(group);
}

// The model's cursor put back when a run ends, however it ends: the dialog
// moves it to look units up and to file, which is its own working, not a
// change the planner asked for.
class KeptCursor {
 public:
  // Has to be made before the first move of the cursor and after the selector has its model. The
  // destructor also runs when File throws. Copying is barred because a copy would put the cursor
  // back a second time.
  explicit KeptCursor(Tgis_ForestModel* m) : cursor_(m) {}
  ~KeptCursor() { cursor_.Restore(); }
  KeptCursor(const KeptCursor&) = delete;
  KeptCursor& operator=(const KeptCursor&) = delete;

 private:
  ForestCursor cursor_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Running

void TLHCPDialog::DoIt() {
  // The input must be an area. The output may be empty, meaning a new area, but if given it must
  // be a group in DET mode and a stand otherwise; any other type is refused before the form is
  // touched.
  auto* area = GetInput() ? GetInput()->As<TAreaElement>() : nullptr;
  TElement* out = GetOutput();
  Tgis_ForestUnit* feature = nullptr;
  if (out) {
    feature = DET ? static_cast<Tgis_ForestUnit*>(out->As<Tgis_PorostniSkupina>())
                  : static_cast<Tgis_ForestUnit*>(out->As<Tgis_Porost>());
  }
  IForm* f = GetForm();
  if (!area || !f || (out && !feature)) {
    // Without an area there is nothing to file: a run that cannot file
    // must not look like an OK to the editor.
    Result = kResultStorno;
    throw EInvalidCast(DET ? "LHCPDialog: vstupem musí být plocha, výstupem porostní skupina nebo nic"
                           : "LHCPDialog: vstupem musí být plocha, výstupem porost nebo nic");
  }
  // The model must be current before its cursor is saved in the next line, and Prepare already
  // moves that cursor.
  ForestSelector()->RefreshModel();
  KeptCursor kept(ForestModel());
  Prepare(area, feature);
  // The form's OnShow normally does this. When the form is not shown it is called here, so that
  // the lists and codes are loaded the same way before filing.
  if (DontShowForm) FormShown();
  TFenraDialog::DoIt();
  // The limit and the Ifer switch are kept for the next run whatever button was pressed, and an
  // unreadable limit becomes 100. Ifer must be set before File, which takes the colour from
  // GetColor.
  MezBezlesi = StrToIntDef(TrimSpaces(Text("ed_MezBezlesi")), 100);
  Ifer = Ctl("cb_Ifer")->Checked();
  if (Result != kResultOK) return;
  // A refused filing must not leave the OK of the form in Result, so it is turned into Storno
  // before the exception goes on to the caller.
  try {
    File(area, feature);
  } catch (...) {
    Result = kResultStorno;
    throw;
  }
}

// Looks up the parcel group at the area's reference point and shows it in the upper boxes. The
// labels are reset first, since the form is used again and would show values of the previous area;
// Prepare then overwrites them for an existing unit.
void TLHCPDialog::ShowCadastre(TAreaElement* area) {
  TParcelModelSelector* selector = ParcelSelector();
  selector->X = area->GetAbsRefX();
  selector->Y = area->GetAbsRefY();
  selector->SelectByParcely = true;
  selector->DoIt();
  Tgis_SkupinaParcel* group = ParcelModel() ? selector->GetActualSkupinaParcel() : nullptr;
  // Kept as a handle for two later uses: Prepare compares it with the group's own parcel group,
  // and File assigns it to the filed unit. Zero means none was found.
  parcelGroup_ = group ? HandleOf(group) : 0;
  for (const char* name : {"l_ku", "l_SKP", "l_katparkod", "l_vlastnik"}) {
    SetText(name, "---");
    SetLabelColor(name, kBlue);
  }
  SetText("l_Kval", "-");
  SetText("l_Svym", "---");
  Ctl("p_Achtung")->SetVisible(!group);
  SetText("ed_KU", group ? group->GetPropertyText("KU_KOD") : "");
  SetText("ed_SkParc", group ? group->GetName() : "");
  SetText("ed_Kategorie", group ? group->GetPropertyText("KATPAR_KOD") : "");
  SetText("ed_Vlastnik", group ? group->GetPropertyText("VLASTNIK") : "");
}

// Fills the form for one run. filling_ stays set almost to the end, so the handlers do not react
// to half-filled data; the two calls after it is cleared make up for them.
void TLHCPDialog::Prepare(TAreaElement* area, Tgis_ForestUnit* feature) {
  TForestModelSelector* forestSelector = ForestSelector();
  forestSelector->RefreshModel();
  ParcelSelector()->RefreshModel();
  Tgis_ForestModel* model = ForestModel();
  Tgis_ParcelModel* parcels = ParcelModel();
  Tgis_Taxator_Collection* taxators = FirstInData<Tgis_Taxator_Collection>();
  taxators_ = taxators ? HandleOf(taxators) : 0;
  if (parcels) parcels->SetUpdateAll(true);
  // The look-up at the reference point must give a stand, because a new group is placed inside one
  // and the result is read as Tgis_Porost below.
  if (DET) forestSelector->SetFrameClassName("Tgis_Porost");

  filling_ = true;
  srafaRead_.reset();
  skupinaSeen_.clear();
  SetItems("ed_NewKAT", SplitItems(KATSList));
  std::vector<std::string> rows;
  // Each row is the property name, a tab and the value. A new area has no unit to read from, so
  // its values start empty.
  for (const std::string& name : SplitItems(DynamicProps)) {
    const std::string value = feature ? feature->GetPropertyText(name) : std::string();
    rows.push_back(name + "\t" + value);
  }
  IControl* sg = Ctl("SG");
  sg->SetItems(rows);
  sg->SetColumnWidth(0, 64);
  // The value column takes what is left inside the grid's border.
  sg->SetColumnWidth(1, std::min(183, sg->ClientWidth() - 64 - 1));
  Ctl("PanelDynamic")->SetVisible(!rows.empty());

  newArea_ = feature == nullptr;
  Ctl("Panel_Skupina")->SetVisible(DET);
  SetText("ed_MezBezlesi", IntToStr(MezBezlesi));
  Ctl("cb_Ifer")->SetChecked(Ifer);

  ShowCadastre(area);
  IForm* f = GetForm();
  const double x = area->GetAbsRefX(), y = area->GetAbsRefY();
  if (newArea_) {
    f->SetCaption(NewObjectText + Comment);
    SetText("ed_Vymera", " ");
    // The stand under a new area offers the codes for it. When none is found the current LHC is
    // cleared, and FormShown takes that as the sign to try the codes left from the previous run.
    if (DET && model) {
      forestSelector->X = x;
      forestSelector->Y = y;
      forestSelector->DoIt();
      TElement* found = forestSelector->LiveOutput();
      if (auto* stand = found ? found->As<Tgis_Porost>() : nullptr) PointCursorAt(model, stand);
      else model->SetActualLHC(nullptr);
    }
  } else {
    f->SetCaption(OldObjectText + Comment);
    SetText("ed_Vymera", FloatToStr(area->GetFixedArea()));
  }
  const double a = area->GetArea();
  // The computed area may be negative or not a number, so the label shows its absolute value, or 0
  // for NaN.
  SetText("l_Area", DecimalsText(std::isnan(a) ? 0.0 : std::abs(a)));
  SetText("l_AreaCount", "1");
  IControl* areaOnly = Ctl("cb_AreaOnly");
  // Starts checked, so a change touches the single area unless the user says otherwise. The box is
  // shown only for an existing unit with more than one area: three parts show it, one part hides
  // it. A hidden box is unchecked further down, and File then treats the unit as a whole.
  areaOnly->SetChecked(true);

  if (newArea_) {
    areaOnly->SetVisible(false);
  } else {
    TElement* g = feature->GetGeometry();
    const bool multi = g && g->Is<TMultiAreaElement>();
    const size_t parts = multi ? AreasOf(g).size() : 1;
    areaOnly->SetVisible(multi && parts > 1);
    PointCursorAt(model, feature);
    auto* group = feature->As<Tgis_PorostniSkupina>();
    auto* stand = feature->As<Tgis_Porost>();
    Tgis_Taxator* tax = feature->Get_Taxator();
    std::string taxPro = feature->GetTaxPro();
    // The "-" shows that a group has no taxator. AssignTaxator turns it back into an empty name,
    // so it is not filed as a person.
    SetText("combo_Taxator", tax ? tax->GetName() : (group ? "-" : ""));
    SetText("Combo_TaxPro", taxPro == "?" ? "ODD" : taxPro);
    SetText("l_ku", feature->GetPropertyText("KU_KOD"));
    SetText("l_SKP", feature->GetPropertyText("SK_PARC"));
    SetText("l_katparkod", feature->GetPropertyText("KATPAR_KOD"));
    SetText("l_vlastnik", feature->GetPropertyText("VLASTNIK"));
    if (group) {
      SetText("ed_Skupina", group->GetSkupina());
      // Remembering the name as loaded keeps the age rules from running until the user enters a
      // different one. Otherwise they would overwrite the stored age class and hatching.
      skupinaSeen_ = LowerCase(Text("ed_Skupina"));
      SetText("ed_Srafa", IntToStr(group->Znacka));
      // Read back from the box after it was filled, so that File compares like with like and can
      // tell an untouched hatching from a typed one.
      srafaRead_ = Text("ed_Srafa");
      // Red warns that the parcel group stored with the forest group is not the one found at the
      // area's reference point.
      if (group->GetSkupinaParcel() != ElementByHandle(parcelGroup_))
        for (const char* name : {"l_ku", "l_SKP", "l_katparkod", "l_vlastnik"}) SetLabelColor(name, kLhcpRed);
      const int32_t kval = group->GetKVAL_P();
      SetText("l_Kval", IntToStr(kval));
      SetLabelColor("l_Kval", kval == 1 ? kBlue : kLhcpRed);
      SetText("l_Svym", "(" + FloatToStr(group->GetVymera()) + ")");
      SetText("ed_VS", IntToStr(group->VEK_ST));
      SetText("ed_LVS", IntToStr(group->LVS));
      SetText("ed_KATS", group->GetKATS());
      SetText("ed_ZVL_STATUT", group->GetZVL_STATUT());
      SetText("ed_KAT_Poznamka", group->GetKAT_Poznamka());
    } else if (stand) {
      SetText("ed_KATS", stand->KATS);
      SetText("ed_ZVL_STATUT", stand->ZVL_STATUT);
      SetText("ed_KAT_Poznamka", stand->KAT_Poznamka);
    }
    if (multi) SetText("l_AreaCount", IntToStr(static_cast<int64_t>(parts)));
  }
  if (!areaOnly->Visible()) areaOnly->SetChecked(false);
  filling_ = false;
  // What the edits' own change events would have done.
  KATSChanged();
  SetShowColor(true);
}

// ---------------------------------------------------------------------------
// The form's rules

namespace {

// The lists of the code boxes below the level, from the model's cursor.
// Each list is filled only when the unit above it exists and has children.
std::vector<std::string> LevelList(Tgis_ForestModel* m, int level) {
  // The list at level n belongs to kListBoxes[n] and holds the children of the current unit at
  // level n - 1. Level 0 is read from the model itself, where children of other types are skipped.
  if (!m) return {};
  switch (level) {
    case 0: {
      std::vector<std::string> out;
      for (TElement* e : m->Children())
        if (auto* u = e ? e->As<Tgis_LHC>() : nullptr) out.push_back(u->GetName());
      return out;
    }
    case 1: return ChildNames(m->GetActualLHC());
    case 2: return ChildNames(m->GetActualLS());
    case 3: return ChildNames(m->GetActualOddeleni());
    case 4: return ChildNames(m->GetActualDilec());
    case 5: return ChildNames(m->GetActualPorost());
    default: return {};
  }
}

// The code boxes plus the group box. The sixth entry is needed because a change of the stand,
// level 4, refills the list at level 5.
constexpr const char* kListBoxes[] = {"ed_LHC", "ed_LS", "ed_Oddeleni", "ed_Dilec", "ed_Porost", "ed_Skupina"};

}  // namespace

// Finishes the form once its rows are known: heights, lists, codes and focus. It relies on Prepare
// having placed the model's cursor and set newArea_.
void TLHCPDialog::FormShown() {
  IControl* sg = Ctl("SG");
  // Three rows give 3 * 21 + 4 = 67 pixels, and the panel gets 69. Both heights must be set before
  // Relayout stacks the panels by them.
  sg->SetHeight(static_cast<int32_t>(sg->Items().size()) * (kLhcpGridRowHeight + 1) + 4);
  Ctl("PanelDynamic")->SetHeight(sg->Height() + 2);
  Relayout();
  MessagePump().ProcessMessages();

  Tgis_ForestModel* m = ForestModel();
  filling_ = true;
  if (m) SetItems("ed_LHC", LevelList(m, 0));
  std::vector<std::string> names;
  if (Tgis_Taxator_Collection* t = Taxators())
    for (TElement* e : t->Children())
      if (e) names.push_back(e->GetName());
  SetItems("combo_Taxator", names);

  // The codes typed for the previous area often fit the next one, so they are looked up again when
  // no stand was found. An unreadable number is looked up as -1.
  if (m && !m->GetActualLHC() && newArea_) {
    // The texts left from the previous run place the cursor (finding only).
    m->FindLHC(StrToIntDef(TrimSpaces(Text("ed_LHC")), -1));
    m->FindLS(StrToIntDef(TrimSpaces(Text("ed_LS")), -1));
    m->FindOddeleni(StrToIntDef(TrimSpaces(Text("ed_Oddeleni")), -1));
    m->FindDilec(Text("ed_Dilec"));
    m->FindPorost(Text("ed_Porost"));
  } else if (m && m->GetActualLHC()) {
    auto name = [](TElement* u) { return u ? u->GetName() : std::string(); };
    SetText("ed_LHC", name(m->GetActualLHC()));
    SetText("ed_LS", name(m->GetActualLS()));
    SetText("ed_Oddeleni", name(m->GetActualOddeleni()));
    SetText("ed_Dilec", name(m->GetActualDilec()));
    SetText("ed_Porost", name(m->GetActualPorost()));
  }
  // Tested again because the search above may have set the LHC. If there is still none, the old
  // codes are cleared so that they cannot be filed by mistake.
  if (m && m->GetActualLHC()) {
    for (int level = 1; level < 6; ++level) SetItems(kListBoxes[level], LevelList(m, level));
  } else {
    for (const char* box : kCodeBoxes) SetText(box, "");
  }
  filling_ = false;

  // A loaded scheme decides where the cursor starts. Without one it goes to the group box in DET
  // mode and to the LHC box otherwise.
  if (MoveCursor("")) return;
  FormFocus().SetFocus(Ctl(Ctl("Panel_Skupina")->Visible() ? "ed_Skupina" : "ed_LHC"));
}

// Follows a change in one code box: finds the unit, then refills the list below and empties the
// deeper ones. After a change of LS, for example, ed_Oddeleni gets the units of the new LS, while
// ed_Dilec and ed_Porost lose their lists, and with sender set their texts too.
void TLHCPDialog::CodeBoxChanged(int level, bool sender) {
  if (level < 0 || level > 4) return;
  Tgis_ForestModel* m = ForestModel();
  const std::string text = Text(kCodeBoxes[level]);
  filling_ = true;
  // The sub-compartment is written in capitals, the stand in small letters.
  if (level == 3 && UpperCase(text) != text) SetText("ed_Dilec", UpperCase(text));
  if (level == 4 && LowerCase(text) != text) SetText("ed_Porost", LowerCase(text));
  // Read again after the case was corrected, so that the look-up uses the text now shown.
  const std::string code = Text(kCodeBoxes[level]);
  // Finding only, whatever the model's AutoCreate says: a look-up must not
  // create units; they are created on OK.
  if (m) {
    switch (level) {
      case 0: m->FindLHC(StrToIntDef(TrimSpaces(code), -1)); break;
      case 1: m->FindLS(LhcpIntOrZero(code)); break;
      case 2: m->FindOddeleni(LhcpIntOrZero(code)); break;
      case 3: m->FindDilec(code); break;
      case 4: m->FindPorost(code); break;
    }
  }
  SetItems(kListBoxes[level + 1], LevelList(m, level + 1));
  if (sender && level < 4) SetText(kCodeBoxes[level + 1], "");
  for (int below = level + 2; below < 5; ++below) {
    // SetItems keeps the text of the box, so the code itself has to be cleared separately.
    SetItems(kCodeBoxes[below], {});
    if (sender) SetText(kCodeBoxes[below], "");
  }
  filling_ = false;
  if (level == 4 && sender) {
    // Choosing a stand brings its categories into the form. KATSChanged does nothing while the
    // flag is set, so it is called by hand after the flag is cleared.
    filling_ = true;
    SetText("ed_KATS", "");
    if (Tgis_Porost* stand = m ? m->GetActualPorost() : nullptr) {
      SetText("ed_KATS", stand->KATS);
      SetText("ed_ZVL_STATUT", stand->ZVL_STATUT);
      SetText("ed_KAT_Poznamka", stand->KAT_Poznamka);
    }
    filling_ = false;
    KATSChanged();
    // The Ifer colour depends on the letter of the stand, so a new stand needs the rules run again
    // even when the group's name stays the same.
    if (Ctl("cb_Ifer")->Checked()) SetIferChange(true);
  }
}

void TLHCPDialog::NewKATChosen() {
  if (filling_) return;
  IControl* box = Ctl("ed_NewKAT");
  const int32_t index = box->ItemIndex();
  const std::vector<std::string> items = box->Items();
  if (index < 0 || index >= static_cast<int32_t>(items.size())) return;
  // Copied before the box is reset, since the index is lost then.
  const std::string cat = items[static_cast<size_t>(index)];
  // Ready for the next choice, even of the same category.
  filling_ = true;
  box->SetItemIndex(-1);
  box->SetCaption("");
  filling_ = false;
  const std::string kats = Text("ed_KATS");
  if (kats.find(cat) != std::string::npos) return;
  // Adds the category at the end: "10" becomes "10,21" after 21 is chosen. filling_ is clear at
  // this point, so the change handler of ed_KATS runs and refreshes the main category's list.
  SetText("ed_KATS", kats.empty() ? cat : kats + "," + cat);
}

// Checks the typed categories and offers them in ed_KAT. The first in the text is the main one, so
// with "10,21" the box shows 10. One category missing from the known list turns the whole edit
// red, but nothing is refused.
void TLHCPDialog::KATSChanged() {
  if (filling_ || guard_) return;
  const std::string kats = Text("ed_KATS");
  const std::vector<std::string> items = SplitItems(kats);
  const std::vector<std::string> known = Ctl("ed_NewKAT")->Items();
  bool unknown = false;
  for (const std::string& item : items)
    if (std::find(known.begin(), known.end(), item) == known.end()) unknown = true;
  IControl* edit = Ctl("ed_KATS");
  TControlFont font = edit->Font();
  font.Color = unknown ? kLhcpRed : kLhcpWindowText;
  edit->SetFont(font);
  filling_ = true;
  // The main category's list offers the categories of the edit.
  SetItems("ed_KAT", items);
  const std::string first = items.empty() ? std::string() : items.front();
  if (kats.empty() || Text("ed_KAT") != first) SetText("ed_KAT", first);
  filling_ = false;
}

// Makes the chosen category the main one by moving it to the front of ed_KATS. With fewer than two
// categories there is nothing to reorder.
void TLHCPDialog::KATChosen() {
  if (filling_) return;
  IControl* box = Ctl("ed_KAT");
  const int32_t index = box->ItemIndex();
  const std::vector<std::string> choices = box->Items();
  if (index < 0 || index >= static_cast<int32_t>(choices.size())) return;
  std::vector<std::string> items = SplitItems(Text("ed_KATS"));
  if (items.size() < 2) return;
  const std::string chosen = choices[static_cast<size_t>(index)];
  auto it = std::find(items.begin(), items.end(), chosen);
  if (it == items.end()) return;
  // Turns only the part up to the chosen item, so the others keep their order: choosing 32 in
  // "10,21,32" gives "32,10,21".
  std::rotate(items.begin(), it, it + 1);
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  // Stops KATSChanged from refilling ed_KAT while a choice in that very box is being handled.
  guard_ = true;
  SetText("ed_KATS", text);
  guard_ = false;
}

void TLHCPDialog::SkupinaChanged() {
  if (filling_) return;
  const std::string name = Text("ed_Skupina");
  if (LowerCase(name) != name) {
    filling_ = true;
    SetText("ed_Skupina", LowerCase(name));
    filling_ = false;
  }
  // Names are compared in small letters, so a mere change of case does not run the rules again and
  // overwrite an age class or hatching typed by hand.
  if (LowerCase(name) == skupinaSeen_) return;
  skupinaSeen_ = LowerCase(name);
  if (Ctl("cb_Ifer")->Checked()) SetIferChange(true);
  else ApplyPlainRules();
}

// The number at the start of the group's name is the age class: "12a" gives 12. A number above the
// limit marks treeless land, so with the limit 100 the name "101" checks cb_Bezlesi and gives age
// class 0, while "100" is still an age class.
void TLHCPDialog::ApplyPlainRules() {
  const std::string name = Text("ed_Skupina");
  const int32_t limit = StrToIntDef(TrimSpaces(Text("ed_MezBezlesi")), 100);
  int32_t number = LeadingNumber(name);
  filling_ = true;
  SetText("ed_Srafa", "1");
  if (!name.empty()) {
    if (number > limit) {
      number = 0;
      Ctl("cb_Bezlesi")->SetChecked(true);
      SetText("ed_Srafa", "1");
    } else {
      Ctl("cb_Bezlesi")->SetChecked(false);
    }
  }
  SetText("ed_VS", IntToStr(number));
  filling_ = false;
  // Called last because GetColor reads the ed_VS just written, whose own handler was held back by
  // filling_.
  SetShowColor(true);
}

// Derives age, hatching and colour by the Ifer rules and starts from the values for a name they do
// not cover: 0, 1 and 15. These also stay when the number lies above the treeless limit.
void TLHCPDialog::ApplyIfer() {
  int32_t age = 0, hatch = 1, color = 15;
  const std::string name = Text("ed_Skupina");
  IControl* shape = Ctl("Sh_Ifer");
  if (!name.empty()) {
    const std::string digits = LeadingDigits(name);
    const int32_t limit = StrToIntDef(TrimSpaces(Text("ed_MezBezlesi")), 100);
    if (LeadingNumber(name) > limit) {
      shape->SetVisible(false);
    } else {
      // Only the first digit counts here, unlike in the plain rules: both "2b" and "21a" give age
      // 2. Ages outside 1 to 3 get no pattern and keep colour 15.
      age = digits.empty() ? 0 : digits[0] - '0';
      if (age < 1 || age > 3) {
        shape->SetVisible(false);
      } else {
        shape->SetVisible(true);
        const std::string stand = Text("ed_Porost");
        const size_t at = stand.empty() ? std::string::npos : Ifer_PorostList.find(stand);
        // Stays 13 when the stand is empty or not in Ifer_PorostList. If it is listed, its place
        // picks the colour: "b" in "abc" has place 2, which is passed to GetValue. The place is
        // counted in characters, since an accented letter takes more than one byte.
        color = 13;
        if (at != std::string::npos) {
          // The stand letter's 1-based place in the list picks the entry.
          const auto place = static_cast<int>(Utf8Length(std::string_view(Ifer_PorostList).substr(0, at))) + 1;
          TIntegerListElement* colors = IntList("IFER_COLORS");
          color = colors ? colors->GetValue(place) : 0;
        }
        TIntegerListElement* hatches = IntList("IFER_SRAFY");
        // Age 1 is shown as plain colour and keeps hatching 1. Ages 2 and 3 get a pattern on the
        // sample and take the first and second value of IFER_SRAFY for filing.
        if (age == 1) {
          shape->SetVisible(false);
        } else if (age == 2) {
          FormFocus().SetHatch(shape, THatchBrush::DiagCross, 0);
          hatch = hatches ? hatches->GetValue(0) : 0;
        } else {
          FormFocus().SetHatch(shape, THatchBrush::FDiagonal, 0);
          hatch = hatches ? hatches->GetValue(1) : 0;
        }
      }
    }
  }
  // Keeps the handler of ed_VS from repainting the sample while iferColor_ still holds the
  // previous colour.
  filling_ = true;
  SetText("ed_VS", IntToStr(age));
  SetText("ed_Srafa", IntToStr(hatch));
  filling_ = false;
  iferColor_ = color;
  Ctl("p_Color")->SetColor(static_cast<int32_t>(ColorCodeToColor(static_cast<TColorCode>(color))));
}

// ---------------------------------------------------------------------------
// Cursor movement

bool TLHCPDialog::FocusEntry(const std::string& entry) {
  IForm* f = GetForm();
  if (!f) return false;
  if (entry.size() > 3 && SameTextAscii(entry.substr(0, 3), "SG_")) {
    IControl* sg = Ctl("SG");
    const std::string row = entry.substr(3);
    const std::vector<std::string> rows = sg->Items();
    for (size_t i = 0; i < rows.size(); ++i) {
      std::string name, tail;
      SplitAtChar(rows[i], '\t', name, tail);
      if (name != row) continue;
      filling_ = true;
      sg->SetItemIndex(static_cast<int32_t>(i));
      filling_ = false;
      if (Shown()) FormFocus().SetFocus(sg);
      return true;
    }
    return false;
  }
  // If the named control cannot take the focus, the search goes on through the controls made after
  // it until one does. An unknown name ends at once with false.
  auto it = std::find_if(creationOrder_.begin(), creationOrder_.end(),
                         [&](const std::string& n) { return SameTextAscii(n, entry); });
  for (; it != creationOrder_.end(); ++it) {
    IControl* c = f->FindControl(*it);
    if (!c || !IsWindowedKind(c->Kind())) continue;
    if (FormFocus().SetFocus(c)) return true;
  }
  return false;
}

// Moves from the given entry to the next one in the scheme, or to the first when the entry is
// empty. It returns false only when no scheme is loaded, which tells FormShown to choose the focus
// itself.
bool TLHCPDialog::MoveCursor(const std::string& entry) {
  IControl* pkd = FindFormControl("combo_PKD");
  const std::vector<std::string> scheme = pkd ? pkd->Items() : std::vector<std::string>{};
  if (scheme.empty()) return false;
  size_t next = 0;
  if (!entry.empty()) {
    auto it = std::find_if(scheme.begin(), scheme.end(), [&](const std::string& e) { return SameTextAscii(e, entry); });
    // An entry outside the scheme stops the move.
    if (it == scheme.end()) return true;
    // The last entry leads back to the first: in a scheme of three, index 2 gives (2 + 1) % 3 = 0.
    next = (static_cast<size_t>(it - scheme.begin()) + 1) % scheme.size();
  }
  FocusEntry(scheme[next]);
  return true;
}

// Gives an empty name when there is no form or none of its controls has the focus.
std::string TLHCPDialog::FocusedName() {
  IForm* f = GetForm();
  IControl* c = f ? FormFocus().Focused(f) : nullptr;
  return c ? c->Name() : std::string();
}

// ---------------------------------------------------------------------------
// Filing on OK

namespace {

// The unit leaves the children of its old parent for those of the new one.
void MoveUnder(Tgis_ForestUnit* unit, Tgis_ItemsForestUnit* oldParent, Tgis_ItemsForestUnit* newParent) {
  if (!newParent || oldParent == newParent) return;
  Tgis_ForestModelCollection* items = newParent->GetItems();
  if (!items) items = newParent->CreateItems();
  items->SetNextElement(unit);
  if (Tgis_ForestModelCollection* old = oldParent ? oldParent->GetItems() : nullptr) old->SetElementToRemove(unit);
}

}  // namespace

void TLHCPDialog::File(TAreaElement* area, Tgis_ForestUnit* feature) {
  // Every input is checked before anything is written.
  std::string codes[5];
  // The unit is placed in the model only when all five codes are filled in. If one is empty, the
  // codes are not checked, an existing unit stays where it is and a new one is made outside the
  // model.
  bool allCodes = true;
  for (int i = 0; i < 5; ++i) {
    codes[i] = Text(kCodeBoxes[i]);
    if (codes[i].empty()) allCodes = false;
  }
  int32_t numbers[3] = {0, 0, 0};
  Tgis_ForestModel* m = ForestModel();
  if (allCodes) {
    // Only the first three codes are numbers. They are checked before the first FindOrCreate call,
    // so a wrong third code does not leave units created for the first two.
    for (int i = 0; i < 3; ++i) numbers[i] = CheckedCode(codes[i], kCodeFields[i]);
    if (!m) throw EConvertError("Není lesní model, do kterého by se plocha zařadila.");
  }

  // From here on values are written. These fields keep the codes of the last filing as properties
  // of the tool.
  txLHC = codes[0];
  txLS = codes[1];
  txOddeleni = codes[2];
  txDilec = codes[3];
  txPorost = codes[4];
  txTaxator = Text("combo_Taxator");
  txTaxPro = Text("Combo_TaxPro");
  if (txTaxPro == "?") txTaxPro = "ODD";
  SetPropTextByName(area, "FixedArea", Text("ed_Vymera"));

  const bool areaOnly = Ctl("cb_AreaOnly")->Checked();
  // Looked up by handle again, because time has passed since ShowCadastre found it. If it yields
  // no parcel group, the unit keeps the one it has.
  auto* parcelGroup = static_cast<Tgis_SkupinaParcel*>(
      ElementByHandle(parcelGroup_) ? ElementByHandle(parcelGroup_)->As<Tgis_SkupinaParcel>() : nullptr);
  Tgis_ForestUnit* output = nullptr;

  if (DET) {
    auto* f = feature ? feature->As<Tgis_PorostniSkupina>() : nullptr;
    Tgis_PorostniSkupina* g = f;
    const std::string name = Text("ed_Skupina");
    if (allCodes) {
      // The calls must go from the top down, since each level is looked up under the unit the call
      // before made current.
      m->FindOrCreateLHC(numbers[0]);
      m->FindOrCreateLS(numbers[1]);
      m->FindOrCreateOddeleni(numbers[2]);
      m->FindOrCreateDilec(codes[3]);
      Tgis_Porost* stand = m->FindOrCreatePorost(codes[4]);
      // There are three cases. A new area is added to the group of that name; with the box checked
      // only this area moves to that group; otherwise the whole group is filed.
      if (!f) {
        g = m->FindOrCreateSkupina(name);
        if (g) g->SetNextGeometry(area);
      } else if (areaOnly) {
        g = m->FindOrCreateSkupina(name);
        if (g && g != f) MoveArea(area, f, g);
      } else {
        // Finds without creating. If the target stand already has a group of that name, the
        // geometry is merged into it. If not, the edited group is kept, moved under the stand when
        // needed and renamed by SetSkupina below.
        Tgis_PorostniSkupina* other = m->FindSkupina(name);
        if (other && other != f) {
          MoveGeometry(f, other);
          g = other;
        } else {
          g = f;
          if (f->Get_Porost() != stand) MoveUnder(f, f->Get_Porost(), stand);
        }
      }
    } else if (!f) {
      g = new Tgis_PorostniSkupina();
      g->SetGeometry(area);
    }
    if (g) {
      g->SetSkupina(name);
      g->SetVEK_ST(LhcpIntOrZero(Text("ed_VS")));
      g->LVS = static_cast<uint8_t>(LhcpIntOrZero(Text("ed_LVS")));
      g->SetKATS(Text("ed_KATS"));
      g->SetZVL_STATUT(Text("ed_ZVL_STATUT"));
      g->SetKAT_Poznamka(Text("ed_KAT_Poznamka"));
      // A hatching the user left alone stays as the group had it; one typed
      // (or set by the age-class rules) is filed, codes of 999 and above as
      // hatchings of their own, those below as plain.
      const std::string srafa = Text("ed_Srafa");
      // After a move or a merge g may be a different group from the one the text was read from.
      // With the text untouched it keeps its own hatching. A typed 5 is filed as 1, a typed 1200
      // as it is.
      if (!f || !srafaRead_ || srafa != *srafaRead_) {
        g->Znacka = LhcpIntOrZero(srafa);
        if (g->Znacka < 999) g->Znacka = 1;
      }
      g->Barva = GetColor();
      if (parcelGroup) g->SetSkupinaParcel(parcelGroup);
    }
    output = g;
  } else {
    // Follows the same three cases as the group branch, one level higher: the parent is the
    // sub-compartment, and the name being looked up is the stand's code.
    auto* f = feature ? feature->As<Tgis_Porost>() : nullptr;
    Tgis_Porost* s = f;
    if (allCodes) {
      m->FindOrCreateLHC(numbers[0]);
      m->FindOrCreateLS(numbers[1]);
      m->FindOrCreateOddeleni(numbers[2]);
      Tgis_Dilec* dilec = m->FindOrCreateDilec(codes[3]);
      if (!f) {
        s = m->FindOrCreatePorost(codes[4]);
        if (s) s->SetNextGeometry(area);
      } else if (areaOnly) {
        s = m->FindOrCreatePorost(codes[4]);
        if (s && s != f) MoveArea(area, f, s);
      } else {
        Tgis_Porost* other = m->FindPorost(codes[4]);
        if (other && other != f) {
          MoveGeometry(f, other);
          s = other;
        } else {
          s = f;
          if (f->Get_Dilec() != dilec) MoveUnder(f, f->Get_Dilec(), dilec);
        }
      }
    } else if (!f) {
      s = new Tgis_Porost();
      s->SetGeometry(area);
    }
    if (s) {
      if (!codes[4].empty()) {
        size_t pos = 0;
        // The stand keeps its mark as one Windows-1250 code, taken from the first character of the
        // typed text. A character outside that code page is filed as a question mark.
        const int c = UnicodeToCp1250(Utf8Next(codes[4], pos));
        s->SetPorostChar(c < 0 ? '?' : c);
      }
      s->Znacka = 1;
      s->Barva = ZAKColor;
      s->KATS = Text("ed_KATS");
      s->ZVL_STATUT = Text("ed_ZVL_STATUT");
      s->KAT_Poznamka = Text("ed_KAT_Poznamka");
      if (parcelGroup) s->SetSkupinaParcel(parcelGroup);
    }
    output = s;
  }
  // The output is set even when it is null. The taxator and the dynamic properties come last,
  // because they need a unit that already has its place among its parents.
  SetOutput(output);
  if (output) {
    AssignTaxator(output);
    WriteDynamicProps(output);
  }
}

// Finds the taxator by exact name, or adds a new one to the list, and assigns it to the unit
// chosen in Combo_TaxPro. Without a name, a list or a forest unit nothing changes.
void TLHCPDialog::AssignTaxator(TElement* output) {
  txTaxator = TrimSpaces(txTaxator);
  if (txTaxator == "-") txTaxator.clear();
  const std::string& name = txTaxator;
  Tgis_Taxator_Collection* list = Taxators();
  auto* unit = output->As<Tgis_ForestUnit>();
  if (name.empty() || !list || !unit) return;
  Tgis_Taxator* taxator = nullptr;
  for (TElement* e : list->Children())
    if (auto* t = e ? e->As<Tgis_Taxator>() : nullptr; t && t->GetName() == name) {
      taxator = t;
      break;
    }
  if (!taxator) {
    taxator = new Tgis_Taxator();
    taxator->SetFullName(name);
    list->SetNextElement(taxator);
  }
  Tgis_ForestUnit* target = nullptr;
  // ODD and DIL mean the compartment and the sub-compartment above the unit. POR means the stand:
  // the unit itself if it is one, else the stand of the group. A unit that lacks such a parent
  // gets no taxator.
  if (txTaxPro == "ODD") target = unit->Get_Oddeleni();
  else if (txTaxPro == "DIL") target = unit->Get_Dilec();
  else if (txTaxPro == "POR") target = unit->Is<Tgis_Porost>() ? unit : unit->Get_Porost();
  if (target) target->Set_Taxator(taxator);
}

void TLHCPDialog::WriteDynamicProps(TElement* output) {
  // The grid is read through a callback, so its rows are taken at the time of writing, with the
  // user's edits in them.
  WriteDynamicPropsFromRows(output, DynamicProps, [this] { return Ctl("SG")->Items(); });
}

void RegisterLHCPDialogModule() { RegisterElementClass(TLHCPDialog::StaticClass()); }

}  // namespace sulka
