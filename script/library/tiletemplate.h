#pragma once
// Turning a print desktop with one map view into a grid of equal tiles: the
// view grows to a whole number of tiles; then either a reference rectangle
// takes the model area the view shows, or the desktop becomes a mosaic of
// tile views "V-column-row" that show that area at the same scale, with
// gaps between them and a margin around.

#include <cstdint>
#include <string>

#include "core/elements/element.h"
#include "core/tools/tool.h"
#include "geometry/rectentity.h"

namespace sulka {

class TTileTemplate : public TTool {
  SULKA_CLASS(TTileTemplate, TTool)
 public:
  TTileTemplate() = default;
  // One tile on the desktop (the desktop's page units).
  double TileX = 0, TileY = 0;
  // Gaps between neighbouring tiles.
  double dX = 0, dy = 0;
  double Margin = 0;
  // False draws the tiles without frames.
  bool Frame = true;
  int32_t FrameColor = 0;  // a colour code
  double FrameWidth = 0;
  // Takes the model area in place of the tiles; not owned.
  TRectEntity* GetReferSpace() const { return referSpace_.get(); }
  void SetReferSpace(TRectEntity* e) { referSpace_ = e; }

  void DoIt() override;

  // The number of tiles that cover a length: whole tiles, one more for a
  // fraction left over (noise below 10^-9 of a tile is no fraction).
  static int64_t TilesFor(double length, double tile);
  // The most tiles one run makes.
  static constexpr int64_t kMaxTiles = 10000;

 private:
  ElementRef<TRectEntity> referSpace_;
};

void RegisterTileTemplateModule();

}  // namespace sulka
