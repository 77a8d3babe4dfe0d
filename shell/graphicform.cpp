/*
 * Runs a map window by joining its form, its TGraphicView and the tool groups in its bars. The
 * constructor makes the form, the image device and the interpret in a fixed order. After that,
 * input caught by the form's callbacks is posted as messages, and the handlers here answer them,
 * handing the drawing and view changes to view_, which calls back through the hooks from
 * ViewHooks. The menus are filled from the tool groups at each DoIt, with listed_ keeping how far
 * each group has been listed. The tool can outlive its form, so controls are looked up by name
 * when needed and a missing one is passed over.
 */
#include "shell/graphicform.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "core/base/numtext.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/files/inifile.h"
#include "geometry/canvas.h"
#include "geometry/coordinate.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/universal.h"
#include "render/models/modelbuilder.h"
#include "shell/actions.h"
#include "shell/selectedgeometry.h"
#include "shell/toolgroup.h"
#include "ui/devicetool.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

// The wheel's steps.
constexpr double kWheelIn = 0.75;
// The factors multiply the scale and do not undo each other: from 1000 a step in gives 750, and a
// step out from there gives 1125.
constexpr double kWheelOut = 1.5;
// The height of one line of the status bar's panels.
constexpr int32_t kStatusLine = 16;

// Answers nil when the factory makes no control, so callers that go on with the item test it. The
// caption "-" makes a separator line, and such items get an empty name because nothing looks them
// up again.
IControl* NewMenuItem(IControl* parent, std::string_view name, std::string_view caption) {
  IControl* item = WidgetFactory().CreateControl(ControlKind::MenuItem, name, parent);
  if (item) item->SetCaption(caption);
  return item;
}

// The one test shared by RestoreShownBars, ListCommands and BarsMenu, so the same groups are
// restored, listed and given a bar item. Menu groups, the window's task groups and groups without
// a form are left out; nil is accepted, so the result of a failed cast can be passed straight in.
bool ListedInMenus(TExtendedToolGroup* group, TGraphicForm& window) {
  return group && !group->As<TMenuGroup>() && group != window.GetTasks() && group != window.GetTaskTools() &&
         group->GetForm();
}

}  // namespace

// The first accessor reads and the second writes, and nullptr closes that direction: Projection
// can only be read. Write-only properties such as Zoom, ShiftView or ViewAll act as commands,
// where the assignment itself does the work.
SULKA_DEFINE_CLASS(TGraphicForm, "t_GraphicForm") {
  b.Object<TTool, nullptr, &TGraphicForm::SetNextTool>("NextTool");
  b.String<&TGraphicForm::GetActiveToolName, &TGraphicForm::SetActiveToolName>("ActiveToolName");
  b.String<&TGraphicForm::GetActiveToolClassName, &TGraphicForm::SetActiveToolClassName>("ActiveToolClassName");
  b.Integer<&TGraphicForm::GetPageColor, &TGraphicForm::SetPageColor>("PageColor");
  b.Object<TProjection, &TGraphicForm::GetProjectionProp, nullptr>("Projection");
  b.Object<TInterpretScript, &TGraphicForm::GetInterpretScript, &TGraphicForm::SetInterpretScript>(
      "InterpretScript");
  b.Boolean<nullptr, &TGraphicForm::SetBreakReView>("BreakReView");
  b.Object<TElement, nullptr, &TGraphicForm::SetElementForReView>("ElementForReView");
  b.Object<TElement, nullptr, &TGraphicForm::SetElementForKillReView>("ElementForKillReView");
  b.Object<TElement, nullptr, &TGraphicForm::SetElementForProjection>("ElementForProjection");
  b.Object<TElement, nullptr, &TGraphicForm::SetElementForPattern>("ElementForPattern");
  b.Object<TElement, nullptr, &TGraphicForm::SetReViewByElement>("ReViewByElement");
  b.String<nullptr, &TGraphicForm::SetShiftView>("ShiftView");
  b.String<nullptr, &TGraphicForm::SetZoom>("Zoom");
  b.Boolean<nullptr, &TGraphicForm::SetViewAll>("ViewAll");
  b.Boolean<nullptr, &TGraphicForm::SetFreeForm>("FreeForm");
  b.Float<&TGraphicForm::MinScale, &TGraphicForm::MinScale>("MinScale");
}

