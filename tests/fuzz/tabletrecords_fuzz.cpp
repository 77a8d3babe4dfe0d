// What a tablet sends, through both decoders: the input's first piece is
// the record format line, the rest the received bytes, fed in blocks of
// the sizes its first bytes give. No record may crash a decoder, and what
// waits between blocks stays bounded.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "exchange/serial/tabletrecords.h"
#include "fuzz_support.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  const auto pieces = fuzz::Pieces(data, size, 2);
  if (pieces.size() < 2) return 0;
  TabletConfig c;
  try {
    ParseRecordFormat(pieces[0], c);
  } catch (const TabletConfigError&) {
    // A refused format: the decoders still run over the text template.
    c = TabletConfig();
    ParseRecordFormat("'XXXXX,YYYYY,B'", c);
  }
  TabletDecoder d;
  d.SetConfig(c);
  d.SetTolerance(1);
  std::string_view bytes = pieces[1];
  size_t i = 0;
  while (!bytes.empty()) {
    const size_t n = std::min<size_t>(bytes.size(), 1 + static_cast<uint8_t>(bytes[i % bytes.size()]) % 37);
    d.Feed(bytes.substr(0, n), [](const TabletPoint& p, bool) { Check(std::isfinite(p.X) && std::isfinite(p.Y)); });
    Check(d.Pending() <= 4 * c.RecordLength + 64);
    bytes.remove_prefix(n);
    ++i;
  }
  return 0;
}
