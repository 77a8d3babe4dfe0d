/*
 * Checks reading and writing of element properties as text, by name, index or property info, and
 * the path expressions that walk from element to element. PropertyTextTest makes probes, frees
 * them after the test and puts the decimal separator back. PathTest adds a small tree for the path
 * functions to walk. A failed property write ends as a message in services.ui.shown, whereas a bad
 * path throws an exception.
 */
#include <gtest/gtest.h>

#include "core/elements/catalogue.h"
#include "core/elements/pathlang.h"
#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "core/base/strutil.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "test_classes.h"

namespace sulka {
namespace {

using testing::TColour;
using testing::TProbe;

class PropertyTextTest : public ::testing::Test {
 protected:
  // The separator outlives a single test, so a test that changes it would alter how later ones
  // read floats if it were not put back.
  void SetUp() override { savedSeparator = DecimalSeparator(); }
  void TearDown() override {
    SetDecimalSeparator(savedSeparator);
    for (TElement* e : owned) e->Free();
  }
  // Probes made here are freed in TearDown, so they must not also be handed to a container that
  // frees them.
  TProbe* Probe(const char* name = nullptr) {
    auto* p = new TProbe();
    if (name) p->SetName(name);
    owned.push_back(p);
    return p;
  }
  ScopedHeadlessServices services;
  char savedSeparator = ',';
  std::vector<TElement*> owned;
};

TEST_F(PropertyTextTest, WritingFromTextByKind) {
  struct Case {
    const char* prop;
    const char* text;
    std::string readBack;
  } cases[] = {
      {"Number", "42", "42"},
      {"Number", "-7", "-7"},
      {"Number", "$1F", "31"},
      {"Number", "abc", "0"},
      {"Number", "12ab", "0"},
      {"Flag", "true", "True"},
      {"Flag", "FALSE", "False"},
      {"Flag", "1", "True"},
      {"Flag", "0", "False"},
      {"Colour", "2", "clBlue"},
      {"Colour", "CLGREEN", "clGreen"},
      {"Options", "5", "5"},
      {"Text", "Příliš žluťoučký", "Příliš žluťoučký"},
      {"Letter", "Čáp", "Č"},
      {"Letter", "", std::string(1, '\0')},
      {"Value", "", "0"},
      {"Value", "x", "0"},
      {"Big", "12", ""},  // 64-bit integers carry no text
  };
  // A new probe for each row keeps values from carrying over. $1F is hexadecimal, 1 * 16 + 15 =
  // 31. 12ab gives 0 and not 12, because the whole text has to be a number. Letter keeps the first
  // character, not the first byte, so the two-byte Č survives whole.
  for (const auto& c : cases) {
    TProbe* p = Probe();
    // True means that the property exists, not that the text was valid: "abc" for Number gets it
    // too.
    EXPECT_TRUE(SetPropTextByName(p, c.prop, c.text)) << c.prop;
    EXPECT_EQ(GetPropTextByName(p, c.prop), c.readBack) << c.prop << " <- " << c.text;
  }
  // Text that is no number turns into 0 quietly; it is not reported to the user.
  EXPECT_TRUE(services.ui.shown.empty());
}

TEST_F(PropertyTextTest, FloatsAcceptBothSeparatorsWhateverTheSetting) {
  for (char sep : {',', '.'}) {
    SetDecimalSeparator(sep);
    for (const char* text : {"3,5", "3.5"}) {
      TProbe* p = Probe();
      p->SetPropertyText("Value", text);
      EXPECT_DOUBLE_EQ(p->Value, 3.5) << text << " with separator " << sep;
      // Reading uses the current separator whichever one was written: "3.5" under ',' comes back
      // as "3,5".
      EXPECT_EQ(p->GetPropertyText("Value"), std::string("3") + sep + "5");
    }
  }
}

TEST_F(PropertyTextTest, FloatsReadInGeneralFormat) {
  SetDecimalSeparator(',');
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0, "0"},          {2.5, "2,5"},       {-1234.5, "-1234,5"},
               {1.0 / 3, "0,333333333333333"},        {1e15, "1E15"},
               {123456789012345.0, "123456789012345"}, {1e-5, "0,00001"},
               {1.5e-7, "1,5E-7"},   {1e20, "1E20"},  {0.1 + 0.2, "0,3"}};
  // The text has at most 15 significant digits. So 0.1 + 0.2, which is 0.30000000000000004 as a
  // double, reads "0,3", and 1/3 has fifteen threes. 123456789012345 just fits, while 1e15 would
  // need sixteen digits and goes to the exponent form, as does 1.5e-7 at the small end.
  for (const auto& c : cases) {
    TProbe* p = Probe();
    // Set directly, so that just the formatting is under test and not the parsing.
    p->Value = c.value;
    EXPECT_EQ(GetPropTextByName(p, "Value"), c.text) << c.value;
  }
}

