/*
 * Builds and drives a small two-page search window for forest units and for land parcels, opened
 * and closed by a toggle button in the tool's frame. Choosing an item in one combo box fills the
 * boxes of the level below from the model; the find buttons look up what the boxes name, then zoom
 * the map window and highlight the result. While the window is open, mouse moves over the map go
 * through a selector and show what lies under the pointer in the labels. The window, the frame and
 * the tool reach one another and the models through handles looked up at each use, so one that has
 * gone reads as nil. PAR, set by the active page, decides which model the mouse search uses.
 */
#include "forestui/finder.h"

#include <iterator>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "forestmodel/forestunits.h"
#include "forestmodel/parcels.h"
#include "forestmodel/selectors.h"
#include "geometry/projection.h"
#include "platform/ui.h"
#include "render/drawing/device.h"
#include "shell/graphicform.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

// The arrays of boxes, captions, labels and properties run in parallel, one entry per level from
// LHC down to Skupina. Build, ShowForestUnit and FindForestUnit index them with the same number,
// so a change of order in one must be made in the others.
constexpr const char* kForestBoxes[] = {"ed_LHC", "ed_LS", "ed_Oddeleni", "ed_Dilec", "ed_Porost", "ed_Skupina"};
constexpr const char* kForestCaptions[] = {"LHC", "LS", "Oddělení", "Dílec", "Porost", "Skupina"};
constexpr const char* kForestLabels[] = {"l_LHC", "l_LS", "l_Oddeleni", "l_Dilec", "l_Porost", "l_Skupina"};
// The unit's properties the labels show, in the labels' order.
constexpr const char* kForestProperties[] = {"LHC", "LS", "Oddeleni", "Dilec", "Porost", "Skupina"};
// Left edge and width of each column of the "LHC" page.
constexpr int32_t kColumnLeft[] = {3, 53, 91, 139, 183, 229};
// Each width ends 2 pixels before the next left edge: 3 + 48 = 51 and the next column starts at
// 53, 53 + 36 = 89 and the next starts at 91. The last column ends at 229 + 46 = 275.
constexpr int32_t kColumnWidth[] = {48, 36, 46, 42, 44, 46};
// In the order of ShowParcelTexts' arguments: area, group, parcel.
constexpr const char* kParcelLabels[] = {"l_KU", "l_SKP", "l_PAR"};
// Indexed by page number together with kSheets; SetActivePage checks the tab and shows the sheet
// at the same index.
constexpr const char* kTabs[] = {"tab_LHC", "tab_Parcely"};
constexpr const char* kSheets[] = {"TabSheet1", "TabSheet2"};
constexpr int32_t kClientHeight = 150;
constexpr int32_t kTabHeight = 22;
// Rounds of pending messages the zoom's redraw takes to be drawn.
constexpr int kFinderDrawingRounds = 4;

// Nil both when no element has the handle any more and when the element is of another class, so a
// caller needs one test for the two cases.
template <class T>
T* FinderByHandle(int32_t handle) {
  TElement* e = ElementByHandle(handle);
  return e ? e->As<T>() : nullptr;
}

// The names of the children of a container, in order.
std::vector<std::string> NamesOf(TElement* container) {
  // Nil container, a container that is no entity, and an empty one all give an empty list, which
  // lets callers pass the result of a failed lookup straight on. Nil children are skipped.
  std::vector<std::string> out;
  TEntity* list = container ? container->AsEntity() : nullptr;
  if (!list) return out;
  for (TElement* e : list->Children())
    if (e) out.push_back(e->GetName());
  return out;
}

std::vector<std::string> ItemNames(Tgis_ItemsForestUnit* unit) { return NamesOf(unit ? unit->GetItems() : nullptr); }

// A box's number as the list handlers read it: anything else is the
// conversion error the application reports.
int32_t NumberOf(const std::string& text) { return StrToInt(TrimSpaces(text)); }

// A box's number as the find buttons read it: the default for anything else.
int32_t NumberOr(const std::string& text, int32_t def) {
  // Spaces around the number are allowed: " 12 " gives 12, while an empty box or "12a" gives def.
  // The callers pass -1 or 0 and leave it to the model's lookup to find nothing.
  int32_t v = 0;
  return TryStrToInt(TrimSpaces(text), v) ? v : def;
}

}  // namespace

// ---------------------------------------------------------------------------
// TLHCFinder_Frame

TLHCFinder_Frame::TLHCFinder_Frame(TLHCFinderFrame* tool) : tool_(tool ? HandleOf(tool) : 0) {
  IControl* f = WidgetFactory().CreateControl(ControlKind::Frame, tool ? tool->GetName() : "", nullptr);
  frame_ = f;
  if (!f) return;
  f->SetBounds(0, 0, kWidth, kHeight);
  f->SetTool(tool);
  IControl* b = CreateControlAt(ControlKind::ToolButton, "But", f, 0, 0, kWidth, kHeight);
  if (!b) return;
  b->SetCaption("Hledání");
  b->SetHint("Hledání lesních jednotek a parcel");
  // The click handler keeps the tool's handle and not a pointer, so a click that comes after the
  // tool has gone finds nil and does nothing.
  const int32_t h = tool_;
  b->OnClick = [h] {
    if (auto* t = FinderByHandle<TLHCFinderFrame>(h); t && t->FinderFrame()) t->FinderFrame()->ButClick();
  };
}

