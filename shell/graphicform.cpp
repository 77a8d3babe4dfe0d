#include "shell/graphicform.h"

#include <algorithm>
#include <exception>

#include "core/base/numtext.h"
#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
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
#include "shell/selectedgeometry.h"
#include "shell/toolgroup.h"
#include "ui/inputevents.h"

namespace sulka {

namespace {

// Zoom and pan steps.
constexpr double kZoomStep = 1.5;
constexpr double kWheelIn = 0.75;
constexpr double kWheelOut = 1.5;
constexpr double kPanStep = 0.75;

// Said in the status bar when a fit finds nothing to fit to.
constexpr const char* kNoExtent = "Prvek nemá rozsah, pohled zůstává beze změny.";

// Fits the projection to a rectangle entity's box or a coordinate's
// bounds; false, and the view as it was, for an element without extent
// (an empty box, an element of no geometry) and on a failure.
// Extends the box by what of the rectangle entity lies in the model's
// coordinate system, going the given number of levels further down (a
// window's envelope holds the data, the data hold the layers); answers whether a
// layer in another system was left out. Found is set once something
// extended the box.
bool ExtendByModelSystem(TRectEntity* r, TRectRec& box, bool& found, int levels) {
  bool leftOut = false;
  auto extend = [&](double minX, double minY, double maxX, double maxY) {
    if (!(minX <= maxX && minY <= maxY)) return;
    if (!found) box = {minX, minY, maxX, maxY};
    box = {std::min(box.MinX, minX), std::min(box.MinY, minY), std::max(box.MaxX, maxX), std::max(box.MaxY, maxY)};
    found = true;
  };
  for (TElement* c : r->Children()) {
    if (!c) continue;
    if (auto* point = c->As<TCoordinate>()) {
      TRectRec b;
      point->GetBounds(b);
      extend(b.MinX, b.MinY, b.MaxX, b.MaxY);
      continue;
    }
    auto* child = c->As<TRectEntity>();
    if (!child) continue;
    if (OtherSystemOfLayer(child)) {
      leftOut = true;
      continue;
    }
    if (levels > 0) {
      TRectRec inner;
      bool innerFound = false;
      if (ExtendByModelSystem(child, inner, innerFound, levels - 1)) {
        leftOut = true;
        if (innerFound) extend(inner.MinX, inner.MinY, inner.MaxX, inner.MaxY);
        continue;
      }
    }
    if (child->GetIsValid()) extend(child->GetMinX(), child->GetMinY(), child->GetMaxX(), child->GetMaxY());
  }
  return leftOut;
}

}  // namespace

bool ModelSystemExtent(TRectEntity* r, TRectRec& box) {
  bool found = false;
  return r && ExtendByModelSystem(r, box, found, 1) && found;
}

namespace {

bool FitTo(TPageProjection* p, T_Page* page, TElement* e) {
  if (!p || !e) return false;
  try {
    if (auto* r = e->As<TRectEntity>()) {
      TRectRec own;
      if (ModelSystemExtent(r, own)) {
        p->FitRectToPage(own, page);
        return true;
      }
      if (!r->GetRectangle() || !r->GetRectangle()->IsValid()) return false;
      p->FitRectangleToPage(r->GetRectangle(), page);
      return true;
    }
    if (auto* c = e->As<TCoordinate>()) {
      TRectRec rect;
      c->GetBounds(rect);
      if (!(rect.MinX <= rect.MaxX && rect.MinY <= rect.MaxY)) return false;
      p->FitRectToPage(rect, page);
      return true;
    }
  } catch (const std::exception&) {
    // An element without a usable extent is not fitted to; the answer says so.
  }
  return false;
}

}  // namespace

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

TGraphicForm::TGraphicForm() {
  GetForm();
  CreateDevice();
  AttachBitmap();
  CreateInterpret();
  ConnectInterpret();
  AfterCreate();
}

void TGraphicForm::Destroying() {
  FreeTheForm();
  TExtendedFormTool::Destroying();
}

// ---------------------------------------------------------------------------
// Construction

void TGraphicForm::CreateForm() {
  IForm* f = NewExtendedForm("Graphic_Form", "Graphic_Form");
  // The view menu lists the window's tool bars, each shown or hidden by
  // its item (BarsMenu); the status bar has two panels of 300 pixels.
  if (IControl* panel0 = f->FindControl("StatusPanel0")) panel0->SetCaption("");
  // A map window's bars take no docked windows.
  for (const char* name : {"LeftBar", "RightBar", "BottomBar"})
    if (IControl* bar = f->FindControl(name)) bar->SetDockSite(false);
  IControl* panel = WidgetFactory().CreateControl(ControlKind::Panel, "Panel1", f);
  panel->SetAlign(TAlign::alClient);
  IControl* image = WidgetFactory().CreateControl(ControlKind::Image, "Image", panel);
  image->SetAlign(TAlign::alClient);
  const int32_t self = HandleOf(this);
  auto tool = [self]() -> TGraphicForm* {
    TElement* e = ElementByHandle(self);
    return e ? e->As<TGraphicForm>() : nullptr;
  };
  image->OnInput = [tool](const InputEvent& e) {
    if (TGraphicForm* t = tool()) t->ImageInput(e);
  };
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

void TGraphicForm::CreateDevice() {
  auto* device = new TImageCanvasDevice();
  // A new window's picture is white, as paper.
  if (T_Page* page = device->GetPage()) page->SetColor(0xFFFFFF);
  SetDevice(device);
}

void TGraphicForm::AttachBitmap() {
  IControl* image = Image();
  auto* device = GetDevice() ? GetDevice()->As<TBitmapDevice>() : nullptr;
  if (!image || !device) return;
  const int32_t w = std::max(1, image->Width()), h = std::max(1, image->Height());
  std::unique_ptr<TBitmap> bitmap = CreateBitmap(w, h);
  if (!bitmap) return;
  device->SetBitmap(bitmap.release());
  device->SetOwnsBitmap(true);
}

void TGraphicForm::CreateInterpret() { SetInterpret(new TUniversalInterpret()); }

void TGraphicForm::ConnectInterpret() {
  if (TInterpret* in = GetInterpret()) in->SetDevice(GetDevice());
}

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

void TGraphicForm::SetFreeForm(bool v) {
  if (v) FreeTheForm();
}

std::string TGraphicForm::GetText() {
  IForm* f = GetForm();
  IControl* p = f ? f->FindControl("StatusPanel0") : nullptr;
  return p ? p->Caption() : std::string();
}

void TGraphicForm::SetText(const std::string& v) {
  IForm* f = GetForm();
  if (IControl* p = f ? f->FindControl("StatusPanel0") : nullptr) p->SetCaption(v);
}

std::string TGraphicForm::GetText1() {
  IForm* f = GetForm();
  IControl* p = f ? f->FindControl("StatusPanel1") : nullptr;
  return p ? p->Caption() : std::string();
}

void TGraphicForm::SetText1(const std::string& v) {
  IForm* f = GetForm();
  if (IControl* p = f ? f->FindControl("StatusPanel1") : nullptr) p->SetCaption(v);
}

int32_t TGraphicForm::GetCursor() {
  IControl* image = Image();
  return image ? cursor_ : 0;
}

void TGraphicForm::SetCursor(int32_t cursor) {
  // A tool that changes its cursor during a drag changes the drag cursor,
  // which the image shows until the drag ends.
  IControl* image = Image();
  if (!image) return;
  if (dragging_) {
    dragCursor_ = cursor;
    image->SetCursor(dragCursor_);
  } else {
    cursor_ = cursor;
    image->SetCursor(cursor_);
  }
}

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

void TGraphicForm::BarsMenu() {
  IForm* f = GetForm();
  IControl* view = f ? f->FindControl("View") : nullptr;
  if (!view) return;
  const int32_t self = HandleOf(this);
  for (int i = 0; i < ToolCount(); ++i) {
    auto* group = GetTool(i) ? GetTool(i)->As<TExtendedToolGroup>() : nullptr;
    if (!group || group->As<TMenuGroup>() || group == GetTasks() || group == GetTaskTools() || !group->GetForm())
      continue;
    const std::string name = "bar_" + group->GetName();
    IControl* item = f->FindControl(name);
    if (!item) item = WidgetFactory().CreateControl(ControlKind::MenuItem, name, view);
    if (!item) continue;
    const std::string caption = group->GetCaption();
    item->SetCaption(caption.empty() ? group->GetName() : caption);
    item->SetHint("Ukázat nebo skrýt lištu " + (caption.empty() ? group->GetName() : caption));
    item->SetChecked(group->GetVisible());
    const int32_t groupHandle = HandleOf(group);
    item->OnClick = [self, groupHandle, item] {
      auto* w = ElementByHandle(self) ? ElementByHandle(self)->As<TGraphicForm>() : nullptr;
      auto* g = ElementByHandle(groupHandle) ? ElementByHandle(groupHandle)->As<TExtendedToolGroup>() : nullptr;
      if (w && g) w->ShowBar(g, item->Checked());
    };
  }
}

void TGraphicForm::ShowBar(TExtendedToolGroup* group, bool show) {
  if (!group || group->GetVisible() == show) return;
  group->SetVisible(show);
  // The bars take more or less room: the picture follows the image.
  FormResize();
}

void TGraphicForm::DoIt() {
  SetVisible(true);
  BarsMenu();
  if (!GetIdle()) PostMessageTo(this, MessageCode::Redraw, this, nullptr);
}

void TGraphicForm::Close() { drawing_.Close(); }

void TGraphicForm::WorkDone(TFenraMessage*& msg, bool& handled) {
  handled = true;
  drawing_.WorkDone(msg);
}

TDrawingControl::Steps TGraphicForm::DrawingSteps() {
  TDrawingControl::Steps steps;
  steps.interpret = [this] { return GetInterpret(); };
  steps.close = [this] {
    FreeTheForm();
    TExtendedFormTool::Close();
  };
  steps.restart = [this] { DoIt(); };
  return steps;
}

void TGraphicForm::OnReView(TFenraMessage*& msg, bool& handled) {
  handled = true;
  if (GetIdle() || !drawing_.TryStart()) return;
  if (TDevice* d = GetDevice(); d && d->GetPen() && d->GetPen()->Mode != TPenMode::pmCopy) {
    TDevicePen pen = *d->GetPen();
    pen.Mode = TPenMode::pmCopy;
    d->SetPen(pen);
  }
  const int32_t self = HandleOf(this);
  TExtendedFormTool::OnReView(msg, handled);
  if (!ElementByHandle(self) || drawing_.FinishIfStopped()) return;
  if (TTool* active = GetActiveTool()) PostMessageTo(this, MessageCode::Redraw, active, nullptr);
  MessagePump().ProcessMessages();
  if (!ElementByHandle(self)) return;
  PostMessageTo(this, MessageCode::WorkDone, nullptr, this);
}

void TGraphicForm::OnKillReView(TFenraMessage*& msg, bool& handled) {
  handled = true;
  if (GetIdle() || !drawing_.TryStart()) return;
  const int32_t self = HandleOf(this);
  TExtendedFormTool::OnKillReView(msg, handled);
  if (!ElementByHandle(self) || drawing_.FinishIfStopped()) return;
  MessagePump().ProcessMessages();
  if (!ElementByHandle(self)) return;
  PostMessageTo(this, MessageCode::WorkDone, nullptr, this);
}

void TGraphicForm::OnRefreshImage(TFenraMessage*&, bool& handled) {
  handled = true;
  IControl* image = Image();
  auto* device = GetDevice() ? GetDevice()->As<TBitmapDevice>() : nullptr;
  if (image && device) image->ShowBitmap(device->GetBitmap());
}

void TGraphicForm::OnResize(TFenraMessage*&, bool& handled) {
  handled = true;
  if (TDevice* d = GetDevice()) {
    try {
      d->UpdatePage(0);
    } catch (const std::exception&) {
      // The page follows the new size at the next drawing.
    }
  }
  if (!GetIdle()) PostRestart();
}

bool TGraphicForm::SyncBitmapSize() {
  IControl* image = Image();
  auto* device = GetDevice() ? GetDevice()->As<TBitmapDevice>() : nullptr;
  if (!image || !device) return false;
  const int32_t w = std::max(1, image->Width()), h = std::max(1, image->Height());
  TBitmap* bitmap = device->GetBitmap();
  if (!bitmap) {
    AttachBitmap();
    return device->GetBitmap() != nullptr;
  }
  if (bitmap->Width() == w && bitmap->Height() == h) return false;
  if (!bitmap->SetSize(w, h)) return false;
  device->SetBitmap(bitmap);  // the page follows the picture
  return true;
}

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
    lastWidth_ = w;
    lastHeight_ = h;
    if (!GetIdle()) {
      PostMessageTo(this, MessageCode::WindowResized, this, nullptr);
      MessagePump().ProcessMessages();
    }
  } catch (const std::exception&) {
    // A redraw that cannot be asked for now is asked for at the next resize.
  }
  inResize_ = false;
  TExtendedFormTool::FormResize();
}

