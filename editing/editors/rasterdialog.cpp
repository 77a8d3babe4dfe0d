/*
 * Runs the two-page raster form and writes the chosen colours back into the rasters. CreateForm
 * makes the controls under fixed names, and the other methods find them by name and skip one that
 * is absent. The folder and the common colour are kept both in fields and in controls: DoIt copies
 * the fields into the controls, lets the base class run the dialog, then reads the controls back.
 * Input decides the opening page and Output is the layer whose rasters are recoloured. Deleting,
 * loading and moving are only reported through Result, not carried out here.
 */
#include "editing/editors/rasterdialog.h"

#include <filesystem>
#include <system_error>

#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "exchange/raster/rasters.h"
#include "platform/ui.h"
#include "shell/selectdir.h"
#include "shell/textdialog.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "t_RasterDialog";
constexpr int32_t kWidth = 264;
constexpr int32_t kHeight = 290;
constexpr int32_t kTabHeight = 20;
constexpr int32_t kButtonPanel = 43;
constexpr int32_t kDeleteRow = 30;
// The sheets get what the tab strip, the button panel and the delete row leave: 290 - 20 - 43 - 30
// = 197 pixels.
constexpr int32_t kPageHeight = kHeight - kTabHeight - kButtonPanel - kDeleteRow;

// Both arrays are indexed by page, 0 for the single raster and 1 for all rasters, so their order
// must stay the same.
constexpr const char* kSheets[2] = {"ts_Raster", "ts_All"};
constexpr const char* kTabs[2] = {"tab_Raster", "tab_All"};
constexpr const char* kDeleteOne = "Odstranit rastr z modelu";
constexpr const char* kDeleteAll = "Odstranit všechny rastry z modelu";

// The rows of the page "Rastr": caption and the name of the value label.
struct Row {
  const char* caption;
  // Null for a row that gets no value label.
  const char* value;
};
// FillRaster looks the labels up by these names, and a name that differs there leaves its label
// blank without an error. The colour row must stay last, because CreateForm places the colour
// panel from where the loop over the rows ends.
constexpr Row kRows[] = {
    {"Soubor:", "l_File"},           {"Velikost:", "l_FileSize"},        {"Typ:", "l_RasTyp"},
    {"Komprimace:", "l_Compres"},    {"Dlaždice:", "l_Tiled"},           {"Šířka v pixlech:", "l_PixelWidth"},
    {"Výška v pixlech:", "l_PixelHeight"}, {"Šířka pixelu v m:", "l_HorizRes"}, {"Výška pixelu v m:", "l_VertRes"},
    {"Barva:", nullptr},
};
constexpr int32_t kRowHeight = 17;
constexpr int32_t kCaptionWidth = 100;

IControl* Make(ControlKind kind, std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w, int32_t h,
               std::string_view caption = {}) {
  IControl* c = CreateControlAt(kind, name, parent, l, t, w, h);
  if (c && !caption.empty()) c->SetCaption(caption);
  return c;
}

}  // namespace

std::string RasterTypeText(int32_t rasTyp) {
  switch (rasTyp) {
    case 0: return "Binární rastr";
    case 1: return "8 bitový šedotónový rastr";
    case 2: return "8 bitový barevný rastr";
    case 3: return "4 bitový šedotónový rastr";
    case 4: return "4 bitový barevný rastr";
    case 5: return "24 bitový barevný rastr";
    default: return "Neznámý";
  }
}

std::string RasterCompressionText(int32_t compres) {
  switch (compres) {
    case 0: return "Nekomprimovaný";
    case 1: return "Packbits";
    case 2: return "CCITT Group 3";
    case 3: return "CCITT Group 4";
    case 4: return "LZW";
    case 5: return "CCITT Group 3 modifikovaná";
    default: return "Neznámá";
  }
}

