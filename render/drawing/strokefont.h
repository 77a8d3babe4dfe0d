#pragma once
// Vector stroke fonts: map texts and the point and line symbols are drawn as
// pen strokes read from small font files, scaled, slanted and turned in model
// coordinates and drawn as moves and lines on a device.
//
// A font file is 128 bytes of prefix and then the font data (offsets from
// the start of the data): 1 character count N, 4 first code F, 5-6 offset of
// the stroke data, 8 capital height H, 16 N 16-bit offsets into the stroke
// data, 16+2N N advance widths, then per character 2-byte strokes (7-bit
// two's-complement x and y, bit 7 of the second byte = draw) ending with 0,0.
// The file is checked once when it is loaded; drawing never reads outside it.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/codepage.h"
#include "core/elements/element.h"
#include "core/elements/owned.h"
#include "geometry/coordinate.h"
#include "geometry/rectentity.h"

namespace sulka {

class TDevice;

// The folder of the symbol files ("Styly.txt", "Fonty.txt", "linzn.txt",
// "Srafy.txt" and the symbol fonts). Setting it drops one trailing "\".
std::string ServiceDirectory();
void SetServiceDirectory(std::string_view folder);
// ServiceDirectory, a separator and the name.
std::string ServiceFile(std::string_view fileName);


// The text attributes of the block format's text elements (bits).
inline constexpr uint8_t kZrusenT = 1 << 0;
inline constexpr uint8_t kOkT = 1 << 1;
inline constexpr uint8_t kTxtZmena = 1 << 2;
inline constexpr uint8_t kT30 = 1 << 3;

// Size modes: typographic points at the output scale, model units,
// millimetres at the virtual scale.
inline constexpr uint8_t kSizeModeS = 0;
inline constexpr uint8_t kSizeModeD = 1;
inline constexpr uint8_t kSizeModeM = 2;

// Texts longer than this are cut when drawn and measured.
inline constexpr size_t kMaxStrokeTextLength = 255;

// The file base name of a font number ("Simp" for unknown numbers) and the
// file extension of a code page.
std::string StrokeFontBaseName(int fontNumber);
std::string StrokeFontExtension(TCodePage codePage);

// A font file read and checked. Answers "" when the data are sound, else
// the reason; the parsed view is then usable by StrokeFontData's getters.
class StrokeFontData {
 public:
  // Takes the whole file (prefix included).
  std::string Load(std::string bytes);
  void Clear();
  bool IsLoaded() const { return loaded_; }

  int Count() const { return count_; }
  int First() const { return first_; }
  int CapitalHeight() const { return capHeight_; }
  bool HasChar(uint8_t code) const { return code >= first_ && code < first_ + count_; }
  // Advance width in font units; 0 outside the font.
  int Advance(uint8_t code) const;
  // The strokes of a character, cut at the end of the data; x, y and the
  // draw flag per stroke. Empty outside the font.
  struct Stroke {
    int8_t X;
    int8_t Y;
    bool Draw;
  };
  void Strokes(uint8_t code, std::vector<Stroke>& out) const;

 private:
  std::string data_;  // after the prefix
  bool loaded_ = false;
  int count_ = 0;
  int first_ = 0;
  int capHeight_ = 0;
  size_t strokeBase_ = 0;
};

class TBGIBaseElement : public T2DCoordinate {
  SULKA_CLASS(TBGIBaseElement, T2DCoordinate)
 public:
  TBGIBaseElement() = default;

  int32_t GetCislo() const { return cislo_; }
  void SetCislo(int32_t v) { cislo_ = v; }
  int32_t GetDruh() const { return druh_; }
  void SetDruh(int32_t v) { druh_ = static_cast<int16_t>(v); }
  int32_t GetBarva() const { return barva_; }
  void SetBarva(int32_t v) { barva_ = static_cast<int16_t>(v); }
  int32_t GetZnacka() const { return znacka_; }
  void SetZnacka(int32_t v) { znacka_ = static_cast<int16_t>(v); }
  int32_t GetPresnost() const { return presnost_; }
  void SetPresnost(int32_t v) { presnost_ = static_cast<uint8_t>(v); }

 private:
  int32_t cislo_ = 0;
  int16_t druh_ = 0;
  int16_t barva_ = 0;
  int16_t znacka_ = 0;
  uint8_t presnost_ = 0;
};

class TRectBGIElement : public TBGIBaseElement {
  SULKA_CLASS(TRectBGIElement, TBGIBaseElement)
 public:
  TRectBGIElement() = default;

  // The box widened by 10 model units on every side.
  void GetBounds(TRectRec& rect) const override;
  // Created on first use, owned.
  virtual TRectangle* GetRectangle() const;
  // Takes ownership; the old rectangle is freed.
  void SetRectangle(TRectangle* rectangle);
  // Touching edges overlap.
  bool Overlaps(double minX, double minY, double maxX, double maxY) const;

 private:
  mutable Owned<TRectangle> rect_;
};

class TBGIText : public TRectBGIElement {
  SULKA_CLASS(TBGIText, TRectBGIElement)
 public:
  TBGIText() = default;