IControl* TLHCFinder_Frame::But() const {
  IControl* f = frame_.get();
  return f ? f->FindControl("But") : nullptr;
}

void TLHCFinder_Frame::ButClick() {
  auto* tool = FinderByHandle<TLHCFinderFrame>(tool_);
  if (!tool) return;
  // A toggle button: the finder follows the state the click gives it,
  // whether or not the window system has turned the button over yet.
  tool->SetActive(!tool->GetActive());
}

// ---------------------------------------------------------------------------
// TLHCFinder_Form

TLHCFinder_Form::TLHCFinder_Form(TLHCFinderFrame* tool) : tool_(tool ? HandleOf(tool) : 0) { Build(); }

// OnClose is taken off before the window is destroyed, because the handler holds this and must not
// run while the object is going away.
TLHCFinder_Form::~TLHCFinder_Form() {
  if (IControl* f = form_.get()) {
    if (auto* form = dynamic_cast<IForm*>(f)) form->OnClose = nullptr;
    f->Destroy();
  }
}

IForm* TLHCFinder_Form::Form() const { return dynamic_cast<IForm*>(form_.get()); }

TLHCFinderFrame* TLHCFinder_Form::Tool() const { return FinderByHandle<TLHCFinderFrame>(tool_); }

void TLHCFinder_Form::Build() {
  IForm* f = WidgetFactory().CreateForm("LHCFinder_Form");
  form_ = f;
  if (!f) return;
  f->SetCaption("Hledání v lesním a parcelním modelu");
  f->SetBounds(0, 0, kWidth, kHeight);
  f->SetClientSize(kWidth, kClientHeight);
  f->SetStayOnTop(true);
  // Set for the whole time of building, so that changes made to the boxes here are not taken for
  // the user's choices; it is cleared just before the first page is activated.
  filling_ = true;

  // Laid out for a narrow 8-point face; the faces a Linux desktop offers
  // for it are wider, so the window takes a point less to keep the numbers
  // in its narrow boxes whole.
  TControlFont face = f->Font();
  // The two values describe the same face at 96 dots per inch: 7 * 96 / 72 is about 9.3, and the
  // minus sign marks a character height without the internal leading.
  face.Size = 7;
  face.Height = -9;
  f->SetFont(face);
  TControlFont bold = face;
  bold.Style = fsBold;
  auto make = [&](ControlKind kind, std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w,
                  int32_t h) {
    IControl* c = CreateControlAt(kind, name, parent, l, t, w, h);
    if (c) c->SetFont(face);
    return c;
  };
  auto label = [&](std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w, std::string_view caption,
                   bool isBold) {
    IControl* c = make(ControlKind::Label, name, parent, l, t, w, 15);
    if (!c) return c;
    c->SetCaption(caption);
    if (isBold) c->SetFont(bold);
    return c;
  };
  auto combo = [&](std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w, bool isBold) {
    IControl* c = make(ControlKind::ComboBox, name, parent, l, t, w, 21);
    if (c && isBold) c->SetFont(bold);
    return c;
  };
  auto button = [&](std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w, std::string_view caption) {
    IControl* c = make(ControlKind::Button, name, parent, l, t, w, 23);
    if (c) c->SetCaption(caption);
    return c;
  };

  IControl* pages = CreateControlAt(ControlKind::Panel, "PageControl1", f, 0, 0, kWidth, kClientHeight);
  if (pages) pages->SetAlign(TAlign::alClient);
  // The tabs at the bottom, as the page control has them.
  if (IControl* tabs = CreateControlAt(ControlKind::Panel, "Tabs", pages, 0, kClientHeight - kTabHeight, kWidth,
                                       kTabHeight)) {
    tabs->SetAlign(TAlign::alBottom);
    const char* captions[] = {"LHC", "Parcely"};
    for (int32_t page = 0; page < 2; ++page)
      if (IControl* t = make(ControlKind::RadioButton, kTabs[page], tabs, 4 + page * 70, 2, 66, 18)) {
        t->SetCaption(captions[page]);
        // This handler and the others set below hold this. They hang on the controls of the
        // window, which the destructor destroys with the form object.
        t->OnClick = [this, page] { SetActivePage(page); };
      }
  }
  IControl* sheets[2] = {};
  for (int32_t page = 0; page < 2; ++page) {
    // Both sheets take the same place above the tabs, 150 - 22 = 128 high, and SetActivePage shows
    // one and hides the other.
    sheets[page] = CreateControlAt(ControlKind::Panel, kSheets[page], pages, 0, 0, kWidth, kClientHeight - kTabHeight);
    if (sheets[page]) sheets[page]->SetAlign(TAlign::alClient);
  }

  // "LHC": the lists and buttons in the upper panel, what lies under the
  // mouse below it.
  if (IControl* sheet = sheets[kLHCPage]) {
    IControl* upper = CreateControlAt(ControlKind::Panel, "Panel_Porost", sheet, 0, 0, kWidth, 74);
    if (upper) upper->SetAlign(TAlign::alTop);
    for (int i = 0; i < 6; ++i) {
      label(std::string("Label") + std::to_string(i + 1), upper, kColumnLeft[i], 2, kColumnWidth[i], kForestCaptions[i],
            false);
      combo(kForestBoxes[i], upper, kColumnLeft[i], 17, kColumnWidth[i], i >= 2);
    }
    if (IControl* b = button("BitBtn1", upper, 4, 44, 80, "Najdi")) b->OnClick = [this] { BitBtn1Click(); };
    if (IControl* b = button("BitBtn3", upper, 88, 44, 80, "Zvýrazni")) b->OnClick = [this] { BitBtn3Click(); };
    if (IControl* cb = make(ControlKind::CheckBox, "cb_ZAK", upper, 176, 47, 98, 18)) {
      cb->SetCaption("podle ZAKu");
      cb->OnClick = [this] { cb_ZAKClick(); };
    }
    // These stay empty until the mouse moves over the map; ShowForestUnit then writes one property
    // into each, under the box of the same level.
    for (int i = 0; i < 6; ++i) label(kForestLabels[i], sheet, kColumnLeft[i], 80, kColumnWidth[i], "", true);
  }

  // "Parcely".
  if (IControl* sheet = sheets[kParcelPage]) {
    label("Label7", sheet, 4, 6, 88, "Katastr:", false);
    combo("ed_KU", sheet, 96, 2, 70, false);
    combo("ed_KUNazev", sheet, 170, 2, 104, false);
    label("Label8", sheet, 4, 30, 88, "Skupina parcel:", false);
    combo("ed_SkParc", sheet, 96, 26, 70, false);
    if (IControl* b = button("BitBtn2", sheet, 170, 25, 50, "Najdi")) b->OnClick = [this] { BitBtn2Click(); };
    if (IControl* b = button("BitBtn4", sheet, 222, 25, 52, "Zvýrazni")) b->OnClick = [this] { BitBtn4Click(); };
    label("Label9", sheet, 4, 54, 88, "Parcela:", false);
    combo("ed_Parcela", sheet, 96, 50, 70, false);
    label("Label10", sheet, 4, 78, 162, "Parcela v rámci skupiny:", false);
    combo("ed_ParcelaSK", sheet, 170, 74, 104, false);
    label(kParcelLabels[0], sheet, 4, 104, 88, "", true);
    label(kParcelLabels[1], sheet, 96, 104, 70, "", true);
    label(kParcelLabels[2], sheet, 170, 104, 104, "", true);
  }

  // Must come after the boxes are made, since OnChosen looks them up by name and quietly skips a
  // missing one. ed_Skupina and ed_Parcela get no handler: no box is filled from them, and the
  // find buttons read their text directly.
  OnChosen("ed_LHC", &TLHCFinder_Form::ed_LHCClick);
  OnChosen("ed_LS", &TLHCFinder_Form::ed_LSClick);
  OnChosen("ed_Oddeleni", &TLHCFinder_Form::ed_OddeleniClick);
  OnChosen("ed_Dilec", &TLHCFinder_Form::ed_DilecClick);
  OnChosen("ed_Porost", &TLHCFinder_Form::ed_PorostClick);
  OnChosen("ed_KU", &TLHCFinder_Form::ed_KUClick);
  OnChosen("ed_KUNazev", [](TLHCFinder_Form& form, bool) { form.ed_KUNazevClick(); });
  OnChosen("ed_SkParc", &TLHCFinder_Form::ed_SkParcClick);
  OnChosen("ed_ParcelaSK", [](TLHCFinder_Form& form, bool) { form.ed_ParcelaSKClick(); });

  // The user's close always goes ahead: the finder closes once the
  // window's event is over.
  f->OnClose = [this] { FormCloseQuery(); };
  filling_ = false;
  SetActivePage(kLHCPage);
}

