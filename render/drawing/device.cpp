/*
 * Turns model coordinates into page pixels and draws them on a canvas, cutting lines and rings to
 * a rectangle on the way. A device keeps a page and a projection; drawing calls project each
 * vertex, turn it with the view where rotation applies, clip, and then hand pixels to the canvas.
 * Pen and brush live in the canvas device and are pushed again whenever a canvas is attached, so
 * they may be set before there is one. A forwarding device passes its calls to another device, and
 * a separate element reports system memory through 32-bit properties.
 */
#include "render/drawing/device.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/propertytext.h"
#include "geometry/geomath.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_Device";

int32_t RoundToPixel(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::lround(v));
}

// All four edges count as inside, so a point with X equal to Right needs no cutting. The cutting
// code uses the same inclusive test on each side; the two must agree.
bool Inside(const TPixelRect& r, const TPixelPoint& p) {
  return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom;
}

bool operator!=(const TPixelPoint& a, const TPixelPoint& b) { return a.X != b.X || a.Y != b.Y; }

// The converted vertices of a ring, turned with the view when a device is
// given, consecutive duplicates dropped.
void ConvertRing(TElement* ring, const TPageProjection& projection, const TDevice* rotating,
                 std::vector<TPixelPoint>& points) {
  points.clear();
  // Asked once per ring, so an unturned view costs no rotation work per vertex.
  const bool rotate = rotating && rotating->IsRotated();
  // Takes x and y by value, so turning them does not alter the element's own vertices.
  auto convert = [&](double x, double y) {
    if (rotate) rotating->RotatePoint(x, y);
    const TPixelPoint p{projection.ModelXToPage(x), projection.ModelYToPage(y)};
    // Duplicates are judged after conversion: two model points that fall on the same pixel become
    // one. Only neighbours are compared, so a ring whose last point repeats its first keeps that
    // closing point.
    if (points.empty() || points.back() != p) points.push_back(p);
  };
  // Nearly every ring drawn keeps its own vertices: found through the class
  // register, not the language's cast, which costs a map of many small
  // shapes more than converting their few vertices.
  if (auto* poly = ring ? ring->As<TPolyElement>() : nullptr) {
    const auto own = poly->Points();
    // A polygon element without own points falls through to the general vertex walk below.
    if (!own.empty()) {
      points.reserve(own.size());
      for (const TPointRec& v : own) convert(v.X, v.Y);
      return;
    }
  }
  ForEachRingVertex(ring, convert);
}

// True for an empty list as well, so callers check the number of points separately.
bool AllInside(const TPixelRect& clip, const std::vector<TPixelPoint>& points) {
  for (const TPixelPoint& p : points)
    if (!Inside(clip, p)) return false;
  return true;
}

// A closed ring clipped to the rectangle; fewer than three points when
// nothing of it shows.
void ClipRing(const TPixelRect& clip, std::vector<TPixelPoint>& points) {
  // A ring wholly inside comes back untouched, without the closing point that the clipper may add.
  if (points.size() < 3 || AllInside(clip, points)) return;
  // The points are moved into the clipper and are not valid here until the result is assigned
  // back.
  TOrezavacPloch clipper(clip, std::move(points));
  clipper.Execute();
  points = clipper.GetResult();
  // Cutting leaves repeated points where the ring runs along an edge; a
  // ring cut down to a line or a point shows nothing.
  points.erase(std::unique(points.begin(), points.end(),
                           [](const TPixelPoint& a, const TPixelPoint& b) { return !(a != b); }),
               points.end());
  // The clipper may close the ring by repeating its first point, which must not count as a corner.
  // A result of A, B, A has three entries but two distinct points, so it is cleared.
  const size_t distinct = points.size() >= 2 && !(points.front() != points.back()) ? points.size() - 1 : points.size();
  if (distinct < 3) points.clear();
}

// Draws a shape whose rings the rectangle cut: the fill of the cut rings
// without an outline, then the outline along the rings' own edges where
// they show. The cut's edges are no edges of the shape: outlined, they
// would show as lines along the border of every part of a page redrawn in
// parts. The outline walk starts at a vertex outside, so that it parts only
// where an edge leaves the rectangle, never at a corner of the shape. False
// when the fill could not be drawn; then nothing more is.
bool DrawCutShape(TCanvas& canvas, TPenStyle pen, const TPixelRect& clip,
                  const std::vector<std::vector<TPixelPoint>>& rings, const std::function<bool()>& fill) {
  // With a clear pen there is no outline to keep apart from the fill, so the fill alone is enough.
  if (pen == TPenStyle::psClear) return fill();
  canvas.SetPenStyle(TPenStyle::psClear);
  const bool filled = fill();
  // The pen style is put back before the result is looked at, so a failed fill does not leave the
  // canvas with a clear pen.
  canvas.SetPenStyle(pen);
  if (!filled) return false;
  std::vector<TPixelPoint> closed;
  std::vector<std::vector<TPixelPoint>> pieces;
  for (const std::vector<TPixelPoint>& ring : rings) {
    if (ring.size() < 2) continue;
    // If no vertex lies outside, start is the end of the ring and the two copies below still give
    // the whole ring from its first vertex. With A, B, C, D and only C outside, the walk becomes
    // C, D, A, B, C.
    const auto start = std::find_if(ring.begin(), ring.end(), [&](const TPixelPoint& p) { return !Inside(clip, p); });
    closed.assign(start, ring.end());
    closed.insert(closed.end(), ring.begin(), start);
    closed.push_back(closed.front());
    ClipPolylineToRect(clip, closed, pieces);
    for (const auto& piece : pieces) canvas.Polyline(piece.data(), piece.size());
  }
  return true;
}
}  // namespace

// Devices draw on canvases, bitmaps and printers of the main thread.
SULKA_DEFINE_CLASS(TDevice, kUnit) { b.Class().FreedOnMainThread = true; }
SULKA_DEFINE_CLASS(TCanvasDevice, kUnit) {}
SULKA_DEFINE_CLASS(TDevice_Device, kUnit) {
  b.Object<TDevice, &TDevice_Device::GetDevice, &TDevice_Device::SetDevice>("Device");
}

