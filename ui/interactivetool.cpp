/*
 * Turns window messages into redraws, zooms, rubber bands, tool changes and prints. The manager
 * offers a message to its active tool first, apart from redraws, close requests and finished-tool
 * messages, and deals with what the tool leaves unhandled. A view change alters the projection of
 * the device that manager, interpret and tools share, then posts a restart, which flags a busy
 * interpret or turns into a plain redraw. Message pumping inside a handler can destroy the manager
 * or a tool, so such handlers keep their own handle and look it up again before touching members.
 */
#include "ui/interactivetool.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "geometry/coordinate.h"
#include "geometry/rectentity.h"
#include "platform/ui.h"
#include "geometry/printer.h"
#include "geometry/projection.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/interpretscript.h"
#include "render/layout/print.h"
#include "render/layout/printdialog.h"
#include "render/drawing/universal.h"
#include "ui/filechooser.h"
#include "ui/imagewindow.h"
#include "ui/inputevents.h"
#include "ui/widgets.h"

namespace sulka {

// ---------------------------------------------------------------------------
// TInteractiveTool

SULKA_DEFINE_CLASS(TInteractiveTool, "T_InteractiveTool") {}

TInterpret* TInteractiveTool::GetInterpret() const { return interpret_.get(); }

void TInteractiveTool::SetInterpret(TInterpret* interpret) {
  TInterpret* old = interpret_.get();
  // Setting the same interpret again must end here: further down it would be freed as the old one
  // while still in use.
  if (old == interpret) return;
  try {
    if (old && interpret) {
      interpret->SetDevice(old->GetDevice());
      interpret->SetInput(old->GetInput());
    } else if (interpret) {
      interpret->SetDevice(GetDevice());
      interpret->SetInput(GetInput());
    }
  } catch (const std::exception&) {
    // An interpret that cannot take the device or input yet gets them at its next drawing.
  }
  // The reference moves on before the old interpret is freed, so nothing run by FreeElement can
  // reach the old one through GetInterpret.
  interpret_ = interpret;
  if (old) FreeElement(old);
  // An interpret that is already among this tool's elements is not added a second time. A null
  // interpret only clears the reference.
  if (interpret && IndexOf(interpret) < 0) SetNextElement(interpret);
}

TFormToolManager* TInteractiveTool::GetManager() const {
  TElement* m = manager_.get();
  return m ? m->As<TFormToolManager>() : nullptr;
}

void TInteractiveTool::SetManager(TFormToolManager* manager) { manager_ = manager; }

void TInteractiveTool::SetInput(TElement* e) {
  TDeviceTool::SetInput(e);
  // The tool's own input is already set at this point, so it holds even when the interpret throws.
  if (TInterpret* in = interpret_.get()) {
    try {
      in->SetInput(e);
    } catch (const std::exception&) {
      // The interpret reads the new input at its next drawing.
    }
  }
}

void TInteractiveTool::HandleMessage(TFenraMessage*& msg, bool& handled) {
  TDeviceTool::HandleMessage(msg, handled);
  if (handled || !msg) return;
  // The flag is set before the dispatch, so a handler with an empty body swallows its message. A
  // handler that wants the manager to see the message has to clear the flag itself.
  handled = true;
  switch (static_cast<MessageCode>(msg->Message)) {
    case MessageCode::StopDrawing: BreakDrawing(msg, handled); break;
    case MessageCode::Redraw: OnReView(msg, handled); break;
    case MessageCode::RedrawRestart: OnReViewAll(msg, handled); break;
    case MessageCode::WindowResized: OnResize(msg, handled); break;
    case MessageCode::Key: OnKeyDown(msg, handled); break;
    case MessageCode::MouseDown: OnMouseDown(msg, handled); break;
    case MessageCode::MouseUp: OnMouseUp(msg, handled); break;
    case MessageCode::MouseMove: OnMouseMove(msg, handled); break;
    case MessageCode::DragStart: OnStartDrag(msg, handled); break;
    case MessageCode::DragOver: OnDragOver(msg, handled); break;
    case MessageCode::DragDrop: OnDragDrop(msg, handled); break;
    case MessageCode::DragEnd: OnEndDrag(msg, handled); break;
    default: handled = false; break;
  }
}

// A tool without an interpret of its own (the viewer) leaves redraws and
// breaks unhandled, so that they reach the manager's drawing.
void TInteractiveTool::OnReView(TFenraMessage*& msg, bool& handled) {
  TInterpret* in = interpret_.get();
  if (!in) {
    handled = false;
    return;
  }
  // With an interpret but no input there is nothing to draw, and the message still counts as
  // handled when it came through the dispatch.
  if (!GetInput()) return;
  in->ReView(msg, handled);
}

void TInteractiveTool::BreakDrawing(TFenraMessage*&, bool& handled) {
  TInterpret* in = interpret_.get();
  if (!in) {
    handled = false;
    return;
  }
  // An idle interpret has nothing to stop; the message is used up without setting the break flag.
  if (!in->GetBusy()) return;
  try {
    in->SetBreakWork(true);
  } catch (const std::exception&) {
    handled = false;
  }
}

void TInteractiveTool::OnReViewAll(TFenraMessage*& msg, bool& handled) {
  TInterpret* in = interpret_.get();
  if (!in) {
    handled = false;
    return;
  }
  handled = true;
  // Only the restart bit: a break or other flag the interpret has stays.
  if (in->GetBusy()) {
    // Nothing is posted in this case: the running drawing carries the restart bit until it ends.
    in->SetFlag(TTool::kRestart, true);
    return;
  }
  // An idle interpret is not called directly. The redraw goes through the message loop with the
  // same receiver, data and KillData flag, so a restart for one element stays a redraw of that
  // element.
  PostMessageTo(this, MessageCode::Redraw, msg ? msg->GetReceiver() : nullptr, msg ? msg->GetData() : nullptr,
                msg ? msg->KillData : false);
}

void TInteractiveTool::Destroying() {
  // Both references are dropped before the base class tears down, so no later step can reach the
  // interpret or the manager through them.
  interpret_ = nullptr;
  manager_ = nullptr;
  TDeviceTool::Destroying();
}

// ---------------------------------------------------------------------------
// TViewer

SULKA_DEFINE_CLASS(TViewer, "T_InteractiveTool") {}

namespace {

// Gives null both for a null message and for one that is no mouse event, so callers need a single
// test.
TFenraMouseEvent* MouseEvent(TFenraMessage* msg) { return dynamic_cast<TFenraMouseEvent*>(msg); }

// The model point of a window pixel, the view's rotation undone.
bool PixelToModel(TDevice* device, int32_t px, int32_t py, double& x, double& y) {
  TPageProjection* p = device ? device->GetProjection() : nullptr;
  // On failure x and y keep the values the caller gave them.
  if (!p) return false;
  p->PageToModelPoint(px, py, x, y);
  device->UnrotatePoint(x, y);
  return true;
}

void SetPenMode(TDevice* device, TPenMode mode, TColor color, int32_t width) {
  if (!device) return;
  TDevicePen pen;
  // Starts from the device's present pen, so settings other than the four assigned below survive
  // the change.
  if (TDevicePen* now = device->GetPen()) pen = *now;
  pen.Mode = mode;
  pen.Color = color;
  pen.Width = width;
  pen.Style = TPenStyle::psSolid;
  device->SetPen(pen);
}

}  // namespace

void TViewer::DrawBand() {
  // Under the XOR pen a second pass over the same corners restores the picture, so each call
  // toggles the outline. Calls must therefore come in pairs with band_ unchanged between the two.
  TDevice* d = GetDevice();
  if (!d) return;
  d->MoveToDev(band_[0], band_[1]);
  d->LineToDev(band_[2], band_[1]);
  d->LineToDev(band_[2], band_[3]);
  d->LineToDev(band_[0], band_[3]);
  d->LineToDev(band_[0], band_[1]);
  if (TFormToolManager* m = GetManager())
    if (IImageWindow* w = m->Window()) w->RepaintImage();
}

// The keys are the manager's: it sees the message the viewer leaves.
void TViewer::OnKeyDown(TFenraMessage*&, bool& handled) { handled = false; }

void TViewer::OnMouseDown(TFenraMessage*& msg, bool& handled) {
  handled = true;
  // The pump below can destroy this tool, so the handle is taken first and checked before any
  // member is used.
  const int32_t self = HandleOf(this);
  MessagePump().ProcessMessages();
  if (!ElementByHandle(self)) return;
  // The running drawing is asked to stop through the owners, because the viewer may have no
  // interpret of its own to stop.
  PostToOwners(this, MessageCode::StopDrawing, nullptr);
  TFenraMouseEvent* e = MouseEvent(msg);
  // The click that brings the window back to the front starts no band: its
  // mouse-up is ignored, so the band would stay on the picture.
  if (!e || e->Button != 0 || !e->Activated) return;
  SetPenMode(GetDevice(), TPenMode::pmXor, kBandColor, kBandWidth);
  // Both corners start at the pressed pixel, so a press without movement leaves a band of no size,
  // which the mouse-up takes for a click.
  band_[0] = band_[2] = e->X;
  band_[1] = band_[3] = e->Y;
  banding_ = true;
  // This first outline is erased by the next mouse move or by the mouse-up.
  DrawBand();
}

void TViewer::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  // Left unhandled in every case, so that the manager can go on to show the coordinates under the
  // cursor.
  handled = false;
  TFenraMouseEvent* e = MouseEvent(msg);
  if (!e || !e->Activated || !(e->Shift & ssLeft) || !banding_) return;
  // Erases the outline at its old corner. Were band_ changed first, the old outline would stay on
  // the picture.
  DrawBand();
  band_[2] = e->X;
  band_[3] = e->Y;
  DrawBand();
}