// Wraps a handler so that it runs just for a choice from the list. Changes made by the code are
// stopped by filling_, and typing is stopped by comparing the text with the selected item: with
// "12" selected, an edit to "123" no longer matches and is ignored. The handler gets true, meaning
// that the user chose and the boxes below are to be emptied.
void TLHCFinder_Form::OnChosen(std::string_view name, std::function<void(TLHCFinder_Form&, bool)> handler) {
  IControl* c = form_ ? form_->FindControl(name) : nullptr;
  if (!c) return;
  ControlRef box(c);
  c->OnChange = [this, box, handler] {
    IControl* b = box.get();
    if (filling_ || !b) return;
    // An item chosen from the list shows as the edit text; what is typed
    // waits for the find buttons.
    const std::vector<std::string> items = b->Items();
    const int32_t index = b->ItemIndex();
    if (index < 0 || index >= static_cast<int32_t>(items.size()) || items[static_cast<size_t>(index)] != b->Caption())
      return;
    handler(*this, true);
  };
}

// Never returns nil: a missing control, or a window already gone, raises an exception. This is why
// Text, Items, SetText and SetItems use the result without a test.
IControl* TLHCFinder_Form::Ctl(std::string_view name) const {
  IControl* f = form_.get();
  IControl* c = f ? f->FindControl(name) : nullptr;
  if (!c) throw Exception("LHCFinder_Form: chybí prvek formuláře " + std::string(name));
  return c;
}

