/*
 * Draws map elements on a TDevice: feature areas, map sheets, polylines, and grids of crosses or
 * lines. IsItsClass and QProcessBefore pick the elements an interpret handles, QGoInside and
 * GoInsideAfterProcess decide about their children, and Process sets pen and brush and draws in
 * model coordinates. For areas the order counts: Start builds the symbol set DrawArea hatches
 * with, a layer passing through QProcessBefore leaves its colour and symbol for the features after
 * it, and Finish frees the set. TFeatureByNameInterpret reuses that path but reads colour and
 * symbol from the element's published properties. The grid interprets take the page's model
 * rectangle in DoIt and repeat their strokes across it.
 */
#include "render/drawing/featureinterprets.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/mapsheets.h"
#include "platform/ui.h"
#include "render/drawing/areasymbols.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "R_FeatureInterprets";
// Serves two purposes: an area whose larger side is shorter than this is not drawn, and it is the
// half side of a polyline's vertex marks.
constexpr double kMinPixels = 3;
// The most spacings allowed across the page in one direction. Crosses are drawn in both, so even
// at this limit a grid can reach about a million of them.
constexpr double kMaxGridLines = 1000;
constexpr TColor kVertexMarkColour = 255;
// The pen of an area whose colour is drawn as its outline, in pixels.
constexpr int32_t kOutlineWidth = 3;

// Compares class records by address, so an element of a derived class does not match, unlike with
// Is or InheritsFrom.
bool IsExactly(const TElement* e, const ElementClass& c) { return e && &e->ClassType() == &c; }
// A null class matches nothing, so the result of ElementClass() can be passed without a test.
bool IsExactly(const TElement* e, const ElementClass* c) { return e && c && &e->ClassType() == c; }

// Edges count as inside: a box ending at X 100 meets one that starts at 100. The entity must not
// be null.
bool BoxMeets(const TRectEntity* r, double minX, double minY, double maxX, double maxY) {
  return r->GetMinX() <= maxX && r->GetMaxX() >= minX && r->GetMinY() <= maxY && r->GetMaxY() >= minY;
}
}  // namespace

SULKA_DEFINE_CLASS(TGeometryAreaElementInterpret, kUnit) {
  using C = TGeometryAreaElementInterpret;
  b.Integer<&C::GetColor, &C::SetColor>("Color");
  b.Boolean<&C::GetUseColor, &C::SetUseColor>("UseColor");
  b.Integer<&C::GetSymbol, &C::SetSymbol>("Symbol");
  b.Boolean<&C::GetUseSymbol, &C::SetUseSymbol>("UseSymbol");
}

SULKA_DEFINE_CLASS(TPolyLineElementInterpret, kUnit) {
  using C = TPolyLineElementInterpret;
  b.Integer<&C::Color, &C::Color>("Color");
  b.Boolean<&C::LinePoints, &C::LinePoints>("LinePoints");
}

SULKA_DEFINE_CLASS(TCross, kUnit) {
  b.Float<&TCross::Width, &TCross::Width>("Width");
  b.Float<&TCross::Height, &TCross::Height>("Height");
  // Step has a setter but no getter, so unlike its neighbours it can be assigned but not read
  // back.
  b.Float<nullptr, &TCross::SetStep>("Step");
  b.Float<&TCross::Size, &TCross::Size>("Size");
  b.Integer<&TCross::Color, &TCross::Color>("Color");
  b.Float<&TCross::PenWidth, &TCross::PenWidth>("PenWidth");
}

SULKA_DEFINE_CLASS(TLines, kUnit) {
  b.Float<&TLines::Width, &TLines::Width>("Width");
  b.Float<&TLines::Height, &TLines::Height>("Height");
  b.Integer<&TLines::Color, &TLines::Color>("Color");
  b.Integer<&TLines::PenWidth, &TLines::PenWidth>("PenWidth");
}

