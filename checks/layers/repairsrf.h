#pragma once
// Repair of a hatching layer (TSRFPlocha) or a felling layer (TTEZPlocha)
// from its own border lines: the lines are thinned, joined and noded
// against the detail map's lines, borders between two equal units are
// dropped, and the areas are built afresh, each new area taking the
// attributes of the old unit under its label point. The run keeps what it
// could not place in "Chyby": small units, small areas under no unit, and
// units that received no area. Every copy is made before the layer loses
// its old units, so a run that stops on the way leaves the layer as it was;
// the sizes of the three sets are reported. A felling area's copy joins
// the stand group of the area it copies, which it replaces there.

#include <cstdint>

#include "core/tools/tool.h"

namespace sulka {

class TEntity;

class TRepairSRF : public TTool {
  SULKA_CLASS(TRepairSRF, TTool)
 public:
  TRepairSRF() = default;

  TEntity* GetDETLines() const { return detLines_.get(); }
  void SetDETLines(TEntity* e) { detLines_ = e; }
  // 0: 0.001 at the run.
  double Tolerance = 0;
  // "Chyby" of the last run.
  TEntity* GetErrors() const { return errors_.get(); }
  void SetErrors(TEntity* e) { errors_ = e; }
  // Kept for scripts that set it; the repair does not read it.
  TEntity* GetRefAreas() const { return refAreas_.get(); }
  void SetRefAreas(TEntity* e) { refAreas_ = e; }

  // What the last run did: units in the repaired layer, and the sizes of
  // the three error sets.
  int32_t Repaired = 0;
  int32_t SmallAreas = 0;
  int32_t SmallNonAreas = 0;
  int32_t LostAreas = 0;

  void DoIt() override;

 private:
  ElementRef<TEntity> detLines_, errors_, refAreas_;
};

// Areas below this many square metres are listed as small.
constexpr double kSmallRepairedArea = 50;

void RegisterRepairSRFModule();

}  // namespace sulka
