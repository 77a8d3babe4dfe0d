/*
 * Publishes the layer's three texts as string properties bound straight to its fields, and
 * registers the class once however often it is asked.
 */
#include "shell/wmslayer.h"

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"

namespace sulka {

SULKA_DEFINE_CLASS(Tgis_WMSLayer, "e_WMS") {
  using C = Tgis_WMSLayer;
  b.String<&C::Layers, &C::Layers>("Layers");
  b.String<&C::URL, &C::URL>("URL");
  b.String<&C::Comment, &C::Comment>("Comment");
}

void RegisterWmsLayerModule() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(Tgis_WMSLayer::StaticClass());
}

}  // namespace sulka