// The empty bodies mean that these classes add no published properties of their own.
SULKA_DEFINE_CLASS(TSMO_Interpret, kUnit) {}
SULKA_DEFINE_CLASS(TFeatureByNameInterpret, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_ForestUnitInterpret, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_LSInterpret, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_OddeleniInterpret, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_PorostInterpret, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_PorostniSkupinaInterpret, kUnit) {}
SULKA_DEFINE_CLASS(TSRFPlochaInterpret, kUnit) {}
SULKA_DEFINE_CLASS(TTezPlochaInterpret, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_UserAreaElementInterpret, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_LTInterpret, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_KatastralElementInterpret, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_KatastrInterpret, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_SkupinaParcelInterpret, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_ParcelaInterpret, kUnit) {}
SULKA_DEFINE_CLASS(Tgis_ParcelaCastInterpret, kUnit) {}
SULKA_DEFINE_CLASS(TGridInterpret, kUnit) {}
SULKA_DEFINE_CLASS(TInterpretKrizku, kUnit) {}
SULKA_DEFINE_CLASS(TLinesInterpret, kUnit) {}

// The flag is set before the registrations, so a repeated or nested call returns at once.
// TGridInterpret is not among them; it carries what the two grid interprets share.
void RegisterFeatureInterpretModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TGeometryAreaElementInterpret::StaticClass());
  RegisterElementClass(TPolyLineElementInterpret::StaticClass());
  RegisterElementClass(TCross::StaticClass());
  RegisterElementClass(TLines::StaticClass());
  RegisterElementClass(TInterpretKrizku::StaticClass());
  RegisterElementClass(TLinesInterpret::StaticClass());
}

void RegisterSheetAndForestInterpretModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TSMO_Interpret::StaticClass());
  RegisterElementClass(Tgis_LSInterpret::StaticClass());
  RegisterElementClass(Tgis_OddeleniInterpret::StaticClass());
  RegisterElementClass(Tgis_PorostInterpret::StaticClass());
  RegisterElementClass(Tgis_PorostniSkupinaInterpret::StaticClass());
  RegisterElementClass(TSRFPlochaInterpret::StaticClass());
  RegisterElementClass(TTezPlochaInterpret::StaticClass());
  RegisterElementClass(Tgis_UserAreaElementInterpret::StaticClass());
  RegisterElementClass(Tgis_LTInterpret::StaticClass());
  RegisterElementClass(Tgis_KatastrInterpret::StaticClass());
  RegisterElementClass(Tgis_SkupinaParcelInterpret::StaticClass());
  RegisterElementClass(Tgis_ParcelaInterpret::StaticClass());
  RegisterElementClass(Tgis_ParcelaCastInterpret::StaticClass());
}

// --- areas ---

TGeometryAreaElementInterpret::TGeometryAreaElementInterpret() = default;
// Covers an interpret destroyed between Start and Finish; after Finish the pointer is null and the
// delete does nothing.
TGeometryAreaElementInterpret::~TGeometryAreaElementInterpret() { delete symbols_; }

const ElementClass* TGeometryAreaElementInterpret::ElementClass() const { return &TGeometryElement::StaticClass(); }
// A colour code, not a TColor; DrawArea converts it with ColorCodeToColor.
int32_t TGeometryAreaElementInterpret::ElementColor(TElement*) { return 10; }
// A value from 1 to 999 makes DrawArea fill or outline the area instead of hatching it.
int32_t TGeometryAreaElementInterpret::ElementSymbol(TElement*) { return 1; }

// Does nothing outside Start and Finish, because the symbol set exists only between them.
void TGeometryAreaElementInterpret::PreloadSymbols() {
  if (symbols_) symbols_->LoadAll();
}

// Layers are accepted beside the features so that QProcessBefore gets to see them and can take
// over their settings.
bool TGeometryAreaElementInterpret::IsItsClass(TElement* e) {
  return IsExactly(e, TAreaCollection::StaticClass()) || IsExactly(e, ElementClass());
}

bool TGeometryAreaElementInterpret::MeetsVisible(TElement* e) const {
  auto* r = dynamic_cast<TRectEntity*>(e);
  return r && BoxMeets(r, visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_);
}

// True means the element is to be drawn. A layer answers false, since it has nothing to draw
// itself, but its settings stay in the members and apply until another layer replaces them. An
// exception counts as false, so an unreadable element is left out.
bool TGeometryAreaElementInterpret::QProcessBefore(TElement* e) {
  try {
    if (IsExactly(e, TAreaCollection::StaticClass())) {
      auto* layer = static_cast<TAreaCollection*>(e);
      useColor_ = layer->UseColor;
      // The layer keeps a colour code; the interpret fills with its colour.
      color_ = static_cast<int32_t>(ColorCodeToColor(layer->Color));
      useSymbol_ = layer->UseSymbol;
      symbol_ = layer->Symbol;
      return false;
    }
    if (!IsExactly(e, ElementClass())) return false;
    auto* feature = e->As<TGeometryElement>();
    TGeometry* g = feature ? feature->GetGeometry() : nullptr;
    TDevice* d = GetDevice();
    TPageProjection* p = d ? d->GetProjection() : nullptr;
    if (!g || !p) return false;
    // The larger side decides, so a strip 1 pixel wide and 50 long is kept while an area of 2 by 2
    // pixels is dropped.
    const double larger = std::max(g->GetMaxX() - g->GetMinX(), g->GetMaxY() - g->GetMinY());
    if (larger < p->PageToModelLength(kMinPixels)) return false;
    return MeetsVisible(feature);
  } catch (const std::exception&) {
    return false;
  }
}

