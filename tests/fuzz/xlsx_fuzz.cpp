// The .xlsx reader. An input beginning with "PK" is the file itself (its
// archive damaged every way a mutation finds); any other input is the XML of
// a workbook's parts, cut at "\n==\n" (workbook, its relations, shared
// strings, styles, one sheet) and packed into a sound archive first, so that
// the parsing behind the archive is reached too. A damaged file must end in
// the reader's one exception, never in a crash, a hang or unbounded memory.
#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "forestdata/codelists/util/xlsxreader.h"
#include "fuzz_support.h"
#include "support/platform/headlessservices.h"

namespace {

const char* const kParts[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                              "xl/styles.xml", "xl/worksheets/sheet1.xml"};

// The pieces as members of a fresh archive; false when libzip refuses.
bool Pack(const std::string& path, const std::vector<std::string_view>& pieces) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) return false;
  for (size_t i = 0; i < pieces.size() && i < std::size(kParts); ++i) {
    zip_source_t* src = zip_source_buffer(zip, pieces[i].data(), pieces[i].size(), 0);
    if (!src || zip_file_add(zip, kParts[i], src, ZIP_FL_OVERWRITE) < 0) {
      zip_source_free(src);
      zip_discard(zip);
      return false;
    }
  }
  return zip_close(zip) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  ScopedHeadlessServices services;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    if (bytes.substr(0, 2) == "PK") {
      ReadXlsxWorkbookFromBytes(bytes, "fuzz.xlsx");
    } else {
      const std::string path = fuzz::FreshFolder() + "/fuzz.xlsx";
      if (Pack(path, fuzz::Pieces(data, size, std::size(kParts)))) ReadXlsxWorkbook(path);
    }
  } catch (const Exception&) {
    // The reader's answer to a damaged file.
  }
  return 0;
}
