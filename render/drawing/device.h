#pragma once
// Devices: every picture the program makes is drawn through a TDevice. A
// device owns an output page and a page projection and offers one set of
// drawing operations, in model coordinates (metres, through the device's
// projection, turned about the rotation centre of a rotated view) and in
// device coordinates (page pixels, Y down). The canvas device performs them
// on a TCanvas; bitmap, band, print and forwarding devices build on it.
//
// Shapes are converted to pixels once into a flat buffer, clipped to the
// page's draw rectangle and handed to the canvas in one call. A filled
// shape the rectangle cuts is filled cut and outlined along its own edges
// only, so that a page redrawn in parts shows no lines where the parts meet.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/exceptions.h"
#include "core/elements/element.h"
#include "geometry/canvas.h"
#include "geometry/coordinate.h"
#include "geometry/page.h"
#include "geometry/projection.h"
#include "geometry/rectentity.h"
#include "platform/services.h"

namespace sulka {

// An operation the device does not offer.
class EAbstractDevice : public Exception {
 public:
  using Exception::Exception;
};

struct TDevicePen {
  TColor Color = 0;
  int32_t Width = 1;  // pixels
  TPenStyle Style = TPenStyle::psSolid;
  TPenMode Mode = TPenMode::pmCopy;
};

struct TDeviceBrush {
  TColor Color = 0xFFFFFF;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

class TDevice : public TOwnerEntity {
  SULKA_CLASS(TDevice, TOwnerEntity)
 public:
  // Makes the page and the projection as children.
  TDevice();
  explicit TDevice(RawInit r) : TOwnerEntity(r) {}

  T_Page* GetPage() const { return page_.get(); }
  TPageProjection* GetProjection() const { return projection_.get(); }

  // --- helpers ---
  // Turns a model point about the rotation centre by the projection's angle.
  void RotatePoint(double& x, double& y) const;
  void UnrotatePoint(double& x, double& y) const;
  bool IsRotated() const;
  // The page in metres; 0 without a page or resolution.
  double PhysicalWidth() const;
  double PhysicalHeight() const;
  // A new ring of the vertices turned by the view's rotation; the caller
  // frees it.
  TRectEntity* RotatedRing(TElement* ring) const;

  // --- drawing operations ---
  virtual TDeviceBrush* GetBrush() { return nullptr; }
  virtual TCanvasFont* GetFont() { return nullptr; }
  virtual TDevicePen* GetPen() { return nullptr; }
  virtual TColor GetPixel(double, double) { return 0; }
  virtual TCanvas* GetHandle();
  virtual void SetBrush(const TDeviceBrush&) {}
  virtual void SetFont(const TCanvasFont&) {}
  virtual void SetPen(const TDevicePen&) {}
  // The width in model units; at least one pixel.
  virtual void SetPenWidth(double width);
  virtual void SetPixel(TColor, double, double) {}
  virtual void SetVisible(bool);
  virtual void SetCaption(std::string_view) {}
  virtual TColor GetFontColor() { return 0; }
  virtual void SetFontColor(TColor) {}
  virtual void Clear();
  virtual void BeginTransparency(int32_t) {}
  virtual void EndTransparency() {}
  virtual void FillRect(const TRectRec&) {}
  virtual void FrameRect(const TRectRec&) {}
  virtual void Write(std::string_view);
  virtual void WriteLn(std::string_view);
  // Degrees, counter-clockwise.
  virtual void SetFontAngle(double) {}
  virtual void LineTo(double, double) {}
  virtual void MoveTo(double, double) {}
  virtual void LineToDev(int32_t, int32_t) {}
  virtual void MoveToDev(int32_t, int32_t) {}
  // The ellipse filling the pixel rectangle (right and bottom outside).
  virtual void EllipseDev(const TPixelRect&) {}
  // The area's outer ring and holes, turned and clipped, in one buffer with
  // a point count per ring (outer ring first). Empty when nothing shows.
  virtual void BuildPolyPolygon(TElement*, std::vector<TPixelPoint>& points, std::vector<int32_t>& counts);
  virtual void Polyline(TElement*) {}
  virtual void Polygon(TElement*) {}
  virtual void PolyPolygon(TElement*) {}
  virtual void Rectangle(double, double, double, double) {}
  virtual void TextOut(std::string_view, double, double) {}
  virtual void TextOutDev(int32_t, int32_t, std::string_view) {}
  virtual int32_t TextHeightDev(std::string_view) { return 0; }
  virtual int32_t TextWidthDev(std::string_view) { return 0; }
  virtual double TextHeight(std::string_view) { return 0; }
  virtual double TextWidth(std::string_view) { return 0; }
  virtual void Draw(const TBitmap*, double, double) {}
  // The source arguments pick a part of the picture where the device can.
  virtual void StretchDraw(double, double, double, double, double, double, double, double, const TBitmap*) {}
  virtual void DrawDev(int32_t, int32_t, const TBitmap*) {}
  virtual void StretchDrawDev(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                              const TBitmap*) {}
  virtual void BeginDrawing();
  virtual void EndDrawing() {}
  virtual void SpareHook();
  virtual void UpdatePage(int32_t);

