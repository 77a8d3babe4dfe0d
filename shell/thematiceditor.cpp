/*
 * Edits the layers of thematic maps in a dialog: a list chooses the map, and a panel shows one row
 * of controls for each thematic layer or connection that qualifies. DoIt fills the list from the
 * tool's input and SelectMap rebuilds the rows. A row writes each change straight into its layers,
 * and nothing here puts old values back. Maps and layers are held as handles and looked up at each
 * use, since they may go while the dialog is open. SetReView hands over a newly chosen map and
 * posts the redraw.
 */
#include "shell/thematiceditor.h"

#include <algorithm>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "shell/textdialog.h"
#include "shell/thematicmaps.h"

namespace sulka {

namespace {

constexpr int32_t kRowWidth = 385;

// Gives null both when the element has gone and when it is of another class, so callers need a
// single test.
template <class T> T* ThematicByHandle(int32_t handle) {
  TElement* e = ElementByHandle(handle);
  return e ? e->As<T>() : nullptr;
}

std::string ThematicTrim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

}  // namespace

std::string SafeSetupScript(std::string_view text) {
  // Returns the trimmed name when it is a relative path without a ".." part, otherwise an empty
  // string, which SetupClicked takes as a refusal. "maps/roads" comes back unchanged,
  // "maps/../roads" comes back empty.
  const std::string name = ThematicTrim(text);
  if (name.empty()) return std::string();
  // A leading slash makes the path absolute, and a colon can name a drive, so either one refuses
  // the name.
  if (name[0] == '\\' || name[0] == '/' || name.find(':') != std::string::npos) return std::string();
  size_t start = 0;
  // The loop may run once with start equal to the size: for "ab/" the last part is empty and
  // begins at 3. The next start is 4, which ends it.
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    // Whole parts are compared, after trimming: " .. " is refused, while "a..b" is an ordinary
    // name.
    if (ThematicTrim(std::string_view(name).substr(start, end - start)) == "..") return std::string();
    start = end + 1;
  }
  return name;
}

// ---------------------------------------------------------------------------
// One row

TThematicLayerEditor_Frame::TThematicLayerEditor_Frame(Kind kind, IControl* parent, std::string_view name,
                                                       std::string_view caption)
    : kind_(kind) {
  IWidgetFactory& wf = WidgetFactory();
  IControl* f = wf.CreateControl(ControlKind::Frame, name, parent);
  frame_ = f;
  if (!f) return;
  // The height follows the lowest control: the line options end at 30 + 17 = 47 in a row of 51,
  // the text inputs at 22 + 21 = 43 in a row of 44.
  const int32_t height = kind == Kind::Lines ? 51 : kind == Kind::Text ? 44 : 32;
  f->SetBounds(0, 0, kRowWidth, height);
  f->SetAlign(TAlign::alTop);
  if (IControl* c = CreateControlAt(ControlKind::CheckBox, "cb_Active", f, 8, 7, 17, 17))
    c->OnClick = [this] { ActiveClicked(); };
  if (IControl* l = CreateControlAt(ControlKind::Label, "l_LayerName", f, 38, 8, 153, 16)) l->SetCaption(caption);
  const bool text = kind == Kind::Text;
  if (IControl* c = CreateControlAt(ControlKind::Label, "ColorPanel", f, text ? 96 : 194, text ? 25 : 4, 74,
                                    text ? 15 : 22)) {
    c->SetCaption("COLOR");
    c->SetTextAlign(TTextAlign::taCenter);
    c->OnClick = [this] { ColorClicked(); };
  }
  if (IControl* c = CreateControlAt(ControlKind::CheckBox, "cb_UseColor", f, 274, 7, 105, 17)) {
    c->SetCaption("Použít barvu");
    c->OnClick = [this] { UseColorClicked(); };
    // Hidden rather than left out, because SetLayer still loads it and ApplyColor reads its state.
    if (text) c->SetVisible(false);
  }
  // Takes the same place as the colour panel of a row that is not a text row. It stays hidden
  // until SetLayer finds a setup script and swaps the two.
  if (IControl* c = CreateControlAt(ControlKind::Button, "b_Setup", f, 194, 4, 74, 22)) {
    c->SetCaption("Setup");
    c->SetVisible(false);
    c->OnClick = [this] { SetupClicked(); };
  }
  if (kind == Kind::Lines) {
    struct Box {
      const char* name;
      int32_t left;
      const char* caption;
    };
    for (const Box& b : {Box{"cb_Barva0", 65, "Barva 0"}, Box{"cb_LinePoints", 173, "Lomové body"},
                         Box{"cb_SimpleLines", 275, "Tenké linie"}})
      if (IControl* c = CreateControlAt(ControlKind::CheckBox, b.name, f, b.left, 30, 100, 17)) {
        c->SetCaption(b.caption);
        c->OnClick = [this] { LineOptionClicked(); };
      }
  }
  if (text) {
    if (IControl* l = CreateControlAt(ControlKind::Label, "l_PropName", f, 184, 0, 120, 14))
      l->SetCaption("Položka pro text:");
    if (IControl* l = CreateControlAt(ControlKind::Label, "l_Size", f, 316, 0, 56, 14)) l->SetCaption("Velikost:");
    if (IControl* c = CreateControlAt(ControlKind::ComboBox, "Combo", f, 184, 22, 128, 21))
      c->OnChange = [this] { ComboChosen(); };
    if (IControl* c = CreateControlAt(ControlKind::Edit, "ed_PropName", f, 174, 14, 121, 21)) {
      // The combo box offers the names; the edit holds the one chosen.
      c->SetVisible(false);
      c->OnChange = [this] { PropertyNameChanged(); };
    }
    if (IControl* c = CreateControlAt(ControlKind::Edit, "ed_Size", f, 316, 22, 56, 21))
      c->OnChange = [this] { SizeChanged(); };
  }
  // A row made while the dialog is up (another map chosen) shows itself.
  f->SetVisible(true);
}

