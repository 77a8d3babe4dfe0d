// The element killers: the all-element killer with its question, classes
// and descendants, shared elements and missing containers; the select
// killer deleting what its pick tool picked and having the window redraw
// the place.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/valueelements.h"
#include "editing/editors/killers.h"
#include "editor_fixture.h"
#include "geometry/rectentity.h"

namespace sulka::testing {

// A class and a descendant of it that the killer tells from others.
class TKillBase : public TOwnerEntity {
  SULKA_CLASS(TKillBase, TOwnerEntity)
 public:
  TKillBase() = default;
};
// An object of this class is also a TKillBase, so it tells a killer that takes descendants from
// one that compares exact classes.
class TKillDerived : public TKillBase {
  SULKA_CLASS(TKillDerived, TKillBase)
 public:
  TKillDerived() = default;
};
SULKA_DEFINE_CLASS(TKillBase, "EditingTests") {}
SULKA_DEFINE_CLASS(TKillDerived, "EditingTests") {}

namespace {

class KillersTest : public EditorTest {
 protected:
  // The tests give the killer its classes by name, so both must be registered before a test body
  // starts.
  void SetUp() override {
    EditorTest::SetUp();
    RegisterElementClass(TKillBase::StaticClass());
    RegisterElementClass(TKillDerived::StaticClass());
  }
  // Texts of the boxes in the order shown, whatever their kind. The kind is not part of the answer
  // and is checked apart.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (const ShownBox& box : services.ui.shown) texts.push_back(box.text);
    return texts;
  }
  // Hands the element back so that the caller can go on using it, as b2 is kept to be put under a
  // second container.
  TOwnerEntity* Add(TEntity* layer, TOwnerEntity* e, const std::string& name) {
    e->SetName(name);
    layer->SetNextElement(e);
    return e;
  }
};

// Every row builds the same four elements, b1, d1, o1 and b2, runs a fresh killer on them and
// compares what is left, what was said and which messages went out.
TEST_F(KillersTest, AllElementKiller) {
  struct Row {
    const char* name;
    std::string path;
    std::string className;
    const char* button;  // the answer to the question; nullptr when none is asked
    std::vector<std::string> left;
    std::vector<std::string> boxes;
    bool redrawn;  // 36 to the owners, 29 to the main tool
    std::string earlier = "";  // a path set before
  };
  const std::string kPath = "WORLD.ObjectModel.KILL";
  // With TKillBase the killer takes b1, b2 and the descendant d1, so the count is 3 and o1 stays.
  // b2 counts although it lives on in SHARED. With no class the question is still asked, but
  // nothing matches, so the box reports 0 and nothing is redrawn. A path that gives no container
  // ends in a box before any question. The last row sets a good path first, to show that emptying
  // it leaves nothing of it in force.
  const std::vector<Row> rows = {
      {"a class and its descendant", kPath, "TKillBase", "b_OK", {"o1"}, {"Bylo odstraněno celkem 3 elementů"}, true},
      {"the descendant alone", kPath, "TKillDerived", "b_OK", {"b1", "o1", "b2"},
       {"Bylo odstraněno celkem 1 elementů"}, true},
      {"answered no", kPath, "TKillBase", "b_No", {"b1", "d1", "o1", "b2"}, {}, false},
      {"no class", kPath, "", "b_OK", {"b1", "d1", "o1", "b2"}, {"Bylo odstraněno celkem 0 elementů"}, false},
      {"a path naming nothing", "WORLD.ObjectModel.NIC", "TKillBase", nullptr, {"b1", "d1", "o1", "b2"},
       {"Nemohu nalézt cestu: WORLD.ObjectModel.NIC"}, false},
      {"a path naming no container", "WORLD.ObjectModel.CISLO", "TKillBase", nullptr, {"b1", "d1", "o1", "b2"},
       {"Nemohu nalézt cestu: WORLD.ObjectModel.CISLO"}, false},
      {"no path", "", "TKillBase", nullptr, {"b1", "d1", "o1", "b2"}, {"Nemohu nalézt cestu: "}, false},
      {"a path emptied again", "", "TKillBase", nullptr, {"b1", "d1", "o1", "b2"}, {"Nemohu nalézt cestu: "}, false,
       kPath},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TOwnerEntity* layer = Layer("KILL");
    TOwnerEntity* shared = Layer("SHARED");
    // CISLO can be found by its path but holds no elements. The killer must answer as it does for
    // a path that names nothing.
    auto* number = TIntegerElement::CreateNamed("CISLO", 5);
    world->GetObjectModel()->SetNextElement(number);
    Add(layer, new TKillBase(), "b1");
    Add(layer, new TKillDerived(), "d1");
    Add(layer, new TOwnerEntity(), "o1");
    TOwnerEntity* b2 = Add(layer, new TKillBase(), "b2");
    shared->SetNextElement(b2);
    // The handle is taken now because the pointer could not be used to ask whether the element
    // still exists.
    const int32_t b2Handle = HandleOf(b2);
    // Boxes, dialog runs and seen messages pile up over the rows, so all four records are emptied
    // before the killer acts.
    services.ui.Clear();
    driver->Reset();
    main->seen.clear();
    window->seen.clear();
    std::string question;
    // An answer is queued just for the rows that expect a question. The label is read before the
    // click, while the form is still up.
    if (row.button)
      driver->Queue(DialogAnswer()
                        .Do([&](IForm& f) { question = f.FindControl("l_Message")->Caption(); })
                        .Click(row.button));

    auto* killer = new TAllElementKiller();
    window->AddTool(killer);
    killer->ConfirmText = "Smazat vše?";
    if (!row.earlier.empty()) killer->SetGlobalPath(row.earlier);
    killer->SetGlobalPath(row.path);
    killer->SetElementClassName(row.className);
    killer->DoIt();
    // The messages have to be delivered before the window and the main tool are asked what they
    // saw.
    DeliverAll();

    EXPECT_EQ(Names(layer), row.left);
    EXPECT_EQ(Boxes(), row.boxes);
    // An assertion that stops the test, because the first run is read right below.
    ASSERT_EQ(driver->Runs().size(), row.button ? 1u : 0u);
    if (row.button) {
      EXPECT_EQ(driver->Runs()[0].caption, "?");
      EXPECT_EQ(question, "Smazat vše?");
    }
    // Held by another container too, it only leaves this one.
    EXPECT_NE(ElementByHandle(b2Handle), nullptr);
    EXPECT_EQ(Names(shared), std::vector<std::string>{"b2"});
    EXPECT_EQ(window->Count(CodeOf(MessageCode::RedrawRestart)), row.redrawn ? 1 : 0);
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), row.redrawn ? 1 : 0);
    for (const ShownBox& box : services.ui.shown) EXPECT_EQ(box.kind, MsgKind::Information);
    window->FreeTool(killer);
    layer->Free();
    shared->Free();
    number->Free();
  }
}