  int32_t GetCodePageOrd() const { return static_cast<int32_t>(codePage_); }
  void SetCodePageOrd(int32_t v) { codePage_ = static_cast<TCodePage>(v & 3); }
  TCodePage GetCodePage() const { return codePage_; }
  void SetCodePage(TCodePage v) { codePage_ = v; }
  // The anchor; created on first use, owned.
  T2DCoordinate* GetPosition() const;
  const std::string& GetVeta() const { return veta_; }
  void SetVeta(const std::string& v) { veta_ = v; }

  uint8_t FontNumber = 0;
  double Height = 0;
  double WidthFactor = 1;
  double Angle = 0;  // radians, baseline direction
  double Slant = 0;  // radians, italic angle
  double Spacing = 0;
  uint8_t Attributes = 0;
  uint8_t SizeMode = kSizeModeS;

 private:
  TCodePage codePage_ = TCodePage::cpWindows;
  mutable Owned<T2DCoordinate> position_;
  std::string veta_;
};

// One "[STYL]" block of "Styly.txt".
class TBGITextStyle : public TOwnerElement {
  SULKA_CLASS(TBGITextStyle, TOwnerElement)
 public:
  TBGITextStyle() = default;

  int32_t Druh = 0;
  uint8_t SizeMode = 0;
  uint8_t FontNumber = 0;
  double Height = 0;
  double WidthFactor = 0;
  double Slant = 0;  // degrees
  double Spacing = 0;
  int32_t Barva = 0;
  int32_t DruhCary = 0;
  double PenWidth = 0;  // millimetres at the virtual scale
};

class TTextStyles : public TOwnerEntity {
  SULKA_CLASS(TTextStyles, TOwnerEntity)
 public:
  TTextStyles() = default;

  const std::string& GetFileName() const { return fileName_; }
  // Reads the file (code page 1250); a missing file leaves the list empty.
  // A damaged file is reported once; the styles read before the damage stay.
  void SetFileName(const std::string& name);
  TBGITextStyle* FindByDruh(int32_t kind) const;

 private:
  std::string fileName_;
};

class TBGIFont : public TOwnerElement {
  SULKA_CLASS(TBGIFont, TOwnerElement)
 public:
  // Reads the text styles of the service directory.
  TBGIFont();
  explicit TBGIFont(RawInit r) : TOwnerElement(r) {}

  void SetDevice(TDevice* device) { device_ = device; }
  TDevice* GetDevice() const { return device_; }
  // Not owned unless SetOwnsText; an owned text is freed with the font.
  void SetText(TBGIText* text);
  TBGIText* GetText() const { return text_; }
  void SetOwnsText(bool v) { ownsText_ = v; }
  TTextStyles* GetStyles() const { return styles_.get(); }

  bool LoadFont(int fontNumber, TCodePage codePage);
  // Loads from a file name directly (the symbol fonts use their own names).
  bool LoadFontFile(const std::string& path, int fontNumber, TCodePage codePage);
  bool IsFontLoaded() const { return font_.IsLoaded(); }
  const StrokeFontData& Data() const { return font_; }
  // The message about a font file that cannot be opened was shown.
  bool OpenErrorShown() const { return openErrorShown_; }

  void DrawText();
  double GetTextHeight();
  double GetTextWidth(std::string_view text);
  // In font units; characters outside the font count 0.
  int32_t SumAdvance(std::string_view text) const;
  void GetTextCorners(TPointRec& anchor, TPointRec& baseEnd, TPointRec& topEnd, TPointRec& topStart);
  void GetTextBounds();
  // The text's box as DrawText strokes it: a text drawn in its kind's style
  // takes the style's size first.
  void GetDrawnTextBounds();

  virtual void ApplyStyle(int32_t kind);
  // Applies the text's kind style when the text is drawn in it (a styled
  // text not changed by hand, styles read); answers whether it did.
  bool ApplyDrawingStyle();
  // Whether the current text is sized in points, so that its size in the
  // model grows with the scale (after the style it is drawn in).
  bool SizeFollowsScale() const;
  virtual double GetScale() const;
  virtual void ReportError(int code, std::string_view text);

  // Strokes a string of the loaded font at the current text's position.
  void StrokeString(std::string_view text);
  // Pixels DrawText adds to the pen it strokes with (a halo drawn first).
  int32_t ExtraPenWidth = 0;
  // The device pen width set by styles, in pixels.
  int32_t GetPenWidth() const { return penWidth_; }

  // The text's bytes in the loaded font's code page, cut to the longest
  // text drawn.
  std::string FontBytes(std::string_view utf8) const;

 protected:
  void Destroying() override;

 private:
  double VirtualScale() const;
  double PointSize(double x) const { return GetScale() * 0.000376 * x; }
  double MilliSize(double x) const { return VirtualScale() * x / 1000; }
  // Vertical model units per font unit and the spacing in model units.
  void StrokeScale(double& scale, double& spacing);
  void EnsureFont();

  TBGIText* text_ = nullptr;
  bool ownsText_ = false;
  bool openErrorShown_ = false;
  Owned<TTextStyles> styles_;
  int loadedFont_ = -1;
  TCodePage loadedCodePage_ = TCodePage::cpWindows;
  StrokeFontData font_;
  std::set<std::string> badFiles_;
  int32_t penWidth_ = 0;
  TDevice* device_ = nullptr;
};

void RegisterStrokeFontModule();

}  // namespace sulka