TEST_F(PropertyTextTest, EnumerationsTakeNumberOrNameAndUnknownNamesGiveMinusOne) {
  TProbe* p = Probe();
  p->SetPropertyText("Colour", "1");
  EXPECT_EQ(p->Colour, TColour::Green);
  p->SetPropertyText("colour", "clred");  // property and value names ignore case
  EXPECT_EQ(p->Colour, TColour::Red);
  p->SetPropertyText("Colour", "fialová");
  EXPECT_EQ(static_cast<int>(p->Colour), 255);  // -1 in an 8-bit enumeration
}

TEST_F(PropertyTextTest, ObjectReferencesTravelAsHandles) {
  TProbe* p = Probe();
  TProbe* target = Probe("cíl");
  p->Link = target;
  const std::string text = p->GetPropertyText("Link");
  EXPECT_EQ(text, IntToStr(target->Handle()));
  p->Link = nullptr;
  // The handle alone is enough to find the target again after the pointer was cleared.
  p->SetPropertyText("Link", text);
  EXPECT_EQ(p->Link, target);

  p->SetPropertyText("Link", "0");
  EXPECT_EQ(p->Link, nullptr);
  EXPECT_EQ(p->GetPropertyText("Link"), "0");
  // Numbers that name no live element, or no number at all, give nil.
  for (const char* bad : {"999999999", "-3", "abc", ""}) {
    p->Link = target;
    p->SetPropertyText("Link", bad);
    EXPECT_EQ(p->Link, nullptr) << bad;
  }
  // A handle may outlive its element as text. Writing it must give nil and not a pointer to freed
  // memory.
  auto* dead = new TNameElement();
  const std::string deadText = IntToStr(dead->Handle());
  dead->Free();
  p->SetPropertyText("Link", deadText);
  EXPECT_EQ(p->Link, nullptr);
}

TEST_F(PropertyTextTest, FailedWriteIsReportedNotRaised) {
  TProbe* p = Probe();
  // The handle names a live element, so the lookup works and it is the class that does not fit:
  // TNameElement is no TProbe.
  auto* plain = new TNameElement();
  owned.push_back(plain);
  const std::string h = IntToStr(plain->Handle());
  p->SetPropertyText("Partner", h);  // wants a TProbe
  EXPECT_EQ(p->Partner, nullptr);
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_EQ(services.ui.shown[0].text, "Error filling property Partner by string " + h);
}

TEST_F(PropertyTextTest, AccessByNameAndIndex) {
  TProbe* p = Probe("Porost");
  EXPECT_TRUE(p->HasProperty("name"));
  EXPECT_FALSE(p->HasProperty("Nic"));
  // False is kept for a property that does not exist; compare ReadOnly below, which answers true.
  EXPECT_FALSE(SetPropTextByName(p, "Nic", "1"));
  EXPECT_EQ(GetPropTextByName(p, ""), "");
  EXPECT_EQ(GetPropTextByName(p, "WriteOnly"), "");  // no read access
  EXPECT_TRUE(SetPropTextByName(p, "ReadOnly", "5"));  // exists, but not written
  EXPECT_EQ(p->GetPropertyText("ReadOnly"), "42");

  // The lookup ignores case, while the name read back has the declared spelling.
  const int idx = GetPropIndexByName(p, "number");
  ASSERT_GE(idx, 0);
  EXPECT_EQ(GetPropNameByIndex(p, idx), "Number");
  EXPECT_EQ(GetPropKindByIndex(p, idx), tkInteger);
  // Valid indexes end at the count minus one; the count itself gives an empty name.
  EXPECT_EQ(GetPropNameByIndex(p, GetPropCount(p)), "");
  SetPropTextByIndex(p, idx, "17");
  EXPECT_EQ(GetPropTextByIndex(p, idx), "17");

  // GetPropertyInteger reads as far as the digits go, so "12ab" is 12 here, although writing the
  // same text to Number gives 0. Leading blanks, a sign and 0x are accepted: -(1 * 16 + 15) = -31.
  p->Text = "12ab";
  EXPECT_EQ(p->GetPropertyInteger("Text"), 12);
  p->Text = "  -0x1f";
  EXPECT_EQ(p->GetPropertyInteger("Text"), -31);
  p->Text = "x";
  EXPECT_EQ(p->GetPropertyInteger("Text"), 0);
  p->SetPropertyInteger("Number", -5);
  EXPECT_EQ(p->Number, -5);
  p->SetPropertyBoolean("Flag", true);
  EXPECT_TRUE(p->Flag);
  EXPECT_TRUE(p->GetPropertyBoolean("Flag"));
  p->Text = "ticho";
  EXPECT_TRUE(p->GetPropertyBoolean("Text"));  // begins with t

  TProbe* other = Probe();
  EXPECT_TRUE(SetObjectPropByName(p, "Link", other));
  EXPECT_EQ(GetObjectPropByName(p, "link"), other);
  // Number holds no object, so writing one is refused and reading one gives nil.
  EXPECT_FALSE(SetObjectPropByName(p, "Number", other));
  EXPECT_EQ(GetObjectPropByName(p, "Number"), nullptr);
}