SULKA_DEFINE_CLASS(TRasterDialog, kUnit) {
  using C = TRasterDialog;
  b.Object<TEntity, &C::GetRasterLayer, nullptr>("RasterLayer").Never();
  b.Integer<&C::GetColor>("Color").Never();
  b.Integer<&C::GetAllColor, &C::SetAllColor>("AllColor");
  b.Boolean<&C::GetAllRasters, &C::SetAllRasters>("AllRasters").Never();
  b.String<&C::GetDirectory, &C::SetDirectory>("Directory");
  b.Boolean<nullptr, &C::SetNext>("Next").Never();
}

TEntity* TRasterDialog::GetRasterLayer() const {
  TElement* out = GetOutput();
  return out ? out->AsEntity() : nullptr;
}

// Null without an input or with one of another class; DoIt then offers only the page of all
// rasters.
TRaster* TRasterDialog::InputRaster() const {
  TElement* in = GetInput();
  return in ? in->As<TRaster>() : nullptr;
}

void TRasterDialog::CreateForm() {
  IForm* f = NewDialogForm("TRasterDialog_Form", "Rastr", kWidth, kHeight, 300, 150);
  if (IControl* tabs = Make(ControlKind::Panel, "PageControl1", f, 0, 0, kWidth, kTabHeight)) {
    const char* captions[2] = {"Rastr", "Všechny &rastry"};
    const int32_t widths[2] = {70, 120};
    // The second tab starts at 4 + 70 + 4 = 78. The handler captures the page by value, as the
    // loop variable is gone when the click comes.
    for (int page = 0, left = 4; page < 2; left += widths[page] + 4, ++page)
      if (IControl* t = Make(ControlKind::RadioButton, kTabs[page], tabs, left, 1, widths[page], 18, captions[page]))
        t->OnClick = [this, page] { SetAllRasters(page == 1); };
  }
  IControl* sheets[2] = {};
  for (int page = 0; page < 2; ++page)
    sheets[page] = Make(ControlKind::Panel, kSheets[page], f, 0, kTabHeight, kWidth, kPageHeight);

  if (IControl* s = sheets[0]) {
    int32_t top = 4;
    int n = 0;
    for (const Row& row : kRows) {
      if (IControl* l = Make(ControlKind::Label, "l_Caption" + IntToStr(++n), s, 4, top, kCaptionWidth, 15, row.caption))
        l->SetTextAlign(TTextAlign::taRightJustify);
      if (row.value) Make(ControlKind::Label, row.value, s, kCaptionWidth + 8, top, kWidth - kCaptionWidth - 12, 15);
      top += kRowHeight;
    }
    // After ten rows top is 4 + 10 * 17 = 174, so the panel sits at 174 - 17 - 1 = 156, one pixel
    // above the caption of the last row.
    if (IControl* p = Make(ControlKind::Panel, "p_Color", s, kCaptionWidth + 8, top - kRowHeight - 1, 48, 17)) {
      p->SetColor(kNoRasterColor);
      p->OnClick = [this] { PickPanelColor("p_Color"); };
    }
    if (IControl* b = Make(ControlKind::Button, "b_Posun", s, 4, top + 6, 96, 25, "Posun"))
      b->SetModalResult(kRasterResultMove);
    if (IControl* b = Make(ControlKind::Button, "b_Next", s, kWidth - 104, top + 6, 100, 25, "Další rastr ->"))
      b->SetModalResult(kRasterResultNext);
  }
  if (IControl* s = sheets[1]) {
    Make(ControlKind::Label, "l_AllColor", s, 4, 10, 120, 15, "Barva všech rastrů:");
    if (IControl* p = Make(ControlKind::Panel, "p_AllColor", s, 128, 8, 48, 17)) {
      p->SetColor(0);
      p->OnClick = [this] { PickPanelColor("p_AllColor"); };
    }
    Make(ControlKind::Label, "l_Directory", s, 4, 40, 150, 15, "Cesta k rastrům:");
    Make(ControlKind::Edit, "ed_Directory", s, 4, 57, kWidth - 40, 21);
    if (IControl* b = Make(ControlKind::Button, "b_Directory", s, kWidth - 32, 56, 28, 23, "..."))
      b->OnClick = [this] { ChooseDirectory(); };
    if (IControl* b = Make(ControlKind::Button, "b_Load", s, 4, 90, kWidth - 8, 25, "Z adresáře načíst rastry"))
      b->SetModalResult(kRasterResultLoad);
  }
  // A child of the form and not of a sheet, so it stays visible on both pages; ShowPage changes
  // its caption.
  if (IControl* b = Make(ControlKind::Button, "b_Delete", f, 4, kHeight - kButtonPanel - kDeleteRow + 3, kWidth - 8,
                         25, kDeleteOne))
    b->SetModalResult(kRasterResultDelete);
  // ShowPage finds its controls through the form, so the form has to be set first.
  SetForm(f);
  ShowPage(false);
}

