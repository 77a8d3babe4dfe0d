/*
 * Lets the user file one drawn area in the cadastral model, as a parcel part when PAR is set and
 * as a group of parcels otherwise. DoIt checks input and output, Prepare fills the form, the base
 * dialog runs it, and File writes the boxes back only after OK. Meanwhile the handlers wired in
 * CreateForm cascade from a chosen territory to its groups and parcels. They share the model's
 * actual territory, group and parcel, which later look-ups build on, and filling_, which keeps the
 * list and text handlers quiet while code fills the controls.
 */
#include "forestui/katastrpdialog.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/tools/world.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestmodel/selectors.h"
#include "forestui/dialogcommon.h"
#include "forestui/formfocus.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "ui/widgets.h"

namespace sulka {

// Frame goes through accessors because the dialog stores it as a handle; the other properties name
// their field directly for both reading and writing.
SULKA_DEFINE_CLASS(TKatastrPDialog, "t_KatastrPDialog") {
  using C = TKatastrPDialog;
  b.Object<TElement, &C::GetFrame, &C::SetFrame>("Frame");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.String<&C::NewObjectText, &C::NewObjectText>("NewObjectText");
  b.String<&C::OldObjectText, &C::OldObjectText>("OldObjectText");
  b.Integer<&C::Color, &C::Color>("Color");
  b.Boolean<&C::PAR, &C::PAR>("PAR");
  b.Boolean<&C::OnlyPSKManipulate, &C::OnlyPSKManipulate>("OnlyPSKManipulate");
  b.String<&C::DynamicProps, &C::DynamicProps>("DynamicProps");
  b.String<&C::IniFile, &C::IniFile>("IniFile");
}

namespace {

// The owner box uses these colours: red for an empty or zero number, green for a number the owner
// registry does not hold, the window text colour for a known owner.
constexpr int32_t kKatastrRed = 0x0000FF;  // 0x00BBGGRR
constexpr int32_t kKatastrGreen = 0x008000;
constexpr int32_t kKatastrWindowText = 0x000000;
constexpr int32_t kKatastrFormWidth = 335;
constexpr int32_t kKatastrGridRowHeight = 20;
constexpr int32_t kValueColumn = 250;
// The short dots mean that a look-up found nothing; the longer ones are the captions the labels
// are created with, before any look-up has run.
constexpr const char* kNothing = ".....";
constexpr const char* kNothingYet = "...............";

// The panels, top to bottom.
constexpr const char* kKatastrPanels[] = {"Panel4",       "Panel_skupina", "Panel_Parcela",
                                   "PanelDynamic", "PanelAreaOnly", "Panel1"};
// What only a parcel part has; hidden in group mode.
constexpr const char* kPartControls[] = {"Label24", "l_pcNumber", "l_Vymera", "ed_PCVymera", "Label23"};

// "0.####", a missing area as 0.
std::string KatastrAreaText(double v) { return DecimalsText(std::isnan(v) ? 0 : v); }

// The lenient reading, used where a blank or unreadable box may count as 0; KatastrCheckedNumber
// is its strict counterpart. " 12 " gives 12, "12a" gives 0.
int32_t KatastrIntOrZero(std::string_view text) { return StrToIntDef(TrimSpaces(text), 0); }

// A number of the model, empty for the -1 that stands for none.
std::string NumberText(int32_t v) { return v < 0 ? std::string() : IntToStr(v); }

// The strict reading of a number on OK: an integer, or the field named.
int32_t KatastrCheckedNumber(std::string_view text, const char* field) {
  // Surrounding spaces are accepted, but a blank box is not: it throws like any other text that is
  // no integer. The message names the field so that the user can find the box.
  int32_t v = 0;
  if (TryStrToInt(TrimSpaces(text), v)) return v;
  throw EConvertError(std::string("Pole \"") + field + "\": '" + std::string(text) + "' není platné celé číslo.");
}

// An area typed on OK: a number, or blank for 0.
double CheckedArea(std::string_view text, const char* field) {
  const std::string t = TrimSpaces(text);
  // Blank is a legal area and counts as 0, unlike in KatastrCheckedNumber. Other text must pass
  // the number test before it is converted, so the user gets a message naming the field.
  if (t.empty()) return 0;
  if (!IsFloatStr(t))
    throw EConvertError(std::string("Pole \"") + field + "\": '" + std::string(text) + "' není platné číslo.");
  return StrToFloatAny(t);
}

// Does not return: both filing paths call it when the model is null and then use the model without
// a further test.
void NoModel() { throw EConvertError("Není katastrální model, do kterého by se plocha zařadila."); }

std::string OwnerText(const Tgis_KatastralElement* e) { return e->GetMAJ_Name() + " " + e->GetMAJ_Adresa(); }

}  // namespace

// ---------------------------------------------------------------------------
// The form

void TKatastrPDialog::CreateForm() {
  // The controls are only created and wired here; their values come from Prepare at each run.
  // Rules elsewhere find the controls by these names, so renaming one makes Ctl throw at run time,
  // not at compile time.
  IForm* f = NewDialogForm("KatastrPDialog_Form", "Parcely", kKatastrFormWidth, 372, 613, 156);
  TFormMaker m(f, kKatastrFormWidth);
  auto check = [&](std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w,
                   std::string_view caption) {
    IControl* c = m.Make(ControlKind::CheckBox, name, parent, l, t, w, 15);
    if (c) c->SetCaption(caption);
    return c;
  };

  IControl* p4 = m.Panel("Panel4", 62);
  m.Label("Label9", p4, 8, 3, "Počet částí parcely:", 140);
  m.Label("l_AreaCount", p4, 150, 3, "1", 20);
  m.Label("Label24", p4, 173, 3, "Číslo části parcely :", 140);
  m.Label("l_pcNumber", p4, 315, 3, "", 19);
  m.Label("l_PAR_Plocha", p4, 8, 20, "Plocha:", 54);
  m.Label("l_Area", p4, 63, 20, "?", 82);
  m.Label("Label7", p4, 147, 20, "ha", 14);
  m.Label("l_Plocha", p4, 173, 21, "Plocha části:", 62);
  m.Label("l_pcArea", p4, 236, 21, "0", 82);
  m.Label("Label21", p4, 320, 21, "ha", 14);
  m.Label("l_PAR_Vymera", p4, 8, 42, "Výměra:", 55);
  m.Edit("ed_Vymera", p4, 64, 37, 78);
  m.Label("Label17", p4, 147, 42, "ha", 14);
  m.Label("l_Vymera", p4, 173, 43, "Výměra části:", 63);
  m.Edit("ed_PCVymera", p4, 237, 37, 78);
  m.Label("Label23", p4, 320, 43, "ha", 14);

  IControl* ps = m.Panel("Panel_skupina", 67);
  m.Label("l_KU", ps, 13, 5, "Katastr");
  IControl* ku = m.Combo("ed_KU", ps, 6, 20, 77);
  m.Label("l_SKP", ps, 87, 4, "Sk.parcel", 56);
  IControl* skp = m.Combo("ed_SkParc", ps, 85, 20, 56);
  m.Label("l_Katpar_KOD", ps, 146, 4, "Katpar_kod", 70);
  IControl* kat = m.Combo("ed_Kategorie", ps, 144, 20, 73);
  m.Label("l_Vlastnik", ps, 222, 4, "Vlastník", 42);
  IControl* vl = m.Combo("ed_Vlastnik", ps, 221, 20, 109);
  IControl* kum = check("cb_IsKUMajitel", ps, 265, 3, 68, "(Celé KU)");
  m.Label("l_KUNazev", ps, 6, 46, kNothingYet, 209);
  if (IControl* mn = m.Make(ControlKind::Label, "l_MajName", ps, 224, 40, 105, 25)) mn->SetCaption(kNothingYet);
  int order = 0;
  // Tab order follows this list and not the order of creation. The counter advances only for
  // controls that were really made, so the numbers stay without gaps; it starts again at 0 for the
  // next panel.
  for (IControl* c : {skp, ku, kat, kum, vl})
    if (c) c->SetTabOrder(order++);

  IControl* pp = m.Panel("Panel_Parcela", 143);
  m.Label("l_PARCIS", pp, 31, 3, "Číslo");
  IControl* cislo = m.Edit("ed_Cislo", pp, 8, 19, 75);
  m.Label("Label1", pp, 85, 20, "/", 6);
  // The parcel list lies under the sub-number, so only its drop-down
  // button shows beside it.
  IControl* parcela = m.Combo("ed_Parcela", pp, 95, 19, 60);
  m.Label("l_PARPOD", pp, 99, 3, "Podlomení", 56);
  IControl* pod = m.Edit("ed_Podlomeni", pp, 91, 19, 47);
  m.Label("l_LV", pp, 172, 3, "LV", 14);
  IControl* lv = m.Edit("ed_LV", pp, 158, 19, 51);
  m.Label("l_Kultura", pp, 221, 3, "Kultura", 40);
  IControl* kultura = m.Edit("ed_Kultura", pp, 212, 19, 51);
  IControl* stav = check("cb_Stavebni", pp, 266, 5, 68, "Stavební");
  IControl* pupfl = check("cb_PUPFL", pp, 266, 20, 68, "PUPFL");
  IControl* pupflc = check("cb_PUPFLc", pp, 266, 36, 68, "PUPFLc");
  IControl* parzar = check("cb_PARZAR", pp, 266, 53, 68, "PARZAR");
  m.Label("l_SuperID", pp, 8, 40, "Super ID", 50);
  IControl* super = m.Edit("ed_SuperID", pp, 9, 54, 51);
  m.Label("l_PKCIS", pp, 73, 41, "PK Číslo", 44);
  IControl* pkcis = m.Edit("ed_PKCis", pp, 63, 54, 57);
  m.Label("Label8", pp, 122, 55, "/", 6);
  m.Label("l_PKPOD", pp, 117, 41, "- Podlomení", 61);
  IControl* pkpod = m.Edit("ed_PKPod", pp, 128, 54, 47);
  m.Label("l_PKDIL", pp, 179, 41, "PK_Dil", 34);
  IControl* pkdil = m.Edit("ed_PK_Dil", pp, 178, 54, 31);
  m.Label("l_LVC", pp, 225, 40, "LVc", 30);
  IControl* lvc = m.Edit("ed_LVC", pp, 212, 54, 51);
  IControl* gp = check("cb_GP", pp, 10, 78, 92, "Grafický příděl");
  IControl* nep = check("cb_NEP", pp, 104, 78, 60, "NEP");
  m.Label("l_PAR_SKU_KN", pp, 177, 78, "PAR_SKU_KN:", 76);
  m.Label("l_PARSKUKN", pp, 261, 78, "2", 30);
  m.Label("l_Poznamka", pp, 9, 99, "Poznámka:", 58);
  IControl* pozn = m.Edit("ed_Poznamka", pp, 68, 95, 260);
  m.Label("Label2", pp, 11, 121, "KATUZE_KOD_PUV", 106);
  IControl* puv = m.Edit("ed_KATUZE_KOD_PUV", pp, 120, 118, 89);
  order = 0;
  for (IControl* c : {parcela, cislo, pod, lv, kultura, pkcis, pkpod, pkdil, lvc, super, pozn, gp, nep, stav, pupfl,
                      pupflc, parzar, puv})
    if (c) c->SetTabOrder(order++);

  IControl* pd = m.Panel("PanelDynamic", 30);
  // The grid takes the dynamic properties, one row each. Its final height and column widths depend
  // on the number of rows and are set in FormShown.
  if (IControl* sg = m.Make(ControlKind::Grid, "SG", pd, 1, 1, kKatastrFormWidth - 2, 25))
    FormFocus().SetPlainGrid(sg, kKatastrGridRowHeight);

  IControl* pa = m.Panel("PanelAreaOnly", 27);
  if (IControl* cb = check("cb_AreaOnly", pa, 8, 5, 320, "Změny jen pro aktuální geometrickou plochu")) {
    cb->SetHeight(17);
    cb->SetHint(
        "Zaškrtnutí znamená, že potvrzené změny se týkají jediné geometrické plochy, v opačném případě zahrnují "
        "celý objekt");
  }

  // The bottom panel of the base form with the third button.
  if (IControl* p1 = f->FindControl("Panel1")) {
    // The base buttons are moved to make room: OK covers 6 to 81, the added button 88 to 163 and
    // Storno 170 to 245. Storno's tab order becomes 2 because the added button takes 1.
    p1->SetBounds(0, 0, kKatastrFormWidth, 43);
    if (IControl* ok = p1->FindControl("b_OK")) ok->SetBounds(6, 5, 75, 28);
    if (IControl* del = m.Make(ControlKind::Button, "BitBtn1", p1, 88, 5, 75, 28)) {
      del->SetCaption("Z&rušit plochu");
      // The button closes the dialog with an answer of its own. DoIt files nothing for it, as for
      // every answer but OK.
      del->SetModalResult(3);
      del->SetTabOrder(1);
    }
    if (IControl* st = p1->FindControl("b_Storno")) {
      st->SetBounds(170, 5, 75, 28);
      st->SetTabOrder(2);
    }
  }

  // The form's rules.
  if (ku) ku->OnChange = [this] {
    // Only a pick from the list runs the rule. While a number is being typed TakeChoice answers
    // -1, so a half-typed number is not looked up.
    if (!filling_ && TakeChoice("ed_KU") >= 0) KUChosen(true);
  };
  if (skp) skp->OnChange = [this] {
    if (!filling_ && TakeChoice("ed_SkParc") >= 0) SkParcChosen();
  };
  if (parcela) parcela->OnChange = [this] {
    if (filling_) return;
    const int32_t index = TakeChoice("ed_Parcela");
    if (index >= 0) ParcelaChosen(index);
  };
  // Both numbers enter into the kind code, so a change in either runs the same handler.
  for (IControl* c : {cislo, pkcis})
    if (c) c->OnChange = [this] {
        if (!filling_) CisloChanged();
      };
  if (stav) stav->OnClick = [this] { StavebniClicked(); };
  for (IControl* c : {gp, nep})
    if (c) c->OnClick = [this] { UpdateKindCode(); };
  if (vl) vl->OnChange = [this] {
    if (!filling_) VlastnikChanged();
  };
  f->OnShow = [this] { FormShown(); };
  // The form has to be handed over first, because Relayout reaches the panels through GetForm.
  SetForm(f);
  Relayout();
}

IControl* TKatastrPDialog::Ctl(std::string_view name) const {
  IControl* c = const_cast<TKatastrPDialog*>(this)->FindFormControl(name);
  // Every control the rules name is made with the form; a missing one is a
  // fault of the form, not of the user's data.
  if (!c) throw Exception("KatastrPDialog: chybí prvek formuláře " + std::string(name));
  return c;
}

std::string TKatastrPDialog::Text(std::string_view name) const { return Ctl(name)->Caption(); }

void TKatastrPDialog::SetText(std::string_view name, std::string_view text) {
  IControl* c = Ctl(name);
  // An equal text is not set again, so no needless change is raised. This also lets CisloChanged
  // and StavebniClicked come to rest if one sets off the other.
  if (c->Caption() != text) c->SetCaption(text);
}

void TKatastrPDialog::SetItems(std::string_view name, const std::vector<std::string>& items) {
  // The previous state is restored instead of simply cleared, because Prepare calls this while it
  // is itself filling; clearing the flag would wake the handlers halfway through.
  const bool was = filling_;
  filling_ = true;
  IControl* c = Ctl(name);
  const std::string text = c->Caption();
  c->SetItems(items);
  // No item stands chosen (a window system may choose the first one it
  // gets): picking any item from the list is then a change the rules see.
  c->SetItemIndex(-1);
  // Replacing the items or the index may alter the box's text, so what stood there before is put
  // back. The lists can thus be refilled without losing the user's number.
  if (c->Caption() != text) c->SetCaption(text);
  filling_ = was;
}

// Goes through Ctl, so a wrong control name throws here too.
void TKatastrPDialog::SetFontColor(std::string_view name, int32_t color) { SetControlFontColor(Ctl(name), color); }

int32_t TKatastrPDialog::TakeChoice(std::string_view name) {
  IControl* c = Ctl(name);
  const int32_t index = c->ItemIndex();
  const std::vector<std::string> items = c->Items();
  if (index < 0 || index >= static_cast<int32_t>(items.size())) return -1;
  const std::string text = c->Caption();
  // The text has to equal the chosen item. If the user picks "15" and then types "157", the index
  // may still point to "15", but this is typing and not a choice.
  if (items[static_cast<size_t>(index)] != text) return -1;
  // Ready for the next choice, even of the same item; the text stays.
  const bool was = filling_;
  filling_ = true;
  // The index is taken before it is reset, so callers must use the returned value; asking the
  // control afterwards gives no choice. ParcelaChosen relies on this to find its parcel.
  c->SetItemIndex(-1);
  if (c->Caption() != text) c->SetCaption(text);
  filling_ = was;
  return index;
}

void TKatastrPDialog::Relayout() { StackPanels(GetForm(), kKatastrPanels, kKatastrFormWidth); }

// ---------------------------------------------------------------------------
// Properties and models

TElement* TKatastrPDialog::GetFrame() const { return ElementByHandle(frame_); }
// Kept as a handle, so a frame freed in the meantime reads as null instead of leaving a dangling
// pointer.
void TKatastrPDialog::SetFrame(TElement* e) { frame_ = e ? HandleOf(e) : 0; }

TParcelModelSelector* TKatastrPDialog::ParcelSelector() {
  // The selector lives among the dialog's children, and the first one found is used. One is
  // created only when there is none, so a selector placed there beforehand is respected.
  for (TElement* e : Children())
    if (auto* s = e ? e->As<TParcelModelSelector>() : nullptr) return s;
  auto* s = new TParcelModelSelector();
  SetNextElement(s);
  return s;
}

Tgis_ParcelModel* TKatastrPDialog::ParcelModel() const {
  // Unlike ParcelSelector this creates nothing, so it can stay const. The result is null when
  // there is no selector yet or the selector has no model, and callers have to test for it.
  for (TElement* e : Children())
    if (auto* s = e ? e->As<TParcelModelSelector>() : nullptr) return s->GetParcelModel();
  return nullptr;
}

Tgis_Majitele* TKatastrPDialog::Owners() const {
  // The registry is looked up by handle at each use, because it may disappear while the dialog is
  // open; the owner rules then behave as if no owner were known.
  TElement* e = ElementByHandle(owners_);
  return e ? e->As<Tgis_Majitele>() : nullptr;
}

// ---------------------------------------------------------------------------
// Running

void TKatastrPDialog::DoIt() {
  auto* area = GetInput() ? GetInput()->As<TAreaElement>() : nullptr;
  TElement* out = GetOutput();
  TElement* feature = nullptr;
  // The output must fit the mode: a parcel part with PAR, a group without. A wrong type leaves
  // feature null while out is set, which the next test rejects. No output at all is valid and
  // means that a new area is being filed.
  if (out)
    feature = PAR ? static_cast<TElement*>(out->As<Tgis_ParcelaCast>())
                  : static_cast<TElement*>(out->As<Tgis_SkupinaParcel>());
  if (!area || !GetForm() || (out && !feature)) {
    // Without an area there is nothing to file: a run that cannot file
    // must not look like an OK to the editor.
    Result = kResultStorno;
    throw EInvalidCast(PAR ? "KatastrPDialog: vstupem musí být plocha, výstupem část parcely nebo nic"
                           : "KatastrPDialog: vstupem musí být plocha, výstupem skupina parcel nebo nic");
  }
  Prepare(area, feature);
  // FormShown normally runs from the form's OnShow. Without a shown form it is called by hand, so
  // that the lists and the territory and group boxes hold the same values when File reads them.
  if (DontShowForm) FormShown();
  TFenraDialog::DoIt();
  // Any answer other than OK ends here, before anything from the boxes is written to the model.
  if (Result != kResultOK) return;
  try {
    File(area, feature);
  } catch (...) {
    // Filing may fail after the user has pressed OK. The result is turned into Storno before the
    // exception goes on, so that a caller reading Result does not take the area as filed.
    Result = kResultStorno;
    throw;
  }
}

void TKatastrPDialog::Prepare(TAreaElement* area, TElement* feature) {
  TParcelModelSelector* selector = ParcelSelector();
  // The model is refreshed before it is read, so that the rest of the run works with the one that
  // applies now and not with that of an earlier run.
  selector->RefreshModel();
  Tgis_ParcelModel* m = ParcelModel();
  Tgis_Majitele* owners = FirstInData<Tgis_Majitele>();
  owners_ = owners ? HandleOf(owners) : 0;
  // Decides between the two kinds of run: FormShown later uses it to choose whether boxes without
  // an actual territory are emptied.
  newArea_ = feature == nullptr;

  // From here to the end of the filling the change handlers stay quiet. Otherwise setting the
  // territory or the owner box could start look-ups against half-filled data.
  filling_ = true;
  std::vector<std::string> rows;
  for (const std::string& name : SplitItems(DynamicProps)) {
    const std::string value = feature ? feature->GetPropertyText(name) : std::string();
    // A row is the name, a tab and the value, so the grid shows two columns. For a new area the
    // value is empty.
    rows.push_back(name + "\t" + value);
  }
  IControl* sg = Ctl("SG");
  sg->SetItems(rows);
  Ctl("PanelDynamic")->SetVisible(!rows.empty());
  std::vector<std::string> numbers;
  if (owners) {
    owners->SetSortByCislo(true);
    for (TElement* e : owners->Children())
      if (auto* o = e ? e->As<Tgis_Majitel>() : nullptr) numbers.push_back(o->Cislo);
  }
  SetItems("ed_Vlastnik", numbers);

  Ctl("Panel_Parcela")->SetVisible(PAR);
  SetText("Label9", PAR ? "Počet částí parcely:" : "Počet Geom.ploch");
  for (const char* name : kPartControls) Ctl(name)->SetVisible(PAR);
  // The owner can be edited only for parcel parts; FileGroup does not read these two controls.
  Ctl("ed_Vlastnik")->SetEnabled(PAR);
  Ctl("cb_IsKUMajitel")->SetEnabled(PAR);
  // In the restricted mode the territory is fixed, so only the group number is left to choose by;
  // FileGroup accordingly skips the territory box.
  for (const char* name : {"ed_KU", "ed_Kategorie", "BitBtn1"}) Ctl(name)->SetEnabled(!OnlyPSKManipulate);

  IForm* f = GetForm();
  if (newArea_) {
    f->SetCaption(NewObjectText + Comment);
    if (PAR && m) {
      // For a new parcel part the place of the area suggests where it belongs. The selector looks
      // at the reference point; a group found there also gives its territory, otherwise the
      // territory alone is taken. FormShown copies the model's actual entries into the boxes.
      selector->X = area->GetAbsRefX();
      selector->Y = area->GetAbsRefY();
      selector->DoIt();
      if (Tgis_SkupinaParcel* g = selector->GetActualSkupinaParcel()) {
        m->SetActualKatastr(g->GetKatastr());
        m->SetActualSkupinaParcel(g);
      } else if (Tgis_Katastr* k = selector->GetActualKatastr()) {
        m->SetActualKatastr(k);
        SetText("ed_KU", k->GetName());
        SetText("l_KUNazev", k->Nazev);
      } else {
        // The point lies in no known territory. An actual one left from an earlier run is removed,
        // or FormShown would offer it for this area.
        m->SetActualKatastr(nullptr);
      }
    }
  } else {
    f->SetCaption(OldObjectText + Comment);
  }
  const double a = area->GetArea();
  // The area may be negative, so its absolute value is taken, and dividing by 10000 turns square
  // metres into hectares: -25000 shows as 2.5. An undefined area shows as 0.
  SetText("l_pcArea", KatastrAreaText(std::isnan(a) ? 0.0 : std::abs(a) / 10000.0));
  SetText("l_AreaCount", "1");
  SetText("l_Area", "?");
  IControl* areaOnly = Ctl("cb_AreaOnly");
  areaOnly->SetChecked(PAR);
  if (newArea_) areaOnly->SetVisible(false);
  else if (PAR) ShowPart(feature->As<Tgis_ParcelaCast>());
  else ShowGroup(feature->As<Tgis_SkupinaParcel>());
  // A hidden box must not stay ticked: FileGroup reads it and would move a single area without the
  // user having seen the choice.
  if (!areaOnly->Visible()) areaOnly->SetChecked(false);
  // An empty strip would only push the buttons down.
  Ctl("PanelAreaOnly")->SetVisible(areaOnly->Visible());
  filling_ = false;
  // The handlers were quiet during the filling, so the kind code is computed once here from the
  // finished boxes.
  if (PAR) UpdateKindCode();
}

void TKatastrPDialog::ShowPart(Tgis_ParcelaCast* part) {
  Tgis_Parcela* parcel = part->GetParcela();
  Ctl("cb_AreaOnly")->SetVisible(false);
  // A part may have no parcel. Its parcel's area and acreage are then left alone, and the count of
  // parts below shows 1.
  if (parcel) {
    SetText("l_Area", KatastrAreaText(parcel->GetPlocha_ha()));
    SetText("ed_Vymera", FloatToStr(parcel->GetVymera()));
  }
  SetText("ed_PCVymera", FloatToStr(part->GetVymera()));
  SetText("l_pcNumber", IntToStr(part->GetPARCAST()));
  if (Tgis_ParcelModel* m = ParcelModel()) {
    // Goes from the territory down to the part, so that each level is set under the right parent.
    // FormShown then builds its lists from these actual entries.
    m->SetActualKatastr(part->GetKatastr());
    m->SetActualSkupinaParcel(part->GetSkupinaParcel());
    m->SetActualParcela(parcel);
    m->SetActualParCast(part);
  }
  SetText("ed_KU", NumberText(part->GetKU_KOD()));
  SetText("ed_SkParc", NumberText(part->GetSKUPAR_CIS()));
  SetText("ed_Kategorie", IntToStr(part->KATPAR_KOD));
  SetText("ed_Cislo", IntToStr(part->GetPARCIS()));
  SetText("ed_Podlomeni", IntToStr(part->GetPARPOD()));
  SetText("ed_KATUZE_KOD_PUV", IntToStr(part->GetKATUZE_KOD_PUV()));
  SetText("ed_LV", IntToStr(part->GetLV()));
  SetText("ed_LVC", IntToStr(part->LVC));
  Ctl("cb_Stavebni")->SetChecked(part->GetPARCIS() < 1);
  Ctl("cb_GP")->SetChecked(part->GP);
  Ctl("cb_NEP")->SetChecked(part->NEP);
  Ctl("cb_PUPFL")->SetChecked(part->GetPUPFL());
  Ctl("cb_PUPFLc")->SetChecked(part->PUPFLc);
  Ctl("cb_PARZAR")->SetChecked(part->ParZar);
  SetText("ed_Poznamka", part->Poznamka);
  SetText("ed_Kultura", IntToStr(part->GetKultura()));
  SetText("ed_PKCis", IntToStr(part->PKCIS));
  SetText("ed_PKPod", IntToStr(part->PKPOD));
  SetText("ed_PK_Dil", IntToStr(part->PK_Dil));
  SetText("ed_SuperID", IntToStr(part->SuperID));
  SetText("ed_Vlastnik", part->GetVlastnik());
  Ctl("cb_IsKUMajitel")->SetChecked(part->GetIsKUMajitel());
  SetText("l_KUNazev", part->GetKU_Nazev());
  SetText("l_MajName", OwnerText(part));
  ShowOwnerHint();
  SetText("l_AreaCount", IntToStr(parcel ? parcel->PartCount() : 1));
}

void TKatastrPDialog::ShowGroup(Tgis_SkupinaParcel* group) {
  TElement* g = group->GetGeometry();
  // A group with a single plain area counts as one part. With a multi-area of three areas the
  // count is 3 and the box for changing only the current area appears; with one area there is
  // nothing to tell apart.
  const int parts = g && g->Is<TMultiAreaElement>() ? static_cast<int>(Kids(g).size()) : 1;
  Ctl("cb_AreaOnly")->SetVisible(g && g->Is<TMultiAreaElement>() && parts > 1);
  SetText("ed_Vymera", FloatToStr(group->GetVymera()));
  if (Tgis_ParcelModel* m = ParcelModel()) {
    m->SetActualKatastr(group->GetKatastr());
    m->SetActualSkupinaParcel(group);
  }
  SetText("ed_KU", NumberText(group->GetKU_KOD()));
  SetText("ed_SkParc", group->GetName());
  SetText("ed_Kategorie", IntToStr(group->KATPAR_KOD));
  SetText("l_Area", KatastrAreaText(group->GetPlocha_ha()));
  SetText("l_AreaCount", IntToStr(parts));
  SetText("ed_Vlastnik", group->GetVlastnik());
  SetText("l_KUNazev", group->GetKU_Nazev());
  SetText("l_MajName", OwnerText(group));
  ShowOwnerHint();
  Ctl("cb_IsKUMajitel")->SetChecked(group->GetIsKUMajitel());
}

// ---------------------------------------------------------------------------
// The form's rules

void TKatastrPDialog::FormShown() {
  IControl* sg = Ctl("SG");
  // Each row takes its height plus one line, and 4 more for the border: three rows give 3 * 21 + 4
  // = 67, and the panel around them 69. Relayout must follow, since the panels below move with
  // this height.
  sg->SetHeight(static_cast<int32_t>(sg->Items().size()) * (kKatastrGridRowHeight + 1) + 4);
  sg->SetColumnWidth(1, kValueColumn);
  // The names get what the value column leaves, but at least 20: a client width of 333 gives 333 -
  // 250 - 1 = 82.
  sg->SetColumnWidth(0, std::max(20, sg->ClientWidth() - kValueColumn - 1));
  Ctl("PanelDynamic")->SetHeight(sg->Height() + 2);
  Relayout();
  MessagePump().ProcessMessages();
  SetFontColor("ed_Vlastnik", kKatastrWindowText);

  Tgis_ParcelModel* m = ParcelModel();
  // Without a model there is nothing to list; the dialog still opens with the texts that Prepare
  // set.
  if (!m) return;
  std::vector<std::string> names;
  for (TElement* e : m->Children())
    if (auto* k = e ? e->As<Tgis_Katastr>() : nullptr) names.push_back(k->GetName());
  SetItems("ed_KU", names);
  filling_ = true;
  if (Tgis_Katastr* k = m->GetActualKatastr()) {
    SetText("ed_KU", k->GetName());
    if (Tgis_SkupinaParcel* g = m->GetActualSkupinaParcel()) SetText("ed_SkParc", g->GetName());
    filling_ = false;
    // Called without a sender: the territory is already the actual one, so only the lists are
    // filled and the group number just set stays in its box.
    KUChosen(false);
  } else if (!newArea_) {
    SetText("ed_KU", "");
    // An existing feature without an actual territory shows empty boxes. For a new area the texts
    // are left as they are.
    SetText("ed_SkParc", "");
  }
  filling_ = false;
}

void TKatastrPDialog::KUChosen(bool sender) {
  Tgis_ParcelModel* m = ParcelModel();
  // Finding only, whatever the model's AutoCreate says: a look-up must not
  // create a territory; it is created on OK.
  if (sender && m) m->FindKatastr(KatastrCheckedNumber(Text("ed_KU"), "Katastr"));
  SetItems("ed_SkParc", {});
  SetItems("ed_Parcela", {});
  // Emptied together with the parcel list, because the index of a chosen item is used directly as
  // an index into these handles.
  parcelItems_.clear();
  Tgis_Katastr* k = m ? m->GetActualKatastr() : nullptr;
  if (k && !k->NoSkupinyParcel()) {
    const int32_t owner = KatastrIntOrZero(Text("ed_Vlastnik"));
    std::vector<std::string> names;
    for (TElement* e : k->GetSkupinyParcel()->Children()) {
      auto* g = e ? e->As<Tgis_SkupinaParcel>() : nullptr;
      // In the restricted mode only groups of the same owner are offered. A blank owner box reads
      // as 0 and therefore matches groups whose owner is not a number either.
      if (!g || (OnlyPSKManipulate && StrToIntDef(g->GetVlastnik(), 0) != owner)) continue;
      names.push_back(g->GetName());
    }
    SetItems("ed_SkParc", names);
  }
  if (k && !k->NoParcely() && PAR) {
    std::vector<std::string> names;
    for (TElement* e : k->GetParcely()->Children())
      if (auto* p = e ? e->As<Tgis_Parcela>() : nullptr) {
        names.push_back(p->GetName());
        // Name and handle are added in the same step, so that item i of the list stands for handle
        // i. An entry skipped in one but not in the other would make ParcelaChosen open the wrong
        // parcel.
        parcelItems_.push_back(HandleOf(p));
      }
    SetItems("ed_Parcela", names);
  }
  if (sender) {
    filling_ = true;
    // After the user's choice the old group number belongs to another territory and must not be
    // filed under the new one.
    SetText("ed_SkParc", "");
    filling_ = false;
  }
  SetText("l_KUNazev", k ? k->Nazev : kNothing);
}

void TKatastrPDialog::SkParcChosen() {
  Tgis_ParcelModel* m = ParcelModel();
  if (!m) return;
  // The number stays in the box: it is the group filed on OK in both modes.
  m->FindSkupinaParcel(KatastrCheckedNumber(Text("ed_SkParc"), "Sk.parcel"));
}

void TKatastrPDialog::ParcelaChosen(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(parcelItems_.size())) return;
  // The parcel may have been freed since the list was filled; a handle that leads nowhere makes
  // the choice do nothing.
  TElement* e = ElementByHandle(parcelItems_[static_cast<size_t>(index)]);
  auto* p = e ? e->As<Tgis_Parcela>() : nullptr;
  if (!p) return;
  // Set while filling_ is off, so that a change raised by the new number still updates the
  // building box and the kind code.
  SetText("ed_Cislo", IntToStr(p->GetCislo()));
  SetText("ed_Podlomeni", IntToStr(p->GetPARPOD()));
  // A parcel outside every group leaves the box empty rather than naming
  // a group -1 that OK would create.
  filling_ = true;
  SetText("ed_SkParc", NumberText(p->GetSKUPAR_CIS()));
  filling_ = false;
}

