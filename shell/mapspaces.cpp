/*
 * Shows map sheet grids over a map window's drawing, names the sheet under the mouse and fits the
 * map to a sheet searched for. A toggle button in the tool bar opens a small window whose controls
 * write their settings into the tool as properties. The tool watches the map window's messages: a
 * redraw marks the overlays as due, the end of the whole drawing draws them, and a mouse move
 * updates the names in the open window. Grid files and the sheet list are read at first need and
 * kept by the tool. Reading them can let pending messages run, so the tool and its window are
 * checked again afterwards.
 */
#include "shell/mapspaces.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/files/objectloader.h"
#include "geometry/cadastralsheets.h"
#include "geometry/mapsheets.h"
#include "geometry/projection.h"
#include "platform/ui.h"
#include "render/drawing/cadastralsheetinterpret.h"
#include "render/drawing/device.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/universal.h"
#include "shell/graphicform.h"
#include "shell/textdialog.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

constexpr CadastralGrid kGrids[] = {CadastralGrid::Gusterberg, CadastralGrid::Stepan};
constexpr const char* kScales[] = {"50000", "25000", "10000", "5000"};
// The labels of the SMO texts, in the order the sheet system gives them.
constexpr const char* kSMOCaptions[] = {"50 :", "25 :", "2 :", "5 :", "10 :"};
// Captions, labels and tops are read with one index and must keep the same order. Entry 2, for
// example, is the caption "2 :", the label l_Text2 and the top 68, which makes it the lowest line
// of the page.
constexpr const char* kSMOLabels[] = {"l_Text50", "l_Text25", "l_Text2", "l_Text5", "l_Text10"};
// Where each caption stands, top to bottom as the scales go.
constexpr int32_t kSMOLabelTop[] = {4, 20, 68, 52, 36};
constexpr int32_t kClientHeight = 150;
// The 1:5000 cell the SMO search counts in.
constexpr double kCellWidth = 2500, kCellHeight = 2000;
// More lines than this in one direction are not drawn: a picture that
// would need them holds nothing but the grid's colour anyway.
constexpr int kMaxLines = 100000;

// Gives null both when the element is gone and when it is of another class, so one test after a
// message run or in a control's handler covers both.
template <class T>
T* ByHandle(int32_t handle) {
  TElement* e = ElementByHandle(handle);
  return e ? e->As<T>() : nullptr;
}

// "Gusterberg" or "Stepan": the word the grid's controls and properties
// are named with.
std::string GridWord(CadastralGrid grid) { return grid == CadastralGrid::Gusterberg ? "Gusterberg" : "Stepan"; }

// Builds a control's name from its role and the grid: "cb_Show" gives cb_ShowGusterberg or
// cb_ShowStepan, and the bare "p_" gives p_Gusterberg, the panel of the page. Building, filling
// and reading all go through it, so the names agree.
std::string Control(CadastralGrid grid, std::string_view role) { return std::string(role) + GridWord(grid); }

int32_t PageOf(CadastralGrid grid) {
  return grid == CadastralGrid::Gusterberg ? TMapSpaces_Form::kGusterbergPage : TMapSpaces_Form::kStepanPage;
}

// A drop-down's whole number; 0 for anything else.
int32_t NumberIn(const std::string& text) { return StrToIntDef(TrimSpaces(text), 0); }

// A column or row of the SMO cells as the window lists them, 0 to 9; -1
// for an empty or other text, which names no cell.
int32_t CellIndexIn(const std::string& text) {
  // Zero is a valid cell here, so NumberIn, which gives 0 for bad text, would not do. " 7 " gives
  // 7, while "07", "12" and "" give -1.
  const std::string t = TrimSpaces(text);
  return t.size() == 1 && t[0] >= '0' && t[0] <= '9' ? t[0] - '0' : -1;
}

void SayNoSheet() { Report("Zadání neodpovídá žádný list kladu: pohled mapy zůstává, jak byl.", MsgKind::Warning); }

}  // namespace

// ---------------------------------------------------------------------------
// TMapSpaces_Frame

TMapSpaces_Frame::TMapSpaces_Frame(TMapSpacesFrame* tool) {
  IControl* f = WidgetFactory().CreateControl(ControlKind::Frame, tool ? tool->GetName() : "", nullptr);
  frame_ = f;
  if (!f) return;
  f->SetBounds(0, 0, kWidth, kHeight);
  f->SetTool(tool);
  IControl* b = CreateControlAt(ControlKind::ToolButton, "But", f, 0, 0, 30, kHeight);
  if (!b) return;
  // The caption stands for the glyph the bar has no picture for.
  b->SetCaption("Klady");
  b->SetHint("Klady mapových listů");
  // The handler keeps the handle, so a click that comes after the tool is gone does nothing.
  const int32_t h = tool ? HandleOf(tool) : 0;
  b->OnClick = [h] {
    // A toggle button: the window follows the state the click gives it,
    // whether or not the window system has turned the button over yet.
    if (auto* t = ByHandle<TMapSpacesFrame>(h)) t->SetActive(!t->GetActive());
  };
}

IControl* TMapSpaces_Frame::But() const {
  IControl* f = frame_.get();
  return f ? f->FindControl("But") : nullptr;
}

// ---------------------------------------------------------------------------
// TMapSpaces_Form

TMapSpaces_Form::TMapSpaces_Form(TMapSpacesFrame* tool) : tool_(tool ? HandleOf(tool) : 0) { Build(); }

// The close handler is taken off before the window is destroyed, so that destroying it cannot call
// FormClose on an object that is going away.
TMapSpaces_Form::~TMapSpaces_Form() {
  if (IControl* f = form_.get()) {
    if (auto* form = dynamic_cast<IForm*>(f)) form->OnClose = nullptr;
    f->Destroy();
  }
}

IForm* TMapSpaces_Form::Form() const { return dynamic_cast<IForm*>(form_.get()); }

TMapSpacesFrame* TMapSpaces_Form::Tool() const { return ByHandle<TMapSpacesFrame>(tool_); }

// Throws instead of giving null, which is why callers use the result without a test. A misspelt
// name, or a window that is gone, shows up as an exception that carries the control's name.
IControl* TMapSpaces_Form::Ctl(std::string_view name) const {
  IControl* f = form_.get();
  IControl* c = f ? f->FindControl(name) : nullptr;
  if (!c) throw Exception("MapSpaces_Form: chybí prvek formuláře " + std::string(name));
  return c;
}