// The order matters: the image must exist before the device and its bitmap are set up, and
// ConnectInterpret needs both the device and the interpret. While this constructor runs, C++ calls
// this class's versions of the virtual steps, so a derived class's overrides, AfterCreate
// included, are not reached from here. The RawInit constructor runs none of these steps.
TGraphicForm::TGraphicForm() {
  GetForm();
  CreateDevice();
  AttachBitmap();
  CreateInterpret();
  ConnectInterpret();
  AfterCreate();
}

// The form goes first, while this class's members are still whole; the base takes down the rest
// afterwards.
void TGraphicForm::Destroying() {
  FreeTheForm();
  TExtendedFormTool::Destroying();
}

// ---------------------------------------------------------------------------
// Construction

void TGraphicForm::CreateForm() {
  // The extended layout comes with its controls already named; what follows adapts them to a map
  // window, and each of those lookups allows for a control that is not there.
  IForm* f = NewExtendedForm("Graphic_Form", "Graphic_Form");
  // The view menu lists the window's tool bars, each shown or hidden by
  // its item, after the view commands (BarsMenu); the menu bar is the
  // window's only way to its commands, so it cannot be hidden.
  if (IControl* menuItem = f->FindControl("Menu1")) menuItem->Destroy();
  // BarsMenu makes its own item under this name later, beside the "Bars" item. The status bar
  // itself is the control "StatusBar" and stays.
  if (IControl* status = f->FindControl("Statusbar1")) {
    status->Destroy();
  }
  // The status bar's first panel takes the room the second leaves; the
  // second shows only when it has a text.
  if (IControl* panel0 = f->FindControl("StatusPanel0")) {
    panel0->SetCaption("");
    panel0->SetAlign(TAlign::alClient);
    // One line: a text too long for it ends at the bar's edge instead of
    // showing the top of a second line (the whole text is the panel's tip
    // and goes to the protocol).
    panel0->SetWordWrap(false);
  }
  if (IControl* panel1 = f->FindControl("StatusPanel1")) {
    panel1->SetAlign(TAlign::alRight);
    panel1->SetVisible(false);
  }
  // A map window's bars take no docked windows.
  for (const char* name : {"LeftBar", "RightBar", "BottomBar"})
    if (IControl* bar = f->FindControl(name)) bar->SetDockSite(false);
  // The panel fills what the bars leave, and the image fills the panel, so the image's size is the
  // room for the picture. FormResize and AfterMenuChange compare that size to decide whether a
  // redraw is needed.
  IControl* panel = WidgetFactory().CreateControl(ControlKind::Panel, "Panel1", f);
  panel->SetAlign(TAlign::alClient);
  IControl* image = WidgetFactory().CreateControl(ControlKind::Image, "Image", panel);
  image->SetAlign(TAlign::alClient);
  // The callbacks keep the tool's handle, not its pointer, and look it up at each event. An event
  // that comes when the tool is gone finds nil and does nothing.
  const int32_t self = HandleOf(this);
  auto tool = [self]() -> TGraphicForm* {
    TElement* e = ElementByHandle(self);
    return e ? e->As<TGraphicForm>() : nullptr;
  };
  image->OnInput = [tool](const InputEvent& e) {
    if (TGraphicForm* t = tool()) t->ImageInput(e);
  };
  // The place of the drop is ignored; only the handles are passed on.
  image->OnDropElements = [tool](const std::vector<int32_t>& handles, int32_t, int32_t) {
    if (TGraphicForm* t = tool()) t->DropElements(handles);
  };
  f->OnInput = [tool](const InputEvent& e) {
    if (TGraphicForm* t = tool()) t->FormInput(e);
  };
  f->OnClose = [tool] {
    if (TGraphicForm* t = tool()) t->FormClose();
  };
  f->OnResize = [tool] {
    if (TGraphicForm* t = tool()) t->FormResize();
  };
  f->OnShow = [tool] {
    if (TGraphicForm* t = tool()) t->FormShow();
  };
  SetForm(f);
}

IControl* TGraphicForm::Image() {
  IForm* f = GetForm();
  return f ? f->FindControl("Image") : nullptr;
}