void TKatastrPDialog::CisloChanged() {
  int32_t v = 0;
  // The sign of the number and the box say the same thing: -12 ticks it, 12 clears it. Zero or
  // unreadable text has no sign, so the box keeps what the user set.
  if (TryStrToInt(TrimSpaces(Text("ed_Cislo")), v) && v != 0) Ctl("cb_Stavebni")->SetChecked(v < 0);
  UpdateKindCode();
}

void TKatastrPDialog::StavebniClicked() {
  int32_t v = 0;
  if (TryStrToInt(TrimSpaces(Text("ed_Cislo")), v) && v != 0) {
    const int32_t a = std::abs(v);
    // The sign is rebuilt from the absolute value, so repeated clicks cannot add up: ticked, both
    // 12 and -12 become -12; cleared, both become 12.
    SetText("ed_Cislo", IntToStr(Ctl("cb_Stavebni")->Checked() ? -a : a));
  }
  UpdateKindCode();
}

void TKatastrPDialog::UpdateKindCode() {
  // With NEP ticked the code is 3 whatever else is set. Otherwise a negative number gives 1 and
  // any other 2; GP adds 5, and without GP a positive PK number adds 3. Number -12 with GP gives 1
  // + 5 = 6; number 12 with PK number 40 gives 2 + 3 = 5.
  int32_t code = 3;
  if (!Ctl("cb_NEP")->Checked()) {
    code = KatastrIntOrZero(Text("ed_Cislo")) < 0 ? 1 : 2;
    if (Ctl("cb_GP")->Checked()) code += 5;
    else if (KatastrIntOrZero(Text("ed_PKCis")) > 0) code += 3;
  }
  SetText("l_PARSKUKN", IntToStr(code));
}

