#pragma once
// The forest the finder and selector benchmarks run on: 50 compartments x
// 20 sub-compartments x 5 stands x 10 stand groups, each group a 10 m
// square ring of 32 vertices, laid out row by row.

#include <string>

#include "forestmodel/forestunits.h"
#include "geometry/geometryclasses.h"

namespace sulka::standgrid {

constexpr int kCompartments = 50, kSubCompartments = 20, kStands = 5, kGroups = 10;
constexpr int kAll = kCompartments * kSubCompartments * kStands * kGroups;
constexpr int kPerRow = 250;
constexpr double kSide = 10;

inline TAreaElement* Ring(double x, double y) {
  auto* a = new TAreaElement();
  constexpr int kPerEdge = 8;
  for (int i = 0; i < kPerEdge; ++i) a->AddXY(x, y + kSide * i / kPerEdge);
  for (int i = 0; i < kPerEdge; ++i) a->AddXY(x + kSide * i / kPerEdge, y + kSide);
  for (int i = 0; i < kPerEdge; ++i) a->AddXY(x + kSide, y + kSide - kSide * i / kPerEdge);
  for (int i = 0; i < kPerEdge; ++i) a->AddXY(x + kSide - kSide * i / kPerEdge, y);
  a->RecalculateBoundsFromCoords();
  return a;
}

// The lower left corner of stand group i.
inline void Corner(int i, double& x, double& y) {
  x = (i % kPerRow) * kSide;
  y = (i / kPerRow) * kSide;
}

// Each group, once it has its geometry, may be handed on (with its index).
template <class Each>
inline Tgis_ForestModel* Build(Each&& each) {
  auto* model = new Tgis_ForestModel();
  int i = 0;
  for (int o = 1; o <= kCompartments; ++o)
    for (int d = 0; d < kSubCompartments; ++d)
      for (int p = 1; p <= kStands; ++p)
        for (int s = 1; s <= kGroups; ++s, ++i) {
          Tgis_PorostniSkupina* g = model->FindOrCreateSkupinaByPath(
              412, 1, o, std::string(1, static_cast<char>('a' + d)), std::to_string(p), std::to_string(s));
          double x = 0, y = 0;
          Corner(i, x, y);
          g->SetGeometry(Ring(x, y));
          each(g, i);
        }
  return model;
}

inline Tgis_ForestModel* Build() {
  return Build([](Tgis_PorostniSkupina*, int) {});
}

}  // namespace sulka::standgrid
