// Message groups hand a message to their members in order, never back to
// its sender, and stop at the member that takes it; task models keep task
// names per class.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "shell/taskmodels.h"
#include "shell_fixture.h"

namespace sulka::testing {
namespace {

// A member that remembers what it got and takes it when told to.
class TGroupMember : public TOwnerEntity {
  SULKA_CLASS(TGroupMember, TOwnerEntity)
 public:
  TGroupMember() = default;
  std::vector<std::string>* log = nullptr;
  bool takes = false;
  void HandleMessage(TFenraMessage*& msg, bool& handled) override {
    log->push_back(GetName());
    handled = takes;
  }
};
SULKA_DEFINE_CLASS(TGroupMember, "T_Tests") {}

TEST_F(ShellTest, GroupPassesMessagesOnButNeverBackToTheSender) {
  Owned<TGroup> group = MakeOwned<TGroup>();
  std::vector<std::string> log;
  std::vector<TGroupMember*> members;
  for (const char* name : {"a", "b", "c"}) {
    auto* m = new TGroupMember();
    m->SetName(name);
    m->log = &log;
    group->SetNextElement(m);
    members.push_back(m);
  }
  struct Case {
    int sender;  // -1: from outside the group
    int taker;   // -1: nobody takes it
    std::vector<std::string> seen;
    bool handled;
  } cases[] = {
      {-1, -1, {"a", "b", "c"}, false},
      {0, -1, {"b", "c"}, false},
      {1, 2, {"a", "c"}, true},
      {-1, 0, {"a"}, true},
  };
  for (const Case& c : cases) {
    log.clear();
    for (int i = 0; i < 3; ++i) members[static_cast<size_t>(i)]->takes = i == c.taker;
    TFenraMessage* msg = new TFenraMessage(50, c.sender >= 0 ? members[static_cast<size_t>(c.sender)] : nullptr,
                                           group.get(), nullptr);
    bool handled = false;
    group->HandleMessage(msg, handled);
    EXPECT_EQ(log, c.seen);
    EXPECT_EQ(handled, c.handled);
    msg->Free();
  }
  // An empty group passes nothing on.
  Owned<TGroup> empty = MakeOwned<TGroup>();
  TFenraMessage* msg = new TFenraMessage(50, nullptr, empty.get(), nullptr);
  bool handled = false;
  empty->HandleMessage(msg, handled);
  EXPECT_FALSE(handled);
  msg->Free();
}

TEST_F(ShellTest, TaskModelsKeepTaskNamesPerClass) {
  Owned<TTaskModelEntity> models = MakeOwned<TTaskModelEntity>();
  models->SetNewClassName("TTool");
  ASSERT_NE(models->GetActualTaskModel(), nullptr);
  models->GetActualTaskModel()->GetTasks()->SetNextName("Vyber");
  EXPECT_EQ(models->GetActualTaskModel()->GetTasks()->GetName(), "TASKS");
  auto* found = models->FindModelFor(&TTechnology::StaticClass());
  ASSERT_NE(found, nullptr);
  ASSERT_NE(found->As<TTaskModel>(), nullptr);
  EXPECT_EQ(found->As<TTaskModel>()->GetTasks()->GetItemName(0), "Vyber");
}

}  // namespace
}  // namespace sulka::testing