bool TGeometryAreaElementInterpret::QGoInside(TElement* e) {
  return e && e->AsEntity() != nullptr && !IsExactly(e, ElementClass());
}

// A layer whose box misses the visible rectangle is not entered, which spares testing its features
// one by one.
bool TGeometryAreaElementInterpret::GoInsideAfterProcess(TElement* e) {
  return IsExactly(e, TAreaCollection::StaticClass()) && MeetsVisible(e);
}

void TGeometryAreaElementInterpret::Start(TDevice* device) {
  TRectInterpret::Start(device);
  // Frees the set left by an earlier Start that had no Finish.
  delete symbols_;
  symbols_ = new TPlosneZnacky(ServiceFile("Srafy.txt"), GetDevice());
}

void TGeometryAreaElementInterpret::Finish() {
  delete symbols_;
  // The null keeps PreloadSymbols, DrawArea and the destructor from using the freed set.
  symbols_ = nullptr;
  TRectInterpret::Finish();
}

void TGeometryAreaElementInterpret::Process(TElement* e) {
  auto* feature = e ? e->As<TGeometryElement>() : nullptr;
  if (!feature) return;
  // Colour and symbol come from the feature, not its geometry, so the parts of a multiple area all
  // look alike.
  const int32_t colour = ElementColor(e);
  const int32_t symbol = ElementSymbol(e);
  TGeometry* g = feature->GetGeometry();
  if (!g) return;
  if (IsExactly(g, TMultiAreaElement::StaticClass())) {
    auto* multi = static_cast<TMultiAreaElement*>(g);
    for (int i = 0;; ++i) {
      TElement* part = multi->GetPart(i);
      // The first null part ends the loop; no part count is asked for.
      if (!part) break;
      DrawArea(part->As<TAreaElement>(), colour, symbol);
    }
  } else {
    // A geometry that is not an area turns into null here, and DrawArea then returns without
    // drawing.
    DrawArea(g->As<TAreaElement>(), colour, symbol);
  }
}

// Picks one of four ways, in this order: the layer's colour, hatching from symbol 1000 up, an
// outline, or a solid fill. Without a layer colour, symbol 1000 hatches, 999 outlines or fills
// depending on FillsArea(), and 0 or less draws nothing.
void TGeometryAreaElementInterpret::DrawArea(TAreaElement* area, int32_t colour, int32_t symbol) {
  TDevice* d = GetDevice();
  if (!area || !d) return;
  // A line-bounded area is filled through a plain copy of its rings; the
  // member lines draw their own outline.
  Owned<TElement> plain;
  try {
    // Tested again for each part, since a multiple area may meet the visible rectangle with some
    // of its parts only.
    if (!MeetsVisible(area)) return;
    bool outline = true;
    if (auto* bounded = area->As<TPolyLineAreaElement>()) {
      plain.reset(bounded->CreateAreaElement());
      // From here area points to the copy, which plain owns and frees when the method returns.
      area = static_cast<TAreaElement*>(plain.get());
      if (!area) return;
      outline = false;
    }
    TDeviceBrush brush = d->GetBrush() ? *d->GetBrush() : TDeviceBrush{};
    brush.Style = TBrushStyle::bsSolid;
    // The layer's symbol replaces the feature's before the choice below, so it can also turn
    // hatching on or off.
    if (useSymbol_) symbol = symbol_;
    TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen{};
    if (useColor_) {
      // Already converted when the layer was met; the other branches still convert a colour code.
      brush.Color = static_cast<TColor>(color_);
      d->SetBrush(brush);
      pen.Style = TPenStyle::psClear;
      d->SetPen(pen);
      d->PolyPolygon(area);
    } else if (symbol >= 1000) {
      if (symbols_) symbols_->HatchArea(area, symbol, ColorCodeToColor(colour));
    } else if (symbol > 0 && !FillsArea()) {
      // The clear brush leaves the interior as it was, so what was drawn beneath stays visible.
      brush.Style = TBrushStyle::bsClear;
      d->SetBrush(brush);
      d->SetPen(TDevicePen{ColorCodeToColor(colour), kOutlineWidth, TPenStyle::psSolid});
      d->PolyPolygon(area);
    } else if (symbol > 0) {
      brush.Color = ColorCodeToColor(colour);
      d->SetBrush(brush);
      // A plain area gets a one-pixel outline. For a line-bounded one the pen is cleared, or its
      // border would be drawn here as well as by its lines.
      if (outline) {
        pen = TDevicePen{0, 1, TPenStyle::psSolid};
      } else {
        pen.Style = TPenStyle::psClear;
      }
      d->SetPen(pen);
      d->PolyPolygon(area);
    }
  } catch (const EBreakInterpret&) {
    // A request to break off must reach the caller, so it is passed on before the general handler
    // can swallow it.
    throw;
  } catch (const std::exception&) {
    // Other errors end here, so one area that fails does not keep the rest from being drawn.
    ReportBeep();
  }
}

