#pragma once
// What the benchmarks over the bundled sample map share: the offscreen Qt
// world with drawing services and headless questions, and the sample block's
// layers read into one entity. Run from the source folder, or name the
// samples folder in SULKA_SAMPLE_DIR.

#include <cstdlib>
#include <string>
#include "app/registerall.h"
#include "bench/offscreenapp.h"
#include "core/elements/owned.h"
#include "exchange/block/blockreader.h"
#include "geometry/features.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/rectentity.h"
#include "render/drawing/colorpalette.h"
#include "support/platform/headlessservices.h"

namespace sulka {

inline std::string SampleFolder() {
  const char* env = std::getenv("SULKA_SAMPLE_DIR");
  return env ? env : "data/samples/";
}

// Installed for the rest of the process, not inside one benchmark's service
// scope: later benchmarks would otherwise draw into bitmaps that draw nothing.
inline void InstallSampleMapServices() {
  EnsureOffscreenApplication();
  RegisterAllClasses();
  Services().Install(QtBitmapServices());
  CreateDefaultPalette();
  static HeadlessUi ui(false);
  static HeadlessMessagePump pump;
  Services().Set<UiService>(&ui);
  Services().Set<MessagePumpService>(&pump);
}

// The sample block's areas, lines, points and texts as children of a new
// entity sized to them; the caller places it in a world.
inline TRectEntity* ReadSampleMap() {
  Owned<TMaveLBlokReader> reader(new TMaveLBlokReader());
  reader->SetBlockName(SampleFolder() + "VRANOV.BLK");
  auto* map = new TRectEntity();
  for (TElement* layer : {static_cast<TElement*>(reader->ReadAreas()), static_cast<TElement*>(reader->ReadLines()),
                          static_cast<TElement*>(reader->ReadPoints()), static_cast<TElement*>(reader->ReadTexts())})
    if (layer) map->AddElement(layer);
  map->ExtendByChildren();
  return map;
}

}  // namespace sulka