// Projection and RectEntity are registered without a getter, so they can be set but not read back.
// Projection has to be set before RectEntity, because the ring is converted at the moment it is
// assigned.
SULKA_DEFINE_CLASS(TBorderBuffer, kUnit) {
  b.Object<TPageProjection, nullptr, &TBorderBuffer::SetProjection>("Projection").Never();
  b.Object<TElement, nullptr, &TBorderBuffer::SetRectEntity>("RectEntity").Never();
  b.Integer<&TBorderBuffer::GetBufferSize, &TBorderBuffer::SetBufferSize>("BufferSize");
  b.Integer<&TBorderBuffer::GetPointNo, &TBorderBuffer::SetPointNo>("PointNo");
  b.Integer<&TBorderBuffer::GetMinPointNo, &TBorderBuffer::SetMinPointNo>("MinPointNo");
}

// Every property here has a getter only. The values are those stored by the last Refresh; reading
// a property does not query the system.
SULKA_DEFINE_CLASS(TMemoryElement, kUnit) {
  b.Integer<&TMemoryElement::GetAlocatedMemory>("AlocatedMemory", OrdType::ULong);
  b.Integer<&TMemoryElement::GetAvailMemory>("AvailMemory", OrdType::ULong);
  b.Integer<&TMemoryElement::GetMemoryLoad>("MemoryLoad", OrdType::ULong);
  b.Integer<&TMemoryElement::GetTotalPhys>("TotalPhys", OrdType::ULong);
  b.Integer<&TMemoryElement::GetAvailPhys>("AvailPhys", OrdType::ULong);
  b.Integer<&TMemoryElement::GetTotalPageFile>("TotalPageFile", OrdType::ULong);
  b.Integer<&TMemoryElement::GetAvailPageFile>("AvailPageFile", OrdType::ULong);
  b.Integer<&TMemoryElement::GetTotalVirtual>("TotalVirtual", OrdType::ULong);
  b.Integer<&TMemoryElement::GetAvailVirtual>("AvailVirtual", OrdType::ULong);
}

// ---------------------------------------------------------------------------
// TDevice

TDevice::TDevice() {
  // Both objects are linked into the element through SetNextElement and also kept in page_ and
  // projection_. The projection gets its page last, once both exist.
  auto* page = new T_Page();
  auto* projection = new TPageProjection();
  SetNextElement(page);
  SetNextElement(projection);
  page_ = page;
  projection_ = projection;
  projection->SetPage(page);
}

void TDevice::Destroying() { TOwnerEntity::Destroying(); }

bool TDevice::IsRotated() const {
  const TPageProjection* p = projection_.get();
  return p && p->GetAngle() != 0;
}

// Turns the point in place about the projection's centre by way of radius and angle. Sine goes to
// x and cosine to y, so b runs from the y axis towards the x axis: b = 0 puts the point r along y,
// b = π/2 puts it r along x. The angle is in radians.
void TDevice::RotatePoint(double& x, double& y) const {
  const TPageProjection* p = projection_.get();
  if (!p || p->GetAngle() == 0) return;
  const double dx = x - p->GetRotateCenter_X();
  const double dy = y - p->GetRotateCenter_Y();
  const double r = std::sqrt(dx * dx + dy * dy);
  const double b = GeoMath::VectorAngle(dy, dx) + p->GetAngle();
  const double nx = p->GetRotateCenter_X() + r * std::sin(b);
  const double ny = p->GetRotateCenter_Y() + r * std::cos(b);
  // A result that is infinite or NaN is dropped and the point stays unturned, both coordinates
  // together.
  if (std::isfinite(nx) && std::isfinite(ny)) {
    x = nx;
    y = ny;
  }
}

// The inverse of RotatePoint: same centre and radius, with the view's angle subtracted instead of
// added.
void TDevice::UnrotatePoint(double& x, double& y) const {
  const TPageProjection* p = projection_.get();
  if (!p || p->GetAngle() == 0) return;
  const double dx = x - p->GetRotateCenter_X();
  const double dy = y - p->GetRotateCenter_Y();
  const double r = std::sqrt(dx * dx + dy * dy);
  const double b = GeoMath::VectorAngle(dy, dx) - p->GetAngle();
  const double nx = p->GetRotateCenter_X() + r * std::sin(b);
  const double ny = p->GetRotateCenter_Y() + r * std::cos(b);
  if (std::isfinite(nx) && std::isfinite(ny)) {
    x = nx;
    y = ny;
  }
}

// Page pixels divided by pixels per unit: a width of 800 at a resolution of 400 gives 2. A missing
// page or a zero resolution gives 0 instead of a division by zero.
double TDevice::PhysicalWidth() const {
  const T_Page* p = page_.get();
  return p && p->HRes != 0 ? p->GetWidth() / p->HRes : 0;
}

double TDevice::PhysicalHeight() const {
  const T_Page* p = page_.get();
  return p && p->VRes != 0 ? p->GetHeight() / p->VRes : 0;
}

// Builds a new ring with one new coordinate element per vertex and leaves the source ring as it
// was. Nothing here keeps a reference to the result, so the caller has to take charge of it.
// Neighbouring duplicates are kept, unlike in the pixel conversion.
TRectEntity* TDevice::RotatedRing(TElement* ring) const {
  auto* result = new TRectEntity();
  ForEachRingVertex(ring, [&](double x, double y) {
    RotatePoint(x, y);
    auto* v = new T2DCoordinate();
    v->SetX(x);
    v->SetY(y);
    result->AddElement(v);
  });
  return result;
}

// The base versions from here to UpdatePage throw, so a device on which these are called must
// override them.
TCanvas* TDevice::GetHandle() { throw EAbstractDevice("Abstract error"); }
void TDevice::SetVisible(bool) { throw EAbstractDevice("Abstract error"); }
void TDevice::Clear() { throw EAbstractDevice("Abstract error"); }
void TDevice::Write(std::string_view) { throw EAbstractDevice("Abstract error"); }
void TDevice::WriteLn(std::string_view) { throw EAbstractDevice("Abstract error"); }
void TDevice::BeginDrawing() { throw EAbstractDevice("Abstract error"); }
void TDevice::SpareHook() { throw EAbstractDevice("Abstract error"); }
void TDevice::UpdatePage(int32_t) { throw EAbstractDevice("Abstract error"); }

void TDevice::SetPenWidth(double width) {
  TDevicePen* pen = GetPen();
  const TPageProjection* p = GetProjection();
  if (!pen || !p) return;
  // Changes a copy and hands it to SetPen, so that a derived device can pass the new width on to
  // its surface. Writing through the pointer alone would leave the canvas with the old pen.
  TDevicePen changed = *pen;
  // A width that projects to less than one pixel is drawn one pixel wide.
  changed.Width = std::max(p->ModelToPageDX(width), 1);
  SetPen(changed);
}