 protected:
  void Destroying() override;
  ElementRef<T_Page> page_;
  ElementRef<TPageProjection> projection_;
};

class TCanvasDevice : public TDevice {
  SULKA_CLASS(TCanvasDevice, TDevice)
 public:
  TCanvasDevice() = default;

  bool GetSuppressPageUpdate() const { return suppressPageUpdate_; }
  void SetSuppressPageUpdate(bool v) { suppressPageUpdate_ = v; }
  TCanvas* GetCanvas() const { return canvas_; }
  // Not owned. A canvas re-reads the page unless page updates are
  // suppressed; pen, brush and font go over to it.
  virtual void SetCanvas(TCanvas* canvas);

  int32_t LastX = 0;
  int32_t LastY = 0;

  // The ring's vertices in pixels, each coordinate held within +-32000,
  // consecutive duplicates dropped; not turned, not clipped.
  void DevicePoints(TElement* ring, std::vector<TPixelPoint>& points) const;

  TDeviceBrush* GetBrush() override { return &brush_; }
  TCanvasFont* GetFont() override { return canvas_ ? &canvas_->Font : nullptr; }
  TDevicePen* GetPen() override { return &pen_; }
  TColor GetPixel(double x, double y) override;
  TCanvas* GetHandle() override { return canvas_; }
  void SetBrush(const TDeviceBrush& brush) override;
  void SetFont(const TCanvasFont& font) override;
  void SetPen(const TDevicePen& pen) override;
  void SetPixel(TColor color, double x, double y) override;
  void SetVisible(bool) override {}
  TColor GetFontColor() override { return canvas_ ? canvas_->Font.Color : 0; }
  void SetFontColor(TColor color) override;
  void Clear() override;
  void FillRect(const TRectRec& rect) override;
  void FrameRect(const TRectRec& rect) override;
  void SetFontAngle(double degrees) override;
  void LineTo(double x, double y) override;
  void MoveTo(double x, double y) override;
  void LineToDev(int32_t x, int32_t y) override;
  void MoveToDev(int32_t x, int32_t y) override;
  void EllipseDev(const TPixelRect& rect) override;
  void BuildPolyPolygon(TElement* area, std::vector<TPixelPoint>& points, std::vector<int32_t>& counts) override;
  void Polyline(TElement* e) override;
  void Polygon(TElement* e) override;
  void PolyPolygon(TElement* area) override;
  void Rectangle(double x1, double y1, double x2, double y2) override;
  void TextOut(std::string_view text, double x, double y) override;
  void TextOutDev(int32_t x, int32_t y, std::string_view text) override;
  int32_t TextHeightDev(std::string_view text) override;
  int32_t TextWidthDev(std::string_view text) override;
  double TextHeight(std::string_view text) override;
  double TextWidth(std::string_view text) override;
  void Draw(const TBitmap* picture, double x, double y) override;
  void StretchDraw(double srcX, double srcY, double x, double y, double width, double height, double srcWidth,
                   double srcHeight, const TBitmap* picture) override;
  void DrawDev(int32_t x, int32_t y, const TBitmap* picture) override;
  void StretchDrawDev(int32_t x, int32_t y, int32_t width, int32_t height, int32_t srcX, int32_t srcY,
                      int32_t srcWidth, int32_t srcHeight, const TBitmap* picture) override;
  void BeginDrawing() override { Clear(); }
  void UpdatePage(int32_t) override;

