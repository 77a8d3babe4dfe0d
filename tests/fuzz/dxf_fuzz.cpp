// The DXF import over one input as the drawing, into a container of line
// features. A damaged drawing must end in one report, never in a crash, a
// hang or memory beyond what its records can make.
#include <cstdint>
#include <exception>
#include <string>

#include "core/elements/owned.h"
#include "exchange/dxf/dxfimport.h"
#include "fuzz_support.h"
#include "geometry/rectentity.h"
#include "support/platform/headlessservices.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  ScopedHeadlessServices services;
  RegisterDxfImportModule();
  const std::string folder = fuzz::FreshFolder();
  const std::string path =
      fuzz::WriteFile(folder, "vykres.dxf", std::string_view(reinterpret_cast<const char*>(data), size));
  Owned<TRectEntity> lines(new TRectEntity());
  Owned<TDxfImport> reader(new TDxfImport());
  reader->FileName = path;
  reader->SetLines(lines.get());
  // Nested blocks multiply; the harness keeps each input small.
  reader->MaxInsertFeatures = 20000;
  try {
    reader->DoIt();
  } catch (const std::exception&) {
    // A read error of the file: the exception is the report.
  }
  return 0;
}