// A device that builds nothing still empties both lists, so callers never see the result of an
// earlier call.
void TDevice::BuildPolyPolygon(TElement*, std::vector<TPixelPoint>& points, std::vector<int32_t>& counts) {
  points.clear();
  counts.clear();
}

// ---------------------------------------------------------------------------
// TCanvasDevice

void TCanvasDevice::SetCanvas(TCanvas* canvas) {
  // The font is stored in the canvas, not in the device, so it has to be carried over before
  // canvas_ is replaced. Attaching the same canvas again, or the first one, leaves its font alone.
  if (canvas && canvas_ && canvas != canvas_) canvas->Font = canvas_->Font;
  canvas_ = canvas;
  if (!canvas) return;
  // Pen and brush were remembered by the device, possibly while it had no canvas, and take effect
  // on the surface here.
  canvas->SetPen(pen_.Color, pen_.Width);
  canvas->SetPenStyle(pen_.Style);
  canvas->SetPenMode(pen_.Mode);
  canvas->SetBrush(brush_.Color, brush_.Style == TBrushStyle::bsClear);
  canvas->SetBrushStyle(brush_.Style);
  // Runs last because UpdatePage reads the clip rectangle and resolution of the canvas just
  // attached.
  if (!suppressPageUpdate_) UpdatePage(0);
}

// Fits the page to the canvas and then recalculates the projection with its own centre and scale,
// so the view stays on the same spot. Without a canvas nothing changes. The number passed is not
// used.
void TCanvasDevice::UpdatePage(int32_t) {
  if (!canvas_) return;
  T_Page* page = GetPage();
  if (!page) {
    page = new T_Page();
    SetNextElement(page);
    page_ = page;
  }
  const TPixelRect r = canvas_->ClipRect();
  page->PageRect = r;
  page->SetDrawRect(r);
  // Pixels per inch become pixels per 1000 mm: 96 per inch gives 96 * 1000 / 25.4, about 3779.5.
  page->SetResolution(canvas_->PixelsPerInchX() * 1000 / 25.4, canvas_->PixelsPerInchY() * 1000 / 25.4);
  // Must follow the page changes above, since the projection is recalculated from the page passed
  // to it.
  if (TPageProjection* p = GetProjection())
    p->Recalculate({p->GetCenter_X(), p->GetCenter_Y()}, page, p->GetScale());
}

TPixelPoint TCanvasDevice::ToPixel(double x, double y) const {
  // One look-up of the projection for an unturned view: overlays of
  // thousands of pen moves are drawn at every mouse move.
  const TPageProjection* p = GetProjection();
  if (!p) return {};
  if (p->GetAngle() != 0) RotatePoint(x, y);
  return {p->ModelXToPage(x), p->ModelYToPage(y)};
}

// Passes itself as the rotating device, so the pixels are already turned with the view. Without a
// projection the list is emptied, not left as it was.
void TCanvasDevice::RingPixels(TElement* ring, std::vector<TPixelPoint>& points) const {
  const TPageProjection* p = GetProjection();
  if (!p) {
    points.clear();
    return;
  }
  ConvertRing(ring, *p, this, points);
}

TPixelRect TCanvasDevice::ClipRectangle() const {
  const T_Page* page = GetPage();
  if (!page) return {};
  // A page with its own draw rectangle is cut exactly there; the wide margin below is for pages
  // without one.
  if (page->UseDrawRect) return page->DrawRect;
  // Shapes are cut far outside the page, so that neither the outline the
  // cut leaves along its edge nor the rounding of the cut points shows (a
  // page drawn in bands then looks the same as one drawn whole); the cut
  // only keeps coordinates within what the surface can fill.
  const TPixelRect& r = page->DrawRect;
  // The margin is 1048576 pixels: an edge at 0 moves to -1048576 and one at 800 to 1049376. The
  // sums are made in 64 bits and then limited to int32, so an edge near the end of the range
  // cannot wrap around.
  constexpr int64_t margin = int64_t{1} << 20;
  auto widen = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
  };
  return {widen(r.Left - margin), widen(r.Top - margin), widen(r.Right + margin), widen(r.Bottom + margin)};
}

// Converts without turning the points with the view and without clipping: each coordinate is
// limited to ±32000 on its own, so 40000 becomes 32000.
void TCanvasDevice::DevicePoints(TElement* ring, std::vector<TPixelPoint>& points) const {
  points.clear();
  const TPageProjection* p = GetProjection();
  if (!p) return;
  ForEachRingVertex(ring, [&](double x, double y) {
    const TPixelPoint pt{std::clamp(p->ModelXToPage(x), -32000, 32000), std::clamp(p->ModelYToPage(y), -32000, 32000)};
    // Compared after limiting, so a run of far-off vertices that end on the same limit shrinks to
    // one point.
    if (points.empty() || points.back() != pt) points.push_back(pt);
  });
}

TColor TCanvasDevice::GetPixel(double x, double y) {
  const TPageProjection* p = GetProjection();
  if (!canvas_ || !p) return 0;
  return canvas_->GetPixel(p->ModelXToPage(x), p->ModelYToPage(y));
}

void TCanvasDevice::SetPixel(TColor color, double x, double y) {
  const TPageProjection* p = GetProjection();
  if (canvas_ && p) canvas_->SetPixel(p->ModelXToPage(x), p->ModelYToPage(y), color);
}

// The brush is kept even without a canvas; SetCanvas applies it later.
void TCanvasDevice::SetBrush(const TDeviceBrush& brush) {
  brush_ = brush;
  if (canvas_) {
    canvas_->SetBrush(brush_.Color, brush_.Style == TBrushStyle::bsClear);
    canvas_->SetBrushStyle(brush_.Style);
  }
}

void TCanvasDevice::SetPen(const TDevicePen& pen) {
  pen_ = pen;
  if (canvas_) {
    canvas_->SetPen(pen_.Color, pen_.Width);
    canvas_->SetPenStyle(pen_.Style);
    canvas_->SetPenMode(pen_.Mode);
  }
}

