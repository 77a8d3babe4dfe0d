// The DTD model: declared elements in the order of first mention, content
// lists, empty elements and declared attributes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "script/xml/xmldocument.h"
#include "xmlfixture.h"

namespace sulka {
namespace {

// A null list gives an empty vector, so a comparison with {} passes both for an absent list and
// for one without children. A test that must tell the two apart checks the pointer itself.
std::vector<std::string> Names(const TEntity* list) {
  std::vector<std::string> out;
  if (!list) return out;
  for (TElement* e : list->Children()) out.push_back(e->GetName());
  return out;
}

// Attributes come in the order the list holds them, and an element without a list gives an empty
// vector, as in Names.
std::vector<std::string> AttributeNames(TDTDModelElement* e) {
  std::vector<std::string> out;
  if (TStringListElement* a = e->AttributesOrNull())
    for (int i = 0; i < a->GetCount(); ++i) out.push_back(a->GetItemName(i));
  return out;
}

class DtdModelTest : public XmlFolderTest {
 protected:
  // Assigning the file name is what reads the definition, so the text has to be on disk first. A
  // second Load in one test would overwrite t.dtd, which is why a test that needs another file
  // writes it under a different name.
  Owned<TDTDModel> Load(const std::string& text) {
    auto model = MakeOwned<TDTDModel>();
    model->SetTemplateDTDFileName(Write("t.dtd", text));
    return model;
  }
};

TEST_F(DtdModelTest, FourLineExampleGivesTheElementsInOrderOfFirstMention) {
  auto m = Load(
      "<!ELEMENT A (B,C*)>\n"
      "<!ELEMENT B EMPTY>\n"
      "<!ATTLIST B ID CDATA #REQUIRED>\n"
      "<!ELEMENT C (#PCDATA)>\n");
  EXPECT_EQ(m->Error, 0);
  // B and C enter the list through the content of A, before their own declarations. #PCDATA counts
  // as an element too and comes last, because the content of C is the first to mention it.
  EXPECT_EQ(Names(m->ElementsOrNull()), (std::vector<std::string>{"A", "B", "C", "#PCDATA"}));
  ASSERT_NE(m->GetRootElement(), nullptr);
  EXPECT_EQ(m->GetRootElement()->GetName(), "A");
  TDTDModelElement* a = m->FindElement("A");
  TDTDModelElement* b = m->FindElement("B");
  TDTDModelElement* c = m->FindElement("C");
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(Names(a->ContentOrNull()), (std::vector<std::string>{"B", "C"}));
  // The content list is itself a named element, apart from the names of its children.
  EXPECT_EQ(a->ContentOrNull()->GetName(), "ELEMENTS");
  EXPECT_TRUE(b->Empty);
  EXPECT_EQ(AttributeNames(b), std::vector<std::string>{"ID"});
  EXPECT_EQ(Names(c->ContentOrNull()), std::vector<std::string>{"#PCDATA"});
  // The content list holds the very elements of the model's list.
  EXPECT_EQ(a->FindElement("b"), b);
  EXPECT_TRUE(a->HasElement("C"));
}

struct DtdCase {
  const char* name;
  const char* text;
  std::vector<std::string> elements;   // the model's list
  const char* element;                 // one element to look at
  std::vector<std::string> content;    // its content list
  std::vector<std::string> attributes; // its declared attributes
  bool empty;
};

// Deriving from DtdModelTest as well as the parameter interface gives the parameterised tests the
// folder and Load.
class DtdCases : public DtdModelTest, public ::testing::WithParamInterface<DtdCase> {};

TEST_P(DtdCases, Parse) {
  const DtdCase& c = GetParam();
  auto m = Load(c.text);
  EXPECT_EQ(Names(m->ElementsOrNull()), c.elements);
  TDTDModelElement* e = m->FindElement(c.element);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Names(e->ContentOrNull()), c.content);
  EXPECT_EQ(AttributeNames(e), c.attributes);
  EXPECT_EQ(e->Empty, c.empty);
}

// The first member of each case becomes the suffix of the test's name, so it must be unique and
// made of letters, digits or underscores. The lists follow first mention: in AttlistBeforeElement
// the attribute declaration already enters B, giving B, A although A is the first one declared by
// ELEMENT. In RecursiveElement A stands once in the model's list and again in its own content. ANY
// sets the empty flag, just as EMPTY does.
INSTANTIATE_TEST_SUITE_P(
    DtdModel, DtdCases,
    ::testing::Values(
        DtdCase{"Comment", "<!-- <!ELEMENT X (Y)> -->\n<!ELEMENT A (B)>\n<!ELEMENT B EMPTY>\n", {"A", "B"}, "A",
                {"B"}, {}, false},
        DtdCase{"AnyIsEmpty", "<!ELEMENT A ANY>\n", {"A"}, "A", {}, {}, true},
        DtdCase{"MultiLineAttlist",
                "<!ELEMENT A EMPTY>\n<!ATTLIST A\n  X CDATA #IMPLIED\n  Y CDATA #IMPLIED\n  Z (a|b) \"a\">\n",
                {"A"}, "A", {}, {"X", "Y", "Z"}, true},
        DtdCase{"SeveralAttlists", "<!ELEMENT A EMPTY>\n<!ATTLIST A X CDATA #IMPLIED Y CDATA #IMPLIED>\n"
                "<!ATTLIST A W CDATA #IMPLIED>\n",
                {"A"}, "A", {}, {"X", "Y", "W"}, true},
        DtdCase{"ChoicesSplit", "<!ELEMENT A (B|C|D)*>\n", {"A", "B", "C", "D"}, "A", {"B", "C", "D"}, {}, false},
        DtdCase{"MixedContent", "<!ELEMENT A (#PCDATA|B)*>\n", {"A", "#PCDATA", "B"}, "A", {"#PCDATA", "B"}, {},
                false},
        DtdCase{"MultiLineContent", "<!ELEMENT A (B,\n  (C|D)+,\n  E?)>\n", {"A", "B", "C", "D", "E"}, "A",
                {"B", "C", "D", "E"}, {}, false},
        DtdCase{"AttlistBeforeElement", "<!ATTLIST B ID CDATA #REQUIRED>\n<!ELEMENT A (B)>\n<!ELEMENT B EMPTY>\n",
                {"B", "A"}, "B", {}, {"ID"}, true},
        DtdCase{"RecursiveElement", "<!ELEMENT A (A|B)*>\n<!ELEMENT B EMPTY>\n", {"A", "B"}, "A", {"A", "B"}, {},
                false}),
    [](const auto& info) { return std::string(info.param.name); });

// The flag set by hand outweighs the content: the list with B is still there, yet the lookup
// through A gives null.
TEST_F(DtdModelTest, EmptyElementFindsNothingEvenWithAContentList) {
  auto m = Load("<!ELEMENT A (B)>\n<!ELEMENT B EMPTY>\n");
  TDTDModelElement* a = m->FindElement("A");
  ASSERT_NE(a, nullptr);
  a->Empty = true;
  EXPECT_NE(a->ContentOrNull(), nullptr);
  EXPECT_EQ(a->FindElement("B"), nullptr);
}

// FindElement also records its result as the actual element. A failed lookup therefore clears the
// one found before, and code that relies on ActualElement must not search for something else in
// between.
TEST_F(DtdModelTest, UndeclaredNameIsNilAndLeavesNoActualElement) {
  auto m = Load("<!ELEMENT A EMPTY>\n");
  EXPECT_NE(m->FindElement("A"), nullptr);
  EXPECT_EQ(m->ActualElement()->GetName(), "A");
  EXPECT_EQ(m->FindElement("Q"), nullptr);
  EXPECT_EQ(m->ActualElement(), nullptr);
}

// The first spelling wins: the content name a refers to the A already listed, so no third element
// appears and lookups by either case return the one named A.
TEST_F(DtdModelTest, NamesDifferingInCaseAreOneElement) {
  auto m = Load("<!ELEMENT A (a)>\n<!ELEMENT B EMPTY>\n");
  EXPECT_EQ(Names(m->ElementsOrNull()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(m->FindElement("a")->GetName(), "A");
  EXPECT_EQ(m->ActualElement()->GetName(), "A");
}

// Tens of thousands of declarations, an element of thousands of attributes
// and a content list of thousands of names: all read, in order, each name
// once, as a handful of declarations are.
TEST_F(DtdModelTest, ALargeDefinitionIsReadWhole) {
  constexpr int kElements = 20000, kWide = 3000;
  std::string text;
  for (int i = 0; i < kElements; ++i)
    text += "<!ELEMENT E" + std::to_string(i) + " (E" + std::to_string(i + 1) + "?, S)*>\n<!ATTLIST E" +
            std::to_string(i) + " a CDATA #IMPLIED b" + std::to_string(i) + " CDATA #IMPLIED>\n";
  text += "<!ELEMENT E" + std::to_string(kElements) + " EMPTY>\n<!ELEMENT S (#PCDATA)>\n<!ELEMENT W (";
  for (int i = 0; i < kWide; ++i) text += (i ? " | e" : "e") + std::to_string(i);
  // E0 and e0 repeat the e0 written first in this list, so the content count must stay at 3000.
  // The closing W0 among the attributes repeats w0 in the same way.
  text += " | E0 | e0)*>\n<!ATTLIST W";
  for (int i = 0; i < kWide; ++i) text += " w" + std::to_string(i) + " CDATA #IMPLIED";
  text += " W0 CDATA #IMPLIED>\n";
  auto m = Load(text);
  // An empty string means that no message box was shown while the text was read.
  EXPECT_EQ(Shown(), "");
  // E0 .. E20000, S, #PCDATA, W; the lower-case e names are the E elements.
  ASSERT_EQ(m->ElementsOrNull()->GetCount(), kElements + 4);
  EXPECT_EQ(m->GetRootElement()->GetName(), "E0");
  TDTDModelElement* e7 = m->FindElement("E7");
  ASSERT_NE(e7, nullptr);
  // Declaration 7 was written by the loop as (E8?, S)* with the attributes a and b7; occurrence
  // marks and grouping leave no trace in the names.
  EXPECT_EQ(Names(e7->ContentOrNull()), (std::vector<std::string>{"E8", "S"}));
  EXPECT_EQ(AttributeNames(e7), (std::vector<std::string>{"a", "b7"}));
  EXPECT_TRUE(m->FindElement("e20000")->Empty);
  TDTDModelElement* w = m->FindElement("W");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->ContentOrNull()->GetCount(), kWide);
  // Comparing pointers shows that e0 in the content led to the existing E0 and not to a second
  // element.
  EXPECT_EQ(w->ContentOrNull()->Children().front(), m->FindElement("E0"));
  EXPECT_EQ(AttributeNames(w).size(), static_cast<size_t>(kWide));
}

// The first element added becomes the root and later ones leave it alone. Item counts from zero,
// so Y is at 1, and asking for x returns the existing X instead of adding another.
TEST_F(DtdModelTest, FindOrAddAppendsAndSetsTheRoot) {
  auto m = MakeOwned<TDTDModel>();
  TDTDModelElement* x = m->FindOrAddElement("X");
  EXPECT_EQ(m->GetRootElement(), x);
  TDTDModelElement* y = m->FindOrAddElement("Y");
  EXPECT_EQ(y, m->ElementsOrNull()->Item(1));
  EXPECT_EQ(m->FindOrAddElement("x"), x);
  EXPECT_EQ(m->GetRootElement(), x);
}

// Path only builds the name and creates nothing, so the file is absent. The element list then
// stays null, not empty.
TEST_F(DtdModelTest, MissingTemplateSetsErrorOne) {
  auto m = MakeOwned<TDTDModel>();
  m->SetTemplateDTDFileName(Path("none.dtd"));
  EXPECT_EQ(m->Error, 1);
  EXPECT_EQ(m->ElementsOrNull(), nullptr);
}

TEST_F(DtdModelTest, SecondTemplateReplacesTheEarlierDefinition) {
  auto m = Load("<!ELEMENT A (B)>\n<!ELEMENT B EMPTY>\n");
  // This makes an element of the first definition the actual one, so the replacement happens while
  // a lookup result is still recorded.
  m->FindElement("B");
  m->SetTemplateDTDFileName(Write("u.dtd", "<!ELEMENT Q EMPTY>\n"));
  EXPECT_EQ(Names(m->ElementsOrNull()), std::vector<std::string>{"Q"});
  EXPECT_EQ(m->GetRootElement()->GetName(), "Q");
  EXPECT_EQ(m->GetCount(), 1);  // no detached list stays behind
}

// Attribute names match without regard to case, so x sets X, and an undeclared name is refused
// with false. The values are set first because the final checks would otherwise hold without any
// clearing.
TEST_F(DtdModelTest, ClearAttributeValuesEmptiesEveryValue) {
  auto m = Load("<!ELEMENT A EMPTY>\n<!ATTLIST A X CDATA #IMPLIED Y CDATA #IMPLIED>\n");
  TDTDModelElement* a = m->FindElement("A");
  EXPECT_TRUE(a->SetAttributeValue("x", "1"));
  EXPECT_TRUE(a->SetAttributeValue("Y", "2"));
  EXPECT_FALSE(a->SetAttributeValue("Z", "3"));
  a->ClearAttributeValues();
  EXPECT_EQ(a->GetAttributes()->GetValue(0), "");
  EXPECT_EQ(a->GetAttributes()->GetValue(1), "");
}

// The text mixes LF with CRLF and holds letters outside ASCII, so any conversion of line ends or
// encoding would show in the comparison.
TEST_F(DtdModelTest, DtdFileNameWritesACopyOfTheText) {
  const std::string text = "<!-- Lesní plán -->\n<!ELEMENT A EMPTY>\r\n";
  auto m = Load(text);
  m->SetDTDFileName(Path("copy.dtd"));
  EXPECT_EQ(Read("copy.dtd"), text);
}

TEST_F(DtdModelTest, Windows1250CommentsAreRead) {
  // The bytes ED and E1 are í and á in Windows-1250, but followed by a blank and by n they are not
  // valid UTF-8. Nothing in the text declares its encoding.
  auto m = Load("<!-- Lesn\xed pl\xe1n -->\n<!ELEMENT A EMPTY>\n");
  EXPECT_EQ(Names(m->ElementsOrNull()), std::vector<std::string>{"A"});
}

TEST_F(DtdModelTest, MalformedTextIsReportedWithItsLine) {
  // The second declaration ends without its closing bracket and angle bracket. The word searched
  // for is Czech for line.
  auto m = Load("<!ELEMENT A EMPTY>\n<!ELEMENT B (C\n");
  EXPECT_NE(Shown().find("řádek"), std::string::npos) << Shown();
}

// The entity names a file that exists, by its full path, so a null result cannot come from a file
// that was not found.
TEST_F(DtdModelTest, ExternalParameterEntityIsNeverRead) {
  Write("secret.dtd", "<!ELEMENT LEAK EMPTY>\n");
  auto m = Load("<!ENTITY % ext SYSTEM \"" + Path("secret.dtd") + "\">\n%ext;\n<!ELEMENT A EMPTY>\n");
  EXPECT_EQ(m->FindElement("LEAK"), nullptr);
}

// No file is needed here, so this is a plain TEST without the folder. The properties are reached
// by name, and the number comes back as text.
TEST(DtdModelScript, ElementsAreReachableByName) {
  auto m = MakeOwned<TDTDModel>();
  m->FindOrAddElement("A");
  EXPECT_EQ(m->GetPropertyText("Error"), "0");
  EXPECT_TRUE(m->HasProperty("RootElement"));
  EXPECT_TRUE(m->HasProperty("TemplateDTDFileName"));
}

}  // namespace
}  // namespace sulka
