#pragma once
// The interface tool: the base of every tool that sits behind a window
// (view windows, frames, form tools, editors, selectors, monitors). It
// dispatches the input-event messages its window posts to one overridable
// handler each, owns the interpret that draws its input, keeps its cursors
// by their names in the system register, and has an active state.

#include <array>
#include <cstdint>
#include <string>

#include "ui/devicetool.h"

namespace sulka {

class TInterpret;
class TIntegerListElement;

class TInterfaceTool : public TDeviceTool {
  SULKA_CLASS(TInterfaceTool, TDeviceTool)
 public:
  // No cursor is chosen; the cursors are registered on first need.
  TInterfaceTool();
  explicit TInterfaceTool(RawInit r) : TDeviceTool(r) {}

  TInterpret* GetInterpret() const;
  // A new interpret takes over the old one's device and input (or, first,
  // the tool's); the old one is freed.
  virtual void SetInterpret(TInterpret* interpret);
  // Descendants add their cursors here with SetNextCursorName.
  virtual void RegisterCursors() {}
  virtual int32_t GetCursor();
  virtual void SetCursor(int32_t) {}
  virtual void PostExternalDeviceEvent(int32_t code, TElement* receiver, const std::array<int32_t, 5>& values);

  // --- handlers; each gets the message and the handled flag, which the
  // dispatch has set ---
  virtual void OnCursorEvent(TFenraMessage*&, bool&) {}
  // Keys and the wheel that a tool does not use stay unhandled: they go on
  // to its window, which zooms, pans and stops drawings with them whatever
  // tool is active.
  virtual void OnKeyDown(TFenraMessage*&, bool& handled) { handled = false; }
  virtual void OnMouseDown(TFenraMessage*&, bool&) {}
  virtual void OnMouseUp(TFenraMessage*&, bool&) {}
  virtual void OnWheelDown(TFenraMessage*&, bool& handled) { handled = false; }
  virtual void OnWheelUp(TFenraMessage*&, bool& handled) { handled = false; }
  virtual void OnMouseMove(TFenraMessage*&, bool&) {}
  virtual void OnStartDrag(TFenraMessage*&, bool&) {}
  virtual void OnDragOver(TFenraMessage*&, bool&) {}
  virtual void OnDragDrop(TFenraMessage*&, bool&) {}
  virtual void OnEndDrag(TFenraMessage*&, bool&) {}
  virtual void OnMessage82(TFenraMessage*&, bool&) {}
  virtual void OnExternalDeviceEvent(TFenraMessage*&, bool&) {}
  // 34: the interpret redraws the message's element or the whole input.
  virtual void OnReView(TFenraMessage*& msg, bool& handled);
  // 35: the interpret redraws the region the data element covers.
  virtual void OnKillReView(TFenraMessage*& msg, bool& handled);
  // 50: unhandled here; view windows take it.
  virtual void OnResize(TFenraMessage*&, bool& handled) { handled = false; }
  // 9: a busy interpret stops.
  virtual void BreakDrawing(TFenraMessage*& msg, bool& handled);
  // 36: a busy interpret restarts, an idle one is asked for 34.
  virtual void OnReViewAll(TFenraMessage*& msg, bool& handled);
  virtual void Activate();
  virtual void Deactivate();
  // Whether an active tool may close; editors refuse while an edit is open.
  virtual bool CanCloseActive() { return true; }
  virtual void FlashStarted() {}
  virtual void FlashEnded() {}
  virtual void ViewChanged() {}

  void HandleMessage(TFenraMessage*& msg, bool& handled) override;
  void SetInput(TElement* e) override;
  bool CanClose() override;

  // --- published ---
  bool GetActive() const { return GetBusy(); }
  void SetActive(bool v) { SetBusy(v); }
  int32_t GetCursorIndex() const { return cursorIndex_; }
  void SetCursorIndex(int32_t index);
  // Adds a cursor by its name in the system register's cursor list.
  void SetNextCursorName(const std::string& name);
  void SetReRegisterCursors(bool v);
  // The cursor list, created on first use.
  TIntegerListElement* GetCursors();
  bool CanBeFlash = false;
  bool AllowFlash = false;
  bool ShareInput = false;
  TInterfaceTool* GetFlashTool() const { return flashTool_.get(); }
  void SetFlashTool(TInterfaceTool* tool) { flashTool_ = tool; }

 protected:
  void Destroying() override;

 private:
  // The cursor list after RegisterCursors ran once; nil while it has none.
  TEntity* CursorList();

  ElementRef<TInterpret> interpret_;
  ElementRef<TInterfaceTool> flashTool_;
  int32_t cursorIndex_ = -1;
  bool cursorsRegistered_ = false;
};

void RegisterInterfaceToolModule();

}  // namespace sulka