std::string TLHCFinder_Form::Text(std::string_view name) const { return Ctl(name)->Caption(); }

std::vector<std::string> TLHCFinder_Form::Items(std::string_view name) const { return Ctl(name)->Items(); }

void TLHCFinder_Form::SetText(std::string_view name, std::string_view text) {
  IControl* c = Ctl(name);
  // The labels are rewritten at every mouse move, so an unchanged text is left alone.
  if (c->Caption() == text) return;
  // The earlier state is put back rather than false, so a call made while filling_ is already set
  // does not switch the change handlers on too early for its caller.
  const bool was = filling_;
  filling_ = true;
  c->SetCaption(text);
  filling_ = was;
}

void TLHCFinder_Form::SetItems(std::string_view name, const std::vector<std::string>& items) {
  IControl* c = Ctl(name);
  const bool was = filling_;
  filling_ = true;
  // Replacing the list can change the edit text, so the text is remembered and put back even when
  // it is not among the new items. A handler that wants the box empty has to set the text too, as
  // Clear does.
  const std::string text = c->Caption();
  c->SetItems(items);
  if (c->Caption() != text) c->SetCaption(text);
  filling_ = was;
}

void TLHCFinder_Form::Clear(std::string_view name) {
  SetItems(name, {});
  SetText(name, "");
}

void TLHCFinder_Form::SetForestModel(Tgis_ForestModel* model) {
  // Just the handle is kept. ForestModel looks it up again at each use, so each event handler
  // starts by testing for a model that has gone since.
  forest_ = model ? HandleOf(model) : 0;
  SetItems("ed_LHC", NamesOf(model));
}

void TLHCFinder_Form::SetParcelModel(Tgis_ParcelModel* model) {
  parcels_ = model ? HandleOf(model) : 0;
  std::vector<std::string> numbers, names;
  if (model)
    for (TElement* e : model->Children())
      if (auto* area = e ? e->As<Tgis_Katastr>() : nullptr) {
        numbers.push_back(area->GetName());
        // A nameless area still gets an entry, because the two boxes are matched by index:
        // ed_KUChosen and ed_KUNazevClick copy the item index from one to the other, and a skipped
        // name would shift the later ones.
        names.push_back(area->Nazev.empty() ? "?" : area->Nazev);
      }
  SetItems("ed_KU", numbers);
  SetItems("ed_KUNazev", names);
}

Tgis_ForestModel* TLHCFinder_Form::ForestModel() const { return FinderByHandle<Tgis_ForestModel>(forest_); }
Tgis_ParcelModel* TLHCFinder_Form::ParcelModel() const { return FinderByHandle<Tgis_ParcelModel>(parcels_); }

void TLHCFinder_Form::SetActivePage(int32_t page) {
  // Any other page number is ignored and the present page stays. Otherwise the sheets and tabs are
  // brought into line first, then PageControl1Change passes the choice to the tool.
  if (page != kLHCPage && page != kParcelPage) return;
  page_ = page;
  if (IControl* f = form_.get())
    for (int32_t p = 0; p < 2; ++p) {
      if (IControl* sheet = f->FindControl(kSheets[p])) sheet->SetVisible(p == page);
      if (IControl* tab = f->FindControl(kTabs[p]); tab && tab->Checked() != (p == page)) tab->SetChecked(p == page);
    }
  PageControl1Change();
}

void TLHCFinder_Form::ShowForestUnit(Tgis_ForestUnit* unit) {
  for (int i = 0; i < 6; ++i) SetText(kForestLabels[i], unit ? unit->GetPropertyText(kForestProperties[i]) : "?");
}

void TLHCFinder_Form::ShowParcelTexts(const std::string& area, const std::string& group, const std::string& parcel) {
  SetText(kParcelLabels[0], area);
  SetText(kParcelLabels[1], group);
  SetText(kParcelLabels[2], parcel);
}

// --- events ---

void TLHCFinder_Form::FormCloseQuery() {
  // Posted and not called directly, because Close destroys this window and its close event is
  // still running. The tool is both receiver and sender, and OnHideFinder insists on that sender.
  if (TLHCFinderFrame* tool = Tool()) PostMessageTo(tool, MessageCode::HideForm, tool, nullptr);
}

void TLHCFinder_Form::PageControl1Change() {
  if (TLHCFinderFrame* tool = Tool()) tool->PAR = page_ != kLHCPage;
}