void TRasterDialog::ShowPage(bool all) {
  all_ = all;
  for (int page = 0; page < 2; ++page) {
    if (IControl* sheet = FindFormControl(kSheets[page])) sheet->SetVisible((page == 1) == all);
    // A tab is touched only when its state differs from the page shown. With all true, page 1
    // compares to true and page 0 to false.
    if (IControl* tab = FindFormControl(kTabs[page]); tab && tab->Checked() != ((page == 1) == all))
      tab->SetChecked((page == 1) == all);
  }
  if (IControl* b = FindFormControl("b_Delete")) b->SetCaption(all ? kDeleteAll : kDeleteOne);
}

int32_t TRasterDialog::GetColor() {
  IControl* p = FindFormControl("p_Color");
  return p ? p->Color() : kNoRasterColor;
}

// The panel wins over the field, since PickPanelColor changes only the panel; the field catches up
// at the end of DoIt.
int32_t TRasterDialog::GetAllColor() {
  IControl* p = GetForm() ? FindFormControl("p_AllColor") : nullptr;
  return p ? p->Color() : allColor_;
}

void TRasterDialog::SetAllColor(int32_t color) {
  allColor_ = color;
  if (IControl* p = FindFormControl("p_AllColor")) p->SetColor(color);
}

bool TRasterDialog::GetAllRasters() { return all_; }

void TRasterDialog::SetAllRasters(bool all) {
  // The form is asked for before the page is chosen, because CreateForm ends by showing the first
  // page and would undo the choice if it ran later.
  GetForm();
  ShowPage(all);
  MessagePump().ProcessMessages();
}

std::string TRasterDialog::GetDirectory() {
  IControl* e = GetForm() ? FindFormControl("ed_Directory") : nullptr;
  return e ? e->Caption() : directory_;
}

void TRasterDialog::SetDirectory(const std::string& folder) {
  directory_ = folder;
  if (IControl* e = FindFormControl("ed_Directory")) e->SetCaption(folder);
}

// The flag is kept as well, so that DoIt can apply it again when it opens the form with a raster.
void TRasterDialog::SetNext(bool on) {
  next_ = on;
  if (IControl* b = FindFormControl("b_Next")) b->SetEnabled(on);
}

void TRasterDialog::ChooseDirectory() {
  const int32_t self = HandleOf(this);
  Owned<TSelectDirDialog> picker = MakeOwned<TSelectDirDialog>();
  picker->Caption = "Výběr složky rastrů...";
  const std::string current = GetDirectory();
  std::error_code ec;
  const std::string folder = current.empty() ? current : ResolvePath(ExpandPath(current));
  // With the error code a path that can't be examined counts as no folder instead of throwing; the
  // picker then keeps its own starting folder.
  if (!folder.empty() && std::filesystem::is_directory(folder, ec)) picker->Directory = folder;
  picker->DoIt();
  // The dialog may be destroyed while the picker runs, so no member is touched until the handle
  // taken before still leads to this object.
  if (ElementByHandle(self) != this) return;
  if (picker->result) SetDirectory(picker->Directory);
}

