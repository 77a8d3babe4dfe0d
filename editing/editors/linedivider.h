#pragma once
// Splits a line of a layer in two at one of its inner vertices: the line is
// picked as the frameless line editor picks it, the inner vertex nearest the
// mouse is offered, and a click splits there. The line keeps the part from
// the split vertex on; the part before it travels to the line's owners as a
// split (message 64), so that its feature and layer get a copy holding it.

#include <cstdint>

#include "editing/editors/noframeeditor.h"

namespace sulka {

class TPolyLineDivider : public TPolyLineEditorNoFrame {
  SULKA_CLASS(TPolyLineDivider, TPolyLineEditorNoFrame)
 public:
  // The edit state while the split vertex is chosen.
  static constexpr int32_t kChoosing = 4;

  TPolyLineDivider() = default;
  explicit TPolyLineDivider(RawInit r) : TPolyLineEditorNoFrame(r) {}

  void Activate() override;
  void OnMouseDown(TFenraMessage*& msg, bool& handled) override;
  void OnMouseUp(TFenraMessage*& msg, bool& handled) override;
  void OnMouseMove(TFenraMessage*& msg, bool& handled) override;
  void DrawEdited() override;
  void DrawAroundVertex(int) override { DrawEdited(); }
  // The split.
  void FinishEdit() override;

  // The vertex at which the line will be split.
  int32_t SplitIndex = 1;

 private:
  // Set while the split runs: mouse moves draw nothing then.
  bool splitting_ = false;
};

}  // namespace sulka
