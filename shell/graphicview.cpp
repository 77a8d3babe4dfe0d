#include "shell/graphicview.h"

#include <algorithm>
#include <exception>
#include <tuple>
#include <vector>

#include "core/base/text.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/coordinate.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"
#include "geometry/wcs.h"
#include "platform/ui.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/textinterpret.h"
#include "render/drawing/universal.h"
#include "render/models/modelbuilder.h"
#include "shell/selectedgeometry.h"
#include "ui/inputevents.h"
#include "ui/interfacetool.h"
#include "ui/widgets.h"

namespace sulka {

namespace {

// Zoom and pan steps.
constexpr double kZoomStep = 1.5;
constexpr double kPanStep = 0.75;

// Said when a fit finds nothing to fit to.
constexpr const char* kNoExtent = "Prvek nemá rozsah, pohled zůstává beze změny.";

TRectRec BoxOf(const TRectEntity* r) { return {r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY()}; }

// Extends the box by what of the rectangle entity lies in the model's
// coordinate system, going the given number of levels further down (a
// window's envelope holds the data, the data hold the layers); answers whether a
// layer in another system was left out. Found is set once something
// extended the box. With leaveFar, what lies far outside the system's
// ground is left out too: a layer wholly, and the features of a layer
// that reaches out there one by one, so that a drawing in local
// coordinates does not shrink the project to a dot.
bool ExtendByModelSystem(TRectEntity* r, TRectRec& box, bool& found, int levels, bool leaveFar) {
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
      // The layers inside count also where the container's own box has not
      // followed them (a layer that grew since).
      TRectRec inner;
      bool innerFound = false;
      const bool innerLeftOut = ExtendByModelSystem(child, inner, innerFound, levels - 1, leaveFar);
      if (innerFound) extend(inner.MinX, inner.MinY, inner.MaxX, inner.MaxY);
      if (innerLeftOut) {
        leftOut = true;
        continue;
      }
    }
    if (!child->GetIsValid()) continue;
    const TRectRec own = BoxOf(child);
    if (leaveFar && FarOutsideModelSystem(own)) {
      leftOut = true;
      continue;
    }
    if (leaveFar && levels == 0 && !InsideModelSystem(own)) {
      for (TElement* f : child->Children()) {
        auto* feature = f ? f->As<TRectEntity>() : nullptr;
        if (!feature || !feature->GetIsValid()) continue;
        const TRectRec b = BoxOf(feature);
        if (FarOutsideModelSystem(b)) leftOut = true;
        else extend(b.MinX, b.MinY, b.MaxX, b.MaxY);
      }
      continue;
    }
    extend(own.MinX, own.MinY, own.MaxX, own.MaxY);
  }
  return leftOut;
}

// A text of the block format with the virtual scale its layer draws it at
// (0: the view's own).
struct MapText {
  TMavelTextElement* text;
  double virtualScale;
};

// The texts of the block format in the layers of the model's system, going
// the given number of levels down (a window's envelope, the data, a layer).
void CollectMapTexts(TRectEntity* r, std::vector<MapText>& texts, int levels, double virtualScale, bool leaveFar) {
  for (TElement* c : r->Children()) {
    if (!c) continue;
    if (auto* text = c->As<TMavelTextElement>()) {
      if (!leaveFar || !text->GetIsValid() || !FarOutsideModelSystem(BoxOf(text))) texts.push_back({text, virtualScale});
      continue;
    }
    auto* child = c->As<TRectEntity>();
    if (!child || levels <= 0 || child->Is<TGeometryElement>() || OtherSystemOfLayer(child)) continue;
    if (leaveFar && child->GetIsValid() && FarOutsideModelSystem(BoxOf(child))) continue;
    const auto* layer = child->As<TInterpretLayer>();
    CollectMapTexts(child, texts, levels - 1, layer && layer->VirtualScale > 0 ? layer->VirtualScale : virtualScale,
                    leaveFar);
  }
}

// Measures without a word: a font file that cannot be read is told once by
// the drawing itself.
class TQuietMeasureFont : public TBGIFont {
 public:
  void ReportError(int, std::string_view) override {}
};

