#include "editing/editors/areatools.h"

#include "core/elements/message.h"
#include "editing/editors/overlay.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "shell/fenradialog.h"

namespace sulka {

// The dialog, set up by the caller, runs at the mouse while the edited area
// is shown hatched. False when the editor or the dialog went meanwhile.
bool RunOverHatch(TGraphicEditor& editor, TFenraDialog* dialog) {
  const int32_t self = HandleOf(&editor);
  ElementRef<TFenraDialog> ref(dialog);
  const auto alive = [&] { return ElementByHandle(self) == &editor && ref; };
  editor.DrawEdited();
  if (!alive()) return false;
  PlaceDialogAtMouse(dialog);
  dialog->DoIt();
  if (ElementByHandle(self) != &editor) return false;
  editor.DrawEdited();
  return alive();
}

// Holds the element as a child of the editor, so that nothing frees it
// while the dialog's modal loop runs.
void HoldAsChild(TEntity* editor, TElement* e) {
  if (e && !e->IsOwnedBy(editor)) editor->SetNextElement(e);
}

// Lets go of an element held as a child: freed when nothing else holds it.
void LetGo(TEntity* editor, TElement* e) {
  if (!e || !e->IsOwnedBy(editor)) return;
  if (e->GetOwnersCount() > 1) editor->SetElementToRemove(e);
  else editor->FreeElement(e);
}

// One hatched area in exclusive-or: a plain copy of a line-bounded area
// (its holes included) is drawn with the window's poly-polygon, the pen
// three pixels wide. The window is told to show the picture (52) and
// pending messages run.
void DrawHatched(TGraphicEditor& editor, TAreaElement* area, TBrushStyle hatch) {
  if (!area) return;
  if (editor.Color == 0) editor.Color = kAreaHatchColor;
  Owned<TAreaElement> copy;
  TAreaElement* shown = area;
  if (auto* lined = area->As<TPolyLineAreaElement>()) {
    copy.reset(lined->CreateAreaElement());
    shown = copy.get();
  }
  {
    TOverlayDrawing draw(&editor, editor.Color, 3);
    draw.SetBrush(editor.Color, hatch);
    if (TDevice* d = draw.Device(); d && shown) d->PolyPolygon(shown);
  }
  MessagePump().ProcessMessages();
}

// The lines bounding the area and its holes.
std::vector<TPolyLineElement*> BoundaryLines(TAreaElement* area) {
  std::vector<TPolyLineElement*> lines;
  const auto add = [&](TAreaElement* a) {
    if (!a) return;
    for (TElement* e : a->Children())
      if (auto* l = e ? e->As<TPolyLineElement>() : nullptr) lines.push_back(l);
  };
  add(area);
  if (THolesEntity* holes = area ? area->GetHoles() : nullptr)
    for (TElement* h : holes->Children()) add(h ? h->As<TAreaElement>() : nullptr);
  return lines;
}

// Takes the area's lines out of every container that is no area: from now
// on the area holds them.
std::vector<TakenLine> TakeLines(TAreaElement* area) {
  std::vector<TakenLine> taken;
  for (TPolyLineElement* line : BoundaryLines(area)) {
    TakenLine t;
    t.line = line;
    for (int i = line->GetOwnersCount() - 1; i >= 0; --i) {
      TElement* owner = i < line->GetOwnersCount() ? line->GetOwner(i) : nullptr;
      TEntity* c = owner ? owner->AsEntity() : nullptr;
      if (!c || owner->Is<TAreaElement>()) continue;
      const int index = c->IndexOf(line);
      if (index < 0) continue;
      c->SetElementToRemove(line);
      t.places.insert(t.places.begin(), HeldPlace{HandleOf(c), index});
    }
    if (!t.places.empty()) taken.push_back(std::move(t));
  }
  return taken;
}

// Clears the Output when the element it named is gone.
void ForgetGoneOutput(TGraphicEditor& editor, const ElementRef<TElement>& output) {
  if (editor.GetOutput() && !output.get()) editor.SetOutput(nullptr);
}

void PutLinesBack(const std::vector<TakenLine>& taken) {
  for (auto it = taken.rbegin(); it != taken.rend(); ++it)
    if (TElement* line = it->line.get()) PutBack(line, it->places);
}


}  // namespace sulka
