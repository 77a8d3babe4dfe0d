/*
 * Reads the symbol-font list and draws single characters of those fonts as strokes on a device.
 * DrawSymbol and DrawPointSymbol both end in Stroke, which finds the list entry for the code, gets
 * the font from the cache, works out height and pen, and sends the turned strokes to the device.
 * SetDevice must come first, as nothing is drawn without a device.
 */
#include "render/drawing/pointsymbols.h"

#include <algorithm>
#include <cmath>

#include "core/base/fileio.h"
#include "core/base/linereader.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "geometry/geometryclasses.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"
#include "render/drawing/symbolfont.h"

namespace sulka {

std::vector<TBGIFontFile> ReadSymbolFontList(const std::string& fileName) {
  std::vector<TBGIFontFile> out;
  std::string bytes;
  if (fileName.empty() || !ReadFileBytes(ResolvePath(fileName), bytes)) return out;
  for (const std::string& raw : SplitLines(Cp1250ToUtf8(bytes))) {
    if (raw.find_first_not_of(" \t\r") == std::string::npos) continue;
    TCtiRadekClass r(raw);
    TBGIFontFile e;
    e.Number = r.ReadNumber();
    r.SkipBlanks();
    // A blank ends the name, so a font file's name cannot contain one.
    r.ReadUntil(U' ', e.Name);
    while (!e.Name.empty() && static_cast<unsigned char>(e.Name.back()) <= ' ') e.Name.pop_back();
    r.SkipBlanks();
    // The letter picks the unit of the size: D for model units, M for millimetres, anything else
    // for points.
    switch (r.ReadChar()) {
      case U'D':
      case U'd':
        e.SizeMode = 1;
        break;
      case U'M':
      case U'm':
        e.SizeMode = 2;
        break;
      default:
        e.SizeMode = 0;
    }
    r.SkipBlanks();
    e.Size = r.ReadDouble();
    r.SkipBlanks();
    e.PenWidth = r.ReadDouble();
    if (e.Number < 1 || e.Size < 0.0001) continue;
    out.push_back(std::move(e));
  }
  return out;
}

TMaveLSymbols::TMaveLSymbols(const std::string& fileName) : fonts_(std::make_unique<TSymbolFontCache>()) {
  entries_ = ReadSymbolFontList(fileName);
}

// Defined here because deleting the cache needs its full type, which the header only declares.
TMaveLSymbols::~TMaveLSymbols() = default;

size_t TMaveLSymbols::FontFilesRead() const { return fonts_->FilesRead(); }

const TBGIFontFile* TMaveLSymbols::FindFontFile(int32_t number) const {
  // With duplicate numbers the first line of the list wins. The pointer leads into entries_, which
  // is filled only in the constructor.
  for (const TBGIFontFile& e : entries_)
    if (e.Number == number) return &e;
  return nullptr;
}

void TMaveLSymbols::Stroke(int32_t code, double angle, double x, double y, const TColor* colour) {
  if (!device_ || code < 0) return;
  // Code 12065 means font 12, character 65.
  const TBGIFontFile* entry = FindFontFile(code / 1000);
  if (!entry) return;
  const std::string path = ServiceFile(entry->Name);
  const TSymbolFontData* font = fonts_->Get(path);
  // Only the low byte of the character part counts.
  const int ch = (code % 1000) & 0xFF;
  if (!font || !font->HasChar(ch)) return;
  TPageProjection* p = device_->GetProjection();
  if (!p) return;
  const double vs = p->GetVirtualScale();
  double height = entry->Size;
  if (entry->SizeMode == 0) height = p->GetScale() * 0.000376 * entry->Size;
  // At a virtual scale of 1000 a size of 5 becomes 5 model units; mode 1 takes the size as it
  // stands.
  if (entry->SizeMode == 2) height = vs * entry->Size / 1000;
  // Strokes are in font units, so they are scaled to make the capital height equal the wanted
  // height. A font without one gets scale 0, which also avoids the division.
  const double scale = font->CapHeight() > 0 ? height / font->CapHeight() : 0;
  TDevicePen* pen = device_->GetPen();
  TDevicePen changed = pen ? *pen : TDevicePen();
  if (colour) changed.Color = *colour;
  // The width is at least 1, however small the scale. The changed pen stays on the device after
  // the call.
  changed.Width = std::max(p->ModelToPageDX(vs * entry->PenWidth / 1000), 1);
  device_->SetPen(changed);
  const double c = std::cos(angle), s = std::sin(angle);
  // Starts at the reference point, in case the first stroke already draws.
  device_->MoveTo(x, y);
  for (const TFontStroke& st : font->Strokes(ch)) {
    const double sx = st.X * scale, sy = st.Y * scale;
    // Each stroke is an offset from the reference point, not from the stroke before. With an angle
    // of a quarter turn, an offset of (1, 0) becomes (0, 1).
    const double px = angle == 0 ? x + sx : x + sx * c - sy * s;
    const double py = angle == 0 ? y + sy : y + sx * s + sy * c;
    if (st.Draw)
      device_->LineTo(px, py);
    else
      device_->MoveTo(px, py);
  }
}

void TMaveLSymbols::DrawSymbol(TColor colour, int32_t code, double angle, double x, double y) {
  // Unlike DrawPointSymbol, this lets an exception from the drawing reach the caller.
  Stroke(code, angle, x, y, &colour);
}

void TMaveLSymbols::DrawPointSymbol(TElement* geometry, int32_t code) {
  auto* g = dynamic_cast<TGeometry*>(geometry);
  if (!g) return;
  try {
    // The null colour keeps the colour of the pen already set; only its width changes.
    Stroke(code, g->Angle, g->GetX(), g->GetY(), nullptr);
  } catch (...) {
    // One symbol that cannot be drawn never stops the drawing.
  }
}

}  // namespace sulka
