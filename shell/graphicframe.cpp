/*
 * Embeds a map view in a frame by passing most operations to view_, which holds the view state,
 * while the frame supplies its control, device and interpret. The hooks lead back the other way:
 * view_ keeps the drawing protocol and calls the base frame for the drawing itself. Input on the
 * image control goes to view_, or is posted as key messages to the frame. Published properties
 * either act through view_ or post messages, so many of their effects come only when the message
 * queue is run.
 */
#include "shell/graphicframe.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "geometry/projection.h"
#include "platform/ui.h"
#include "render/drawing/interpret.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/universal.h"
#include "ui/inputevents.h"
#include "ui/widgets.h"

namespace sulka {

namespace {
// The frame's size until its container lays it out.
constexpr int32_t kDesignWidth = 320;
constexpr int32_t kDesignHeight = 240;
}  // namespace

SULKA_DEFINE_CLASS(TFenraGraphicFrame, "t_FenraGraphicFrame") {
  using C = TFenraGraphicFrame;
  b.String<&C::GetActiveToolName, &C::SetActiveToolName>("ActiveToolName");
  b.String<&C::GetActiveToolClassName, &C::SetActiveToolClassName>("ActiveToolClassName");
  // A nullptr getter makes a property write-only and a nullptr setter makes it read-only; writing
  // Zoom or ShiftView is thus a command with nothing to read back.
  b.Object<TElement, nullptr, &C::SetNewThematic>("NewThematic");
  b.Integer<&C::GetPageColor, &C::SetPageColor>("PageColor");
  b.Object<TProjection, &C::GetProjectionProp, nullptr>("Projection");
  b.Object<TInterpretScript, &C::GetInterpretScript, &C::SetInterpretScript>("InterpretScript");
  b.Boolean<nullptr, &C::SetBreakReView>("BreakReView");
  b.Object<TElement, nullptr, &C::SetElementForReView>("ElementForReView");
  b.Object<TElement, nullptr, &C::SetElementForKillReView>("ElementForKillReView");
  b.Object<TElement, nullptr, &C::SetElementForProjection>("ElementForProjection");
  b.Object<TElement, nullptr, &C::SetElementForPattern>("ElementForPattern");
  b.Object<TElement, nullptr, &C::SetReViewByElement>("ReViewByElement");
  b.String<nullptr, &C::SetShiftView>("ShiftView");
  b.String<nullptr, &C::SetZoom>("Zoom");
  b.Boolean<nullptr, &C::SetViewAll>("ViewAll");
  // Bound to the field itself. ElementForProjection uses it as the lowest scale after a fit: with
  // 5000, a fit giving 2000 is raised to 5000 and one giving 8000 stays; 0 sets no limit.
  b.Float<&C::MinScale, &C::MinScale>("MinScale");
}

TFenraGraphicFrame::TFenraGraphicFrame() {
  // The order matters: ConnectInterpret needs both the device and the interpret, and AttachBitmap
  // does nothing unless the image control and the device exist.
  GetFrame();
  CreateDevice();
  CreateInterpret();
  ConnectInterpret();
  AttachBitmap();
  AfterCreate();
}

// Runs while view_ is being initialised, before the constructor body, so the hooks only capture
// this and must not be called yet.
TGraphicView::Hooks TFenraGraphicFrame::ViewHooks() {
  TGraphicView::Hooks hooks;
  hooks.image = [this] { return Image(); };
  hooks.redraw = [this](TFenraMessage*& msg, bool& handled) {
    // The picture takes the image's size first: the frame learns its size
    // from the window it was put into, which lays it out when shown.
    view_.SyncBitmapSize();
    // The qualified call reaches the base drawing; the virtual OnReView would lead back into
    // view_, which is calling this hook.
    TFenraFrame::OnReView(msg, handled);
  };
  hooks.redrawRegion = [this](TFenraMessage*& msg, bool& handled) { TFenraFrame::OnKillReView(msg, handled); };
  // No form to free: the frame goes with the window it sits in.
  hooks.close = [this] { TFenraFrame::Close(); };
  hooks.restart = [this] { DoIt(); };
  return hooks;
}

IControl* TFenraGraphicFrame::Image() {
  IControl* f = GetFrame();
  // The name must match the one CreateFrame gives the control.
  return f ? f->FindControl("Image") : nullptr;
}

void TFenraGraphicFrame::CreateFrame() {
  IControl* f = WidgetFactory().CreateControl(ControlKind::Frame, "TFenraGraphic_Frame", nullptr);
  if (!f) return;
  f->SetTool(this);
  f->SetWidth(kDesignWidth);
  f->SetHeight(kDesignHeight);
  IControl* image = WidgetFactory().CreateControl(ControlKind::Image, "Image", f);
  image->SetAlign(TAlign::alClient);
  // The callbacks hold a handle instead of this, so an event arriving after the frame is gone
  // finds no element and is dropped.
  const int32_t self = HandleOf(this);
  image->OnInput = [self](const InputEvent& e) {
    TElement* el = ElementByHandle(self);
    auto* t = el ? el->As<TFenraGraphicFrame>() : nullptr;
    if (!t) return;
    if (e.Code == MessageCode::Key) t->PostKeyEvent(e.Code, t, e.Key, e.Shift);
    else if (e.Code != MessageCode::WheelUp && e.Code != MessageCode::WheelDown) t->view_.ImageInput(e);
  };
  // A frame on a page not yet shown draws at its design size; shown, or
  // resized with its window, it draws again at the size it has.
  image->OnSizeChanged = [self] {
    if (TElement* el = ElementByHandle(self)) PostMessageTo(el, MessageCode::WindowResized, el, nullptr);
  };
  SetFrame(f);
}

void TFenraGraphicFrame::CreateDevice() { view_.CreateDevice(); }

void TFenraGraphicFrame::AttachBitmap() { view_.AttachBitmap(); }

// The InterpretScript property works only with a universal interpret; with another kind it reads
// null and ignores writes.
void TFenraGraphicFrame::CreateInterpret() { SetInterpret(new TUniversalInterpret()); }

void TFenraGraphicFrame::ConnectInterpret() {
  if (TInterpret* in = GetInterpret()) in->SetDevice(GetDevice());
}

void TFenraGraphicFrame::DoIt() {
  // Only queues the drawing, and not even that while the frame is idle.
  if (!GetIdle()) PostMessageTo(this, MessageCode::Redraw, this, nullptr);
}

void TFenraGraphicFrame::Close() { view_.Close(); }

void TFenraGraphicFrame::WorkDone(TFenraMessage*& msg, bool& handled) {
  handled = true;
  view_.WorkDone(msg);
}

// The element is wrapped in a new envelope and the view is fitted to it; the previous envelope is
// freed. Null only clears the input, and GetInput gives the envelope, not the element.
void TFenraGraphicFrame::SetInput(TElement* e) { view_.SetInput(e); }

TProjection* TFenraGraphicFrame::GetProjectionProp() const { return view_.PageProjection(); }

int32_t TFenraGraphicFrame::GetCursor() { return view_.GetCursor(); }

void TFenraGraphicFrame::SetCursor(int32_t cursor) { view_.SetCursor(cursor); }

void TFenraGraphicFrame::OnCursorEvent(TFenraMessage*& msg, bool& handled) {
  auto* c = msg ? msg->As<TFenraCursorEvent>() : nullptr;
  if (!c) return;
  handled = true;
  SetCursor(c->CursorNumber);
}

void TFenraGraphicFrame::OnKeyDown(TFenraMessage*& msg, bool& handled) {
  auto* k = msg ? msg->As<TFenraKeyEvent>() : nullptr;
  // Esc, F5 and F6 only: no fit by Ctrl+F5 and no centring by F7 here.
  handled = k && view_.CommonKey(k->Key);
}

void TFenraGraphicFrame::OnReView(TFenraMessage*& msg, bool& handled) { view_.OnReView(msg, handled); }

void TFenraGraphicFrame::OnKillReView(TFenraMessage*& msg, bool& handled) { view_.OnKillReView(msg, handled); }

void TFenraGraphicFrame::OnResize(TFenraMessage*&, bool& handled) {
  handled = true;
  // The bitmap takes the new size before the page is updated and the redraw is posted.
  view_.SyncBitmapSize();
  view_.OnResize();
}

void TFenraGraphicFrame::OnRefreshImage(TFenraMessage*&, bool& handled) {
  handled = true;
  view_.RefreshImage();
}

void TFenraGraphicFrame::OnViewAll(TFenraMessage*&, bool& handled) {
  handled = true;
  view_.OnViewAll();
}

void TFenraGraphicFrame::HandleMessage(TFenraMessage*& msg, bool& handled) {
  TFenraFrame::HandleMessage(msg, handled);
  // The base goes first, and msg is a reference it may clear, hence the null test.
  if (handled || !msg) return;
  switch (msg->Message) {
    case CodeOf(MessageCode::FitToInput): OnViewAll(msg, handled); break;
    case CodeOf(MessageCode::PictureChanged): OnRefreshImage(msg, handled); break;
    case CodeOf(MessageCode::NewInputKeepView):
      handled = true;
      view_.NewInputKeepView(msg->GetData(), true);
      break;
    // 4 (select an interactive tool) and 56 stay unhandled: the frame's
    // container selects its tools and shows its projection.
    default: break;
  }
}

void TFenraGraphicFrame::SetNewThematic(TElement* e) {
  // The centre and scale are put back after the switch, unless a centre coordinate was 0; then the
  // fit to the new element stands.
  PostMessageTo(this, MessageCode::NewInputKeepView, this, e);
  MessagePump().ProcessMessages();
}

std::string TFenraGraphicFrame::GetActiveToolName() {
  TTool* t = GetActiveTool();
  return t ? t->GetName() : std::string();
}

void TFenraGraphicFrame::SetActiveToolName(const std::string& name) {
  // Activation is posted, so the getter can still give the old tool right after this call; an
  // unknown name changes nothing.
  if (TTool* t = FindTool(name)) PostToOwners(t, MessageCode::ActivateImageTool, t);
}

std::string TFenraGraphicFrame::GetActiveToolClassName() {
  TTool* t = GetActiveTool();
  return t ? t->ClassName() : std::string();
}

void TFenraGraphicFrame::SetActiveToolClassName(const std::string& name) {
  const ElementClass* cls = FindElementClass(name);
  if (!cls) return;
  for (int i = 0; i < ToolCount(); ++i) {
    TTool* t = GetTool(i);
    // Naming a base class activates the first tool derived from it, so the getter may then answer
    // with a different, derived name.
    if (t && t->ClassType().InheritsFrom(*cls)) {
      PostToOwners(t, MessageCode::ActivateImageTool, t);
      return;
    }
  }
}

void RegisterGraphicFrameModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TFenraGraphicFrame::StaticClass());
}

}  // namespace sulka
