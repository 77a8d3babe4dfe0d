#pragma once
// The viewer tools a map window's tool bars carry: the zoom tool zooms to a
// rectangle dragged with the left button, centres the view on a click and
// halves or doubles the scale by F5 and F6; the pan tool moves the view by
// dragging the picture itself. Both work on the device the window hands
// them and tell their owners of every change of the view (36, then 56 with
// the projection), so the window redraws and its monitors follow. Used as
// flash tools on top of another tool, they hand control back to it when
// their gesture is over.
//
// The test control tool builds a small coordinate bar without behaviour.

#include <cstdint>
#include <memory>
#include <string>

#include "ui/formtool.h"

namespace sulka {

class TBitmap;
struct TBitmapDeleter {
  void operator()(TBitmap* b) const;
};

class TStandardViewer : public TInterfaceTool {
  SULKA_CLASS(TStandardViewer, TInterfaceTool)
 public:
  TStandardViewer() = default;
  explicit TStandardViewer(RawInit r) : TInterfaceTool(r) {}

  // The rubber band's colour (dark green) and width in pixels.
  static constexpr int32_t kBandColor = 0x008000;
  static constexpr int32_t kBandWidth = 3;

  void RegisterCursors() override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void OnKeyDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseDown(TFenraMessage*& msg, bool& handled) override;
  void OnStartDrag(TFenraMessage*& msg, bool& handled) override;
  void OnDragOver(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void OnEndDrag(TFenraMessage*& msg, bool& handled) override;

  // The rubber band in device pixels: the pressed corner, then the moving one.
  int32_t BandLeft() const { return band_[0]; }
  int32_t BandTop() const { return band_[1]; }
  int32_t BandRight() const { return band_[2]; }
  int32_t BandBottom() const { return band_[3]; }

 private:
  // Draws the band with the exclusive-or pen: a second drawing erases it.
  void DrawBand();
  // Erases the band when it is on the picture and gives the device its
  // copying pen back.
  void EndBand();

  int32_t band_[4] = {0, 0, 0, 0};
  // Whether the band is on the picture now.
  bool shown_ = false;
};

class TShiftImage : public TInterfaceTool {
  SULKA_CLASS(TShiftImage, TInterfaceTool)
 public:
  TShiftImage() = default;
  explicit TShiftImage(RawInit r) : TInterfaceTool(r) {}

  void RegisterCursors() override;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void OnStartDrag(TFenraMessage*& msg, bool& handled) override;
  void OnDragOver(TFenraMessage*& msg, bool& handled) override;
  void OnDragDrop(TFenraMessage*& msg, bool& handled) override;
  void OnEndDrag(TFenraMessage*& msg, bool& handled) override;

  // The picture taken at the drag's start; nil outside a drag.
  const TBitmap* Snapshot() const { return snapshot_.get(); }

 protected:
  void Destroying() override;

 private:
  std::unique_ptr<TBitmap, TBitmapDeleter> snapshot_;
  // The first move of a drag only takes the start point.
  bool firstMove_ = false;
  // Whether this drag's start point was taken.
  bool started_ = false;
  int32_t startX_ = 0;
  int32_t startY_ = 0;
};

class TTestControlTool : public TControlTool {
  SULKA_CLASS(TTestControlTool, TControlTool)
 public:
  TTestControlTool() = default;

  void CreateControl() override;

  // --- published ---
  std::string GetText() const { return {}; }
  void SetText(const std::string&) {}
};

void RegisterViewerToolsModule();

}  // namespace sulka