// Fits the box, then grows it by the texts as they are drawn at the
// scale the fit gives. A text sized in points grows with the scale, so the
// fit is taken again, measuring only those, until every text lies inside
// the view or the rounds run out (a text wider
// than the window itself). The texts are measured grouped by kind and font,
// so that the font file is read once for each group, not once for a text.
void FitWithTexts(TPageProjection* p, T_Page* page, TDevice* device, TRectEntity* r, TRectRec box, bool leaveFar,
                  bool strokeMargin) {
  p->FitRectToPage(box, page);
  // A line on the box's edge would lie on the picture's, its stroke half
  // outside and its pixels rounded out of the last row or column (an
  // ellipse's top, an arc's end): the box of an element the view is fitted
  // to keeps a few pixels from the edge. The envelope's fit stays exact, so
  // that a raster of the view taken into the data leaves the view as it was.
  constexpr double kStrokePadPixels = 3;
  if (strokeMargin && (box.MaxX > box.MinX || box.MaxY > box.MinY)) {
    const double padX = kStrokePadPixels * p->GetPixelX(), padY = kStrokePadPixels * p->GetPixelY();
    box = {box.MinX - padX, box.MinY - padY, box.MaxX + padX, box.MaxY + padY};
    p->FitRectToPage(box, page);
  }
  if (!device || device->GetProjection() != p) return;
  std::vector<MapText> texts;
  CollectMapTexts(r, texts, 3, 0, leaveFar);
  if (texts.empty()) return;
  std::stable_sort(texts.begin(), texts.end(), [](const MapText& a, const MapText& b) {
    return std::tie(a.text->Druh, a.text->MavelFont, a.text->CodePage) <
           std::tie(b.text->Druh, b.text->MavelFont, b.text->CodePage);
  });
  const double viewVirtualScale = p->GetVirtualScale();
  Owned<TQuietMeasureFont> font(new TQuietMeasureFont());
  font->SetDevice(device);
  font->SetOwnsText(true);
  font->SetText(new TBGIText());
  constexpr int kRounds = 16;
  constexpr double kTextPadPixels = 3;
  for (int round = 0; round < kRounds && !texts.empty(); ++round) {
    TRectRec view;
    p->GetPageModelRect(view);
    const double slack = std::max(view.MaxX - view.MinX, view.MaxY - view.MinY) * 1e-4;
    // The strokes have a width: a text keeps a few pixels from the edge.
    const double pad = kTextPadPixels * p->GetPixelX();
    bool outside = false;
    size_t following = 0;
    for (const MapText& t : texts) {
      TRectRec drawn;
      // A layer of its own virtual scale draws its texts at it.
      p->SetVirtualScale(t.virtualScale > 0 ? t.virtualScale : viewVirtualScale);
      const bool measured = DrawnMapTextBox(font.get(), t.text, drawn);
      p->SetVirtualScale(viewVirtualScale);
      if (!measured) continue;
      drawn = {drawn.MinX - pad, drawn.MinY - pad, drawn.MaxX + pad, drawn.MaxY + pad};
      if (drawn.MinX < view.MinX - slack || drawn.MinY < view.MinY - slack || drawn.MaxX > view.MaxX + slack ||
          drawn.MaxY > view.MaxY + slack)
        outside = true;
      box = {std::min(box.MinX, drawn.MinX), std::min(box.MinY, drawn.MinY), std::max(box.MaxX, drawn.MaxX),
             std::max(box.MaxY, drawn.MaxY)};
      // A text of a fixed size is in the box for good.
      if (font->SizeFollowsScale()) texts[following++] = t;
    }
    texts.resize(following);
    if (!outside) return;
    p->FitRectToPage(box, page);
  }
}

