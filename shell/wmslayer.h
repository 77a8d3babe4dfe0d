#pragma once
// A reference to a layer of a Web Map Service: where the service is, which
// of its layers are meant and a remark. It only holds these texts; nothing
// in the program asks the service for anything, draws or prints the layer.

#include <string>

#include "core/elements/element.h"

namespace sulka {

class Tgis_WMSLayer : public TOwnerEntity {
  SULKA_CLASS(Tgis_WMSLayer, TOwnerEntity)
 public:
  Tgis_WMSLayer() = default;

  // Stored as written, with no check or normalisation.
  std::string Layers;
  std::string URL;
  std::string Comment;
};

void RegisterWmsLayerModule();

}  // namespace sulka