// Refills the lists of districts and compartments from the unit in the box. With sender true the
// user has chosen, and the texts of the lower levels are emptied as well; Open passes false, which
// keeps them, except for ed_Oddeleni, which is cleared in both cases. A text that is no number
// raises the conversion error.
void TLHCFinder_Form::ed_LHCClick(bool sender) {
  Tgis_ForestModel* m = ForestModel();
  if (!m) return;
  SetItems("ed_LS", {});
  Clear("ed_Oddeleni");
  Tgis_LHC* lhc = m->FindLHC(NumberOf(Text("ed_LHC")));
  if (lhc) {
    SetItems("ed_LS", ItemNames(lhc));
    // The compartments of every district: a compartment is found without
    // its district too.
    std::vector<std::string> compartments;
    // Names are gathered district by district and not merged, so a compartment number used in two
    // districts is listed twice.
    if (Tgis_ForestModelCollection* districts = lhc->GetItems())
      for (TElement* e : districts->Children())
        if (auto* ls = e ? e->As<Tgis_LS>() : nullptr)
          for (std::string& name : ItemNames(ls)) compartments.push_back(std::move(name));
    SetItems("ed_Oddeleni", compartments);
  }
  if (!sender) return;
  SetText("ed_LS", "");
  for (const char* name : {"ed_Dilec", "ed_Porost", "ed_Skupina"}) Clear(name);
}

void TLHCFinder_Form::ed_LSClick(bool sender) {
  Tgis_ForestModel* m = ForestModel();
  if (!m) return;
  // Emptied before the lookup, so a district that is not found leaves an empty list and not the
  // compartments of the previous one. The handlers for the other levels do the same.
  SetItems("ed_Oddeleni", {});
  Tgis_LS* ls = m->FindLS(NumberOf(Text("ed_LS")));
  if (ls) SetItems("ed_Oddeleni", ItemNames(ls));
  if (!sender) return;
  SetText("ed_Oddeleni", "");
  for (const char* name : {"ed_Dilec", "ed_Porost", "ed_Skupina"}) Clear(name);
}

void TLHCFinder_Form::ed_OddeleniClick(bool sender) {
  Tgis_ForestModel* m = ForestModel();
  if (!m) return;
  SetItems("ed_Dilec", {});
  // Without a district the compartment is looked for in every district.
  m->FindLS(NumberOr(Text("ed_LS"), -1));
  Tgis_Oddeleni* odd = m->FindOddeleni(NumberOf(Text("ed_Oddeleni")));
  if (odd) SetItems("ed_Dilec", ItemNames(odd));
  if (!sender) return;
  SetText("ed_Dilec", "");
  for (const char* name : {"ed_Porost", "ed_Skupina"}) Clear(name);
}

void TLHCFinder_Form::ed_DilecClick(bool sender) {
  Tgis_ForestModel* m = ForestModel();
  if (!m) return;
  SetItems("ed_Porost", {});
  // The lookup gets the name alone and no parent, so it relies on the units the earlier lookups
  // made current in the model.
  Tgis_Dilec* dilec = m->FindDilec(Text("ed_Dilec"));
  if (dilec) SetItems("ed_Porost", ItemNames(dilec));
  if (!sender) return;
  SetText("ed_Porost", "");
  Clear("ed_Skupina");
}

void TLHCFinder_Form::ed_PorostClick(bool) {
  Tgis_ForestModel* m = ForestModel();
  if (!m) return;
  SetItems("ed_Skupina", {});
  Tgis_Porost* porost = m->FindPorost(Text("ed_Porost"));
  // A unit not found gives an empty list here. The typed group text is emptied just when there are
  // groups to choose from.
  const std::vector<std::string> groups = ItemNames(porost);
  SetItems("ed_Skupina", groups);
  if (!groups.empty()) SetText("ed_Skupina", "");
}

// Uses the form's HighlightOnly setting, whereas BitBtn3Click always highlights without moving the
// view.
void TLHCFinder_Form::BitBtn1Click() { FindForestUnit(HighlightOnly); }

void TLHCFinder_Form::BitBtn3Click() { FindForestUnit(true); }

void TLHCFinder_Form::cb_ZAKClick() {
  if (TLHCFinderFrame* tool = Tool()) tool->SetFindByZAK(Ctl("cb_ZAK")->Checked());
}