TThematicLayerEditor_Frame::~TThematicLayerEditor_Frame() {
  // The controls' handlers hold a plain pointer to this row, so the frame must not outlive it.
  if (IControl* f = frame_.get()) f->Destroy();
}

IControl* TThematicLayerEditor_Frame::Find(std::string_view name) const {
  IControl* f = frame_.get();
  return f ? f->FindControl(name) : nullptr;
}

// Only the row changes here; the layers get the colour in ApplyColor.
void TThematicLayerEditor_Frame::ShowColor(int32_t code) {
  colorCode_ = code;
  if (IControl* p = Find("ColorPanel")) p->SetColor(ColorCodeToColor(static_cast<TColorCode>(code)));
}

void TThematicLayerEditor_Frame::SetLayer(TThematicLayer* layer) {
  // Setting a control may raise its handler, which would write half-loaded values back into the
  // layer. The handlers return at once while loading_ is set, so every way out of this method has
  // to clear it.
  loading_ = true;
  connectionMode_ = false;
  layer_ = HandleOf(layer);
  IControl* active = Find("cb_Active");
  IControl* panel = Find("ColorPanel");
  IControl* useColor = Find("cb_UseColor");
  IControl* setup = Find("b_Setup");
  if (!layer) {
    for (IControl* c : {active, panel, useColor})
      if (c) c->SetVisible(false);
    loading_ = false;
    return;
  }
  if (active) active->SetChecked(!layer->SwitchedOff);
  setupScript_ = ThematicTrim(layer->SetupScript);
  // A layer with a setup script offers the Setup button in place of the colour controls, and its
  // colour is not loaded into the row.
  if (!setupScript_.empty()) {
    if (panel) panel->SetVisible(false);
    if (useColor) useColor->SetVisible(false);
    if (setup) setup->SetVisible(true);
  } else {
    ShowColor(layer->GetColor());
    if (useColor) useColor->SetChecked(layer->GetUseColor());
  }
  if (kind_ == Kind::Lines) {
    if (IControl* c = Find("cb_LinePoints")) c->SetChecked(layer->GetLinePoints());
    if (IControl* c = Find("cb_SimpleLines")) c->SetChecked(layer->GetSimpleLines());
  } else if (kind_ == Kind::Text) {
    if (IControl* c = Find("Combo")) {
      c->SetItems(SplitCommaText(layer->ItemsString));
      std::vector<std::string> items = c->Items();
      const std::string name = layer->GetPropertyName();
      // A property name that the layer's list lacks is put in front so that the box can show it:
      // items A and B with the name C become C, A, B with index 0. An empty name that is not
      // listed leaves nothing selected.
      if (!name.empty() && std::find(items.begin(), items.end(), name) == items.end()) {
        items.insert(items.begin(), name);
        c->SetItems(items);
      }
      const auto at = std::find(items.begin(), items.end(), name);
      c->SetItemIndex(at == items.end() ? -1 : static_cast<int32_t>(at - items.begin()));
    }
    if (IControl* c = Find("ed_PropName")) c->SetCaption(layer->GetPropertyName());
    if (IControl* c = Find("ed_Size")) c->SetCaption(FloatToStr(layer->GetTextSize()));
  }
  loading_ = false;
}