void TKatastrPDialog::ShowOwnerHint() {
  // Two lines hold a name and a short address; a longer one is read whole
  // in the hint.
  IControl* name = Ctl("l_MajName");
  name->SetHint(name->Caption());
}

void TKatastrPDialog::VlastnikChanged() {
  const std::string number = Text("ed_Vlastnik");
  // Empty and "0" both mean no owner, as they do in FileParcel.
  if (number.empty() || number == "0") {
    SetFontColor("ed_Vlastnik", kKatastrRed);
    SetText("l_MajName", kNothing);
    ShowOwnerHint();
    return;
  }
  Tgis_Majitele* owners = Owners();
  Tgis_Majitel* owner = owners ? owners->FindMajitel(number) : nullptr;
  // Green is no error: with a registry at hand, FileParcel creates an owner for a number that is
  // not found. The name stays as dots until then.
  SetFontColor("ed_Vlastnik", owner ? kKatastrWindowText : kKatastrGreen);
  SetText("l_MajName", owner ? owner->GetFullName() + " " + owner->Adresa : kNothing);
  ShowOwnerHint();
}

// ---------------------------------------------------------------------------
// Filing on OK

void TKatastrPDialog::File(TAreaElement* area, TElement* feature) {
  TElement* output = nullptr;
  if (PAR) {
    auto* part = feature ? feature->As<Tgis_ParcelaCast>() : nullptr;
    FileParcel(area, part);
    output = GetOutput();
  } else {
    output = FileGroup(area, feature ? feature->As<Tgis_SkupinaParcel>() : nullptr);
    // FileGroup may answer with another group than the one it was given, after a merge or a move,
    // so the output is set from its result.
    SetOutput(output);
  }
  // Comes last, so that the properties go to the feature that really holds the area after filing.
  if (output) WriteDynamicProps(output);
}

