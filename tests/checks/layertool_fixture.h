#pragma once
// The layer tools' tests: a running world with headless services and a
// holder "DATA" in the object model for the layers the tests make.

#include <gtest/gtest.h>

#include <string>

#include "core/tools/world.h"
#include "checks/dataworld_fixture.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

class LayerToolTest : public DataWorldTest {
 protected:
};

}  // namespace sulka::testing