void TCanvasDevice::SetFont(const TCanvasFont& font) {
  // Unlike pen and brush, the font has no copy in the device, so a font set while there is no
  // canvas is lost.
  if (!canvas_) return;
  // The surface's resolution stays; the size is in points.
  const int32_t ppi = canvas_->Font.PixelsPerInch;
  canvas_->Font = font;
  canvas_->Font.PixelsPerInch = ppi;
}

void TCanvasDevice::SetFontColor(TColor color) {
  if (canvas_) canvas_->Font.Color = color;
}

void TCanvasDevice::Clear() {
  T_Page* page = GetPage();
  if (!canvas_ || !page) return;
  // Starts from the current brush and goes through SetBrush, so after Clear the device's brush is
  // solid in the page colour. Callers that need another brush must set it again.
  TDeviceBrush brush = brush_;
  brush.Color = page->Color;
  brush.Style = TBrushStyle::bsSolid;
  SetBrush(brush);
  canvas_->FillRect(page->UseDrawRect ? page->DrawRect : canvas_->ClipRect());
}

void TCanvasDevice::FillRect(const TRectRec& rect) {
  const TPageProjection* p = GetProjection();
  if (canvas_ && p) canvas_->FillRect(p->ModelToPageRect(rect.MinX, rect.MinY, rect.MaxX, rect.MaxY));
}

void TCanvasDevice::FrameRect(const TRectRec& rect) {
  const TPageProjection* p = GetProjection();
  if (canvas_ && p) canvas_->FrameRect(p->ModelToPageRect(rect.MinX, rect.MinY, rect.MaxX, rect.MaxY));
}

void TCanvasDevice::SetFontAngle(double degrees) {
  // The canvas counts the angle in tenths of a degree: 45 degrees is stored as 450.
  if (canvas_) canvas_->Font.Escapement = RoundToPixel(degrees * 10);
}

// Needs a canvas; LineTo checks for one before calling. The start is set each time because the
// canvas position may differ from LastX and LastY, for instance after a clipped line.
void TCanvasDevice::DrawLinePiece(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  canvas_->MoveTo(x1, y1);
  canvas_->LineTo(x2, y2);
}

void TCanvasDevice::LineTo(double x, double y) {
  if (!canvas_) return;
  const TPixelPoint to = ToPixel(x, y);
  // A step that stays on the same pixel draws nothing, which drops the many tiny segments of a
  // detailed line at small scale.
  if (to.X == LastX && to.Y == LastY) return;
  const T_Page* page = GetPage();
  if (page && page->UseDrawRect) {
    const TPixelRect& clip = page->DrawRect;
    const TPixelPoint from{LastX, LastY};
    if (!Inside(clip, from) || !Inside(clip, to)) {
      double x1 = from.X, y1 = from.Y, x2 = to.X, y2 = to.Y;
      // The unclipped end is remembered, even when nothing of the line shows, so the next segment
      // keeps its true direction. With a right edge at 100, a line from (50,10) to (150,10) is
      // drawn up to 100, yet LastX becomes 150.
      LastX = to.X;
      LastY = to.Y;
      if (ClipSegmentToRect(clip, x1, y1, x2, y2)) {
        DrawLinePiece(RoundToPixel(x1), RoundToPixel(y1), RoundToPixel(x2), RoundToPixel(y2));
      }
      return;
    }
  }
  DrawLinePiece(LastX, LastY, to.X, to.Y);
  LastX = to.X;
  LastY = to.Y;
}

// The position is remembered without a canvas too, and unclipped, since LineTo measures its next
// segment from it.
void TCanvasDevice::MoveTo(double x, double y) {
  const TPixelPoint p = ToPixel(x, y);
  LastX = p.X;
  LastY = p.Y;
  if (canvas_) canvas_->MoveTo(p.X, p.Y);
}

void TCanvasDevice::LineToDev(int32_t x, int32_t y) {
  // Goes straight to the canvas and leaves LastX and LastY alone, as MoveToDev does. A LineTo in
  // model coordinates after it still starts from the last model position.
  if (canvas_) canvas_->LineTo(x, y);
}

void TCanvasDevice::MoveToDev(int32_t x, int32_t y) {
  if (canvas_) canvas_->MoveTo(x, y);
}

void TCanvasDevice::EllipseDev(const TPixelRect& rect) {
  if (canvas_) canvas_->Ellipse(rect);
}

void TCanvasDevice::Polyline(TElement* e) {
  if (!canvas_ || !e || !e->AsEntity()) return;
  std::vector<TPixelPoint> points;
  RingPixels(e, points);
  if (points.size() < 2) return;
  const TPixelRect clip = ClipRectangle();
  // The usual case of a line wholly inside is drawn in one call, without building pieces.
  if (AllInside(clip, points)) {
    canvas_->Polyline(points.data(), points.size());
    return;
  }
  std::vector<std::vector<TPixelPoint>> pieces;
  ClipPolylineToRect(clip, points, pieces);
  for (const auto& piece : pieces) canvas_->Polyline(piece.data(), piece.size());
}

void TCanvasDevice::Polygon(TElement* e) {
  if (!canvas_ || !e || !e->AsEntity()) return;
  std::vector<TPixelPoint> points;
  RingPixels(e, points);
  FillRing(points);
}

// Takes a ring already in pixels, so both Polygon and a turned Rectangle end here. Fewer than
// three points enclose no area and draw nothing.
void TCanvasDevice::FillRing(const std::vector<TPixelPoint>& ring) {
  if (ring.size() < 3) return;
  const TPixelRect clip = ClipRectangle();
  if (AllInside(clip, ring)) {
    canvas_->Polygon(ring.data(), ring.size());
    return;
  }
  // The cut copy serves the fill only. The original ring goes to DrawCutShape as well, because the
  // outline must follow the edges the shape really has.
  std::vector<TPixelPoint> cut = ring;
  ClipRing(clip, cut);
  // An edge may pass through the rectangle with nothing of the fill left.
  DrawCutShape(*canvas_, pen_.Style, clip, {ring}, [&] {
    // An empty fill still returns true, otherwise DrawCutShape would stop before drawing the
    // outline.
    if (cut.size() >= 3) canvas_->Polygon(cut.data(), cut.size());
    return true;
  });
}

void TCanvasDevice::AreaRings(TElement* area, std::vector<std::vector<TPixelPoint>>& rings) const {
  rings.clear();
  if (!area) return;
  // The first entry is the outer ring, even if it has no points; CutRings relies on that position
  // to tell it from the holes.
  rings.emplace_back();
  RingPixels(area, rings.back());
  TElement* holes = GetObjectPropByName(area, "HOLES");
  TEntity* holeList = holes ? holes->AsEntity() : nullptr;
  if (!holeList) return;
  for (TElement* hole : holeList->Children()) {
    if (!hole) continue;
    rings.emplace_back();
    RingPixels(hole, rings.back());
  }
}

