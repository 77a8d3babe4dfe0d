/*
 * Draws into an array of colours, one per pixel, so a test can ask what was inked at a point and
 * how many drawing calls it took. Pen, brush and current position are kept between calls, so a
 * caller sets them before it draws. Lines, polygon fills and bitmaps end in SetPixel, which drops
 * what lies outside the array. At and Ink read the result back.
 */
#pragma once
// A canvas that sets pixels in memory, for tests that measure what was
// drawn: lines without their last pixel, polygons filled by pixel centres
// (even-odd), one pixel wide pens. It can save itself as a PPM picture.

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "geometry/canvas.h"

namespace sulka::testing {

class TPixelCanvas final : public TCanvas {
 public:
  static constexpr TColor kWhite = 0xFFFFFF;

  TPixelCanvas(int32_t width, int32_t height, int32_t ppi = 254)
      : width_(width), height_(height), pixels_(static_cast<size_t>(width * height), kWhite) {
    Font.PixelsPerInch = ppi;
  }

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  TColor At(int32_t x, int32_t y) const { return Inside(x, y) ? pixels_[static_cast<size_t>(y * width_ + x)] : kWhite; }
  // White ink counts as blank, because the canvas starts out filled with white.
  bool Ink(int32_t x, int32_t y) const { return At(x, y) != kWhite; }
  int LineCalls = 0;
  int PolyCalls = 0;

  void SetPen(TColor color, int32_t) override { pen_ = color; }
  void SetPenStyle(TPenStyle style) override { penClear_ = style == TPenStyle::psClear; }
  void SetBrush(TColor color, bool clear) override {
    brush_ = color;
    brushClear_ = clear;
  }
  void MoveTo(int32_t x, int32_t y) override { x_ = x, y_ = y; }
  void LineTo(int32_t x, int32_t y) override {
    ++LineCalls;
    // A clear pen leaves no pixels, but the call is still counted and the position still moves.
    if (!penClear_) {
      // Bresenham, without the last pixel.
      int32_t dx = std::abs(x - x_), dy = -std::abs(y - y_);
      int32_t sx = x_ < x ? 1 : -1, sy = y_ < y ? 1 : -1, err = dx + dy;
      int32_t cx = x_, cy = y_;
      // From (0,0) to (3,1) err starts at 2 and the loop sets (0,0), (1,0) and (2,1), then stops
      // on (3,1) without setting it. A line of no length sets nothing.
      while (!(cx == x && cy == y)) {
        SetPixel(cx, cy, pen_);
        const int32_t e2 = 2 * err;
        if (e2 >= dy) err += dy, cx += sx;
        if (e2 <= dx) err += dx, cy += sy;
      }
    }
    x_ = x, y_ = y;
  }
  void Rectangle(const TPixelRect&) override {}
  void Polygon(const TPixelPoint* points, size_t count) override {
    const int32_t c = static_cast<int32_t>(count);
    PolyPolygon(points, &c, 1);
  }
  bool PolyPolygon(const TPixelPoint* points, const int32_t* counts, size_t rings) override {
    ++PolyCalls;
    if (brushClear_) return true;
    // The edges of all rings go into one list, so a ring inside another flips the test twice and
    // leaves a hole. The modulo joins a ring's last point to its first.
    std::vector<std::pair<TPixelPoint, TPixelPoint>> edges;
    size_t at = 0;
    for (size_t r = 0; r < rings; ++r) {
      const size_t n = static_cast<size_t>(counts[r]);
      for (size_t i = 0; i < n; ++i) edges.push_back({points[at + i], points[at + (i + 1) % n]});
      at += n;
    }
    for (int32_t y = 0; y < height_; ++y)
      for (int32_t x = 0; x < width_; ++x) {
        bool inside = false;
        const double px = x + 0.5, py = y + 0.5;
        // The first condition leaves out level edges, which keeps the division from a zero height.
        // A square from 0 to 2 takes the centres 0.5 and 1.5, so two pixels each way.
        for (const auto& [a, b] : edges)
          if ((a.Y > py) != (b.Y > py) && px < a.X + (py - a.Y) * (b.X - a.X) / double(b.Y - a.Y)) inside = !inside;
        if (inside) SetPixel(x, y, brush_);
      }
    return true;
  }
  void TextOut(int32_t, int32_t, std::string_view) override {}
  void SetPixel(int32_t x, int32_t y, TColor c) override {
    if (Inside(x, y)) pixels_[static_cast<size_t>(y * width_ + x)] = c;
  }
  TColor GetPixel(int32_t x, int32_t y) override { return At(x, y); }
  TPixelRect ClipRect() const override { return {0, 0, width_, height_}; }
  int DrawCalls = 0;
  void Draw(int32_t x, int32_t y, const TBitmap& b) override {
    const TPixelRect all{0, 0, b.Width(), b.Height()};
    StretchDraw({x, y, x + b.Width(), y + b.Height()}, b, &all);
  }
  // Nearest pixel of the source for each target pixel.
  void StretchDraw(const TPixelRect& d, const TBitmap& b, const TPixelRect* source) override {
    ++DrawCalls;
    const TPixelRect s = source ? *source : TPixelRect{0, 0, b.Width(), b.Height()};
    const int32_t dw = d.Right - d.Left, dh = d.Bottom - d.Top, sw = s.Right - s.Left, sh = s.Bottom - s.Top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    for (int32_t j = 0; j < dh; ++j) {
      // Whole-number division picks the source row: 2 rows stretched to 4 give 0, 0, 1, 1.
      const uint8_t* line = b.ScanLine(s.Top + j * sh / dh);
      if (!line) continue;
      for (int32_t i = 0; i < dw; ++i) {
        const int32_t sx = s.Left + i * sw / dw;
        if (sx < 0 || sx >= b.Width()) continue;
        const uint8_t* p = line + 3 * sx;
        // Byte 0 of the source pixel lands in the low eight bits, which SaveIfAsked writes first
        // as red.
        SetPixel(d.Left + i, d.Top + j, TColor(p[0] | p[1] << 8 | p[2] << 16));
      }
    }
  }

  // For looking at a picture: writes it when SULKA_SAVE_PICTURES names a
  // folder.
  void SaveIfAsked(const std::string& name) const {
    const char* folder = std::getenv("SULKA_SAVE_PICTURES");
    if (!folder) return;
    std::string path = std::string(folder) + "/" + name + ".ppm";
    // The folder must exist already; when the file cannot be opened, nothing is written and no
    // test fails.
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fprintf(f, "P6\n%d %d\n255\n", width_, height_);
      for (TColor c : pixels_) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(c & 0xFF), static_cast<unsigned char>((c >> 8) & 0xFF),
                                      static_cast<unsigned char>((c >> 16) & 0xFF)};
        std::fwrite(rgb, 1, 3, f);
      }
      std::fclose(f);
    }
  }

 private:
  bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  int32_t width_, height_;
  std::vector<TColor> pixels_;
  TColor pen_ = 0, brush_ = kWhite;
  bool penClear_ = false, brushClear_ = false;
  int32_t x_ = 0, y_ = 0;
};

}  // namespace sulka::testing
