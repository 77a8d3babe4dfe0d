#pragma once
// A device that turns drawing into geometry: every pen stroke drawn on it
// in model coordinates becomes a line in its container instead of pixels.
// Tools that need texts, point symbols or styled lines as plain lines let
// an interpret draw onto it and take the lines from the container. All
// other drawing goes on to the wrapped device (filled shapes, pictures and
// window-font texts are therefore not captured).

#include "render/drawing/device.h"

namespace sulka {

class TPolyLineElement;

class TPolyLine_Device : public TDevice_Device {
  SULKA_CLASS(TPolyLine_Device, TDevice_Device)
 public:
  TPolyLine_Device() = default;

  // The container the strokes go to, held as a child: another container
  // (or nil) frees the one held before. Without one nothing is captured.
  TEntity* GetLines() const { return lines_.get(); }
  void SetLines(TEntity* lines);

  // The pen moves and the start and end of a drawing run are this device's
  // own; none of them reaches the wrapped device.
  void BeginDrawing() override;
  // Starts a new line at the point; the line drawn before is finished.
  void MoveTo(double x, double y) override;
  // Adds the point to the line begun by the last move; nothing without one.
  void LineTo(double x, double y) override;
  // Finishes the last line; a rectangle-entity container takes a box
  // around all it holds.
  void EndDrawing() override;

 private:
  // A line of two or more points gets its box and label point; a shorter
  // one is dropped from the container and freed.
  void FinishLine();

  ElementRef<TEntity> lines_;
  ElementRef<TPolyLineElement> current_;
};

}  // namespace sulka