namespace {
// One buffer of the rings cut to the rectangle and their point counts;
// nothing when nothing of the outer ring shows, holes that do not show left
// out. True when a ring that shows had to be cut.
bool CutRings(const TPixelRect& clip, const std::vector<std::vector<TPixelPoint>>& rings,
              std::vector<TPixelPoint>& points, std::vector<int32_t>& counts) {
  points.clear();
  counts.clear();
  bool cut = false;
  std::vector<TPixelPoint> cutRing;
  for (size_t i = 0; i < rings.size(); ++i) {
    const std::vector<TPixelPoint>* ring = &rings[i];
    // Rings inside the rectangle are used in place; a copy is made only of those that need
    // cutting.
    if (!AllInside(clip, *ring)) {
      cutRing = *ring;
      ClipRing(clip, cutRing);
      ring = &cutRing;
      // A ring that vanishes in the cut does not count as cut, as it leaves no false edges that
      // the outline would have to avoid.
      cut = cut || ring->size() >= 3;
    }
    if (ring->size() < 3) {
      // Without an outer ring the holes would be filled as areas of their own, so both lists stay
      // empty. A hole that vanishes is just skipped.
      if (i == 0) return cut;
      continue;
    }
    // Rings lie one after another in a single buffer and counts tells where each ends: rings of 5
    // and 4 points give 9 points and counts of 5, 4.
    points.insert(points.end(), ring->begin(), ring->end());
    counts.push_back(static_cast<int32_t>(ring->size()));
  }
  return cut;
}
}  // namespace

// Gives the same clipped rings that PolyPolygon fills, without drawing them. An area without holes
// gives one ring and one count.
void TCanvasDevice::BuildPolyPolygon(TElement* area, std::vector<TPixelPoint>& points, std::vector<int32_t>& counts) {
  std::vector<std::vector<TPixelPoint>> rings;
  AreaRings(area, rings);
  CutRings(ClipRectangle(), rings, points, counts);
}

void TCanvasDevice::PolyPolygon(TElement* area) {
  if (!canvas_ || !area) return;
  TElement* holes = GetObjectPropByName(area, "HOLES");
  TEntity* holeList = holes ? holes->AsEntity() : nullptr;
  // An area without holes takes the simpler single-ring path.
  if (!holeList || holeList->GetCount() == 0) {
    Polygon(area);
    return;
  }
  std::vector<std::vector<TPixelPoint>> rings;
  AreaRings(area, rings);
  const TPixelRect clip = ClipRectangle();
  std::vector<TPixelPoint> points;
  std::vector<int32_t> counts;
  const bool cut = CutRings(clip, rings, points, counts);
  if (points.empty() || counts.empty()) return;
  auto fill = [&] { return canvas_->PolyPolygon(points.data(), counts.data(), counts.size()); };
  // Rings that were not cut are filled and outlined by the canvas in one call; cut ones need the
  // outline drawn apart. A canvas that refuses the fill is reported with a beep, not an exception.
  if (!(cut ? DrawCutShape(*canvas_, pen_.Style, clip, rings, fill) : fill())) ReportBeep();
}

void TCanvasDevice::Rectangle(double x1, double y1, double x2, double y2) {
  if (!canvas_) return;
  if (IsRotated()) {
    // A turned rectangle is no longer parallel to the axes, so its corners are projected one by
    // one, in order around the ring, and drawn as a polygon.
    const TPixelPoint corners[4] = {ToPixel(x1, y1), ToPixel(x2, y1), ToPixel(x2, y2), ToPixel(x1, y2)};
    FillRing(std::vector<TPixelPoint>(corners, corners + 4));
    return;
  }
  const TPixelPoint a = ToPixel(x1, y1);
  const TPixelPoint b = ToPixel(x2, y2);
  // The projection may swap which corner is left or top, so the pixel corners are sorted first.
  canvas_->Rectangle({std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)});
}

void TCanvasDevice::TextOut(std::string_view text, double x, double y) {
  if (!canvas_) return;
  // Text is written with a clear brush so that its background is not painted. The change goes
  // through SetBrush and stays in force after the call.
  TDeviceBrush brush = brush_;
  brush.Style = TBrushStyle::bsClear;
  SetBrush(brush);
  const TPixelPoint p = ToPixel(x, y);
  const TPageProjection* proj = GetProjection();
  if (!IsRotated() || !proj) {
    canvas_->TextOut(p.X, p.Y, text);
    return;
  }
  // The view turns clockwise by its angle; the text base line with it.
  const int32_t escapement = canvas_->Font.Escapement;
  // The angle goes from radians to tenths of a degree: π/2 gives 900, so a font at 0 is drawn at
  // -900. The font's own value is put back after the text, or each turned text would add to the
  // last.
  canvas_->Font.Escapement = escapement - RoundToPixel(proj->GetAngle() * 1800.0 / 3.14159265358979323846);
  canvas_->TextOut(p.X, p.Y, text);
  canvas_->Font.Escapement = escapement;
}

void TCanvasDevice::TextOutDev(int32_t x, int32_t y, std::string_view text) {
  if (!canvas_) return;
  TDeviceBrush brush = brush_;
  brush.Style = TBrushStyle::bsClear;
  SetBrush(brush);
  canvas_->TextOut(x, y, text);
}

int32_t TCanvasDevice::TextHeightDev(std::string_view text) { return canvas_ ? canvas_->TextHeight(text) : 0; }
int32_t TCanvasDevice::TextWidthDev(std::string_view text) { return canvas_ ? canvas_->TextWidth(text) : 0; }

// Measures the text in canvas pixels and converts that length to model units, so the result
// depends on the current scale. Without a projection or a canvas it is 0.
double TCanvasDevice::TextHeight(std::string_view text) {
  const TPageProjection* p = GetProjection();
  return p ? p->PageToModelLength(TextHeightDev(text)) : 0;
}

double TCanvasDevice::TextWidth(std::string_view text) {
  const TPageProjection* p = GetProjection();
  return p ? p->PageToModelLength(TextWidthDev(text)) : 0;
}

