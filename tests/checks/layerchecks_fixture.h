#pragma once
// What the tests of the layer checks share: a running world with headless
// services, a holder "DATA" for the maps drawn in code, checks made there
// recording markers, and the names of the markers a check recorded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checks/framework/checktool.h"
#include "core/tools/world.h"
#include "checks/dataworld_fixture.h"
#include "support/platform/headlessservices.h"

namespace sulka::testing {

// The names of the markers the check recorded, in their order.
inline std::vector<std::string> MarkerNames(TCheckTool* check) {
  std::vector<std::string> names;
  if (TErrorElementCollection* errors = check->ErrorsIfAny())
    for (TElement* e : errors->Children()) names.push_back(e->GetName());
  return names;
}

class LayerChecksTest : public DataWorldTest {
 protected:
  // A check of the holder, recording markers with the code.
  template <class T>
  T* NewCheck(const char* name, int32_t code = 7) {
    auto* c = new T();
    c->SetName(name);
    c->CreateErrorElements = true;
    c->ErrorCode = code;
    holder->SetNextElement(c);
    return c;
  }

};

}  // namespace sulka::testing
