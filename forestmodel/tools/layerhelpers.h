#pragma once
// Small pieces the model tools share when they fill layers and write their
// closing messages: the members of a container, a feature appended to a layer (a box layer grows with
// it), a boundary line copied into a layer of its own, the first lines of a
// long list.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/tools/tool.h"

namespace sulka {

class TAreaElement;
class TGeometryElement;
class TPolyLineElement;
class TRectEntity;

namespace layers {

// The members of the class among the container's children, a snapshot:
// the container may change while they are walked.
template <class T>
std::vector<T*> MembersOf(const TElement* c) {
  std::vector<T*> out;
  if (const TEntity* list = c ? c->AsEntity() : nullptr)
    for (TElement* e : list->Children())
      if (auto* m = e ? e->As<T>() : nullptr) out.push_back(m);
  return out;
}

// A parameter a run cannot start without, with the error number it stands
// for. The last one missing decides the error, as the checks run in order.
struct Required {
  bool present;
  int32_t error;
  const char* name;
};
// 0 when every parameter is there; else the error of the last one missing
// and its message "Povinný parametr … chybí".
int32_t MissingParameter(std::initializer_list<Required> params, std::string& message);

// Lists in closing messages are cut here; tools keep the full lists.
constexpr size_t kListedLines = 20;

void Append(TEntity* layer, TElement* e);
void ExtendBox(TEntity* e);
// The first lines of a list, one a line after CR LF, and how many more.
std::string Listed(const std::vector<std::string>& lines);
// A copy of a line feature with vertices of its own: layers rebuilt from it
// are cleaned freely without touching the source lines.
TGeometryElement* CopyLineFeature(TGeometryElement* source, TPolyLineElement* line);

// A connection check's result, made afresh under the tool each run (the
// units listed last time may be gone) and set as its output: the container
// with two boxed lists, so that the map can hatch what they hold.
struct ProblemLists {
  TRectEntity* missing;
  TRectEntity* multiple;
};
ProblemLists FreshProblemLists(TTool* tool, const std::string& container, const std::string& missing,
                               const std::string& multiple);

// Where to look for what lies under an area: its reference point first.
// The reference point of a regular area (two parcels or stands side by
// side) can lie on the boundary line between the things under it, where
// nothing is hit; points a little off it, still inside the area, follow.
std::vector<std::pair<double, double>> ProbePoints(TAreaElement* a);

}  // namespace layers
}  // namespace sulka