void TCanvasDevice::Draw(const TBitmap* picture, double x, double y) {
  const TPageProjection* p = GetProjection();
  if (canvas_ && picture && p) canvas_->Draw(p->ModelXToPage(x), p->ModelYToPage(y), *picture);
}

// The first two and last two numbers, unnamed here, are ignored: the whole picture is stretched
// into the target.
void TCanvasDevice::StretchDraw(double, double, double x, double y, double width, double height, double, double,
                                const TBitmap* picture) {
  const TPageProjection* p = GetProjection();
  if (!canvas_ || !picture || !p) return;
  const int32_t left = p->ModelXToPage(x);
  const int32_t top = p->ModelYToPage(y);
  canvas_->StretchDraw({left, top, left + p->ModelToPageDX(width), top + p->ModelToPageLength(height)}, *picture);
}

void TCanvasDevice::DrawDev(int32_t x, int32_t y, const TBitmap* picture) {
  if (canvas_ && picture) canvas_->Draw(x, y, *picture);
}

void TCanvasDevice::StretchDrawDev(int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX, int32_t srcY,
                                   int32_t srcWidth, int32_t srcHeight, const TBitmap* picture) {
  if (!canvas_ || !picture) return;
  // A source part that is not the whole picture is drawn as that part only.
  const TPixelRect source{srcX, srcY, srcX + srcWidth, srcY + srcHeight};
  // For a picture of 100 by 50, a source of 0, 0, 100, 50 counts as the whole and no source
  // rectangle is passed, while 0, 0, 50, 50 is passed as a part. A source width or height of 0 or
  // less also means the whole picture.
  const bool part = srcWidth > 0 && srcHeight > 0 &&
                    (srcX != 0 || srcY != 0 || srcWidth != picture->Width() || srcHeight != picture->Height());
  canvas_->StretchDraw({x, y, x + width, y + height}, *picture, part ? &source : nullptr);
}

// ---------------------------------------------------------------------------
// TBorderBuffer

void TBorderBuffer::SetRectEntity(TElement* ring) {
  // Old points go first, so without a projection the buffer ends up empty.
  points_.clear();
  if (projection_) ConvertRing(ring, *projection_, device_, points_);
  // A minimum of 0 stands for the default of 3 points, a negative one for no minimum, and 5 means
  // 5. The count is taken after neighbouring duplicates were dropped, and a ring below it is
  // discarded whole.
  const size_t least = minPointNo_ == 0 ? 3 : static_cast<size_t>(std::max(minPointNo_, 0));
  if (points_.size() < least) points_.clear();
}

void TBorderBuffer::SetPointNo(int32_t n) {
  // Can only shorten the list; a negative number or one not below the current count changes
  // nothing.
  if (n >= 0 && static_cast<size_t>(n) < points_.size()) points_.resize(static_cast<size_t>(n));
}

void TBorderBuffer::Clip() { ClipRing(clip_, points_); }

// ---------------------------------------------------------------------------
// TOrezavacPloch

TOrezavacPloch::TOrezavacPloch(const TPixelRect& clip, std::vector<TPixelPoint> points)
    : xMin_(clip.Left), yMin_(clip.Top), xMax_(clip.Right), yMax_(clip.Bottom), current_(std::move(points)) {
  // Notes which sides have at least one point beyond them, so Execute can skip the others.
  for (const TPixelPoint& p : current_) {
    left_ = left_ || p.X < xMin_;
    upper_ = upper_ || p.Y < yMin_;
    right_ = right_ || p.X > xMax_;
    lower_ = lower_ || p.Y > yMax_;
  }
}

void TOrezavacPloch::Execute() {
  if (error_) return;
  // The order of these values must match the flags array below, which is indexed by them.
  enum Side { Left, Upper, Right, Lower };
  auto inside = [&](Side s, const TPixelPoint& p) {
    switch (s) {
      case Left: return p.X >= xMin_;
      case Upper: return p.Y >= yMin_;
      case Right: return p.X <= xMax_;
      default: return p.Y <= yMax_;
    }
  };
  // The crossing lies on the side's own line, the other coordinate
  // interpolated along the edge.
  auto crossing = [&](Side s, const TPixelPoint& a, const TPixelPoint& b) {
    // Called only when one end is inside the side and the other outside, so the divisor is never
    // zero. With the right side at 100, the edge from (80,0) to (120,40) crosses at y = 0 + 40 *
    // 20 / 40 = 20.
    const double ax = a.X, ay = a.Y, bx = b.X, by = b.Y;
    if (s == Left || s == Right) {
      const double x = s == Left ? xMin_ : xMax_;
      return TPixelPoint{static_cast<int32_t>(x), RoundToPixel(ay + (by - ay) * (x - ax) / (bx - ax))};
    }
    const double y = s == Upper ? yMin_ : yMax_;
    return TPixelPoint{RoundToPixel(ax + (bx - ax) * (y - ay) / (by - ay)), static_cast<int32_t>(y)};
  };
  // Each marked side cuts the output of the side before it. The flags need no update between
  // passes: new points lie between existing ones and so cannot pass a side that no original point
  // passed.
  const bool flags[4] = {left_, upper_, right_, lower_};
  std::vector<TPixelPoint> out;
  for (Side s : {Left, Upper, Right, Lower}) {
    if (!flags[s] || current_.empty()) continue;
    out.clear();
    // A point adds at most two entries, its crossing and itself, plus one closing point at the
    // end.
    out.reserve(current_.size() * 2 + 1);
    // Starting from the last point handles the closing edge with the others, whether or not the
    // ring repeats its first point.
    TPixelPoint prev = current_.back();
    bool prevIn = inside(s, prev);
    for (const TPixelPoint& cur : current_) {
      const bool curIn = inside(s, cur);
      // An edge staying inside adds its end, one leaving adds the crossing, one entering adds the
      // crossing and then its end. An edge with both ends outside adds nothing.
      if (prevIn && curIn) {
        out.push_back(cur);
      } else if (prevIn) {
        out.push_back(crossing(s, prev, cur));
      } else if (curIn) {
        out.push_back(crossing(s, prev, cur));
        out.push_back(cur);
      }
      prev = cur;
      prevIn = curIn;
    }
    // The result is closed by repeating its first point, which ClipRing allows for when it counts
    // corners.
    if (out.size() > 2 && out.front() != out.back()) out.push_back(out.front());
    current_.swap(out);
  }
}

