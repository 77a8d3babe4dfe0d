/*
 * Draws text for elements picked by class, taking its wording, position, height, font and colour
 * from fixed values or from properties read as text. The base class tells the walk what to enter
 * and what to draw, the classes between add colour and position fields, and the last two override
 * Process. The plain text interpret composes one string and writes it at one or more points; the
 * block interpret refills variable runs and lays them out paragraph by paragraph. Unusable
 * properties raise exceptions, which Process swallows for that element, letting a break through to
 * the walk.
 */
#include "render/drawing/generalinterprets.h"

#include <cmath>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/commands/commandline.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/files/objectloader.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/device.h"
#include "render/drawing/textmodel.h"

namespace sulka {

namespace {
constexpr const char* kUnit = "T_GeneralInterprets";

// A property's text; a property the element lacks is a failure of the
// element's drawing.
std::string ElementProp(TElement* e, const std::string& name) {
  if (!e->HasProperty(name)) throw Exception("neznámá vlastnost " + name);
  return e->GetPropertyText(name);
}

double PropFloat(TElement* e, const std::string& name) {
  const std::string text = ElementProp(e, name);
  double v = 0;
  // The separator in force decides what parses: with a comma, "12,5" gives 12.5. Other text raises
  // rather than drawing at coordinate 0.
  if (!TextToFloat(text, v, DecimalSeparator())) throw EConvertError("'" + text + "' is not a valid floating point value");
  return v;
}

int32_t PropInteger(TElement* e, const std::string& name) { return StrToInt(ElementProp(e, name)); }

// Font size in points that gives the character height in pixels.
TCanvasFont FontOfHeight(TDevice* dev, int32_t pixels, const std::string& name, TColor color) {
  TCanvasFont f;
  if (TCanvasFont* cur = dev->GetFont()) f = *cur;
  const int32_t ppi = f.PixelsPerInch > 0 ? f.PixelsPerInch : 96;
  // A point is 1/72 inch, so 20 pixels at 96 per inch give 20 * 72 / 96 = 15 points. A height that
  // rounds to nothing still yields size 1.
  f.Size = std::max<int32_t>(1, static_cast<int32_t>(std::lround(std::abs(pixels) * 72.0 / ppi)));
  if (!name.empty()) f.Name = name;
  f.Color = color;
  f.Escapement = 0;
  return f;
}

// A literal item of PropText: 'text', a doubled quote standing for one.
bool IsLiteral(const std::string& item) { return !item.empty() && item.front() == '\''; }

std::string LiteralText(const std::string& item) {
  std::string body = item.substr(1);
  // The closing quote is optional. For 'it''s' the body is it''s once the outer quotes are gone;
  // the loop copies the first quote of the pair and skips the second, giving it's.
  if (!body.empty() && body.back() == '\'') body.pop_back();
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    out += body[i];
    if (body[i] == '\'' && i + 1 < body.size() && body[i + 1] == '\'') ++i;
  }
  return out;
}

}  // namespace

SULKA_DEFINE_CLASS(TGeneralInterpret, kUnit) {
  using C = TGeneralInterpret;
  b.String<&C::GetFileName, &C::SetFileName>("FileName").Never();
  b.String<&C::SymbolsFile, &C::SymbolsFile>("SymbolsFile");
  b.String<&C::GetInsideClassName, &C::SetInsideClassName>("InsideClassName");
  b.String<&C::GetProcessClassName, &C::SetProcessClassName>("ProcessClassName");
}

SULKA_DEFINE_CLASS(TGeneralColorInterpret, kUnit) {
  using C = TGeneralColorInterpret;
  b.Integer<&C::Color, &C::Color>("Color");
  b.String<&C::PropColor, &C::PropColor>("PropColor");
  b.Boolean<&C::UseColor, &C::UseColor>("UseColor");
  b.Boolean<&C::ColorByMavel, &C::ColorByMavel>("ColorByMavel");
  b.Boolean<&C::ColorByPalette, &C::ColorByPalette>("ColorByPalette");
  b.Object<TTool, &C::GetToolColor, &C::SetToolColor>("ToolColor");
  b.Object<TColorPalette, &C::GetPalette, &C::SetPalette>("Palette");
}