void TGraphicForm::BeforeMenuChange() {
  SetIdle(true);
  if (IControl* image = Image()) {
    imageWidth_ = image->Width();
    imageHeight_ = image->Height();
  }
}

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
    case CodeOf(MessageCode::NewInputKeepView): {
      handled = true;
      TPageProjection* p = PageProjection();
      const double cx = p ? p->GetCenter_X() : 0, cy = p ? p->GetCenter_Y() : 0;
      const double scale = GetScale();
      SetInput(msg->GetData());
      if (p && cx != 0 && cy != 0) {
        p->SetCenter({cx, cy});
        SetScale(scale);
      } else {
        PostMessageTo(this, MessageCode::ProjectionChanged, this, GetProjectionProp());
      }
      break;
    }
    default: break;
  }
}

// ---------------------------------------------------------------------------
// Input and the view

TPageProjection* TGraphicForm::PageProjection() const {
  TDevice* d = GetDevice();
  return d ? d->GetProjection() : nullptr;
}

TProjection* TGraphicForm::GetProjectionProp() const { return PageProjection(); }

void TGraphicForm::SetInput(TElement* e) {
  // The active tool was handed the envelope that goes: it takes the new
  // one (or none) instead of keeping a freed element.
  TTool* active = GetActiveTool();
  TElement* old = GetInput();
  const bool activeHadIt = active && old && active->GetInput() == old;
  if (old) {
    TExtendedFormTool::SetInput(nullptr);
    if (activeHadIt) active->SetInput(nullptr);
    FreeElement(old);
  }
  if (!e) return;
  auto* envelope = new TRectEntity();
  envelope->SetName("Obálka");
  envelope->AddElement(e);
  SetNextElement(envelope);
  TDevice* d = GetDevice();
  FitTo(PageProjection(), d ? d->GetPage() : nullptr, e);
  TExtendedFormTool::SetInput(envelope);
  if (activeHadIt && active == GetActiveTool()) active->SetInput(envelope);
}

