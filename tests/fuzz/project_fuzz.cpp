// A project file (an object file whose root should be a project) and the
// check of the name its data files are named after.
#include <cstdint>
#include <string>

#include "app/maintool/project.h"
#include "app/registerall.h"
#include "core/elements/owned.h"
#include "core/files/objectloader.h"
#include "fuzz_support.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  static const bool registered = [] {
    RegisterAllClasses();
    return true;
  }();
  (void)registered;
  ScopedHeadlessServices services;
  const std::string folder = fuzz::FreshFolder();
  const std::string path =
      fuzz::WriteFile(folder, "projekt.FPR", std::string_view(reinterpret_cast<const char*>(data), size));
  try {
    Owned<TLoad> loader(new TLoad());
    loader->FileName = path;
    loader->DoIt();
    Owned<TElement> root(loader->GetOutput());
    loader->SetOutput(nullptr);
    if (auto* project = dynamic_cast<TFENRALHCProject*>(root.get()))
      if (IsProjectFileComponent(project->GetName())) project->GetDataFileName();
  } catch (const std::exception&) {
    // A damaged file is refused with an exception: that is its sound end.
  }
  services.pump.ProcessMessages();
  return 0;
}