 protected:
  // The pixel of a model point, turned with the view.
  TPixelPoint ToPixel(double x, double y) const;
  // The ring's vertices in pixels, turned with the view, consecutive
  // duplicates dropped.
  void RingPixels(TElement* ring, std::vector<TPixelPoint>& points) const;
  // What shapes are cut to: the draw rectangle while the page limits
  // drawing to it, else the page with a wide margin.
  TPixelRect ClipRectangle() const;
  // The area's rings in pixels, turned with the view, not cut: the outer
  // ring first, then its holes.
  void AreaRings(TElement* area, std::vector<std::vector<TPixelPoint>>& rings) const;
  // Fills and outlines one ring in pixels, cut to the clip rectangle.
  void FillRing(const std::vector<TPixelPoint>& ring);
  // Draws a piece of a line; the print device widens coloured ones.
  virtual void DrawLinePiece(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

  TCanvas* canvas_ = nullptr;

 private:
  bool suppressPageUpdate_ = false;
  TDevicePen pen_;
  TDeviceBrush brush_;
};

// Converts a ring to pixels and clips it to the page as a closed ring.
class TBorderBuffer : public TRectangle {
  SULKA_CLASS(TBorderBuffer, TRectangle)
 public:
  TBorderBuffer() = default;

  void SetProjection(TPageProjection* projection) { projection_ = projection; }
  // Turns the vertices with the device's view while filling; nil: unturned.
  void SetRotatingDevice(const TDevice* device) { device_ = device; }
  void SetRectEntity(TElement* ring);
  int32_t GetBufferSize() const { return static_cast<int32_t>(8 * points_.size()); }
  void SetBufferSize(int32_t) {}
  int32_t GetPointNo() const { return static_cast<int32_t>(points_.size()); }
  void SetPointNo(int32_t n);
  int32_t GetMinPointNo() const { return minPointNo_; }
  void SetMinPointNo(int32_t n) { minPointNo_ = n; }
  void SetClipRect(const TPixelRect& rect) { clip_ = rect; }
  const TPixelRect& GetClipRect() const { return clip_; }

  // Clips the points to the clip rectangle unless all of them lie in it.
  void Clip();
  std::vector<TPixelPoint>& Points() { return points_; }

 private:
  TPageProjection* projection_ = nullptr;
  const TDevice* device_ = nullptr;
  int32_t minPointNo_ = 0;
  TPixelRect clip_;
  std::vector<TPixelPoint> points_;
};

// Clips a closed ring against an axis-parallel pixel rectangle, side by
// side; sides no vertex lies beyond are skipped.
class TOrezavacPloch {
 public:
  TOrezavacPloch(const TPixelRect& clip, std::vector<TPixelPoint> points);
  void Execute();
  // The clipped ring; empty after an error.
  std::vector<TPixelPoint> GetResult() const;
  bool Error() const { return error_; }

 private:
  int32_t xMin_, yMin_, xMax_, yMax_;
  bool left_ = false, upper_ = false, right_ = false, lower_ = false;
  bool error_ = false;
  std::vector<TPixelPoint> current_;
};

// Clips an open line to the rectangle: the pieces that show, each open.
void ClipPolylineToRect(const TPixelRect& clip, const std::vector<TPixelPoint>& points,
                        std::vector<std::vector<TPixelPoint>>& pieces);
// The part of a segment inside the rectangle (right and bottom edges
// included); false when none.
bool ClipSegmentToRect(const TPixelRect& clip, double& x1, double& y1, double& x2, double& y2);

// Forwards every operation to another device; without one it does nothing.
class TDevice_Device : public TDevice {
  SULKA_CLASS(TDevice_Device, TDevice)
 public:
  TDevice_Device() = default;

  TDevice* GetDevice() const { return device_.get(); }
  // Not owned, not a child. Page and projection become the wrapped device's.
  void SetDevice(TDevice* device);