int TGraphicForm::DropElements(const std::vector<int32_t>& handles) {
  int added = 0;
  std::string last;
  for (const int32_t h : handles) {
    TElement* e = ElementByHandle(h);
    if (!e) continue;
    auto* envelope = GetInput() ? GetInput()->As<TRectEntity>() : nullptr;
    if (!envelope) {
      SetInput(e);
    } else {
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

void TGraphicForm::FitToInput() {
  TDevice* d = GetDevice();
  if (GetInput() && !FitTo(PageProjection(), d ? d->GetPage() : nullptr, GetInput())) SetText(kNoExtent);
}

void TGraphicForm::PostRestart() { PostMessageTo(this, MessageCode::RedrawRestart, this, nullptr); }

void TGraphicForm::PostViewChanged() {
  PostRestart();
  PostMessageTo(this, MessageCode::ProjectionChanged, this, GetProjectionProp());
}

void TGraphicForm::OnViewAll(TFenraMessage*&, bool& handled) {
  FitToInput();
  handled = true;
  if (!GetIdle()) PostRestart();
}

void TGraphicForm::SetViewAll(bool v) {
  if (!v) return;
  FitToInput();
  if (!GetIdle()) PostViewChanged();
}

void TGraphicForm::SetZoom(const std::string& how) {
  if (GetIdle() || !GetDevice()) return;
  const std::string u = AsciiUpperCase(how);
  if (u == "IN") SetScale(GetScale() / kZoomStep);
  else if (u == "OUT") SetScale(GetScale() * kZoomStep);
  else return;
  PostViewChanged();
}

void TGraphicForm::SetShiftView(const std::string& direction) {
  TPageProjection* p = PageProjection();
  if (GetIdle() || !p) return;
  TRectRec r;
  p->GetPageModelRect(r);
  const double w = r.MaxX - r.MinX, h = r.MaxY - r.MinY;
  const std::string u = AsciiUpperCase(direction);
  double x = p->GetCenter_X(), y = p->GetCenter_Y();
  if (u == "UP") y += kPanStep * h;
  else if (u == "DOWN") y -= kPanStep * h;
  else if (u == "RIGHT") x += kPanStep * w;
  else if (u == "LEFT") x -= kPanStep * w;
  else return;
  p->SetCenter({x, y});
  PostViewChanged();
}

void TGraphicForm::SetElementForProjection(TElement* e) {
  TPageProjection* p = PageProjection();
  if (!GetInput() || !p) return;
  TDevice* d = GetDevice();
  if (!FitTo(p, d ? d->GetPage() : nullptr, e)) {
    SetText(kNoExtent);
    return;
  }
  if (MinScale > 0 && GetScale() < MinScale) SetScale(MinScale);
  if (!GetIdle()) PostViewChanged();
}

void TGraphicForm::SetReViewByElement(TElement* e) {
  auto* r = e ? e->As<TRectEntity>() : nullptr;
  TPageProjection* p = PageProjection();
  if (!r || !p) return;
  try {
    TRectRec rect;
    r->GetRectangle()->GetRectWithMargin(rect);
    p->FitRect(rect);
  } catch (const std::exception&) {
    // A rectangle the projection cannot take leaves the view as it was.
  }
  if (!GetIdle()) PostRestart();
}

void TGraphicForm::SetElementForReView(TElement* e) {
  if (!GetIdle()) PostMessageTo(this, MessageCode::Redraw, this, e);
}

void TGraphicForm::SetBreakReView(bool) { drawing_.Stop(); }

void TGraphicForm::SetElementForPattern(TElement* e) {
  TDevice* d = GetDevice();
  if (!d) return;
  Owned<TSelectedGeometryInterpret> highlight(new TSelectedGeometryInterpret());
  highlight->SetInput(e);
  const TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen{};
  try {
    highlight->Start(d);
    highlight->DoIt();
  } catch (const std::exception&) {
    // The highlight is a help only; the window keeps its picture without it.
  }
  // The window's own drawings copy again.
  d->SetPen(pen);
  highlight->SetDevice(nullptr);
  highlight.reset();
  bool handled = false;
  TFenraMessage* none = nullptr;
  OnRefreshImage(none, handled);
  MessagePump().ProcessMessages();
}

void TGraphicForm::OnWheelDown(TFenraMessage*&, bool& handled) {
  handled = true;
  SetScale(GetScale() * kWheelIn);
  PostViewChanged();
}

void TGraphicForm::OnWheelUp(TFenraMessage*&, bool& handled) {
  handled = true;
  SetScale(GetScale() * kWheelOut);
  PostViewChanged();
}

void TGraphicForm::OnKeyDown(TFenraMessage*& msg, bool& handled) {
  auto* k = msg ? msg->As<TFenraKeyEvent>() : nullptr;
  if (!k || GetIdle()) return;
  switch (k->Key) {
    case vk::Escape:
      PostMessageTo(this, MessageCode::StopDrawing, this, nullptr);
      return;
    case vk::F5:
      if (k->Shift & ssCtrl) FitToInput();
      else SetScale(GetScale() / 2);
      break;
    case vk::F6: SetScale(GetScale() * 2); break;
    case 118: {  // F7: the point under the mouse becomes the centre
      TPageProjection* p = PageProjection();
      if (!p || !lastMouseKnown_) return;
      p->SetCenter({p->PageXToModel(lastMouseX_), p->PageYToModel(lastMouseY_)});
      break;
    }
    default: return;
  }
  PostViewChanged();
  (void)handled;
}

std::string TGraphicForm::GetActiveToolName() {
  TTool* t = GetActiveTool();
  return t ? t->GetName() : std::string();
}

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

int32_t TGraphicForm::GetPageColor() {
  try {
    TDevice* d = GetDevice();
    return d && d->GetPage() ? d->GetPage()->Color : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

void TGraphicForm::SetPageColor(int32_t color) {
  try {
    if (TDevice* d = GetDevice(); d && d->GetPage()) d->GetPage()->SetColor(color);
  } catch (const std::exception&) {
    // A page that cannot take the colour keeps its own.
  }
}

TInterpretScript* TGraphicForm::GetInterpretScript() const {
  auto* u = GetInterpret() ? GetInterpret()->As<TUniversalInterpret>() : nullptr;
  return u ? u->GetScript() : nullptr;
}

void TGraphicForm::SetInterpretScript(TInterpretScript* script) {
  auto* u = GetInterpret() ? GetInterpret()->As<TUniversalInterpret>() : nullptr;
  if (u && script) u->SetScript(script);
}

// ---------------------------------------------------------------------------
// The form's events

void TGraphicForm::PostEvent(int32_t code, uint8_t button, uint8_t shift, int32_t x, int32_t y) {
  PostMouseEvent(code, this, button, shift, x, y, alreadyActive_);
}

void TGraphicForm::ImageInput(const InputEvent& e) {
  // The keys of a clicked picture are the window's keys.
  if (e.Code == MessageCode::Key) {
    FormInput(e);
    return;
  }
  lastMouseX_ = e.X;
  lastMouseY_ = e.Y;
  lastMouseKnown_ = true;
  switch (e.Code) {
    case CodeOf(MessageCode::MouseDown):
      shift_ = e.Shift;
      PostEvent(CodeOf(MessageCode::MouseDown), e.Button, e.Shift, e.X, e.Y);
      break;
    case CodeOf(MessageCode::MouseMove):
      if (dragging_) {
        draggedOver_ = true;
        PostEvent(CodeOf(MessageCode::DragOver), 0, shift_, e.X, e.Y);
        break;
      }
      PostEvent(CodeOf(MessageCode::MouseMove), 0, e.Shift, e.X, e.Y);
      if (e.Shift & ssLeft) {
        dragging_ = true;
        shift_ = e.Shift;
        if (IControl* image = Image()) image->SetCursor(dragCursor_);
        PostEvent(CodeOf(MessageCode::DragStart), 0, shift_, 0, 0);
      }
      break;
    case CodeOf(MessageCode::MouseUp):
      if (!dragging_) {
        PostEvent(CodeOf(MessageCode::MouseUp), e.Button, e.Shift, e.X, e.Y);
        alreadyActive_ = true;
        break;
      }
      PostEvent(CodeOf(MessageCode::DragDrop), 0, shift_, e.X, e.Y);
      dragCursor_ = crDrag;
      if (IControl* image = Image()) image->SetCursor(cursor_);
      PostEvent(CodeOf(MessageCode::DragEnd), 0, shift_, e.X, e.Y);
      // A drag that never passed over the image is a plain release.
      if (!draggedOver_) PostEvent(CodeOf(MessageCode::MouseUp), 0, shift_, e.X, e.Y);
      draggedOver_ = false;
      dragging_ = false;
      break;
    default: break;
  }
}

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
