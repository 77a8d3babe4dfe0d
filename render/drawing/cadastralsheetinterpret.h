#pragma once
// The drawing of the old cadastral sheet grids: the sheet outlines, their
// sections on request, and the sheet found last filled in red. Colours are
// RGB values handed to the pen as they are, not palette codes.

#include <cstdint>

#include "render/drawing/interpret.h"

namespace sulka {

class TInterpretMap_SK : public TRectInterpret {
  SULKA_CLASS(TInterpretMap_SK, TRectInterpret)
 public:
  TInterpretMap_SK() = default;

  bool ShowSections = false;
  // RGB colours of the outlines and of the section lines.
  int32_t Color = 0;
  int32_t SectionsColor = 0;
  // No fill of the grid's ActualMap.
  bool NoSelect = false;

  // Grids and sheets only, by class identity: the grid is drawn before its
  // sheets.
  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override { return IsItsClass(e); }
  void Process(TElement* e) override;
};

// The sheet grid classes and their interpret.
void RegisterCadastralSheetsModule();

}  // namespace sulka