void TRasterDialog::PickPanelColor(const char* panel) {
  IControl* p = FindFormControl(panel);
  // A disabled panel belongs to a raster without a colour of its own, and a click on it does
  // nothing.
  if (!p || !p->Enabled()) return;
  ControlRef ref(p);
  const int32_t self = HandleOf(this);
  Owned<TFenra_ColorDialog> picker = MakeOwned<TFenra_ColorDialog>();
  picker->Color = p->Color();
  picker->DoIt();
  // The panel can vanish apart from the dialog, so both are checked before the colour is stored.
  if (ElementByHandle(self) != this || !ref) return;
  if (picker->Result) ref->SetColor(picker->Color);
}

void TRasterDialog::FillRaster(TRaster* raster) {
  auto set = [this](const char* name, const std::string& text) {
    if (IControl* c = FindFormControl(name)) c->SetCaption(text);
  };
  const std::string file = raster->GetFileName();
  set("l_File", file);
  // The value label is only 264 - 100 - 12 = 152 pixels wide, so the hint carries the whole file
  // name too.
  if (IControl* c = FindFormControl("l_File")) c->SetHint(file);
  set("l_FileSize", IntToStr(raster->GetFileSize()));
  set("l_RasTyp", RasterTypeText(raster->GetRasTyp()));
  set("l_Compres", RasterCompressionText(raster->GetCompres()));
  set("l_Tiled", raster->GetTiled() ? "Ano" : "Ne");
  set("l_PixelWidth", IntToStr(raster->GetPixelWidth()));
  set("l_PixelHeight", IntToStr(raster->GetPixelHeight()));
  set("l_HorizRes", FloatToStr(raster->GetHorizRes()));
  set("l_VertRes", FloatToStr(raster->GetVertRes()));
  if (IControl* p = FindFormControl("p_Color")) {
    // Only a two-colour raster is drawn in a colour of its own.
    const bool own = raster->GetRasTyp() == 0;
    p->SetColor(own ? raster->Color : kNoRasterColor);
    // The enabled state doubles as a flag: DoIt writes the panel's colour back only while it is
    // on.
    p->SetEnabled(own);
  }
}

void TRasterDialog::DoIt() {
  GetForm();
  SetDirectory(directory_);
  SetAllColor(allColor_);
  TRaster* raster = InputRaster();
  if (raster) {
    // An earlier run without a raster may have hidden this tab.
    if (IControl* tab = FindFormControl(kTabs[0])) tab->SetVisible(true);
    SetNext(next_);
    ShowPage(false);
    FillRaster(raster);
  } else {
    ShowPage(true);
    if (IControl* tab = FindFormControl(kTabs[0])) tab->SetVisible(false);
  }
  const int32_t self = HandleOf(this);
  TFenraDialog::DoIt();
  if (ElementByHandle(self) != this) return;
  // Read back whatever the result was, so the folder and colour last shown are there for the next
  // run.
  directory_ = GetDirectory();
  allColor_ = GetAllColor();
  if (Result == kResultOK) {
    if (all_) {
      // A choice for all rasters leaves no single raster as the input, here and after deleting
      // all.
      SetInput(nullptr);
      // Without a layer the loop runs over an empty list, and children that are not rasters are
      // passed over.
      for (TElement* e : GetRasterLayer() ? GetRasterLayer()->Children() : std::vector<TElement*>{})
        if (auto* r = e ? e->As<TRaster>() : nullptr) r->Color = allColor_;
    } else if (TRaster* r = InputRaster()) {
      // The grey of a raster in its own colours is no colour of it.
      if (IControl* p = FindFormControl("p_Color"); p && p->Enabled()) r->Color = p->Color();
    }
  } else if (Result == kRasterResultDelete && all_) {
    SetInput(nullptr);
  }
}

void RegisterRasterDialogModule() { RegisterElementClass(TRasterDialog::StaticClass()); }

}  // namespace sulka
