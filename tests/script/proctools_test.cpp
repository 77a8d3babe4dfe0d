/*
 * Tests the tools that create, find, add, run and free elements, on a small tree built anew for
 * each test. Run creates a tool by class name, hands it an input and positional arguments, and
 * returns its Output. That Output starts as a sentinel element outside the tree, which separates
 * "left alone" from "set to nil". Most tools are covered by one table of cases; running a tool
 * through another, refused frees and calls from script lines have tests of their own.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/commands/commandline.h"
#include "core/elements/catalogue.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "script/proctools.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// world
//   Object model
//     DATA: Alfa (string), Sub (container, also holding Alfa and Beta), Tech (technology)
class ProcToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWorld();
    data = Entity("DATA");
    world->GetObjectModel()->SetNextElement(data);
    alfa = TStringElement::CreateNamed("Alfa", "a");
    // DATA becomes Alfa's first owner and Sub, below, its second. The search for an owner by class
    // depends on this order: both are TOwnerEntity, and DATA must be the answer.
    data->SetNextElement(alfa);
    sub = Entity("Sub");
    data->SetNextElement(sub);
    sub->SetNextElement(alfa);
    beta = TStringElement::CreateNamed("Beta", "b");
    sub->SetNextElement(beta);
    tech = new TTechnology();
    tech->SetName("Tech");
    data->SetNextElement(tech);
    sentinel = Entity("sentinel");
  }
  void TearDown() override {
    // The sentinel belongs to no container, so freeing the world would not reach it.
    sentinel->Free();
    world->Free();
  }
  static TOwnerEntity* Entity(const char* name) {
    auto* e = new TOwnerEntity();
    e->SetName(name);
    return e;
  }
  // Runs the tool of the class on the input with the positional arguments;
  // Output starts as the sentinel, so that "unchanged" shows.
  TElement* Run(const char* cls, TElement* input, const std::vector<std::string>& args) {
    // The tool lives only until Run returns, also when DoIt raises. The returned Output is a
    // separate element, and one that nobody holds is left for the caller to free.
    Owned<TElement> made = CreateElementByName(cls);
    auto* tool = made ? made->As<TTool>() : nullptr;
    EXPECT_NE(tool, nullptr) << cls;
    if (!tool) return nullptr;
    tool->SetInput(input);
    tool->SetOutput(sentinel);
    // Arguments are numbered from 0 in the order of a script call: for TCreateElement, 0 is the
    // class and 1 the name.
    for (size_t i = 0; i < args.size(); ++i) SetToolArgument(tool, static_cast<int>(i), args[i]);
    tool->DoIt();
    return tool->GetOutput();
  }

  ScopedHeadlessServices services;
  TWorld* world = nullptr;
  TOwnerEntity *data = nullptr, *sub = nullptr, *sentinel = nullptr;
  TStringElement *alfa = nullptr, *beta = nullptr;
  TTechnology* tech = nullptr;
};

TEST_F(ProcToolsTest, EachToolOnASmallTree) {
  struct Row {
    const char* what;
    const char* cls;
    // A function and not a pointer, because the tree is rebuilt for each row. The lambdas read the
    // fixture's members when called and so get the elements of the current round.
    std::function<TElement*()> input;
    std::vector<std::string> args;
    // The expected Output (the sentinel: unchanged); nil when check says.
    std::function<TElement*()> output;
    std::function<void(TElement*)> check;
  };
  // As an expected output this demands nil. An empty function in the same place means that Output
  // is not compared.
  auto none = [] { return static_cast<TElement*>(nullptr); };
  auto unchanged = [this] { return static_cast<TElement*>(sentinel); };
  const Row rows[] = {
      {"CreateElement appends a new element of the class, case ignored", "TCreateElement", [&] { return data; },
       {"tstringelement", "Nový"}, nullptr,
       [&](TElement* out) {
         // ASSERT leaves just this lambda, so after a failure the loop still goes on to the next
         // row.
         ASSERT_NE(out, nullptr);
         EXPECT_EQ(out->ClassName(), "TStringElement");
         EXPECT_EQ(out->GetName(), "Nový");
         EXPECT_EQ(data->GetElement(data->GetCount() - 1), out);
       }},
      {"CreateElement: unknown class", "TCreateElement", [&] { return data; }, {"TNeznama", "x"}, unchanged, {}},
      {"CreateElement: input no container", "TCreateElement", [&] { return alfa; }, {"TStringElement", "x"},
       unchanged, {}},
      {"CreateElement: no input", "TCreateElement", none, {"TStringElement", "x"}, unchanged, {}},
      {"Create makes an element nobody holds", "TCreate", none, {"TOwnerEntity", "Volný"}, nullptr,
       [&](TElement* out) {
         ASSERT_NE(out, nullptr);
         EXPECT_EQ(out->GetName(), "Volný");
         // With no owner the element would not go with the tree, so the check frees it itself.
         EXPECT_EQ(out->GetOwnersCount(), 0);
         out->Free();
       }},
      {"CreateTool adds a tool to the composite tool", "TCreateTool", [&] { return tech; }, {"TDoIt", "Spust"},
       nullptr,
       [&](TElement* out) {
         ASSERT_NE(out, nullptr);
         EXPECT_EQ(tech->ToolCount(), 1);
         EXPECT_EQ(tech->GetTool(0), out);
         EXPECT_EQ(out->GetName(), "Spust");
       }},
      {"CreateTool: an element class that is no tool", "TCreateTool", [&] { return tech; },
       {"TStringElement", "x"}, unchanged, [&](TElement*) { EXPECT_EQ(tech->ToolCount(), 0); }},
      {"CreateTool: input no composite tool", "TCreateTool", [&] { return data; }, {"TDoIt", "x"}, unchanged, {}},
      {"FindOwnerByName is case-sensitive", "TFindOwnerByName", [&] { return alfa; }, {"Sub"},
       [&] { return sub; }, {}},
      {"FindOwnerByName: other case finds none", "TFindOwnerByName", [&] { return alfa; }, {"sub"}, none, {}},
      {"FindOwnerByName: no input", "TFindOwnerByName", none, {"Sub"}, unchanged, {}},
      {"FindOwnerByClass: the first owner of the class", "TFindOwnerByClass", [&] { return alfa; },
       {"townerentity"}, [&] { return data; }, {}},
      {"FindOwnerByClass: no owner of the class", "TFindOwnerByClass", [&] { return alfa; }, {"TTechnology"}, none,
       {}},
      {"FindOwnerByClass: unknown class", "TFindOwnerByClass", [&] { return alfa; }, {"TNeznama"}, unchanged, {}},
      {"FindElementByName ignores case", "TFindElementByName", [&] { return data; }, {"SUB"}, [&] { return sub; },
       {}},
      {"FindElementByName: none of the name", "TFindElementByName", [&] { return data; }, {"Gama"}, none, {}},
      {"FindElementByName: input no container", "TFindElementByName", [&] { return alfa; }, {"Alfa"}, unchanged,
       {}},
      {"FindElementByClass: the first child of the class", "TFindElementByClass", [&] { return data; },
       {"TTechnology"}, [&] { return tech; }, {}},
      {"FindElementByClass: unknown class", "TFindElementByClass", [&] { return data; }, {"TNeznama"}, unchanged,
       {}},
      {"AddElement appends the element given by number", "TAddElement", [&] { return tech; },
       {"@Beta"}, [&] { return beta; },
       [&](TElement*) {
         EXPECT_EQ(tech->IndexOf(beta), tech->GetCount() - 1);
         EXPECT_TRUE(beta->IsOwnedBy(tech));
       }},
      {"AddElement: none is ignored", "TAddElement", [&] { return sub; }, {}, none,
       [&](TElement*) { EXPECT_EQ(sub->GetCount(), 2); }},
      {"FreeAll keeps the children another container holds", "TFreeAll", [&] { return sub; }, {}, none,
       [&](TElement*) {
         // Alfa is held by DATA too, so it only loses Sub as an owner and stays at index 0 of
         // DATA.
         EXPECT_EQ(sub->GetCount(), 0);
         EXPECT_EQ(data->GetElement(0), alfa);
         EXPECT_FALSE(alfa->IsOwnedBy(sub));
         EXPECT_EQ(data->FindElementByName("Beta"), nullptr);
       }},
      {"FreeAll: input no container", "TFreeAll", [&] { return alfa; }, {}, unchanged, {}},
      {"Free frees the input, whoever holds it", "TFree", [&] { return sub; }, {}, none,
       [&](TElement*) {
         EXPECT_EQ(data->FindElementByName("Sub"), nullptr);
         // Alfa had two owners, DATA and Sub. Freeing Sub takes one away and leaves Alfa alive in
         // DATA.
         EXPECT_EQ(alfa->GetOwnersCount(), 1);
       }},
      {"Free: no input", "TFree", none, {}, unchanged, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Rows change or free parts of the tree, so each starts from a fresh one. The first pass drops
    // the tree made by the framework's own SetUp, and the framework's TearDown frees that of the
    // last row.
    TearDown();
    SetUp();
    // "@Beta" stands for the number of this round's Beta.
    std::vector<std::string> args = row.args;
    for (std::string& a : args)
      if (a == "@Beta") a = IntToStr(HandleOf(beta));
    // The input is fetched after the rebuild; a pointer taken earlier would belong to the freed
    // tree.
    TElement* out = Run(row.cls, row.input(), args);
    if (row.output) {
      EXPECT_EQ(out, row.output());
    }
    if (row.check) row.check(out);
  }
}

TEST_F(ProcToolsTest, DoItRunsTheToolAndTakesItsOutput) {
  // Here the arguments are set as fields of the tool, since it is TDoIt that goes through Run and
  // TCreate is merely its input.
  Owned<TCreate> create = MakeOwned<TCreate>();
  create->NameOfClass = "TStringElement";
  create->ElementName = "Z nástroje";
  TElement* out = Run("TDoIt", create.get(), {});
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->GetName(), "Z nástroje");
  // Both tools end with the same element as Output. It has no owner, so one Free below is enough.
  EXPECT_EQ(create->GetOutput(), out);
  out->Free();
  EXPECT_EQ(Run("TDoIt", alfa, {}), sentinel);  // no tool
}

TEST_F(ProcToolsTest, DoItDoesNotRunAToolAlreadyRunning) {
  // Given itself, and two given each other: each runs once.
  Owned<TDoIt> self = MakeOwned<TDoIt>();
  // Without the check for a running tool this would call itself without end.
  self->SetInput(self.get());
  self->DoIt();
  Owned<TDoIt> a = MakeOwned<TDoIt>();
  Owned<TDoIt> b = MakeOwned<TDoIt>();
  a->SetInput(b.get());
  b->SetInput(a.get());
  a->SetOutput(sentinel);
  b->SetOutput(sentinel);
  a->DoIt();
  // a runs b, and b finds its input a already running and skips it. Neither creates anything, so
  // the sentinel is still there.
  EXPECT_EQ(a->GetOutput(), sentinel);
}

TEST_F(ProcToolsTest, FreeingToolsLeaveTheWorldAndTheCatalogue) {
  struct Row {
    const char* cls;
    TElement* input;
    const char* error;
  };
  const Row rows[] = {
      {"TFree", world, "nelze uvolnit"},
      {"TFree", ElementClasses(), "nelze uvolnit"},
      {"TFreeAll", ElementClasses(), "nelze vyprázdnit"},
  };
  // The tree need not be rebuilt between rows, since a refused call must change nothing. The two
  // checks after the loop confirm this for DATA and the catalogue.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.cls);
    try {
      Run(row.cls, row.input, {});
      // Reached only if the tool did not raise. Without it a free that went through would pass
      // unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find(row.error), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(data->GetCount(), 3);
  EXPECT_NE(FindElementClass("TFree"), nullptr);
}

TEST_F(ProcToolsTest, ScriptsReachTheTools) {
  Owned<TCommandLine> cl = MakeOwned<TCommandLine>();
  cl->ByDDE = true;
  auto one = [&](const std::string& line) {
    cl->Line = line;
    cl->DoIt();
    return cl->Results().empty() ? std::string("<none>") : cl->Results().front();
  };
  // A tool is called like a method: the element before the dot is its input, the arguments follow
  // by position, and the call's value is the Output, whose Name is read here.
  EXPECT_EQ(one("WORLD.ObjectModel.DATA.TCreateElement('TStringElement', 'Gama').Name"), "Gama");
  // Alfa, Sub and Tech, plus the Gama just created.
  EXPECT_EQ(one("WORLD.ObjectModel.DATA.Count"), "4");
  EXPECT_EQ(one("WORLD.ObjectModel.DATA.TFindElementByName('gama').Name"), "Gama");
  EXPECT_EQ(one("WORLD.ObjectModel.DATA.Alfa.TFindOwnerByName('Sub').Count"), "2");
  EXPECT_EQ(one("WORLD.ObjectModel.DATA.Tech.TCreateTool('TFindElementByClass', 'Hledej').Name"), "Hledej");
  EXPECT_EQ(tech->ToolCount(), 1);
  one("WORLD.ObjectModel.DATA.Sub.TFreeAll()");
  // The call's own result is not looked at; the effect is read from the tree, which the script
  // shares with the fixture.
  EXPECT_EQ(sub->GetCount(), 0);
  one("WORLD.ObjectModel.DATA.Sub.TFree()");
  EXPECT_EQ(data->FindElementByName("Sub"), nullptr);
  // Not the world, nor the interpreter running the line.
  EXPECT_NE(one("WORLD.TFree()").find("nelze uvolnit"), std::string::npos);
  EXPECT_NE(one("SELF.TFree()").find("nelze uvolnit"), std::string::npos);
}

}  // namespace
}  // namespace sulka