void TViewer::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  TFenraMouseEvent* e = MouseEvent(msg);
  // Other buttons are passed on; the manager opens its popup menu on button 1.
  if (!e || e->Button != 0) {
    handled = false;
    return;
  }
  handled = true;
  if (!e->Activated) return;
  TDevice* d = GetDevice();
  // The last outline is erased while the pen is still in XOR mode, so this has to come before the
  // pen is reset.
  if (banding_) DrawBand();
  banding_ = false;
  SetPenMode(d, TPenMode::pmCopy, 0, 1);
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (p) {
    try {
      // More than 2 pixels along either axis makes a band, anything less a click. Corners
      // (100,100) and (102,99) differ by 2 and 1, so the view is re-centred; (100,100) and
      // (103,100) differ by 3, so it zooms.
      if (std::abs(band_[2] - band_[0]) > 2 || std::abs(band_[3] - band_[1]) > 2) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        PixelToModel(d, band_[0], band_[1], x1, y1);
        PixelToModel(d, band_[2], band_[3], x2, y2);
        // The band may be dragged in any direction, so the corners are sorted: a drag from model x
        // 500 to 200 gives the range 200 to 500.
        p->FitRect({std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
      } else {
        double x = 0, y = 0;
        PixelToModel(d, e->X, e->Y, x, y);
        p->SetCenter({x, y});
      }
    } catch (const std::exception&) {
      // A zoom the projection cannot take leaves the view as it was.
    }
  }
  // Posted whether or not the projection changed. The owning manager receives it and offers it to
  // the viewer again, which without an interpret leaves it for the manager's own redraw.
  PostToOwners(this, MessageCode::RedrawRestart, nullptr);
}

