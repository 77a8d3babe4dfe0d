// The DGN reader over one input as the design file, read once into block
// features and once into temporary texts. A damaged file must end in one
// report or one exception with a Czech text, never in a crash, a hang or
// memory beyond the file's size.
#include <cstdint>
#include <exception>
#include <string>

#include "core/elements/owned.h"
#include "exchange/dgn/dgnimport.h"
#include "fuzz_support.h"
#include "support/platform/headlessservices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  ScopedHeadlessServices services;
  RegisterDgnModule();
  const std::string folder = fuzz::FreshFolder();
  const std::string path =
      fuzz::WriteFile(folder, "vykres.dgn", std::string_view(reinterpret_cast<const char*>(data), size));
  for (bool tmp : {false, true}) {
    Owned<TDGNImport> reader(new TDGNImport());
    reader->FileName = path;
    reader->AsTMPText = tmp;
    try {
      reader->DoIt();
    } catch (const std::exception&) {
      // A file that cannot be read at all: the exception is the report.
    }
    if (TElement* out = reader->GetOutput()) out->Free();
  }
  return 0;
}
