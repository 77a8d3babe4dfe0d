#pragma once
// What a map view does, whether it is a window of its own (the map window)
// or a frame inside another window (the graphic frame): the input wrapped
// in an envelope and fitted, the view's published operations (fit, zoom,
// pan, fit to an element, redraw, highlight, page colour, interpret script),
// the redraw and close protocol against a running drawing, the keys both
// share, a new input that keeps the view, the cursor on the image and the
// translation of the image's mouse and drag events into input-event
// messages. Both tools hold one and pass their work to it, so they behave
// alike by construction.

#include <cstdint>
#include <functional>
#include <string>

#include "ui/drawingcontrol.h"

namespace sulka {

class IControl;
class TElement;
class TFenraMessage;
class TInterfaceTool;
class TInterpretScript;
class TPageProjection;
class TProjection;
class TRectEntity;
struct InputEvent;
struct TRectRec;

// A layer that came in another coordinate system, or lies far outside the
// ground of the model's system (local coordinates), lies far from the others
// and would shrink the map to a dot. When the rectangle entity (or a
// container it holds) holds such a layer (or features) beside layers in the
// model's system, the box of the latter; false otherwise, the entity's own
// box being the one to show.
bool ModelSystemExtent(TRectEntity* r, TRectRec& box);

class TGraphicView {
 public:
  // What differs between the tools that hold a view.
  struct Hooks {
    // The image control the view draws on; nil while there is none.
    std::function<IControl*()> image;
    // The tool's inherited redraw of message 34 and of message 35.
    std::function<void(TFenraMessage*&, bool&)> redraw;
    std::function<void(TFenraMessage*&, bool&)> redrawRegion;
    // Ends the tool (its window goes with it where it has one).
    std::function<void()> close;
    // Draws again: the tool's DoIt.
    std::function<void()> restart;
    // A short text for the user (status bar); nothing where it is empty.
    std::function<void(const std::string&)> say;
  };

  TGraphicView(TInterfaceTool& tool, Hooks hooks);
  TGraphicView(const TGraphicView&) = delete;
  TGraphicView& operator=(const TGraphicView&) = delete;

  // --- the device and the picture ---
  // A white image device for the tool.
  void CreateDevice();
  // The device draws on a picture of the image's size.
  void AttachBitmap();
  // Gives the device's picture the image's size; true when it changed.
  bool SyncBitmapSize();
  // The image shows the device's picture (message 52).
  void RefreshImage();
  TPageProjection* PageProjection() const;

  // --- input and view ---
  // The element wrapped in a new envelope "Obálka", the view fitted to it;
  // the old envelope goes. An active tool that held the old one gets the new.
  void SetInput(TElement* e);
  // Fits the view to the input (ViewAll, message 49).
  void FitToInput();
  void ViewAll(bool v);
  void OnViewAll();
  void Zoom(const std::string& how);
  void ShiftView(const std::string& direction);
  void ElementForProjection(TElement* e, double minScale);
  void ReViewByElement(TElement* e);
  void ElementForReView(TElement* e);
  void BreakReView();
  void ElementForPattern(TElement* e);
  int32_t GetPageColor() const;
  void SetPageColor(int32_t color);
  TInterpretScript* GetInterpretScript() const;
  void SetInterpretScript(TInterpretScript* script);
  // Message 57: the new input keeps the centre and the scale unless the
  // view had never been set (centre 0, 0). With shareInput, an active
  // interface tool whose ShareInput is set gets the element as its input.
  void NewInputKeepView(TElement* e, bool shareInput);
  // After a change of centre or scale: 36 and 56 to the tool.
  void PostViewChanged();
  void PostRestart();
  // Esc stops the drawing, F5 halves and F6 doubles the scale number; true
  // when the key was one of them. Ignored while the tool is idle.
  bool CommonKey(uint16_t key);

  // --- drawing ---
  void OnReView(TFenraMessage*& msg, bool& handled);
  void OnKillReView(TFenraMessage*& msg, bool& handled);
  void WorkDone(TFenraMessage*& msg) { drawing_.WorkDone(msg); }
  void Close() { drawing_.Close(); }
  // Message 50: the page follows the picture; unless idle, 36.
  void OnResize();

  // --- cursor and image events ---
  int32_t GetCursor() const;
  void SetCursor(int32_t cursor);
  // Mouse, move, drag and release events of the image as messages 67 to 75.
  void ImageInput(const InputEvent& e);
  void PostEvent(int32_t code, uint8_t button, uint8_t shift, int32_t x, int32_t y);
  // Where the mouse was last over the image; false before it was.
  bool LastMouse(int32_t& x, int32_t& y) const;

 private:
  TInterfaceTool& tool_;
  Hooks hooks_;
  TDrawingControl drawing_;

  bool alreadyActive_ = false;
  bool dragging_ = false;
  bool draggedOver_ = false;
  uint8_t shift_ = 0;
  int32_t cursor_ = 0;
  // What the image shows while a drag is on; the drag cursor again after each.
  int32_t dragCursor_;
  int32_t lastMouseX_ = 0;
  int32_t lastMouseY_ = 0;
  bool lastMouseKnown_ = false;
};

}  // namespace sulka
