#pragma once
// A raster moved by hand is not changed in place: a copy of its file is
// written beside it, placed by its own world file, and the raster then
// shows the copy. The copy keeps the source's format and extension (the
// store writes none of the maker's formats), its image bytes are copied as
// they are, streamed, and its GeoTIFF placement tags, when the source has
// them, are rewritten to agree with the new world file, so that a reader
// that prefers the tags puts the copy where we do.
//
// Successive moves of one raster alternate between two names, so that the
// file the raster shows is never the one being written.

#include <string>
#include <vector>

#include "exchange/raster/rasterstore.h"

namespace sulka {

// The copy's file: the source's folder, its name with the prefix toggled
// ("shcit1_" becomes "shcit_", "shcit_" becomes "shcit1_", any other name
// gets "shcit_" in front), the extension kept.
std::string ShiftedRasterName(const std::string& path);

// The world file of a placement: pixel size and the centre of the upper
// left pixel, unturned.
WorldFile WorldFileOf(const RasterInfo& placement);
// Six lines, each number in its shortest exact form.
std::string WorldFileText(const WorldFile& world);

// The placement tags of a GeoTIFF file as they stand (all empty for a file
// without them or no TIFF at all).
struct GeoTiffTags {
  std::vector<double> Tiepoints;       // ModelTiepoint: I, J, K, X, Y, Z per point
  std::vector<double> PixelScale;      // ModelPixelScale: X, Y, Z
  std::vector<double> Transformation;  // ModelTransformation: 4 x 4, rows
  // GTRasterTypeGeoKey says the tie point is a pixel's centre.
  bool PixelIsPoint = false;
  bool Any() const { return !Tiepoints.empty() || !Transformation.empty(); }
};
bool ReadGeoTiffTags(const std::string& path, GeoTiffTags& tags);
// The TIFF's placement tags, changed in place, take the world file's
// placement; a TIFF without them gets a tie point and a pixel scale.
bool WriteGeoTiffPlacement(const std::string& path, const WorldFile& world, std::string& error);

// Writes the shifted copy of the raster file `source`, whose present
// placement is `placement` (as the store read it), to `target`, moved by
// (dx, dy) model units. Written whole: temporary files beside the target,
// renamed over it only when complete, so a failure leaves whatever was
// there. Refuses to write over the source. False with the reason in Czech.
bool WriteShiftedRaster(const std::string& source, const RasterInfo& placement, const std::string& target, double dx,
                        double dy, std::string& error);

}  // namespace sulka
