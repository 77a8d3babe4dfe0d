// The older fixed-column plan records: the input is a version file and its
// description file (cut at "\n==\n"), opened by the reader, walked column
// by column, and loaded compartment by compartment.
#include <cstdint>
#include <string>

#include "core/elements/owned.h"
#include "forestdata/inventory/older/lhp160.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/records/model/records.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  RegisterForestInventoryClasses();
  const auto pieces = fuzz::Pieces(data, size, 2);
  const std::string folder = fuzz::FreshFolder();
  const std::string path = fuzz::WriteFile(folder, "123.01V", pieces.empty() ? std::string_view() : pieces[0]);
  if (pieces.size() > 1) fuzz::WriteFile(folder, "12301.tlh", pieces[1]);
  Owned<TUnivStareLHP> reader = MakeOwned<TUnivStareLHP>();
  reader->FileName = path;
  reader->Open();
  for (int rows = 0; !reader->Eof() && rows < 100000; ++rows, reader->Next()) {
    for (int i = 0; i <= kLhp160Columns + 1; ++i) reader->D(i);
    for (int i = 0; i <= kTlhTexts; ++i) reader->DescriptionText(i);
  }
  reader->First();
  // Every compartment consumes at least one line: the loop ends with the file.
  while (!reader->Eof()) {
    TOddeleni* odd = nullptr;
    NactiOddeleni_LHP160(odd, *reader, {});
    if (odd) odd->Free();
  }
  return 0;
}