std::vector<TPixelPoint> TOrezavacPloch::GetResult() const {
  if (error_) return {};
  return current_;
}

// ---------------------------------------------------------------------------
// Open lines

bool ClipSegmentToRect(const TPixelRect& clip, double& x1, double& y1, double& x2, double& y2) {
  // Treats the segment as start + t * (dx, dy) and narrows the range t0 to t1 from 0..1, one side
  // at a time. With a right edge at 100, the segment from (50,10) to (150,10) gets t1 = 50 / 100 =
  // 0.5 and so ends at x = 100. The arguments are left unchanged when the result is false.
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  double t0 = 0;
  double t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x1 - clip.Left, clip.Right - x1, y1 - clip.Top, clip.Bottom - y1};
  for (int k = 0; k < 4; ++k) {
    // The segment runs parallel to this side: it is either wholly beyond it or not limited by it.
    // This also keeps a zero-length segment from dividing by zero.
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double t = q[k] / p[k];
    // A negative p means the segment enters across this side and may raise t0, a positive one that
    // it leaves and may lower t1. Once the entry lies after the exit, nothing shows.
    if (p[k] < 0) {
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t;
    }
  }
  // The start is saved because x1 and y1 are overwritten before the end is worked out from them.
  const double sx = x1;
  const double sy = y1;
  x1 = sx + t0 * dx;
  y1 = sy + t0 * dy;
  x2 = sx + t1 * dx;
  y2 = sy + t1 * dy;
  return true;
}

// With a rectangle of 0 to 100, the line (50,50), (150,50), (150,80), (50,80) gives two pieces:
// (50,50), (100,50) and (100,80), (50,80). The middle segment misses the rectangle and parts them.
void ClipPolylineToRect(const TPixelRect& clip, const std::vector<TPixelPoint>& points,
                        std::vector<std::vector<TPixelPoint>>& pieces) {
  pieces.clear();
  std::vector<TPixelPoint> piece;
  auto flush = [&] {
    // A piece of one point, as when a line only touches a corner, is dropped.
    if (piece.size() >= 2) pieces.push_back(piece);
    piece.clear();
  };
  for (size_t i = 1; i < points.size(); ++i) {
    double x1 = points[i - 1].X, y1 = points[i - 1].Y, x2 = points[i].X, y2 = points[i].Y;
    if (!ClipSegmentToRect(clip, x1, y1, x2, y2)) {
      flush();
      continue;
    }
    const TPixelPoint a{RoundToPixel(x1), RoundToPixel(y1)};
    const TPixelPoint b{RoundToPixel(x2), RoundToPixel(y2)};
    // A segment that does not start where the piece ended has come in from outside, so it begins a
    // new piece; joining them would draw a line along the border.
    if (!piece.empty() && piece.back() != a) flush();
    if (piece.empty()) piece.push_back(a);
    if (piece.back() != b) piece.push_back(b);
    // The line leaves the rectangle here; what comes back in is a new piece.
    if (b != points[i]) flush();
  }
  flush();
}

// ---------------------------------------------------------------------------
// TDevice_Device

void TDevice_Device::SetDevice(TDevice* device) {
  // Page and projection are taken over from the target at this moment. A null device leaves the
  // earlier two in place, while the forwarding calls return their fallbacks.
  device_ = device;
  if (device) {
    page_ = device->GetPage();
    projection_ = device->GetProjection();
  }
}

// Expands to the whole body of a method. The fallback void() lets the same two returns serve
// methods without a result, as returning a void expression is allowed there.
#define SULKA_FORWARD(expr, fallback) \
  if (TDevice* d = device_.get()) return d->expr; \
  return fallback;

