#pragma once
// Lines that cannot bound an area (a feature without geometry, a line of
// fewer than two vertices, two vertices at one place, a line of no length)
// taken out of a layer before areas are built from it; the area builders
// run it without the closing message.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"

namespace sulka {

class TPolyLineElement;

class TClearNoValidLines : public TTool {
  SULKA_CLASS(TClearNoValidLines, TTool)
 public:
  TClearNoValidLines() = default;

  bool WithoutPrompt = false;
  // What the last run freed.
  int32_t Removed = 0;

  void DoIt() override;
  bool ChangedData() const override { return Removed > 0; }
  std::string GetArgumentName(int index) override;
};

// Whether the line can take no part in an area: no or one vertex, two
// vertices nearer than 1e-8 on both axes, or more vertices of no length.
bool IsNoValidLine(const TPolyLineElement* line);

// Frees the child at the index as the layer's FreeElementAt does (unless
// another container still holds it), taking it out of the layer first: an
// element freed while the layer is still among its owners has the layer
// search its whole list for it once more.
void FreeChildAt(TEntity* layer, int index);

void RegisterNoValidLinesModule();

}  // namespace sulka
