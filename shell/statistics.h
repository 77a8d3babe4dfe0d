#pragma once
// Project statistics and the version element.
//
// The statistics hold, per layer of the project's data, how many features
// the layer had and the area of its area features in hectares, once when
// they are taken and again at each update, so that the daily log can say
// what changed since the project was opened. The version element holds a
// two-part version number.

#include <cstdint>
#include <string>
#include <vector>

#include "core/elements/element.h"

namespace sulka {

// The statistics of one layer, named like the layer.
class TStatLayerInfo : public TOwnerElement {
  SULKA_CLASS(TStatLayerInfo, TOwnerElement)
 public:
  TStatLayerInfo() = default;

  // Takes the statistics of the layer.
  void Fill(TElement* layer);
  // The layer's numbers now.
  void Update(TElement* layer);

  // The layer appeared only at an update.
  bool IsNew = false;
  int32_t Count = 0;
  int32_t NewCount = 0;
  // The layer's name holds "ARE" (upper case).
  bool IsArea = false;
  // Hectares.
  double Area = 0;
  double NewArea = 0;
};

// The container of the layers' statistics.
class TStatLayerInfos : public TOwnerEntity {
  SULKA_CLASS(TStatLayerInfos, TOwnerEntity)
 public:
  TStatLayerInfos() = default;
};

class TVersionInfoElement : public TOwnerElement {
  SULKA_CLASS(TVersionInfoElement, TOwnerElement)
 public:
  TVersionInfoElement() = default;
  int32_t MajorVersion = 0;
  int32_t MinorVersion = 0;
  // "major.minor".
  std::string GetVersionString() const;
};

// Whether a layer of this name counts as an area layer.
bool IsAreaLayerName(const std::string& name);
// The children of the layer that are features with an area geometry: the
// sum of their areas in hectares. A geometry whose area cannot be computed
// (empty, broken) adds nothing; a ring drawn either way counts positive.
double LayerAreaHectares(TElement* layer);

// One new statistics per entity child of the layers, in order.
void FillStatLayerInfos(TStatLayerInfos* infos, TElement* layers);
void FillStatLayerInfos(TStatLayerInfos* infos, const std::vector<TElement*>& layers);
// Each entity child updates the statistics of its name (letter case
// ignored); one without statistics gets new ones, marked new, whose numbers
// at the update are those it was taken with.
void UpdateStatLayerInfos(TStatLayerInfos* infos, TElement* layers);
void UpdateStatLayerInfos(TStatLayerInfos* infos, const std::vector<TElement*>& layers);

// The layers whose statistics the project keeps: the entity children of the
// data's "Layers" when the data have one; otherwise the feature layers among
// the data's own children, taken also from inside the interpret layers the
// program wraps each read layer in.
std::vector<TElement*> StatisticsLayers(TElement* data);

// The lines the daily log gets for the statistics: one a changed or new
// layer, then whether the project was saved when any was written.
std::vector<std::string> StatisticsLogLines(TStatLayerInfos* infos, bool modified);

void RegisterStatisticsModule();

}  // namespace sulka
