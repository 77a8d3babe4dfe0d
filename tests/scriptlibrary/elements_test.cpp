#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "libraryfixture.h"
#include "script/library/elementtools.h"

namespace sulka::testing {
namespace {

class LibraryElementsTest : public LibraryTest {
 protected:
  void SetUp() override {
    list = new TOwnerEntity();
    list->SetName("L");
    script.data->SetNextElement(list);
    for (const char* name : {"a", "b", "c", "d", "e"}) {
      auto* s = TStringElement::CreateNamed(name, name);
      list->SetNextElement(s);
    }
  }
  std::string Order() const {
    std::string names;
    for (TElement* c : list->Children()) names += c->GetName();
    return names;
  }
  TOwnerEntity* list = nullptr;
};

TEST_F(LibraryElementsTest, LibraryMoveElement) {
  struct Row {
    const char* element;
    const char* where;
    const char* number;
    const char* expected;
  };
  const Row rows[] = {
      {"b", "D", "1", "acbde"},
      {"b", "d", "2", "acdbe"},
      {"b", "D", "3", "acdeb"},  // up to the last index: the end
      {"b", "", "0", "acbde"},   // "D" and 1
      {"d", "U", "1", "abdce"},
      {"d", "U", "3", "dabce"},  // past the front: the front
      {"d", "U", "100", "dabce"},
      {"c", "F", "0", "cabde"},
      {"c", "L", "0", "abdec"},
      {"e", "L", "0", "abcde"},
      {"c", "X", "1", "abcde"},
      // Counts near the integer range neither wrap nor run past the end.
      {"b", "D", "2147483647", "acdeb"},
      {"d", "U", "-2147483648", "abcde"},
      {"d", "D", "-5", "abcde"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.element) + row.where + row.number);
    const std::string handle = IntToStr(HandleOf(list->FindElementByName(row.element)));
    Line({"MoveElement", {handle, row.where, row.number}, ""}, "L");
    EXPECT_EQ(Order(), row.expected);
    // Back to the start for the next row.
    for (const char* name : {"a", "b", "c", "d", "e"}) {
      TElement* e = list->FindElementByName(name);
      list->SetElementToRemove(e);
      list->SetNextElement(e);
    }
  }
  // An element that is not the input's child moves nothing.
  Direct({"MoveElement", {IntToStr(HandleOf(script.data)), "F", "1"}, ""}, list);
  EXPECT_EQ(Order(), "abcde");
}

TEST_F(LibraryElementsTest, LibraryFindCopyAndProperties) {
  EXPECT_EQ(Line({"GetPropertyStringByName", {"Value"}, ""}, "L.c"), "c");
  Line({"SetPropertyStringByName", {"Value", "nové"}, ""}, "L.c");
  EXPECT_EQ(list->FindElementByName("c")->GetPropertyText("Value"), "nové");
  EXPECT_EQ(Direct({"GetPropertyStringByName", {"Value"}, ""}), "");
  EXPECT_EQ(Line({"IsMyOwner", {IntToStr(HandleOf(list))}, ""}, "L.a"), "true");
  EXPECT_EQ(Line({"IsMyOwner", {IntToStr(HandleOf(script.data))}, ""}, "L.a"), "false");

  // Found in any case, made when absent.
  script.One("x : TElement");
  script.One("x = L.FINDORCREATEELEMENT(\"StringElement\", \"A\")");
  EXPECT_EQ(list->GetCount(), 5);
  script.One("x = L.FINDORCREATEELEMENT(\"StringElement\", \"f\")");
  EXPECT_EQ(list->GetCount(), 6);
  EXPECT_EQ(list->GetElement(5)->GetName(), "f");
  script.One("x = L.FINDORCREATEELEMENT(\"NeznamaTrida\", \"g\")");
  EXPECT_EQ(list->GetCount(), 6);

  Owned<TCreateElementCopy> copy(new TCreateElementCopy());
  copy->SetInput(list->FindElementByName("c"));
  copy->DoIt();
  Owned<TElement> made(copy->GetOutput());
  ASSERT_NE(made.get(), nullptr);
  EXPECT_NE(made.get(), copy->GetInput());
  EXPECT_EQ(made->GetPropertyText("Value"), "nové");
  copy->SetInput(nullptr);
  copy->DoIt();
  EXPECT_EQ(copy->GetOutput(), nullptr);
}

TEST_F(LibraryElementsTest, LibraryFindClassInOwners) {
  // L (OwnerEntity) holds inner (StringList), which holds a string; DATA holds L.
  auto* inner = new TStringListElement();
  inner->SetName("inner");
  list->SetNextElement(inner);
  TStringElement* s = inner->AddValue("s", "");
  TFindClassInOwnersWithOwner tool;
  tool.SetInput(s);
  tool.NameOfClass = "TOwnerEntity";
  tool.SetAnOwner(script.data);
  tool.aFirst = true;
  tool.DoIt();
  // The string list is an owner entity too: the chain stops there, and its
  // owner is L, not DATA.
  EXPECT_EQ(tool.GetOutput(), nullptr);
  tool.aFirst = false;
  tool.DoIt();
  EXPECT_EQ(tool.GetOutput(), list);
  tool.NameOfClass = "NeznamaTrida";
  tool.DoIt();
  EXPECT_EQ(tool.GetOutput(), nullptr);
}

}  // namespace
}  // namespace sulka::testing