// The name is set as property text. Reading it back gives the class's own spelling, so "tkillbase"
// comes back as "TKillBase". An unknown name reads back empty and is reported once, while an empty
// name is accepted without a report.
TEST_F(KillersTest, TheClassIsLookedUpByName) {
  struct Row {
    std::string name;
    std::string read;
    std::string protocol;  // the code-8 text, "" none
  };
  const std::vector<Row> rows = {
      {"TKillDerived", "TKillDerived", ""},
      {"tkillbase", "TKillBase", ""},
      {"TNeznama", "", "ElementKiller - unknown class: TNeznama"},
      {"", "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto* killer = new TAllElementKiller();
    world->SetNextElement(killer);
    main->seen.clear();
    killer->SetPropertyText("ElementClassName", row.name);
    DeliverAll();
    EXPECT_EQ(killer->GetPropertyText("ElementClassName"), row.read);
    std::vector<std::string> protocol;
    // Other messages may arrive in the same delivery, so just the protocol texts are kept.
    // Comparing the whole list also catches a report sent twice.
    for (const Seen& s : main->seen)
      if (s.code == CodeOf(MessageCode::ProtocolText)) protocol.push_back(s.text);
    EXPECT_EQ(protocol, row.protocol.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.protocol});
    killer->Free();
  }
}