std::string TMapSpaces_Form::Text(std::string_view name) const { return Ctl(name)->Caption(); }

int32_t TMapSpaces_Form::ActivePage() const { return Ctl("PageControl1")->ItemIndex(); }

void TMapSpaces_Form::SetActivePage(int32_t page) { Ctl("PageControl1")->SetItemIndex(page); }

namespace {

// Makes the window's controls in its small face.
struct Maker {
  TControlFont face;
  TControlFont bold;

  IControl* Make(ControlKind kind, std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w,
                 int32_t h) const {
    IControl* c = CreateControlAt(kind, name, parent, l, t, w, h);
    if (c) c->SetFont(face);
    return c;
  }
  IControl* Label(std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w, std::string_view caption,
                  bool isBold = false) const {
    IControl* c = Make(ControlKind::Label, name, parent, l, t, w, 15);
    if (!c) return c;
    c->SetCaption(caption);
    if (isBold) c->SetFont(bold);
    return c;
  }
  IControl* Check(std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w,
                  std::string_view caption) const {
    IControl* c = Make(ControlKind::CheckBox, name, parent, l, t, w, 17);
    if (c) c->SetCaption(caption);
    return c;
  }
  IControl* Combo(std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w,
                  const std::vector<std::string>& items = {}) const {
    IControl* c = Make(ControlKind::ComboBox, name, parent, l, t, w, 21);
    if (c && !items.empty()) c->SetItems(items);
    return c;
  }
  // A colour sample the user clicks to choose another colour.
  IControl* Swatch(std::string_view name, IControl* parent, int32_t l, int32_t t) const {
    IControl* c = Make(ControlKind::Label, name, parent, l, t, 32, 15);
    // The sample has no meaningful colour until Fill or FillGrid gives it the tool's setting.
    if (c) c->SetColor(0);
    return c;
  }
};

// Both ends are included: Numbers(0, 9) gives ten texts. With Numbers(1, 20) the item index is one
// less than the number, so index 0 is "1".
std::vector<std::string> Numbers(int from, int to) {
  std::vector<std::string> out;
  for (int i = from; i <= to; ++i) out.push_back(IntToStr(i));
  return out;
}

}  // namespace

void TMapSpaces_Form::Build() {
  IForm* f = WidgetFactory().CreateForm("MapSpaces_Form");
  form_ = f;
  if (!f) return;
  f->SetCaption("Klady mapových listů");
  f->SetBounds(0, 0, kWidth, kHeight);
  f->SetClientSize(kWidth, kClientHeight);
  f->SetStayOnTop(true);
  // Handlers set off while the controls are being made must not write half-built values into the
  // tool; Write and its variants do nothing while this is set.
  filling_ = true;
  Maker m;
  m.face = f->Font();
  m.face.Size = 7;
  m.face.Height = -9;
  f->SetFont(m.face);
  m.bold = m.face;
  m.bold.Style = fsBold;

  IControl* pages = CreateControlAt(ControlKind::PageControl, "PageControl1", f, 0, 0, kWidth, kClientHeight);
  if (pages) {
    pages->SetAlign(TAlign::alClient);
    pages->SetFont(m.face);
  }
  // The position in these arrays is the page number: the sheets are later picked with kSMOPage and
  // PageOf, and ShowAt compares the active page with the same constants. Reordering the tabs means
  // changing those too.
  const char* captions[] = {"SMO", "Gusterberg", "Sv.Štěpán"};
  const char* names[] = {"tab_SMO", "tab_Gusterberg", "tab_Stepan"};
  IControl* sheets[3] = {};
  for (int i = 0; i < 3; ++i) {
    sheets[i] = CreateControlAt(ControlKind::TabSheet, names[i], pages, 0, 0, kWidth, kClientHeight);
    if (sheets[i]) sheets[i]->SetCaption(captions[i]);
  }
  if (IControl* smo = sheets[kSMOPage]) {
    // The SMO tab holds tabs of its own. ActivePage asks the outer control alone, so the names
    // follow the mouse whichever inner tab is in front.
    IControl* inner = CreateControlAt(ControlKind::PageControl, "PageControl2", smo, 0, 0, kWidth, kClientHeight);
    if (inner) {
      inner->SetAlign(TAlign::alClient);
      inner->SetFont(m.face);
    }
    IControl* namesPage = CreateControlAt(ControlKind::TabSheet, "tab_SMONames", inner, 0, 0, kWidth, kClientHeight);
    if (namesPage) namesPage->SetCaption("Názvy");
    IControl* showPage = CreateControlAt(ControlKind::TabSheet, "tab_SMOShow", inner, 0, 0, kWidth, kClientHeight);
    if (showPage) showPage->SetCaption("Zobrazit klad SMO");
    if (namesPage) BuildSMONames(namesPage);
    if (showPage) BuildSMOShow(showPage);
  }
  for (CadastralGrid grid : kGrids)
    if (IControl* page = sheets[PageOf(grid)]) BuildGridPage(page, grid);

  // The user's close always goes ahead: the tool closes once the window's
  // event is over.
  f->OnClose = [this] { FormClose(); };
  filling_ = false;
}

void TMapSpaces_Form::BuildSMONames(IControl* page) {
  // The form's font is already the small face Build gave it, so both fonts start from that and one
  // gets the bold style.
  Maker m{Form()->Font(), Form()->Font()};
  m.bold.Style = fsBold;
  for (size_t i = 0; i < std::size(kSMOCaptions); ++i) {
    // Adding 6 skips the prefix "l_Text": "l_Text50" leaves "50", and the caption's label is named
    // l_Caption50.
    m.Label(std::string("l_Caption") + (kSMOLabels[i] + 6), page, 4, kSMOLabelTop[i], 30, kSMOCaptions[i], true);
    m.Label(kSMOLabels[i], page, 36, kSMOLabelTop[i], 130, "");
  }
  // Left empty here; Fill puts in the abbreviations once the sheet list has been read.
  m.Combo("cb_SMOSheet", page, 170, 2, 84);
  m.Label("l_SMOColumn", page, 170, 28, 40, "Sloupec");
  m.Label("l_SMORow", page, 214, 28, 40, "Řádek");
  m.Combo("cb_SMOColumn", page, 170, 42, 40, Numbers(0, 9));
  m.Combo("cb_SMORow", page, 214, 42, 40, Numbers(0, 9));
  if (IControl* b = m.Make(ControlKind::Button, "b_SMOFind", page, 258, 41, 48, 23)) {
    b->SetCaption("Najít");
    // The property carries the abbreviation alone. Column and row are read back from this window
    // by SetFindSMOName.
    b->OnClick = [this] {
      if (TMapSpacesFrame* tool = Tool()) tool->SetPropertyText("FindSMOName", Text("cb_SMOSheet"));
    };
  }
}

