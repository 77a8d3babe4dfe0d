/*
 * Draws the points, lines and areas of a block, and lines and areas read from shapefiles, on a
 * device. Start sets up the symbol libraries an interpret draws with and Finish releases them. A
 * layer collection is not drawn itself: QProcessBefore copies its colour and symbol settings into
 * the interpret, where they hold for the elements that follow, so a layer must be visited before
 * its elements. Process then chooses between a library symbol, plain drawing and nothing at all. A
 * failure while drawing one element ends in a beep and does not stop the rest.
 */
#include "render/drawing/blockinterprets.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "core/base/fileio.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "exchange/shape/shapefile.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/paralleltool.h"
#include "platform/ui.h"
#include "render/drawing/areasymbols.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/device.h"
#include "render/drawing/linesymbols.h"
#include "render/drawing/pointsymbols.h"
#include "render/drawing/strokefont.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_MavInterpret";

// Reads the file to find out, so a file that is there but cannot be read counts as absent.
bool Exists(const std::string& path) {
  std::string bytes;
  return ReadFileBytes(path, bytes);
}

}  // namespace

SULKA_DEFINE_CLASS(TInterpretMavObject, kUnit) {
  b.Integer<&TInterpretMavObject::Color, &TInterpretMavObject::Color>("Color");
  b.Boolean<&TInterpretMavObject::UseColor, &TInterpretMavObject::UseColor>("UseColor");
  b.Integer<&TInterpretMavObject::Symbol, &TInterpretMavObject::Symbol>("Symbol", OrdType::SWord);
  b.Boolean<&TInterpretMavObject::UseSymbol, &TInterpretMavObject::UseSymbol>("UseSymbol");
  b.Boolean<&TInterpretMavObject::FillBackGround, &TInterpretMavObject::FillBackGround>("FillBackGround");
}
SULKA_DEFINE_CLASS(TInterpretMavBodu, kUnit) {}
SULKA_DEFINE_CLASS(TInterpretMavLinii, kUnit) {
  b.Boolean<&TInterpretMavLinii::LinePoints, &TInterpretMavLinii::LinePoints>("LinePoints");
  b.Boolean<&TInterpretMavLinii::SimpleLines, &TInterpretMavLinii::SimpleLines>("SimpleLines");
}
SULKA_DEFINE_CLASS(TInterpretMavPloch, kUnit) {}

void RegisterBlockInterpretClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TInterpretMavObject::StaticClass());
  RegisterElementClass(TInterpretMavBodu::StaticClass());
  RegisterElementClass(TInterpretMavLinii::StaticClass());
  RegisterElementClass(TInterpretMavPloch::StaticClass());
}

void TInterpretMavObject::TakeLayerSettings(TGeometryElementCollection* layer) {
  UseColor = layer->UseColor;
  // The layer keeps a colour code; the interpret draws with its window colour.
  Color = ColorCodeToColor(layer->Color);
  UseSymbol = layer->UseSymbol;
  // The field holds 16 bits, so a layer's symbol code has to stay within 32767 to arrive
  // unchanged.
  Symbol = static_cast<int16_t>(layer->Symbol);
}

// ---------------------------------------------------------------- points

TInterpretMavBodu::~TInterpretMavBodu() = default;

bool TInterpretMavBodu::IsItsClass(TElement* e) {
  return dynamic_cast<TMavelPointElement*>(e) || dynamic_cast<TPointCollection*>(e);
}

bool TInterpretMavBodu::QGoInside(TElement* e) { return dynamic_cast<TPointCollection*>(e) != nullptr; }

bool TInterpretMavBodu::QProcessBefore(TElement* e) {
  if (auto* layer = dynamic_cast<TPointCollection*>(e)) {
    TakeLayerSettings(layer);
    return false;
  }
  return dynamic_cast<TMavelPointElement*>(e) != nullptr;
}

