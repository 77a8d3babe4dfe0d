/*
 * Turns each drawing, pen, brush and move call into a line of text, in the order the calls arrive,
 * and draws nothing. A test hands the canvas to a device and then compares the list, or its
 * drawing part alone, with expected strings, so any change to a format here changes what those
 * tests must expect. Pen modes go to a separate list. Text measures, clip and resolution are fixed
 * answers, which keeps layout results independent of installed fonts.
 */
#pragma once
// A canvas that writes down every call it gets, for exact tests of what the
// devices hand to the surface.

#include <string>
#include <vector>

#include <fmt/format.h>

#include "geometry/canvas.h"
#include "geometry/textdescent.h"

namespace sulka::testing {

// Also answers for the text descent, so code that asks a canvas for that interface finds it here.
class TRecordingCanvas final : public TCanvas, public ITextDescent {
 public:
  // The resolution goes to the font as well, so that both agree. The default of 254 pixels an inch
  // makes exactly 10 pixels a millimetre.
  explicit TRecordingCanvas(TPixelRect clip = {0, 0, 100, 100}, int32_t ppi = 254) : clip_(clip), ppi_(ppi) {
    Font.PixelsPerInch = ppi;
  }

  std::vector<std::string> Calls;
  // Only the drawing calls (no pen, brush or move).
  std::vector<std::string> Drawn() const {
    std::vector<std::string> out;
    // Filters by the start of the text, so a new call whose name begins with "Set" would be left
    // out too. A line keeps only its end: "MoveTo 0,0" followed by "LineTo 5,5" leaves just
    // "LineTo 5,5".
    for (const std::string& c : Calls)
      if (c.rfind("Set", 0) != 0 && c.rfind("MoveTo", 0) != 0) out.push_back(c);
    return out;
  }

  // The colour is written as the stored number in six hex digits: 0x0000FF at width 2 reads
  // "SetPen 0000FF 2".
  void SetPen(TColor color, int32_t width) override { Calls.push_back(fmt::format("SetPen {:06X} {}", color, width)); }
  // Written as the enum's number, so reordering the styles would change the recorded text.
  void SetPenStyle(TPenStyle style) override { Calls.push_back(fmt::format("SetPenStyle {}", int(style))); }
  // Kept apart from the calls, which read as they did before modes came:
  // the mode now and every mode set.
  void SetPenMode(TPenMode mode) override {
    PenMode = mode;
    PenModes.push_back(mode);
  }
  TPenMode PenMode = TPenMode::pmCopy;
  std::vector<TPenMode> PenModes;
  void SetBrush(TColor color, bool clear) override {
    Calls.push_back(fmt::format("SetBrush {:06X}{}", color, clear ? " clear" : ""));
  }
  void MoveTo(int32_t x, int32_t y) override { Calls.push_back(fmt::format("MoveTo {},{}", x, y)); }
  void LineTo(int32_t x, int32_t y) override { Calls.push_back(fmt::format("LineTo {},{}", x, y)); }
  void Rectangle(const TPixelRect& r) override {
    Calls.push_back(fmt::format("Rectangle {},{},{},{}", r.Left, r.Top, r.Right, r.Bottom));
  }
  void Ellipse(const TPixelRect& r) override {
    Calls.push_back(fmt::format("Ellipse {},{},{},{}", r.Left, r.Top, r.Right, r.Bottom));
  }
  void Polygon(const TPixelPoint* points, size_t count) override {
    Calls.push_back("Polygon" + Points(points, count));
  }
  void Polyline(const TPixelPoint* points, size_t count) override {
    Calls.push_back("Polyline" + Points(points, count));
  }
  bool PolyPolygon(const TPixelPoint* points, const int32_t* counts, size_t rings) override {
    std::string s = "PolyPolygon";
    // The rings lie end to end in one array, so the pointer moves on by each ring's count. Counts
    // of 3 and 4 read points 0 to 2, then 3 to 6.
    for (size_t r = 0; r < rings; ++r) {
      s += " [" + Points(points, static_cast<size_t>(counts[r])) + " ]";
      points += counts[r];
    }
    Calls.push_back(s);
    // The call is recorded either way. A test sets the flag to false to see what a device does
    // when the surface refuses the shape.
    return PolyPolygonSucceeds;
  }
  void FillRect(const TPixelRect& r) override {
    Calls.push_back(fmt::format("FillRect {},{},{},{}", r.Left, r.Top, r.Right, r.Bottom));
  }
  void FrameRect(const TPixelRect& r) override {
    Calls.push_back(fmt::format("FrameRect {},{},{},{}", r.Left, r.Top, r.Right, r.Bottom));
  }
  void TextOut(int32_t x, int32_t y, std::string_view text) override {
    // The font's escapement isn't an argument of the call, so it's added here to make rotated text
    // visible in the record.
    Calls.push_back(fmt::format("TextOut {},{} {} esc={}", x, y, text, Font.Escapement));
  }
  // Records the bitmap's size only; its pixels don't show in the text.
  void Draw(int32_t x, int32_t y, const TBitmap& b) override {
    Calls.push_back(fmt::format("Draw {},{} {}x{}", x, y, b.Width(), b.Height()));
  }
  void StretchDraw(const TPixelRect& r, const TBitmap& b, const TPixelRect* s) override {
    std::string call = fmt::format("StretchDraw {},{},{},{} {}x{}", r.Left, r.Top, r.Right, r.Bottom, b.Width(), b.Height());
    // The source part is optional, and a null pointer leaves the "from" section out.
    if (s) call += fmt::format(" from {},{},{},{}", s->Left, s->Top, s->Right, s->Bottom);
    Calls.push_back(call);
  }
  // Ten pixels a byte, whatever the font: "abc" is 30 wide, and a letter of two bytes in UTF-8
  // counts as 20.
  int32_t TextWidth(std::string_view text) override { return static_cast<int32_t>(10 * text.size()); }
  int32_t TextHeight(std::string_view) override { return 12; }
  int32_t TextDescent(std::string_view) override { return 3; }
  TPixelRect ClipRect() const override { return clip_; }
  int32_t PixelsPerInchX() const override { return ppi_; }
  int32_t PixelsPerInchY() const override { return ppi_; }

  bool PolyPolygonSucceeds = true;

  // Long point lists are summed up by their count, first and last point.
  static std::string Points(const TPixelPoint* p, size_t n) {
    std::string s;
    // Sixteen points are still written in full; from seventeen on the list is shortened. An empty
    // list gives an empty string, and the first and last points are read here only when they
    // exist.
    if (n > 16) return fmt::format(" n={} {},{} .. {},{}", n, p[0].X, p[0].Y, p[n - 1].X, p[n - 1].Y);
    for (size_t i = 0; i < n; ++i) s += fmt::format(" {},{}", p[i].X, p[i].Y);
    return s;
  }

 private:
  TPixelRect clip_;
  int32_t ppi_;
};

}  // namespace sulka::testing