SULKA_DEFINE_CLASS(TGeneralXYInterpret, kUnit) {
  using C = TGeneralXYInterpret;
  b.Float<&C::ValX, &C::ValX>("ValX");
  b.Float<&C::ValY, &C::ValY>("ValY");
  b.Float<&C::ValHeight, &C::ValHeight>("ValHeight");
  b.String<&C::PropX, &C::PropX>("PropX");
  b.String<&C::PropY, &C::PropY>("PropY");
  b.String<&C::PropHeight, &C::PropHeight>("PropHeight");
  b.Object<TTool, &C::GetToolX, &C::SetToolX>("ToolX");
  b.Object<TTool, &C::GetToolY, &C::SetToolY>("ToolY");
  b.Object<TTool, &C::GetToolHeight, &C::SetToolHeight>("ToolHeight");
}

SULKA_DEFINE_CLASS(TGeneralTextInterpret, kUnit) {
  using C = TGeneralTextInterpret;
  b.String<&C::PropText, &C::PropText>("PropText");
  b.String<&C::PropFont, &C::PropFont>("PropFont");
  b.String<&C::ValFont, &C::ValFont>("ValFont");
  b.Boolean<&C::AbsSize, &C::AbsSize>("AbsSize");
  b.Boolean<&C::DontCenter, &C::DontCenter>("DontCenter");
}

SULKA_DEFINE_CLASS(TGeneralFormatedTextBlockInterpret, kUnit) {
  using C = TGeneralFormatedTextBlockInterpret;
  // Stored only when it holds a block: read, an empty one is made as a
  // child, after an object file has listed the children.
  b.Object<TFormatedTextBlock, &C::GetTextBlock, &C::SetTextBlock>("TextBlock").StoredIf([](const TElement& e) {
    return static_cast<const C&>(e).block_.get() != nullptr;
  });
  b.Boolean<&C::AbsSize, &C::AbsSize>("AbsSize");
}

// ---------------------------------------------------------------------------

void TGeneralInterpret::SetFileName(const std::string& name) {
  if (name.empty() || AssigningFromObjectFile()) return;
  Owned<TCommandLine> script(new TCommandLine());
  script->SetActiveElement(this);
  script->SetFileName(name);
  script->DoIt();
}

std::string TGeneralInterpret::GetInsideClassName() const { return inside_ ? inside_->Name : std::string(); }
// The name is resolved once, here, so the class has to be findable when the property is set. After
// a null lookup the name reads back empty and QGoInside refuses every element.
void TGeneralInterpret::SetInsideClassName(const std::string& name) { inside_ = FindElementClass(name); }
std::string TGeneralInterpret::GetProcessClassName() const { return process_ ? process_->Name : std::string(); }
void TGeneralInterpret::SetProcessClassName(const std::string& name) { process_ = FindElementClass(name); }

bool TGeneralInterpret::QGoInside(TElement* e) {
  return inside_ && e && e->AsEntity() && e->InheritsFrom(*inside_);
}

bool TGeneralInterpret::IsItsClass(TElement* e) { return process_ && e && e->InheritsFrom(*process_); }

TColorPalette* TGeneralColorInterpret::GetPalette() const { return palette_.get(); }

void TGeneralColorInterpret::SetPalette(TColorPalette* palette) {
  // The old palette is remembered before the reference changes and freed after it, so palette_
  // does not name a freed palette meanwhile. Without the early return, setting the same palette
  // again would free it.
  TColorPalette* old = palette_.get();
  if (old == palette) return;
  palette_ = palette;
  if (old) FreeElement(old);
  if (palette) SetNextElement(palette);
}