void TInterpretMavBodu::Process(TElement* e) {
  auto* point = dynamic_cast<TMavelPointElement*>(e);
  if (!point) {
    TInterpret::Process(e);
    return;
  }
  TGeometry* g = point->GetGeometry();
  TDevice* d = GetDevice();
  if (!g || !d) return;
  if (!GetNoRect() && !g->IsInsideRect(visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_)) return;
  try {
    const int32_t symbol = UseSymbol ? Symbol : point->Znacka;
    TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen();
    pen.Color = UseColor ? Color : ColorCodeToColor(point->Barva);
    pen.Style = TPenStyle::psSolid;
    d->SetPen(pen);
    // Codes from 1000 up are drawn from the library. Smaller codes, and all codes when there is no
    // library, give a cross reaching 2 pixels each way, so it stays the same size at every scale.
    if (symbols_ && symbol >= 1000) {
      symbols_->DrawPointSymbol(g, symbol);
    } else {
      TPageProjection* p = d->GetProjection();
      const int32_t px = p->ModelXToPage(g->GetX()), py = p->ModelYToPage(g->GetY());
      d->MoveToDev(px - 2, py);
      d->LineToDev(px + 2, py);
      d->MoveToDev(px, py - 2);
      d->LineToDev(px, py + 2);
    }
  } catch (...) {
    ReportBeep();
  }
}

void TInterpretMavBodu::Start(TDevice* device) {
  TRectInterpret::Start(device);
  // An earlier library is dropped first; if the list is absent the pointer stays null and Process
  // falls back to crosses.
  symbols_.reset();
  const std::string list = ServiceFile("Fonty.txt");
  if (!Exists(list)) return;
  symbols_ = std::make_unique<TMaveLSymbols>(list);
  symbols_->SetDevice(GetDevice());
}

void TInterpretMavBodu::Finish() {
  symbols_.reset();
  TInterpret::Finish();
}

// ---------------------------------------------------------------- lines

TInterpretMavLinii::~TInterpretMavLinii() = default;

bool TInterpretMavLinii::IsItsClass(TElement* e) {
  return dynamic_cast<TMavelLineElement*>(e) || dynamic_cast<TPolyLineCollection*>(e) ||
         dynamic_cast<TSHPLineElement*>(e);
}

bool TInterpretMavLinii::QProcessBefore(TElement* e) {
  if (auto* layer = dynamic_cast<TPolyLineCollection*>(e)) {
    TakeLayerSettings(layer);
    return false;
  }
  // An area element may also pass the line test, so it is excluded here and left to the area
  // interpret.
  return (dynamic_cast<TMavelLineElement*>(e) && !dynamic_cast<TMavelAreaElement*>(e)) ||
         dynamic_cast<TSHPLineElement*>(e);
}

// A line read from a shapefile: its geometry in its colour code (or the
// layer's colour), one pixel wide; it carries no line symbol of the block.
void TInterpretMavLinii::ProcessShapeLine(TSHPLineElement* line) {
  TGeometry* g = line->GetGeometry();
  TDevice* d = GetDevice();
  if (!g || !d) return;
  if (!GetNoRect() && !g->IntersectsRect(visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_)) return;
  try {
    TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen();
    pen.Style = TPenStyle::psSolid;
    pen.Color = UseColor ? Color : ColorCodeToColor(line->Barva);
    pen.Width = 1;
    d->SetPen(pen);
    // A shape of several lines is drawn part by part, so no stroke joins the end of one part to
    // the start of the next.
    if (auto* multi = dynamic_cast<TMultiPolyLineElement*>(g)) {
      for (TElement* part : multi->Children())
        if (part) d->Polyline(part);
    } else {
      d->Polyline(g);
    }
  } catch (const std::exception&) {
    // One bad feature must not stop the drawing; the beep tells the user.
    ReportBeep();
  }
}

bool TInterpretMavLinii::GoInsideAfterProcess(TElement* e) {
  auto* layer = dynamic_cast<TPolyLineCollection*>(e);
  // A layer outside the visible rectangle is passed over with all its lines, which saves testing
  // them singly.
  return layer && (GetNoRect() || layer->IntersectsRect(visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_));
}