// ---------------------------------------------------------------------------
// TFormToolManager

SULKA_DEFINE_CLASS(TFormToolManager, "T_InteractiveTool") {
  b.Object<TPageProjection, &TFormToolManager::GetProjection>("Projection");
  b.Integer<&TFormToolManager::GetLeft, &TFormToolManager::SetLeft>("Left");
  b.Integer<&TFormToolManager::GetTop, &TFormToolManager::SetTop>("Top");
  b.Integer<&TFormToolManager::GetWidth, &TFormToolManager::SetWidth>("Width");
  b.Integer<&TFormToolManager::GetHeight, &TFormToolManager::SetHeight>("Height");
  b.String<&TFormToolManager::GetCaption, &TFormToolManager::SetCaption>("Caption");
  b.Object<TInterpretScript, &TFormToolManager::GetInterpretScript, &TFormToolManager::SetInterpretScript>(
      "InterpretScript");
  b.Integer<&TFormToolManager::GetPageColor, &TFormToolManager::SetPageColor>("PageColor");
  b.String<&TFormToolManager::GetActiveToolName, &TFormToolManager::SetActiveToolName>("ActiveToolName");
  b.String<&TFormToolManager::GetActiveToolClassName, &TFormToolManager::SetActiveToolClassName>(
      "ActiveToolClassName");
  // The properties with nullptr in place of a getter have nothing to read back: writing one
  // triggers its action.
  b.Object<TInteractiveTool, nullptr, &TFormToolManager::SetNextTool>("NextTool");
  b.Boolean<nullptr, &TFormToolManager::SetSimpleMenu>("SimpleMenu");
  b.Boolean<nullptr, &TFormToolManager::SetBreakReView>("BreakReView");
  b.Object<TElement, nullptr, &TFormToolManager::SetElementForReView>("ElementForReView");
  b.Object<TElement, nullptr, &TFormToolManager::SetElementForKillReView>("ElementForKillReView");
  b.Boolean<nullptr, &TFormToolManager::SetFreeForm>("FreeForm");
  b.String<nullptr, &TFormToolManager::SetLoadFromFile>("LoadFromFile");
  b.String<nullptr, &TFormToolManager::SetSaveToFile>("SaveToFile");
  b.Boolean<&TFormToolManager::GetQuickView, &TFormToolManager::SetQuickView>("QuickView");
  b.String<&TFormToolManager::PrintToFileName, &TFormToolManager::PrintToFileName>("PrintToFileName");
  b.Boolean<&TFormToolManager::CloseAfterPrinting, &TFormToolManager::CloseAfterPrinting>("CloseAfterPrinting");
  b.Boolean<&TFormToolManager::SilentMode, &TFormToolManager::SilentMode>("SilentMode");
  b.Boolean<nullptr, &TFormToolManager::SetPrintIt>("PrintIt");
  b.Boolean<&TFormToolManager::GetTile, &TFormToolManager::SetTile>("Tile");
}

// Each step needs the ones before it: the device takes the window's picture, the interpret takes
// the device, and the viewer is given the device too. Virtual calls made in a constructor run this
// class's versions, so a subclass's override of a step is not used here.
TFormToolManager::TFormToolManager() {
  CreateWindow();
  CreateDevice();
  AttachDeviceToPicture();
  CreateInterpret();
  AttachInterpretDevice();
  CreateDefaultTools();
}

// Runs none of the construction steps, so window_ starts out null; the methods below test for
// that.
TFormToolManager::TFormToolManager(RawInit r) : TInteractiveTool(r) {}

TFormToolManager::~TFormToolManager() = default;

void TFormToolManager::CreateWindow() {
  window_ = CreateImageWindow(this);
  // Without a window the manager still gets its device, interpret and tools; only what shows in
  // the window is skipped.
  if (!window_) return;
  window_->SetCaption(kCaption);
  window_->SetCloseFlag(false);
}

void TFormToolManager::CreateDevice() {
  auto* device = new TImageCanvasDevice();
  // A map is drawn on white paper unless a script says otherwise.
  device->GetPage()->SetColor(0xFFFFFF);
  SetDevice(device);
}

void TFormToolManager::AttachDeviceToPicture() { TakePictureSize(); }

void TFormToolManager::CreateInterpret() { SetInterpret(new TUniversalInterpret()); }

void TFormToolManager::AttachInterpretDevice() {
  // SetInterpret has already tried to pass the device on but swallows an exception; here a refusal
  // reaches the caller.
  if (TInterpret* in = GetInterpret()) in->SetDevice(GetDevice());
}

void TFormToolManager::CreateDefaultTools() { SetNextTool(new TViewer()); }