// ---------------------------------------------------------------------------

std::string TGeneralTextInterpret::ComposeText(TElement* e) const {
  // With PropText holding Name, 'ha' and the property Name holding Dub, the result is "Dub ha "
  // with the closing blank, which WriteAt measures too. An empty PropText gives an empty string.
  std::string text;
  std::string rest = PropText, item;
  while (!rest.empty()) {
    std::string tail;
    SplitAtChar(rest, U',', item, tail);
    item = TrimSpaces(item);
    rest = tail;
    text += IsLiteral(item) ? LiteralText(item) : ElementProp(e, item);
    text += ' ';
  }
  return text;
}

void TGeneralTextInterpret::WriteAt(const std::string& text, double x, double y) {
  TDevice* dev = GetDevice();
  if (!DontCenter) {
    // Moves the start left by half the width and up by half the height, model y growing upwards: a
    // text 10 wide and 4 high centred on (100, 50) starts at (95, 52). The device's font must be
    // set before this, as the measures depend on it.
    x -= dev->TextWidth(text) / 2;
    y += dev->TextHeight(text) / 2;
  }
  dev->TextOut(text, x, y);
}

void TGeneralTextInterpret::Process(TElement* e) {
  TDevice* dev = GetDevice();
  if (!dev || !e) return;
  try {
    if (dev->Is<TCanvasDevice>()) {
      const double h = PropHeight.empty() ? ValHeight : PropFloat(e, PropHeight);
      if (!(h > 0)) return;
      TPageProjection* p = dev->GetProjection();
      const double scale = AbsSize ? p->GetScale() : p->GetVirtualScale();
      // Multiplying by the scale makes the height a model length, 0.003 at a scale of 1000 being 3
      // model units, which the projection turns into pixels.
      const int32_t pixels = p->ModelToPageLength(h * scale);
      const std::string font = PropFont.empty() ? ValFont : ElementProp(e, PropFont);
      const TColor color = PropColor.empty() ? Color : PropInteger(e, PropColor);
      dev->SetFont(FontOfHeight(dev, pixels, font, color));
    }
    const std::string text = ComposeText(e);
    if (auto* feature = e->As<TGeometryElement>()) {
      TGeometry* g = feature->GetGeometry();
      // A multi-area feature gets the same text once per part, at the part's own X and Y, without
      // reading PropX and PropY. A null from GetPart ends the loop.
      if (auto* multi = g ? g->As<TMultiAreaElement>() : nullptr) {
        for (int i = 0; TElement* part = multi->GetPart(i); ++i)
          if (auto* r = part->As<TRectEntity>()) WriteAt(text, r->GetX(), r->GetY());
        return;
      }
    }
    WriteAt(text, PropFloat(e, PropX), PropFloat(e, PropY));
  } catch (const EBreakInterpret&) {
    // A break has to reach RunWalk to end the walk, so it is let out ahead of the general handler,
    // which must not swallow it.
    throw;
  } catch (const std::exception&) {
    // A bad element never stops the drawing of the others.
  }
}

// ---------------------------------------------------------------------------

TFormatedTextBlock* TGeneralFormatedTextBlockInterpret::GetTextBlock() {
  if (!block_.get()) {
    auto* block = new TFormatedTextBlock();
    block_ = block;
    SetNextElement(block);
  }
  return block_.get();
}

void TGeneralFormatedTextBlockInterpret::SetTextBlock(TFormatedTextBlock* block) {
  TFormatedTextBlock* old = block_.get();
  if (old == block) return;
  block_ = block;
  // A block another container keeps is left to it; our own one, or one
  // nobody holds, goes.
  if (old && (IndexOf(old) >= 0 || old->HasNoOwner())) FreeElement(old);
}

