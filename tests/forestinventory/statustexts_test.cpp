// Status texts of the unit's reads and writes show a text and run nothing:
// a message waiting in the queue that closes the unit (a window closed, a
// menu command) runs only once the work has returned, never in the middle
// of it, whichever status text it waited at.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"
#include "core/elements/owned.h"
#include "forestdata/inventory/kev98/datamodule.h"
#include "forestdata/inventory/kev98/reader.h"
#include "forestdata/inventory/kev98/writer.h"
#include "forestdata/inventory/registration.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/records/model/records.h"
#include "sourcefixture.h"
#include "support/platform/headlessservices.h"
#include "tables/table.h"

namespace sulka {
namespace {

enum class StatusTextWork { Read, Write };
struct StatusTextCase {
  const char* name;
  bool kev97;
  StatusTextWork work;
};
const StatusTextCase kStatusTextCases[] = {
    {"Kev98Read", false, StatusTextWork::Read},
    {"Kev97Read", true, StatusTextWork::Read},
    {"Kev98Write", false, StatusTextWork::Write},
};

class StatusTexts : public ::testing::TestWithParam<StatusTextCase> {
 protected:
  void SetUp() override { RegisterForestInventoryClasses(); }
  ScopedHeadlessServices services;
};

// Every compartment of the unit, read as a window reads it: the header and
// the first with Reload, then one by one.
std::vector<int> ReadEveryCompartment(TLesniCelek& unit) {
  std::vector<int> read;
  if (!unit.Reload()) return read;
  read.push_back(unit.GetLHC()->GetOddeleni()->GetODD());
  while (unit.LoadOddeleni(false)) read.push_back(unit.GetLHC()->GetOddeleni()->GetODD());
  return read;
}

// The reads of both Kev generations (the unit's Reload and LoadOddeleni),
// and a compartment written into Kev 98 tables, each with the closing
// message waiting at each of its status texts in turn.
TEST_P(StatusTexts, AMessageThatClosesTheUnitWaitsUntilTheWorkReturns) {
  const StatusTextCase& c = GetParam();
  // Runs the work once with the closing message queued at the status text
  // `closeAt` (0: never); answers how many status texts it showed.
  auto run = [&](int closeAt) -> int {
    SCOPED_TRACE(std::string(c.name) + ", closed at status text " + std::to_string(closeAt));
    KevSourceOptions options;
    if (c.kev97) {
      options.Kev97 = true;
      options.Layout = KevLayoutKind::Upgraded;
    }
    KevSourceFixture source(options);
    source.AddSmallUnit();
    auto* unit = new TLesniCelek();
    const int32_t handle = HandleOf(unit);
    int shown = 0;
    auto closeAtStatus = [&, handle](std::string_view) {
      if (++shown != closeAt) return;
      services.pump.Queue([handle] {
        if (TElement* e = ElementByHandle(handle)) e->Free();
      });
    };
    if (c.work == StatusTextWork::Read) {
      unit->DetectDataKind(false, source.Data(), false);
      unit->StatusControl = closeAtStatus;
      EXPECT_EQ(ReadEveryCompartment(*unit), (std::vector<int>{1, 2}));
    } else {
      // The unit's first compartment, written into empty tables holding
      // only the unit's row (one module at a time holds the connection).
      TOddeleni* odd = nullptr;
      {
        TOvr98 dm;
        dm.TB_ODD->First();
        NactiOddeleni_DB98(odd, dm, true);
      }
      if (!odd) {
        ADD_FAILURE() << "no compartment read";
        unit->Free();
        return 0;
      }
      unit->SetNextElement(odd);
      KevSourceFixture target;
      TOvr98 targetModule;
      Owned<TLHC> lhc = MakeOwned<TLHC>();
      lhc->RId = 1;
      lhc->LHC_KOD = 312;
      targetModule.TB_LHC->First();
      UlozLHC_DB98(*lhc, targetModule);
      unit->StatusControl = closeAtStatus;
      UlozOddeleni_DB98(*odd, targetModule, true);
      EXPECT_EQ(targetModule.TB_ODD->RecordCount(), 1);
    }
    // The unit lives until the messages run, and goes then.
    EXPECT_EQ(ElementByHandle(handle), unit);
    services.pump.ProcessMessages();
    if (closeAt > 0 && closeAt <= shown) EXPECT_EQ(ElementByHandle(handle), nullptr);
    if (TElement* e = ElementByHandle(handle)) e->Free();
    return shown;
  };
  const int texts = run(0);
  ASSERT_GT(texts, 0);
  for (int at = 1; at <= texts; ++at) run(at);
}

INSTANTIATE_TEST_SUITE_P(Works, StatusTexts, ::testing::ValuesIn(kStatusTextCases),
                         [](const ::testing::TestParamInfo<StatusTextCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sulka
