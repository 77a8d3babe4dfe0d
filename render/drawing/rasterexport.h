#pragma once
// The raster export: a map interpret draws into a georeferenced raster file
// in tiles. The raster device takes the tiles the universal interpret's
// tile mode hands it and keeps their rows in a work file of its own; at the
// end it copies the rows into the target GeoTIFF (exchange/raster/
// geotiffwriter.h). Memory stays at one tile and a row, whatever the size of
// the raster.
//
// The published names follow the raster server's axes: its X runs down the
// model's Y axis, so RAS_X1 is -MaxY, RAS_dX the model height and
// RAS_PixelSizeX sets the raster's height.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/tools/tool.h"
#include "geometry/coordinate.h"
#include "render/drawing/device.h"

namespace sulka {

class TBitmapDevice;
class TUniversalInterpret;

// The largest raster side the export writes, in pixels.
constexpr int32_t kMaxRasterExportSide = 200'000;

class IWorkProgress;

// The free bytes of the file system holding a folder; false when they
// cannot be told. The export asks it before it writes; tests put in a
// figure of their own (SetRasterFreeSpace answers the one it replaces).
using RasterFreeSpace = bool (*)(const std::string& folder, uint64_t& bytes);
RasterFreeSpace SetRasterFreeSpace(RasterFreeSpace f);

// A byte count as the planner reads it ("20,3 GB", "512 kB").
std::string BytesText(uint64_t bytes);

class TMavRaster_Device : public TDevice {
  SULKA_CLASS(TMavRaster_Device, TDevice)
 public:
  TMavRaster_Device();
  explicit TMavRaster_Device(RawInit r);
  ~TMavRaster_Device() override;

  // The work file of the last drawing while it exists, else empty.
  std::string GetWork_FileName() const;
  std::string RAS_FileName;
  int32_t RAS_Width = 0, RAS_Height = 0;
  double RAS_X1 = 0, RAS_Y1 = 0, RAS_dX = 0, RAS_dY = 0;
  double GetRAS_PixelSizeX() const { return pixelSizeX_; }
  // Sets RAS_Height to the whole pixels of that size RAS_dX needs (a part
  // of a pixel makes one more).
  void SetRAS_PixelSizeX(double size);
  double GetRAS_PixelSizeY() const { return pixelSizeY_; }
  // Sets RAS_Width likewise from RAS_dY.
  void SetRAS_PixelSizeY(double size);
  // 0: one bit a pixel, a set bit white; else three bytes a pixel.
  int32_t RAS_TYP = 0;
  int32_t RAS_Compress = 0;
  uint8_t MaxBlack = 0;
  bool MaxBlackForAll = false;

  bool OneBit() const { return RAS_TYP == 0; }
  size_t RowBytes() const;
  // Whether a pixel (red, green, blue) turns black in a one-bit raster.
  bool IsBlack(uint8_t r, uint8_t g, uint8_t b) const;

  // The model rectangle drawn and the projection of the window the export
  // starts from (centre, scale, symbol scale).
  void SetModelRect(const TRectRec& rect) { modelRect_ = rect; }
  const TRectRec& GetModelRect() const { return modelRect_; }
  void SetStartProjection(const TProjection* projection);
  // Told each row of the final copy (0 … RAS_Height).
  void SetProgressTool(TTool* tool) { progress_ = tool; }

  // Refuses (Exception, Czech) what cannot be written before anything is:
  // sizes, pixel counts, the compression, the free disk.
  void CheckRaster() const;
  // The disk the export takes at most: the work file and the new target
  // beside the old one until it is whole, uncompressed at worst.
  uint64_t NeededBytes() const;
  // The free bytes where the raster goes; false when they cannot be told.
  bool FreeBytes(uint64_t& bytes) const;
  // Told how far the drawing and the copy got, and asked between rows
  // whether the user stopped the export.
  void SetWorkProgress(IWorkProgress* progress) { workProgress_ = progress; }
  // Whether the user stopped the export.
  bool Stopped() const { return stopped_; }
  // A failure while the tiles arrive, empty while none.
  const std::string& Failure() const { return failure_; }
  // Whether every row got every pixel from the tiles.
  bool Complete() const;

  TCanvas* GetHandle() override { return nullptr; }
  void SetVisible(bool) override {}
  void Clear() override {}
  void Write(std::string_view) override {}
  void WriteLn(std::string_view) override {}
  // The bitmap's rows (three bytes a pixel, red, green, blue) at pixel
  // column x from row y on. A failing write raises and is kept in Failure.
  void DrawDev(int32_t x, int32_t y, const TBitmap* picture) override;
  // Makes the work file; raises Exception when it cannot.
  void BeginDrawing() override;
  // Copies the work file into the target; raises Exception with the reason
  // when a row cannot be read or written; the work file goes in every case.
  void EndDrawing() override;
  void SpareHook() override {}
  void UpdatePage(int32_t) override;

 protected:
  void Destroying() override;

 private:
  struct WorkFile;
  void Fail(const std::string& reason);
  // The model rectangle given, else the one the published values name.
  TRectRec DrawnRect() const;
  void ReleaseWork();
  // Tells the progress (when its share changed) and raises when the user
  // stopped; false when the device was freed meanwhile.
  bool Look(int64_t done, const char* what);

  double pixelSizeX_ = 0, pixelSizeY_ = 0;
  TRectRec modelRect_;
  double startScale_ = 0, startVirtualScale_ = 0;
  ElementRef<TTool> progress_;
  std::unique_ptr<WorkFile> work_;
  std::vector<uint8_t> row_;
  // Per row, how far from the left the tiles have covered it.
  std::vector<int32_t> covered_;
  std::string failure_;
  IWorkProgress* workProgress_ = nullptr;
  bool stopped_ = false;
  int64_t drawnPixels_ = 0;
  int32_t shown_ = -1;
};

class TRasTest : public TTool {
  SULKA_CLASS(TRasTest, TTool)
 public:
  TRasTest() = default;

  std::string FileName;
  TUniversalInterpret* GetInterpret() const;
  void SetInterpret(TUniversalInterpret* interpret);
  TBitmapDevice* GetDevice() const;
  void SetDevice(TBitmapDevice* device);
  bool Align = false;
  int32_t Rows = 0;
  double PixelSizeH = 0, PixelSizeV = 0;
  bool ByModel = false;
  bool GetByDevice() const { return !ByModel; }
  void SetByDevice(bool v) { ByModel = !v; }
  double MaxSize = 0;
  bool UseMaxSize = false;
  int32_t Rastyp = 0;
  int32_t Compress = 0;
  uint8_t MaxBlack = 0;
  bool MaxBlackForAll = false;

  // Draws the interpret's map into FileName, once the planner agreed to
  // the raster's size and the disk it takes. A failure is reported as
  // "Err BMP: " and the reason, and leaves no target behind (an old file of
  // that name stays as it was), as does the planner's "Storno" meanwhile.
  // Answers whether the raster was written.
  bool Export();
  // Why the last export wrote nothing.
  enum Outcome : int32_t { kWritten = 0, kFailed = 1, kDeclined = 2, kStopped = 3 };
  Outcome LastOutcome() const { return outcome_; }
  // Error tells a script the outcome: 1 failed (the reason went to the
  // user already), 2 the planner did not want a raster of that size, 3 the
  // planner stopped it.
  void DoIt() override { Error = Export() ? kWritten : outcome_; }

 private:
  ElementRef<TUniversalInterpret> interpret_;
  ElementRef<TBitmapDevice> device_;
  Outcome outcome_ = kWritten;
};

void RegisterRasterExportModule();

}  // namespace sulka