void TGraphicForm::CreateDevice() { view_.CreateDevice(); }

void TGraphicForm::AttachBitmap() { view_.AttachBitmap(); }

void TGraphicForm::CreateInterpret() { SetInterpret(new TUniversalInterpret()); }

// Must run after CreateDevice and CreateInterpret; without an interpret there is nothing to
// connect.
void TGraphicForm::ConnectInterpret() {
  if (TInterpret* in = GetInterpret()) in->SetDevice(GetDevice());
}

// SetFreeForm, the view's close hook and Destroying all end here. The form is let go through
// SetForm, not deleted directly, and f must not be used after that.
void TGraphicForm::FreeTheForm() {
  if (IForm* f = GetForm()) {
    // Its callbacks die with it; nothing it runs may reach the tool after.
    SetForm(nullptr);
    (void)f;
  }
}

// ---------------------------------------------------------------------------
// The form and its texts

std::string TGraphicForm::GetFormCaption() {
  IForm* f = GetForm();
  return f ? f->Caption() : std::string();
}

void TGraphicForm::SetFormCaption(const std::string& caption) {
  if (IForm* f = GetForm()) f->SetCaption(caption);
}

// Works as a command: true frees the form, false does nothing and does not bring a freed form
// back.
void TGraphicForm::SetFreeForm(bool v) {
  if (v) FreeTheForm();
}

std::string TGraphicForm::GetText() {
  IForm* f = GetForm();
  IControl* p = f ? f->FindControl("StatusPanel0") : nullptr;
  return p ? p->Caption() : std::string();
}

// Setting this text empties the second panel, so a caller that wants both filled must call SetText
// first and SetText1 after it.
void TGraphicForm::SetText(const std::string& v) {
  IForm* f = GetForm();
  IControl* p = f ? f->FindControl("StatusPanel0") : nullptr;
  if (!p) return;
  p->SetCaption(v);
  // The whole text stays at hand under the mouse.
  p->SetHint(v);
  // A new text is news: a file name the second panel showed for an earlier one goes.
  SetText1("");
}

// Measures what the panel holds now, not the argument, so the text must already have been set
// there. With a panel 20 high, a text 32 high goes to the protocol; a panel not laid out yet, of
// height 0, is taken as 16, so a single line of 16 is not sent.
void TGraphicForm::StatusSaid(const std::string& text) {
  IForm* f = GetForm();
  IControl* p = f ? f->FindControl("StatusPanel0") : nullptr;
  // The panel shows one line: a text that wraps to more is cut there.
  if (p && !text.empty() && p->TextHeight() > std::max<int32_t>(p->Height(), kStatusLine))
    PostText(this, MessageCode::ProtocolText, text);
}

std::string TGraphicForm::GetText1() {
  IForm* f = GetForm();
  IControl* p = f ? f->FindControl("StatusPanel1") : nullptr;
  return p ? p->Caption() : std::string();
}

// An empty text hides the panel, and the first panel then takes its room.
void TGraphicForm::SetText1(const std::string& v) {
  IForm* f = GetForm();
  IControl* p = f ? f->FindControl("StatusPanel1") : nullptr;
  if (!p) return;
  p->SetCaption(v);
  p->SetHint(v);
  p->SetVisible(!v.empty());
}

int32_t TGraphicForm::GetCursor() { return view_.GetCursor(); }

void TGraphicForm::SetCursor(int32_t cursor) { view_.SetCursor(cursor); }

// A message that is no cursor event leaves handled as it came.
void TGraphicForm::OnCursorEvent(TFenraMessage*& msg, bool& handled) {
  auto* c = msg ? msg->As<TFenraCursorEvent>() : nullptr;
  if (!c) return;
  handled = true;
  SetCursor(c->CursorNumber);
}

void TGraphicForm::SetVisible(bool v) {
  IForm* f = GetForm();
  if (!f) return;
  try {
    f->SetVisible(v);
    // The window lays its bars and image out as it appears (the bars wrap
    // to its width only now); the picture follows.
    if (v) {
      // The bars go first: they decide how much room the image gets, and the bitmap then takes the
      // image's size.
      ArrangeBars();
      SyncBitmapSize();
    }
    if (TDevice* d = GetDevice()) d->UpdatePage(0);
  } catch (const std::exception&) {
    // The window shows or hides all the same; the page follows at the next drawing.
  }
}

