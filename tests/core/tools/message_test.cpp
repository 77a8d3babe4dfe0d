#include <thread>

#include "core/elements/catalogue.h"
#include "core/elements/pathlang.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "world_fixture.h"

namespace sulka {
namespace {

using testing::TProbe;
using testing::TRecorder;
using MessageTest = testing::WorldTest;

TEST_F(MessageTest, MessageWithoutReceiverReachesMainTool) {
  auto* probe = new TProbe();
  PostMessageTo(probe, 47, nullptr, nullptr);
  EXPECT_TRUE(main->seen.empty());  // posted: nothing happens before routing
  Deliver();
  ASSERT_EQ(main->seen.size(), 1u);
  EXPECT_EQ(main->seen[0].code, 47);
  EXPECT_EQ(main->seen[0].receiver, main);
  EXPECT_EQ(main->seen[0].sender, probe);
  probe->Free();
}

TEST_F(MessageTest, EnvelopeHandsMessagesToItsTechnology) {
  auto* tech = new TRecorder();
  main->AddTool(tech);
  auto* child = new testing::TStepTool();
  tech->AddTool(child);
  PostToOwners(child, 5, nullptr);  // its owner is the tool list
  Deliver();
  ASSERT_EQ(tech->seen.size(), 1u);
  EXPECT_EQ(tech->seen[0].receiver, tech);
  EXPECT_TRUE(main->seen.empty());
}

TEST_F(MessageTest, KillDataDecidesWhetherDataDiesWithTheMessage) {
  for (bool kill : {true, false}) {
    auto* data = new TProbe();
    const int32_t h = data->Handle();
    auto* m = new TFenraMessage(9, nullptr, main, data, /*ignored*/ true);
    EXPECT_FALSE(m->KillData);  // only the property sets it
    m->KillData = kill;
    m->Post();
    Deliver();
    EXPECT_EQ(ElementByHandle(h) == nullptr, kill);
    if (!kill) data->Free();
  }
}

TEST_F(MessageTest, PostItAndSendIt) {
  auto* m = new TFenraMessage(12, nullptr, nullptr, nullptr);
  m->SetPropertyText("PostIt", "0");  // keeps its code
  auto* n = new TFenraMessage(12, nullptr, nullptr, nullptr);
  n->SetPropertyText("PostIt", "47");
  Deliver();
  auto* s = new TFenraMessage(0, nullptr, nullptr, nullptr);
  s->SetPropertyText("SendIt", "3");  // routed before the write returns
  EXPECT_EQ(MainCodes(), (std::vector<int32_t>{12, 47, 3}));
}

TEST_F(MessageTest, OwnersGetOneMessageEach) {
  auto* probe = new TProbe();
  TRecorder* owners[3];
  for (auto*& o : owners) {
    o = new TRecorder();
    main->AddTool(o);
    o->SetNextElement(probe);
  }
  PostToOwners(probe, 20, nullptr);
  EXPECT_EQ(services.pump.Pending(), 3u);
  PostTextToOwners(probe, 8, "Chyba");
  Deliver();
  for (auto* o : owners) {
    EXPECT_EQ(o->seen.size(), 2u);
    if (o->seen.size() != 2u) continue;
    EXPECT_EQ(o->seen[0].receiver, o);
    EXPECT_EQ(o->seen[1].text, "Chyba");
  }
  SendToOwners(probe, 21, nullptr);
  for (auto* o : owners) EXPECT_EQ(o->seen.back().code, 21);
}

TEST_F(MessageTest, HandleByOwners) {
  auto* lonely = new TProbe();
  TFenraMessage* m = new TFenraMessage(1, nullptr, nullptr, nullptr);
  bool handled = false;
  HandleByOwners(lonely, m, handled);
  EXPECT_TRUE(handled);

  auto* failing = new TRecorder();
  failing->Throw = true;
  auto* good = new TRecorder();
  failing->SetNextElement(lonely);
  good->SetNextElement(lonely);
  handled = false;
  m->Message = 77;
  HandleByOwners(lonely, m, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(services.ui.Texts(), (std::vector<std::string>{"77"}));
  EXPECT_EQ(good->seen.size(), 1u);
  m->Free();
  failing->Free();
  good->Free();
}

// An owner whose handler frees the element named by Victim and leaves the
// message unhandled.
class TFreeingOwner : public TOwnerEntity {
  SULKA_CLASS(TFreeingOwner, TOwnerEntity)
 public:
  TFreeingOwner() = default;
  int32_t Victim = 0;
  int got = 0;
  void HandleMessage(TFenraMessage*&, bool&) override {
    ++got;
    if (TElement* v = ElementByHandle(Victim)) v->Free();
  }
};
SULKA_DEFINE_CLASS(TFreeingOwner, "T_Tests") {}

TEST_F(MessageTest, OwnerHandlersMayFreeOtherOwnersOrTheElement) {
  struct Case {
    const char* victim;  // freed by the first owner's handler
    bool send;           // SendToOwners, else HandleByOwners
  } cases[] = {{"second", true}, {"element", true}, {"second", false}, {"element", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("row " + std::to_string(&c - &cases[0]));
    const std::string victim = c.victim;
    auto* first = new TFreeingOwner();
    auto* second = new TFreeingOwner();
    auto* x = new TProbe();
    first->SetNextElement(x);
    second->SetNextElement(x);
    first->Victim = victim == "second" ? second->Handle() : x->Handle();
    const int32_t hSecond = second->Handle();
    if (c.send) {
      SendToOwners(x, 9, nullptr);
    } else {
      auto* m = new TFenraMessage(9, nullptr, nullptr, nullptr);
      bool handled = false;
      HandleByOwners(x, m, handled);
      EXPECT_TRUE(handled);
      m->Free();
    }
    EXPECT_EQ(first->got, 1) << victim;
    // The second owner is still asked when only the element went.
    EXPECT_EQ(ElementByHandle(hSecond) != nullptr, victim == "element") << victim;
    if ((ElementByHandle(hSecond) != nullptr) != (victim == "element")) continue;
    if (victim == "element") {
      EXPECT_EQ(second->got, 1);
      second->Free();
    }
    first->Free();
  }
}

// Keeps the messages it is given instead of letting the routing free them.
class TKeeper : public TTool {
  SULKA_CLASS(TKeeper, TTool)
 public:
  TKeeper() = default;
  std::vector<TFenraMessage*> kept;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    kept.push_back(msg);
    msg = nullptr;
    handled = true;
  }
};
SULKA_DEFINE_CLASS(TKeeper, "T_Tests") {}

TEST_F(MessageTest, HandlerMayTakeTheMessageOver) {
  auto* keeper = new TKeeper();
  main->AddTool(keeper);
  PostMessageTo(keeper, 6, keeper, nullptr);
  Deliver();
  ASSERT_EQ(keeper->kept.size(), 1u);
  EXPECT_EQ(keeper->kept[0]->Message, 6);  // still alive: the routing did not free it
  keeper->kept[0]->Free();
}

TEST_F(MessageTest, RoutingSurvivesFailuresAndDeadReceivers) {
  main->Throw = true;
  (new TFenraMessage(7, nullptr, nullptr, nullptr))->Post();
  Deliver();  // the failure is swallowed, the message freed
  main->Throw = false;

  auto* gone = new TRecorder();
  auto* m = new TFenraMessage(4, nullptr, gone, nullptr);
  gone->Free();
  m->Post();
  Deliver();  // the receiver died: nobody gets it
  EXPECT_TRUE(main->seen.empty());

  world->ApplicationException("Division by zero");
  EXPECT_EQ(services.ui.Texts().back(), "World Level Error :Division by zero");
}

TEST_F(MessageTest, MessagesFromOtherThreadsAreRoutedInOrderOnTheMainThread) {
  std::thread worker([] {
    for (int i = 0; i < 50; ++i) (new TFenraMessage(100 + i, nullptr, nullptr, nullptr))->Post();
  });
  worker.join();
  Deliver();
  ASSERT_EQ(main->seen.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(main->seen[static_cast<size_t>(i)].code, 100 + i);
}

TEST_F(MessageTest, UndeliveredMessagesAreFreed) {
  auto* data = new TProbe();
  const int32_t h = data->Handle();
  auto* m = new TFenraMessage(1, nullptr, nullptr, data);
  m->KillData = true;
  m->Post();
  services.pump.Discard();
  EXPECT_EQ(ElementByHandle(h), nullptr);
}

TEST_F(MessageTest, PostedMessageFreedBeforeItsTurnIsDropped) {
  // A script still knows the message it posted and may free it, or post it
  // once more; the queue holds it by handle.
  auto* freed = new TFenraMessage(5, nullptr, nullptr, nullptr);
  freed->Post();
  freed->Free();
  auto* twice = new TFenraMessage(6, nullptr, nullptr, nullptr);
  twice->Post();
  twice->Post();
  Deliver();
  EXPECT_EQ(MainCodes(), (std::vector<int32_t>{6}));
}

// Frees the messages it is given itself, leaving the routing a second Free.
class TFreer : public TTool {
  SULKA_CLASS(TFreer, TTool)
 public:
  TFreer() = default;
  int got = 0;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    ++got;
    msg->Free();
    handled = true;
  }
};
SULKA_DEFINE_CLASS(TFreer, "T_Tests") {}

// A tool's long run lets messages through again and again while the
// program's loop waits for it: a message nobody can hold once it is
// delivered goes back at once, one its poster still knows waits for the
// loop, and a handler that freed its message itself costs nothing twice.
TEST_F(MessageTest, InsideARunOnlyMessagesSomeoneMayHoldWaitForTheLoop) {
  auto* probe = new TProbe();
  auto* owner = new TRecorder();
  main->AddTool(owner);
  owner->SetNextElement(probe);
  auto* freer = new TFreer();
  main->AddTool(freer);
  const size_t before = DeferredObjectCount();
  TFenraMessage* known = nullptr;
  {
    NestedMessageRun run;
    for (int i = 0; i < 100; ++i) {
      PostToOwners(probe, 20, nullptr);
      PostTextToOwners(probe, 8, "Chyba");
      PostText(probe, 8, "Hotovo", owner);
      PostMessageTo(probe, 21, owner, nullptr);
    }
    Deliver();
    EXPECT_EQ(owner->seen.size(), 400u);
    EXPECT_EQ(DeferredObjectCount(), before);

    known = new TFenraMessage(22, nullptr, owner, nullptr);
    known->Post();
    PostMessageTo(nullptr, 23, freer, nullptr);
    Deliver();
    EXPECT_EQ(freer->got, 1);
    EXPECT_EQ(DeferredObjectCount(), before + 2);
    EXPECT_TRUE(known->IsBeingFreed());  // still readable: its memory waits
  }
  services.pump.RunAsOutermostLoop();
  EXPECT_EQ(DeferredObjectCount(), 0u);
}

TEST_F(MessageTest, ASecondWorldDoesNotReplaceTheRunningOne) {
  auto* other = new TWorld();  // as a file or a script could make one
  EXPECT_EQ(World(), world);
  other->Free();
  EXPECT_EQ(World(), world);
  EXPECT_EQ(world->GetObjectClasses(), ElementClasses());
  EXPECT_NE(ElementClasses()->FindClass("TWorld"), nullptr);
}

TEST_F(MessageTest, WorldChildren) {
  TObjectModel* model = world->GetObjectModel();
  EXPECT_EQ(world->GetObjectModel(), model);
  EXPECT_EQ(model->GetName(), "Object model");
  EXPECT_EQ(world->FindElementByName("Object model"), model);
  EXPECT_EQ(world->CountOfClass(TObjectModel::StaticClass()), 1);
  EXPECT_EQ(world->GetObjectClasses(), ElementClasses());
  EXPECT_EQ(GetTextByPath(world, "ObjectClasses.FINDELEMENTBYNAME(TWorld).ElementClassName"), "TWorld");
  EXPECT_EQ(world->GetPropertyText("ApplicTitle"), "SULKA");

  auto* other = new TRecorder();
  const int32_t h = main->Handle();
  world->SetMainTool(other);  // the previous main tool is freed
  EXPECT_EQ(ElementByHandle(h), nullptr);
  main = other;
}

}  // namespace
}  // namespace sulka