void TThematicLayerEditor_Frame::SetConnection(TThematicConnection* connection) {
  loading_ = true;
  connectionMode_ = true;
  connection_ = HandleOf(connection);
  layer_ = 0;
  IControl* active = Find("cb_Active");
  IControl* useColor = Find("cb_UseColor");
  if (!connection) {
    for (IControl* c : {active, Find("ColorPanel"), useColor})
      if (c) c->SetVisible(false);
    loading_ = false;
    return;
  }
  // The first layer stands for the whole connection in what the row shows, while changes go to all
  // its layers through Targets(). A connection without layers shows as active and without its own
  // colour.
  TThematicLayer* first = connection->FindElementByClass<TThematicLayer>();
  if (active) active->SetChecked(first ? !first->SwitchedOff : true);
  if (first) ShowColor(first->GetColor());
  if (useColor) useColor->SetChecked(first ? first->GetUseColor() : false);
  loading_ = false;
}

std::vector<TThematicLayer*> TThematicLayerEditor_Frame::Targets() const {
  std::vector<TThematicLayer*> out;
  // A connection yields every thematic layer directly below it, a plain row just its own layer. If
  // the element has gone the list is empty and the handlers that loop over it change nothing.
  if (connectionMode_) {
    if (auto* c = ThematicByHandle<TThematicConnection>(connection_))
      for (TElement* e : c->Children())
        if (auto* l = e ? e->As<TThematicLayer>() : nullptr) out.push_back(l);
  } else if (auto* l = ThematicByHandle<TThematicLayer>(layer_)) {
    out.push_back(l);
  }
  return out;
}

void TThematicLayerEditor_Frame::ActiveClicked() {
  if (loading_) return;
  IControl* active = Find("cb_Active");
  if (!active) return;
  for (TThematicLayer* l : Targets()) l->SwitchedOff = !active->Checked();
}

void TThematicLayerEditor_Frame::ApplyColor() {
  IControl* useColor = Find("cb_UseColor");
  // The flag and the colour are written together, whichever of the two was clicked. For a
  // connection, ticking the box therefore gives all its layers the colour shown in the row.
  const bool use = useColor && useColor->Checked();
  for (TThematicLayer* l : Targets()) {
    l->SetUseColor(use);
    l->SetLayerColor(colorCode_);
  }
}

void TThematicLayerEditor_Frame::ColorClicked() {
  if (loading_ || !chooser_) return;
  // The chooser works with system colours and the layers with colour codes, so the value is
  // converted on the way in and back again. A refused choice leaves both row and layers as they
  // were.
  int32_t color = ColorCodeToColor(static_cast<TColorCode>(colorCode_));
  if (!chooser_(color)) return;
  ShowColor(ColorToDirectCode(color));
  ApplyColor();
}

void TThematicLayerEditor_Frame::UseColorClicked() {
  if (loading_) return;
  ApplyColor();
}

void TThematicLayerEditor_Frame::SetupClicked() {
  if (loading_ || setupScript_.empty()) return;
  TThematicLayer* l = ThematicByHandle<TThematicLayer>(layer_);
  const std::string script = SafeSetupScript(setupScript_);
  if (script.empty()) {
    Ui().ShowError("Skript nastavení vrstvy " + (l ? l->GetName() : std::string()) +
                   " smí být jen skript ze složky skriptů programu: " + setupScript_);
    return;
  }
  PostText(l, MessageCode::RunScriptFile, script);
  // The script request was only posted; pumping here lets it be delivered before the click ends.
  // Nothing of the row is used after this call.
  MessagePump().ProcessMessages();
}

void TThematicLayerEditor_Frame::LineOptionClicked() {
  if (loading_) return;
  auto* l = ThematicByHandle<TThematicLayer>(layer_);
  if (!l) return;
  if (IControl* c = Find("cb_LinePoints")) l->SetLinePoints(c->Checked());
  if (IControl* c = Find("cb_SimpleLines")) l->SetSimpleLines(c->Checked());
  if (IControl* c = Find("cb_Barva0")) l->SetFillBackGround(c->Checked());
}

void TThematicLayerEditor_Frame::PropertyNameChanged() {
  if (loading_) return;
  auto* l = ThematicByHandle<TThematicLayer>(layer_);
  if (IControl* c = Find("ed_PropName"); l && c) l->SetPropertyName(c->Caption());
}

void TThematicLayerEditor_Frame::SizeChanged() {
  if (loading_) return;
  auto* l = ThematicByHandle<TThematicLayer>(layer_);
  IControl* c = Find("ed_Size");
  if (!l || !c) return;
  try {
    l->SetPropertyText("TextSize", c->Caption());
  } catch (const std::exception&) {
    // A size being typed ("1," on the way to "1,5") keeps the last good one.
  }
}

