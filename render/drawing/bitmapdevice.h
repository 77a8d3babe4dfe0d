#pragma once
// Devices that draw into memory and onto the printer: the bitmap device,
// the image device behind the windows, the band devices that render a
// large page in pieces within a memory budget (the transparent one also
// blends layers drawn with a transparency), and the print device.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "render/drawing/device.h"

namespace sulka {

class TBitmapDevice : public TCanvasDevice {
  SULKA_CLASS(TBitmapDevice, TCanvasDevice)
 public:
  TBitmapDevice() = default;

  TBitmap* GetBitmap() const { return bitmap_; }
  // Frees the present bitmap when owned; the page follows the new one.
  void SetBitmap(TBitmap* bitmap);
  bool GetOwnsBitmap() const { return ownsBitmap_; }
  void SetOwnsBitmap(bool v) { ownsBitmap_ = v; }

 protected:
  void Destroying() override;

 private:
  TBitmap* bitmap_ = nullptr;
  bool ownsBitmap_ = false;
};

// The bitmap behind an image or map window: tells its owners to repaint
// when a drawing ends.
class TImageCanvasDevice : public TBitmapDevice {
  SULKA_CLASS(TImageCanvasDevice, TBitmapDevice)
 public:
  TImageCanvasDevice() = default;
  void EndDrawing() override;
};

// The memory the band devices may take for their pieces: the system
// register's RASTER/MEMORY_TILE setting (20,000,000 bytes by default),
// never more than the memory available and never below 2,000,000 bytes;
// 0 when memory is critically short, which leaves the piece size to what
// the bitmaps can get. The warning goes out from the given element.
int64_t TileMemoryBudget(TElement* from);

// Renders the target's page in horizontal bands of its full width.
class TTileDevice : public TBitmapDevice {
  SULKA_CLASS(TTileDevice, TBitmapDevice)
 public:
  TTileDevice() = default;

  TDevice* GetTarget() const { return target_.get(); }
  bool GetDone() const { return done_; }
  void SetDone(bool v) { done_ = v; }
  int32_t GetTileCount() const { return tileCount_; }
  void SetTileCount(int32_t v) { tileCount_ = v; }
  int32_t GetTileIndex() const { return tileIndex_; }
  void SetTileIndex(int32_t v) { tileIndex_ = v; }
  int32_t GetTileX() const { return tileX_; }
  void SetTileX(int32_t v) { tileX_ = v; }
  int32_t GetTileY() const { return tileY_; }
  void SetTileY(int32_t v) { tileY_ = v; }

  void BeginTransparency(int32_t) override {}
  void EndTransparency() override {}
  void BeginDrawing() override { Clear(); }
  // Copies the piece to the target.
  void EndDrawing() override;
  // Divides the target page into pieces and prepares the first.
  virtual void PrepareTiles(TDevice* target);
  // Shows what is drawn of the piece so far on the target (not a printer).
  virtual void FlushTilePart();
  virtual void NextTile();

 protected:
  // Centres the projection on the target's model point that this page's
  // centre pixel stands for.
  void CentreOnTarget(int32_t targetX, int32_t targetY);
  void PostTileCount();

  ElementRef<TDevice> target_;
  bool done_ = true;
  int32_t tileCount_ = 0;
  int32_t tileIndex_ = 0;
  int32_t tileY_ = 0;
  int32_t tileX_ = 0;
  int32_t bandHeight_ = 0;
};

struct TTileRecord {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t X = 0;
  int32_t Y = 0;
  double CentreX = 0;
  double CentreY = 0;
};

// Renders the target's page in a grid of tiles and blends layers drawn
// with a transparency over what lies beneath.
class TTransparentTileDevice : public TTileDevice {
  SULKA_CLASS(TTransparentTileDevice, TTileDevice)
 public:
  TTransparentTileDevice() = default;

  TBitmap* GetLayerBitmap() const { return layerBitmap_.get(); }
  void SetLayerBitmap(TBitmap* bitmap) { layerBitmap_.reset(bitmap); }
  int32_t GetTileWidth() const { return tileWidth_; }
  void SetTileWidth(int32_t v) { tileWidth_ = v; }
  int32_t GetTileHeight() const { return tileHeight_; }
  void SetTileHeight(int32_t v) { tileHeight_ = v; }
  bool GetTransparencyActive() const { return transparencyActive_; }
  void SetTransparencyActive(bool v) { transparencyActive_ = v; }
  int32_t GetTransparencyPercent() const { return transparencyPercent_; }
  void SetTransparencyPercent(int32_t v) { transparencyPercent_ = v; }
  const std::vector<TTileRecord>& Tiles() const { return tiles_; }

  // Percent is the share of what lies beneath that shows through.
  void BeginTransparency(int32_t percent) override;
  void EndTransparency() override;
  void EndDrawing() override;
  void PrepareTiles(TDevice* target) override;
  void FlushTilePart() override;
  void NextTile() override;

 protected:
  void Destroying() override;

 private:
  std::unique_ptr<TBitmap> layerBitmap_;
  bool transparencyActive_ = false;
  int32_t transparencyPercent_ = 0;
  std::vector<TTileRecord> tiles_;
  int32_t tileWidth_ = 0;
  int32_t tileHeight_ = 0;
};

// Draws on the printer object's canvas.
class TPrintDevice : public TCanvasDevice {
  SULKA_CLASS(TPrintDevice, TCanvasDevice)
 public:
  TPrintDevice() = default;
  // Starts a print job and takes the printer's page; raises EPrinter when
  // the job cannot be started.
  static TPrintDevice* Create();
  // For a job already running, which stays its owner's to end.
  static TPrintDevice* CreateForRunningJob();

  bool RasterizeLines = false;
  bool GetRunningJob() const { return runningJob_; }
  void SetRunningJob(bool v) { runningJob_ = v; }

  void SetCaption(std::string_view text) override;
  void BeginDrawing() override {}
  void EndDrawing() override {}
  void LineToDev(int32_t x, int32_t y) override;
  void MoveToDev(int32_t x, int32_t y) override;
  void StretchDraw(double srcX, double srcY, double x, double y, double width, double height, double srcWidth,
                   double srcHeight, const TBitmap* picture) override;
  void StretchDrawDev(int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX, int32_t srcY,
                      int32_t srcWidth, int32_t srcHeight, const TBitmap* picture) override;
  // A coloured segment as a filled quadrilateral of the pen's width with
  // square ends; black and white ones as plain lines.
  void DrawSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

 protected:
  void DrawLinePiece(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
  void Destroying() override;

 private:
  bool runningJob_ = false;
};


}  // namespace sulka