void TFormToolManager::TakePictureSize() {
  auto* d = dynamic_cast<TBitmapDevice*>(GetDevice());
  if (!d) return;
  // The picture is the window's: the device only draws on it.
  d->SetOwnsBitmap(false);
  // Called again after a resize and before each DoIt, so the device follows the window's current
  // picture. Without a window it is given none.
  d->SetBitmap(window_ ? window_->Picture() : nullptr);
}

void TFormToolManager::FreeWindow() {
  // The device lets go of the picture before the window that owns it is destroyed; in the other
  // order it would keep a dangling pointer.
  if (auto* d = dynamic_cast<TBitmapDevice*>(GetDevice())) d->SetBitmap(nullptr);
  window_.reset();
}

TPageProjection* TFormToolManager::GetProjection() const {
  TDevice* d = GetDevice();
  return d ? d->GetProjection() : nullptr;
}

// --- window ---

int32_t TFormToolManager::GetLeft() const { return window_ ? window_->Left() : 0; }
int32_t TFormToolManager::GetTop() const { return window_ ? window_->Top() : 0; }
int32_t TFormToolManager::GetWidth() const { return window_ ? window_->Width() : 0; }
int32_t TFormToolManager::GetHeight() const { return window_ ? window_->Height() : 0; }
// The window takes its bounds as a whole, so each of these four setters hands back the other three
// values as they are.
void TFormToolManager::SetLeft(int32_t v) {
  if (window_) window_->SetBounds(v, window_->Top(), window_->Width(), window_->Height());
}
void TFormToolManager::SetTop(int32_t v) {
  if (window_) window_->SetBounds(window_->Left(), v, window_->Width(), window_->Height());
}
void TFormToolManager::SetWidth(int32_t v) {
  if (window_) window_->SetBounds(window_->Left(), window_->Top(), v, window_->Height());
}
void TFormToolManager::SetHeight(int32_t v) {
  if (window_) window_->SetBounds(window_->Left(), window_->Top(), window_->Width(), v);
}
bool TFormToolManager::GetFormVisible() const { return window_ && window_->Visible(); }
void TFormToolManager::SetFormVisible(bool v) {
  if (window_) window_->SetVisible(v);
}
std::string TFormToolManager::GetCaption() const { return window_ ? window_->Caption() : std::string(); }
void TFormToolManager::SetCaption(const std::string& text) {
  if (window_) window_->SetCaption(text);
}
int32_t TFormToolManager::GetImageCursor() const { return window_ ? window_->ImageCursor() : 0; }
void TFormToolManager::SetImageCursor(int32_t cursor) {
  if (window_) window_->SetImageCursor(cursor);
}

void TFormToolManager::ShowScaleText() {
  if (!window_) return;
  const double scale = GetScale();
  // Nothing drawn yet (an empty map fits no scale): no number rather than
  // a scale of zero.
  if (!(scale > 0) || !std::isfinite(scale)) {
    window_->SetScaleText("");
    return;
  }
  // From 10 up the scale is shown as a whole number, halves going to the even neighbour: 12.5
  // gives 12 and 13.5 gives 14. Smaller scales keep a fraction, which rounding would lose.
  window_->SetScaleText(scale >= 10 ? IntToStr(RoundHalfEven(scale)) : FloatToStrWidth(0, 3, scale));
}

void TFormToolManager::SetFreeForm(bool v) {
  // Works one way only: true frees the window, false does nothing and brings no window back.
  if (v) FreeWindow();
}

void TFormToolManager::SetLoadFromFile(const std::string& fileName) {
  // Without a window loading does nothing and says nothing, while saving below reports a missing
  // window as a failure.
  if (!window_) return;
  if (!window_->LoadPicture(fileName)) Report("Ze souboru " + fileName + " nejde načíst bitmapa", MsgKind::Information);
  else window_->RepaintImage();
}

void TFormToolManager::SetSaveToFile(const std::string& fileName) {
  if (!window_ || !window_->SavePicture(fileName))
    Report("Do souboru " + fileName + " nejde uložit bitmapa", MsgKind::Information);
}

// --- published ---

TInterpretScript* TFormToolManager::GetInterpretScript() const {
  // Only a universal interpret carries a script; with any other, reading gives null and setting is
  // ignored.
  auto* u = dynamic_cast<TUniversalInterpret*>(GetInterpret());
  return u ? u->GetScript() : nullptr;
}

void TFormToolManager::SetInterpretScript(TInterpretScript* script) {
  if (auto* u = dynamic_cast<TUniversalInterpret*>(GetInterpret())) u->SetScript(script);
}

int32_t TFormToolManager::GetPageColor() const {
  TDevice* d = GetDevice();
  T_Page* page = d ? d->GetPage() : nullptr;
  return page ? page->Color : 0;
}

void TFormToolManager::SetPageColor(int32_t color) {
  TDevice* d = GetDevice();
  if (T_Page* page = d ? d->GetPage() : nullptr) page->SetColor(color);
}

std::string TFormToolManager::GetActiveToolName() const {
  TTool* t = GetActiveTool();
  return t ? t->GetName() : std::string();
}

void TFormToolManager::SetActiveToolName(const std::string& name) {
  for (int i = 0; i < ToolCount(); ++i) {
    TTool* t = GetTool(i);
    if (t && SameTextUpper(t->GetName(), name)) {
      // Activation is only posted, so the old tool stays active until the message is handled, and
      // reading the name right after setting it still gives the old one. A name that matches no
      // tool changes nothing.
      PostToOwners(t, MessageCode::ActivateImageTool, t);
      return;
    }
  }
}