// ---------------------------------------------------------------------------
// Running, closing and drawing

std::string TGraphicForm::ShownBarsFile() { return (std::filesystem::path(GetWindowsDir()) / "listy.ini").string(); }

// The section is the window's name and the key the group's name. A stored "1" shows the bar,
// another value hides it, and a bar with no entry keeps the state the script gave it. ShowBar does
// not write the file, so restoring never counts as a choice of the user.
void TGraphicForm::RestoreShownBars() {
  try {
    IniFile ini(ShownBarsFile());
    for (int i = 0; i < ToolCount(); ++i) {
      auto* group = GetTool(i) ? GetTool(i)->As<TExtendedToolGroup>() : nullptr;
      if (!ListedInMenus(group, *this)) continue;
      std::string shown;
      if (ini.ReadValue(GetName(), group->GetName(), shown)) ShowBar(group, shown == "1");
    }
  } catch (const std::exception&) {
    // An unreadable file leaves the bars as the window's script made them.
  }
}

// A folder that cannot be made does not stop the method: ec takes the error and the write is tried
// all the same.
void TGraphicForm::RememberShownBar(TExtendedToolGroup* group, bool shown) {
  try {
    std::error_code ec;
    std::filesystem::create_directories(GetWindowsDir(), ec);
    IniFile ini(ShownBarsFile());
    ini.WriteString(GetName(), group->GetName(), shown ? "1" : "0");
    ini.Save();
  } catch (const std::exception&) {
    // The choice holds for this run; the next one starts with the script's bars.
  }
}

// Adds only what is new since the last run. If a group had 3 actions listed and now has 5, listed_
// says 3 and the actions with index 3 and 4 get items. This relies on new actions being put at the
// end of the group's list; one inserted before the listed ones would not be the one added.
void TGraphicForm::ListCommands() {
  IForm* f = GetForm();
  IControl* menu = f ? f->FindControl("MainMenu") : nullptr;
  IControl* view = f ? f->FindControl("View") : nullptr;
  if (!menu || !view) return;
  for (int i = 0; i < ToolCount(); ++i) {
    auto* group = GetTool(i) ? GetTool(i)->As<TExtendedToolGroup>() : nullptr;
    TActionList* actions = ListedInMenus(group, *this) ? group->GetActionList() : nullptr;
    if (!actions || actions->Count() == 0) continue;
    const int32_t handle = HandleOf(group);
    auto done = std::find_if(listed_.begin(), listed_.end(), [handle](const auto& p) { return p.first == handle; });
    if (done == listed_.end()) done = listed_.emplace(listed_.end(), handle, 0);
    if (done->second >= actions->Count()) continue;
    // Groups naming one menu share it, each after a separator line.
    const std::string name = group->GetMenuName().empty() ? group->GetName() : group->GetMenuName();
    // A menu name equal to the View menu's caption puts the commands there. Another name, say
    // "Edit", leads to the menu "menu_Edit", which is made by the first group that asks for it and
    // found again by the next.
    IControl* target = SameTextAscii(name, view->Caption()) ? view : f->FindControl("menu_" + name);
    if (!target) target = NewMenuItem(menu, "menu_" + name, name);
    if (!target) continue;
    // The separator comes only before a group's first commands, and only when the menu already
    // holds something. Commands the same group gains later go to the menu's end without one.
    if (done->second == 0 && target->ChildCount() > 0) NewMenuItem(target, "", "-");
    for (int k = done->second; k < actions->Count(); ++k)
      actions->Get(k)->AddClient(WidgetFactory().CreateControl(ControlKind::MenuItem, "", target));
    done->second = actions->Count();
  }
}