// Fits the projection to a rectangle entity's box (with the texts it holds
// as drawn) or a coordinate's bounds; false, and the view as it was, for an
// element without extent (an empty box, an element of no geometry) and on
// a failure.
bool FitTo(TPageProjection* p, TDevice* device, TElement* e, bool strokeMargin = false) {
  T_Page* page = device ? device->GetPage() : nullptr;
  if (!p || !e) return false;
  try {
    if (auto* r = e->As<TRectEntity>()) {
      TRectRec box;
      bool found = false;
      // What lies far off is left out, unless that is all there is.
      bool leaveFar = true;
      bool leftOut = ExtendByModelSystem(r, box, found, 1, leaveFar);
      if (!found) {
        leaveFar = false;
        leftOut = ExtendByModelSystem(r, box, found, 1, leaveFar);
      }
      // The box the entity keeps counts too, unless it holds a layer of
      // another system; the layers are taken beside it, as one may have
      // grown since the box was reckoned (parcels read into the project).
      if (const TRectangle* own = r->GetRectangle(); !leftOut && own && own->IsValid()) {
        const TRectRec kept{own->GetMinX(), own->GetMinY(), own->GetMaxX(), own->GetMaxY()};
        box = found ? TRectRec{std::min(box.MinX, kept.MinX), std::min(box.MinY, kept.MinY),
                               std::max(box.MaxX, kept.MaxX), std::max(box.MaxY, kept.MaxY)}
                    : kept;
        found = true;
      }
      if (!found) return false;
      FitWithTexts(p, page, device, r, box, leaveFar, strokeMargin);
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

bool ModelSystemExtent(TRectEntity* r, TRectRec& box) {
  bool found = false;
  return r && ExtendByModelSystem(r, box, found, 1, true) && found;
}

TGraphicView::TGraphicView(TInterfaceTool& tool, Hooks hooks)
    : tool_(tool),
      hooks_(std::move(hooks)),
      drawing_(tool, TDrawingControl::Steps{[&tool] { return tool.GetInterpret(); }, hooks_.close, hooks_.restart,
                                            nullptr}),
      dragCursor_(crDrag) {}

// ---------------------------------------------------------------------------
// The device and the picture

void TGraphicView::CreateDevice() {
  auto* device = new TImageCanvasDevice();
  // A new view's picture is white, as paper.
  if (T_Page* page = device->GetPage()) page->SetColor(0xFFFFFF);
  tool_.SetDevice(device);
}

void TGraphicView::AttachBitmap() {
  IControl* image = hooks_.image ? hooks_.image() : nullptr;
  auto* device = tool_.GetDevice() ? tool_.GetDevice()->As<TBitmapDevice>() : nullptr;
  if (!image || !device) return;
  const int32_t w = std::max(1, image->Width()), h = std::max(1, image->Height());
  std::unique_ptr<TBitmap> bitmap = CreateBitmap(w, h);
  if (!bitmap) return;
  device->SetBitmap(bitmap.release());
  device->SetOwnsBitmap(true);
}

bool TGraphicView::SyncBitmapSize() {
  IControl* image = hooks_.image ? hooks_.image() : nullptr;
  auto* device = tool_.GetDevice() ? tool_.GetDevice()->As<TBitmapDevice>() : nullptr;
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

void TGraphicView::RefreshImage() {
  IControl* image = hooks_.image ? hooks_.image() : nullptr;
  auto* device = tool_.GetDevice() ? tool_.GetDevice()->As<TBitmapDevice>() : nullptr;
  if (image && device) image->ShowBitmap(device->GetBitmap());
}

TPageProjection* TGraphicView::PageProjection() const {
  TDevice* d = tool_.GetDevice();
  return d ? d->GetProjection() : nullptr;
}

// ---------------------------------------------------------------------------
// Input and view

void TGraphicView::SetInput(TElement* e) {
  // The active tool was handed the envelope that goes: it takes the new
  // one (or none) instead of keeping a freed element.
  TTool* active = tool_.GetActiveTool();
  TElement* old = tool_.GetInput();
  const bool activeHadIt = active && old && active->GetInput() == old;
  if (old) {
    tool_.TInterfaceTool::SetInput(nullptr);
    if (activeHadIt) active->SetInput(nullptr);
    tool_.FreeElement(old);
  }
  if (!e) return;
  auto* envelope = new TRectEntity();
  envelope->SetName("Obálka");
  envelope->AddElement(e);
  tool_.SetNextElement(envelope);
  FitTo(PageProjection(), tool_.GetDevice(), e);
  tool_.TInterfaceTool::SetInput(envelope);
  if (activeHadIt && active == tool_.GetActiveTool()) active->SetInput(envelope);
}

void TGraphicView::FitToInput() {
  if (tool_.GetInput() && !FitTo(PageProjection(), tool_.GetDevice(), tool_.GetInput()) && hooks_.say)
    hooks_.say(kNoExtent);
}

void TGraphicView::PostRestart() { PostMessageTo(&tool_, MessageCode::RedrawRestart, &tool_, nullptr); }

void TGraphicView::PostViewChanged() {
  PostRestart();
  PostMessageTo(&tool_, MessageCode::ProjectionChanged, &tool_, PageProjection());
}

void TGraphicView::OnViewAll() {
  FitToInput();
  if (!tool_.GetIdle()) PostRestart();
}

void TGraphicView::ViewAll(bool v) {
  if (!v) return;
  FitToInput();
  if (!tool_.GetIdle()) PostViewChanged();
}

void TGraphicView::Zoom(const std::string& how) {
  if (tool_.GetIdle() || !tool_.GetDevice()) return;
  const std::string u = AsciiUpperCase(how);
  if (u == "IN") tool_.SetScale(tool_.GetScale() / kZoomStep);
  else if (u == "OUT") tool_.SetScale(tool_.GetScale() * kZoomStep);
  else return;
  PostViewChanged();
}

void TGraphicView::ShiftView(const std::string& direction) {
  TPageProjection* p = PageProjection();
  if (tool_.GetIdle() || !p) return;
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

void TGraphicView::ElementForProjection(TElement* e, double minScale) {
  TPageProjection* p = PageProjection();
  if (!tool_.GetInput() || !p) return;
  if (!FitTo(p, tool_.GetDevice(), e, true)) {
    if (hooks_.say) hooks_.say(kNoExtent);
    return;
  }
  if (minScale > 0 && tool_.GetScale() < minScale) tool_.SetScale(minScale);
  if (!tool_.GetIdle()) PostViewChanged();
}

void TGraphicView::ReViewByElement(TElement* e) {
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
  if (!tool_.GetIdle()) PostRestart();
}

void TGraphicView::ElementForReView(TElement* e) {
  if (!tool_.GetIdle()) PostMessageTo(&tool_, MessageCode::Redraw, &tool_, e);
}

void TGraphicView::BreakReView() { drawing_.Stop(); }

void TGraphicView::ElementForPattern(TElement* e) {
  TDevice* d = tool_.GetDevice();
  if (!d) return;
  Owned<TSelectedGeometryInterpret> highlight(new TSelectedGeometryInterpret());
  highlight->SetInput(e);
  const TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen{};
  try {
    highlight->Start(d);
    highlight->DoIt();
  } catch (const std::exception&) {
    // The highlight is a help only; the view keeps its picture without it.
  }
  // The view's own drawings copy again.
  d->SetPen(pen);
  highlight->SetDevice(nullptr);
  highlight.reset();
  RefreshImage();
  MessagePump().ProcessMessages();
}

int32_t TGraphicView::GetPageColor() const {
  try {
    TDevice* d = tool_.GetDevice();
    return d && d->GetPage() ? d->GetPage()->Color : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

void TGraphicView::SetPageColor(int32_t color) {
  try {
    if (TDevice* d = tool_.GetDevice(); d && d->GetPage()) d->GetPage()->SetColor(color);
  } catch (const std::exception&) {
    // A page that cannot take the colour keeps its own.
  }
}

TInterpretScript* TGraphicView::GetInterpretScript() const {
  auto* u = tool_.GetInterpret() ? tool_.GetInterpret()->As<TUniversalInterpret>() : nullptr;
  return u ? u->GetScript() : nullptr;
}

void TGraphicView::SetInterpretScript(TInterpretScript* script) {
  auto* u = tool_.GetInterpret() ? tool_.GetInterpret()->As<TUniversalInterpret>() : nullptr;
  if (u && script) u->SetScript(script);
}

void TGraphicView::NewInputKeepView(TElement* e, bool shareInput) {
  TPageProjection* p = PageProjection();
  const double cx = p ? p->GetCenter_X() : 0, cy = p ? p->GetCenter_Y() : 0;
  const double scale = tool_.GetScale();
  // The view's input is its envelope: the element may go with the old one
  // when nothing else holds it, so it is held through the switch.
  const int32_t handle = e ? HandleOf(e) : 0;
  tool_.SetInput(e);
  if (shareInput && handle && ElementByHandle(handle) == e) {
    auto* active = tool_.GetActiveTool() ? tool_.GetActiveTool()->As<TInterfaceTool>() : nullptr;
    if (active && active->ShareInput) {
      try {
        active->SetInput(e);
      } catch (const std::exception&) {
        // An editor that cannot take the map keeps its own input.
      }
    }
  }
  if (p && cx != 0 && cy != 0) {
    p->SetCenter({cx, cy});
    tool_.SetScale(scale);
  } else {
    PostMessageTo(&tool_, MessageCode::ProjectionChanged, &tool_, PageProjection());
  }
}

bool TGraphicView::CommonKey(uint16_t key) {
  if (tool_.GetIdle()) return false;
  switch (key) {
    case vk::Escape: PostMessageTo(&tool_, MessageCode::StopDrawing, &tool_, nullptr); return true;
    case vk::F5: tool_.SetScale(tool_.GetScale() / 2); break;
    case vk::F6: tool_.SetScale(tool_.GetScale() * 2); break;
    default: return false;
  }
  PostViewChanged();
  return true;
}

// ---------------------------------------------------------------------------
// Drawing

void TGraphicView::OnReView(TFenraMessage*& msg, bool& handled) {
  handled = true;
  if (tool_.GetIdle() || !drawing_.TryStart()) return;
  if (TDevice* d = tool_.GetDevice(); d && d->GetPen() && d->GetPen()->Mode != TPenMode::pmCopy) {
    TDevicePen pen = *d->GetPen();
    pen.Mode = TPenMode::pmCopy;
    d->SetPen(pen);
  }
  const int32_t self = HandleOf(&tool_);
  hooks_.redraw(msg, handled);
  if (!ElementByHandle(self) || drawing_.FinishIfStopped()) return;
  if (TTool* active = tool_.GetActiveTool()) PostMessageTo(&tool_, MessageCode::Redraw, active, nullptr);
  MessagePump().ProcessMessages();
  if (!ElementByHandle(self)) return;
  PostMessageTo(&tool_, MessageCode::WorkDone, nullptr, &tool_);
}

void TGraphicView::OnKillReView(TFenraMessage*& msg, bool& handled) {
  handled = true;
  if (tool_.GetIdle() || !drawing_.TryStart()) return;
  const int32_t self = HandleOf(&tool_);
  hooks_.redrawRegion(msg, handled);
  if (!ElementByHandle(self) || drawing_.FinishIfStopped()) return;
  MessagePump().ProcessMessages();
  if (!ElementByHandle(self)) return;
  PostMessageTo(&tool_, MessageCode::WorkDone, nullptr, &tool_);
}

void TGraphicView::OnResize() {
  if (TDevice* d = tool_.GetDevice()) {
    try {
      d->UpdatePage(0);
    } catch (const std::exception&) {
      // The page follows the new size at the next drawing.
    }
  }
  if (!tool_.GetIdle()) PostRestart();
}

// ---------------------------------------------------------------------------
// Cursor and image events

int32_t TGraphicView::GetCursor() const {
  IControl* image = hooks_.image ? hooks_.image() : nullptr;
  return image ? cursor_ : 0;
}

void TGraphicView::SetCursor(int32_t cursor) {
  // A tool that changes its cursor during a drag changes the drag cursor,
  // which the image shows until the drag ends.
  IControl* image = hooks_.image ? hooks_.image() : nullptr;
  if (!image) return;
  if (dragging_) {
    dragCursor_ = cursor;
    image->SetCursor(dragCursor_);
  } else {
    cursor_ = cursor;
    image->SetCursor(cursor_);
  }
}

bool TGraphicView::LastMouse(int32_t& x, int32_t& y) const {
  x = lastMouseX_;
  y = lastMouseY_;
  return lastMouseKnown_;
}

void TGraphicView::PostEvent(int32_t code, uint8_t button, uint8_t shift, int32_t x, int32_t y) {
  tool_.PostMouseEvent(code, &tool_, button, shift, x, y, alreadyActive_);
}

void TGraphicView::ImageInput(const InputEvent& e) {
  lastMouseX_ = e.X;
  lastMouseY_ = e.Y;
  lastMouseKnown_ = true;
  IControl* image = hooks_.image ? hooks_.image() : nullptr;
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
        if (image) image->SetCursor(dragCursor_);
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
      if (image) image->SetCursor(cursor_);
      PostEvent(CodeOf(MessageCode::DragEnd), 0, shift_, e.X, e.Y);
      // A drag that never passed over the image is a plain release.
      if (!draggedOver_) PostEvent(CodeOf(MessageCode::MouseUp), 0, shift_, e.X, e.Y);
      draggedOver_ = false;
      dragging_ = false;
      break;
    default: break;
  }
}

}  // namespace sulka
