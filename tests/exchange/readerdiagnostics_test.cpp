// The one way readers tell of damaged records: each to the protocol, one
// report per run with the count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/platform/headlessservices.h"
#include "exchange/readerdiagnostics.h"
#include "platform/ui.h"

namespace sulka::testing {
namespace {

TEST(ReaderDiagnostics, OneReportPerRunWithTheCountAndTheFirstTexts) {
  struct Row {
    const char* name;
    int damaged;        // records met in the run
    bool nested;        // the run calls another read
    size_t boxes;       // reports shown
    const char* first;  // start of the report
  };
  const Row rows[] = {
      {"clean run", 0, false, 0, ""},
      {"one damaged record", 1, false, 1, "soubor.x: počet chyb při čtení: 1\n  záznam 1"},
      {"more than are listed", 25, false, 1, "soubor.x: počet chyb při čtení: 25\n  záznam 1\n"},
      {"a read inside the read", 4, true, 1, "soubor.x: počet chyb při čtení: 4\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScopedHeadlessServices services;
    ReaderDiagnostics d;
    {
      ReaderRun run(d, "soubor.x");
      for (int i = 1; i <= row.damaged; ++i) {
        if (row.nested && i == 2) {
          ReaderRun inner(d, "vnitřní");
          d.Damaged("záznam " + std::to_string(i));
          continue;
        }
        d.Damaged("záznam " + std::to_string(i));
      }
      EXPECT_TRUE(services.ui.shown.empty()) << "told before the run ended";
    }
    ASSERT_EQ(services.ui.shown.size(), row.boxes);
    EXPECT_EQ(d.RunCount(), size_t(row.damaged));
    if (row.boxes == 0) continue;
    const ShownBox& box = services.ui.shown.front();
    EXPECT_EQ(box.text.rfind(row.first, 0), 0u) << box.text;
    EXPECT_EQ(box.kind, MsgKind::Warning);
    // The listed texts stop at kListed; an ellipsis says there were more.
    const bool cut = size_t(row.damaged) > ReaderDiagnostics::kListed;
    EXPECT_EQ(box.text.find("záznam " + std::to_string(ReaderDiagnostics::kListed + 1)), std::string::npos);
    EXPECT_EQ(box.text.find("…") != std::string::npos, cut) << box.text;
  }
}

TEST(ReaderDiagnostics, RunsCountApartAndTheReaderKeepsItsFirstTexts) {
  ScopedHeadlessServices services;
  ReaderDiagnostics d(nullptr, /*kept=*/3);
  for (int run = 1; run <= 2; ++run) {
    ReaderRun r(d, "běh " + std::to_string(run));
    for (int i = 0; i < 2; ++i) d.Damaged("běh " + std::to_string(run) + " záznam " + std::to_string(i));
  }
  ASSERT_EQ(services.ui.shown.size(), 2u);
  EXPECT_EQ(services.ui.shown[1].text.rfind("běh 2: počet chyb při čtení: 2", 0), 0u) << services.ui.shown[1].text;
  EXPECT_EQ(d.Total(), 4u);
  EXPECT_EQ(d.Kept(), (std::vector<std::string>{"běh 1 záznam 0", "běh 1 záznam 1", "běh 2 záznam 0"}));
  // Outside a run nothing is told: the record is only kept and counted.
  d.Damaged("mimo běh");
  d.End();
  EXPECT_EQ(services.ui.shown.size(), 2u);
  EXPECT_EQ(d.Total(), 5u);
}

TEST(ReaderDiagnostics, InsideAReportScopeTheRunIsOneItem) {
  ScopedHeadlessServices services;
  ReaderDiagnostics d;
  std::vector<ReportItem> items;
  {
    ReportScope scope;
    {
      ReaderRun run(d, "soubor.x");
      for (int i = 0; i < 500; ++i) d.Damaged("záznam");
    }
    items = scope.Take();
  }
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text.rfind("soubor.x: počet chyb při čtení: 500", 0), 0u);
  EXPECT_TRUE(services.ui.shown.empty());
}

}  // namespace
}  // namespace sulka::testing
