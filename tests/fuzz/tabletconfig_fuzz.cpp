// A digitiser tablet's configuration file: read whole; what is refused is
// refused with a message naming its line, what is taken holds record
// positions its decoder can use.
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
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const TabletConfig c = ParseTabletConfig(text);
    if (c.Binary) {
      Check(c.SyncMask != 0);
      Check(c.XStart == 0 || (c.BytesPerCoordinate >= 1 && c.BitsPerByte >= 1 &&
                              c.BytesPerCoordinate * c.BitsPerByte <= 31));
    } else {
      Check(c.RecordLength == c.Template.size());
      Check(c.XTo <= c.RecordLength && c.YTo <= c.RecordLength && c.BTo <= c.RecordLength);
      Check(c.XFrom < c.XTo && c.YFrom < c.YTo && c.BFrom < c.BTo);
    }
    Check(c.Buttons.size() <= 6);
  } catch (const TabletConfigError& e) {
    const std::string what = e.what();
    Check(!what.empty());
  }
  return 0;
}