// The lookups stand in a braced list, which the language evaluates from left to right, so they run
// from LHC down to Skupina. Moving them into function arguments would lose that order, and each
// lookup sets the current unit for the next.
void TLHCFinder_Form::FindForestUnit(bool highlightOnly) {
  Tgis_ForestModel* m = ForestModel();
  if (!m) return;
  // Finds only: the model's AutoCreate would make the units the boxes
  // name. Each level is looked up, so the cursor ends where the boxes say.
  const TElement* found[] = {m->FindLHC(NumberOr(Text("ed_LHC"), -1)),
                             m->FindLS(NumberOr(Text("ed_LS"), -1)),
                             m->FindOddeleni(NumberOr(Text("ed_Oddeleni"), -1)),
                             m->FindDilec(Text("ed_Dilec")),
                             m->FindPorost(Text("ed_Porost")),
                             m->FindSkupina(Text("ed_Skupina"))};
  // A unit typed that the model lacks is told, not replaced by the unit
  // above it: a view of the whole compartment would look like an answer.
  for (size_t level = 0; level < std::size(found); ++level) {
    // An empty box is no request and is passed over. A text such as "abc" in a number box goes to
    // the lookup as -1; if that finds nothing, the message shows the text as typed. The first
    // level that fails ends the search, before the map is touched.
    const std::string typed = TrimSpaces(Text(kForestBoxes[level]));
    if (typed.empty() || found[level]) continue;
    Report(std::string(kForestCaptions[level]) + " " + typed + " v lesním modelu neexistuje.", MsgKind::Information);
    return;
  }
  // The deepest current unit wins: with the boxes filled down to Oddeleni, the three levels below
  // it are nil and Oddeleni becomes the target. With nothing current the target is nil and
  // ShowOnMap does nothing.
  TElement* target = m->GetActualSkupina();
  if (!target) target = m->GetActualPorost();
  if (!target) target = m->GetActualDilec();
  if (!target) target = m->GetActualOddeleni();
  if (!target) target = m->GetActualLS();
  if (!target) target = m->GetActualLHC();
  ShowOnMap(target, target, highlightOnly);
}

void TLHCFinder_Form::ed_KUClick(bool sender) { ed_KUChosen(sender, false); }

void TLHCFinder_Form::ed_KUChosen(bool sender, bool fromName) {
  Tgis_ParcelModel* m = ParcelModel();
  if (!m) return;
  // When the number was chosen, the name box follows by index; when the choice came from the name
  // box, ed_KUNazevClick has already set the number. filling_ keeps the copied index from starting
  // the other box's handler.
  if (!fromName) {
    const bool was = filling_;
    filling_ = true;
    Ctl("ed_KUNazev")->SetItemIndex(Ctl("ed_KU")->ItemIndex());
    filling_ = was;
  }
  SetItems("ed_SkParc", {});
  SetItems("ed_Parcela", {});
  if (Tgis_Katastr* area = m->FindKatastr(NumberOr(Text("ed_KU"), 0))) {
    SetItems("ed_SkParc", NamesOf(area->GetSkupinyParcel()));
    SetItems("ed_Parcela", NamesOf(area->GetParcely()));
  }
  if (!sender) return;
  for (const char* name : {"ed_SkParc", "ed_Parcela", "ed_ParcelaSK"}) SetText(name, "");
}

void TLHCFinder_Form::ed_KUNazevClick() {
  const bool was = filling_;
  filling_ = true;
  // The number box has to be set first, since ed_KUChosen finds the area by its text. Choosing the
  // third name, index 2, selects the third number.
  Ctl("ed_KU")->SetItemIndex(Ctl("ed_KUNazev")->ItemIndex());
  filling_ = was;
  ed_KUChosen(false, true);
}

void TLHCFinder_Form::ed_SkParcClick(bool sender) {
  Tgis_ParcelModel* m = ParcelModel();
  if (!m) return;
  SetItems("ed_ParcelaSK", {});
  if (Tgis_SkupinaParcel* group = m->FindSkupinaParcel(NumberOr(Text("ed_SkParc"), -1))) {
    std::vector<std::string> names = NamesOf(group->GetParcely());
    // The group's list holds its whole parcels first, then the parcels that belong to it by a
    // part. A parcel with two parts in the group appears twice, and a part without a parcel is
    // left out.
    if (Tgis_ParCasti* parts = group->GetParCasti())
      for (TElement* e : parts->Children())
        if (auto* part = e ? e->As<Tgis_ParcelaCast>() : nullptr)
          if (Tgis_Parcela* p = part->GetParcela()) names.push_back(p->GetName());
    SetItems("ed_ParcelaSK", names);
  }
  if (sender) SetText("ed_ParcelaSK", "");
}

// FindParcel reads just ed_Parcela, so a parcel chosen within the group is copied there.
void TLHCFinder_Form::ed_ParcelaSKClick() { SetText("ed_Parcela", Text("ed_ParcelaSK")); }

void TLHCFinder_Form::BitBtn2Click() { FindParcel(HighlightOnly); }

void TLHCFinder_Form::BitBtn4Click() { FindParcel(true); }

void TLHCFinder_Form::FindParcel(bool highlightOnly) {
  Tgis_ParcelModel* m = ParcelModel();
  if (!m) return;
  // The results are not used: the calls matter for the current area and group they leave in the
  // model, from which the target is picked below.
  m->FindKatastr(NumberOr(Text("ed_KU"), 0));
  m->FindSkupinaParcel(NumberOr(Text("ed_SkParc"), -1));
  const std::string parcel = Text("ed_Parcela");
  if (!parcel.empty()) {
    // Starting values for the parser, which splits the text into the three numbers that
    // FindParcela takes.
    int32_t parcis = 0, parpod = 0, kuPuv = -1;
    ParseParcelNumber(parcel, parcis, parpod, kuPuv);
    m->FindParcela(parcis, parpod, kuPuv);
  } else {
    // The group kept as current would keep the parcel of an earlier find
    // current too, and that parcel would be the target.
    m->SetActualParcela(nullptr);
  }
  // The most specific hit is the target: the parcel, else the group, else the area.
  TElement* target = m->GetActualParcela();
  if (!target) target = m->GetActualSkupinaParcel();
  if (!target) target = m->GetActualKatastr();
  TElement* highlight = target;
  // An area drawn only through its parcels is highlighted through them.
  if (auto* area = target ? target->As<Tgis_Katastr>() : nullptr; area && area->GetNoGeometry())
    highlight = area->GetParcely();
  ShowOnMap(target, highlight, highlightOnly);
}