void TMapSpaces_Form::BuildSMOShow(IControl* page) {
  Maker m{Form()->Font(), Form()->Font()};
  if (IControl* c = m.Check("cb_ShowSMO", page, 4, 4, 150, "Zobrazit klad SMO")) {
    // The handler holds a reference that can be tested, so it does not read the box after the
    // control is gone.
    ControlRef ref(c);
    c->OnClick = [this, ref] {
      if (ref) WriteBoolean("ShowSMO", ref->Checked());
      UpdateSMOPanels();
    };
  }
  if (IControl* panel = m.Make(ControlKind::Panel, "p_SMOScale", page, 156, 0, 150, 46)) {
    m.Label("l_SMOScale", panel, 4, 6, 34, "M 1 :");
    std::vector<std::string> scales(std::begin(kScales), std::end(kScales));
    if (IControl* c = m.Combo("cb_SMOScale", panel, 40, 2, 70, scales)) {
      ControlRef ref(c);
      // The scale goes over as text, such as "25000", and lands in the integer property that
      // DrawSMO switches on.
      c->OnChange = [this, ref] {
        if (ref) Write("ShowSMOScale", ref->Caption());
      };
    }
    m.Label("l_SMOColor", panel, 4, 28, 34, "Barva:");
    if (IControl* s = m.Swatch("p_SMOColor", panel, 40, 28))
      s->OnClick = [this] { ColorPanelClick("p_SMOColor", "ShowSMOColor"); };
  }
  if (IControl* c = m.Check("cb_SMOOverlay", page, 4, 50, 150, "Zobrazit překryv")) {
    ControlRef ref(c);
    c->OnClick = [this, ref] {
      if (ref) WriteBoolean("ShowSMOOverlay", ref->Checked());
      UpdateSMOPanels();
    };
  }
  if (IControl* panel = m.Make(ControlKind::Panel, "p_SMOOverlay", page, 156, 48, 150, 48)) {
    // The two offset fields differ in names, property and left edge alone, so one loop makes them.
    struct Edit {
      const char* label;
      const char* caption;
      const char* edit;
      const char* property;
      int32_t left;
    };
    for (const Edit& e : {Edit{"l_SMOOverlayH", "dX:", "e_SMOOverlayH", "ShowSMOOverlayH", 4},
                          Edit{"l_SMOOverlayV", "dY:", "e_SMOOverlayV", "ShowSMOOverlayV", 72}}) {
      m.Label(e.label, panel, e.left, 6, 20, e.caption);
      if (IControl* c = m.Make(ControlKind::Edit, e.edit, panel, e.left + 22, 2, 40, 21)) {
        ControlRef ref(c);
        // The handler outlives the loop variable and therefore holds its own copy of the property
        // name.
        const std::string property = e.property;
        c->OnChange = [this, ref, property] {
          if (ref) Write(property, ref->Caption());
        };
      }
    }
    m.Label("l_SMOOverlayUnit", panel, 72, 28, 30, "(m)");
    m.Label("l_SMOOverlayColor", panel, 4, 28, 34, "Barva:");
    if (IControl* s = m.Swatch("p_SMOOverlayColor", panel, 40, 28))
      s->OnClick = [this] { ColorPanelClick("p_SMOOverlayColor", "ShowSMOOverlayColor"); };
  }
}

void TMapSpaces_Form::BuildGridPage(IControl* page, CadastralGrid grid) {
  Maker m{Form()->Font(), Form()->Font()};
  m.bold.Style = fsBold;
  const std::string word = GridWord(grid);
  // Everything but the reason a missing grid gives sits on this panel, so
  // that the page is disabled as a whole.
  IControl* panel = m.Make(ControlKind::Panel, Control(grid, "p_"), page, 0, 0, kWidth - 8, 98);
  if (!panel) return;
  // Ties a check box to a boolean property. The caller has made sure that the control exists; the
  // reference covers the time after it.
  auto writeCheck = [this](IControl* c, std::string property) {
    ControlRef ref(c);
    c->OnClick = [this, ref, property] {
      if (ref) WriteBoolean(property, ref->Checked());
    };
  };
  if (IControl* c = m.Check(Control(grid, "cb_Show"), panel, 4, 4, 100, "Zobrazit klad"))
    writeCheck(c, "Show" + word);
  // Property names are put together from the grid's word, as in "Show" + "Gusterberg" +
  // "SectionsColor". They have to match the names in the tool's class definition below, since
  // nothing checks them at compile time.
  const std::string color = Control(grid, "p_Color"), sectionsColor = Control(grid, "p_SectionsColor");
  if (IControl* s = m.Swatch(color, panel, 106, 5))
    s->OnClick = [this, color, word] { ColorPanelClick(color, "Show" + word + "Color"); };
  if (IControl* c = m.Check(Control(grid, "cb_Sections"), panel, 150, 4, 110, "Zobrazit Sekce")) {
    ControlRef ref(c);
    c->OnClick = [this, ref, grid, word] {
      if (!ref) return;
      // The section list is shown or hidden before the write, so the handler touches nothing of
      // the window once the tool's code has run.
      ShowSectionControls(grid, ref->Checked());
      WriteBoolean("Show" + word + "Sections", ref->Checked());
    };
  }
  if (IControl* s = m.Swatch(sectionsColor, panel, 262, 5))
    s->OnClick = [this, sectionsColor, word] { ColorPanelClick(sectionsColor, "Show" + word + "SectionsColor"); };
  m.Label(Control(grid, "l_Search"), panel, 4, 30, 50, "Hledání:");
  // An item chosen from a list of the cascade refills the lists below it;
  // typing waits for "Najít".
  auto onChosen = [this, grid](IControl* c, void (TMapSpaces_Form::*chosen)(CadastralGrid)) {
    if (!c) return;
    ControlRef ref(c);
    c->OnChange = [this, ref, grid, chosen] {
      if (!ref || filling_) return;
      const std::vector<std::string> items = ref->Items();
      const int32_t i = ref->ItemIndex();
      if (i >= 0 && i < static_cast<int32_t>(items.size()) && items[static_cast<size_t>(i)] == ref->Caption())
        (this->*chosen)(grid);
    };
  };
  onChosen(m.Combo(Control(grid, "cb_Quadrant"), panel, 56, 26, 44), &TMapSpaces_Form::QuadrantChosen);
  onChosen(m.Combo(Control(grid, "cb_Column"), panel, 104, 26, 56), &TMapSpaces_Form::ColumnChosen);
  m.Combo(Control(grid, "cb_Sheet"), panel, 164, 26, 96);
  m.Label(Control(grid, "l_Section"), panel, 4, 54, 50, "Sekce:");
  // Index 0 is the text "1", so a search has a section number even when the user picks none.
  if (IControl* c = m.Combo(Control(grid, "cb_Section"), panel, 56, 50, 44, Numbers(1, 20))) c->SetItemIndex(0);
  if (IControl* b = m.Make(ControlKind::Button, Control(grid, "b_Find"), panel, 164, 49, 96, 23)) {
    b->SetCaption("Najít");
    const std::string sheet = Control(grid, "cb_Sheet");
    // Sends the text of the sheet box, chosen or typed. The section number is not part of it;
    // FindGridSheet reads that from the window.
    b->OnClick = [this, word, sheet] {
      if (TMapSpacesFrame* tool = Tool()) tool->SetPropertyText("Find" + word + "Name", Text(sheet));
    };
  }
  m.Label(Control(grid, "l_Sheet"), panel, 4, 78, 256, "Mimo klad", true);
  if (IControl* reason = m.Label(Control(grid, "l_Error"), page, 4, 100, kWidth - 12, "")) reason->SetVisible(false);
  ShowSectionControls(grid, false);
}