std::string TFormToolManager::GetActiveToolClassName() const {
  TTool* t = GetActiveTool();
  return t ? std::string(t->ClassType().Name) : std::string();
}

void TFormToolManager::SetActiveToolClassName(const std::string& name) {
  const ElementClass* cls = FindElementClass(name);
  if (!cls) return;
  for (int i = 0; i < ToolCount(); ++i) {
    TTool* t = GetTool(i);
    // A tool of a derived class matches too, and the first match in the list wins, so a base class
    // name picks the earliest tool derived from it.
    if (t && t->InheritsFrom(*cls)) {
      PostToOwners(t, MessageCode::ActivateImageTool, t);
      return;
    }
  }
}

void TFormToolManager::SetSimpleMenu(bool simple) {
  if (window_) window_->SetSimpleMenu(simple);
  // The viewer is asked for whichever value was set.
  SetActiveToolName(TViewer::kName);
}

// The value is ignored: writing false stops the drawing just as true does.
void TFormToolManager::SetBreakReView(bool) { drawing_.Stop(); }

// The element travels as the message's data, and the manager's redraw passes the message on to the
// interpret.
void TFormToolManager::SetElementForReView(TElement* e) { PostMessageTo(this, MessageCode::Redraw, this, e); }

void TFormToolManager::SetElementForKillReView(TElement* e) { PostMessageTo(this, MessageCode::Redraw, this, e); }

void TFormToolManager::SetQuickView(bool v) {
  // The flag is kept here as well as in the window's button, so it can be read and toggled without
  // a window.
  quickView_ = v;
  if (window_) window_->SetQuickViewDown(v);
}

void TFormToolManager::SetPrintIt(bool) { Print(); }

// The window's setting is the one that counts; Print brings the interpret into line with it.
// Without a window the answer is false.
bool TFormToolManager::GetTile() const { return window_ && window_->PrintAsBitmap(); }

void TFormToolManager::SetTile(bool v) {
  if (window_) window_->SetPrintAsBitmap(v);
  if (auto* u = dynamic_cast<TUniversalInterpret*>(GetInterpret())) {
    u->SetTile(v);
    u->SetTilePart(v);
  }
}

TRectEntity* TFormToolManager::GetEnvelope() const { return envelope_.get(); }

// --- tools ---

void TFormToolManager::CheckToolItem(TTool* tool) {
  if (window_ && tool) window_->CheckToolItem(tool->ClassType().Name);
}

void TFormToolManager::SetNextTool(TInteractiveTool* tool) {
  if (!tool) return;
  // Device and manager are set before the tool is added and made active, so it has both by the
  // time it can receive events.
  tool->SetDevice(GetDevice());
  tool->SetManager(this);
  AddTool(tool);
  SetActiveTool(tool);
  CheckToolItem(tool);
}

TTool* TFormToolManager::AddTool(TTool* tool) {
  TInteractiveTool::AddTool(tool);
  if (window_ && tool) {
    // The menu item keeps the handle, not the pointer: if the tool is gone when the item is
    // picked, the lookup finds nothing and the click does nothing.
    const int32_t handle = HandleOf(tool);
    window_->AddToolItem(tool->ClassType().Name, tool->GetName(), [handle] {
      if (TElement* t = ElementByHandle(handle)) PostToOwners(t, MessageCode::ActivateImageTool, t);
    });
  }
  return tool;
}

void TFormToolManager::SetToolToRemove(TTool* tool) {
  if (window_ && tool) window_->RemoveToolItem(tool->ClassType().Name);
  TInteractiveTool::SetToolToRemove(tool);
}

void TFormToolManager::FreeTool(TTool* tool) {
  // The item is removed first, because its key is the class name read from the tool, which must
  // still exist for that.
  if (window_ && tool) window_->RemoveToolItem(tool->ClassType().Name);
  TInteractiveTool::FreeTool(tool);
}

void TFormToolManager::SetActiveIndex(int index) {
  if (index == GetActiveIndex()) return;
  TInteractiveTool::SetActiveIndex(index);
}

void TFormToolManager::OnActivateTool(TFenraMessage*& msg, bool& handled) {
  handled = true;
  auto* tool = dynamic_cast<TInteractiveTool*>(msg ? msg->GetData() : nullptr);
  // The activation was posted, so by now the tool may have left the list; such a request is
  // dropped, though it still counts as handled.
  if (!tool || GetTools()->IndexOf(tool) < 0) return;
  // Activating the tool that is already active deactivates it and activates it again.
  if (auto* old = dynamic_cast<TInteractiveTool*>(GetActiveTool())) old->ToolDeactivated();
  SetActiveTool(tool);
  // Device and input are refreshed before ToolActivated, so the tool can rely on both there. Input
  // set while the tool was inactive reaches it only at this point.
  tool->SetDevice(GetDevice());
  tool->SetInput(GetInput());
  tool->ToolActivated();
  CheckToolItem(tool);
  SetImageCursor(tool->GetCursor());
}

// --- input ---

