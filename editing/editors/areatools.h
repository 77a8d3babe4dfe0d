#pragma once
// What the editors that hatch areas built from lines share: holding the
// working objects as children of the editor while a dialog's modal loop
// runs, the hatched exclusive-or drawing, and the lines an area takes from
// the layers when it is filed.

#include <cstdint>
#include <vector>

#include "core/elements/owned.h"
#include "editing/editors/grapheditor.h"
#include "render/drawing/device.h"

namespace sulka {

class TAreaElement;
class TPolyLineElement;

// Light grey: the hatch shows on light and dark maps alike.
inline constexpr int32_t kAreaHatchColor = 11184810;

// Runs at the end of the scope, however it ends.
template <class F> struct AtEnd {
  F f;
  ~AtEnd() { f(); }
};
template <class F> AtEnd(F) -> AtEnd<F>;

// The dialog, set up by the caller, runs at the mouse while the edited area
// is shown hatched. False when the editor or the dialog went meanwhile.
bool RunOverHatch(TGraphicEditor& editor, TFenraDialog* dialog);

// Holds the element as a child of the editor, so that nothing frees it
// while the dialog's modal loop runs.
void HoldAsChild(TEntity* editor, TElement* e);
// Lets go of an element held as a child: freed when nothing else holds it.
void LetGo(TEntity* editor, TElement* e);

// One hatched area in exclusive-or: a plain copy of a line-bounded area
// (its holes included) is drawn with the window's poly-polygon, the pen
// three pixels wide. The window is told to show the picture (52) and
// pending messages run.
void DrawHatched(TGraphicEditor& editor, TAreaElement* area, TBrushStyle hatch);

// The lines bounding the area and its holes.
std::vector<TPolyLineElement*> BoundaryLines(TAreaElement* area);

// Where each line stood in a container that is no area.
struct TakenLine {
  ElementRef<TElement> line;
  std::vector<HeldPlace> places;
};
// Takes the area's lines out of every container that is no area: from now
// on the area holds them.
std::vector<TakenLine> TakeLines(TAreaElement* area);
void PutLinesBack(const std::vector<TakenLine>& taken);

// Clears the Output when the element it named is gone.
void ForgetGoneOutput(TGraphicEditor& editor, const ElementRef<TElement>& output);

}  // namespace sulka