// The picked element leaves the map at once: the window redraws the place
// it stood from a box of its own, and the project is modified. Letting go
// of it is its deletion.
TEST_F(KillersTest, SelectElementKiller) {
  struct Row {
    const char* name;
    bool withBox;
    std::function<void(TSelectElementKiller*)> next;
  };
  // Three ways of letting go of the picked element. After each of them its handle must no longer
  // lead to anything.
  const std::vector<Row> rows = {
      {"re-activated", true, [](TSelectElementKiller* k) { k->Activate(); }},
      {"the next pick", false,
       [this](TSelectElementKiller*) {
         pick->Pick(Feature(Layer("other"), "next"));
         DeliverAll();
       }},
      {"freed with its window", true, [this](TSelectElementKiller* k) { window->FreeTool(k); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TOwnerEntity* layer = Layer("LIN");
    TOwnerEntity* tree = Layer("QT");
    TOwnerEntity* victim = nullptr;
    // The element with bounds has a place that can be redrawn alone. The one without bounds makes
    // the window redraw as a whole.
    if (row.withBox) {
      auto* box = new TRectEntity();
      box->SetBounds({10, 20, 30, 40});
      victim = box;
    } else {
      victim = new TOwnerEntity();
    }
    Add(layer, victim, "victim");
    Feature(layer, "stays");
    // The victim stands in two containers and the pick must take it out of both, unlike the
    // all-element killer, which leaves other containers alone.
    tree->SetNextElement(victim);
    const int32_t handle = HandleOf(victim);
    auto* killer = NewEditor<TSelectElementKiller>(true);
    killer->Activate();
    EXPECT_EQ(killer->EditState, 2);
    EXPECT_TRUE(killer->CanCloseActive());
    DeliverAll();
    // Activation may have sent messages of its own. Emptying the records here makes the counts
    // below belong to the pick.
    window->seen.clear();
    main->seen.clear();

    pick->Pick(victim);
    DeliverAll();

    EXPECT_EQ(Names(layer), std::vector<std::string>{"stays"});
    EXPECT_TRUE(Names(tree).empty());
    EXPECT_EQ(main->Count(CodeOf(MessageCode::ProjectModified)), 1);
    if (row.withBox) {
      ASSERT_EQ(window->Count(CodeOf(MessageCode::RedrawRegion)), 1);
      for (const Seen& s : window->seen) {
        if (s.code != CodeOf(MessageCode::RedrawRegion)) continue;
        EXPECT_NE(s.data, handle) << "a box of its own, not the element";
        EXPECT_EQ(std::vector<double>(s.box, s.box + 4), (std::vector<double>{10, 20, 30, 40}));
        EXPECT_EQ(ElementByHandle(s.data), nullptr) << "the box goes with the message";
      }
    } else {
      EXPECT_EQ(window->Count(CodeOf(MessageCode::Redraw)), 1);
    }
    // One row frees the killer itself, so its handle is taken first and later decides whether
    // there is still a killer to free.
    const int32_t killerHandle = HandleOf(killer);
    row.next(killer);
    DeliverAll();
    EXPECT_EQ(ElementByHandle(handle), nullptr) << "deleted";
    EXPECT_EQ(Names(layer), std::vector<std::string>{"stays"});
    if (ElementByHandle(killerHandle)) window->FreeTool(killer);
    layer->Free();
    tree->Free();
  }
}

}  // namespace
}  // namespace sulka::testing