void TInterpretMavLinii::Process(TElement* e) {
  if (auto* shape = dynamic_cast<TSHPLineElement*>(e)) {
    ProcessShapeLine(shape);
    return;
  }
  auto* line = dynamic_cast<TMavelLineElement*>(e);
  if (!line) {
    TInterpret::Process(e);
    return;
  }
  TGeometry* g = line->GetGeometry();
  TDevice* d = GetDevice();
  if (!g || !d) return;
  if (!GetNoRect() && !g->IntersectsRect(visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_)) return;
  try {
    int32_t symbol = UseSymbol ? Symbol : line->Znacka;
    // Overrides both the layer's and the line's code; with 0 no library symbol is sought and the
    // line is drawn one pixel wide.
    if (SimpleLines) symbol = 0;
    TColor colour = ColorCodeToColor(line->Barva);
    // The layer's colour comes first. Without it a line of colour code 0 is not drawn at all,
    // neither its points nor its symbol, unless FillBackGround is set.
    if (UseColor)
      colour = Color;
    else if (line->Barva == 0 && !FillBackGround)
      return;
    // The namespace is spelled out because the class's LinePoints flag hides the function of the
    // same name here.
    const std::vector<TPointRec> points = sulka::LinePoints(g);
    // Decides whether a simple line is drawn. A negative code draws none; a code from 1000 up
    // draws none if the library has its symbol. Code 1005 without a library entry stays plain and,
    // being above 3, gets the thick width.
    bool plain = symbol >= 0;
    if (symbol >= 1000 && lines_) {
      if (TLiniovaZnacka* s = lines_->GetSymbol(symbol)) {
        s->NoClip = GetNoRect();
        s->DrawSymbol(*d, colour, {visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_}, true, points);
        plain = false;
      }
    }
    if (plain && !points.empty()) {
      TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen();
      pen.Style = TPenStyle::psSolid;
      pen.Color = colour < 0 ? ColorCodeToColor(line->Barva) : colour;
      pen.Width = SimpleLines ? 1 : symbol > 3 ? thickWidth_ : thinWidth_;
      d->SetPen(pen);
      d->MoveTo(points[0].X, points[0].Y);
      for (size_t i = 1; i < points.size(); ++i) d->LineTo(points[i].X, points[i].Y);
    }
    TPageProjection* p = d->GetProjection();
    // Vertex marks appear only below scale 10000. Their half sizes are given in pixels and turned
    // into model lengths, so they look alike at every scale: 3 makes a square 6 pixels wide, 5 one
    // of 10 pixels. Below 3000 the first and last points get the larger square as well.
    if (LinePoints && p && p->GetScale() < 10000) {
      TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen();
      pen.Color = 255;
      pen.Width = 1;
      d->SetPen(pen);
      auto square = [&](const TPointRec& v, double half) {
        const double h = p->PageToModelLength(half);
        d->MoveTo(v.X - h, v.Y - h);
        d->LineTo(v.X + h, v.Y - h);
        d->LineTo(v.X + h, v.Y + h);
        d->LineTo(v.X - h, v.Y + h);
        d->LineTo(v.X - h, v.Y - h);
      };
      for (const TPointRec& v : points) square(v, 3);
      if (p->GetScale() < 3000 && points.size() >= 2) {
        square(points.front(), 5);
        square(points.back(), 5);
      }
    }
    // This is the element's own Symbol, apart from its line code and from the layer's setting: it
    // is placed at the geometry's position, a quarter turn on from its angle. The pen is put back
    // afterwards because drawing the symbol may change it.
    if (line->Symbol > 999 && symbols_) {
      TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen();
      symbols_->DrawSymbol(colour, line->Symbol, g->Angle + std::numbers::pi / 2, g->GetX(), g->GetY());
      d->SetPen(pen);
    }
  } catch (...) {
    ReportBeep();
  }
}

void TInterpretMavLinii::Start(TDevice* device) {
  TRectInterpret::Start(device);
  thinWidth_ = 1;
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  // A length of 0.0007 times the virtual scale, 0.7 model units at 1000, in pixels and never more
  // than 4. Without a projection thick lines are as thin as the others.
  thickWidth_ = p ? std::min(p->ModelToPageDY(p->GetVirtualScale() * 0.0007), 4) : 1;
  lines_.reset();
  symbols_.reset();
  const std::string file = ServiceFile("linzn.txt");
  if (Exists(file)) {
    lines_ = std::make_unique<TLinioveZnacky>(file, d);
    lines_->SetVisibleRect({visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_});
  }
  const std::string list = ServiceFile("Fonty.txt");
  if (Exists(list)) {
    symbols_ = std::make_unique<TMaveLSymbols>(list);
    symbols_->SetDevice(d);
  }
}

void TInterpretMavLinii::Finish() {
  lines_.reset();
  symbols_.reset();
  TInterpret::Finish();
}

// ---------------------------------------------------------------- areas

TInterpretMavPloch::~TInterpretMavPloch() = default;