void TLHCFinder_Form::ShowOnMap(TElement* target, TElement* highlight, bool highlightOnly) {
  TLHCFinderFrame* tool = Tool();
  TGraphicForm* map = tool ? tool->MapWindow() : nullptr;
  if (!target || !map) return;
  // Handles are taken before messages are processed, because the pointers may no longer be valid
  // afterwards.
  const int32_t mapHandle = HandleOf(map), targetHandle = HandleOf(target), highlightHandle = HandleOf(highlight);
  if (!highlightOnly) {
    map->SetElementForProjection(target);
    // The new view is drawn before the highlight goes over it. The zoom
    // posts a restart, which posts the drawing, which posts its end; each
    // runs in the round after the one that posted it.
    for (int round = 0; round < kFinderDrawingRounds; ++round) MessagePump().ProcessMessages();
  }
  // What ran meanwhile may have closed the window or changed the model.
  map = FinderByHandle<TGraphicForm>(mapHandle);
  if (!map || !ElementByHandle(targetHandle)) return;
  // A highlight element that has gone meanwhile leaves the new view as it is, without a new
  // pattern.
  if (TElement* h = ElementByHandle(highlightHandle)) map->SetElementForPattern(h);
}

// ---------------------------------------------------------------------------
// TLHCFinderFrame

SULKA_DEFINE_CLASS(TLHCFinderFrame, "t_LHCFinder") {
  using C = TLHCFinderFrame;
  b.Boolean<&C::GetActive, &C::SetActive>("Active").Never();
  // Close stores the window's position in FormLeft and FormTop and Open places the next window
  // there.
  b.Integer<&C::FormLeft, &C::FormLeft>("FormLeft");
  b.Integer<&C::FormTop, &C::FormTop>("FormTop");
  b.Boolean<&C::GetFindByZAK, &C::SetFindByZAK>("FindByZAK");
  b.Boolean<&C::PAR, &C::PAR>("PAR").Never();
}

void TLHCFinderFrame::CreateFrame() {
  frame_ = std::make_unique<TLHCFinder_Frame>(this);
  SetFrame(frame_->Control());
}

void TLHCFinderFrame::Destroying() {
  // The search window goes first, as its handlers lead back to this tool. frame_ is kept until the
  // base class has finished, because its control was handed to the base through SetFrame.
  form_.reset();
  TFenraFrame::Destroying();
  frame_.reset();
}

template <class Selector> Selector* TLHCFinderFrame::ChildSelector() const {
  for (TElement* e : Children())
    if (auto* s = e ? e->As<Selector>() : nullptr) return s;
  return nullptr;
}

TForestModelSelector* TLHCFinderFrame::ForestSelector() {
  if (auto* s = ChildSelector<TForestModelSelector>()) return s;
  // Made at the first need. The frame class follows findByZAK_ here, and SetFindByZAK changes it
  // on a selector that already exists.
  auto* s = new TForestModelSelector();
  s->SetFrameClassName(findByZAK_ ? "Tgis_Porost" : "Tgis_PorostniSkupina");
  SetNextElement(s);
  return s;
}

TParcelModelSelector* TLHCFinderFrame::ParcelSelector() {
  if (auto* s = ChildSelector<TParcelModelSelector>()) return s;
  auto* s = new TParcelModelSelector();
  SetNextElement(s);
  return s;
}

TGraphicForm* TLHCFinderFrame::MapWindow() {
  TElement* e = FindUpByClass(TGraphicForm::StaticClass());
  return e ? e->As<TGraphicForm>() : nullptr;
}

void TLHCFinderFrame::SetFindByZAK(bool v) {
  findByZAK_ = v;
  // Does not create a selector; ForestSelector reads findByZAK_ when it makes one later. The check
  // box is set just when it differs, so a call that came from its own click does not set it again.
  if (auto* s = ChildSelector<TForestModelSelector>()) s->SetFrameClassName(v ? "Tgis_Porost" : "Tgis_PorostniSkupina");
  // The window's check box says what the finder looks for.
  if (IForm* f = form_ ? form_->Form() : nullptr)
    if (IControl* cb = f->FindControl("cb_ZAK"); cb && cb->Checked() != v) cb->SetChecked(v);
}

void TLHCFinderFrame::SetButtonDown(bool down) {
  // Called for its effect: the frame, and with it the button, has to exist before its state can be
  // set.
  GetFrame();
  IControl* b = frame_ ? frame_->But() : nullptr;
  if (b && b->Checked() != down) b->SetChecked(down);
}