namespace {

// Fits the projection so that the element's box fills the page; false,
// and the view as it was, for an element without extent (an empty box, an
// element of no geometry) and on a failure.
bool FitElement(TDevice* device, TElement* e) {
  TPageProjection* p = device ? device->GetProjection() : nullptr;
  T_Page* page = device ? device->GetPage() : nullptr;
  if (!p || !page || !e) return false;
  try {
    if (auto* r = e->As<TRectEntity>()) {
      if (!r->GetRectangle() || !r->GetRectangle()->IsValid()) return false;
      p->FitRectToPage({r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY()}, page);
      return true;
    }
    if (auto* c = e->As<TCoordinate>()) {
      TRectRec box;
      c->GetBounds(box);
      // Written as a negated test so that a NaN bound fails as well. A single point, with minimum
      // equal to maximum, passes.
      if (!(box.MinX <= box.MaxX && box.MinY <= box.MaxY)) return false;
      p->FitRectToPage(box, page);
      return true;
    }
  } catch (const std::exception&) {
    // An element without a usable extent is not fitted to; the answer says so.
  }
  return false;
}

}  // namespace

void TFormToolManager::SetInput(TElement* e) {
  if (TRectEntity* old = envelope_.get()) {
    envelope_ = nullptr;
    // Nothing may keep pointing at the envelope freed here: neither the
    // manager, its interpret nor a tool it was handed to.
    TInteractiveTool::SetInput(nullptr);
    for (int i = 0; i < ToolCount(); ++i)
      if (TTool* t = GetTool(i); t && t->GetInput() == old) t->SetInput(nullptr);
    FreeElement(old);
  }
  // A null input ends here, with the old envelope and the references to it already gone.
  if (!e) return;
  auto* envelope = new TRectEntity();
  envelope->SetName(kEnvelopeName);
  // The element goes inside an envelope of the manager's own, so that elements dropped later can
  // join the same drawing.
  envelope->AddElement(e);
  SetNextElement(envelope);
  envelope_ = envelope;
  // The view is fitted to the element itself, before interpret and tool receive the input. An
  // element without extent leaves the view as it was.
  FitElement(GetDevice(), e);
  TInteractiveTool::SetInput(envelope);
  // Only the active tool is told now; the others get the input when they are activated.
  if (TTool* active = GetActiveTool()) active->SetInput(envelope);
  PostText(this, MessageCode::RunScriptFile, kCheckScript);
  // Gives the posted script request a chance to run before the caller goes on. No member is
  // touched after the pump, so no handle check is needed.
  MessagePump().ProcessMessages();
}

bool TFormToolManager::AddDroppedElement(TElement* e) {
  if (!e) return false;
  // Without an input envelope there is nothing to join, but the restart is still posted with the
  // element as its data and the answer is true.
  if (TRectEntity* envelope = GetInput() ? GetInput()->As<TRectEntity>() : nullptr) {
    if (IsHeldBy(envelope, e) || envelope->IndexOf(e) >= 0) return false;
    envelope->AddElement(e);
  }
  PostMessageTo(this, MessageCode::RedrawRestart, this, e);
  return true;
}

void TFormToolManager::FitToInput() {
  // A missing input is passed over silently; the message is for an input that cannot be fitted to.
  if (GetInput() && !FitElement(GetDevice(), GetInput()))
    Report("Prvek nemá rozsah, pohled zůstává beze změny.", MsgKind::Information);
}

// --- drawing ---

void TFormToolManager::DoIt() {
  if (window_) window_->SetVisible(true);
  // The picture is taken afresh before every drawing. The redraw itself is only posted, so DoIt
  // returns before anything is drawn.
  TakePictureSize();
  PostMessageTo(this, MessageCode::Redraw, this, nullptr);
}

void TFormToolManager::OnReView(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TInterpret* in = GetInterpret();
  // When the drawing control refuses the start, the message is used up and nothing is drawn.
  if (!in || !drawing_.TryStart()) return;
  const int32_t self = HandleOf(this);
  // A rubber band may have left the pen in XOR mode, which would invert the drawing against what
  // is already on the picture.
  SetPenMode(GetDevice(), TPenMode::pmCopy, 0, 1);
  if (GetInput()) in->ReView(msg, handled);
  // Drawing lets messages in, and one of them can destroy the manager, hence the check before any
  // member is used.
  if (!ElementByHandle(self)) return;
  handled = true;
  ShowScaleText();
  // A stopped drawing ends here: the active tool is not asked to draw over a partial picture, and
  // no work-done is posted from this method.
  if (drawing_.FinishIfStopped()) return;
  if (TTool* active = GetActiveTool()) PostMessageTo(this, MessageCode::Redraw, active, nullptr);
  // Lets the active tool's redraw be delivered before the work-done is posted.
  MessagePump().ProcessMessages();
  if (!ElementByHandle(self)) return;
  PostMessageTo(this, MessageCode::WorkDone, nullptr, this);
}

void TFormToolManager::WorkDone(TFenraMessage*& msg, bool& handled) {
  handled = true;
  drawing_.WorkDone(msg);
}

TDrawingControl::Steps TFormToolManager::DrawingSteps() {
  TDrawingControl::Steps steps;
  // The steps are built while the members are being initialised, before the constructor's body has
  // made an interpret, so each one looks things up when it is called. They hold a bare pointer to
  // the manager, which drawing_ as its member does not outlive.
  steps.interpret = [this] { return GetInterpret(); };
  steps.close = [this] {
    FreeWindow();
    // Calls the base class by name: the manager's own Close would lead back into the drawing
    // control.
    TInteractiveTool::Close();
  };
  steps.restart = [this] { DoIt(); };
  steps.finished = [this] {
    if (CloseAfterPrinting && !printAsked_) {
      // Set before the request is posted and never cleared, so one manager asks for this print
      // once.
      printAsked_ = true;
      PostMessageTo(this, MessageCode::PrintImageWindow, this, nullptr);
    }
  };
  return steps;
}