// --- forest and cadastral areas ---

const ElementClass* TFeatureByNameInterpret::ElementClass() const {
  // Looked up at first use and kept. A null result is not kept, so a class registered later is
  // still found by a later call.
  if (!class_) class_ = FindElementClass(FeatureClassName());
  return class_;
}

namespace {
// A published whole-number property read through the class record; 0 when
// the element has none.
int32_t OrdinalProperty(TElement* e, std::string_view name) {
  // Both the property and its ordinal getter may be missing, and either case gives 0.
  const PropInfo* prop = e ? e->ClassType().FindProp(name) : nullptr;
  return prop && prop->GetOrd ? prop->GetOrd(*e) : 0;
}
}  // namespace

bool TFeatureByNameInterpret::QGoInside(TElement* e) {
  // A layer of features is walked by this interpret; a unit's children are
  // left to the walk that handed it the unit.
  return e && e->AsEntity() && !e->Is<TGeometryElement>() && TGeometryAreaElementInterpret::QGoInside(e);
}

bool TFeatureByNameInterpret::GoInsideAfterProcess(TElement* e) {
  // A geometry element is entered whether or not its own box is visible, unlike a layer.
  return TGeometryAreaElementInterpret::GoInsideAfterProcess(e) || (e && e->Is<TGeometryElement>());
}

int32_t TFeatureByNameInterpret::ElementColor(TElement* element) { return OrdinalProperty(element, "Barva"); }
// An element without this property yields 0, for which DrawArea draws nothing unless the layer
// sets a colour or a symbol.
int32_t TFeatureByNameInterpret::ElementSymbol(TElement* element) { return OrdinalProperty(element, "Znacka"); }

// --- map sheets ---

bool TSMO_Interpret::IsItsClass(TElement* e) { return e && e->Is<TSMO_2>(); }

// A sheet outside the visible rectangle is skipped together with everything below it.
bool TSMO_Interpret::QGoInside(TElement* e) {
  auto* r = e ? e->As<TRectEntity>() : nullptr;
  return r && e->AsEntity() && BoxMeets(r, visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_);
}