TEST_F(PropertyTextTest, MethodText) {
  EXPECT_EQ(MethodToText({-5, 12}), "-5;12");
  struct Case {
    const char* text;
    int64_t code, data;
  } cases[] = {{"-5;12", -5, 12},
               {"77", 0, 77},
               {"3x;4y", 3, 4},
               {";", 0, 0},
               // Digits beyond the 64-bit range leave the largest value.
               {"99999999999999999999999;-123456789012345678901", INT64_MAX, -INT64_MAX}};
  // The part before the semicolon is the code and the part after it the data; text without a
  // semicolon is all data, so "77" has code 0. Each part stops at its first non-digit. The sign is
  // applied after the limit, hence -INT64_MAX and not INT64_MIN for the overlong negative number.
  for (const auto& c : cases) {
    MethodRef m = TextToMethod(c.text);
    EXPECT_EQ(m.code, c.code) << c.text;
    EXPECT_EQ(m.data, c.data) << c.text;
  }
}

// root (TProbe "root", Link -> layers)
//   layers: TOwnerEntity "Vrstvy" with children "a", "b" (TProbe), "plošné" (TGenerousEntity)
TEST_F(PropertyTextTest, TheLookupAnswersAsFindProp) {
  TProbe* probe = Probe();
  auto* plain = new TStringElement();
  owned.push_back(plain);
  PropertyLookup lookup;
  // The same buffer holding one name after another: the name decides,
  // not where it lies.
  std::string buffer;
  // The second round asks for names seen before. Two classes take turns with the same names, so an
  // answer found for one class must not be given for the other.
  for (int round = 0; round < 2; ++round) {
    for (TElement* e : {static_cast<TElement*>(probe), static_cast<TElement*>(plain)}) {
      for (const char* name : {"Number", "number", "Text", "Flag", "Nic", "Name", ""}) {
        buffer = name;
        EXPECT_EQ(lookup.Find(e, buffer), e->ClassType().FindProp(buffer)) << e->ClassName() << " " << name;
        EXPECT_EQ(lookup.Find(e, name), e->ClassType().FindProp(name)) << e->ClassName() << " " << name;
      }
    }
  }
  // A null element is a valid question with no answer.
  EXPECT_EQ(lookup.Find(nullptr, "Number"), nullptr);
}

// A number written as it is reads back as its decimal text written would,
// in every kind of property, at the ends of the ranges too.
TEST_F(PropertyTextTest, ANumberWrittenAsItIsReadsBackAsItsText) {
  // The values sit on both ends of the 32-bit range and one step beyond each. 2^53 + 1 does not
  // fit a double exactly, so for Value both ways of writing must round alike.
  const int64_t values[] = {0,          42,         -7,         2147483647,        -2147483647 - 1,
                            2147483648, -2147483649, (int64_t(1) << 53) + 1, -(int64_t(1) << 60)};
  for (const char* prop : {"Number", "Value", "Text", "Flag", "Colour", "Options", "Letter"}) {
    for (int64_t value : values) {
      TProbe* byText = Probe();
      TProbe* byNumber = Probe();
      // Both probes have the same class, so one property info serves them both.
      const PropInfo* info = byText->ClassType().FindProp(prop);
      ASSERT_NE(info, nullptr) << prop;
      SetPropText(byText, info, std::to_string(value));
      SetPropInt(byNumber, info, value);
      EXPECT_EQ(GetPropText(byNumber, info), GetPropText(byText, info)) << prop << " " << value;
    }
  }
}

class PathTest : public PropertyTextTest {
 protected:
  void SetUp() override {
    // The base has to run first: the inherited TearDown puts back the separator saved there.
    PropertyTextTest::SetUp();
    root = Probe("root");
    layers = new TOwnerEntity();
    layers->SetName("Vrstvy");
    owned.push_back(layers);
    // a, b and areas become children of layers and are left out of owned; just layers is listed
    // there.
    a = new TProbe();
    a->SetName("a");
    a->Number = 1;
    b = new TProbe();
    b->SetName("b");
    b->Number = 2;
    areas = new testing::TGenerousEntity();
    areas->SetName("plošné");
    layers->SetNextElement(a);
    layers->SetNextElement(b);
    layers->SetNextElement(areas);
    root->Link = layers;
    // Gives the paths a step from one child to its sibling.
    a->Link = b;
  }
  TProbe* root = nullptr;
  TOwnerEntity* layers = nullptr;
  TProbe *a = nullptr, *b = nullptr;
  TEntity* areas = nullptr;
};

