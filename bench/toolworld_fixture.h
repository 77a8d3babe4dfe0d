#pragma once
// The running world the forest-tool benchmarks work in: all classes
// registered, headless services, a plain main tool and a holder "DATA" in
// the object model for the maps made in code.

#include "app/registerall.h"
#include "core/tools/tool.h"
#include "core/tools/world.h"
#include "support/platform/headlessservices.h"

namespace sulka {

struct ToolWorld {
  ToolWorld() {
    RegisterAllClasses();
    world = new TWorld();
    world->SetMainTool(new TTechnology());
    holder = new TOwnerEntity();
    holder->SetName("DATA");
    world->GetObjectModel()->SetNextElement(holder);
  }
  ~ToolWorld() {
    services.pump.ProcessMessages();
    world->Free();
  }
  ToolWorld(const ToolWorld&) = delete;
  ToolWorld& operator=(const ToolWorld&) = delete;

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TOwnerEntity* holder = nullptr;
};

}  // namespace sulka