// Does nothing while the window is being filled. Setting a control can run its handler, and
// without this test Fill would write the tool's values back into the tool while still reading
// them. WriteBoolean and WriteInteger keep the same rule.
void TMapSpaces_Form::Write(std::string_view property, std::string_view text) {
  TMapSpacesFrame* tool = Tool();
  if (!tool || filling_) return;
  tool->SetPropertyText(property, text);
}

void TMapSpaces_Form::WriteBoolean(std::string_view property, bool value) {
  TMapSpacesFrame* tool = Tool();
  if (!tool || filling_) return;
  tool->SetPropertyBoolean(property, value);
}

void TMapSpaces_Form::WriteInteger(std::string_view property, int32_t value) {
  TMapSpacesFrame* tool = Tool();
  if (!tool || filling_) return;
  tool->SetPropertyInteger(property, value);
}

// The overlay panel needs both ticks. With the overlay ticked and the grid not, the overlay box
// keeps its tick but is disabled and the panel is hidden, in line with DrawOverlays, which draws
// the overlay as part of the SMO grid.
void TMapSpaces_Form::UpdateSMOPanels() {
  const bool shown = Ctl("cb_ShowSMO")->Checked();
  const bool overlay = Ctl("cb_SMOOverlay")->Checked();
  Ctl("p_SMOScale")->SetVisible(shown);
  Ctl("cb_SMOOverlay")->SetEnabled(shown);
  Ctl("p_SMOOverlay")->SetVisible(shown && overlay);
}

void TMapSpaces_Form::ShowSectionControls(CadastralGrid grid, bool show) {
  Ctl(Control(grid, "l_Section"))->SetVisible(show);
  Ctl(Control(grid, "cb_Section"))->SetVisible(show);
}

void TMapSpaces_Form::ColorPanelClick(std::string_view panel, std::string_view property) {
  IControl* swatch = Ctl(panel);
  // The tool's handle alone would not do after the dialog: the tool can still exist with this
  // window closed. A swatch that is still there shows that the window is too, so its members may
  // be used.
  ControlRef ref(swatch);
  const int32_t self = tool_;
  Owned<TFenra_ColorDialog> dialog = MakeOwned<TFenra_ColorDialog>();
  dialog->Color = swatch->Color();
  dialog->DoIt();
  // The modal run let everything run: the window may be gone.
  if (!dialog->Result || !ref || !ByHandle<TMapSpacesFrame>(self)) return;
  ref->SetColor(dialog->Color);
  WriteInteger(property, dialog->Color);
}

void TMapSpaces_Form::FormClose() {
  // The tool is sender and receiver at once; HandleMessage closes the window for just that pair.
  // Posting keeps the form alive until its own close event has returned.
  if (TMapSpacesFrame* tool = Tool()) PostMessageTo(tool, MessageCode::HideForm, tool, nullptr);
}

// Fills a list with the names of a container's children and notes their handles at the same
// positions, so the selected index leads back to the element. A null container, or one that is no
// entity, empties both.
void TMapSpaces_Form::FillFromChildren(std::string_view box, TElement* container, std::vector<int32_t>& elements) {
  std::vector<std::string> names;
  elements.clear();
  if (TEntity* list = container ? container->AsEntity() : nullptr)
    for (TElement* e : list->Children()) {
      // Skipped for names and handles alike, which keeps the two in step.
      if (!e) continue;
      names.push_back(e->GetName());
      elements.push_back(HandleOf(e));
    }
  IControl* c = Ctl(box);
  // The old state is put back, not simply cleared, because Fill calls this while it is filling
  // itself.
  const bool was = filling_;
  filling_ = true;
  c->SetItems(names);
  // Chosen afresh, also where the first item was chosen before.
  c->SetItemIndex(-1);
  c->SetItemIndex(names.empty() ? -1 : 0);
  c->SetCaption(names.empty() ? std::string() : names.front());
  filling_ = was;
}

// Refills the columns from the chosen quadrant and passes on to ColumnChosen for the sheets. With
// no valid choice the quadrant is null, so both lists below end up empty.
void TMapSpaces_Form::QuadrantChosen(CadastralGrid grid) {
  const size_t g = static_cast<size_t>(grid);
  const int32_t i = Ctl(Control(grid, "cb_Quadrant"))->ItemIndex();
  TElement* quadrant = i >= 0 && i < static_cast<int32_t>(quadrants_[g].size())
                           ? ElementByHandle(quadrants_[g][static_cast<size_t>(i)])
                           : nullptr;
  FillFromChildren(Control(grid, "cb_Column"), quadrant, columns_[g]);
  ColumnChosen(grid);
}

