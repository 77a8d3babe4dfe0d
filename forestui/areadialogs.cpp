#include "forestui/areadialogs.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/commands/commandline.h"
#include "core/elements/attributes.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "forestmodel/features.h"
#include "forestmodel/forestunits.h"
#include "forestui/formfocus.h"
#include "forestui/lhcpdialog.h"
#include "geometry/geometryclasses.h"
#include "ui/widgets.h"

namespace sulka {

SULKA_DEFINE_CLASS(TTypPDialog, "T_TypPDialog") {
  using C = TTypPDialog;
  b.Object<TElement, &C::GetBigFrame, &C::SetBigFrame>("BigFrame");
  b.Object<TElement, &C::GetFrame, &C::SetFrame>("Frame");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.String<&C::NewObjectText, &C::NewObjectText>("NewObjectText");
  b.String<&C::OldObjectText, &C::OldObjectText>("OldObjectText");
}

SULKA_DEFINE_CLASS(TRevPDialog, "t_RevPDialog") {
  using C = TRevPDialog;
  b.String<&C::Comment, &C::Comment>("Comment");
  b.String<&C::NewObjectText, &C::NewObjectText>("NewObjectText");
  b.String<&C::OldObjectText, &C::OldObjectText>("OldObjectText");
  b.Integer<&C::Color, &C::Color>("Color");
  b.String<&C::LayerName, &C::LayerName>("LayerName");
}

SULKA_DEFINE_CLASS(TVodPDialog, "t_VodPDialog") {
  using C = TVodPDialog;
  b.Object<TElement, &C::GetBigFrame, &C::SetBigFrame>("BigFrame");
  b.Object<TElement, &C::GetFrame, &C::SetFrame>("Frame");
  b.Integer<&C::Group, &C::Group>("Group");
  b.Integer<&C::Color, &C::Color>("Color");
  b.Integer<&C::Symbol, &C::Symbol>("Symbol");
  b.String<&C::DynamicProp, &C::DynamicProp>("DynamicProp");
  b.String<&C::Comment, &C::Comment>("Comment");
  b.String<&C::NewObjectText, &C::NewObjectText>("NewObjectText");
  b.String<&C::OldObjectText, &C::OldObjectText>("OldObjectText");
}

namespace {

// "0.####": up to four decimals, no trailing zeros.
std::string AreaText(double v) {
  if (std::isnan(v)) v = 0;
  std::string s = FloatToStrWidth(0, 4, std::fabs(v));
  if (s.find(DecimalSeparator()) == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == DecimalSeparator()) s.pop_back();
  return s;
}

// The face of the small area forms. They are laid out for a narrow 8-point
// face; the faces a Linux desktop offers for it are wider, so the forms take
// a point less to keep their texts whole.
TControlFont SmallFace(IForm* f) {
  TControlFont face = f->Font();
  face.Size = 7;
  face.Height = -9;
  return face;
}

struct FormMaker {
  IForm* form;
  TControlFont face;

