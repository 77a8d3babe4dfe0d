#include "platform/services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Services of the kinds the layers declare: an interface pointer, a plain
// function, a function object, and a record of hooks that says itself
// when it is empty.
struct CounterService {
  using Value = int*;
  static constexpr std::string_view kName = "Counter";
};
int Seven() { return 7; }
struct FunctionService {
  using Value = int (*)();
  static constexpr std::string_view kName = "Function";
};
struct CallbackService {
  using Value = std::function<std::string(int)>;
  static constexpr std::string_view kName = "Callback";
};
struct Hooks {
  std::function<void()> first;
  std::function<void()> second;
};
struct HooksService {
  using Value = Hooks;
  static constexpr std::string_view kName = "Hooks";
  static bool IsEmpty(const Value& h) { return !h.first && !h.second; }
};
// Used for the first time inside a scope only.
struct LateService {
  using Value = int*;
  static constexpr std::string_view kName = "Late";
};

bool Lists(std::string_view name) {
  const std::vector<std::string_view> installed = Services().Installed();
  return std::find(installed.begin(), installed.end(), name) != installed.end();
}

// Installs each kind of service in a scope; inside, the registry holds and
// lists it; after the scope it is empty again and no longer listed.
TEST(ServiceRegistryTest, EveryKindOfServiceIsInstalledListedAndGivenBack) {
  int counter = 3;
  struct Row {
    std::string_view name;
    std::function<void(ScopedServices&)> install;
    std::function<bool()> installed;
  };
  const std::vector<Row> rows = {
      {"Counter", [&](ScopedServices& s) { s.Set<CounterService>(&counter); },
       [&] { return Services().Get<CounterService>() == &counter; }},
      {"Function", [](ScopedServices& s) { s.Set<FunctionService>(&Seven); },
       [] { return Services().Get<FunctionService>() && Services().Get<FunctionService>()() == 7; }},
      {"Callback", [](ScopedServices& s) { s.Set<CallbackService>([](int i) { return std::to_string(i); }); },
       [] { return Services().Get<CallbackService>() && Services().Get<CallbackService>()(12) == "12"; }},
      {"Hooks", [](ScopedServices& s) { s.Set<HooksService>(Hooks{nullptr, [] {}}); },
       [] { return static_cast<bool>(Services().Get<HooksService>().second); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    {
      ScopedServices scope;
      EXPECT_FALSE(Lists(row.name));
      row.install(scope);
      EXPECT_TRUE(row.installed());
      EXPECT_TRUE(Lists(row.name));
    }
    EXPECT_FALSE(row.installed());
    EXPECT_FALSE(Lists(row.name));
  }
}

TEST(ServiceRegistryTest, AScopePutsBackWhatWasInstalledBeforeIt) {
  int outer = 1, inner = 2;
  ScopedServices outerScope(ServiceSet().With<CounterService>(&outer));
  {
    ScopedServices innerScope(ServiceSet().With<CounterService>(&inner));
    EXPECT_EQ(Services().Get<CounterService>(), &inner);
    // Changed by hand inside the scope: given back as well.
    Services().Set<FunctionService>(&Seven);
    Services().Get<HooksService>().first = [] {};
  }
  EXPECT_EQ(Services().Get<CounterService>(), &outer);
  EXPECT_EQ(Services().Get<FunctionService>(), nullptr);
  EXPECT_FALSE(Services().Get<HooksService>().first);
}

// A service whose slot did not exist when the scope began was at its
// default then, and is at its default again when the scope ends.
TEST(ServiceRegistryTest, AServiceFirstUsedInsideAScopeEndsEmpty) {
  int late = 5;
  {
    ScopedServices scope;
    Services().Set<LateService>(&late);
    EXPECT_TRUE(Lists("Late"));
  }
  EXPECT_EQ(Services().Get<LateService>(), nullptr);
}

TEST(ServiceRegistryTest, ResetEmptiesEveryService) {
  int counter = 3;
  ScopedServices keep;  // what the test process had comes back afterwards
  Services().Install(ServiceSet()
                         .With<CounterService>(&counter)
                         .With<FunctionService>(&Seven)
                         .With(ServiceSet().With<HooksService>(Hooks{[] {}, nullptr})));
  EXPECT_TRUE(Lists("Counter"));
  EXPECT_TRUE(Lists("Function"));
  EXPECT_TRUE(Lists("Hooks"));
  Services().Reset();
  EXPECT_TRUE(Services().Installed().empty());
  EXPECT_EQ(Services().Get<CounterService>(), nullptr);
}

// The user interface and the pump fall back to the headless ones.
TEST(ServiceRegistryTest, WithoutInstalledServicesUiAndPumpAreHeadless) {
  ScopedServices keep;
  Services().Reset();
  EXPECT_NE(dynamic_cast<HeadlessUi*>(&Ui()), nullptr);
  EXPECT_NE(dynamic_cast<HeadlessMessagePump*>(&MessagePump()), nullptr);
  {
    ScopedHeadlessServices services;
    EXPECT_EQ(&Ui(), &services.ui);
    EXPECT_EQ(&MessagePump(), &services.pump);
    Ui().Beep();
    EXPECT_EQ(services.ui.beeps, 1);
  }
  EXPECT_TRUE(Services().Installed().empty());
}

// A failure reaching the message loop goes to the installed handler, and
// without one to an error box.
std::string gHandled;
TEST(ServiceRegistryTest, UnhandledFailuresGoToTheInstalledHandler) {
  ScopedHeadlessServices services;
  gHandled.clear();
  ReportUnhandledFailure("bez obsluhy");
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_EQ(services.ui.shown[0].text, "bez obsluhy");
  Services().Set<UnhandledFailureService>([](const std::string& m) { gHandled = m; });
  ReportUnhandledFailure("s obsluhou");
  EXPECT_EQ(gHandled, "s obsluhou");
  EXPECT_EQ(services.ui.shown.size(), 1u);
}

}  // namespace
}  // namespace sulka