void TMapSpaces_Form::ColumnChosen(CadastralGrid grid) {
  const size_t g = static_cast<size_t>(grid);
  const int32_t i = Ctl(Control(grid, "cb_Column"))->ItemIndex();
  TElement* column =
      i >= 0 && i < static_cast<int32_t>(columns_[g].size()) ? ElementByHandle(columns_[g][static_cast<size_t>(i)]) : nullptr;
  // The handles of the sheets are dropped: a sheet is searched for by its name, not by its
  // position in the list.
  std::vector<int32_t> sheets;
  FillFromChildren(Control(grid, "cb_Sheet"), column, sheets);
}

void TMapSpaces_Form::ShowSMOTexts(const std::array<std::string, 5>& texts) {
  for (size_t i = 0; i < texts.size(); ++i) Ctl(kSMOLabels[i])->SetCaption(texts[i]);
}

void TMapSpaces_Form::ShowSheet(CadastralGrid grid, const std::string& text) {
  Ctl(Control(grid, "l_Sheet"))->SetCaption(text);
}

// Brings the whole window into line with the tool's settings. Handlers stay quiet meanwhile, and
// the previous state of the flag is restored at the end.
void TMapSpaces_Form::Fill() {
  TMapSpacesFrame* tool = Tool();
  if (!tool) return;
  const bool was = filling_;
  filling_ = true;
  // The SMO sheets by their abbreviations.
  std::vector<std::string> abbreviations;
  if (TSMO* smo = tool->SMO())
    for (TRectEntity* sheet : smo->Sheets())
      if (auto* s = sheet ? sheet->As<TMapSpace>() : nullptr) abbreviations.push_back(s->GetZkratka());
  std::sort(abbreviations.begin(), abbreviations.end());
  IControl* sheets = Ctl("cb_SMOSheet");
  sheets->SetItems({});
  sheets->SetItems(abbreviations);
  sheets->SetItemIndex(abbreviations.empty() ? -1 : 0);
  // The SMO settings.
  Ctl("cb_ShowSMO")->SetChecked(tool->ShowSMO);
  IControl* scale = Ctl("cb_SMOScale");
  // The stored number is matched as text: 10000 is entry 2. A scale that is not in the list leaves
  // nothing selected and the box blank.
  const auto at = std::find(std::begin(kScales), std::end(kScales), IntToStr(tool->ShowSMOScale));
  scale->SetItemIndex(at == std::end(kScales) ? -1 : static_cast<int32_t>(at - std::begin(kScales)));
  if (at == std::end(kScales)) scale->SetCaption("");
  Ctl("p_SMOColor")->SetColor(tool->ShowSMOColor);
  Ctl("cb_SMOOverlay")->SetChecked(tool->ShowSMOOverlay);
  // Read as property text because the fields write their text back through the same property.
  Ctl("e_SMOOverlayH")->SetCaption(tool->GetPropertyText("ShowSMOOverlayH"));
  Ctl("e_SMOOverlayV")->SetCaption(tool->GetPropertyText("ShowSMOOverlayV"));
  Ctl("p_SMOOverlayColor")->SetColor(tool->ShowSMOOverlayColor);
  // Comes after both boxes are set, since the panels depend on their ticks.
  UpdateSMOPanels();
  for (CadastralGrid grid : kGrids) FillGrid(grid);
  filling_ = was;
}

// Called by Fill, which has made sure there is a tool and has set filling_; it tests neither
// itself.
void TMapSpaces_Form::FillGrid(CadastralGrid grid) {
  TMapSpacesFrame* tool = Tool();
  const size_t g = static_cast<size_t>(grid);
  const std::string word = GridWord(grid);
  Ctl(Control(grid, "cb_Show"))->SetChecked(tool->GetPropertyBoolean("Show" + word));
  const bool sections = tool->GetSections(grid);
  Ctl(Control(grid, "cb_Sections"))->SetChecked(sections);
  ShowSectionControls(grid, sections);
  Ctl(Control(grid, "p_Color"))->SetColor(tool->GetPropertyInteger("Show" + word + "Color"));
  Ctl(Control(grid, "p_SectionsColor"))->SetColor(tool->GetPropertyInteger("Show" + word + "SectionsColor"));
  // The first call for a grid reads its file, so opening the window loads both grids.
  TMaps_SK* maps = tool->Grid(grid);
  // A grid that could not be read leaves its page disabled, saying why.
  Ctl(Control(grid, "p_"))->SetEnabled(maps != nullptr);
  IControl* reason = Ctl(Control(grid, "l_Error"));
  reason->SetCaption(maps ? std::string() : tool->GridError(grid));
  reason->SetVisible(!maps);
  ShowSheet(grid, maps ? "Mimo klad" : "Error");
  // Without a grid this empties the quadrant list, and the call below then empties columns and
  // sheets as well.
  FillFromChildren(Control(grid, "cb_Quadrant"), maps, quadrants_[g]);
  QuadrantChosen(grid);
}

// ---------------------------------------------------------------------------
// TMapSpacesFrame

SULKA_DEFINE_CLASS(TMapSpacesFrame, "t_MapSpacesFrame") {
  using C = TMapSpacesFrame;
  b.Boolean<&C::GetActive, &C::SetActive>("Active").Never();
  b.Integer<&C::FormLeft, &C::FormLeft>("FormLeft");
  b.Integer<&C::FormTop, &C::FormTop>("FormTop");
  // The plain settings are bound straight to fields, which the overlays read when they are next
  // drawn.
  b.Boolean<&C::ShowSMO, &C::ShowSMO>("ShowSMO");
  b.Integer<&C::ShowSMOScale, &C::ShowSMOScale>("ShowSMOScale");
  b.Integer<&C::ShowSMOColor, &C::ShowSMOColor>("ShowSMOColor");
  b.Boolean<&C::ShowSMOOverlay, &C::ShowSMOOverlay>("ShowSMOOverlay");
  b.Integer<&C::ShowSMOOverlayColor, &C::ShowSMOOverlayColor>("ShowSMOOverlayColor");
  b.Float<&C::ShowSMOOverlayH, &C::ShowSMOOverlayH>("ShowSMOOverlayH");
  b.Float<&C::ShowSMOOverlayV, &C::ShowSMOOverlayV>("ShowSMOOverlayV");
  b.Boolean<&C::ShowGusterberg, &C::ShowGusterberg>("ShowGusterberg");
  b.Boolean<&C::ShowStepan, &C::ShowStepan>("ShowStepan");
  // The section switches go through setters because a grid already loaded keeps the flag too and
  // has to be told.
  b.Boolean<&C::GetShowGusterbergSections, &C::SetShowGusterbergSections>("ShowGusterbergSections");
  b.Boolean<&C::GetShowStepanSections, &C::SetShowStepanSections>("ShowStepanSections");
  b.Integer<&C::ShowGusterbergColor, &C::ShowGusterbergColor>("ShowGusterbergColor");
  b.Integer<&C::ShowStepanColor, &C::ShowStepanColor>("ShowStepanColor");
  b.Integer<&C::ShowGusterbergSectionsColor, &C::ShowGusterbergSectionsColor>("ShowGusterbergSectionsColor");
  b.Integer<&C::ShowStepanSectionsColor, &C::ShowStepanSectionsColor>("ShowStepanSectionsColor");
  // Write-only: setting one of the three names starts the search.
  b.String<nullptr, &C::SetFindGusterbergName>("FindGusterbergName");
  b.String<nullptr, &C::SetFindStepanName>("FindStepanName");
  b.String<nullptr, &C::SetFindSMOName>("FindSMOName");
}