void TFormToolManager::Close() { drawing_.Close(); }

void TFormToolManager::OnResize(TFenraMessage*&, bool& handled) {
  handled = true;
  const int32_t self = HandleOf(this);
  // The stop is posted and pumped through before the device changes pictures, so that a running
  // drawing hears of it first.
  PostMessageTo(this, MessageCode::StopDrawing, this, nullptr);
  MessagePump().ProcessMessages();
  if (!ElementByHandle(self)) return;
  TakePictureSize();
  PostMessageTo(this, MessageCode::RedrawRestart, this, nullptr);
}

void TFormToolManager::OnKeyDown(TFenraMessage*& msg, bool& handled) {
  auto* e = dynamic_cast<TFenraKeyEvent*>(msg);
  handled = e != nullptr;
  if (!e) return;
  switch (e->Key) {
    case vk::Escape: PostMessageTo(this, MessageCode::StopDrawing, this, nullptr); break;
    case vk::F5:
      // A smaller scale number is a closer view: F5 takes 10000 to 5000, F6 takes it to 20000.
      SetScale(GetScale() / 2);
      PostMessageTo(this, MessageCode::RedrawRestart, this, nullptr);
      break;
    case vk::F6:
      SetScale(GetScale() * 2);
      PostMessageTo(this, MessageCode::RedrawRestart, this, nullptr);
      break;
    default: handled = false; break;
  }
}

void TFormToolManager::OnWheel(TFenraMessage*& msg, bool& handled) {
  // As in the map window: away from the user zooms in by a quarter,
  // towards out by a half, around the point under the cursor.
  handled = true;
  // No scale means nothing has been fitted yet, and multiplying it would give nothing useful; the
  // wheel is still used up.
  if (GetScale() <= 0) return;
  // The two steps do not cancel out: 10000 becomes 7500 on the way in, and 7500 becomes 11250 on
  // the way out.
  const double factor = msg->Message == MessageCode::WheelUp ? 0.75 : 1.5;
  TFenraMouseEvent* e = MouseEvent(msg);
  TPageProjection* p = GetDevice() ? GetDevice()->GetProjection() : nullptr;
  if (e && p) ZoomAbout(p, factor, e->X, e->Y);
  else SetScale(GetScale() * factor);
  PostMessageTo(this, MessageCode::RedrawRestart, this, nullptr);
}

void TFormToolManager::OnMouseMove(TFenraMessage*& msg, bool& handled) {
  handled = true;
  TFenraMouseEvent* e = MouseEvent(msg);
  double x = 0, y = 0;
  // Without a projection there is no model point, and the coordinates shown stay as they were.
  if (!e || !window_ || !PixelToModel(GetDevice(), e->X, e->Y, x, y)) return;
  window_->SetPointText(FloatToStrWidth(0, 3, x), FloatToStrWidth(0, 3, y));
}

void TFormToolManager::OnMouseUp(TFenraMessage*& msg, bool& handled) {
  TFenraMouseEvent* e = MouseEvent(msg);
  // Only button 1 opens the menu.
  if (!e || e->Button != 1) {
    handled = false;
    return;
  }
  handled = true;
  if (window_) window_->Popup(e->X, e->Y);
}

// --- the manager's own codes ---

void TFormToolManager::HandleMessage(TFenraMessage*& msg, bool& handled) {
  handled = false;
  if (!msg) return;
  const int32_t self = HandleOf(this);
  // The active tool sees the window's events first. A close request and a
  // finished tool concern the manager's own life, and redraws are its own.
  const int32_t code = msg->Message;
  TTool* active = GetActiveTool();
  if (active && !(code == MessageCode::Redraw) && !(code == MessageCode::Close) &&
      !(code == MessageCode::ToolFinished)) {
    try {
      active->HandleMessage(msg, handled);
    } catch (const std::exception&) {
      // A tool that throws counts as not having handled the message, so the manager still gets its
      // turn.
      handled = false;
    }
    // The handle comes first in the test because the tool may have destroyed the manager. The
    // message can also come back null, as it is passed by reference.
    if (!ElementByHandle(self) || handled || !msg) return;
  }
  // The base dispatch calls the manager's own overrides for redraw, resize, keys and mouse; the
  // switch below covers the codes it does not know.
  TInteractiveTool::HandleMessage(msg, handled);
  if (handled || !msg || !ElementByHandle(self)) return;
  handled = true;
  switch (static_cast<MessageCode>(msg->Message)) {
    case MessageCode::ActivateImageTool: OnActivateTool(msg, handled); break;
    case MessageCode::PrintingFinished: OnPrintingFinished(msg, handled); break;
    case MessageCode::ImageWindowOpen: OnOpenFile(msg, handled); break;
    case MessageCode::ImageWindowSave: OnSaveFile(msg, handled); break;
    case MessageCode::PrintImageWindow: OnPrint(msg, handled); break;
    case MessageCode::ScaleDialog: OnScaleDialog(msg, handled); break;
    case MessageCode::FitToInput: OnFitToInput(msg, handled); break;
    case MessageCode::PictureChanged: OnPictureChanged(msg, handled); break;
    case MessageCode::ToggleQuickView: OnQuickView(msg, handled); break;
    case MessageCode::WheelUp:
    case MessageCode::WheelDown: OnWheel(msg, handled); break;
    // What the window's tools and prints tell the user shows where the user
    // is: in this window's status line.
    case MessageCode::StatusText:
      if (auto* t = msg->As<TFenraTextMessage>(); t && window_) window_->SetMessageText(t->Text);
      break;
    default: handled = false; break;
  }
}