namespace {

// The block's areas and the areas read from shapefiles draw alike: a
// geometry with a colour code and an area symbol.
struct AreaLook {
  TGeometry* geometry = nullptr;
  int32_t colour = 0;
  int32_t symbol = 0;
};

std::optional<AreaLook> AreaOf(TElement* e) {
  if (auto* a = dynamic_cast<TMavelAreaElement*>(e)) return AreaLook{a->GetGeometry(), a->Barva, a->Znacka};
  if (auto* a = dynamic_cast<TSHPAreaElement*>(e)) return AreaLook{a->GetGeometry(), a->Barva, a->Znacka};
  return std::nullopt;
}

}  // namespace

bool TInterpretMavPloch::IsItsClass(TElement* e) {
  return dynamic_cast<TMavelAreaElement*>(e) || dynamic_cast<TAreaCollection*>(e) ||
         dynamic_cast<TSHPAreaElement*>(e);
}

bool TInterpretMavPloch::GoInsideAfterProcess(TElement* e) {
  auto* layer = dynamic_cast<TAreaCollection*>(e);
  return layer && (GetNoRect() || layer->IntersectsRect(visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_));
}

bool TInterpretMavPloch::QProcessBefore(TElement* e) {
  if (auto* layer = dynamic_cast<TAreaCollection*>(e)) {
    TakeLayerSettings(layer);
    return false;
  }
  const std::optional<AreaLook> area = AreaOf(e);
  if (!area) return false;
  try {
    // Size and visibility are decided here, so Process does not test the rectangle again. The size
    // limit holds also when NoRect is set; that flag only lets in areas outside the rectangle.
    TGeometry* g = area->geometry;
    TDevice* d = GetDevice();
    if (!g || !d || !d->GetProjection()) return false;
    // Areas smaller than three pixels are not worth drawing.
    if (g->GetMaxSize() < d->GetProjection()->PageToModelLength(3)) return false;
    if (g->IntersectsRect(visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_)) return true;
    return GetNoRect();
  } catch (...) {
    return false;
  }
}

void TInterpretMavPloch::HatchArea(TElement* geometry, int32_t code, int32_t colour) {
  if (areas_) areas_->HatchArea(geometry, code, colour);
}

void TInterpretMavPloch::Process(TElement* e) {
  const std::optional<AreaLook> area = AreaOf(e);
  if (!area) {
    TInterpret::Process(e);
    return;
  }
  TDevice* d = GetDevice();
  TGeometry* g = area->geometry;
  if (!d || !g) return;
  try {
    // An area built of lines is drawn through a plain area made from them.
    Owned<TElement> made;
    TElement* shape = g;
    bool plainArea = true;
    if (auto* fromLines = dynamic_cast<TPolyLineAreaElement*>(g)) {
      // The new area belongs to made and is freed when the try block is left, also after an
      // exception; shape must not be used beyond that.
      made.reset(fromLines->CreateAreaElement());
      shape = made.get();
      plainArea = false;
      if (!shape) return;
    }
    const int32_t symbol = UseSymbol ? Symbol : area->symbol;
    TDeviceBrush brush = d->GetBrush() ? *d->GetBrush() : TDeviceBrush();
    brush.Style = TBrushStyle::bsSolid;
    TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen();
    // A layer colour wins over the symbol: the area is filled evenly, with neither hatch nor
    // outline, whatever its code.
    if (UseColor) {
      brush.Color = Color;
      d->SetBrush(brush);
      pen.Style = TPenStyle::psClear;
      d->SetPen(pen);
      d->PolyPolygon(shape);
    } else if (symbol >= 1000) {
      HatchArea(shape, symbol, ColorCodeToColor(area->colour));
    } else if (symbol >= 1) {
      // Codes 1 to 999 give a solid fill with a black outline one pixel wide, which areas made
      // from lines go without. Code 0 and negative codes match no branch, so nothing is drawn for
      // them.
      brush.Color = ColorCodeToColor(area->colour);
      d->SetBrush(brush);
      pen.Style = plainArea ? TPenStyle::psSolid : TPenStyle::psClear;
      pen.Color = 0;
      pen.Width = 1;
      d->SetPen(pen);
      d->PolyPolygon(shape);
    }
  } catch (...) {
    ReportBeep();
  }
}

void TInterpretMavPloch::Start(TDevice* device) {
  TRectInterpret::Start(device);
  // No test for the file is made here, unlike for points and lines, since the library reads a
  // symbol only when it is asked for.
  areas_ = std::make_unique<TPlosneZnacky>(ServiceFile("Srafy.txt"), GetDevice());
}

void TInterpretMavPloch::Finish() {
  areas_.reset();
  TInterpret::Finish();
}

}  // namespace sulka
