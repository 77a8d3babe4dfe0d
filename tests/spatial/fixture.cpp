#include "spatial_fixture.h"

#include "core/elements/classbuilder.h"

namespace sulka::testing {
SULKA_DEFINE_CLASS(TSpatialRecorder, "T_SpatialTests") {}
}  // namespace sulka::testing