TDeviceBrush* TDevice_Device::GetBrush() { SULKA_FORWARD(GetBrush(), nullptr) }
TCanvasFont* TDevice_Device::GetFont() { SULKA_FORWARD(GetFont(), nullptr) }
TDevicePen* TDevice_Device::GetPen() { SULKA_FORWARD(GetPen(), nullptr) }
TColor TDevice_Device::GetPixel(double x, double y) { SULKA_FORWARD(GetPixel(x, y), 0) }
TCanvas* TDevice_Device::GetHandle() { SULKA_FORWARD(GetHandle(), nullptr) }
void TDevice_Device::SetBrush(const TDeviceBrush& b) { SULKA_FORWARD(SetBrush(b), void()) }
void TDevice_Device::SetFont(const TCanvasFont& f) { SULKA_FORWARD(SetFont(f), void()) }
void TDevice_Device::SetPen(const TDevicePen& p) { SULKA_FORWARD(SetPen(p), void()) }
void TDevice_Device::SetPixel(TColor c, double x, double y) { SULKA_FORWARD(SetPixel(c, x, y), void()) }
void TDevice_Device::SetVisible(bool v) { SULKA_FORWARD(SetVisible(v), void()) }
void TDevice_Device::SetCaption(std::string_view t) { SULKA_FORWARD(SetCaption(t), void()) }
TColor TDevice_Device::GetFontColor() { SULKA_FORWARD(GetFontColor(), 0) }
void TDevice_Device::SetFontColor(TColor c) { SULKA_FORWARD(SetFontColor(c), void()) }
void TDevice_Device::Clear() { SULKA_FORWARD(Clear(), void()) }
void TDevice_Device::FillRect(const TRectRec& r) { SULKA_FORWARD(FillRect(r), void()) }
void TDevice_Device::FrameRect(const TRectRec& r) { SULKA_FORWARD(FrameRect(r), void()) }
void TDevice_Device::Write(std::string_view t) { SULKA_FORWARD(Write(t), void()) }
void TDevice_Device::WriteLn(std::string_view t) { SULKA_FORWARD(WriteLn(t), void()) }
void TDevice_Device::SetFontAngle(double a) { SULKA_FORWARD(SetFontAngle(a), void()) }
void TDevice_Device::LineTo(double x, double y) { SULKA_FORWARD(LineTo(x, y), void()) }
void TDevice_Device::MoveTo(double x, double y) { SULKA_FORWARD(MoveTo(x, y), void()) }
void TDevice_Device::LineToDev(int32_t x, int32_t y) { SULKA_FORWARD(LineToDev(x, y), void()) }
void TDevice_Device::MoveToDev(int32_t x, int32_t y) { SULKA_FORWARD(MoveToDev(x, y), void()) }
void TDevice_Device::EllipseDev(const TPixelRect& r) { SULKA_FORWARD(EllipseDev(r), void()) }
void TDevice_Device::BuildPolyPolygon(TElement* a, std::vector<TPixelPoint>& p, std::vector<int32_t>& c) {
  // Written out instead of using the macro because without a device the two lists still have to be
  // emptied.
  if (TDevice* d = device_.get()) return d->BuildPolyPolygon(a, p, c);
  p.clear();
  c.clear();
}
void TDevice_Device::Polyline(TElement* e) { SULKA_FORWARD(Polyline(e), void()) }
void TDevice_Device::Polygon(TElement* e) { SULKA_FORWARD(Polygon(e), void()) }
void TDevice_Device::PolyPolygon(TElement* e) { SULKA_FORWARD(PolyPolygon(e), void()) }
void TDevice_Device::Rectangle(double x1, double y1, double x2, double y2) {
  SULKA_FORWARD(Rectangle(x1, y1, x2, y2), void())
}
void TDevice_Device::TextOut(std::string_view t, double x, double y) { SULKA_FORWARD(TextOut(t, x, y), void()) }
void TDevice_Device::TextOutDev(int32_t x, int32_t y, std::string_view t) {
  SULKA_FORWARD(TextOutDev(x, y, t), void())
}
int32_t TDevice_Device::TextHeightDev(std::string_view t) { SULKA_FORWARD(TextHeightDev(t), 0) }
int32_t TDevice_Device::TextWidthDev(std::string_view t) { SULKA_FORWARD(TextWidthDev(t), 0) }
double TDevice_Device::TextHeight(std::string_view t) { SULKA_FORWARD(TextHeight(t), 0) }
double TDevice_Device::TextWidth(std::string_view t) { SULKA_FORWARD(TextWidth(t), 0) }
void TDevice_Device::Draw(const TBitmap* g, double x, double y) { SULKA_FORWARD(Draw(g, x, y), void()) }
void TDevice_Device::StretchDraw(double sx, double sy, double x, double y, double w, double h, double sw,
                                 double sh, const TBitmap* g) {
  SULKA_FORWARD(StretchDraw(sx, sy, x, y, w, h, sw, sh, g), void())
}
void TDevice_Device::DrawDev(int32_t x, int32_t y, const TBitmap* g) { SULKA_FORWARD(DrawDev(x, y, g), void()) }
void TDevice_Device::StretchDrawDev(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw,
                                    int32_t sh, const TBitmap* g) {
  SULKA_FORWARD(StretchDrawDev(x, y, w, h, sx, sy, sw, sh, g), void())
}
void TDevice_Device::BeginDrawing() { SULKA_FORWARD(BeginDrawing(), void()) }
void TDevice_Device::EndDrawing() { SULKA_FORWARD(EndDrawing(), void()) }
void TDevice_Device::SpareHook() { SULKA_FORWARD(SpareHook(), void()) }
void TDevice_Device::UpdatePage(int32_t n) { SULKA_FORWARD(UpdatePage(n), void()) }

#undef SULKA_FORWARD

// ---------------------------------------------------------------------------
// TMemoryElement

namespace {
// Each line is read as a name, colon included, and a number in units of 1024 bytes. If the file
// cannot be read or a name is absent, that value stays 0.
TMemoryStatus SystemMemoryStatus() {
  TMemoryStatus s;
  std::ifstream in("/proc/meminfo");
  std::string line;
  uint64_t memTotal = 0, memAvail = 0, swapTotal = 0, swapFree = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string key;
    uint64_t kb = 0;
    fields >> key >> kb;
    if (key == "MemTotal:") memTotal = kb * 1024;
    else if (key == "MemAvailable:") memAvail = kb * 1024;
    else if (key == "SwapTotal:") swapTotal = kb * 1024;
    else if (key == "SwapFree:") swapFree = kb * 1024;
  }
  s.TotalPhys = memTotal;
  s.AvailPhys = memAvail;
  // Page file figures are physical memory and swap together, both for the total and for what is
  // available.
  s.TotalPageFile = memTotal + swapTotal;
  s.AvailPageFile = memAvail + swapFree;
  rlimit limit{};
  // Uses the process's address space limit if one is set, otherwise 2^47 bytes.
  s.TotalVirtual = ::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                       ? static_cast<uint64_t>(limit.rlim_cur)
                       : (uint64_t{1} << 47);
  // What the process can still commit: the address space is no limit on a
  // 64-bit system, the memory behind it is.
  s.AvailVirtual = std::min(s.TotalVirtual, s.AvailPageFile);
  return s;
}

// The element's values are 32 bits wide. Larger amounts stop at 4294967295 instead of wrapping: 8
// GiB would otherwise come out as 0.
uint32_t Saturate(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }
}  // namespace

// The first snapshot is taken at construction, so the properties hold values before anyone calls
// Refresh.
TMemoryElement::TMemoryElement() {
  SetName("Memory status");
  Refresh();
}

void TMemoryElement::Refresh() {
  // A registered memory source takes precedence over the system's own figures.
  MemoryStatusSource source = Services().Get<MemoryStatusService>();
  const TMemoryStatus s = source ? source() : SystemMemoryStatus();
  totalPhys_ = Saturate(s.TotalPhys);
  availPhys_ = Saturate(s.AvailPhys);
  totalPageFile_ = Saturate(s.TotalPageFile);
  availPageFile_ = Saturate(s.AvailPageFile);
  totalVirtual_ = Saturate(s.TotalVirtual);
  availVirtual_ = Saturate(s.AvailVirtual);
  // The difference is formed in 64 bits and limited afterwards; subtracting the limited values
  // would give 0 whenever both exceed 32 bits. Available above total counts as nothing allocated.
  alocated_ = Saturate(s.TotalVirtual > s.AvailVirtual ? s.TotalVirtual - s.AvailVirtual : 0);
  // Percentage in use: 4 GiB available of 16 gives 4 * 100 / 16 = 25, so the load is 75. The limit
  // of 100 keeps the unsigned subtraction from wrapping when more is available than the total, and
  // a total of 0 gives a load of 0.
  load_ = s.TotalPhys > 0 ? static_cast<uint32_t>(100 - std::min<uint64_t>(100, s.AvailPhys * 100 / s.TotalPhys)) : 0;
}

// Further calls do nothing, so the class is registered once however many callers ask for it.
void RegisterDeviceModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TMemoryElement::StaticClass());
}

}  // namespace sulka
