/*
 * Builds and runs the form that edits a cadastral territory and, on OK, files the input area into
 * the parcel model. DoIt takes the area and an optional territory from input and output, finds the
 * model and the owners, fills the controls and hands over to the base dialog; File then reads the
 * controls back. Model, owners and listed territories are held as handles and resolved again at
 * use. The look-up boxes go through TerritoryChosen, which changes the model's current territory
 * and refills the fields. CreateForm has to come first, since DoIt refuses to run without a form.
 */
#include "forestui/kupdialog.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/tools/world.h"
#include "forestmodel/owners.h"
#include "forestmodel/parcels.h"
#include "forestui/dialogcommon.h"
#include "geometry/geometryclasses.h"
#include "ui/widgets.h"

namespace sulka {

SULKA_DEFINE_CLASS(TKUPDialog, "t_KatastrPDialog") {
  using C = TKUPDialog;
  // Frame goes through accessors because the dialog stores a handle, while the properties below
  // bind straight to their fields.
  b.Object<TElement, &C::GetFrame, &C::SetFrame>("Frame");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.String<&C::NewObjectText, &C::NewObjectText>("NewObjectText");
  b.String<&C::OldObjectText, &C::OldObjectText>("OldObjectText");
  b.Integer<&C::Color, &C::Color>("Color");
}

namespace {

constexpr int32_t kFormWidth = 345;
// The modal result of the third button. DoIt files on kResultOK alone, so this value reaches the
// caller with the model's geometry untouched.
constexpr int32_t kResultDelete = 3;
// The panels, top to bottom.
constexpr const char* kPanels[] = {"Panel4", "Panel_skupina", "PanelAreaOnly", "Panel1"};

// The sign of the area is dropped and NaN counts as 0, so one bad part cannot turn the sum in DoIt
// into NaN.
double AreaOf(const TAreaElement* a) {
  const double v = a->GetArea();
  return std::isnan(v) ? 0.0 : std::abs(v);
}

// Hectares as "0.####".
std::string HectaresText(double squareMetres) { return DecimalsText(squareMetres / 10000.0); }

// A number field on OK: empty is 0, anything else must be an integer; a
// text that is none refuses the filing with the field named.
int32_t CheckedNumber(std::string_view text, const char* field) {
  // A text of spaces alone counts as empty and gives 0, and " 12 " gives 12. The message quotes
  // the text as typed, untrimmed.
  const std::string t = TrimSpaces(text);
  if (t.empty()) return 0;
  int32_t v = 0;
  if (TryStrToInt(t, v)) return v;
  throw EConvertError(std::string("Pole \"") + field + "\": '" + std::string(text) + "' není platné celé číslo.");
}

}  // namespace

// ---------------------------------------------------------------------------
// The form

void TKUPDialog::CreateForm() {
  IForm* f = NewDialogForm("KUPDialog_Form", "Katastrální území", kFormWidth, 230, 582, 172);
  // The small face also keeps "Vlastník" and "(Celé KU)" apart.
  TFormMaker m(f, kFormWidth);

  IControl* p4 = m.Panel("Panel4", 42);
  m.Label("Label9", p4, 8, 3, "Počet geom.ploch :");
  m.Label("l_AreaCount", p4, 150, 3, "1", 40);
  m.Label("Label6", p4, 8, 20, "Plocha:");
  m.Label("l_Area", p4, 63, 20, "0", 82);
  m.Label("Label7", p4, 147, 20, "ha", 18);
  m.Label("Label11", p4, 188, 20, "celkem:");
  m.Label("l_SumArea", p4, 237, 20, "0", 82);
  m.Label("Label8", p4, 321, 20, "ha", 18);

  IControl* ps = m.Panel("Panel_skupina", 123);
  m.Label("Label15", ps, 13, 5, "Katastr");
  // Each look-up box lies under its edit, so only its drop-down button
  // shows beside the edit.
  m.Make(ControlKind::ComboBox, "c_KU", ps, 6, 20, 77, 21);
  // Made after its box, at the same corner but narrower: 77 - 58 leaves 19 units of the box
  // uncovered for the button. The name pair below keeps the same 19 (131 - 112), so change the
  // widths together.
  m.Make(ControlKind::Edit, "ed_KU", ps, 6, 20, 58, 21);
  m.Label("Label10", ps, 87, 4, "Název");
  m.Make(ControlKind::ComboBox, "c_Nazev", ps, 85, 20, 131, 21);
  m.Make(ControlKind::Edit, "ed_Nazev", ps, 85, 20, 112, 21);
  m.Label("Label3", ps, 222, 4, "Vlastník");
  m.Make(ControlKind::ComboBox, "ed_Vlastnik", ps, 221, 20, 109, 21);
  if (IControl* cb = m.Make(ControlKind::CheckBox, "cb_IsKUMajitel", ps, 265, 3, 78, 17)) {
    cb->SetCaption("(Celé KU)");
    cb->SetChecked(true);
    cb->SetEnabled(false);
  }
  m.Label("l_MajName", ps, 224, 40, "...............", 106);
  m.Label("Label1", ps, 4, 46, "Jiný kód katastru", 86);
  m.Make(ControlKind::Edit, "ed_Cislo_", ps, 6, 62, 77, 21);
  m.Label("Label2", ps, 93, 48, "ORP.................Název", 200);
  m.Make(ControlKind::Edit, "ed_ORP", ps, 86, 62, 77, 21);
  m.Make(ControlKind::Edit, "ed_ORP_Nazev", ps, 167, 62, 134, 21);
  m.Label("Label4", ps, 93, 84, "Kraj...................Název", 200);
  m.Make(ControlKind::Edit, "ed_Kraj", ps, 87, 98, 77, 21);
  m.Make(ControlKind::Edit, "ed_Kraj_Nazev", ps, 168, 98, 134, 21);
  const std::pair<const char*, int> order[] = {{"c_KU", 0},          {"c_Nazev", 1},  {"ed_Vlastnik", 2},
                                               {"ed_Cislo_", 3},     {"cb_IsKUMajitel", 4}, {"ed_ORP", 6},
                                               {"ed_ORP_Nazev", 7},  {"ed_Kraj", 8},  {"ed_Kraj_Nazev", 9},
                                               {"ed_KU", 10},        {"ed_Nazev", 11}};
  // Set by name once the controls exist, because this order differs from the order of creation:
  // the look-up boxes come first and the edits covering them last.
  for (const auto& [name, tab] : order)
    if (IControl* c = f->FindControl(name)) c->SetTabOrder(tab);

  IControl* pa = m.Panel("PanelAreaOnly", 27);
  if (IControl* cb = m.Make(ControlKind::CheckBox, "cb_AreaOnly", pa, 6, 5, 330, 17)) {
    cb->SetCaption("Změny jen pro aktuální geometrickou plochu");
    cb->SetHint(
        "Zaškrtnutí znamená, že potvrzené změny se týkají jediné geometrické plochy, v opačném případě "
        "zahrnují celý objekt");
  }

  // The bottom panel of the base form, re-laid with the third button.
  if (IControl* p1 = f->FindControl("Panel1")) {
    p1->SetAlign(TAlign::alBottom);
    p1->SetBounds(0, 0, kFormWidth, 38);
    if (IControl* ok = p1->FindControl("b_OK")) ok->SetBounds(6, 5, 75, 28);
    if (IControl* del = m.Make(ControlKind::Button, "BitBtn1", p1, 88, 5, 75, 28)) {
      del->SetCaption("Z&rušit plochu");
      del->SetModalResult(kResultDelete);
    }
    if (IControl* st = p1->FindControl("b_Storno")) st->SetBounds(171, 5, 75, 28);
  }

  for (const char* box : {"c_KU", "c_Nazev"})
    if (IControl* c = f->FindControl(box)) {
      // The handler needs the box's name to know which handle list its index refers to. It also
      // holds a bare this, so the dialog must outlive the form's events.
      const std::string name = box;
      c->OnChange = [this, name] { TerritoryChosen(name); };
    }
  // The form must be set before Relayout, which stacks the panels of GetForm().
  SetForm(f);
  Relayout();
}

// Throws instead of returning null, which is why callers use the result unchecked.
IControl* TKUPDialog::Ctl(std::string_view name) const {
  IControl* c = const_cast<TKUPDialog*>(this)->FindFormControl(name);
  // Every control the dialog names is made with the form; a missing one is
  // a fault of the form, not of the user's data.
  if (!c) throw Exception("KUPDialog: chybí prvek formuláře " + std::string(name));
  return c;
}

std::string TKUPDialog::Text(std::string_view name) const { return Ctl(name)->Caption(); }

void TKUPDialog::SetText(std::string_view name, std::string_view text) {
  IControl* c = Ctl(name);
  if (c->Caption() != text) c->SetCaption(text);
}

void TKUPDialog::Relayout() { StackPanels(GetForm(), kPanels, kFormWidth); }

// Resolved from the handle at each read; 0 stands for no frame.
TElement* TKUPDialog::GetFrame() const { return ElementByHandle(frame_); }
void TKUPDialog::SetFrame(TElement* e) { frame_ = e ? HandleOf(e) : 0; }

// ---------------------------------------------------------------------------
// The look-up boxes

void TKUPDialog::FillLists() {
  // The handle lists run parallel to the box items: item i of "c_KU" is byNumber_[i], item i of
  // "c_Nazev" is byName_[i]. With territories 7 "Aš" and 3 "Brno", index 0 means 3 in the first
  // box and 7 in the second, so items and handles must be built in the same pass.
  byNumber_.clear();
  byName_.clear();
  TElement* m = ElementByHandle(model_);
  std::vector<Tgis_Katastr*> all;
  for (TElement* e : Kids(m))
    if (auto* k = e ? e->As<Tgis_Katastr>() : nullptr) all.push_back(k);

  // A territory without a name is sorted by the same "?" it is listed under, so order and display
  // agree.
  auto nameOf = [](Tgis_Katastr* k) { return k->Nazev.empty() ? std::string("?") : k->Nazev; };
  std::vector<Tgis_Katastr*> numbers = all, names = all;
  // Stable sorting keeps territories with equal numbers, or equal names below, in the model's own
  // order.
  std::stable_sort(numbers.begin(), numbers.end(),
                   [](Tgis_Katastr* a, Tgis_Katastr* b) { return a->GetCislo() < b->GetCislo(); });
  std::stable_sort(names.begin(), names.end(),
                   [&](Tgis_Katastr* a, Tgis_Katastr* b) { return CompareTextLocale(nameOf(a), nameOf(b)) < 0; });
  std::vector<std::string> numberItems, nameItems;
  for (Tgis_Katastr* k : numbers) {
    numberItems.push_back(k->GetName());
    byNumber_.push_back(HandleOf(k));
  }
  for (Tgis_Katastr* k : names) {
    nameItems.push_back(nameOf(k));
    byName_.push_back(HandleOf(k));
  }
  // Replacing the items may raise change events; the flag makes TerritoryChosen ignore them.
  filling_ = true;
  Ctl("c_KU")->SetItems(numberItems);
  Ctl("c_Nazev")->SetItems(nameItems);
  filling_ = false;
}

void TKUPDialog::TerritoryChosen(std::string_view box) {
  if (filling_ || guard_) return;
  const bool byNumber = box == "c_KU";
  const std::vector<int32_t>& handles = byNumber ? byNumber_ : byName_;
  // The index is negative when the change was not a choice from the list, and such a change is
  // ignored.
  const int32_t index = Ctl(box)->ItemIndex();
  if (index < 0 || index >= static_cast<int32_t>(handles.size())) return;
  TElement* e = ElementByHandle(handles[static_cast<size_t>(index)]);
  auto* k = e ? e->As<Tgis_Katastr>() : nullptr;
  auto* m = ElementByHandle(model_) ? ElementByHandle(model_)->As<Tgis_ParcelModel>() : nullptr;
  // Making it current only: a look-up never creates a territory, whatever
  // the model's AutoCreate says.
  if (!k || !m || k == m->GetActualKatastr()) return;
  // Reached only for a territory other than the current one; choosing the current one again
  // returned above, so texts already typed into the fields survive.
  m->SetActualKatastr(k);
  ShowTerritory(k);
}

void TKUPDialog::ShowTerritory(Tgis_Katastr* k) {
  guard_ = true;
  // File reads this edit back through CheckedNumber, so GetName has to yield whole-number text or
  // OK is refused. The second number, KU_KOD_, travels through "ed_Cislo_" in both directions.
  SetText("ed_KU", k->GetName());
  SetText("ed_Cislo_", IntToStr(k->KU_KOD_));
  SetText("ed_Nazev", k->Nazev);
  SetText("ed_ORP", IntToStr(k->ORP));
  SetText("ed_ORP_Nazev", k->ORP_Nazev);
  SetText("ed_Kraj", k->Kraj);
  SetText("ed_Kraj_Nazev", k->Kraj_Nazev);
  SetText("ed_Vlastnik", k->GetVlastnik());
  guard_ = false;
}

// ---------------------------------------------------------------------------
// Running

void TKUPDialog::DoIt() {
  // The input must be an area. An empty output means a newly drawn area, otherwise it must be the
  // territory holding it; an output of another class is refused below.
  auto* area = GetInput() ? GetInput()->As<TAreaElement>() : nullptr;
  TElement* out = GetOutput();
  auto* k = out ? out->As<Tgis_Katastr>() : nullptr;
  IForm* f = GetForm();
  if (!area || !f || (out && !k)) {
    // A run that cannot file must not look like an OK to the editor.
    Result = kResultStorno;
    throw EInvalidCast("KUPDialog: vstupem musí být plocha, výstupem katastrální území nebo nic");
  }

  // Without a model the form still opens with empty look-up lists, but File then refuses the OK.
  auto* model = FirstInData<Tgis_ParcelModel>();
  model_ = model ? HandleOf(model) : 0;
  if (model) FillLists();
  auto* owners = FirstInData<Tgis_Majitele>();
  owners_ = owners ? HandleOf(owners) : 0;
  if (owners) {
    owners->SetSortByCislo(true);
    IControl* box = Ctl("ed_Vlastnik");
    // The text is saved and put back in case replacing the items changes it.
    const std::string text = box->Caption();
    std::vector<std::string> numbers;
    for (TElement* e : owners->Children())
      if (auto* o = e ? e->As<Tgis_Majitel>() : nullptr) numbers.push_back(o->Cislo);
    box->SetItems(numbers);
    if (box->Caption() != text) box->SetCaption(text);
  }
  newArea_ = k == nullptr;

  f->SetCaption((newArea_ ? NewObjectText : OldObjectText) + Comment);
  const std::string hectares = HectaresText(AreaOf(area));
  SetText("l_Area", hectares);
  SetText("l_SumArea", hectares);
  SetText("l_AreaCount", "1");
  IControl* areaOnly = Ctl("cb_AreaOnly");
  areaOnly->SetVisible(false);
  if (k) {
    const std::vector<TAreaElement*> parts = AreasOf(k->GetGeometry());
    // The choice between one area and the whole object makes sense only with several parts. For
    // parts of 10000 and 25000 square metres the count shows 2 and the total 3.5 ha, while
    // "l_Area" keeps the input area alone.
    if (k->GetGeometry() && k->GetGeometry()->Is<TMultiAreaElement>() && parts.size() > 1) {
      areaOnly->SetVisible(true);
      SetText("l_AreaCount", IntToStr(static_cast<int64_t>(parts.size())));
      double sum = 0;
      for (TAreaElement* a : parts) sum += AreaOf(a);
      SetText("l_SumArea", HectaresText(sum));
    }
    // Made current so that the model agrees with the fields and TerritoryChosen can recognise this
    // territory.
    if (model) model->SetActualKatastr(k);
    ShowTerritory(k);
  }
  // Ticked by default when offered, so an OK then affects the single area. When hidden it is
  // unticked, which sends File down its whole-object branch.
  areaOnly->SetChecked(areaOnly->Visible());
  Ctl("PanelAreaOnly")->SetVisible(areaOnly->Visible());
  // Panel visibility has just changed, so the panels are stacked anew before the form runs.
  Relayout();

  TFenraDialog::DoIt();
  if (Result != kResultOK) return;
  try {
    File(area, k);
  } catch (...) {
    // The base dialog has already set OK; it is withdrawn before rethrowing so that a caller
    // catching the error does not take the area as filed.
    Result = kResultStorno;
    throw;
  }
}

// Picks the target territory t by number, moves geometry there, then writes the attributes. Say k
// is 5 and the user enters 8. With "cb_AreaOnly" ticked, the area alone goes to 8, which is
// created if absent. Unticked, an existing 8 takes over the whole geometry of 5; if there is no 8,
// k itself becomes 8. A new area, with k null, goes to the territory found or created.
void TKUPDialog::File(TAreaElement* area, Tgis_Katastr* k) {
  // Every input is checked before anything is written.
  const int32_t number = CheckedNumber(Text("ed_KU"), "Katastr");
  const int32_t second = CheckedNumber(Text("ed_Cislo_"), "Jiný kód katastru");
  const int32_t orp = CheckedNumber(Text("ed_ORP"), "ORP");
  auto* m = ElementByHandle(model_) ? ElementByHandle(model_)->As<Tgis_ParcelModel>() : nullptr;
  if (!m) throw EConvertError("Není katastrální model, do kterého by se plocha zařadila.");
  const std::string owner = TrimSpaces(Text("ed_Vlastnik"));
  auto* owners = ElementByHandle(owners_) ? ElementByHandle(owners_)->As<Tgis_Majitele>() : nullptr;

  Tgis_Katastr* t = nullptr;
  if (!k) {
    t = m->FindOrCreateKatastr(number);
    t->SetNextGeometry(area);
  } else if (Ctl("cb_AreaOnly")->Checked()) {
    t = m->FindOrCreateKatastr(number);
    // With the number unchanged t is k: the area stays where it is and the steps below just update
    // the attributes.
    if (t != k) {
      TGeometry* g = k->GetGeometry();
      // Taken in first, so that the area is never without a holder.
      t->SetNextGeometry(area);
      // The area is either k's whole geometry, and is removed from k itself, or a part of a
      // composite, and is removed from that.
      if (g == area) {
        k->SetElementToRemove(area);
      } else if (g) {
        g->SetElementToRemove(area);
        // A composite left without areas is detached from k; otherwise its bounds still cover the
        // area taken out and must be recomputed.
        if (AreasOf(g).empty()) k->SetGeometry(nullptr);
        else g->RecalculateBounds();
      }
    }
  } else {
    // A plain find, unlike the branches above: when the whole object gets an unused number,
    // renumbering k is enough and no second territory is needed.
    t = m->FindKatastr(number);
    // No territory of that number: this one is renumbered below.
    if (!t) t = k;
    if (t != k) {
      if (TGeometry* g = k->GetGeometry()) {
        // The target takes the geometry before k lets go of it, so it is not left without a holder
        // in between.
        t->SetNextGeometry(g);
        k->SetGeometry(nullptr);
      }
    }
  }
  m->SetActualKatastr(t);

  // The output becomes the territory that now holds the area, which may differ from the one DoIt
  // was given.
  SetOutput(t);
  // From here the form's values overwrite t, even when t is another existing territory the area
  // was moved into. SetCislo changes the number only in the renumbering case.
  t->SetCislo(number);
  t->KU_KOD_ = second;
  t->Nazev = Text("ed_Nazev");
  t->ORP = orp;
  t->ORP_Nazev = Text("ed_ORP_Nazev");
  t->Kraj = Text("ed_Kraj");
  t->Kraj_Nazev = Text("ed_Kraj_Nazev");
  // An empty or "0" owner leaves the territory's present owner as it is; another number is looked
  // up and, if unknown, created.
  if (!owner.empty() && owner != "0" && owners) t->SetMajitel(owners->FindOrCreateMajitel(owner));
  t->Barva = Color;
  t->Znacka = 1;
}

void RegisterKUPDialogModule() { RegisterElementClass(TKUPDialog::StaticClass()); }

}  // namespace sulka
