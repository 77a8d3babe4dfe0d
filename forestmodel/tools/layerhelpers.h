#pragma once
// Small pieces the model tools share when they fill layers and write their
// closing messages: a feature appended to a layer (a box layer grows with
// it), a boundary line copied into a layer of its own, the first lines of a
// long list, and the progress that ends however a run ends.

#include <string>
#include <utility>
#include <vector>

#include "core/tools/tool.h"

namespace sulka {

class TAreaElement;
class TGeometryElement;
class TPolyLineElement;

namespace layers {

// Lists in closing messages are cut here; tools keep the full lists.
constexpr size_t kListedLines = 20;

void Append(TEntity* layer, TElement* e);
void ExtendBox(TEntity* e);
// The first lines of a list, one a line after CR LF, and how many more.
std::string Listed(const std::vector<std::string>& lines);
// A copy of a line feature with vertices of its own: layers rebuilt from it
// are cleaned freely without touching the source lines.
TGeometryElement* CopyLineFeature(TGeometryElement* source, TPolyLineElement* line);

// Where to look for what lies under an area: its reference point first.
// The reference point of a regular area (two parcels or stands side by
// side) can lie on the boundary line between the things under it, where
// nothing is hit; points a little off it, still inside the area, follow.
std::vector<std::pair<double, double>> ProbePoints(TAreaElement* a);

// Ends the tool's progress when the run leaves, by any way.
class ProgressEnd {
 public:
  explicit ProgressEnd(TTool* t) : t_(t) {}
  ProgressEnd(const ProgressEnd&) = delete;
  ProgressEnd& operator=(const ProgressEnd&) = delete;
  ~ProgressEnd() { t_->EndProgress(); }

 private:
  TTool* t_;
};

}  // namespace layers
}  // namespace sulka