// The saved visibility is applied before the bar items are made, so their check marks show the
// restored state. ListCommands also comes first, which at the first run puts commands meant for
// the View menu above the bar items.
void TGraphicForm::BarsMenu() {
  IForm* f = GetForm();
  IControl* view = f ? f->FindControl("View") : nullptr;
  if (!view) return;
  // A bar the user left otherwise than the script makes it resizes the
  // picture; the others leave the drawing alone.
  if (!barsRestored_) {
    // Set before the call, because showing a bar leads to FormResize, which runs the message queue
    // and may bring control back here; the bars must not be restored a second time.
    barsRestored_ = true;
    RestoreShownBars();
  }
  ListCommands();
  const int32_t self = HandleOf(this);
  // Finding "Bars" means an earlier run made the fixed part of the menu, the status bar's item
  // included, so that part is made once per form.
  IControl* bars = f->FindControl("Bars");
  if (!bars) {
    if (view->ChildCount() > 0) NewMenuItem(view, "", "-");
    bars = NewMenuItem(view, "Bars", "Lišty nástrojů");
    IControl* status = NewMenuItem(view, "Statusbar1", "Stavový řádek");
    status->SetChecked(true);
    status->SetHint("Ukázat nebo skrýt stavový řádek");
    // The status bar's own state is turned over, and FormResize lets the picture follow. Unlike a
    // tool bar's, this choice is not written to ShownBarsFile.
    status->OnClick = [self, status] {
      auto* w = ElementByHandle(self) ? ElementByHandle(self)->As<TGraphicForm>() : nullptr;
      IForm* form = w ? w->GetForm() : nullptr;
      if (IControl* statusBar = form ? form->FindControl("StatusBar") : nullptr) {
        const bool show = !statusBar->Visible();
        statusBar->SetVisible(show);
        status->SetChecked(show);
        w->FormResize();
      }
    };
  }
  if (!bars) return;
  for (int i = 0; i < ToolCount(); ++i) {
    auto* group = GetTool(i) ? GetTool(i)->As<TExtendedToolGroup>() : nullptr;
    if (!ListedInMenus(group, *this)) continue;
    const std::string name = "bar_" + group->GetName();
    // The name comes from the group's, so a later run finds the same item and only refreshes its
    // caption, tip, check mark and click.
    IControl* item = f->FindControl(name);
    if (!item) item = WidgetFactory().CreateControl(ControlKind::MenuItem, name, bars);
    if (!item) continue;
    const std::string caption = group->GetCaption();
    item->SetCaption(caption.empty() ? group->GetName() : caption);
    item->SetHint("Ukázat nebo skrýt lištu " + (caption.empty() ? group->GetName() : caption));
    item->SetChecked(group->GetVisible());
    const int32_t groupHandle = HandleOf(group);
    // Window and group are both held by handle, since either may be gone when the user clicks;
    // then the click does nothing.
    item->OnClick = [self, groupHandle, item] {
      auto* w = ElementByHandle(self) ? ElementByHandle(self)->As<TGraphicForm>() : nullptr;
      auto* g = ElementByHandle(groupHandle) ? ElementByHandle(groupHandle)->As<TExtendedToolGroup>() : nullptr;
      if (!w || !g) return;
      // The bar's state decides, not the item's: it may have been changed since.
      const bool show = !g->GetVisible();
      w->ShowBar(g, show);
      item->SetChecked(show);
      w->RememberShownBar(g, show);
    };
  }
}

// A bar already in the wanted state returns at once, which spares the layout and a possible
// redraw.
void TGraphicForm::ShowBar(TExtendedToolGroup* group, bool show) {
  if (!group || group->GetVisible() == show) return;
  group->SetVisible(show);
  // The bars take more or less room: the picture follows the image.
  FormResize();
}

// The window is shown before the menus are made, because a restored bar calls FormResize, which
// leaves the picture alone while the form is hidden. The redraw is posted, not run here, and is
// not asked for while the window is idle.
void TGraphicForm::DoIt() {
  SetVisible(true);
  BarsMenu();
  if (!GetIdle()) PostMessageTo(this, MessageCode::Redraw, this, nullptr);
}

void TGraphicForm::Close() { view_.Close(); }

void TGraphicForm::WorkDone(TFenraMessage*& msg, bool& handled) {
  handled = true;
  view_.WorkDone(msg);
}

