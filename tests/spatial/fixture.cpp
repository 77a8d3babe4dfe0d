/*
 * Gives TGeoRecorder its class definition once, with no published properties.
 */
#include "spatial_fixture.h"

#include "core/elements/classbuilder.h"

namespace sulka::testing {
SULKA_DEFINE_CLASS(TGeoRecorder, "T_GeoTests") {}
}  // namespace sulka::testing
