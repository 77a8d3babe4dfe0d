#pragma once
// The raster manipulator: the rasters of one raster layer on the map. Files
// dropped on the map window become rasters of the layer; a click opens the
// raster dialog on the topmost raster under it ("Další rastr ->" walks down
// to the ones beneath), another button on all rasters of the layer; the
// dialog changes colours, deletes one raster or all, loads every raster of
// a folder, or starts a move by two points: the first point clicked is
// brought onto the second, and a third click confirms. A moved raster
// shows a shifted copy of its file written beside it (rastershift.h); a
// move that fails leaves it showing its old file.

#include <cstdint>
#include <string>
#include <vector>

#include "editing/editors/grapheditor.h"

namespace sulka {

class TDevice;
class TEntity;
class TRaster;
struct TRectRec;

class TRasterManipulator : public TGraphicEditor {
  SULKA_CLASS(TRasterManipulator, TGraphicEditor)
 public:
  TRasterManipulator() = default;
  explicit TRasterManipulator(RawInit r) : TGraphicEditor(r) {}

  void RegisterCursors() override;
  void Activate() override;
  void Deactivate() override;
  void DrawEdited() override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void OnMouseDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;

  // --- published ---
  // A script line naming the raster layer, run each time the layer is needed.
  std::string RasterLayerName;
  std::string Directory;
  TDevice* GetAuxDevice() const { return GetDevice(); }
  void SetAuxDevice(TDevice* device) { SetDevice(device); }
  // True loads the rasters of Directory.
  void SetRastersForDevice(bool load);
  void SetRastersForDeviceDirectory(const std::string& folder);

  // --- what the clicks and drops do (tests and the handlers) ---
  // The layer RasterLayerName names; nil when none.
  TEntity* RasterLayer();
  // One dropped file name; an empty one ends the list.
  void DropFile(const std::string& name);
  // A release of the button at the model point.
  void Release(uint8_t button, double x, double y);
  // Replaces the layer's rasters by those of Directory.
  void LoadDirectory();
  // Moves the raster so that (x1, y1) lands on (x2, y2); false when it
  // did not move (the user was told why).
  bool MoveRaster(TRaster* raster, double x1, double y1, double x2, double y2);
  // The placing step: 0 none, 1 first point, 2 second point, 3 confirm.
  int32_t Step() const { return step_; }
  int32_t DroppedCount() const { return dropped_; }

 private:
  void Pick(uint8_t button, double x, double y);
  void Place(uint8_t button, double x, double y);
  void AfterDialog(int32_t result, TRaster* raster);
  void DeleteRasters(bool all, TRaster* raster);
  void RedrawBox(const TRectRec& box);
  void DrawPlacing();
  bool ModelPoint(const TFenraMessage* msg, double& x, double& y) const;

  int32_t step_ = 0;
  double x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  int32_t dropped_ = 0;
};

void RegisterRasterManipulatorModule();

}  // namespace sulka
