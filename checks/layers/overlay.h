#pragma once
// The overlay of two area layers (stands over parcels): the borders of both
// are copied, noded together and built into area pieces, and every piece
// becomes an overlay feature naming the feature of each layer it lies in.
// In the one-layer mode the pieces where features of one layer overlap are
// found instead.

#include <cstdint>
#include <string>

#include "core/tools/tool.h"

namespace sulka {

class TGeometryElementCollection;

class TCreateOverlayAreas : public TTool {
  SULKA_CLASS(TCreateOverlayAreas, TTool)
 public:
  TCreateOverlayAreas() = default;

  TEntity* GetA1_Areas() const { return a1Areas_.get(); }
  void SetA1_Areas(TEntity* e) { a1Areas_ = e; }
  TEntity* GetA1_Lines() const { return a1Lines_.get(); }
  void SetA1_Lines(TEntity* e) { a1Lines_ = e; }
  TEntity* GetA2_Areas() const { return a2Areas_.get(); }
  void SetA2_Areas(TEntity* e) { a2Areas_ = e; }
  TEntity* GetA2_Lines() const { return a2Lines_.get(); }
  void SetA2_Lines(TEntity* e) { a2Lines_ = e; }

  bool CreateEmpty = false;
  bool OneLayer = false;
  std::string Comment;

  // What the last run built: the area pieces, and those of them that were
  // left out because they have no area or no point inside them (slivers of
  // the noding), counted so that none goes unnoticed.
  int32_t Pieces = 0;
  int32_t Slivers = 0;

  // The "OVERLAY" collection of the last run (also the tool's Output).
  TGeometryElementCollection* GetOverlay() const;

  void DoIt() override;

 private:
  ElementRef<TEntity> a1Areas_, a1Lines_, a2Areas_, a2Lines_;
};

void RegisterOverlayAreasModule();

}  // namespace sulka
