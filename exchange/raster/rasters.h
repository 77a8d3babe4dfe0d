#pragma once
// Raster references: elements that name an image file and know where the
// image lies in the model. A raster reads its header (size, type, world
// file) when it is activated; its pixels are read only by the drawing
// (exchange/raster/rasterstore.h).

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/raster/rasterstore.h"
#include "geometry/rectentity.h"

namespace sulka {

// Whether raster layers are built and drawn: a process-wide switch, on at
// start. The standard interpret script, the model builder and the desktop
// drawing read it.
bool RastersOn();
void SetRastersOn(bool on);

// A plain reference to an image file; its box is the image's place.
class TGraphicFileElement : public TRectEntity {
  SULKA_CLASS(TGraphicFileElement, TRectEntity)
 public:
  TGraphicFileElement() = default;

  virtual std::string GetFileName() const { return fileName_; }
  virtual void SetFileName(const std::string& name) { fileName_ = name; }
  // The folder part of the file name with its trailing separator.
  virtual std::string GetPath() const;
  // Keeps the file's name in the new folder.
  virtual void SetPath(const std::string& folder);

 protected:
  std::string fileName_;
};

// Marks a bitmap file for its drawing.
class TBMPFileElement : public TGraphicFileElement {
  SULKA_CLASS(TBMPFileElement, TGraphicFileElement)
 public:
  TBMPFileElement() = default;
};

class TRaster : public TGraphicFileElement {
  SULKA_CLASS(TRaster, TGraphicFileElement)
 public:
  static constexpr int32_t kNoServer = 1, kNoFile = 2, kOpenFailed = 3;

  TRaster() = default;

  // A changed name of an open raster opens the new file.
  void SetFileName(const std::string& name) override;

  bool GetActive() const { return active_; }
  // True opens the raster while rasters are on and places it in the model
  // (Error tells a failure); false cools it down (WarmUp false).
  void SetActive(bool on);

  // True: the raster's header is read and its decoder ready. False: the
  // raster is closed and whatever the raster store keeps of it released.
  bool GetWarmUp() const { return warm_; }
  void SetWarmUp(bool on);

  int32_t Color = 0;
  bool Invert = false;
  int32_t Error = 0;
  // "RASLIB error", "File not exists", "File open error" with the reason.
  std::string GetErrorText() const;

  // A number kept for the raster while it is open: 0 while closed, and
  // writing it then does nothing.
  int32_t GetRCS() const { return active_ ? rcs_ : 0; }
  void SetRCS(int32_t value);

  // What the open raster reports; 0 or false while closed.
  int32_t GetFileSize() const { return active_ ? int32_t(std::min<int64_t>(info_.FileSize, INT32_MAX)) : 0; }
  // The raster dialog's numbering (the table in rasters.cpp).
  int16_t GetRasTyp() const;
  int16_t GetCompres() const;
  bool GetTiled() const { return active_ && info_.Tiled; }
  int32_t GetPixelWidth() const { return active_ ? info_.Width : 0; }
  int32_t GetPixelHeight() const { return active_ ? info_.Height : 0; }
  // Model units per pixel of a georeferenced raster, 1 for others.
  double GetHorizRes() const { return active_ ? info_.PixelSizeX : 0; }
  double GetVertRes() const { return active_ ? info_.PixelSizeY : 0; }
  // The raster's own coordinates are model coordinates (a world file).
  bool GetGeoRaster() const { return active_ && info_.Georeferenced; }
  const RasterInfo& Info() const { return info_; }

  int32_t GetHorizDPI() const { return horizDPI_; }
  // On an open raster without a world file: its width at that resolution,
  // in metres (0: its pixel width).
  void SetHorizDPI(int32_t dpi);
  int32_t GetVertDPI() const { return vertDPI_; }
  void SetVertDPI(int32_t dpi);

 protected:
  void Destroying() override;

 private:
  bool active_ = false;
  bool warm_ = false;
  int32_t rcs_ = 0;
  int32_t horizDPI_ = 0, vertDPI_ = 0;
  RasterInfo info_;
  std::string reason_;
  std::string noticed_;  // the file whose notice was told
};

// A named folder of rasters with its display settings, kept for scripts.
class TRasterCollection : public TRectEntity {
  SULKA_CLASS(TRasterCollection, TRectEntity)
 public:
  TRasterCollection() = default;

  std::string GetDirectory() const { return directory_; }
  // Kept with a trailing separator.
  void SetDirectory(const std::string& folder);
  // A file extension without its dot.
  std::string Filter;
  // Directory + "*." + Filter.
  std::string GetDirectoryAndFilter() const { return directory_ + "*." + Filter; }
  // The folder for Directory; the text after the first "." of the name,
  // upper case, for Filter ("*" without a dot).
  void SetDirectoryAndFilter(const std::string& text);
  int32_t Color = 0;
  double MaxScale = 0;
  bool Visible = false;
  std::string Comment;
  bool Invert = false;

 private:
  std::string directory_;
};

class TRasterRepository : public TOwnerEntity {
  SULKA_CLASS(TRasterRepository, TOwnerEntity)
 public:
  TRasterRepository() = default;
  std::string Comment;
  TRasterCollection* GetActualCollection() const { return actual_.get(); }
  void SetActualCollection(TRasterCollection* c) { actual_ = c; }
  // The child collection whose DirectoryAndFilter is the text, case
  // ignored (the current one first); nil when none.
  void SetFindDirectoryAndFilter(const std::string& text);

 private:
  ElementRef<TRasterCollection> actual_;
};

// A new active raster of the file; nil when the file does not exist.
TRaster* OpenRasterFile(const std::string& path);

void RegisterRasterClasses();

}  // namespace sulka