const char* TMapSpacesFrame::GridFile(CadastralGrid grid) {
  return grid == CadastralGrid::Gusterberg ? "QAR\\Klady\\Gusterberg.fnr" : "QAR\\Klady\\Stepan.fnr";
}

void TMapSpacesFrame::CreateFrame() {
  frame_ = std::make_unique<TMapSpaces_Frame>(this);
  SetFrame(frame_->Control());
}

void TMapSpacesFrame::Destroying() {
  // The window goes first, so its controls are gone before the rest of the tool is taken down.
  form_.reset();
  TFenraFrame::Destroying();
  frame_.reset();
}

// Looks for the map window among the tool's owners. Null when there is none, and the searches then
// change nothing.
TGraphicForm* TMapSpacesFrame::MapWindow() {
  TElement* e = FindUpByClass(TGraphicForm::StaticClass());
  return e ? e->As<TGraphicForm>() : nullptr;
}

// Gives the grid, reading its file at first need. A failure is remembered as well: while an error
// text is stored no new attempt is made, otherwise each mouse move over the map would try the file
// again. Open clears the texts when it makes a new window.
TMaps_SK* TMapSpacesFrame::Grid(CadastralGrid grid) {
  const size_t i = Index(grid);
  if (TMaps_SK* m = grids_[i].get()) return m;
  if (!gridErrors_[i].empty()) return nullptr;
  const std::string name = GridFile(grid);
  const std::string path = ResolvePath(ExpandPath(name));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    gridErrors_[i] = "Soubor klad " + name + " nebyl nalezen.";
    return nullptr;
  }
  const int32_t self = HandleOf(this);
  // The earlier state is kept because the tool may be busy already. While it is busy OnMouseMove
  // ignores the mouse, so moves that arrive during the reading do not ask for the grid again.
  const bool wasBusy = GetBusy();
  SetBusy(true);
  Owned<TLoad> loader(new TLoad());
  loader->FileName = path;
  std::string failure;
  try {
    loader->DoIt();
  } catch (const std::exception& e) {
    // Just noted here, since the busy state has to be restored first. The text is used if no grid
    // came out of the loader.
    failure = e.what();
  }
  // The loader lets pending messages run: the tool may be gone.
  if (!ElementByHandle(self)) return nullptr;
  SetBusy(wasBusy);
  TElement* root = loader->GetOutput();
  // The loader gives up the loaded root, so from here it is either handed to SetNextElement or
  // freed.
  loader->SetOutput(nullptr);
  auto* maps = root ? root->As<TMaps_SK>() : nullptr;
  if (!maps) {
    if (root) root->Free();  // nothing else holds it
    gridErrors_[i] = "Soubor klad " + name + " nelze načíst: " + (failure.empty() ? "neobsahuje klad." : failure);
    return nullptr;
  }
  SetNextElement(maps);
  grids_[i] = maps;
  // The sections may have been switched on before the file was read; the flag kept in the tool is
  // applied now.
  maps->Sections = sections_[i];
  return maps;
}

TSMO* TMapSpacesFrame::SMO() {
  if (TSMO* s = smo_.get()) return s;
  auto* s = new TSMO();
  SetNextElement(s);
  // Remembered before the list is read, so a call that arrives during the reading gets this same
  // object and does not start a second one.
  smo_ = s;
  const int32_t self = HandleOf(this);
  const bool wasBusy = GetBusy();
  SetBusy(true);
  try {
    s->LoadSheetList("MAPLSMO.TXT");
  } catch (const std::exception& e) {
    // The sheets read stay; the SMO page shows what there is.
    Report(e.what());
  }
  if (!ElementByHandle(self)) return nullptr;
  SetBusy(wasBusy);
  // Read again through the reference, as messages may have run since the object was made.
  return smo_.get();
}

// One interpreter serves both grids; DrawGrid sets its input, colours and section flag before each
// use.
TInterpretMap_SK* TMapSpacesFrame::GridInterpret() {
  if (TInterpretMap_SK* in = interpret_.get()) return in;
  auto* in = new TInterpretMap_SK();
  in->NoSelect = true;
  SetNextElement(in);
  interpret_ = in;
  return in;
}

void TMapSpacesFrame::SetSections(CadastralGrid grid, bool v) {
  // Stored first, so a grid read by the next line starts with the new value. A grid loaded earlier
  // gets it from the assignment there.
  sections_[Index(grid)] = v;
  if (TMaps_SK* m = Grid(grid)) m->Sections = v;
}

// Keeps the toggle button in line with the window; both Open and Close finish here.
void TMapSpacesFrame::SetButtonDown(bool down) {
  GetFrame();
  IControl* b = frame_ ? frame_->But() : nullptr;
  if (b && b->Checked() != down) b->SetChecked(down);
}

void TMapSpacesFrame::SetActive(bool active) {
  if (active) Open();
  else Close();
}

void TMapSpacesFrame::Open() {
  const int32_t self = HandleOf(this);
  // An existing window is kept, refilled and shown again. The saved position is applied to a new
  // one alone.
  if (!form_) {
    // A grid file put in place since is read now.
    for (std::string& e : gridErrors_) e.clear();
    form_ = std::make_unique<TMapSpaces_Form>(this);
    if (IForm* f = form_->Form()) {
      f->SetBounds(FormLeft, FormTop, f->Width(), f->Height());
      f->SetTool(this);
    }
  }
  // Filling may read the grid files and the sheet list, and messages that run meanwhile can close
  // the window or end the tool. Hence the test of both before the window is shown.
  form_->Fill();
  if (!ElementByHandle(self) || !form_) return;
  if (IForm* f = form_->Form()) f->SetVisible(true);
  // Showing the window may have run what closed it again.
  if (!ElementByHandle(self)) return;
  SetButtonDown(form_ != nullptr);
}

