#pragma once
// The layer tools' tests: the running world of the forest tools' tests
// (headless services, a main tool keeping progress reports) and block line
// features made from vertex lists.

#include <initializer_list>
#include <utility>

#include "exchange/block/blockelements.h"
#include "foresttools/forest_tools_fixture.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {

inline TPolyLineElement* NewLine(std::initializer_list<std::pair<double, double>> points) {
  auto* l = new TPolyLineElement();
  for (const auto& [x, y] : points) l->AddXY(x, y);
  l->RecalculateBoundsFromCoords();
  return l;
}

// A block line feature of the layer holding a new line through the points.
inline TMavelLineElement* AddLine(TEntity* layer, std::initializer_list<std::pair<double, double>> points) {
  auto* f = new TMavelLineElement();
  f->SetGeometry(NewLine(points));
  if (auto* r = layer->As<TRectEntity>()) r->AddElement(f);
  else layer->SetNextElement(f);
  return f;
}

class LayerToolsTest : public ToolsWorldTest {
 protected:
  template <class Tool>
  Tool* MakeTool(const char* name = nullptr) {
    auto* t = new Tool();
    if (name) t->SetName(name);
    holder->SetNextElement(t);
    return t;
  }
  std::vector<std::string> Boxes() const { return services.ui.Texts(); }
};

}  // namespace sulka::testing
