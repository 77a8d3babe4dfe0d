// A national-standard exchange file, read both as a data file (whole rows,
// and only up to the compartment number) and as a code list.
#include <cstdint>
#include <string>

#include "core/base/exceptions.h"
#include "forestdata/codelists/tables/ownerrows.h"
#include "forestdata/inventory/older/standardfiles.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  const std::string folder = fuzz::FreshFolder();
  const std::string path =
      fuzz::WriteFile(folder, "PP.FST", std::string_view(reinterpret_cast<const char*>(data), size));
  for (bool onlyToOdd : {false, true}) {
    Owned<TPrenasecZeStandarduData> reader = TPrenasecZeStandarduData::Create(path);
    reader->cistJenPoODD = onlyToOdd;
    // Rows end with the file or the count; a bound keeps a huge count quick.
    for (int rows = 0; rows < 100000; ++rows) {
      reader->NextRecord();
      if (reader->GetKonec()) break;
      reader->GetCisloOddeleni();
      for (int k = 0; k < kStandardFieldCount; ++k) reader->FieldValue(k);
    }
  }
  try {
    auto codes = MakeOwned<TKodPopisMN>();
    LoadCodeListFST(path, *codes);
  } catch (const EConvertError&) {
    // A count line that is no number: the reader's documented refusal.
  }
  auto owners = MakeOwned<TmajetkyMN>();
  LoadOwnersFST(path, *owners);
  return 0;
}