TEST_F(PathTest, TextPaths) {
  struct Case {
    const char* path;
    const char* text;
  } cases[] = {
      {"", ""},
      {"Name", "root"},
      {"Link.Name", "Vrstvy"},
      {" Link . Count ", "3"},
      {"Link.FINDELEMENTBYNAME(B).Number", "2"},
      {"Link.findelementbyname( a ).Link.Name", "b"},
      {"Link.FINDELEMENTBYCLASS(TGenerousEntity).Name", "plošné"},
      {"Link.FINDELEMENTBYCLASS(GenerousEntity).Name", ""},  // no "T" added: fails
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // This row has to throw, so it is picked out by its path and its text column is not used.
    if (std::string(c.path) == "Link.FINDELEMENTBYCLASS(GenerousEntity).Name") {
      EXPECT_THROW(GetTextByPath(root, c.path), EClassNotFound);
      continue;
    }
    EXPECT_EQ(GetTextByPath(root, c.path), c.text) << c.path;
  }
}

TEST_F(PathTest, ElementAndListPaths) {
  // An element path may end with a search, whereas a text path must go on to a property; the first
  // row of the error test shows the difference.
  EXPECT_EQ(GetElementByPath(layers, "FINDELEMENTBYNAME(a)"), a);
  EXPECT_EQ(GetElementByPath(root, "Link.FINDELEMENTBYNAME(a).Link"), b);
  EXPECT_EQ(GetElementByPath(root, "Link"), layers);
  EXPECT_EQ(GetElementByPath(b, "Link"), nullptr);  // the last property may hold nil
  EXPECT_EQ(GetTextListByPath(root, "Link.ELEMENT.Name"),
            (std::vector<std::string>{"a", "b", "plošné"}));
  // The third child has no Number and gives an empty text, so the list stays in step with the
  // children.
  EXPECT_EQ(GetTextListByPath(layers, "element.Number"), (std::vector<std::string>{"1", "2", ""}));
  // Without ELEMENT in the path the list has a single item.
  EXPECT_EQ(GetTextListByPath(root, "Name"), (std::vector<std::string>{"root"}));
}

TEST_F(PathTest, ErrorsNamePositions) {
  auto* plain = new TNameElement();  // not a container
  owned.push_back(plain);
  enum Mode { Text, List, Element };
  struct Case {
    TElement* from;
    const char* path;
    Mode mode;
    // Positions count characters, not bytes, from 1. "Link.FINDELEMENTBYNAME(a" has 5 + 17 + 2 =
    // 24 of them, so the missing bracket is expected at 25. With "plošné" the closing bracket is
    // the 30th character, though the 32nd byte. A nil met on the way is reported with the name
    // last searched for, as the rows with Partner show: "a" after a search, nothing without one.
    const char* message;
  } cases[] = {
      {layers, "FINDELEMENTBYNAME(a)", Text, "Chyba syntaxe. .. na pozici 20 očekávám \".\""},
      {root, "Link.FINDELEMENTBYNAME(a", Text, "Chyba syntaxe. .. na pozici 25 očekávám \")\""},
      {root, "Link.FINDELEMENTBYNAME(a.Name", Text, "Chyba syntaxe. .. na pozici 25 očekávám \")\""},
      {root, "Link.FINDELEMENTBYNAME(plošné)x", Text, "Chyba syntaxe. .. na pozici 30 očekávám \".\""},
      {plain, "FINDELEMENTBYNAME(a).Name", Text, "Objekt na pozici 17 není Entita ... nelze prohledávat"},
      {root, "Link.FINDELEMENTBYNAME(žádný).Name", Text, "Chyba ... nenalezl jsem objekt žádný"},
      {root, "Link.NAJDI(a).Name", Text, "Chyba ... nenalezl jsem objekt a"},
      {root, "Partner.Name", Text, "Chyba ... nenalezl jsem objekt "},
      {root, "Link.FINDELEMENTBYNAME(a).Partner.Name", Element, "Chyba ... nenalezl jsem objekt a"},
      {root, "Link.ELEMENT.Name.x", List, "Chybné zakončení příkazu: ."},
      {plain, "ELEMENT.Name", List, "Poslední objekt není Entita - nelze vytvořit seznam !"},
  };
  for (const auto& c : cases) {
    try {
      if (c.mode == Text) GetTextByPath(c.from, c.path);
      else if (c.mode == List) GetTextListByPath(c.from, c.path);
      else GetElementByPath(c.from, c.path);
      // Reached when the path raised nothing, which would otherwise pass unnoticed.
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message) << c.path;
    }
  }
}

}  // namespace
}  // namespace sulka