void TGeneralFormatedTextBlockInterpret::Process(TElement* e) {
  TDevice* dev = GetDevice();
  if (!dev || !e || !dev->Is<TCanvasDevice>()) return;
  try {
    Draw(e);
  } catch (const EBreakInterpret&) {
    throw;
  } catch (const std::exception&) {
    // A text block that cannot be drawn is left out; the drawing goes on
    // with the next element.
  }
}

void TGeneralFormatedTextBlockInterpret::Draw(TElement* e) {
  TDevice* dev = GetDevice();
  TFormatedTextBlock* block = GetTextBlock();
  TParagraphStyle* s = block->GetParagraphStyle();
  if (!s) throw Exception("blok bez stylu odstavce");
  // A zero TextHeight selects pixel mode, where TextSize and LineSize are device pixels and the
  // scale plays no part. Otherwise TextHeight and LineHeight are scaled into model lengths.
  const bool pixelMode = s->TextHeight == 0;
  if (pixelMode && s->TextSize == 0) return;
  // Both names are needed for the element's position to count; with either one empty, ValX and
  // ValY serve instead.
  const bool fromElement = !PropX.empty() && !PropY.empty();
  double x = ValX, y = ValY;
  if (fromElement) {
    x = PropFloat(e, PropX);
    y = PropFloat(e, PropY);
  }
  TPageProjection* p = dev->GetProjection();
  const double scale = AbsSize ? p->GetScale() : p->GetVirtualScale();
  int32_t px = 0, py = 0, fontPixels = 0;
  double step = 0;
  if (pixelMode) {
    fontPixels = s->TextSize;
    if (fromElement) {
      px = p->ModelXToPage(x);
      py = p->ModelYToPage(y);
    } else {
      px = static_cast<int32_t>(std::lround(ValX));
      py = static_cast<int32_t>(std::lround(ValY));
    }
  } else {
    fontPixels = p->ModelToPageLength(s->TextHeight * scale);
    step = s->LineHeight * scale;
    // A fixed position of exactly (0, 0) stands for the page corner at pixel (0, 0), not for the
    // model origin.
    if (!fromElement && x == 0 && y == 0) {
      x = p->PageXToModel(0);
      y = p->PageYToModel(0);
    }
  }
  dev->SetFont(FontOfHeight(dev, fontPixels, s->FontName, s->TextColor));
  const int32_t startX = px;
  const double startWorldX = x;
  auto write = [&](const std::string& text) {
    if (text.empty()) return;
    if (pixelMode) {
      dev->TextOutDev(px, py, text);
      px += dev->TextWidthDev(text);
    } else {
      dev->TextOut(text, x, y);
      x += dev->TextWidth(text);
    }
  };
  for (int i = 0; i < block->GetCount(); ++i) {
    auto* paragraph = block->GetElement(i)->As<TParagraph>();
    if (!paragraph) continue;
    px = startX;
    x = startWorldX;
    write(paragraph->Text);
    for (int j = 0; j < paragraph->GetCount(); ++j) {
      auto* run = paragraph->GetElement(j)->As<TFormatedText>();
      if (!run) continue;
      // The run's name is the property name. The value is written into the block itself and stays
      // there until the next element replaces it.
      if (run->Is<TVariableText>()) run->Text = ElementProp(e, run->GetName());
      write(run->Text);
    }
    // Page y grows downwards and model y upwards, hence the opposite signs. With LineHeight 0.004
    // and scale 1000 the step is 4, so a paragraph at y 500 is followed by one at 496.
    if (pixelMode)
      py += s->LineSize;
    else
      y -= step;
  }
}

void RegisterGeneralInterpretModule() {
  static bool done = false;
  if (done) return;
  done = true;
  // Class numbers depend on the order of registration, so a class inserted in this list would
  // shift the numbers of those after it.
  for (const ElementClass* c : {&TGeneralInterpret::StaticClass(), &TGeneralTextInterpret::StaticClass(),
                                &TGeneralFormatedTextBlockInterpret::StaticClass()})
    RegisterElementClass(*c);
}

}  // namespace sulka