  IControl* Make(ControlKind kind, std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w,
                 int32_t h) {
    IControl* c = CreateControlAt(kind, name, parent ? parent : form, l, t, w, h);
    if (c) c->SetFont(face);
    return c;
  }
  // Labels wrap their text at their width: a fixed caption gets room for
  // its letters.
  IControl* Label(std::string_view name, int32_t l, int32_t t, std::string_view caption, int32_t width = 0) {
    if (width == 0) width = static_cast<int32_t>(Utf8Length(caption)) * 6 + 4;
    IControl* c = Make(ControlKind::Label, name, nullptr, l, t, width, 13);
    if (c) c->SetCaption(caption);
    return c;
  }
  IControl* Edit(std::string_view name, int32_t l, int32_t t, int32_t w, int32_t order) {
    IControl* c = Make(ControlKind::Edit, name, nullptr, l, t, w, 21);
    if (c) c->SetTabOrder(order);
    return c;
  }
  // The bottom panel of the base form, re-laid, with the delete button.
  void Buttons(int32_t top, int32_t width, int32_t height, int32_t okLeft, int32_t okWidth, int32_t stornoLeft,
               int32_t stornoWidth, int32_t delLeft, int32_t delWidth, int32_t delHeight, std::string_view delCaption) {
    for (const char* name : {"Panel1", "b_OK", "b_Storno"})
      if (IControl* c = form->FindControl(name)) c->SetFont(face);
    IControl* p1 = form->FindControl("Panel1");
    if (!p1) return;
    p1->SetBounds(0, top, width, height);
    const int32_t buttonTop = (height - 28) / 2;
    if (IControl* ok = p1->FindControl("b_OK")) ok->SetBounds(okLeft, buttonTop, okWidth, 28);
    if (IControl* st = p1->FindControl("b_Storno")) st->SetBounds(stornoLeft, buttonTop, stornoWidth, 28);
    if (IControl* del = Make(ControlKind::Button, "b_Delete", p1, delLeft, buttonTop, delWidth, delHeight)) {
      del->SetCaption(delCaption);
      del->SetModalResult(kResultDeleteArea);
      del->SetTabOrder(2);
    }
  }
};

IControl* Ctl(TFenraDialog* d, std::string_view name) {
  IControl* c = d->FindFormControl(name);
  // Every control the dialogs name is made with the form; a missing one is
  // a fault of the form, not of the user's data.
  if (!c) throw Exception("Dialog plochy: chybí prvek formuláře " + std::string(name));
  return c;
}

std::string Text(TFenraDialog* d, std::string_view name) { return Ctl(d, name)->Caption(); }

void SetText(TFenraDialog* d, std::string_view name, std::string_view text) {
  IControl* c = Ctl(d, name);
  if (c->Caption() != text) c->SetCaption(text);
}

// One attribute the filing writes: its name, the text, and the field the
// user typed it in (named in a refusal).
struct AttributeWrite {
  const char* name;
  std::string text;
  const char* field;
};

// Checks that every text suits the attribute it goes to on a feature of the
// class: numbers for numeric properties (empty reads as 0), anything for
// texts and for attributes the record keeps. Raises EConvertError naming
// the first field that does not.
void CheckWrites(const ElementClass& cls, const std::vector<AttributeWrite>& writes) {
  for (const AttributeWrite& w : writes) {
    const PropInfo* p = cls.FindProp(w.name);
    if (!p || !p->CanWrite()) continue;
    const std::string t = TrimSpaces(w.text);
    if (t.empty()) continue;
    int32_t v = 0;
    if (p->Kind == tkInteger && !TryStrToInt(t, v))
      throw EConvertError(std::string("Pole \"") + w.field + "\": '" + w.text + "' není platné celé číslo.");
    if (p->Kind == tkFloat && !IsFloatStr(t))
      throw EConvertError(std::string("Pole \"") + w.field + "\": '" + w.text + "' není platné číslo.");
  }
}

// Writes what CheckWrites passed, through the feature's access by name:
// numbers without the blanks around them.
void Write(TElement* feature, const std::vector<AttributeWrite>& writes) {
  for (const AttributeWrite& w : writes) {
    const PropInfo* p = feature->ClassType().FindProp(w.name);
    const bool number = p && (p->Kind == tkInteger || p->Kind == tkFloat);
    feature->SetPropertyText(w.name, number ? TrimSpaces(w.text) : w.text);
  }
}

// The run ends as Storno before a refusal leaves the dialog.
template <class F> void FileOrRefuse(TFenraDialog* d, F&& file) {
  try {
    file();
  } catch (...) {
    d->Result = kResultStorno;
    throw;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// TTypPDialog

TElement* TTypPDialog::GetBigFrame() const { return ElementByHandle(bigFrame_); }
void TTypPDialog::SetBigFrame(TElement* e) { bigFrame_ = e ? HandleOf(e) : 0; }
TElement* TTypPDialog::GetFrame() const { return ElementByHandle(frame_); }
void TTypPDialog::SetFrame(TElement* e) { frame_ = e ? HandleOf(e) : 0; }

void TTypPDialog::CreateForm() {
  IForm* f = NewDialogForm("TypPDialog_Form", "Typologická plocha", 229, 215, 497, 229);
  FormMaker m{f, SmallFace(f)};
  m.Label("Label6", 8, 1, "Plocha:");
  m.Label("l_Area", 63, 1, "0", 95);
  m.Label("Label7", 160, 1, "m");
  if (IControl* two = m.Label("Label8", 170, -1, "2")) {
    TControlFont font = two->Font();
    font.Size = 5;
    font.Height = -7;
    two->SetFont(font);
  }
  m.Label("Label5", 1, 24, "Výměra :");
  m.Edit("ed_Vymera", 52, 24, 65, 1);
  m.Label("Label2", 39, 48, "SLT :");
  if (IControl* slt = m.Edit("ed_SLT", 72, 48, 45, 2)) slt->SetEnabled(false);
  m.Label("Label1", 133, 49, "LT :");
  m.Edit("ed_LT", 160, 49, 46, 3);
  m.Label("Label3", 45, 72, "PLO :");
  m.Edit("ed_LO", 80, 72, 38, 4);
  m.Label("Label9", 129, 72, "TVL:");
  m.Edit("ed_TVL", 160, 72, 31, 6);
  m.Label("Label4", 22, 96, "PLO část :");
  m.Edit("ed_LOcast", 80, 96, 38, 5);
  m.Label("Label10", 121, 97, "Údržba:");
  m.Edit("ed_Udrzba", 160, 97, 65, 7);
  m.Label("l_Zmena", 4, 112, "Změna:", 120);
  if (IControl* memo = m.Make(ControlKind::Memo, "ed_Zmena", nullptr, 4, 126, 220, 49)) {
    memo->SetTabOrder(8);
    // The note is one line: Enter does not break it.
    FormFocus().OnEnterKey(memo, [] { return true; });
  }
  m.Buttons(179, 229, 36, 2, 75, 77, 75, 152, 75, 28, "Zrušit plochu");

  if (IControl* c = f->FindControl("ed_LT")) c->OnChange = [this] { LTChanged(); };
  if (IControl* c = f->FindControl("ed_Zmena")) c->OnChange = [this] { ZmenaChanged(); };
  SetForm(f);
}

void TTypPDialog::LTChanged() { SetText(this, "ed_SLT", Utf8Substr(Text(this, "ed_LT"), 0, 2)); }

void TTypPDialog::ZmenaChanged() {
  if (zmenaGuard_) return;
  zmenaGuard_ = true;
  try {
    IControl* memo = Ctl(this, "ed_Zmena");
    std::string text = memo->Caption();
    if (text.find_first_of("\r\n") != std::string::npos) {
      std::string joined;
      for (char c : text)
        if (c != '\r' && c != '\n') joined += c;
      memo->SetCaption(joined);
      text = joined;
    }
    Ctl(this, "l_Zmena")->SetCaption("Změna [" + IntToStr(static_cast<int64_t>(Utf8Length(text))) + "]");
  } catch (...) {
    zmenaGuard_ = false;
    throw;
  }
  zmenaGuard_ = false;
}

void TTypPDialog::DoIt() {
  // A run that shows nothing must not leave an older result behind.
  Result = kResultStorno;
  TElement* in = GetInput();
  if (!in || !GetForm()) return;
  auto* area = in->As<TAreaElement>();
  if (!area) throw EInvalidCast("TypPDialog: vstupem musí být plocha");
  TElement* out = GetOutput();
  auto* feature = out ? out->As<TGeometryElement>() : nullptr;
  ElementRef<TAreaElement> areaRef(area);
  ElementRef<TGeometryElement> featureRef(feature);

  SetText(this, "l_Area", AreaText(area->GetArea()));
  IForm* f = GetForm();
  if (feature) {
    f->SetCaption(OldObjectText + Comment);
    for (auto [name, edit] : {std::pair{"Vymera", "ed_Vymera"}, std::pair{"SLT", "ed_SLT"}, std::pair{"LT", "ed_LT"},
                              std::pair{"TVL", "ed_TVL"}, std::pair{"LES_OBL", "ed_LO"},
                              std::pair{"LO_CAST", "ed_LOcast"}, std::pair{"Udrzba", "ed_Udrzba"},
                              std::pair{"Zmena", "ed_Zmena"}})
      SetText(this, edit, feature->GetPropertyText(name));
  } else {
    f->SetCaption(NewObjectText + Comment);
    SetText(this, "ed_TVL", "  -");
  }
  Ctl(this, "b_Delete")->SetEnabled(feature != nullptr);
  // What the edits' change events would have done had the texts changed.
  LTChanged();
  ZmenaChanged();

  const int32_t self = HandleOf(this);
  TFenraDialog::DoIt();
  // The modal loop runs other messages; one of them may have freed us or
  // the area.
  if (ElementByHandle(self) != this || Result != kResultOK) return;
  if (!areaRef) {
    Result = kResultStorno;
    return;
  }
  FileOrRefuse(this, [&] { File(areaRef.get(), featureRef.get()); });
}

void TTypPDialog::File(TGeometry* area, TGeometryElement* feature) {
  const std::vector<AttributeWrite> writes{
      {"Vymera", Text(this, "ed_Vymera"), "Výměra"}, {"LT", Text(this, "ed_LT"), "LT"},
      {"SLT", Text(this, "ed_SLT"), "SLT"},          {"LES_OBL", Text(this, "ed_LO"), "PLO"},
      {"LO_CAST", Text(this, "ed_LOcast"), "PLO část"}, {"Udrzba", Text(this, "ed_Udrzba"), "Údržba"},
      {"Zmena", Text(this, "ed_Zmena"), "Změna"},    {"TVL", Text(this, "ed_TVL"), "TVL"},
      {"Barva", "9", "Barva"},                       {"ZNACKA", "1", "Značka"}};
  CheckWrites(feature ? feature->ClassType() : Tgis_LT::StaticClass(), writes);
  if (!feature) {
    auto* made = new Tgis_LT();
    made->SetGeometry(area);
    feature = made;
  }
  SetOutput(feature);
  Write(feature, writes);
}

// ---------------------------------------------------------------------------
// TRevPDialog

void TRevPDialog::CreateForm() {
  IForm* f = NewDialogForm("RevPDialog_Form", "Revír", 187, 122, 662, 240);
  FormMaker m{f, SmallFace(f)};
  m.Label("Label1", 8, 8, "číslo:");
  // The number is typed as text and checked on OK (0 to 1000).
  if (IControl* n = m.Edit("ed_Cislo", 38, 5, 59, 1)) n->SetCaption("0");
  m.Label("Label2", 8, 33, "název:");
  m.Edit("ed_Nazev", 6, 48, 175, 2);
  m.Buttons(79, 187, 43, 3, 52, 55, 52, 110, 74, 27, "Zrušit plochu");
  SetForm(f);
}

TEntity* TRevPDialog::Container() const {
  TElement* e = ElementByHandle(container_);
  return e ? e->AsEntity() : nullptr;
}

void TRevPDialog::FindContainer() {
  if (TrimSpaces(LayerName).empty()) return;
  // An ordinary interpreter: a faulty line reaches the user as any script
  // error does, instead of passing for a line that found nothing.
  OwnedUnlessFreed<TCommandLine> line(new TCommandLine());
  line->Line = LayerName;
  line->DoIt();
  const std::string result = line.get() ? line->GetResultText() : std::string();
  TElement* found = ElementByHandle(StrToIntDef(TrimSpaces(result), 0));
  // Anything but a container leaves the one found before.
  if (TEntity* e = found ? found->AsEntity() : nullptr) container_ = HandleOf(e);
}

namespace {

// The first district of the container, in child order, with the number;
// only looks, never creates.
Tgis_LS* FindDistrict(TEntity* container, int32_t number) {
  if (!container) return nullptr;
  for (TElement* e : container->Children())
    if (auto* ls = e ? e->As<Tgis_LS>() : nullptr; ls && ls->GetCislo() == number) return ls;
  return nullptr;
}

// The areas of a geometry: the parts of a multi-area, else the geometry.
std::vector<TGeometry*> PartsOf(TGeometry* g) {
  std::vector<TGeometry*> out;
  if (!g) return out;
  if (g->Is<TMultiAreaElement>()) {
    for (TElement* p : g->Children())
      if (auto* part = p ? p->As<TGeometry>() : nullptr) out.push_back(part);
  } else {
    out.push_back(g);
  }
  return out;
}

}  // namespace

void TRevPDialog::DoIt() {
  Result = kResultStorno;
  IForm* f = GetForm();
  if (!f) return;
  TElement* out = GetOutput();
  auto* district = out ? out->As<Tgis_LS>() : nullptr;
  ElementRef<TElement> inputRef(GetInput());
  ElementRef<Tgis_LS> districtRef(district);

  Ctl(this, "b_Delete")->SetEnabled(district != nullptr);
  if (district) {
    f->SetCaption(OldObjectText + Comment);
    SetText(this, "ed_Nazev", district->Nazev);
    SetText(this, "ed_Cislo", IntToStr(district->GetCislo()));
  } else {
    f->SetCaption(NewObjectText + Comment);
  }

  const int32_t self = HandleOf(this);
  TFenraDialog::DoIt();
  if (ElementByHandle(self) != this || Result != kResultOK) return;
  if (district && !districtRef) {
    // The district went while the dialog was open: nothing to file into.
    Result = kResultStorno;
    return;
  }
  FileOrRefuse(this, [&] { File(inputRef.get(), districtRef.get()); });
}

void TRevPDialog::File(TElement* input, TElement* feature) {
  // Every input is checked before anything is written.
  const std::string numberText = TrimSpaces(Text(this, "ed_Cislo"));
  int32_t number = 0;
  if (!TryStrToInt(numberText, number) || number < 0 || number > 1000)
    throw EConvertError("Pole \"číslo\": '" + Text(this, "ed_Cislo") + "' není celé číslo od 0 do 1000.");
  const std::string name = Text(this, "ed_Nazev");

  FindContainer();
  TEntity* container = Container();
  auto* district = feature ? feature->As<Tgis_LS>() : nullptr;
  auto* geometry = input ? input->As<TGeometry>() : nullptr;

  if (!district) {
    Tgis_LS* found = FindDistrict(container, number);
    if (!found) {
      // Made here, stored by the editor.
      found = new Tgis_LS();
      found->SetCislo(number);
      found->Nazev = name;
      found->Barva = Color;
      found->Znacka = 1;
    }
    if (geometry) found->SetNextGeometry(geometry);
    SetOutput(found);
    return;
  }
  if (number == district->GetCislo()) {
    district->Nazev = name;
    SetOutput(district);
    return;
  }
  Tgis_LS* other = FindDistrict(container, number);
  if (!other || other == district) {
    district->SetCislo(number);
    district->Nazev = name;
    SetOutput(district);
    return;
  }
  // Renumbered to another district's number: it joins that one and goes.
  for (TGeometry* part : PartsOf(district->GetGeometry())) other->SetNextGeometry(part);
  district->SetGeometry(nullptr);
  other->Nazev = name;
  SetOutput(other);
  if (container && container->IndexOf(district) >= 0) container->SetElementToRemove(district);
  district->Free();
}

// ---------------------------------------------------------------------------
// TVodPDialog

TElement* TVodPDialog::GetBigFrame() const { return ElementByHandle(bigFrame_); }
void TVodPDialog::SetBigFrame(TElement* e) { bigFrame_ = e ? HandleOf(e) : 0; }
TElement* TVodPDialog::GetFrame() const { return ElementByHandle(frame_); }
void TVodPDialog::SetFrame(TElement* e) { frame_ = e ? HandleOf(e) : 0; }

void TVodPDialog::CreateForm() {
  IForm* f = NewDialogForm("VODPDialog_Form", "Vodní plocha", 238, 99, 686, 195);
  FormMaker m{f, SmallFace(f)};
  m.Label("Label1", 4, 12, "REKA_NADRZ:");
  m.Label("Label2", 133, 12, "Plocha:");
  m.Label("l_Area", 182, 12, "0", 54);
  m.Edit("ed_Name", 28, 32, 205, 1);
  m.Buttons(59, 238, 40, 4, 75, 82, 75, 159, 75, 28, "&Zrušit plochu");
  SetForm(f);
}

void TVodPDialog::DoIt() {
  // A run that shows nothing must not leave an older result behind: the
  // editor deletes the area on a 3.
  Result = kResultStorno;
  TElement* in = GetInput();
  IForm* f = GetForm();
  if (!in || !f) return;
  auto* area = in->As<TAreaElement>();
  if (!area) throw EInvalidCast("VodPDialog: vstupem musí být plocha");
  TElement* out = GetOutput();
  auto* feature = out ? out->As<TGeometryElement>() : nullptr;

  SetText(this, "l_Area", AreaText(area->GetArea() / 10000));
  TMavelAreaElement* water = nullptr;
  if (feature) {
    f->SetCaption(OldObjectText + Comment);
    water = feature->As<TMavelAreaElement>();
    // Not a water area of the block format: left alone.
    if (!water) return;
    TDynamicProperties* record = water->GetProperties();
    SetText(this, "ed_Name", record && !DynamicProp.empty() ? record->GetPropertyText(DynamicProp) : "");
    Ctl(this, "b_Delete")->SetEnabled(true);
  } else {
    Ctl(this, "b_Delete")->SetEnabled(false);
    f->SetCaption(NewObjectText + Comment);
  }
  ElementRef<TAreaElement> areaRef(area);
  ElementRef<TMavelAreaElement> waterRef(water);

  const int32_t self = HandleOf(this);
  TFenraDialog::DoIt();
  if (ElementByHandle(self) != this || Result != kResultOK) return;
  if (!areaRef || (water && !waterRef)) {
    Result = kResultStorno;
    return;
  }
  water = waterRef.get();
  if (!water) {
    water = new TMavelAreaElement();
    water->SetGeometry(areaRef.get());
    water->Druh = static_cast<int16_t>(Group);
    water->Barva = static_cast<int16_t>(Color);
    water->Znacka = static_cast<int16_t>(Symbol);
  }
  if (water->HasNoProperties()) water->SetProperties(new TDynamicProperties());
  SetOutput(water);
  // The name goes to the record it is read from: a block area's own access
  // by name would send an attribute its record lacks to the source table,
  // which a new area does not have.
  if (!DynamicProp.empty()) water->GetProperties()->SetPropertyText(DynamicProp, Text(this, "ed_Name"));
}

void RegisterAreaDialogsModule() {
  RegisterElementClass(TTypPDialog::StaticClass());
  RegisterElementClass(TRevPDialog::StaticClass());
  RegisterElementClass(TVodPDialog::StaticClass());
}

}  // namespace sulka