  TDeviceBrush* GetBrush() override;
  TCanvasFont* GetFont() override;
  TDevicePen* GetPen() override;
  TColor GetPixel(double x, double y) override;
  TCanvas* GetHandle() override;
  void SetBrush(const TDeviceBrush& b) override;
  void SetFont(const TCanvasFont& f) override;
  void SetPen(const TDevicePen& p) override;
  void SetPixel(TColor c, double x, double y) override;
  void SetVisible(bool v) override;
  void SetCaption(std::string_view t) override;
  TColor GetFontColor() override;
  void SetFontColor(TColor c) override;
  void Clear() override;
  void BeginTransparency(int32_t) override {}
  void EndTransparency() override {}
  void FillRect(const TRectRec& r) override;
  void FrameRect(const TRectRec& r) override;
  void Write(std::string_view t) override;
  void WriteLn(std::string_view t) override;
  void SetFontAngle(double a) override;
  void LineTo(double x, double y) override;
  void MoveTo(double x, double y) override;
  void LineToDev(int32_t x, int32_t y) override;
  void MoveToDev(int32_t x, int32_t y) override;
  void EllipseDev(const TPixelRect& r) override;
  void BuildPolyPolygon(TElement* a, std::vector<TPixelPoint>& p, std::vector<int32_t>& c) override;
  void Polyline(TElement* e) override;
  void Polygon(TElement* e) override;
  void PolyPolygon(TElement* e) override;
  void Rectangle(double x1, double y1, double x2, double y2) override;
  void TextOut(std::string_view t, double x, double y) override;
  void TextOutDev(int32_t x, int32_t y, std::string_view t) override;
  int32_t TextHeightDev(std::string_view t) override;
  int32_t TextWidthDev(std::string_view t) override;
  double TextHeight(std::string_view t) override;
  double TextWidth(std::string_view t) override;
  void Draw(const TBitmap* g, double x, double y) override;
  void StretchDraw(double sx, double sy, double x, double y, double w, double h, double sw, double sh,
                   const TBitmap* g) override;
  void DrawDev(int32_t x, int32_t y, const TBitmap* g) override;
  void StretchDrawDev(int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy, int32_t sw, int32_t sh,
                      const TBitmap* g) override;
  void BeginDrawing() override;
  void EndDrawing() override;
  void SpareHook() override;
  void UpdatePage(int32_t n) override;

 private:
  ElementRef<TDevice> device_;
};

// The machine's memory figures, taken when made and by Refresh. Byte
// counts above the 32-bit range read as its top.
class TMemoryElement : public TOwnerElement {
  SULKA_CLASS(TMemoryElement, TOwnerElement)
 public:
  TMemoryElement();
  explicit TMemoryElement(RawInit r) : TOwnerElement(r) {}
  void Refresh();

  uint32_t GetAlocatedMemory() const { return alocated_; }
  uint32_t GetAvailMemory() const { return availVirtual_; }
  uint32_t GetMemoryLoad() const { return load_; }
  uint32_t GetTotalPhys() const { return totalPhys_; }
  uint32_t GetAvailPhys() const { return availPhys_; }
  uint32_t GetTotalPageFile() const { return totalPageFile_; }
  uint32_t GetAvailPageFile() const { return availPageFile_; }
  uint32_t GetTotalVirtual() const { return totalVirtual_; }
  uint32_t GetAvailVirtual() const { return availVirtual_; }

 private:
  uint32_t alocated_ = 0, load_ = 0, totalPhys_ = 0, availPhys_ = 0, totalPageFile_ = 0, availPageFile_ = 0,
           totalVirtual_ = 0, availVirtual_ = 0;
};

// The memory figures as the operating system gives them, in bytes; tests
// replace the source.
struct TMemoryStatus {
  uint64_t TotalPhys = 0, AvailPhys = 0, TotalPageFile = 0, AvailPageFile = 0, TotalVirtual = 0,
           AvailVirtual = 0;
};
using MemoryStatusSource = TMemoryStatus (*)();
// Nil: the system's figures.
struct MemoryStatusService {
  using Value = MemoryStatusSource;
  static constexpr std::string_view kName = "MemoryStatus";
};

void RegisterDeviceModule();

}  // namespace sulka
