#pragma once
// Bitmaps in plain memory for tests without a window system: three bytes a
// pixel, rows written directly; their canvas draws nothing.

#include <memory>
#include <vector>

#include "geometry/canvas.h"

namespace sulka::testing {

// Band bitmaps in plain memory: the drawing writes their rows directly.
class TNullCanvas final : public TCanvas {
 public:
  void SetPen(TColor, int32_t) override {}
  void SetBrush(TColor, bool) override {}
  void MoveTo(int32_t, int32_t) override {}
  void LineTo(int32_t, int32_t) override {}
  void Rectangle(const TPixelRect&) override {}
  void Polygon(const TPixelPoint*, size_t) override {}
  void TextOut(int32_t, int32_t, std::string_view) override {}
};
class TMemoryBitmap final : public TBitmap {
 public:
  TMemoryBitmap(int32_t w, int32_t h) { SetSize(w, h); }
  int32_t Width() const override { return w_; }
  int32_t Height() const override { return h_; }
  bool SetSize(int32_t w, int32_t h) override {
    w_ = w, h_ = h;
    bytes_.assign(size_t(w) * size_t(h) * 3, 0);
    return true;
  }
  TCanvas& Canvas() override { return canvas_; }
  uint8_t* ScanLine(int32_t row) override {
    return row >= 0 && row < h_ ? &bytes_[size_t(row) * size_t(w_) * 3] : nullptr;
  }

 private:
  int32_t w_ = 0, h_ = 0;
  std::vector<uint8_t> bytes_;
  TNullCanvas canvas_;
};
inline std::unique_ptr<TBitmap> MakeMemoryBitmap(int32_t w, int32_t h) { return std::make_unique<TMemoryBitmap>(w, h); }

}  // namespace sulka::testing
