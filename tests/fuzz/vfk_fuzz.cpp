// A registry exchange file read record by record, every data row taken by
// its block's columns and every field read as text and as numbers.
#include <cstdint>
#include <string>

#include "exchange/readerdiagnostics.h"
#include "exchange/vfk/vfkfile.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  const std::string folder = fuzz::FreshFolder();
  const std::string path =
      fuzz::WriteFile(folder, "katastr.vfk", std::string_view(reinterpret_cast<const char*>(data), size));
  ReaderDiagnostics diagnostics;
  VfkFile file(path, &diagnostics);
  VfkBlocks blocks(&diagnostics);
  VfkRecord r;
  while (file.Next(r)) {
    if (r.kind == VfkRecord::Kind::Definition || r.kind == VfkRecord::Kind::Header) blocks.Define(r);
    if (r.kind != VfkRecord::Kind::Data || !blocks.Take(r, path)) continue;
    for (const std::string& column : *blocks.Columns(r.block)) {
      blocks.Text(column);
      blocks.Int(column);
      blocks.Number(column);
    }
  }
  return 0;
}