// Saves the position for the next Open before the window is destroyed. Without a window it simply
// lets the button up.
void TMapSpacesFrame::Close() {
  if (form_) {
    if (IForm* f = form_->Form()) {
      FormLeft = f->Left();
      FormTop = f->Top();
    }
    form_.reset();
  }
  SetButtonDown(false);
}

void TMapSpacesFrame::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  if (!msg) return;
  // Messages to the tool itself are handled here or by the base class. What follows looks at
  // messages meant for others and leaves handled false, so they go on to their receiver.
  if (msg->GetReceiver() == this) {
    if (msg->Message == CodeOf(MessageCode::HideForm) && msg->GetSender() == this) {
      Close();
      handled = true;
      return;
    }
    TFenraFrame::HandleMessage(msg, handled);
    return;
  }
  // The window's own messages, watched.
  const int32_t code = msg->Message;
  if (code == CodeOf(MessageCode::Redraw)) {
    // Marks that overlays are owed. They are not drawn yet, because the map's own drawing would go
    // over them.
    due_ = true;
    return;
  }
  if (code == CodeOf(MessageCode::MouseMove)) {
    // A flag of its own, so that watching the mouse cannot mark the window's message as handled.
    bool watched = false;
    OnMouseMove(msg, watched);
    return;
  }
  // Without a redraw before it the end of some work changes nothing, so one redraw leads to one
  // drawing of the overlays.
  if (code != CodeOf(MessageCode::WorkDone) || !due_) return;
  // Only the end of the window's whole drawing counts: a pass that later
  // passes follow, and a drawing the window starts again at once, leave
  // the overlays to the drawing still to come.
  TElement* sender = msg->GetSender();
  auto* drawing = sender ? sender->As<TUniversalInterpret>() : nullptr;
  if (!drawing || drawing->GetBusy()) return;
  TElement* receiver = msg->GetReceiver();
  auto* window = receiver ? receiver->As<TGraphicForm>() : nullptr;
  // Passes over a drawing that is not the window's current one, and one the window is about to
  // restart. due_ stays set in both cases, so a later end of work draws the overlays.
  if (window && (window->GetInterpret() != drawing || window->Flag(TTool::kRestart))) return;
  // Cleared before the drawing: a grid read on the way can let messages run, and another end of
  // work must not draw the overlays a second time.
  due_ = false;
  if (!GetDevice()) return;
  // Kept as a handle for the same reason: the window may be gone once the overlays are drawn.
  const int32_t windowHandle = window ? HandleOf(window) : 0;
  DrawOverlays();
  // Shown at once: a message to the window could be taken by its active
  // tool on the way.
  if (auto* w = ByHandle<TGraphicForm>(windowHandle)) {
    bool shown = false;
    TFenraMessage* none = nullptr;
    w->OnRefreshImage(none, shown);
  }
}

void TMapSpacesFrame::DrawOverlays() {
  TDevice* d = GetDevice();
  if (!d) return;
  // A copy, since the overlays replace the device's pen. A device without one is given a default
  // pen at the end.
  const TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen{};
  if (ShowGusterberg) DrawGrid(CadastralGrid::Gusterberg);
  if (ShowStepan) DrawGrid(CadastralGrid::Stepan);
  if (ShowSMO) DrawSMO();
  // The window's own drawings go on with the pen they had.
  if (TDevice* still = GetDevice()) still->SetPen(pen);
}

void TMapSpacesFrame::DrawGrid(CadastralGrid grid) {
  TDevice* d = GetDevice();
  TMaps_SK* maps = Grid(grid);
  if (!d || !maps) return;
  const bool gusterberg = grid == CadastralGrid::Gusterberg;
  // The interpreter is shared, so input, flag and colours are set afresh here; whatever the other
  // grid left in it is overwritten.
  TInterpretMap_SK* in = GridInterpret();
  in->SetInput(maps);
  in->ShowSections = sections_[Index(grid)];
  in->Color = gusterberg ? ShowGusterbergColor : ShowStepanColor;
  in->SectionsColor = gusterberg ? ShowGusterbergSectionsColor : ShowStepanSectionsColor;
  try {
    in->Start(d);
    in->DoIt();
  } catch (const std::exception&) {
    // The overlay is a help only; the map stays as it was drawn.
  }
  // Stands after the catch block, so the interpreter lets go of the device after a failed drawing
  // as well.
  in->SetDevice(nullptr);
}

