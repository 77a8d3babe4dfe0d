#pragma once
// The parallel-line tool: a new line beside the input line at a distance,
// with mitred or rounded outer corners. Line symbols use its geometry for
// offset chains; line editing runs it as a tool.

#include <vector>

#include "core/tools/tool.h"
#include "geometry/coordinate.h"

namespace sulka {

// The line at the distance beside the given one: side 1 right of its
// direction, 0 left; rounding is the permitted deviation of outer corner
// arcs in per cent of the distance (0 gives mitred corners). Needs at least
// two vertices; fewer give an empty result.
std::vector<TPointRec> ParallelLine(const std::vector<TPointRec>& line, int side, double rounding, double distance);

// The vertices of a line geometry (or of any container of coordinates).
std::vector<TPointRec> LinePoints(TElement* geometry);

class TParalel : public TTool {
  SULKA_CLASS(TParalel, TTool)
 public:
  TParalel() = default;

  // Side 1 right of the line's direction, 0 left; rounding in per cent of
  // the distance (0..99, 0 mitres the corners).
  void SetParams(int side, double rounding, double distance);
  // The input is a line geometry or any container of coordinates (at least
  // two); the output is a new rectangle entity of new coordinates, the
  // caller's to free. An input of fewer than two vertices gives no output.
  void DoIt() override;

  double Distance = 0;
  uint8_t Side = 0;
  double Rounding = 0;
};

// Registered after every earlier class so that their numbers stay.
void RegisterParallelToolClasses();

}  // namespace sulka