void TFormToolManager::OnPrint(TFenraMessage*&, bool& handled) {
  handled = true;
  Print();
}

void TFormToolManager::Print() {
  TInterpret* in = GetInterpret();
  if (!in) return;
  // Asked for while the window's drawing lets messages in, the print would
  // find the interpret busy and draw nothing on its page: a blank sheet
  // reported as printed. It waits for the drawing to end.
  if (in->GetBusy()) {
    // Posted again each time the interpret is still busy, so the request keeps coming round until
    // the drawing has ended.
    PostMessageTo(this, MessageCode::PrintImageWindow, this, nullptr);
    return;
  }
  const bool asBitmap = GetTile();
  // A reference rather than a bare pointer: the dialog and the print can let messages in, and the
  // restore below is skipped if the interpret has gone by then.
  ElementRef<TUniversalInterpret> universal(dynamic_cast<TUniversalInterpret*>(in));
  bool restore = false;
  bool before = false;
  if (universal && universal->GetTile() != asBitmap) {
    before = universal->GetTile();
    universal->SetTile(asBitmap);
    restore = true;
  }
  // Printing to a file asks where, proposing the open project's file; with
  // nobody to ask (a batch run) the job goes to that file. Where it went is
  // said by the print itself, in this window's status line too.
  std::string file = PrintToFileName;
  // The user is asked only when all four hold: no file name set, not silent, a printer that writes
  // to a file, and somebody there to answer.
  const bool asked = file.empty() && !SilentMode && Printer().WritesToFile() && CanAskForFiles();
  if (asked) {
    FileRequest request;
    request.caption = "Tisk do souboru PDF";
    request.filter = "Dokument PDF (*.pdf)|*.pdf";
    request.save = true;
    const std::string proposed = CurrentPrintDocument().file.empty() ? "tisk.pdf" : CurrentPrintDocument().file;
    // The part before the last slash becomes the starting directory: "a/b.pdf" gives "a", while a
    // name without a slash sets none. The file name is passed whole in both cases.
    const size_t slash = proposed.find_last_of('/');
    if (slash != std::string::npos) request.directory = proposed.substr(0, slash);
    request.fileName = proposed;
    const int32_t self = HandleOf(this);
    const std::vector<std::string> chosen = FileChooser().Choose(nullptr, request);
    // The manager may have been destroyed while the dialog was open. This way out uses only local
    // variables, so the tile setting can be put back even then.
    if (ElementByHandle(self) != this || chosen.empty() || chosen.front().empty()) {
      if (restore && universal) universal->SetTile(before);
      return;
    }
    file = chosen.front();
    // The last four characters are compared in lower case: "Plan.PDF" is kept, "plan.txt" becomes
    // "plan.txt.pdf", and a name under four characters gets the ending added.
    const std::string ext = file.size() >= 4 ? LowerCase(file.substr(file.size() - 4)) : std::string();
    if (ext != ".pdf") file += ".pdf";
  }
  {
    // The inner block ends the print's life before the tile setting is put back.
    Owned<TPrint> print = MakeOwned<TPrint>();
    print->SetInput(in);
    print->OutputFileName = file;
    print->DirectMode = SilentMode;
    print->DoIt();
  }
  if (restore && universal) universal->SetTile(before);
}

void TFormToolManager::OnPrintingFinished(TFenraMessage*&, bool& handled) {
  handled = true;
  if (!CloseAfterPrinting) return;
  // The owners are told before Close, which may free the window and end the manager's work.
  PostToOwners(this, MessageCode::PrintingFinished, nullptr);
  Close();
}

void TFormToolManager::OnQuickView(TFenraMessage*&, bool& handled) {
  handled = true;
  SetQuickView(!quickView_);
}

void TFormToolManager::OnPictureChanged(TFenraMessage*&, bool& handled) {
  handled = true;
  if (window_) window_->RepaintImage();
}

void TFormToolManager::OnScaleDialog(TFenraMessage*&, bool& handled) {
  handled = true;
  try {
    const std::optional<std::string> text = RunScaleDialog(ScaleDialogText(GetScale()));
    // No text back from the dialog means no change and no redraw.
    if (!text) return;
    if (const std::optional<double> scale = ScaleFromDialogText(*text)) {
      SetScale(*scale);
    } else {
      // Text that yields no scale is taken as a request to fit the view to the input.
      FitToInput();
    }
    PostMessageTo(this, MessageCode::RedrawRestart, this, nullptr);
  } catch (const std::exception&) {
    // A scale the view cannot take leaves it as it was; the dialog closes all the same.
  }
}

void TFormToolManager::OnFitToInput(TFenraMessage*&, bool& handled) {
  handled = true;
  FitToInput();
  // The restart is posted even when the input could not be fitted.
  PostMessageTo(this, MessageCode::RedrawRestart, this, nullptr);
}

void TFormToolManager::Destroying() {
  // The window goes first, while the device is still there to let go of its picture.
  FreeWindow();
  envelope_ = nullptr;
  TInteractiveTool::Destroying();
}

// Of the three classes defined above under the name T_InteractiveTool, only the manager is
// registered here.
void RegisterInteractiveToolModule() { RegisterElementClass(TFormToolManager::StaticClass()); }

}  // namespace sulka
