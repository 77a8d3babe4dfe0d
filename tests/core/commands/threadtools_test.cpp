#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/base/text.h"
#include "core/commands/threadtools.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "world_fixture.h"

namespace sulka {

// The thread on which the last TWindowHolder was freed.
std::thread::id gWindowFreedOn;

// Stands for an element that holds a window: its class says so, and it
// notes where it dies.
class TWindowHolder : public TOwnerEntity {
  SULKA_CLASS(TWindowHolder, TOwnerEntity)
 public:
  TWindowHolder() = default;

 protected:
  void Destroying() override {
    gWindowFreedOn = std::this_thread::get_id();
    TOwnerEntity::Destroying();
  }
};
SULKA_DEFINE_CLASS(TWindowHolder, "ThreadToolsTests") { b.Class().FreedOnMainThread = true; }

// A descendant inherits what its class record says.
class TWindowHolderKind : public TWindowHolder {
  SULKA_CLASS(TWindowHolderKind, TWindowHolder)
 public:
  TWindowHolderKind() = default;
};
SULKA_DEFINE_CLASS(TWindowHolderKind, "ThreadToolsTests") {}

// Fails while it is freed, as a damaged element might.
class TBrokenElement : public TOwnerElement {
  SULKA_CLASS(TBrokenElement, TOwnerElement)
 public:
  TBrokenElement() = default;

 protected:
  void Destroying() override {
    TOwnerElement::Destroying();
    throw std::runtime_error("rozbitý prvek");
  }
};
SULKA_DEFINE_CLASS(TBrokenElement, "ThreadToolsTests") {}

namespace {

using sulka::testing::WorldTest;

// Records on which thread every box was shown.
class ThreadUi : public HeadlessUi {
 public:
  MsgResult MessageBox(std::string_view text, std::string_view caption, MsgKind kind,
                       MsgButtons buttons) override {
    threads.push_back(std::this_thread::get_id());
    return HeadlessUi::MessageBox(text, caption, kind, buttons);
  }
  std::vector<std::thread::id> threads;
};

class ThreadToolsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Services().Set<UiService>(&ui);
    model = new TOwnerEntity();
    model->SetName("model");
    world->GetObjectModel()->SetNextElement(model);
    dir = std::filesystem::temp_directory_path() / ("sulka_threads_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    WaitForBackgroundThreads();
    Deliver();
    Services().Set<UiService>(&services.ui);
    std::filesystem::remove_all(dir);
    WorldTest::TearDown();
  }

  // Runs TFree_ on the element and answers whether the tool survived.
  void FreeInBackground(TElement* e, TTool* tool = nullptr) {
    auto* own = tool ? nullptr : new TFree_();
    TTool* t = tool ? tool : own;
    t->SetInput(e);
    t->DoIt();
    EXPECT_EQ(t->GetInput(), nullptr);
    if (own) own->Free();
  }
  // Lets the workers finish and the main thread deliver what they posted.
  void Finish() {
    WaitForBackgroundThreads();
    Deliver();
  }
  int Notices() const {
    int n = 0;
    for (const auto& b : ui.shown) n += b.text == kThreadEndText;
    return n;
  }
  void ExpectEveryBoxOnMainThread() {
    for (const auto& id : ui.threads) EXPECT_EQ(id, std::this_thread::get_id());
  }
  // A tree of entities, one of which holds more than 200 children: freeing
  // that one lets pending messages run, which must not happen off the main
  // thread.
  TOwnerEntity* BuildTree(int wide = 250) {
    auto* root = new TOwnerEntity();
    root->SetName("tree");
    for (int i = 0; i < 3; ++i) {
      auto* branch = new TOwnerEntity();
      root->SetNextElement(branch);
      for (int j = 0; j < (i == 0 ? wide : 20); ++j)
        branch->SetNextElement(TStringElement::CreateNamed("v" + std::to_string(j), "x"));
    }
    model->SetNextElement(root);
    return root;
  }
  std::string WriteScript(const std::string& name, const std::string& text) {
    const auto path = dir / name;
    std::ofstream(path, std::ios::binary) << Utf8ToCp1250(text);
    return path.string();
  }

