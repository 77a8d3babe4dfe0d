#pragma once
// Shared pieces of the spatial-engine tests: a running world whose main tool
// records what reaches it, and builders of boxes and lines.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "core/elements/message.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "geometry/geometryclasses.h"
#include "geometry/geometry_fixture.h"
#include "platform/ui.h"

namespace sulka::testing {

// The world and the recording main tool are those of the geometry tests.
using TSpatialRecorder = TGeoRecorder;
using SpatialWorldTest = GeoWorldTest;

template <class T>
T* MakeFrom(const std::vector<XY>& pts) {
  auto* g = new T();
  for (const XY& p : pts) g->AddXY(p.x, p.y);
  g->RecalculateBoundsFromCoords();
  return g;
}

// A layer of lines that takes in split parts, as layers do.
inline TPolyLineString* LineLayer(const std::vector<std::vector<XY>>& lines) {
  auto* layer = new TPolyLineString();
  for (const std::vector<XY>& l : lines) layer->AddElement(MakeFrom<TPolyLineElement>(l));
  return layer;
}

inline TRectEntity* Box(double x1, double y1, double x2, double y2) {
  auto* e = new TRectEntity();
  e->SetBounds(TRectRec{x1, y1, x2, y2});
  return e;
}

}  // namespace sulka::testing