// Called from view_'s initializer, before the members declared after view_ are set up and before
// the constructor's body runs. The hooks may therefore capture this, but nothing here may read
// those members or ask for the form yet.
TGraphicView::Hooks TGraphicForm::ViewHooks() {
  TGraphicView::Hooks hooks;
  hooks.image = [this] { return Image(); };
  // The base version is named on purpose: this class's OnReView goes to view_, which calls this
  // hook, so an unqualified call would go round without end. The same holds for the region redraw
  // and for Close below.
  hooks.redraw = [this](TFenraMessage*& msg, bool& handled) { TExtendedFormTool::OnReView(msg, handled); };
  hooks.redrawRegion = [this](TFenraMessage*& msg, bool& handled) {
    TExtendedFormTool::OnKillReView(msg, handled);
  };
  hooks.close = [this] {
    FreeTheForm();
    TExtendedFormTool::Close();
  };
  // Called without a class name, so a derived window's own DoIt runs at a restart.
  hooks.restart = [this] { DoIt(); };
  hooks.say = [this](const std::string& text) { SetText(text); };
  return hooks;
}

void TGraphicForm::OnReView(TFenraMessage*& msg, bool& handled) { view_.OnReView(msg, handled); }

void TGraphicForm::OnKillReView(TFenraMessage*& msg, bool& handled) { view_.OnKillReView(msg, handled); }

void TGraphicForm::OnRefreshImage(TFenraMessage*&, bool& handled) {
  handled = true;
  view_.RefreshImage();
}

void TGraphicForm::OnResize(TFenraMessage*&, bool& handled) {
  handled = true;
  view_.OnResize();
}

bool TGraphicForm::SyncBitmapSize() { return view_.SyncBitmapSize(); }

// Lays the bars out first and measures the image after, since the bars set its size. An image
// still at 800 by 600 after the bars moved ends the method there, with no redraw and no call of
// the base.
void TGraphicForm::FormResize() {
  if (inResize_) return;
  ArrangeBars();
  IForm* f = GetForm();
  IControl* image = Image();
  if (!f || !image || !f->Visible()) return;
  const int32_t w = image->Width(), h = image->Height();
  if (w == lastWidth_ && h == lastHeight_) return;
  inResize_ = true;
  try {
    SyncBitmapSize();
    // Kept only once the bitmap has followed. If SyncBitmapSize throws, the old size stays here,
    // and the next resize does not take the image for unchanged.
    lastWidth_ = w;
    lastHeight_ = h;
    if (!GetIdle()) {
      PostMessageTo(this, MessageCode::WindowResized, this, nullptr);
      // The queue is run at once, so the picture need not wait for the resizing to end. inResize_
      // is still set, so a resize that arrives meanwhile returns at its first line.
      MessagePump().ProcessMessages();
    }
  } catch (const std::exception&) {
    // A redraw that cannot be asked for now is asked for at the next resize.
  }
  inResize_ = false;
  TExtendedFormTool::FormResize();
}

// Pairs with AfterMenuChange. Idle holds back the redraw requests while the menu changes: a
// FormResize in between still fits the bitmap but posts nothing. The size kept here tells
// afterwards whether a redraw is due.
void TGraphicForm::BeforeMenuChange() {
  SetIdle(true);
  if (IControl* image = Image()) {
    imageWidth_ = image->Width();
    imageHeight_ = image->Height();
  }
}

// Asks for one redraw at most, and only when the image ended at another size: 600 high before and
// 576 after posts it, while a change that came back to 600 does not.
void TGraphicForm::AfterMenuChange() {
  SetIdle(false);
  IControl* image = Image();
  if (image && (image->Width() != imageWidth_ || image->Height() != imageHeight_))
    PostMessageTo(this, MessageCode::WindowResized, this, nullptr);
}

void TGraphicForm::SetActiveIndex(int index) {
  if (index == GetActiveIndex()) return;
  TExtendedFormTool::SetActiveIndex(index);
}

