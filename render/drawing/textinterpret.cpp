/*
 * Draws the text elements of the block format by stroking them with a font on the current device.
 * Start makes one font and one text, Process reloads that same text for each element, measures it,
 * drops it when it lies outside the visible area and otherwise strokes it, and Finish frees both.
 * DrawnMapTextBox loads a text in the same way, but with the caller's font and only to measure it.
 */
#include "render/drawing/textinterpret.h"

#include <exception>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"

namespace sulka {

SULKA_DEFINE_CLASS(TInterpretMavTextu, "R_TextInterpret") {}

void RegisterTextInterpretModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TInterpretMavTextu::StaticClass());
}

TInterpretMavTextu::~TInterpretMavTextu() {
  // Covers an interpret destroyed without Finish; after Finish both pointers are null.
  if (text_) text_->Free();
  if (font_) font_->Free();
}

bool TInterpretMavTextu::IsItsClass(TElement* e) { return e && e->Is<TMavelTextElement>(); }

bool TInterpretMavTextu::QProcessBefore(TElement* e) {
  if (!e) return false;
  // Taken before the class test, so settings are picked up even from an element for which this
  // method returns false.
  if (auto* layer = e->As<TTextCollection>()) TakeLayerSettings(layer);
  // Subclasses of the text element have interprets of their own.
  return &e->ClassType() == &TMavelTextElement::StaticClass();
}

void TInterpretMavTextu::Start(TDevice* device) {
  TRectInterpret::Start(device);
  // A second Start without Finish reuses the font and text and only binds them to the new device.
  if (!font_) font_ = new TBGIFont();
  font_->SetDevice(GetDevice());
  // Finish and the destructor free text_ themselves, so the font must not own it.
  font_->SetOwnsText(false);
  if (!text_) text_ = new TBGIText();
  font_->SetText(text_);
}

void TInterpretMavTextu::Finish() {
  if (font_) font_->Free();
  font_ = nullptr;
  if (text_) text_->Free();
  text_ = nullptr;
  TInterpret::Finish();
}

void TInterpretMavTextu::ReView(TFenraMessage*& msg, bool& handled) {
  TDevice* d = GetDevice();
  if (d && d->GetPage()) d->GetPage()->Color = 0xFFFFFF;
  if (d) d->BeginDrawing();
  TRectInterpret::ReView(msg, handled);
  if (d) d->EndDrawing();
}

void LoadMapText(TBGIText* text, TMavelTextElement* t) {
  text->SetDruh(t->Druh);
  text->SetBarva(t->Barva);
  text->SetZnacka(t->Znacka);
  text->FontNumber = t->MavelFont;
  text->Height = t->Height;
  text->WidthFactor = t->WidthCoef;
  text->Angle = t->Direction;
  text->Slant = t->Slope;
  text->Spacing = t->Distance;
  text->Attributes = t->TextAtrib;
  text->SizeMode = t->TextMode;
  TCoordinate* start = t->GetStartPoint();
  // An element without a start point is placed at 0, 0.
  text->GetPosition()->SetX(start ? start->GetX() : 0);
  text->GetPosition()->SetY(start ? start->GetY() : 0);
  // Texts are held as UTF-8: the Windows texts are drawn with the Latin 2
  // fonts, whose code page the font takes the bytes in.
  text->SetCodePage(t->CodePage == TCodePage::cpWindows ? TCodePage::cpLatin2 : t->CodePage);
  text->SetVeta(t->GetText());
}

bool DrawnMapTextBox(TBGIFont* font, TMavelTextElement* t, TRectRec& box) {
  TBGIText* text = font ? font->GetText() : nullptr;
  if (!text || !t || !font->GetDevice()) return false;
  try {
    // This overwrites whatever the font's text held before, so the caller must not rely on its
    // earlier content.
    LoadMapText(text, t);
    font->GetDrawnTextBounds();
  } catch (const std::exception&) {
    return false;
  }
  const TRectangle* r = text->GetRectangle();
  box = {r->GetMinX(), r->GetMinY(), r->GetMaxX(), r->GetMaxY()};
  // An inverted box counts as not measured, while a box shrunk to a point, such as 5, 5, 5, 5,
  // still passes.
  return box.MinX <= box.MaxX && box.MinY <= box.MaxY;
}

void TInterpretMavTextu::Process(TElement* e) {
  auto* t = e ? e->As<TMavelTextElement>() : nullptr;
  TDevice* d = GetDevice();
  if (!t || !font_ || !text_ || !d) return;
  if (font_->OpenErrorShown()) {
    PostText(this, MessageCode::ProtocolText, "MaveL Text interpret - FontError !");
    return;
  }
  try {
    LoadMapText(text_, t);
    font_->GetTextBounds();
    // GetNoRect turns off only the visibility test; the text has been measured by then either way.
    if (!GetNoRect() && !text_->Overlaps(visibleMinX_, visibleMinY_, visibleMaxX_, visibleMaxY_)) return;
    // Starting from the device's current pen keeps its other fields, since only colour and style
    // are replaced below.
    TDevicePen pen = d->GetPen() ? *d->GetPen() : TDevicePen{};
    // A forced colour is a matter of this drawing only: the text keeps its
    // change mark, so that later drawings style it as before.
    pen.Color = UseColor ? static_cast<TColor>(Color) : ColorCodeToColor(t->Barva);
    pen.Style = TPenStyle::psSolid;
    d->SetPen(pen);
    font_->DrawText();
  } catch (const EBreakInterpret&) {
    // This handler must stay ahead of the general one, so that a request to stop leaves the method
    // instead of passing for one text that failed.
    throw;
  } catch (const std::exception&) {
    // One text that cannot be drawn does not stop the map.
  }
}

}  // namespace sulka