void TThematicLayerEditor_Frame::ComboChosen() {
  if (loading_) return;
  IControl* combo = Find("Combo");
  IControl* edit = Find("ed_PropName");
  if (!combo || !edit) return;
  const std::vector<std::string> items = combo->Items();
  const int32_t i = combo->ItemIndex();
  // The index is -1 when no item is chosen, and then the old name stays.
  if (i < 0 || i >= static_cast<int32_t>(items.size())) return;
  edit->SetCaption(items[static_cast<size_t>(i)]);
  // Called directly so that the layer gets the name whether or not setting the caption raises the
  // edit's own OnChange.
  PropertyNameChanged();
}

// ---------------------------------------------------------------------------
// The dialog

SULKA_DEFINE_CLASS(TThematicMapsEditor, "t_ThematicMapsEditor") {
  using C = TThematicMapsEditor;
  b.Object<TTool, &C::GetPostTool, &C::SetPostTool>("PostTool");
  b.Boolean<nullptr, &C::SetReView>("ReView").Never();
  b.Boolean<&C::DirectPost, &C::DirectPost>("DirectPost");
  b.String<&C::AddCaption, &C::AddCaption>("AddCaption");
}

void TThematicMapsEditor::CreateForm() {
  IForm* f = NewDialogForm("ThematicMapsEditor_Form", "Tematické mapy", 529, 461, 200, 120);
  f->SetDialogBorder(false);
  IWidgetFactory& wf = WidgetFactory();
  if (IControl* ok = f->FindControl("b_OK")) {
    ok->SetCaption("&Přezobrazit");
    // A result of 0 keeps the dialog open, so the map can be redrawn again and again while it is
    // being edited.
    ok->SetModalResult(0);
    ok->SetBounds(6, 5, 90, 28);
    const int32_t self = HandleOf(this);
    // The handler keeps the editor's handle rather than its address and does nothing once the
    // editor has gone.
    ok->OnClick = [self] {
      if (auto* t = ThematicByHandle<TThematicMapsEditor>(self)) {
        t->SetPropertyBoolean("Review", true);
        // The redraw is posted, not run, so the queue is pumped here to deliver it while the
        // dialog is still up.
        MessagePump().ProcessMessages();
      }
    };
  }
  if (IControl* storno = f->FindControl("b_Storno")) {
    storno->SetCaption("&Zavřít");
    storno->SetBounds(104, 5, 90, 28);
  }
  IControl* left = wf.CreateControl(ControlKind::Panel, "MapP", f);
  if (left) {
    left->SetAlign(TAlign::alLeft);
    left->SetWidth(145);
    if (IControl* l = wf.CreateControl(ControlKind::Label, "l_Maps", left)) {
      l->SetAlign(TAlign::alTop);
      l->SetHeight(16);
      l->SetCaption("Mapy:");
    }
    if (IControl* list = wf.CreateControl(ControlKind::ListBox, "MapList", left)) {
      list->SetAlign(TAlign::alClient);
      const int32_t self = HandleOf(this);
      list->OnChange = [self, list] {
        if (auto* t = ThematicByHandle<TThematicMapsEditor>(self)) t->SelectMap(list->ItemIndex());
      };
    }
  }
  if (IControl* layers = wf.CreateControl(ControlKind::Panel, "LayerPanel", f)) layers->SetAlign(TAlign::alClient);
  SetForm(f);
}

TThematicMaps* TThematicMapsEditor::Maps() const {
  // The const_cast is there only because GetInput is not const. An input that is missing or of
  // another class gives null, and DoIt then shows no dialog.
  TElement* in = const_cast<TThematicMapsEditor*>(this)->GetInput();
  return in ? in->As<TThematicMaps>() : nullptr;
}

bool TThematicMapsEditor::ChooseColor(int32_t& color) {
  Owned<TFenra_ColorDialog> dialog(new TFenra_ColorDialog());
  dialog->Color = color;
  dialog->DoIt();
  // A cancelled choice leaves the caller's colour as it was; Owned frees the dialog on either way
  // out.
  if (!dialog->Result) return false;
  color = dialog->Color;
  return true;
}

