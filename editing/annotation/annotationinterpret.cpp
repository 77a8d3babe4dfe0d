#include "editing/annotation/annotationinterpret.h"

#include <exception>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "editing/annotation/annotation.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"

namespace sulka {

SULKA_DEFINE_CLASS(TGeometryTextAnnotationInterpret, "i_Annotation") {}

void RegisterAnnotationInterpretModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TGeometryTextAnnotationInterpret::StaticClass());
}

namespace {
bool IsLabel(const TElement* e) { return e && &e->ClassType() == &TGeometryTextAnnotation::StaticClass(); }

// Pixels a label's halo reaches beyond its strokes on each side.
constexpr int32_t kHaloPixels = 2;

// Black behind a light text, white behind a dark one.
TColor HaloColour(TColor text) {
  const int r = text & 0xFF, g = (text >> 8) & 0xFF, b = (text >> 16) & 0xFF;
  return (299 * r + 587 * g + 114 * b) / 1000 >= 128 ? 0x000000 : 0xFFFFFF;
}
}  // namespace

void PrepareAnnotationText(TBGIFont& font, const TGeometryTextAnnotation& annotation,
                           const TGeometryAnnotationCollection& layer) {
  TBGIText* text = font.GetText();
  if (!text) return;
  const int32_t kind = annotation.Style < 1 ? layer.Style : annotation.Style;
  text->SetDruh(kind);
  text->GetPosition()->SetX(annotation.GetX());
  text->GetPosition()->SetY(annotation.GetY());
  text->Angle = annotation.Angle;
  text->Attributes = kOkT | kT30;
  // The text is UTF-8: the font turns it into the bytes of code page 852
  // when it strokes or measures it.
  text->SetCodePage(TCodePage::cpLatin2);
  text->SetVeta(annotation.GetText());
  font.ApplyStyle(text->GetDruh());
}

void MeasureAnnotation(TBGIFont& font, TGeometryTextAnnotation& annotation,
                       const TGeometryAnnotationCollection& layer) {
  TBGIText* text = font.GetText();
  if (!text) return;
  const double x = annotation.GetX(), y = annotation.GetY();
  PrepareAnnotationText(font, annotation, layer);
  font.GetTextBounds();
  const TRectangle* r = text->GetRectangle();
  annotation.SetBounds({r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY()});
  annotation.SetAbsRefX(x);
  annotation.SetAbsRefY(y);
}

bool TGeometryTextAnnotationInterpret::IsItsClass(TElement* e) { return IsLabel(e); }

bool TGeometryTextAnnotationInterpret::QGoInside(TElement* e) {
  // A label's children are the features' geometries, drawn with their own
  // layers, its leaders, drawn with it, and a linked label, drawn with its
  // own layer.
  return e && e->AsEntity() && !e->Is<TGeometryTextAnnotation>();
}

bool TGeometryTextAnnotationInterpret::QProcessBefore(TElement* e) {
  if (!IsLabel(e)) return false;
  if (GetNoRect()) return true;
  return static_cast<TGeometryTextAnnotation*>(e)->IntersectsRect(visibleMinX_, visibleMinY_, visibleMaxX_,
                                                                    visibleMaxY_);
}

void TGeometryTextAnnotationInterpret::Start(TDevice* device) {
  TInterpretMavTextu::Start(device);
  fontErrorTold_ = false;
}

void TGeometryTextAnnotationInterpret::Process(TElement* e) {
  if (!IsLabel(e)) return;
  auto* a = static_cast<TGeometryTextAnnotation*>(e);
  TBGIFont* font = GetFont();
  TDevice* d = GetDevice();
  if (!font || !font->GetText() || !d) return;
  if (font->OpenErrorShown()) {
    if (!fontErrorTold_) PostText(this, MessageCode::ProtocolText, "Annotation Text interpret - FontError !");
    fontErrorTold_ = true;
    return;
  }
  if (!a->Visible) return;
  TGeometryAnnotationCollection* layer = AnnotationLayerOf(a);
  if (!layer) {
    PostText(this, MessageCode::ProtocolText, "Annotation Text interpret - Lost collection !");
    return;
  }
  // A halo that a failure broke off leaves no wider pen to the next label.
  font->ExtraPenWidth = 0;
  try {
    PrepareAnnotationText(*font, *a, *layer);
    TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen{};
    pen.Color = UseColor ? static_cast<TColor>(Color) : ColorCodeToColor(font->GetText()->GetBarva());
    pen.Style = TPenStyle::psSolid;
    // A label stands on fills, hatches and other texts of any colour: a halo
    // in the opposite brightness keeps it readable on all of them. An
    // exclusive pen (an editor's drag) would cancel it, so it goes without.
    if (pen.Mode == TPenMode::pmCopy) {
      TDevicePen halo = pen;
      halo.Color = HaloColour(pen.Color);
      d->SetPen(halo);
      font->ExtraPenWidth = 2 * kHaloPixels;
      font->DrawText();
      font->ExtraPenWidth = 0;
    }
    d->SetPen(pen);
    font->DrawText();
  } catch (const EBreakInterpret&) {
    throw;
  } catch (const std::exception&) {
    // A label whose text cannot be drawn still gets its leaders.
  }
  if (layer->NoGeometry) return;
  for (TElement* c : a->Children()) {
    if (!c || &c->ClassType() != &TAnnotationAbscissa::StaticClass()) continue;
    const auto* leader = static_cast<const TAnnotationAbscissa*>(c);
    d->MoveTo(leader->X1, leader->Y1);
    d->LineTo(leader->X2, leader->Y2);
  }
}

}  // namespace sulka