void TMapSpacesFrame::DrawSMO() {
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!p) return;
  TRectRec r;
  p->GetDrawModelRect(r);
  // The cell of the scale 5000, used for other unknown scales too. The rest grow in proportion:
  // 25000 is five times 5000, so the cell is 5 * 2500 = 12500 by 5 * 2000 = 10000.
  double w = 2500, h = 2000;
  switch (ShowSMOScale) {
    case 10000: w = 5000, h = 4000; break;
    case 25000: w = 12500, h = 10000; break;
    case 50000: w = 25000, h = 20000; break;
    default: break;
  }
  // Written as a negated test so that NaN edges fail it as well as a rectangle turned inside out.
  // The differences must be finite, or the line loops would have no useful end.
  if (!(r.MinX <= r.MaxX && r.MinY <= r.MaxY) || !std::isfinite(r.MaxX - r.MinX) || !std::isfinite(r.MaxY - r.MinY))
    return;
  // Rounding goes towards zero. With w = 2500, a MinX of 742300 gives 740000, the line just before
  // the edge; -742300 gives -740000, the first line inside. No line in view is missed either way.
  const double x0 = std::trunc(r.MinX / w) * w, y0 = std::trunc(r.MinY / h) * h;
  auto vertical = [&](double x) {
    d->MoveTo(x, r.MinY);
    d->LineTo(x, r.MaxY);
  };
  auto horizontal = [&](double y) {
    d->MoveTo(r.MinX, y);
    d->LineTo(r.MaxX, y);
  };
  auto usePen = [&](int32_t color) {
    d->SetPen(TDevicePen{static_cast<TColor>(color), 1, TPenStyle::psSolid});
    d->SetPenWidth(1);
  };
  // Draws a pair of lines around each grid line, dx or dy to either side of it.
  if (ShowSMOOverlay) {
    const double dx = ShowSMOOverlayH, dy = ShowSMOOverlayV;
    usePen(ShowSMOOverlayColor);
    // Begins one cell earlier when that cell's right-hand line falls in view. With MinX -742300, w
    // 2500 and dx 300, x0 is -740000; the line before it is -742500, and -742500 + 300 = -742200
    // is visible, so the loop starts there.
    double x = x0 - w + dx > r.MinX ? x0 - w : x0;
    // Runs on until even the left line of the pair is past the edge. The tests inside drop the
    // half of a pair that lies outside, such as -742800 in the example above.
    for (int n = 0; x - dx <= r.MaxX && n < kMaxLines; ++n, x += w) {
      if (x - dx >= r.MinX) vertical(x - dx);
      if (x + dx <= r.MaxX) vertical(x + dx);
    }
    double y = y0 - h + dy > r.MinY ? y0 - h : y0;
    for (int n = 0; y - dy <= r.MaxY && n < kMaxLines; ++n, y += h) {
      if (y - dy >= r.MinY) horizontal(y - dy);
      if (y + dy <= r.MaxY) horizontal(y + dy);
    }
  }
  // The grid itself comes last and so lies over the overlay lines where they cross.
  usePen(ShowSMOColor);
  int n = 0;
  for (double x = x0; x <= r.MaxX && n < kMaxLines; x += w, ++n) vertical(x);
  n = 0;
  for (double y = y0; y <= r.MaxY && n < kMaxLines; y += h, ++n) horizontal(y);
}

void TMapSpacesFrame::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  handled = false;
  auto* e = msg ? msg->As<TFenraMouseEvent>() : nullptr;
  // A grid being read reports nothing meanwhile.
  if (!e || !form_ || GetBusy()) return;
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!p) return;
  double x = 0, y = 0;
  // The event has page coordinates, while the sheets are looked up in the model's.
  p->PageToModelPoint(e->X, e->Y, x, y);
  ShowAt(x, y);
}

void TMapSpacesFrame::ShowAt(double x, double y) {
  if (!form_) return;
  const int32_t page = form_->ActivePage();
  if (page == TMapSpaces_Form::kSMOPage) {
    TSMO* smo = SMO();
    // Asking for the sheets may have read the list and let messages run, so the window is tested a
    // second time. The grid pages below do the same.
    if (!smo || !form_) return;
    const SheetTexts t = smo->TextsAt(x, y);
    if (!t.Found) {
      form_->ShowSMOTexts({" ", " ", " ", " ", " "});
      return;
    }
    // The order is that of kSMOLabels: 50, 25, 2, 5, 10. The third text is made here; a Quarter2
    // of 3 shows as " / 3".
    form_->ShowSMOTexts({t.Name50, t.Name25, " / " + IntToStr(t.Quarter2), t.Name5, t.Name10});
    return;
  }
  for (CadastralGrid grid : kGrids) {
    if (page != PageOf(grid)) continue;
    TMaps_SK* maps = Grid(grid);
    if (!form_) return;
    if (!maps) {
      form_->ShowSheet(grid, "Error");
      return;
    }
    // A point outside the grid gives no sheet. With sections on the full name is shown, otherwise
    // the sheet's plain name.
    TMap_SK* sheet = maps->FindMapAt(x, y);
    form_->ShowSheet(grid, !sheet ? std::string("Mimo klad") : sections_[Index(grid)] ? sheet->GetFullName()
                                                                                      : sheet->GetName());
  }
}

void TMapSpacesFrame::FitMapTo(TElement* e) {
  TGraphicForm* map = MapWindow();
  if (!map || !e) return;
  map->SetElementForProjection(e);
  // The messages run here, before returning, while the element still exists: the section and the
  // SMO cell are temporaries that their callers free right after this call.
  MessagePump().ProcessMessages();
}

void TMapSpacesFrame::FindGridSheet(CadastralGrid grid, const std::string& name) {
  // Without a map window there is nothing to fit, so the search ends without a warning.
  if (!MapWindow()) return;
  TMaps_SK* maps = Grid(grid);
  TMap_SK* sheet = maps && !name.empty() ? maps->FindMapByName(name) : nullptr;
  if (!sheet) {
    SayNoSheet();
    return;
  }
  if (sections_[Index(grid)]) {
    // The number is 0 when the window is closed or the text is no whole number. Where
    // CreateSection gives no section, the whole sheet is fitted below.
    const int32_t number = form_ ? NumberIn(form_->Text(Control(grid, "cb_Section"))) : 0;
    if (Owned<TMap_SK> section = sheet->CreateSection(number)) {
      FitMapTo(section.get());
      return;
    }
  }
  FitMapTo(sheet);
}

void TMapSpacesFrame::SetFindSMOName(const std::string& abbreviation) {
  TSMO* smo = SMO();
  if (!MapWindow()) return;
  TSMO_50* sheet = smo ? smo->FindSheetByAbbrev(abbreviation) : nullptr;
  // With no window open the cell defaults to column 0, row 0. With one open, an empty or odd text
  // gives -1 and ends in the warning.
  const int32_t column = form_ ? CellIndexIn(form_->Text("cb_SMOColumn")) : 0;
  const int32_t row = form_ ? CellIndexIn(form_->Text("cb_SMORow")) : 0;
  if (!sheet || column < 0 || row < 0) {
    SayNoSheet();
    return;
  }
  // Cells count from the sheet's maximum X and maximum Y edges.
  const double maxX = sheet->GetMaxX() - column * kCellWidth;
  // With a maximum X of 100000 and column 3, maxX is 100000 - 3 * 2500 = 92500, and the cell spans
  // 90000 to 92500. Rows work alike with 2000. Ten columns by ten rows cover 25000 by 20000, the
  // cell DrawSMO uses for 50000.
  const double maxY = sheet->GetMaxY() - row * kCellHeight;
  Owned<TRectEntity> cell(new TRectEntity());
  cell->SetRectangle(new TRectangle(maxX - kCellWidth, maxY - kCellHeight, maxX, maxY));
  FitMapTo(cell.get());
}

void RegisterMapSpacesModule() { RegisterElementClass(TMapSpacesFrame::StaticClass()); }

}  // namespace sulka