void TThematicMapsEditor::SelectMap(int32_t index) {
  // The old rows go before the index is checked, so an index such as -1 leaves the panel empty.
  rows_.clear();
  if (index < 0 || index >= static_cast<int32_t>(mapHandles_.size())) return;
  chosen_ = index;
  TElement* e = ElementByHandle(mapHandles_[static_cast<size_t>(index)]);
  TEntity* map = e ? e->AsEntity() : nullptr;
  if (!map) return;
  // A map "Roads" with the added caption "(copy)" is titled "Roads (copy)".
  if (IForm* f = GetForm()) f->SetCaption(addCaption_.empty() ? map->GetName() : map->GetName() + " " + addCaption_);
  IControl* panel = FindFormControl("LayerPanel");
  if (!panel) return;
  // Rows stack from the top in the map's order, its first layer on top.
  for (int i = 0; i < map->GetCount(); ++i) {
    TElement* c = map->GetElement(i);
    auto* layer = c ? c->As<TThematicLayer>() : nullptr;
    auto* con = c ? c->As<TThematicConnection>() : nullptr;
    // Other elements get no row, nor does a connection whose ConnectionType is 0 or less.
    if (!layer && !(con && con->ConnectionType > 0)) continue;
    using Kind = TThematicLayerEditor_Frame::Kind;
    // Text is tested first, so a line layer shown as text gets the text row. A connection that is
    // not itself a layer gets the plain one.
    const Kind kind = layer && layer->GetAsText() ? Kind::Text
                      : layer && layer->IsLineLayer() ? Kind::Lines
                                                      : Kind::Plain;
    // The name carries the element's place in the map, not the row's: if element 1 is skipped, the
    // rows are ThematicLayer_0 and ThematicLayer_2. That keeps the names distinct.
    auto row = std::make_unique<TThematicLayerEditor_Frame>(kind, panel, "ThematicLayer_" + std::to_string(i),
                                                            c->GetName());
    if (con) row->SetConnection(con);
    else row->SetLayer(layer);
    row->SetColorChooser([this](int32_t& color) { return ChooseColor(color); });
    rows_.push_back(std::move(row));
  }
}

void TThematicMapsEditor::DoIt() {
  TThematicMaps* maps = Maps();
  if (!maps) return;
  // Called for its effect: the form has to exist before MapList is looked up below.
  GetForm();
  mapHandles_.clear();
  chosen_ = -1;
  std::vector<std::string> names;
  int32_t current = -1;
  for (TElement* c : maps->Children()) {
    if (!c) continue;
    // The index is taken from names, not from the children, because null children are skipped. It
    // is read before the name is added, and the first match wins.
    if (current < 0 && NameEquals(c, maps->MapName)) current = static_cast<int32_t>(names.size());
    mapHandles_.push_back(HandleOf(c));
    names.push_back(c->GetName());
  }
  // Copied for this run, so a later change of AddCaption shows only after the next DoIt.
  addCaption_ = AddCaption;
  IControl* list = FindFormControl("MapList");
  if (list) {
    // The handler is taken off while the list is filled; otherwise choosing the current item could
    // build the rows once here and again in the call to SelectMap below.
    auto change = std::move(list->OnChange);
    list->SetItems(names);
    list->SetItemIndex(current);
    list->OnChange = std::move(change);
  }
  if (current >= 0) {
    // This title stays when the element is no entity, as SelectMap then returns before setting its
    // own.
    if (IForm* f = GetForm()) f->SetCaption(names[static_cast<size_t>(current)]);
    SelectMap(current);
  }
  TFenraDialog::DoIt();
}

void TThematicMapsEditor::SetReView(bool) {
  // The value written does not matter. The map is handed over only when its name differs from
  // MapName, so redrawing the current map does not show it anew.
  if (TThematicMaps* maps = Maps(); maps && OnShowMap && chosen_ >= 0 &&
                                    chosen_ < static_cast<int32_t>(mapHandles_.size())) {
    TElement* map = ElementByHandle(mapHandles_[static_cast<size_t>(chosen_)]);
    if (map && map->AsEntity() && !NameEquals(map, maps->MapName)) {
      const int32_t self = HandleOf(this);
      OnShowMap(map->AsEntity());
      // The callback may destroy this editor, so the handle is checked before postTool_ is read.
      if (ElementByHandle(self) != this) return;
    }
  }
  TTool* post = postTool_.get();
  if (!post) return;
  // With DirectPost the redraw goes to the tool itself, otherwise to the tool's owners.
  if (DirectPost) PostMessageTo(post, MessageCode::Redraw, post, nullptr);
  else PostToOwners(post, MessageCode::Redraw, nullptr);
}

void TThematicMapsEditor::Destroying() {
  // Each row destroys its own frame, so the rows go before the base class takes down the dialog.
  rows_.clear();
  TFenraDialog::Destroying();
}

void RegisterThematicEditorModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TThematicMapsEditor::StaticClass());
}

}  // namespace sulka
