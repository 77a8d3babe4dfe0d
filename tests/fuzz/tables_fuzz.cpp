// A Paradox table and, after a "\n==\n", the memo file (.MB) beside it:
// opened through the table engine, every field of every row read, a row
// changed and a row posted, then the layout read as the whole-file code
// reads it. A damaged file must end in a refusal, never in a crash, a
// hang or a write past a buffer.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "support/platform/headlessservices.h"
#include "tables/errors.h"
#include "tables/field.h"
#include "tables/table.h"
#include "tables/tablefiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sulka;
  ScopedHeadlessServices services;
  const std::string folder = fuzz::FreshFolder();
  const auto pieces = fuzz::Pieces(data, size, 2);
  const std::string path = fuzz::WriteFile(folder, "TABULKA.DB", pieces[0]);
  if (pieces.size() > 1) fuzz::WriteFile(folder, "TABULKA.MB", pieces[1]);
  try {
    Table t;
    t.SetTableName(path);
    t.Open();
    for (t.First(); !t.Eof(); t.Next())
      for (int f = 0; f < t.FieldCount(); ++f) t.FieldAt(f).AsString();
    if (t.FieldCount() > 0) {
      t.First();
      if (!t.Eof()) {
        t.Edit();
        const std::string text = t.FieldAt(t.FieldCount() - 1).AsString();
        t.FieldAt(t.FieldCount() - 1).SetAsString(text.empty() ? std::string("1") : text + text);
        t.Post();
      }
      t.Append();
      t.FieldAt(0).SetAsString("1");
      t.Post();
    }
    t.Close();
  } catch (const EDatabaseError&) {
    // A damaged table, or a value its field refuses: a sound end.
  }
  try {
    ReadTableLayout(path);
  } catch (const EDatabaseError&) {
    // The same refusal from the header alone.
  }
  services.pump.ProcessMessages();
  return 0;
}