void TLHCFinderFrame::SetActive(bool active) {
  if (active) Open();
  else Close();
}

void TLHCFinderFrame::Open() {
  const int32_t self = HandleOf(this);
  // An open finder skips this part, so Open also serves as a refresh: HandleMessage calls it again
  // on a new input, and the models and lists below are then taken anew.
  if (!form_) {
    form_ = std::make_unique<TLHCFinder_Form>(this);
    PAR = false;
    if (IForm* f = form_->Form()) {
      f->SetBounds(FormLeft, FormTop, f->Width(), f->Height());
      f->SetTool(this);
      f->SetVisible(true);
    }
    SetFindByZAK(findByZAK_);
    SetButtonDown(true);
  }
  // Showing the window may have run what closed it again.
  if (!ElementByHandle(self) || !form_) return;

  TForestModelSelector* forest = ForestSelector();
  forest->RefreshModel();
  Tgis_ForestModel* model = forest->GetForestModel();
  if (model) {
    // The searches under the mouse are pruned by the boxes: they must be
    // up to date.
    model->SetUpdateAll(true);
    form_->SetForestModel(model);
  }
  TParcelModelSelector* parcels = ParcelSelector();
  parcels->RefreshModel();
  parcels->SelectByParcely = true;
  if (Tgis_ParcelModel* m = parcels->GetParcelModel()) {
    m->SetUpdateAll(true);
    form_->SetParcelModel(m);
  }
  // The parcel lists are already filled at this point, so a missing forest model leaves the parcel
  // page usable.
  if (!model) return;
  Tgis_LHC* first = model->FindElementByClass<Tgis_LHC>();
  if (!first) return;
  IControl* box = form_->Ctl("ed_LHC");
  // The first unit is offered as the default and its lists are filled at once. This happens on a
  // refresh too, so the box returns to the first unit then.
  box->SetCaption(first->GetName());
  form_->ed_LHCClick(false);
}

void TLHCFinderFrame::Close() {
  if (form_) {
    // The position has to be read before the form is reset. When no window is open, just the
    // button is released.
    if (IForm* f = form_->Form()) {
      FormLeft = f->Left();
      FormTop = f->Top();
    }
    form_.reset();
  }
  SetButtonDown(false);
}

void TLHCFinderFrame::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  if (!msg) return;
  if (msg->GetReceiver() == this) {
    // A HideForm that OnHideFinder does not accept, because another sender posted it, goes on to
    // the base class like any other message.
    if (msg->Message == CodeOf(MessageCode::HideForm)) {
      OnHideFinder(msg, handled);
      if (handled) return;
    }
    TFenraFrame::HandleMessage(msg, handled);
    return;
  }
  // The window's own messages: the finder watches the mouse, and a new
  // input of the window (a model built again) makes an open finder search
  // the project's models as they are now.
  if (msg->Message == CodeOf(MessageCode::NewInputKeepView)) {
    if (form_) Open();
    return;
  }
  if (msg->Message != CodeOf(MessageCode::MouseMove)) return;
  // The result is dropped on purpose: the finder merely watches the map's mouse moves, and handled
  // stays false so that others still get them.
  bool watched = false;
  OnMouseMove(msg, watched);
}

void TLHCFinderFrame::OnHideFinder(TFenraMessage*& msg, bool& handled) {
  if (!msg || msg->GetSender() != this) return;
  Close();
  handled = true;
}

void TLHCFinderFrame::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  handled = false;
  auto* e = msg ? msg->As<TFenraMouseEvent>() : nullptr;
  if (!e || !form_) return;
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!p) return;
  double x = 0, y = 0;
  // The mouse event carries page coordinates while the selectors search in model coordinates, so
  // without a device and its projection nothing can be looked up.
  p->PageToModelPoint(e->X, e->Y, x, y);
  ShowAt(x, y);
}

void TLHCFinderFrame::ShowAt(double x, double y) {
  if (!form_) return;
  if (PAR) {
    TParcelModelSelector* s = ParcelSelector();
    // A search still running is not entered again; this mouse position is dropped and a later move
    // asks anew.
    if (s->GetBusy()) return;
    s->X = x;
    s->Y = y;
    s->DoIt();
    // The search may have closed the finder, so the form is tested again before its labels are
    // written. The forest branch below does the same.
    if (!form_) return;
    if (Tgis_ParcelaCast* part = s->GetActualParCast())
      form_->ShowParcelTexts(part->GetPropertyText("KU_KOD"), part->GetPropertyText("Skupar_Cis"), part->GetName());
    else if (Tgis_Katastr* area = s->GetActualKatastr())
      form_->ShowParcelTexts(area->GetName(), area->Nazev, "");
    else
      form_->ShowParcelTexts("?", "?", "?");
    return;
  }
  TForestModelSelector* s = ForestSelector();
  if (s->GetBusy()) return;
  s->X = x;
  s->Y = y;
  s->DoIt();
  if (form_) form_->ShowForestUnit(s->GetActualFrame());
}

void RegisterFinderModule() { RegisterElementClass(TLHCFinderFrame::StaticClass()); }

}  // namespace sulka
