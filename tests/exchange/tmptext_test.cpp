// The temporary text's properties by name and the name-ordered container.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/owned.h"
#include "exchange/dgn/dgnimport.h"
#include "exchange/tmptext.h"

namespace sulka::testing {
namespace {

// Fills a name-ordered container through Add and checks the order of its children, the lookup by
// name and the insertion counter. Names reads the children back in the container's own order, so a
// test compares whole lists. SetUp registers the DGN module before each of these tests; the
// separate test at the end has no fixture and registers it itself, then sets a temporary text's
// properties from strings and reads the typed fields.
class SortedEntityTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterDgnModule(); }
  // The name is set before the insertion, since the container orders by it.
  TElement* Add(const std::string& name) {
    auto* e = new TOwnerEntity();
    e->SetName(name);
    sorted->SetNextElement(e);
    return e;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> n;
    for (TElement* c : sorted->Children()) n.push_back(c->GetName());
    return n;
  }
  Owned<TSortedEntity> sorted{new TSortedEntity()};
};

TEST_F(SortedEntityTest, NumbersGoInTextOrder) {
  for (const char* n : {"20", "3", "100"}) Add(n);
  // Digits compare as characters, not by value: "1" < "2" < "3" decides at the first one, so 100
  // comes first.
  EXPECT_EQ(Names(), (std::vector<std::string>{"100", "20", "3"}));
  for (const char* n : {"20", "3", "100"}) {
    ASSERT_NE(sorted->FindElementByName(n), nullptr) << n;
    EXPECT_EQ(sorted->FindElementByName(n)->GetName(), n);
  }
  EXPECT_EQ(sorted->FindElementByName("4"), nullptr);
}

TEST_F(SortedEntityTest, EqualNameGoesAfterTheOneFoundAndIdsCountInsertions) {
  TElement* first = nullptr;
  for (const char* n : {"20", "3", "100"}) {
    TElement* e = Add(n);
    if (std::string(n) == "20") first = e;
  }
  TElement* second = Add("20");
  // The order is now 100, 20, 20, 3: a newcomer goes behind its equal.
  EXPECT_EQ(sorted->IndexOf(second), sorted->IndexOf(first) + 1);
  // IDs follow insertion, not position: 20, 3, 100, 20 got 0, 1, 2, 3.
  EXPECT_EQ(first->ID, 0);
  EXPECT_EQ(second->ID, 3);
  EXPECT_EQ(sorted->InsertionCounter(), 4);
}

TEST_F(SortedEntityTest, CzechCollationIgnoringCase) {
  for (const char* n : {"chata", "Hrad", "čáp", "cesta", "ibis", "Dům"}) Add(n);
  // Czech sorts "č" as a letter after "c" and "ch" as one letter after "h", so "čáp" follows
  // "cesta" and "chata" follows "Hrad".
  EXPECT_EQ(Names(), (std::vector<std::string>{"cesta", "čáp", "Dům", "Hrad", "chata", "ibis"}));
  EXPECT_NE(sorted->FindElementByName("HRAD"), nullptr);
}

TEST_F(SortedEntityTest, ManyNamesStayOrderedAndFound) {
  std::vector<std::string> names;
  // 7919 shares no factor with 1000, so the 300 names differ and come unsorted: p0, p919, p838.
  for (int i = 0; i < 300; ++i) names.push_back("p" + std::to_string((i * 7919) % 1000));
  for (const std::string& n : names) Add(n);
  const std::vector<std::string> got = Names();
  for (size_t i = 1; i < got.size(); ++i) EXPECT_LE(CompareSortedNames(got[i - 1], got[i]), 0) << i;
  for (const std::string& n : names) EXPECT_NE(sorted->FindElementByName(n), nullptr) << n;
}

TEST_F(SortedEntityTest, EmptyContainerFindsNothingAndNilIsIgnored) {
  EXPECT_EQ(sorted->FindElementByName("x"), nullptr);
  // A null uses up no ID: the counter stays at 0 too.
  sorted->SetNextElement(nullptr);
  EXPECT_EQ(sorted->GetCount(), 0);
  EXPECT_EQ(sorted->InsertionCounter(), 0);
}

TEST(TmpText, EightPropertiesByName) {
  RegisterDgnModule();
  ASSERT_NE(FindElementClass("TtmpText"), nullptr);
  Owned<TtmpText> t(new TtmpText());
  t->SetPropertyText("Text", "12/3");
  t->SetPropertyText("FontCode", "30");
  t->SetPropertyText("FontName", "Courier New");
  t->SetPropertyText("TextColor", "255");
  t->SetPropertyText("TextHeight", "2.5");
  t->SetPropertyText("TextSize", "1.5");
  t->SetPropertyText("TextAngle", "0.5");
  t->SetPropertyText("FontStyle", "3");  // bold and italic, as a mask
  EXPECT_EQ(t->Text, "12/3");
  EXPECT_EQ(t->FontCode, 30);
  EXPECT_EQ(t->FontName, "Courier New");
  EXPECT_EQ(t->TextColor, 255);
  EXPECT_DOUBLE_EQ(t->TextHeight, 2.5);
  EXPECT_DOUBLE_EQ(t->TextSize, 1.5);
  EXPECT_DOUBLE_EQ(t->TextAngle, 0.5);
  EXPECT_EQ(t->FontStyle, 3);
  EXPECT_EQ(t->GetPropertyText("FontStyle"), "3");
}

}  // namespace
}  // namespace sulka::testing