void TSMO_Interpret::Process(TElement* e) {
  auto* sheet = e ? e->As<TSMO_2>() : nullptr;
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!sheet || !p || !BoxMeets(sheet, visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_)) return;
  // The most derived series decides; TSMO is drawn as the 1:50000 series.
  struct Series {
    const ::sulka::ElementClass& cls;
    TColor colour;
    // Names are written while GetScale() is less than this. With 500'000 a TSMO_5 sheet has its
    // name at 499'999 but not at 500'000.
    double namesBelow;
  };
  // The order matters: InheritsFrom also accepts base classes and the first match wins, so a base
  // series placed earlier would hide those derived from it.
  const Series series[] = {
      {TSMO_50::StaticClass(), 0, 5'000'000},        {TSMO_25::StaticClass(), 0xFF0000, 2'500'000},
      {TSMO_10::StaticClass(), 255, 1'000'000},      {TSMO_5::StaticClass(), 0x008000, 500'000},
      {TSMO_2::StaticClass(), 128, 200'000},
  };
  const Series* s = nullptr;
  for (const Series& candidate : series)
    if (sheet->InheritsFrom(candidate.cls)) {
      s = &candidate;
      break;
    }
  // A sheet of none of these series is not drawn.
  if (!s) return;
  d->SetPen(TDevicePen{s->colour, 1, TPenStyle::psSolid});
  TDeviceBrush brush = d->GetBrush() ? *d->GetBrush() : TDeviceBrush{};
  brush.Style = TBrushStyle::bsClear;
  d->SetBrush(brush);
  d->Rectangle(sheet->GetMinX(), sheet->GetMinY(), sheet->GetMaxX(), sheet->GetMaxY());
  if (p->GetScale() >= s->namesBelow) return;
  // Other devices, a forwarding one included, keep their current font and still write the name.
  if (auto* canvasDevice = dynamic_cast<TCanvasDevice*>(d); canvasDevice && canvasDevice->GetCanvas()) {
    TCanvasFont font = canvasDevice->GetCanvas()->Font;
    font.Name = "Arial";
    font.Color = s->colour;
    font.Escapement = 0;
    // The name takes a seventh of the sheet's height: a sheet 700 pixels high gives 100 pixels,
    // which at 96 pixels per inch is 100 * 72 / 96 = 75 points.
    const int32_t pixels = p->ModelToPageLength(sheet->GetMaxY() - sheet->GetMinY()) / 7;
    // Keeps the division below from meeting a zero resolution.
    const int32_t ppi = std::max(font.PixelsPerInch, 1);
    // On a very small sheet the seventh comes to 0 pixels, so the size is held at 1 point or more.
    font.Size = std::max<int32_t>(1, static_cast<int32_t>(std::lround(pixels * 72.0 / ppi)));
    d->SetFont(font);
  }
  d->TextOut(sheet->GetName(), sheet->GetMinX(), sheet->GetMaxY());
}

// --- polylines ---

bool TPolyLineElementInterpret::IsItsClass(TElement* e) { return e && e->Is<TPolyLineElement>(); }

// There is no size limit as there is for areas: a line is kept however short it is on the page.
bool TPolyLineElementInterpret::QProcessBefore(TElement* e) {
  try {
    auto* line = e ? e->As<TPolyLineElement>() : nullptr;
    return line && BoxMeets(line, visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_);
  } catch (const std::exception&) {
    return false;
  }
}

void TPolyLineElementInterpret::Process(TElement* e) {
  auto* line = e ? e->As<TPolyLineElement>() : nullptr;
  TDevice* d = GetDevice();
  if (!line || !d) return;
  std::vector<TPointRec> points;
  line->GetPoints(points);
  // The first vertex is read without a further check below. A line of one vertex draws no segment
  // but can still get its mark.
  if (points.empty()) return;
  d->SetPen(TDevicePen{static_cast<TColor>(Color), 1, TPenStyle::psSolid});
  d->MoveTo(points[0].X, points[0].Y);
  for (size_t i = 1; i < points.size(); ++i) d->LineTo(points[i].X, points[i].Y);
  if (!LinePoints) return;
  TPageProjection* p = d->GetProjection();
  if (!p) return;
  d->SetPen(TDevicePen{kVertexMarkColour, 1, TPenStyle::psSolid});
  TDeviceBrush brush = d->GetBrush() ? *d->GetBrush() : TDeviceBrush{};
  brush.Style = TBrushStyle::bsClear;
  d->SetBrush(brush);
  // Converting from pixels keeps the marks the same size on the page at any scale.
  const double r = p->PageToModelLength(kMinPixels);
  for (size_t i = 0; i < points.size(); ++i) {
    // The first vertex is marked larger, so that the line's direction shows.
    const double h = i == 0 ? 1.5 * r : r;
    // The value is half a side: with 3 pixels the marks are 6 pixels wide, and the first one is 9.
    d->Rectangle(points[i].X - h, points[i].Y - h, points[i].X + h, points[i].Y + h);
  }
}

// --- grids ---

void TGridInterpret::DoIt() {
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  // The bounds must be set before the base DoIt runs the walk, because SpacingFits and both
  // Process methods measure against them. Without a projection the earlier bounds stay.
  if (p) {
    TRectRec r;
    p->GetPageModelRect(r);
    MinX = r.MinX;
    MinY = r.MinY;
    MaxX = r.MaxX;
    MaxY = r.MaxY;
  }
  TInterpret::DoIt();
}

// Must be asked before ForEachMultiple, whose loop would not end with a zero or NaN step. On a
// page 50000 m wide, a width of 50 m is the smallest that passes.
bool TGridInterpret::SpacingFits(TElement* e, double width, double height) const {
  // Written so that NaN spacings fail too.
  const bool fits = width > 0 && height > 0 && (MaxX - MinX) / width <= kMaxGridLines &&
                    (MaxY - MinY) / height <= kMaxGridLines;
  if (fits) {
    // Forgetting the element lets the message appear again if its spacing later stops fitting, for
    // instance after zooming out.
    toldUnfit_.erase(e->Handle());
  } else if (toldUnfit_.insert(e->Handle()).second) {
    Report("Objekt " + e->ClassName() + ":" + e->GetName() +
               " má vzhledem k zobrazované ploše nevhodně nastavenou šířku či výšku",
           MsgKind::Information);
  }
  return fits;
}

namespace {
// The multiples of the step from the one at or next to the lower end (cut
// toward zero) up to the upper end; counted from the start so that long
// rows do not drift.
template <class F>
void ForEachMultiple(double low, double high, double step, F f) {
  // With step 100 a lower end of 250 starts at 200, just outside, while -250 starts at -200,
  // already inside. No multiple within the range is missed either way.
  const double first = std::trunc(low / step) * step;
  for (int64_t i = 0;; ++i) {
    const double v = first + static_cast<double>(i) * step;
    if (v > high) break;
    f(v);
  }
}
}  // namespace

bool TInterpretKrizku::IsItsClass(TElement* e) { return e && e->Is<TCross>(); }
// Stricter than IsItsClass, which also accepts classes derived from TCross; those are not drawn by
// this interpret.
bool TInterpretKrizku::QProcessBefore(TElement* e) { return IsExactly(e, TCross::StaticClass()); }

void TInterpretKrizku::Process(TElement* e) {
  auto* c = e ? e->As<TCross>() : nullptr;
  TDevice* d = GetDevice();
  if (!c || !d) return;
  if (!SpacingFits(c, c->Width, c->Height)) return;
  // Size is the full length of a bar in model units, so half of it goes to each side of the
  // crossing point.
  HalfBar = c->Size / 2;
  d->SetPen(TDevicePen{static_cast<TColor>(c->Color), 1, TPenStyle::psSolid});
  // Has to follow SetPen, which replaces the whole pen and would put the width back to 1 pixel.
  d->SetPenWidth(c->PenWidth);
  ForEachMultiple(MinX, MaxX, c->Width, [&](double x) {
    ForEachMultiple(MinY, MaxY, c->Height, [&](double y) {
      d->MoveTo(x, y - HalfBar);
      d->LineTo(x, y + HalfBar);
      d->MoveTo(x - HalfBar, y);
      d->LineTo(x + HalfBar, y);
    });
  });
  // Pending messages are handled once the whole grid is drawn, not between crosses, so their
  // handlers run before the walk goes on.
  MessagePump().ProcessMessages();
}

bool TLinesInterpret::IsItsClass(TElement* e) { return e && e->Is<TLines>(); }
bool TLinesInterpret::QProcessBefore(TElement* e) { return IsExactly(e, TLines::StaticClass()); }

void TLinesInterpret::Process(TElement* e) {
  auto* l = e ? e->As<TLines>() : nullptr;
  TDevice* d = GetDevice();
  if (!l || !d) return;
  if (!SpacingFits(l, l->Width, l->Height)) return;
  d->SetPen(TDevicePen{static_cast<TColor>(l->Color), 1, TPenStyle::psSolid});
  d->SetPenWidth(static_cast<double>(l->PenWidth));
  // Lines stand at multiples of the spacing counted from the model's origin, not from the page
  // edge, so they keep their place on the map when the view moves.
  ForEachMultiple(MinX, MaxX, l->Width, [&](double x) {
    d->MoveTo(x, MinY);
    d->LineTo(x, MaxY);
  });
  // Height is the distance between horizontal lines, as Width is between vertical ones; the
  // strokes themselves span the whole page rectangle.
  ForEachMultiple(MinY, MaxY, l->Height, [&](double y) {
    d->MoveTo(MinX, y);
    d->LineTo(MaxX, y);
  });
  MessagePump().ProcessMessages();
}

}  // namespace sulka