// The base goes first, and only what it leaves unhandled gets here; msg is passed by reference and
// tested again after that call. Open, save, print and scale answer handled = false in this class,
// so those messages stay unhandled unless a derived window overrides the method.
void TGraphicForm::HandleMessage(TFenraMessage*& msg, bool& handled) {
  TExtendedFormTool::HandleMessage(msg, handled);
  if (handled || !msg) return;
  switch (msg->Message) {
    case CodeOf(MessageCode::ImageWindowOpen): OnOpen(msg, handled); break;
    case CodeOf(MessageCode::ImageWindowSave): OnSaveAs(msg, handled); break;
    case CodeOf(MessageCode::PrintImageWindow): OnPrint(msg, handled); break;
    case CodeOf(MessageCode::ScaleDialog): OnSetScale(msg, handled); break;
    case CodeOf(MessageCode::PrintingFinished): OnPrintDone(msg, handled); break;
    case CodeOf(MessageCode::FitToInput): OnViewAll(msg, handled); break;
    case CodeOf(MessageCode::PictureChanged): OnRefreshImage(msg, handled); break;
    case CodeOf(MessageCode::NewInputKeepView):
      handled = true;
      view_.NewInputKeepView(msg->GetData(), false);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Input and the view

TPageProjection* TGraphicForm::PageProjection() const { return view_.PageProjection(); }

TProjection* TGraphicForm::GetProjectionProp() const { return PageProjection(); }

void TGraphicForm::SetInput(TElement* e) { view_.SetInput(e); }

// Handles whose element no longer exists are skipped. When nothing joined, the status text and the
// picture stay as they were; otherwise one restart serves the whole drop, not one per element.
int TGraphicForm::DropElements(const std::vector<int32_t>& handles) {
  int added = 0;
  std::string last;
  for (const int32_t h : handles) {
    TElement* e = ElementByHandle(h);
    if (!e) continue;
    // Read again for each element, because SetInput in an earlier round may have changed the
    // window's input.
    auto* envelope = GetInput() ? GetInput()->As<TRectEntity>() : nullptr;
    if (!envelope) {
      SetInput(e);
    } else {
      // Adding an element that holds the envelope would make the envelope contain itself, and one
      // already in it would be there twice.
      if (e == envelope || IsHeldBy(envelope, e) || envelope->IndexOf(e) >= 0) continue;
      envelope->AddElement(e);
    }
    last = e->GetName();
    ++added;
  }
  if (added == 0) return 0;
  SetText(added == 1 ? "Do mapy přidáno: " + last : "Do mapy přidáno prvků: " + IntToStr(added));
  if (!GetIdle()) PostRestart();
  return added;
}

void TGraphicForm::FitToInput() { view_.FitToInput(); }

void TGraphicForm::PostRestart() { view_.PostRestart(); }

void TGraphicForm::PostViewChanged() { view_.PostViewChanged(); }

void TGraphicForm::OnViewAll(TFenraMessage*&, bool& handled) {
  handled = true;
  view_.OnViewAll();
}

void TGraphicForm::SetViewAll(bool v) { view_.ViewAll(v); }

void TGraphicForm::SetZoom(const std::string& how) { view_.Zoom(how); }

void TGraphicForm::SetShiftView(const std::string& direction) { view_.ShiftView(direction); }

// MinScale is read at this moment, so a script has to set it before this property.
void TGraphicForm::SetElementForProjection(TElement* e) { view_.ElementForProjection(e, MinScale); }

void TGraphicForm::SetReViewByElement(TElement* e) { view_.ReViewByElement(e); }

void TGraphicForm::SetElementForReView(TElement* e) { view_.ElementForReView(e); }

// The value is not looked at: assigning false breaks the drawing just as true does.
void TGraphicForm::SetBreakReView(bool) { view_.BreakReView(); }

void TGraphicForm::SetElementForPattern(TElement* e) { view_.ElementForPattern(e); }

// The wheel turned away from the user zooms in, towards the user out, as in
// every map program, around the point under the cursor.
void TGraphicForm::WheelZoom(double factor) {
  int32_t x = 0, y = 0;
  TPageProjection* p = PageProjection();
  // Zooming about the cursor needs a projection with a positive scale and a known mouse position.
  // Otherwise only the scale is multiplied, for example 10000 * 0.75 = 7500 for a step in.
  if (p && p->GetScale() > 0 && view_.LastMouse(x, y)) ZoomAbout(p, factor, x, y);
  else SetScale(GetScale() * factor);
  PostViewChanged();
}

void TGraphicForm::OnWheelDown(TFenraMessage*&, bool& handled) {
  handled = true;
  WheelZoom(kWheelOut);
}

void TGraphicForm::OnWheelUp(TFenraMessage*&, bool& handled) {
  handled = true;
  WheelZoom(kWheelIn);
}

// Does not touch handled, so the caller sees it as it was. An idle window takes no keys.
void TGraphicForm::OnKeyDown(TFenraMessage*& msg, bool&) {
  auto* k = msg ? msg->As<TFenraKeyEvent>() : nullptr;
  if (!k || GetIdle()) return;
  // Ctrl+F5 fits and F7 centres under the mouse in the map window only.
  if (k->Key == vk::F5 && (k->Shift & ssCtrl)) {
    FitToInput();
  } else if (k->Key == 118) {
    TPageProjection* p = PageProjection();
    int32_t x = 0, y = 0;
    if (!p || !view_.LastMouse(x, y)) return;
    // The point under the mouse becomes the centre; the scale stays. Without a known mouse
    // position the method has already returned and nothing is posted.
    p->SetCenter({p->PageXToModel(x), p->PageYToModel(y)});
  } else {
    // The remaining keys are left to the view, and the return skips PostViewChanged, since this
    // method cannot tell whether the key changed anything.
    view_.CommonKey(k->Key);
    return;
  }
  PostViewChanged();
}

std::string TGraphicForm::GetActiveToolName() {
  TTool* t = GetActiveTool();
  return t ? t->GetName() : std::string();
}

// Does not switch the tool itself but posts the request to the tool's owners, so GetActiveToolName
// may answer the earlier name until the message is handled. The first group that knows the name
// wins; an unknown name changes nothing.
void TGraphicForm::SetActiveToolName(const std::string& name) {
  for (int i = 0; i < ToolCount(); ++i) {
    auto* group = GetTool(i) ? GetTool(i)->As<TTechnology>() : nullptr;
    if (!group) continue;
    if (TTool* t = group->FindTool(name)) {
      PostToOwners(t, MessageCode::ActivateImageTool, t);
      return;
    }
  }
}

std::string TGraphicForm::GetActiveToolClassName() {
  TTool* t = GetActiveTool();
  return t ? t->ClassName() : std::string();
}

// A tool of a derived class matches too, and the first match in the order of groups and their
// tools is taken. A class name the catalogue does not know is ignored.
void TGraphicForm::SetActiveToolClassName(const std::string& name) {
  const ElementClass* cls = FindElementClass(name);
  if (!cls) return;
  for (int i = 0; i < ToolCount(); ++i) {
    auto* group = GetTool(i) ? GetTool(i)->As<TTechnology>() : nullptr;
    for (int j = 0; group && j < group->ToolCount(); ++j) {
      TTool* t = group->GetTool(j);
      if (t && t->ClassType().InheritsFrom(*cls)) {
        PostToOwners(t, MessageCode::ActivateImageTool, t);
        return;
      }
    }
  }
}

int32_t TGraphicForm::GetPageColor() { return view_.GetPageColor(); }

void TGraphicForm::SetPageColor(int32_t color) { view_.SetPageColor(color); }

TInterpretScript* TGraphicForm::GetInterpretScript() const { return view_.GetInterpretScript(); }

void TGraphicForm::SetInterpretScript(TInterpretScript* script) { view_.SetInterpretScript(script); }

// ---------------------------------------------------------------------------
// The form's events

void TGraphicForm::PostEvent(int32_t code, uint8_t button, uint8_t shift, int32_t x, int32_t y) {
  view_.PostEvent(code, button, shift, x, y);
}

void TGraphicForm::ImageInput(const InputEvent& e) {
  // The keys of a clicked picture are the window's keys.
  if (e.Code == MessageCode::Key) {
    FormInput(e);
    return;
  }
  view_.ImageInput(e);
}

// Takes keys and the wheel and drops other codes. They are posted, not handled here, so the work
// is done later by the window's message handlers; the wheel carries its position along, the key
// only its shift state.
void TGraphicForm::FormInput(const InputEvent& e) {
  switch (e.Code) {
    case CodeOf(MessageCode::Key): PostKeyEvent(e.Code, this, e.Key, e.Shift); break;
    case CodeOf(MessageCode::WheelUp):
    case CodeOf(MessageCode::WheelDown): PostEvent(e.Code, 2, e.Shift, e.X, e.Y); break;
    default: break;
  }
}

void RegisterGraphicFormModule() { RegisterElementClass(TGraphicForm::StaticClass()); }

}  // namespace sulka