void TKatastrPDialog::FileParcel(TAreaElement* area, Tgis_ParcelaCast* part) {
  // Every input is checked before anything is written.
  Tgis_ParcelModel* m = ParcelModel();
  if (!m) NoModel();
  const double vymera = CheckedArea(Text("ed_Vymera"), "Výměra");
  const double partVymera = CheckedArea(Text("ed_PCVymera"), "Výměra části");
  const int32_t cislo = KatastrIntOrZero(Text("ed_Cislo"));
  const int32_t podlomeni = KatastrIntOrZero(Text("ed_Podlomeni"));
  const int32_t puv = KatastrIntOrZero(Text("ed_KATUZE_KOD_PUV"));
  const std::string group = TrimSpaces(Text("ed_SkParc"));
  const std::string ownerNumber = TrimSpaces(Text("ed_Vlastnik"));

  // The order matters: the calls for the group and the parcel name no territory, so the right one
  // has to be made actual first.
  m->FindOrCreateKatastr(KatastrIntOrZero(Text("ed_KU")));
  if (!group.empty()) m->FindOrCreateSkupinaParcel(KatastrIntOrZero(group));
  Tgis_Parcela* parcel = m->FindOrCreateParcela(cislo, podlomeni, puv);
  Tgis_SkupinaParcel* current = m->GetActualSkupinaParcel();
  if (!part) {
    // A new part takes over the drawn area, and only then can the parcel's bounds include it.
    part = m->NewParCast();
    part->SetNextGeometry(area);
    parcel->RecalculateBounds();
  } else if (Tgis_Parcela* old = part->GetParcela(); old != parcel) {
    part->SetParcela(parcel);
    // Counted after the move: a parcel whose only part has just left now has 0 parts and is freed,
    // while one with parts remaining stays.
    if (old && old->PartCount() == 0) old->Free();
    parcel->RecalculateBounds();
  }
  if (current) part->SetSkupinaParcel(current);
  // File reads the part back through GetOutput, so it has to be set here for a new part as well.
  SetOutput(part);

  // The values are split between two objects: what describes the whole parcel goes to parcel and
  // so holds for all its parts, the rest only to this part.
  parcel->SetVymera(vymera);
  part->SetVymera(partVymera);
  parcel->SetCislo(cislo);
  parcel->SetPARPOD(podlomeni);
  parcel->KATUZE_KOD_PUV = puv;
  part->PKCIS = KatastrIntOrZero(Text("ed_PKCis"));
  part->PKPOD = KatastrIntOrZero(Text("ed_PKPod"));
  part->PK_Dil = KatastrIntOrZero(Text("ed_PK_Dil"));
  part->GP = Ctl("cb_GP")->Checked();
  part->NEP = Ctl("cb_NEP")->Checked();
  part->Poznamka = Text("ed_Poznamka");
  part->KATPAR_KOD = KatastrIntOrZero(Text("ed_Kategorie"));
  parcel->LV = KatastrIntOrZero(Text("ed_LV"));
  part->LVC = KatastrIntOrZero(Text("ed_LVC"));
  parcel->Kultura = KatastrIntOrZero(Text("ed_Kultura"));
  parcel->PUPFL = Ctl("cb_PUPFL")->Checked();
  part->PUPFLc = Ctl("cb_PUPFLc")->Checked();
  part->ParZar = Ctl("cb_PARZAR")->Checked();
  part->SuperID = KatastrIntOrZero(Text("ed_SuperID"));
  part->Znacka = 1;
  part->Barva = Color;

  Tgis_Majitele* owners = Owners();
  // No number, a zero or a missing registry all give a null owner, which the lines below pass on
  // and so clear the owner.
  Tgis_Majitel* owner =
      ownerNumber.empty() || ownerNumber == "0" || !owners ? nullptr : owners->FindOrCreateMajitel(ownerNumber);
  Tgis_Katastr* k = part->GetKatastr();
  // When ticked, the owner is recorded once on the territory and the part's own owner is not
  // touched. When not, the territory's owner is cleared and the part carries the owner itself.
  if (Ctl("cb_IsKUMajitel")->Checked()) {
    if (k) k->SetMajitel(owner);
  } else {
    if (k) k->SetMajitel(nullptr);
    part->SetMajitel(owner);
  }
}