  ThreadUi ui;
  TOwnerEntity* model = nullptr;
  std::filesystem::path dir;
};

TEST_F(ThreadToolsTest, FreeHandsOnlyADetachedTreeToItsWorker) {
  struct Case {
    const char* what;
    // Builds the input; the outside container (if any) keeps a shared part.
    std::function<TElement*(TOwnerEntity* outside, TFree_* tool)> build;
    bool freedAtOnce;    // unreachable by handle as soon as DoIt returns
    bool outsideKeeps;   // the shared part survives in the outside container
  };
  const Case cases[] = {
      {"no input", [](TOwnerEntity*, TFree_*) -> TElement* { return nullptr; }, false, false},
      {"tree held by the model only", [this](TOwnerEntity*, TFree_*) -> TElement* { return BuildTree(); }, true,
       false},
      {"tree sharing an element with the model",
       [this](TOwnerEntity* outside, TFree_*) -> TElement* {
         TOwnerEntity* root = BuildTree();
         auto* shared = new TOwnerEntity();
         shared->SetName("shared");
         static_cast<TEntity*>(root->GetElement(1))->SetNextElement(shared);
         outside->SetNextElement(shared);
         return root;
       },
       false, true},
      {"tree holding the tool itself",
       [this](TOwnerEntity*, TFree_* tool) -> TElement* {
         TOwnerEntity* root = BuildTree();
         root->SetNextElement(tool);
         return root;
       },
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Clear();
    ui.threads.clear();
    auto* outside = new TOwnerEntity();
    model->SetNextElement(outside);
    auto* tool = new TFree_();
    const int32_t toolHandle = HandleOf(tool);
    TElement* input = c.build(outside, tool);
    const int32_t inputHandle = HandleOf(input);
    // Waiting messages belong to the main thread, whoever frees the tree.
    std::thread::id ranOn;
    services.pump.Queue([&ranOn] { ranOn = std::this_thread::get_id(); });

    tool->SetInput(input);
    tool->DoIt();
    if (ElementByHandle(toolHandle)) {
      EXPECT_EQ(tool->GetInput(), nullptr);
    }
    if (input) {
      EXPECT_EQ(model->IndexOf(input), -1) << "still in the model";
      EXPECT_EQ(ElementByHandle(inputHandle) == nullptr, c.freedAtOnce);
    }
    Finish();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(ElementByHandle(inputHandle), nullptr);
    EXPECT_EQ(outside->GetCount(), c.outsideKeeps ? 1 : 0);
    if (c.outsideKeeps && outside->GetCount() == 1) {
      EXPECT_EQ(outside->GetElement(0)->GetOwnersCount(), 1);
    }
    EXPECT_EQ(Notices(), 1);
    ExpectEveryBoxOnMainThread();
    if (TElement* t = ElementByHandle(toolHandle)) t->Free();
    outside->Free();
  }
}

// Windows, controls and devices belong to the main thread: a tree that
// holds one, however deep, is freed there, and a tree of plain data still
// goes to a worker.
TEST_F(ThreadToolsTest, ATreeHoldingAWindowIsFreedOnTheMainThread) {
  struct Case {
    const char* what;
    std::function<TElement*()> holder;  // nil: plain data only
    bool onMainThread;
  };
  const Case cases[] = {
      {"plain data", nullptr, false},
      {"a window holder", [] { return new TWindowHolder(); }, true},
      {"a class derived from one", [] { return new TWindowHolderKind(); }, true},
  };
  EXPECT_FALSE(TOwnerEntity::StaticClass().FreedOnMainThread);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Clear();
    ui.threads.clear();
    gWindowFreedOn = {};
    TOwnerEntity* root = BuildTree();
    int32_t holderHandle = 0;
    if (c.holder) {
      TElement* holder = c.holder();
      holderHandle = HandleOf(holder);
      static_cast<TEntity*>(root->GetElement(2))->SetNextElement(holder);
    }
    const int32_t rootHandle = HandleOf(root);
    FreeInBackground(root);
    // A tree given to a worker is out of reach at once; one freed on the
    // main thread waits for the next message.
    EXPECT_EQ(ElementByHandle(rootHandle) != nullptr, c.onMainThread);
    Finish();
    EXPECT_EQ(ElementByHandle(rootHandle), nullptr);
    if (c.holder) {
      EXPECT_EQ(ElementByHandle(holderHandle), nullptr);
      EXPECT_EQ(gWindowFreedOn, std::this_thread::get_id());
    }
    EXPECT_EQ(Notices(), 1);
    ExpectEveryBoxOnMainThread();
  }
}

// An element that fails while the worker frees it is reported on the main
// thread, before the notice; the worker itself shows nothing.
TEST_F(ThreadToolsTest, AFailureWhileFreeingIsReportedOnTheMainThread) {
  TOwnerEntity* root = BuildTree(10);
  static_cast<TEntity*>(root->GetElement(1))->SetNextElement(new TBrokenElement());
  root->SetNextElement(new TBrokenElement());
  FreeInBackground(root);
  WaitForBackgroundThreads();
  EXPECT_TRUE(ui.shown.empty()) << "a box from the worker";
  Deliver();
  ASSERT_EQ(ui.shown.size(), 2u);
  EXPECT_EQ(ui.shown[0].text, "rozbitý prvek\nrozbitý prvek");
  EXPECT_EQ(ui.shown[0].kind, MsgKind::Error);
  EXPECT_EQ(ui.shown[1].text, kThreadEndText);
  ExpectEveryBoxOnMainThread();
}

// The main thread keeps working on the model, posting and delivering
// messages, while workers free trees that were part of it. Run under the
// sanitizers, a worker touching anything the main thread uses, or a handle
// into a tree being freed, shows as an error here.
TEST_F(ThreadToolsTest, FreeStress) {
  constexpr int kRounds = 40;
  std::vector<std::thread::id> ranOn;
  std::vector<ElementRef<TElement>> refs;
  for (int round = 0; round < kRounds; ++round) {
    TOwnerEntity* tree = BuildTree(400);
    refs.emplace_back(tree->GetElement(0));
    refs.emplace_back(static_cast<TEntity*>(tree->GetElement(0))->GetElement(7));
    services.pump.Queue([&ranOn] { ranOn.push_back(std::this_thread::get_id()); });
    FreeInBackground(tree);
    // Meanwhile: the model changes, messages flow, handles are read.
    TOwnerEntity* other = BuildTree(300);
    for (const auto& r : refs) EXPECT_EQ(r.get(), nullptr);
    Deliver();
    other->Free();
    EXPECT_EQ(model->GetCount(), 0);
  }
  Finish();
  EXPECT_EQ(ranOn.size(), static_cast<size_t>(kRounds));
  for (const auto& id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(Notices(), kRounds);
  ExpectEveryBoxOnMainThread();
}

TEST_F(ThreadToolsTest, ScriptRunsBetweenTheMainThreadsMessages) {
  auto* data = TStringElement::CreateNamed("a", "before");
  model->SetNextElement(data);
  const std::string script = WriteScript("zmena.zof",
                                         "WORLD.ObjectModel.model.a.Value = 'první'\n"
                                         "WORLD.ObjectModel.model.a.Value = 'poslední'\n");
  auto* tool = new TZOF_();
  tool->FileName = script;
  tool->DoIt();
  // Returned at once, and nothing touched the model behind the main
  // thread's back.
  EXPECT_EQ(data->GetAsString(), "before");
  EXPECT_EQ(Notices(), 0);
  Deliver();
  EXPECT_EQ(data->GetAsString(), "poslední");
  Deliver();
  EXPECT_EQ(Notices(), 1);
  ExpectEveryBoxOnMainThread();
  tool->Free();
}

TEST_F(ThreadToolsTest, ScriptRunsEndWithTheirNotice) {
  struct Case {
    const char* what;
    std::vector<std::string> files;  // one TZOF_ run each
    std::vector<std::string> boxes;  // what the user sees, in order
  };
  const std::string missing = (dir / "neni.zof").string();
  const std::string ok = WriteScript("ok.zof", "WORLD.ObjectModel.model.Name = 'model'\n");
  const Case cases[] = {
      {"missing file", {missing}, {"Skriptový soubor " + missing + " nenalezen !", kThreadEndText}},
      {"two runs in a row", {ok, ok}, {kThreadEndText, kThreadEndText}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Clear();
    ui.threads.clear();
    for (const std::string& f : c.files) {
      auto* tool = new TZOF_();
      tool->FileName = f;
      tool->DoIt();
      tool->Free();
    }
    Finish();
    Deliver();
    EXPECT_EQ(ui.Texts(), c.boxes);
    ExpectEveryBoxOnMainThread();
  }
}

TEST(ThreadTools, EveryScriptArgumentIsTheFileName) {
  auto* tool = new TZOF_();
  for (int i : {0, 1, 5}) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tool->GetArgumentName(i), "FileName");
  }
  tool->Free();
}

}  // namespace
}  // namespace sulka
