#include "editing/editors/polylinedevice.h"

#include "core/elements/classbuilder.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"

namespace sulka {

// Made by the tools that need it, never by name from a script.
SULKA_DEFINE_CLASS(TPolyLine_Device, "TPolyLineDevice") {
  b.Object<TEntity, &TPolyLine_Device::GetLines, &TPolyLine_Device::SetLines>("Lines");
}

void TPolyLine_Device::SetLines(TEntity* lines) {
  TEntity* old = lines_.get();
  if (old == lines) return;
  current_ = nullptr;
  lines_ = nullptr;
  if (old) FreeElement(old);
  lines_ = lines;
  if (lines && IndexOf(lines) < 0) SetNextElement(lines);
}

void TPolyLine_Device::BeginDrawing() { current_ = nullptr; }

void TPolyLine_Device::MoveTo(double x, double y) {
  TEntity* lines = lines_.get();
  if (!lines) return;
  FinishLine();
  auto* line = new TPolyLineElement();
  line->AddXY(x, y);
  lines->SetNextElement(line);
  current_ = line;
}

void TPolyLine_Device::LineTo(double x, double y) {
  if (TPolyLineElement* line = current_.get()) line->AddXY(x, y);
}

void TPolyLine_Device::EndDrawing() {
  TEntity* lines = lines_.get();
  if (!lines) return;
  FinishLine();
  if (auto* box = lines->As<TRectEntity>()) box->ExtendByChildren();
}

void TPolyLine_Device::FinishLine() {
  TPolyLineElement* line = current_.get();
  current_ = nullptr;
  if (!line) return;
  if (line->GetCoordsCount() > 1) {
    line->RecalculateBoundsFromCoords();
    line->UpdateLabelPoint();
    return;
  }
  TEntity* lines = lines_.get();
  if (!lines) return;
  // The line begun last is the container's last child: freed by its place,
  // since a search from the front over thousands of strokes (every text
  // starts with a move of its own) made stroking slow down with its length.
  if (lines->GetCount() > 0 && lines->Children().back() == line)
    lines->FreeElementAt(lines->GetLastIndex());
  else
    lines->FreeElement(line);
}

}  // namespace sulka