TElement* TKatastrPDialog::FileGroup(TAreaElement* area, Tgis_SkupinaParcel* group) {
  // Every input is checked before anything is written.
  Tgis_ParcelModel* m = ParcelModel();
  const std::string kuText = TrimSpaces(Text("ed_KU"));
  const std::string groupText = TrimSpaces(Text("ed_SkParc"));
  // A group is looked up in the model only when both boxes are filled. With either of them empty
  // an existing group just gets its values updated and stays where it is.
  const bool lookUp = !OnlyPSKManipulate && !kuText.empty() && !groupText.empty();
  int32_t ku = 0;
  if (OnlyPSKManipulate) {
    // The restricted mode moves whole groups; a new area has none to move.
    if (!group) throw EConvertError("Pole \"Sk.parcel\": nová plocha nemůže být jen přesunem skupiny parcel.");
    if (!m) NoModel();
  } else if (lookUp) {
    ku = KatastrCheckedNumber(kuText, "Katastr");
    if (!m) NoModel();
  }
  const double vymera = CheckedArea(Text("ed_Vymera"), "Výměra");
  const int32_t number = KatastrIntOrZero(groupText);

  if (OnlyPSKManipulate) {
    // Only finds: a number that does not exist in the actual territory moves nothing, and the
    // group keeps its place.
    Tgis_SkupinaParcel* other = m->FindSkupinaParcel(number);
    if (other && other != group) {
      MoveGeometry(group, other);
      if (Tgis_Parcely* parcels = group->GetParcely()) {
        // Walks over a copy of the children, because handing each one to the other group may
        // change the list being read. The emptied container is detached afterwards.
        for (TElement* e : std::vector<TElement*>(parcels->Children())) other->SetNextParcela(e);
        group->SetParcely(nullptr);
      }
      if (Tgis_ParCasti* parts = group->GetParCasti()) {
        for (TElement* e : std::vector<TElement*>(parts->Children())) other->SetNextParCast(e);
        group->SetParCasti(nullptr);
      }
      group = other;
    }
  } else if (lookUp) {
    m->FindOrCreateKatastr(ku);
    if (!group) {
      group = m->FindOrCreateSkupinaParcel(number);
      // The group may be an existing one with this number; the area is then added to its geometry.
      group->SetNextGeometry(area);
    } else if (Ctl("cb_AreaOnly")->Checked()) {
      Tgis_SkupinaParcel* other = m->FindOrCreateSkupinaParcel(number);
      if (other != group) {
        // Only the edited area changes groups; the remaining areas stay with the old one. The
        // target is created if the number is new.
        MoveArea(area, group, other);
        group = other;
      }
    } else if (Tgis_SkupinaParcel* other = m->FindSkupinaParcel(number); other && other != group) {
      // The number belongs to another existing group, so the whole geometry is merged into it and
      // that group becomes the result.
      MoveGeometry(group, other);
      group = other;
    } else if (Tgis_Katastr* old = group->GetKatastr(); old != m->GetActualKatastr()) {
      // Added first, so that the group is never without a holder.
      m->GetActualKatastr()->SetNextSkupinaParcel(group);
      if (old && old->GetSkupinyParcel()) old->GetSkupinyParcel()->SetElementToRemove(group);
    }
  } else if (!group) {
    // Nothing to look the area up by: a group outside the model.
    group = new Tgis_SkupinaParcel();
    group->SetGeometry(area);
  }
  // Written to the group that came out of the branches above, so after a merge the typed acreage
  // and category replace those of the target group.
  group->SetVymera(vymera);
  group->KATPAR_KOD = KatastrIntOrZero(Text("ed_Kategorie"));
  group->Znacka = 1;
  group->Barva = Color;
  return group;
}

void TKatastrPDialog::WriteDynamicProps(TElement* output) {
  // The rows are read from the grid at the time of writing, so values that the user edited there
  // are the ones stored.
  WriteDynamicPropsFromRows(output, DynamicProps, [this] { return Ctl("SG")->Items(); });
}

void RegisterKatastrPDialogModule() { RegisterElementClass(TKatastrPDialog::StaticClass()); }

}  // namespace sulka
