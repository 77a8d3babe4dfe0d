#pragma once
// Draws raster images (TRaster) from the raster store, band by band within
// a memory budget. Colour rasters are copied as pictures; two-colour ones
// are drawn as runs of one colour, so what lies beneath stays visible.

#include <cstdint>
#include <memory>

#include "exchange/raster/rasterstore.h"
#include "geometry/coordinate.h"
#include "render/drawing/interpret.h"

namespace sulka {

class TRaster;

class TRasterInterpret : public TInterpret {
  SULKA_CLASS(TRasterInterpret, TInterpret)
 public:
  TRasterInterpret() = default;

  // The default budget of one band bitmap, in bytes; the system register's
  // "RASTER" list names others ("MEMORY_BW", "MEMORY_C").
  static constexpr int64_t kDefaultBudget = 8000000;
  static constexpr int64_t kLeastBudget = 2000000;

  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override { return IsItsClass(e); }
  bool QGoInside(TElement*) override { return false; }
  void Start(TDevice* device) override;
  void Process(TElement* e) override;

  void DrawRaster(TRaster* raster);

  // The rows of the bands the last drawing used, for tests.
  int32_t LastBandCount() const { return lastBands_; }
  int32_t LastBandHeight() const { return lastBandHeight_; }

 private:
  int64_t Budget(bool mono);
  std::unique_ptr<TRasterStore> store_ = std::make_unique<TRasterStore>();
  std::unique_ptr<TRasterView> view_ = std::make_unique<TRasterView>();
  TRectRec visible_;
  int32_t lastBands_ = 0;
  int32_t lastBandHeight_ = 0;
};

// How many bands of how many rows a raster H rows high needs when one row
// takes rowBytes and a band may take budget bytes (0: no limit).
void PlanRasterBands(int64_t rowBytes, int32_t height, int64_t budget, int32_t& bands, int32_t& bandHeight);

void RegisterRasterInterpretModule();

}  // namespace sulka
