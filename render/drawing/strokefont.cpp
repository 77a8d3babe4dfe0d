/*
 * Draws and measures texts made of pen strokes read from vector font files. StrokeFontData checks
 * a file's bytes and decodes characters into moves and lines; TTextStyles reads named sizes and
 * pens from a text file. TBGIFont joins them: it works on the text given to SetText, copies a
 * style into it where one applies, loads the font that text asks for and sends the strokes to the
 * device. Drawing and measuring share StrokeScale and GetTextHeight, so a change of size rules
 * must keep both in step. One font is held at a time, and another font number or code page
 * replaces it.
 */
#include "render/drawing/strokefont.h"

#include <algorithm>
#include <cmath>

#include "core/base/codepage.h"
#include "core/base/fileio.h"
#include "core/base/paths.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/classbuilder.h"
#include "geometry/geomath.h"
#include "geometry/projection.h"
#include "platform/ui.h"
#include "render/drawing/device.h"

namespace sulka {

namespace {

constexpr const char* kUnit = "T_BGIFont";
// Bytes in front of the font header; Load cuts them off, so offsets in the rest of the class count
// from the header.
constexpr size_t kPrefixSize = 128;
// Two tables follow the header: two bytes of stroke offset for each character, then one byte of
// width for each, together 3 * n bytes.
constexpr size_t kHeaderSize = 16;

// The folder is set up on first use, so the default is there even when a font is needed before
// SetServiceDirectory was called.
std::string& ServiceDirectoryValue() {
  static std::string dir = ExpandPath("data");
  return dir;
}

// The code page a font file variant holds its characters in: the DOS
// variants Latin 2 (".LVF", and the IBM ".CHR" whose letters are ASCII)
// and Kamenický (".KVF").
CodePage FontFileCodePage(TCodePage page) {
  // Must agree with StrokeFontExtension: the file chosen there holds its characters in the page
  // answered here, and cpWindows shares the Kamenický file in both.
  switch (page) {
    case TCodePage::cpIBM:
    case TCodePage::cpLatin2:
      return CodePage::Cp852;
    case TCodePage::cpKamenickych:
    case TCodePage::cpWindows:
      break;
  }
  return CodePage::Kamenicky;
}

// The whole trimmed text must be an integer.
bool StrictInteger(std::string_view text, int32_t& value) {
  const std::string t = TrimSpaces(text);
  if (t.empty()) return false;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // A sign with no digit after it is no number.
  if (i == t.size()) return false;
  for (size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  return TryStrToIntVal(t, value);
}

}  // namespace

std::string ServiceDirectory() { return ServiceDirectoryValue(); }

void SetServiceDirectory(std::string_view folder) {
  std::string f(folder);
  // One closing backslash is dropped here because ServiceFile adds its own.
  if (!f.empty() && f.back() == '\\') f.pop_back();
  ServiceDirectoryValue() = f;
}

std::string ServiceFile(std::string_view fileName) {
  std::string dir = ServiceDirectory();
  return ResolvePath(AddBackslash(dir) + std::string(fileName));
}

std::string StrokeFontBaseName(int fontNumber) {
  static const char* const kNames[] = {"Simp", "Bold", "Euro", "Goth", "Lcom", "Litt",
                                       "Sans", "Scri", "Simp", "Trip", "Tscr"};
  // Numbers outside 0 to 10 fall back to the font of number 0 and do not fail.
  if (fontNumber < 0 || fontNumber > 10) return "Simp";
  return kNames[fontNumber];
}

std::string StrokeFontExtension(TCodePage codePage) {
  switch (codePage) {
    case TCodePage::cpIBM:
      return ".CHR";
    case TCodePage::cpLatin2:
      return ".LVF";
    case TCodePage::cpKamenickych:
    case TCodePage::cpWindows:
      break;
  }
  return ".KVF";
}

// ---------------------------------------------------------------------------
// StrokeFontData

void StrokeFontData::Clear() {
  data_.clear();
  loaded_ = false;
  count_ = first_ = capHeight_ = 0;
  strokeBase_ = 0;
}

// Answers an empty string on success, else the reason in Czech. The fields are set only after
// every check has passed, so loaded_ being true means that the tables and each character's first
// stroke byte lie inside data_. After a fault loaded_ stays false, and Advance and Strokes give
// nothing.
std::string StrokeFontData::Load(std::string bytes) {
  Clear();
  if (bytes.size() < kPrefixSize + kHeaderSize) return "krátký soubor";
  data_ = bytes.substr(kPrefixSize);
  const auto byte = [this](size_t i) { return static_cast<uint8_t>(data_[i]); };
  const int n = byte(1);
  const int first = byte(4);
  // Low byte first: 0x30 followed by 0x01 is 0x130, or 304.
  const size_t strokes = byte(5) | (static_cast<size_t>(byte(6)) << 8);
  const int cap = byte(8);
  if (n == 0) return "font bez znaků";
  // Character codes are one byte: 96 characters from code 32 end at 127, while 230 from code 32
  // would run past 255.
  if (first + n > 256) return "znaky mimo rozsah";
  if (kHeaderSize + 3 * static_cast<size_t>(n) > data_.size()) return "krátký soubor";
  // Strokes may begin right behind the tables but not within them. For 96 characters that is 16 +
  // 3 * 96 = 304 at the earliest.
  if (strokes < kHeaderSize + 3 * static_cast<size_t>(n) || strokes > data_.size()) return "posun tahů mimo soubor";
  if (cap == 0) return "nulová výška verzálek";
  for (int i = 0; i < n; ++i) {
    // Character offsets count from the start of the strokes, not from the header.
    const size_t off = byte(kHeaderSize + 2 * i) | (static_cast<size_t>(byte(kHeaderSize + 2 * i + 1)) << 8);
    if (strokes + off >= data_.size()) return "posun znaku mimo soubor";
  }
  count_ = n;
  first_ = first;
  capHeight_ = cap;
  strokeBase_ = strokes;
  loaded_ = true;
  return {};
}

// The widths follow the offset table. With 96 characters from code 32, code 65 reads byte 16 + 192
// + 33 = 241. A character the font lacks answers 0, and so does an unloaded font.
int StrokeFontData::Advance(uint8_t code) const {
  if (!loaded_ || !HasChar(code)) return 0;
  return static_cast<uint8_t>(data_[kHeaderSize + 2 * count_ + (code - first_)]);
}

// Replaces the content of out, which is left empty for an unknown character, so one vector can
// serve a whole text.
void StrokeFontData::Strokes(uint8_t code, std::vector<Stroke>& out) const {
  out.clear();
  if (!loaded_ || !HasChar(code)) return;
  const size_t i = code - first_;
  const size_t off = static_cast<uint8_t>(data_[kHeaderSize + 2 * i]) |
                     (static_cast<size_t>(static_cast<uint8_t>(data_[kHeaderSize + 2 * i + 1])) << 8);
  // A character without its end pair stops at the end of the data.
  for (size_t p = strokeBase_ + off; p + 1 < data_.size(); p += 2) {
    const auto b1 = static_cast<uint8_t>(data_[p]);
    const auto b2 = static_cast<uint8_t>(data_[p + 1]);
    // Two zero bytes end the character. A line to the origin is not mistaken for the end, as its
    // second byte is 0x80.
    if (b1 == 0 && b2 == 0) break;
    // The low seven bits are a signed number: 0x3F is 63, 0x40 is -64 and 0x7F is -1. The top bit
    // is left out of the value; in the second byte it tells a line from a move.
    const auto seven = [](uint8_t b) { return static_cast<int8_t>((b & 0x40) ? (b & 0x7F) - 128 : (b & 0x7F)); };
    out.push_back({seven(b1), seven(b2), (b2 & 0x80) != 0});
  }
}

// ---------------------------------------------------------------------------
// Elements

SULKA_DEFINE_CLASS(TBGIBaseElement, kUnit) {
  b.Integer<&TBGIBaseElement::GetCislo, &TBGIBaseElement::SetCislo>("Cislo");
  b.Integer<&TBGIBaseElement::GetDruh, &TBGIBaseElement::SetDruh>("Druh", OrdType::SWord);
  b.Integer<&TBGIBaseElement::GetBarva, &TBGIBaseElement::SetBarva>("Barva", OrdType::SWord);
  b.Integer<&TBGIBaseElement::GetZnacka, &TBGIBaseElement::SetZnacka>("Znacka", OrdType::SWord);
  b.Integer<&TBGIBaseElement::GetPresnost, &TBGIBaseElement::SetPresnost>("Presnost", OrdType::UByte);
}

SULKA_DEFINE_CLASS(TRectBGIElement, kUnit) {}

namespace {
const EnumType& CodePageType() {
  static const EnumType t{"TCodePage", {"cpIBM", "cpLatin2", "cpKamenickych", "cpWindows"}};
  return t;
}
}  // namespace

SULKA_DEFINE_CLASS(TBGIText, kUnit) {
  b.Enum<&TBGIText::GetCodePageOrd, &TBGIText::SetCodePageOrd>("CodePage", CodePageType());
  b.String<&TBGIText::GetVeta, &TBGIText::SetVeta>("Veta");
}

SULKA_DEFINE_CLASS(TBGITextStyle, kUnit) {}
SULKA_DEFINE_CLASS(TTextStyles, kUnit) { b.String<&TTextStyles::GetFileName, &TTextStyles::SetFileName>("FileName"); }
SULKA_DEFINE_CLASS(TBGIFont, kUnit) {}

// Made on first request, even from a const method, so callers need no null check.
TRectangle* TRectBGIElement::GetRectangle() const {
  if (!rect_) rect_ = MakeOwned<TRectangle>();
  return rect_.get();
}

// The element takes the rectangle over and drops the former one. Passing the one already held must
// change nothing, since the reset would otherwise free it while keeping its address. After a null
// the next GetRectangle makes a new one.
void TRectBGIElement::SetRectangle(TRectangle* rectangle) {
  if (rectangle == rect_.get()) return;
  rect_.reset(rectangle);
}

// The bounds carry a margin of 10 model units on each side, whereas Overlaps tests the bare
// rectangle.
void TRectBGIElement::GetBounds(TRectRec& rect) const {
  const TRectangle* r = GetRectangle();
  rect.MinX = r->GetMinX() - 10;
  rect.MinY = r->GetMinY() - 10;
  rect.MaxX = r->GetMaxX() + 10;
  rect.MaxY = r->GetMaxY() + 10;
}

bool TRectBGIElement::Overlaps(double minX, double minY, double maxX, double maxY) const {
  const TRectangle* r = GetRectangle();
  // Rectangles that merely touch along an edge count as overlapping.
  return !(r->GetMaxX() < minX || r->GetMinX() > maxX || r->GetMaxY() < minY || r->GetMinY() > maxY);
}

T2DCoordinate* TBGIText::GetPosition() const {
  if (!position_) position_ = MakeOwned<T2DCoordinate>();
  return position_.get();
}

// ---------------------------------------------------------------------------
// Text styles

void TTextStyles::SetFileName(const std::string& name) {
  // The name is kept even when the file cannot be read; the list then gains no styles and nothing
  // is reported.
  fileName_ = name;
  std::string bytes;
  if (!ReadFileBytes(ResolvePath(name), bytes)) return;
  // The style being read belongs to this variable until [END] hands it to the list. A new [STYL]
  // before that discards the unfinished one, and the end of the file does so with a report.
  Owned<TBGITextStyle> style;
  for (const std::string& raw : SplitLines(bytes)) {
    const std::string line = Cp1250ToUtf8(raw);
    std::string key, value;
    if (!SplitNameValue(line, key, value)) {
      const std::string word = AsciiUpperCase(TrimSpaces(line));
      if (word == "[STYL]") {
        style = MakeOwned<TBGITextStyle>();
      } else if (word == "[END]" && style) {
        SetNextElement(style.release());
      }
      continue;
    }
    // Values outside a [STYL] block are ignored.
    if (!style) continue;
    key = AsciiUpperCase(key);
    // Reports a value that is no integer and answers false, which ends the reading further down.
    const auto integer = [&](int32_t& field) {
      if (StrictInteger(value, field)) return true;
      Report("Chybné číslo \"" + value + "\" u " + key + " v souboru " + name);
      return false;
    };
    bool ok = true;
    if (key == "NAZEV") {
      style->SetName(value);
    } else if (key == "DRUH") {
      ok = integer(style->Druh);
    } else if (key == "REZIM") {
      const std::string v = AsciiUpperCase(value);
      // Letters other than S and M, an empty value included, mean kSizeModeD. The case of the
      // letter does not matter.
      style->SizeMode = v == "S" ? kSizeModeS : v == "M" ? kSizeModeM : kSizeModeD;
    } else if (key == "FONT") {
      int32_t f = 0;
      ok = integer(f);
      style->FontNumber = static_cast<uint8_t>(f);
    } else if (key == "VYSKA") {
      style->Height = StrToFloatAny(value);
    } else if (key == "SIRKA") {
      style->WidthFactor = StrToFloatAny(value);
    } else if (key == "SKLON") {
      style->Slant = StrToFloatAny(value);
    } else if (key == "ROZESTUPY") {
      style->Spacing = StrToFloatAny(value);
    } else if (key == "BARVA") {
      ok = integer(style->Barva);
    } else if (key == "DRUHCARY") {
      ok = integer(style->DruhCary);
    } else if (key == "SILAPERA") {
      style->PenWidth = StrToFloatAny(value);
    }
    // A bad integer gives up the rest of the file along with the style being read. Styles closed
    // by [END] before it stay in the list.
    if (!ok) return;
  }
  if (style) Report("Styl bez [END] na konci souboru " + name);
}

// The first style of that kind wins when several share it; null when there is none.
TBGITextStyle* TTextStyles::FindByDruh(int32_t kind) const {
  for (TElement* e : Children())
    if (auto* s = e->As<TBGITextStyle>(); s && s->Druh == kind) return s;
  return nullptr;
}

// ---------------------------------------------------------------------------
// The renderer

TBGIFont::TBGIFont() {
  styles_ = MakeOwned<TTextStyles>();
  // The styles are read once, at construction, so SetServiceDirectory has to be called before a
  // renderer is made to have any effect on them.
  styles_->SetFileName(ServiceFile("Styly.txt"));
}

void TBGIFont::Destroying() {
  // The text is freed only when the renderer owns it; otherwise the pointer is just dropped.
  if (ownsText_ && text_) text_->Free();
  text_ = nullptr;
  styles_.reset();
  font_.Clear();
  TOwnerElement::Destroying();
}

// Only the pointer changes. The matching font is loaded later, by the first method that calls
// EnsureFont.
void TBGIFont::SetText(TBGIText* text) { text_ = text; }

double TBGIFont::GetScale() const {
  TPageProjection* p = device_ ? device_->GetProjection() : nullptr;
  // Zero stands for no device or no projection.
  return p ? p->GetScale() : 0;
}

double TBGIFont::VirtualScale() const {
  TPageProjection* p = device_ ? device_->GetProjection() : nullptr;
  return p ? p->GetVirtualScale() : 0;
}

void TBGIFont::ReportError(int code, std::string_view text) {
  switch (code) {
    case 2:
      // A font that cannot be opened is reported once per renderer, whichever file it was, so that
      // a map with many texts does not repeat the message for each of them.
      if (openErrorShown_) return;
      openErrorShown_ = true;
      Report("Nelze otevřít soubor vektorového fontu: " + std::string(text));
      break;
    case 3:
      Report("Nedostatečná velikost paměti");
      break;
    default:
      Report("Chyba v načtení vektorového fontu " + std::string(text));
      break;
  }
}

bool TBGIFont::LoadFont(int fontNumber, TCodePage codePage) {
  // Both number and code page must match, as each code page has a file of its own.
  if (font_.IsLoaded() && fontNumber == loadedFont_ && codePage == loadedCodePage_) return true;
  const std::string path = ResolvePath(ExpandPath(StrokeFontBaseName(fontNumber) + StrokeFontExtension(codePage)));
  return LoadFontFile(path, fontNumber, codePage);
}

bool TBGIFont::LoadFontFile(const std::string& path, int fontNumber, TCodePage codePage) {
  // The old font goes before the new file is read, and loadedFont_ becomes -1. After a failure
  // IsLoaded is therefore false, nothing is drawn with the wrong font, and the next EnsureFont
  // tries again.
  font_.Clear();
  loadedFont_ = -1;
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) {
    ReportError(2, path);
    return false;
  }
  const std::string fault = font_.Load(std::move(bytes));
  if (!fault.empty()) {
    // A damaged file is reported once per renderer; texts then draw nothing.
    if (badFiles_.insert(path).second) ReportError(4, path + " (" + fault + ")");
    return false;
  }
  loadedFont_ = fontNumber;
  loadedCodePage_ = codePage;
  // Keeps the text's number equal to loadedFont_, or EnsureFont would see a difference and load
  // another font over this one.
  if (text_) text_->FontNumber = static_cast<uint8_t>(fontNumber);
  return true;
}

// Loads when nothing is loaded or the text asks for another font or code page. It reports no
// result, so callers test IsLoaded afterwards.
void TBGIFont::EnsureFont() {
  if (!text_) return;
  if (!font_.IsLoaded() || text_->FontNumber != loadedFont_ || text_->GetCodePage() != loadedCodePage_)
    LoadFont(text_->FontNumber, text_->GetCodePage());
}

// Turns the text into the font's own character codes, one byte each, cut at kMaxStrokeTextLength.
// The code page is that of the loaded font, so EnsureFont has to come first. Measuring and drawing
// both pass through here and see the same cut.
std::string TBGIFont::FontBytes(std::string_view utf8) const {
  std::string bytes = Utf8ToCodePage(utf8, FontFileCodePage(loadedCodePage_));
  if (bytes.size() > kMaxStrokeTextLength) bytes.resize(kMaxStrokeTextLength);
  return bytes;
}

int32_t TBGIFont::SumAdvance(std::string_view text) const {
  int32_t sum = 0;
  for (const char c : FontBytes(text)) sum += font_.Advance(static_cast<uint8_t>(c));
  return sum;
}

// Without kT30 a height in kSizeModeD is a factor on the font's own units: Height 2 with capitals
// 20 units high gives 40. With kT30 the same mode takes Height as the finished height.
double TBGIFont::GetTextHeight() {
  if (!text_) return 0;
  EnsureFont();
  const double h = text_->Height;
  if (text_->Attributes & kT30) {
    switch (text_->SizeMode) {
      case kSizeModeS:
        return PointSize(h);
      case kSizeModeD:
        return h;
      default:
        return MilliSize(h);
    }
  }
  if (text_->SizeMode == kSizeModeD) return h * font_.CapitalHeight();
  return PointSize(h);
}

// Finds the factor from font units to model units, and the gap between characters in model units.
// In kSizeModeD with capitals of 20 units, Height 5 gives 0.25 under kT30, while without it Height
// is the factor itself. The guards on cap avoid a division by zero. The caller must have a text
// set, since text_ is not tested here.
void TBGIFont::StrokeScale(double& scale, double& spacing) {
  const double cap = font_.CapitalHeight();
  const double h = text_->Height;
  const double sp = text_->Spacing;
  if (text_->Attributes & kT30) {
    scale = cap > 0 ? GetTextHeight() / cap : 0;
    spacing = text_->SizeMode == kSizeModeS ? PointSize(sp) : text_->SizeMode == kSizeModeD ? sp : MilliSize(sp);
  } else if (text_->SizeMode == kSizeModeD) {
    scale = h;
    spacing = sp;
  } else {
    scale = cap > 0 ? PointSize(h) / cap : 0;
    spacing = PointSize(sp);
  }
}

double TBGIFont::GetTextWidth(std::string_view text) {
  if (!text_) return 0;
  EnsureFont();
  if (!font_.IsLoaded()) return 0;
  const std::string bytes = FontBytes(text);
  if (bytes.empty()) return 0;
  double scale = 0, spacing = 0;
  StrokeScale(scale, spacing);
  // The gap falls between characters, so n of them have n - 1 gaps, and the empty text has
  // returned before the subtraction. Three characters with 40 units of advance, scale 0.25, width
  // factor 1 and spacing 0.5 measure 10 + 1 = 11.
  return SumAdvance(text) * scale * text_->WidthFactor + static_cast<double>(bytes.size() - 1) * spacing;
}

void TBGIFont::StrokeString(std::string_view text) {
  if (!font_.IsLoaded() || !text_ || !device_ || text.empty()) return;
  double sy = 0, spacing = 0;
  StrokeScale(sy, spacing);
  // The width factor stretches strokes along the baseline but leaves the spacing as it is, just as
  // GetTextWidth does.
  const double sx = sy * text_->WidthFactor;
  double ox = text_->GetPosition()->GetX();
  double oy = text_->GetPosition()->GetY();
  device_->MoveTo(ox, oy);
  const bool slanted = text_->Slant != 0;
  const bool turned = text_->Angle != 0;
  const double tanSlant = slanted ? std::sin(text_->Slant) / std::cos(text_->Slant) : 0;
  const double sinA = std::sin(text_->Angle), cosA = std::cos(text_->Angle);
  std::vector<StrokeFontData::Stroke> strokes;
  for (const char c : FontBytes(text)) {
    const auto code = static_cast<uint8_t>(c);
    // A character the font lacks is skipped: it neither draws nor advances.
    if (!font_.HasChar(code)) continue;
    font_.Strokes(code, strokes);
    // The pen starts at the character's origin, so a character without strokes moves the text on
    // by the spacing alone.
    double lx = ox, ly = oy;
    for (const auto& s : strokes) {
      double x = s.X * sx;
      const double y = s.Y * sy;
      // The slant comes before the turn, so letters lean against their own baseline whatever the
      // angle of the text.
      if (slanted) x += y * tanSlant;
      if (turned) {
        lx = ox + x * cosA - y * sinA;
        ly = oy + x * sinA + y * cosA;
      } else {
        lx = ox + x;
        ly = oy + y;
      }
      if (s.Draw)
        device_->LineTo(lx, ly);
      else
        device_->MoveTo(lx, ly);
    }
    // The next character starts where the last pair left the pen, plus the spacing along the
    // baseline; the width table is not used here. Unturned, with a last pair at (12, 0), sx = 0.5
    // and spacing 1, the origin moves by 7.
    ox = lx + (turned ? spacing * cosA : spacing);
    oy = ly + (turned ? spacing * sinA : 0);
  }
}

// Overwrites the text's own size, font, slant, spacing, colour and line kind with those of the
// style. An unknown kind changes nothing.
void TBGIFont::ApplyStyle(int32_t kind) {
  TBGITextStyle* s = styles_ ? styles_->FindByDruh(kind) : nullptr;
  if (!s || !text_) return;
  text_->SizeMode = s->SizeMode;
  text_->FontNumber = s->FontNumber;
  text_->Height = s->Height;
  text_->WidthFactor = s->WidthFactor;
  // The style holds degrees, while StrokeString and GetTextCorners pass the slant to sine and
  // tangent, which take radians.
  text_->Slant = GeoMath::DegToRad(s->Slant);
  text_->Spacing = s->Spacing;
  text_->SetBarva(s->Barva);
  text_->SetZnacka(s->DruhCary);
  TPageProjection* p = device_ ? device_->GetProjection() : nullptr;
  // A thousandth of the pen width times the virtual scale is its width in the model: 0.5 at a
  // virtual scale of 1000 gives 0.5 model units, which the projection then turns into page units.
  penWidth_ = p ? p->ModelToPageDX(VirtualScale() * s->PenWidth / 1000) : 0;
}

bool TBGIFont::ApplyDrawingStyle() {
  if (!text_) return false;
  // Styles apply to texts with kT30 set and kTxtZmena clear; the others keep their own values.
  const bool styled = (text_->Attributes & kT30) && !(text_->Attributes & kTxtZmena);
  if (!styles_ || styles_->GetCount() == 0 || !styled) return false;
  // Reset because ApplyStyle leaves it alone for an unknown kind, and the answer is still true;
  // DrawText would otherwise take the pen of the previous text.
  penWidth_ = 0;
  ApplyStyle(text_->GetDruh());
  return true;
}

bool TBGIFont::SizeFollowsScale() const {
  if (!text_) return false;
  if (text_->Attributes & kT30) return text_->SizeMode == kSizeModeS;
  return text_->SizeMode != kSizeModeD;
}

void TBGIFont::GetDrawnTextBounds() {
  // The style goes in first, because it changes the very sizes the bounds are computed from.
  ApplyDrawingStyle();
  GetTextBounds();
}

void TBGIFont::DrawText() {
  if (!text_ || !device_) return;
  int32_t width = 0;
  if (ApplyDrawingStyle()) {
    width = penWidth_;
  } else {
    EnsureFont();
    TPageProjection* p = device_->GetProjection();
    // A text without a style gets a pen a tenth of its height, which needs the font loaded, since
    // GetTextHeight may use its capitals.
    width = p ? p->ModelToPageDX(GetTextHeight() / 10) : 1;
  }
  if (TDevicePen* pen = device_->GetPen()) {
    // Only the width is replaced; the pen's other settings pass through the copy unchanged.
    TDevicePen copy = *pen;
    copy.Width = std::max<int32_t>(1, width) + ExtraPenWidth;
    device_->SetPen(copy);
  }
  // Needed again, as the styled branch may just have given the text another font number.
  EnsureFont();
  if (font_.IsLoaded()) StrokeString(text_->GetVeta());
}

// The corners follow the slant and the turn, so they form a parallelogram and not an upright box.
// Without a text all four stay at zero.
void TBGIFont::GetTextCorners(TPointRec& anchor, TPointRec& baseEnd, TPointRec& topEnd, TPointRec& topStart) {
  anchor = {};
  baseEnd = topEnd = topStart = anchor;
  if (!text_) return;
  EnsureFont();
  anchor.X = text_->GetPosition()->GetX();
  anchor.Y = text_->GetPosition()->GetY();
  const double w = GetTextWidth(text_->GetVeta());
  const double h = GetTextHeight();
  const double t = std::tan(text_->Slant);
  const double sinA = std::sin(text_->Angle), cosA = std::cos(text_->Angle);
  const auto place = [&](double x, double y) {
    // Same order as in StrokeString: lean, then turn. For a width of 10, a height of 2, no slant
    // and a quarter turn, baseEnd lies 10 above the anchor and topStart 2 to its left.
    x += y * t;
    return TPointRec{anchor.X + x * cosA - y * sinA, anchor.Y + x * sinA + y * cosA};
  };
  baseEnd = place(w, 0);
  topStart = place(0, h);
  topEnd = place(w, h);
}

void TBGIFont::GetTextBounds() {
  if (!text_) return;
  TPointRec a, b, c, d;
  GetTextCorners(a, b, c, d);
  TRectangle* r = text_->GetRectangle();
  // Any of the four corners can be the outermost one, depending on the angle, so all take part.
  // The result is stored in the text's own rectangle.
  r->SetMinX(std::min({a.X, b.X, c.X, d.X}));
  r->SetMinY(std::min({a.Y, b.Y, c.Y, d.Y}));
  r->SetMaxX(std::max({a.X, b.X, c.X, d.X}));
  r->SetMaxY(std::max({a.Y, b.Y, c.Y, d.Y}));
}

void RegisterStrokeFontModule() {}

}  // namespace sulka
