// A dBASE table, every field of every row read as text.
#include <cstdint>
#include <string>

#include "tables/dbase/dbffile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  const std::string folder = fuzz::FreshFolder();
  const std::string path =
      fuzz::WriteFile(folder, "tabulka.dbf", std::string_view(reinterpret_cast<const char*>(data), size));
  DbfTable t;
  std::string error;
  if (t.Load(path, error))
    for (int r = 1; r <= t.RecordCount(); ++r)
      for (int f = 0; f < int(t.Fields().size()); ++f) t.GetText(r, f);
  DbfTable::ReadFields(path);
  return 0;
}
