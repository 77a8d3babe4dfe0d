/*
 * Checks how value elements (boolean, char, byte, float, string, integer, pointer, path) convert
 * between kinds, and how the list elements built on them add, look up, split, load and save items.
 * Most tests are tables: a row gives an input and the expected reading, and a failed EXPECT lets
 * the remaining rows run. Elements handed to Own are freed in TearDown, while those made inside
 * RunSteps are freed there. Texts are UTF-8 in memory and code page 1250 in files. Number texts
 * depend on a shared decimal separator, so tests that need a certain one set it first and the
 * fixture restores it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include <unistd.h>

#include "core/elements/catalogue.h"
#include "core/elements/pathlang.h"
#include "core/base/exceptions.h"
#include "core/base/numtext.h"
#include "core/elements/propertytext.h"
#include "core/base/strutil.h"
#include "core/elements/valueelements.h"
#include "core/elements/owned.h"
#include "platform/ui.h"
#include "support/platform/headlessservices.h"
#include "test_classes.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using testing::TProbe;

// Gives a test headless services, a list of elements to free and a saved decimal separator. An
// element must go through Own at most once and must not be freed by the test as well, because
// TearDown calls Free for each entry in owned.
class ValueElementsTest : public ::testing::Test {
 protected:
  void SetUp() override { savedSeparator = DecimalSeparator(); }
  void TearDown() override {
    // The separator outlives a single test, so a test that switched to '.' would otherwise change
    // the number texts of those that run after it.
    SetDecimalSeparator(savedSeparator);
    for (TElement* e : owned) e->Free();
  }
  // Returns its argument so that creation and registration fit in one expression. Null passes
  // through unrecorded, which lets callers wrap results that may legitimately be null.
  template <class T> T* Own(T* e) {
    if (e) owned.push_back(e);
    return e;
  }
  // release() takes the pointer away from the smart pointer first, so the element has a single
  // owner and is freed once, in TearDown.
  template <class T> T* Own(Owned<T> e) { return Own(e.release()); }
  std::vector<int32_t> Values(const TIntegerListElement* l) {
    std::vector<int32_t> out;
    for (int i = 0; i < l->GetCount(); ++i) out.push_back(l->GetValue(i));
    return out;
  }
  // Writes items as Name=value. An unnamed item shows its class name on the left, so
  // "TStringElement=hodnota" means that no name was given.
  std::vector<std::string> Items(const TStringListElement* l) {
    std::vector<std::string> out;
    for (int i = 0; i < l->GetCount(); ++i) out.push_back(l->GetItemName(i) + "=" + l->GetValue(i));
    return out;
  }
  ScopedHeadlessServices services;
  // The initial value is a placeholder; SetUp overwrites it before a test body runs.
  char savedSeparator = ',';
  std::vector<TElement*> owned;
};

using Strings = std::vector<std::string>;
using Ints = std::vector<int32_t>;

// Class numbers must rise strictly along this list, though gaps are allowed. Starting from -1 also
// demands that the first number is not negative.
TEST_F(ValueElementsTest, ClassesRegisterInTheirOrder) {
  const char* order[] = {"TTypeElement",    "TBooleanElement", "TCharElement",       "TByteElement",
                         "TFloatElement",   "TIntegerListElement", "TStringElement", "TIntegerElement",
                         "TPointerElement", "TStringListElement",  "TPathElement",   "TPropertyList"};
  int32_t previous = -1;
  for (const char* name : order) {
    const TFenraClass* entry = ElementClasses()->FindClass(name);
    EXPECT_NE(entry, nullptr) << name;
    // EXPECT does not stop the test, so a missing class is skipped here; previous then still holds
    // the number of the last class that was found.
    if (!entry) continue;
    EXPECT_GT(entry->ClassNumber, previous) << name;
    previous = entry->ClassNumber;
  }
  // Every class can be created by name, as scripts and object files do.
  for (const char* name : order) {
    TElement* e = Own(CreateElementByName(name));
    EXPECT_NE(e, nullptr) << name;
    if (!e) continue;
    EXPECT_EQ(e->ClassName(), name);
  }
}

// Reads the kind twice, through the getters and through the published text properties, so the two
// routes cannot drift apart. A path element reports the string kind and has none of its own.
TEST_F(ValueElementsTest, KindAndKindNamePerClass) {
  struct Case {
    TTypeElement* e;
    TType typ;
    const char* typText;
    const char* typeName;
  } cases[] = {
      {new TTypeElement(), TType::_Other, "_Other", ""},
      {new TBooleanElement(), TType::_Boolean, "_Boolean", "boolean"},
      {new TCharElement(), TType::_Char, "_Char", "char"},
      {new TByteElement(), TType::_Byte, "_Byte", "byte"},
      {new TFloatElement(), TType::_Float, "_Float", "float"},
      {new TStringElement(), TType::_String, "_String", "string"},
      {new TIntegerElement(), TType::_Integer, "_Integer", "integer"},
      {new TPointerElement(), TType::_Pointer, "_Pointer", "pointer"},
      {new TPathElement(), TType::_String, "_String", "string"},
  };
  for (const auto& c : cases) {
    Own(c.e);
    EXPECT_EQ(c.e->GetTyp(), c.typ) << c.e->ClassName();
    EXPECT_EQ(c.e->GetPropertyText("Typ"), c.typText) << c.e->ClassName();
    EXPECT_EQ(c.e->GetTypeAsString(), c.typeName) << c.e->ClassName();
    EXPECT_EQ(c.e->GetPropertyText("TypeAsString"), c.typeName) << c.e->ClassName();
  }
}

// The setters run first with nonzero values, so a getter that returned stored data would show up.
// The element passes itself as the pointer because a null argument could not prove that the
// pointer was dropped.
TEST_F(ValueElementsTest, AbstractValueConvertsNothing) {
  auto* e = Own(new TTypeElement());
  e->SetAsInteger(5);
  e->SetAsString("x");
  e->SetAsFloat(2.5);
  e->SetAsBoolean(true);
  e->SetAsByte(7);
  e->SetAsChar('A');
  e->SetAsPointer(e);
  EXPECT_EQ(e->GetAsInteger(), 0);
  EXPECT_EQ(e->GetAsString(), "");
  EXPECT_EQ(e->GetAsFloat(), 0.0);
  EXPECT_FALSE(e->GetAsBoolean());
  EXPECT_EQ(e->GetAsByte(), 0);
  EXPECT_EQ(e->GetAsChar(), '\0');
  EXPECT_EQ(e->GetAsPointer(), nullptr);
  EXPECT_EQ(e->CreateCopy(), nullptr);
}

// One conversion step on a fresh element, then what it reads as.
struct Step {
  const char* what;
  // Must hand over an element that nobody else owns, since RunSteps frees it.
  std::function<TTypeElement*()> make;
  std::function<void(TTypeElement&)> act;
  std::string asString;
};

// Builds a new element for each step, so no row depends on the one before it. The element is freed
// directly and never enters owned; a make function that used Own would cause a second Free in
// TearDown.
void RunSteps(const std::vector<Step>& steps) {
  for (const auto& s : steps) {
    TTypeElement* e = s.make();
    s.act(*e);
    EXPECT_EQ(e->GetAsString(), s.asString) << s.what;
    e->Free();
  }
}

// Start values are picked to expose wrong conversions. "yes" starts from true, so falling back to
// false on unknown text would fail; "1" starts from false, so reading it as true would fail.
TEST_F(ValueElementsTest, BooleanConversions) {
  auto f = [] { return TBooleanElement::Create(false); };
  auto t = [] { return TBooleanElement::Create(true); };
  RunSteps({
      {"text yes is ignored", t, [](TTypeElement& e) { e.SetAsString("yes"); }, "true"},
      {"text true", f, [](TTypeElement& e) { e.SetAsString("true"); }, "true"},
      {"text TrUe", f, [](TTypeElement& e) { e.SetAsString("TrUe"); }, "true"},
      {"text FALSE", t, [](TTypeElement& e) { e.SetAsString("FALSE"); }, "false"},
      {"text 1 is ignored", f, [](TTypeElement& e) { e.SetAsString("1"); }, "false"},
      {"byte 5", f, [](TTypeElement& e) { e.SetAsByte(5); }, "true"},
      {"byte 0", t, [](TTypeElement& e) { e.SetAsByte(0); }, "false"},
      {"integer not converted", f, [](TTypeElement& e) { e.SetAsInteger(1); }, "false"},
      {"real not converted", f, [](TTypeElement& e) { e.SetAsFloat(1); }, "false"},
      {"char not converted", f, [](TTypeElement& e) { e.SetAsChar('T'); }, "false"},
  });
  auto* e = Own(TBooleanElement::CreateNamed("Hotovo", true));
  EXPECT_EQ(e->GetName(), "Hotovo");
  EXPECT_EQ(e->GetAsByte(), 1);
  // A true boolean reads as 1 through the byte getter but as 0 through the integer and real
  // getters: those two conversions are unsupported in both directions.
  EXPECT_EQ(e->GetAsInteger(), 0);
  EXPECT_EQ(e->GetAsFloat(), 0.0);
  // The two texts differ in case on purpose: the published Value gives "True", the string
  // conversion "true".
  EXPECT_EQ(e->GetPropertyText("Value"), "True");
  EXPECT_EQ(e->GetPropertyText("AsString"), "true");
}

TEST_F(ValueElementsTest, CharConversions) {
  auto a = [] { return TCharElement::Create('A'); };
  // The integer rows mark the accepted range: 66 and 200 are taken, while 0, 256 and -1 leave 'A'
  // in place. Byte 0 is stored, so the expected text is one NUL character; it is built with
  // std::string(1, '\0') because a plain "\0" literal would turn into an empty string.
  RunSteps({
      {"integer 66", a, [](TTypeElement& e) { e.SetAsInteger(66); }, "B"},
      {"integer 0 ignored", a, [](TTypeElement& e) { e.SetAsInteger(0); }, "A"},
      {"integer 256 ignored", a, [](TTypeElement& e) { e.SetAsInteger(256); }, "A"},
      {"integer -1 ignored", a, [](TTypeElement& e) { e.SetAsInteger(-1); }, "A"},
      {"integer 200 is a code page 1250 letter", a, [](TTypeElement& e) { e.SetAsInteger(200); }, "Č"},
      {"byte 0 is stored", a, [](TTypeElement& e) { e.SetAsByte(0); }, std::string(1, '\0')},
      {"first character of a text", a, [](TTypeElement& e) { e.SetAsString("žluť"); }, "ž"},
      {"empty text ignored", a, [](TTypeElement& e) { e.SetAsString(""); }, "A"},
      {"character outside the code page", a, [](TTypeElement& e) { e.SetAsString("中"); }, "?"},
      {"real not converted", a, [](TTypeElement& e) { e.SetAsFloat(66); }, "A"},
      {"boolean not converted", a, [](TTypeElement& e) { e.SetAsBoolean(false); }, "A"},
  });
  auto* e = Own(TCharElement::Create('A'));
  // The letter takes two bytes in UTF-8 but is held as the single code page 1250 byte 200 (0xC8),
  // which is what the numeric getters return.
  e->SetAsString("Č");
  EXPECT_EQ(e->GetAsInteger(), 200);
  EXPECT_EQ(e->GetAsByte(), 200);
  // Where char is signed, byte 200 would compare as -56, hence the cast.
  EXPECT_EQ(static_cast<unsigned char>(e->GetAsChar()), 200);
  EXPECT_EQ(e->GetPropertyText("Value"), "Č");
  EXPECT_EQ(e->GetAsFloat(), 0.0);
  EXPECT_FALSE(e->GetAsBoolean());
}

TEST_F(ValueElementsTest, ByteConversions) {
  auto seven = [] { return TByteElement::Create(7); };
  // Out-of-range numbers keep their low byte: 300 = 256 + 44 gives 44, and -1 gives 255. Reals are
  // truncated first, so 300.7 also ends at 44. Huge reals fit the same path with saturation to 32
  // bits in between: 0x7FFFFFFF has the low byte 255 and 0x80000000 has 0. Clamping straight to
  // 0..255 would break the 300.7 row.
  RunSteps({
      {"integer 300 keeps the low byte", seven, [](TTypeElement& e) { e.SetAsInteger(300); }, "44"},
      {"integer -1", seven, [](TTypeElement& e) { e.SetAsInteger(-1); }, "255"},
      {"text 300", seven, [](TTypeElement& e) { e.SetAsString("300"); }, "44"},
      {"text 3x ignored", seven, [](TTypeElement& e) { e.SetAsString("3x"); }, "7"},
      {"empty text ignored", seven, [](TTypeElement& e) { e.SetAsString(""); }, "7"},
      {"real 300.7 truncated", seven, [](TTypeElement& e) { e.SetAsFloat(300.7); }, "44"},
      {"real -1.9 truncated toward zero", seven, [](TTypeElement& e) { e.SetAsFloat(-1.9); }, "255"},
      {"huge real saturates", seven, [](TTypeElement& e) { e.SetAsFloat(1e20); }, "255"},
      {"huge negative real saturates", seven, [](TTypeElement& e) { e.SetAsFloat(-1e20); }, "0"},
      {"NaN", seven, [](TTypeElement& e) { e.SetAsFloat(std::nan("")); }, "0"},
      {"char", seven, [](TTypeElement& e) { e.SetAsChar('A'); }, "65"},
      {"boolean true", seven, [](TTypeElement& e) { e.SetAsBoolean(true); }, "1"},
      {"boolean false", seven, [](TTypeElement& e) { e.SetAsBoolean(false); }, "0"},
  });
  auto* e = Own(TByteElement::Create(200));
  EXPECT_EQ(e->GetAsInteger(), 200);
  EXPECT_EQ(e->GetAsFloat(), 200.0);
  EXPECT_EQ(static_cast<unsigned char>(e->GetAsChar()), 200);
  EXPECT_TRUE(e->GetAsBoolean());
  EXPECT_FALSE(Own(TByteElement::Create(0))->GetAsBoolean());
}

// The text has a fixed width of 23 characters: a sign or space, one digit, the point, 14 decimals,
// and E with a signed four-digit exponent. Negative zero prints like zero, and INF and NAN are
// padded on the left to the same width. 9.999999999999999 has 16 significant digits, so rounding
// to 15 carries over into the exponent and gives 1.0 times ten.
TEST_F(ValueElementsTest, FloatTextIsAFixedScientificForm) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {1.5, " 1.50000000000000E+0000"},
      {2.5, " 2.50000000000000E+0000"},
      {-1.5, "-1.50000000000000E+0000"},
      {0.0, " 0.00000000000000E+0000"},
      {-0.0, " 0.00000000000000E+0000"},
      {123456.789, " 1.23456789000000E+0005"},
      {1e-10, " 1.00000000000000E-0010"},
      {-2.5e300, "-2.50000000000000E+0300"},
      {5e-324, " 4.94065645841247E-0324"},
      {9.999999999999999, " 1.00000000000000E+0001"},
      {std::numeric_limits<double>::infinity(), "                    INF"},
      {std::nan(""), "                    NAN"},
  };
  // The form keeps its point under either separator, unlike the published Value of a float
  // element, which follows the setting.
  for (char sep : {',', '.'}) {
    SetDecimalSeparator(sep);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.value);
      auto* e = Own(TFloatElement::Create(c.value));
      EXPECT_EQ(e->GetAsString(), c.text) << c.value << " with separator " << sep;
      EXPECT_EQ(e->GetAsString().size(), 23u);
    }
  }
}

TEST_F(ValueElementsTest, FloatConversions) {
  SetDecimalSeparator('.');
  struct Case {
    const char* text;
    double value;
  } texts[] = {{"2,5", 2.5}, {"2.5", 2.5}, {"-1e3", -1000}, {"x", 0}, {"", 0}};
  for (const auto& c : texts) {
    // Starting from 9 shows that unreadable or empty text stores 0. Integer and byte elements
    // behave differently and keep their old value. Comma and point are both read, even though the
    // separator is '.' here.
    auto* e = Own(TFloatElement::Create(9));
    e->SetAsString(c.text);
    EXPECT_EQ(e->GetAsFloat(), c.value) << c.text;
  }
  // Truncation goes toward zero, so -2.9 gives -2. 2147483647.5 reaches INT32_MAX by truncation
  // alone, while 1e20 and infinity get there by saturation. NaN reads as 0.
  struct Trunc {
    double value;
    int32_t integer;
  } truncs[] = {{2.9, 2},
                {-2.9, -2},
                {2147483647.5, INT32_MAX},
                {1e20, INT32_MAX},
                {-1e20, INT32_MIN},
                {std::numeric_limits<double>::infinity(), INT32_MAX},
                {std::nan(""), 0}};
  for (const auto& c : truncs) EXPECT_EQ(Own(TFloatElement::Create(c.value))->GetAsInteger(), c.integer) << c.value;

  auto* e = Own(TFloatElement::CreateNamed("Plocha", 1.25));
  EXPECT_EQ(e->GetName(), "Plocha");
  // An integer is accepted and gives -7; the boolean, byte and char setters that follow must leave
  // that value untouched.
  e->SetAsInteger(-7);
  EXPECT_EQ(e->GetAsFloat(), -7.0);
  // Not converted.
  e->SetAsBoolean(true);
  e->SetAsByte(3);
  e->SetAsChar('1');
  EXPECT_EQ(e->GetAsFloat(), -7.0);
  EXPECT_FALSE(e->GetAsBoolean());
  EXPECT_EQ(e->GetAsByte(), 0);
  EXPECT_EQ(e->GetAsChar(), '\0');
  // The published Value uses the general form of float properties.
  SetDecimalSeparator(',');
  e->SetAsFloat(2.5);
  EXPECT_EQ(e->GetPropertyText("Value"), "2,5");
}

// Text is true in two ways: it reads as a nonzero number, with comma or point, or it is the whole
// word "ano" or "true" in upper or lower case. A lone "T" is not enough, and unknown words count
// as false.
TEST_F(ValueElementsTest, StringReadsAsBoolean) {
  struct Case {
    const char* text;
    bool value;
  } cases[] = {{"0,0", false}, {"0.0", false}, {"0", false},   {"1,5", true},  {"-3", true},
               {"ANO", true},  {"ano", true},  {"TRUE", true}, {"true", true}, {"x", false},
               {"", false},    {"T", false},   {"ne", false}};
  for (const auto& c : cases) EXPECT_EQ(Own(TStringElement::Create(c.text))->GetAsBoolean(), c.value) << c.text;
}

TEST_F(ValueElementsTest, StringConversions) {
  SetDecimalSeparator(',');
  // The integer reading needs the whole text to be a number in the 32-bit range, so "12ab" gives 0
  // and not 12. "$1F" is hexadecimal for the integer reading (31) but no number for the real one.
  // 99999999999 is too large for an integer yet still reads as a real.
  struct Case {
    const char* text;
    int32_t integer;
    bool whole;
    double real;
  } cases[] = {{"12", 12, true, 12},        {"-7", -7, true, -7},   {"$1F", 31, true, 0},
               {"12ab", 0, false, 0},       {"3,5", 0, false, 3.5}, {"3.5", 0, false, 3.5},
               {"", 0, false, 0},           {"99999999999", 0, false, 99999999999.0}};
  for (const auto& c : cases) {
    auto* e = Own(TStringElement::Create(c.text));
    int32_t v = -1;
    // TryGetInteger is what separates a failed read from a true zero; GetAsInteger returns 0 for
    // both.
    EXPECT_EQ(e->TryGetInteger(v), c.whole) << c.text;
    EXPECT_EQ(e->GetAsInteger(), c.integer) << c.text;
    EXPECT_EQ(e->GetAsFloat(), c.real) << c.text;
  }
  // A real is written here in short form with the current separator, "2,5", not in the
  // 23-character form of a float element.
  RunSteps({
      {"integer", [] { return TStringElement::Create("a"); }, [](TTypeElement& e) { e.SetAsInteger(-42); }, "-42"},
      {"real", [] { return TStringElement::Create("a"); }, [](TTypeElement& e) { e.SetAsFloat(2.5); }, "2,5"},
      {"boolean true", [] { return TStringElement::Create("a"); }, [](TTypeElement& e) { e.SetAsBoolean(true); },
       "TRUE"},
      {"boolean false", [] { return TStringElement::Create("a"); }, [](TTypeElement& e) { e.SetAsBoolean(false); },
       "FALSE"},
      {"byte not converted", [] { return TStringElement::Create("a"); }, [](TTypeElement& e) { e.SetAsByte(1); },
       "a"},
      {"char not converted", [] { return TStringElement::Create("a"); }, [](TTypeElement& e) { e.SetAsChar('b'); },
       "a"},
  });
  auto* e = Own(TStringElement::CreateNamed("Popis", "Příliš žluťoučký"));
  EXPECT_EQ(e->GetPropertyText("Value"), "Příliš žluťoučký");
  EXPECT_EQ(e->GetPropertyText("Text"), "Příliš žluťoučký");
  EXPECT_EQ(e->GetAsByte(), 0);
  EXPECT_EQ(e->GetAsChar(), '\0');
}

// Writing splits at the first '=' and trims both parts, so "a=b=c" gives the name "a" and the text
// "b=c". The start state "old" and "x" shows which part a row left alone.
TEST_F(ValueElementsTest, NameIsValue) {
  struct Case {
    const char* written;
    const char* name;
    const char* text;
  } cases[] = {
      {"Druh = smrk", "Druh", "smrk"},
      {"Druh=", "old", "Druh"},  // no value: the name part becomes the text
      {"=smrk", "old", "x"},     // no name: nothing changes
      {"bez rovnítka", "old", "bez rovnítka"},
      {"a=b=c", "a", "b=c"},
      {"", "old", "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    auto* e = Own(TStringElement::CreateNamed("old", "x"));
    e->SetPropertyText("NameIsValue", c.written);
    EXPECT_EQ(e->GetName(), c.name) << c.written;
    EXPECT_EQ(e->GetAsString(), c.text) << c.written;
    // Reading joins name and text without spaces, so "Druh = smrk" comes back as "Druh=smrk". It
    // is checked for rows that changed nothing too.
    EXPECT_EQ(e->GetPropertyText("NameIsValue"), std::string(c.name) + "=" + c.text);
  }
  auto* p = Own(TStringElement::CreateNameIsValue("Věk=120"));
  EXPECT_EQ(p->GetName(), "Věk");
  EXPECT_EQ(p->GetAsInteger(), 120);
  auto* path = Own(TPathElement::CreateNameIsValue("Data=C:\\DATA\\Lhc"));
  // The class is checked because a plain string element would hold the same name and text.
  EXPECT_EQ(path->ClassName(), "TPathElement");
  EXPECT_EQ(path->GetAsString(), "C:\\DATA\\Lhc");
}

TEST_F(ValueElementsTest, IntegerConversions) {
  auto five = [] { return TIntegerElement::Create(5); };
  // Out-of-range input depends on its source: the text "99999999999" is refused and leaves 5,
  // while the real 3e9 saturates to 2147483647. Text with a tail such as "12x" is refused as a
  // whole.
  RunSteps({
      {"text", five, [](TTypeElement& e) { e.SetAsString("-12"); }, "-12"},
      {"text 12x ignored", five, [](TTypeElement& e) { e.SetAsString("12x"); }, "5"},
      {"text out of range ignored", five, [](TTypeElement& e) { e.SetAsString("99999999999"); }, "5"},
      {"real truncated", five, [](TTypeElement& e) { e.SetAsFloat(-2.9); }, "-2"},
      {"huge real saturates", five, [](TTypeElement& e) { e.SetAsFloat(3e9); }, "2147483647"},
      {"NaN", five, [](TTypeElement& e) { e.SetAsFloat(std::nan("")); }, "0"},
      {"byte", five, [](TTypeElement& e) { e.SetAsByte(200); }, "200"},
      {"boolean", five, [](TTypeElement& e) { e.SetAsBoolean(false); }, "0"},
      {"char not converted", five, [](TTypeElement& e) { e.SetAsChar('9'); }, "5"},
  });
  auto* e = Own(TIntegerElement::CreateNamed("Počet", 300));
  // 300 does not fit a byte, so its low byte is returned: 300 - 256 = 44.
  EXPECT_EQ(e->GetAsByte(), 44);
  EXPECT_EQ(e->GetAsFloat(), 300.0);
  EXPECT_TRUE(e->GetAsBoolean());
  EXPECT_EQ(e->GetAsChar(), '\0');
  EXPECT_EQ(e->GetPropertyText("Value"), "300");
}

TEST_F(ValueElementsTest, ReferencesTravelAsHandles) {
  auto* target = Own(TStringElement::CreateNamed("cíl", "x"));
  // The handle is a 32-bit number that stands for the element, so a reference can pass through
  // integer and text values and be resolved again on reading.
  const int32_t h = HandleOf(target);

  auto* i = Own(TIntegerElement::Create(0));
  i->SetAsPointer(target);
  EXPECT_EQ(i->GetAsInteger(), h);
  EXPECT_EQ(i->GetAsPointer(), target);
  // A number that names no element resolves to null instead of being treated as an address.
  i->SetAsInteger(999999999);
  EXPECT_EQ(i->GetAsPointer(), nullptr);

  auto* p = Own(TPointerElement::Create(target));
  EXPECT_EQ(p->GetAsPointer(), target);
  EXPECT_EQ(p->GetAsInteger(), h);
  EXPECT_EQ(p->GetAsString(), IntToStr(h));
  EXPECT_EQ(p->GetPropertyText("_Element"), IntToStr(h));

  struct Case {
    std::string text;
    TElement* ref;
  } cases[] = {
      {IntToStr(h), target},
      {"  " + IntToStr(h) + "abc", target},  // the leading integer counts
      {"0", nullptr},
      {"999999999", nullptr},  // names no element
      {"abc", nullptr},
  };
  for (const auto& c : cases) {
    // The reference is set again before each row; without that, a row expecting nullptr could pass
    // merely because the previous one had cleared it. Unreadable text such as "abc" clears the
    // reference, whereas an integer element would keep its value.
    p->SetAsPointer(target);
    p->SetAsString(c.text);
    EXPECT_EQ(p->GetAsPointer(), c.ref) << c.text;
  }
  p->SetAsInteger(h);
  EXPECT_EQ(p->GetAsPointer(), target);
  p->SetAsInteger(-5);
  EXPECT_EQ(p->GetAsPointer(), nullptr);
  EXPECT_EQ(p->GetAsString(), "0");

  // The previous step left the reference empty, so finding target afterwards proves that the
  // property text was resolved. Setting aClassName next must not disturb it.
  p->SetPropertyText("_Element", IntToStr(h));
  p->SetPropertyText("aClassName", "TStringElement");
  EXPECT_EQ(p->GetAsPointer(), target);
  EXPECT_EQ(p->aClassName, "TStringElement");

  // A reference to an element freed meanwhile reads nil, never a dangling address.
  auto* gone = new TIntegerElement();
  auto* q = Own(TPointerElement::Create(gone));
  gone->Free();
  EXPECT_EQ(q->GetAsPointer(), nullptr);
  EXPECT_EQ(q->GetAsInteger(), 0);
}

// A copy is a separate element with the same name and value. Copying a pointer element copies the
// reference, so both point to the same target. The copy of a path element is a string element, as
// the last row expects.
TEST_F(ValueElementsTest, CopiesKeepValueAndName) {
  auto* target = Own(new TIntegerElement());
  struct Case {
    TTypeElement* original;
    const char* copyClass;
  } cases[] = {
      {TBooleanElement::CreateNamed("b", true), "TBooleanElement"},
      {TCharElement::Create('Z'), "TCharElement"},
      {TByteElement::Create(9), "TByteElement"},
      {TFloatElement::CreateNamed("f", -0.125), "TFloatElement"},
      {TStringElement::CreateNamed("s", "Šumava"), "TStringElement"},
      {TIntegerElement::CreateNamed("i", -3), "TIntegerElement"},
      {TPointerElement::Create(target), "TPointerElement"},
      {TPathElement::CreateNamed("Cesta", "C:\\DATA"), "TStringElement"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copyClass);
    Own(c.original);
    // Gives the elements created without a name a stored one. Their GetName falls back on the
    // class name, so TCharElement becomes "TCharElementx" and the name comparison below really
    // tests copying.
    c.original->SetName(c.original->GetName() + "x");
    TTypeElement* copy = Own(c.original->CreateCopy());
    EXPECT_NE(copy, nullptr) << c.copyClass;
    if (!copy) continue;
    EXPECT_NE(copy, c.original);
    EXPECT_EQ(copy->ClassName(), c.copyClass);
    EXPECT_EQ(copy->GetName(), c.original->GetName());
    EXPECT_EQ(copy->GetAsString(), c.original->GetAsString()) << c.copyClass;
    EXPECT_EQ(copy->GetAsPointer(), c.original->GetAsPointer()) << c.copyClass;
  }
  // An unnamed element's copy is unnamed too, not named after the class.
  auto* unnamed = Own(TPathElement::Create("x"));
  // Comparing names could not show this, since an unnamed element answers GetName with its class
  // name; IsNameStored tells the two cases apart.
  EXPECT_FALSE(Own(unnamed->CreateCopy())->IsNameStored());
}

TEST_F(ValueElementsTest, PublishedConversionsWorkThroughText) {
  SetDecimalSeparator(',');
  auto* i = Own(TIntegerElement::CreateNamed("žluť abc", 0));
  // The text is read as a real with the comma set above and then truncated, so "2,9" is stored as
  // 2.
  i->SetPropertyText("AsFloat", "2,9");
  EXPECT_EQ(i->GetPropertyText("Value"), "2");
  i->SetPropertyText("AsString", "17");
  EXPECT_EQ(i->GetPropertyText("AsInteger"), "17");
  EXPECT_EQ(i->GetPropertyText("AsFloat"), "17");
  EXPECT_EQ(i->GetPropertyText("AsBoolean"), "True");
  // The text 300 passes through a byte on its way in, so the integer element ends up holding 44.
  i->SetPropertyText("AsByte", "300");
  EXPECT_EQ(i->GetPropertyText("Text"), "44");
  i->SetPropertyText("Text", "8");
  EXPECT_EQ(i->GetAsInteger(), 8);
  // Only ASCII letters are upper-cased.
  EXPECT_EQ(i->GetPropertyText("UpperName"), "žLUť ABC");
  EXPECT_EQ(i->GetUpperName(), "žLUť ABC");

  auto* c = Own(new TCharElement());
  // A char element takes the first character of the text, not its first UTF-8 byte.
  c->SetPropertyText("AsChar", "Řeka");
  EXPECT_EQ(c->GetPropertyText("AsChar"), "Ř");
  EXPECT_EQ(c->GetPropertyText("AsString"), "Ř");

  // Conversions are never stored in object files; the value is.
  for (const char* name : {"Typ", "TypeAsString", "AsByte", "AsInteger", "AsChar", "AsString", "AsFloat",
                           "AsBoolean", "Text", "UpperName"}) {
    const PropInfo* p = i->ClassType().FindProp(name);
    // ASSERT is used because the next line dereferences p.
    ASSERT_NE(p, nullptr) << name;
    // The conversions are views of one value, and some lose information: AsByte of 300 is 44, so
    // writing that back would damage the number.
    EXPECT_EQ(p->Stored, StoredRule::Never) << name;
  }
  EXPECT_TRUE(i->ClassType().FindProp("Value")->IsStoredFor(*i));
}

// Picks integers out of free text: other characters separate numbers, and a minus sign starts a
// new one, so "10-5" gives 10 and -5, and "x4" gives 4. Text without a number yields nullptr, not
// an empty list, and so does a null element.
TEST_F(ValueElementsTest, StringToIntegerList) {
  struct Case {
    const char* text;
    Ints values;
  } cases[] = {{"1, 2 -3 x4", {1, 2, -3, 4}}, {"10-5", {10, -5}}, {"abc", {}}, {"", {}}};
  for (const auto& c : cases) {
    auto* s = Own(TStringElement::Create(c.text));
    TIntegerListElement* l = Own(TStringElement::StringToIntegerList(s));
    if (c.values.empty()) {
      EXPECT_EQ(l, nullptr) << c.text;
    } else {
      EXPECT_NE(l, nullptr) << c.text;
      if (!l) continue;
      EXPECT_EQ(Values(l), c.values) << c.text;
    }
  }
  EXPECT_EQ(TStringElement::StringToIntegerList(nullptr), nullptr);
}

// Dropping duplicates takes effect when the list is sorted; the unsorted row keeps both fives
// although AllowDuplicates is false. In the first row 5, 3, 5, 4 grows as 5, then 3 5, then the
// second 5 is dropped, then 4 goes between. The last row proves numeric order, since as text "-1"
// would come before "-10".
TEST_F(ValueElementsTest, IntegerListAdding) {
  struct Case {
    bool sorted;
    bool duplicates;
    Ints added;
    Ints result;
  } cases[] = {
      {true, false, {5, 3, 5, 4}, {3, 4, 5}},
      {true, true, {5, 3, 5, 4}, {3, 4, 5, 5}},
      {false, false, {5, 3, 5, 4}, {5, 3, 5, 4}},
      {true, false, {-1, 7, -10, 7, 0}, {-10, -1, 0, 7}},
  };
  for (const auto& c : cases) {
    // The distance from the first row gives the row index for failure messages.
    SCOPED_TRACE("row " + std::to_string(&c - &cases[0]));
    auto* l = Own(new TIntegerListElement());
    EXPECT_FALSE(l->Sorted);
    EXPECT_FALSE(l->AllowDuplicates);
    // Both flags are set before the first Add, because they decide where a value goes and whether
    // it is taken at all.
    l->Sorted = c.sorted;
    l->AllowDuplicates = c.duplicates;
    for (int32_t v : c.added) l->Add(v);
    EXPECT_EQ(Values(l), c.result);
    for (TElement* child : l->Children()) EXPECT_EQ(child->ClassName(), "TIntegerElement");
  }
  auto* l = Own(new TIntegerListElement());
  l->Add(4);
  EXPECT_TRUE(l->Contains(4));
  EXPECT_FALSE(l->Contains(5));
  EXPECT_THROW(l->GetValue(1), EListError);
}

// Splits strictly at commas, trims the pieces and skips those that are empty or not whole numbers,
// so "x" vanishes without an error. "$10" is hexadecimal and gives 16.
TEST_F(ValueElementsTest, IntegerListValuesString) {
  struct Case {
    const char* text;
    Ints values;
  } cases[] = {{"1, 2,x,3", {1, 2, 3}}, {" 7 ", {7}}, {"", {}}, {",,", {}}, {"$10,-2", {16, -2}}};
  for (const auto& c : cases) {
    auto* l = Own(new TIntegerListElement());
    l->SetPropertyText("ValuesString", c.text);
    EXPECT_EQ(Values(l), c.values) << c.text;
  }
}

TEST_F(ValueElementsTest, StringListItemsByName) {
  auto* l = Own(new TStringListElement());
  l->AddValue("Druh", "smrk");
  l->AddValue("Vek", "120 let");
  l->AddValue("druh", "borovice");  // shadowed: the first match wins
  struct Case {
    const char* name;
    const char* value;
    int32_t integer;
  } cases[] = {{"DRUH", "smrk", 0}, {"vek", "120 let", 120}, {"chybí", "", 0}};
  // Lookup ignores letter case, and an absent name reads as "" and 0. The integer reading takes
  // the leading number here, so "120 let" gives 120, while a string element's own GetAsInteger
  // refuses text with a tail.
  for (const auto& c : cases) {
    EXPECT_EQ(l->GetValueByName(c.name), c.value) << c.name;
    EXPECT_EQ(l->GetIntegerByName(c.name), c.integer) << c.name;
  }
  EXPECT_EQ(l->FindItem("VEK"), l->GetItem(1));
  EXPECT_EQ(l->FindItem("x"), nullptr);

  // Changes the first match and keeps its stored spelling "Druh"; the shadowed "druh" stays as it
  // was. A name that is absent, like the next one, is appended as a new item.
  l->SetValueByName("DRUH", "jedle");
  l->SetIntegerByName("Zakmeneni", 8);
  EXPECT_EQ(Items(l), (Strings{"Druh=jedle", "Vek=120 let", "druh=borovice", "Zakmeneni=8"}));

  l->SetValue(1, "90");
  l->SetItemName(1, "Věk");
  EXPECT_EQ(l->GetValue(1), "90");
  EXPECT_EQ(l->GetItemName(1), "Věk");
  // Upper-casing covers ASCII letters, so "ě" stays small.
  EXPECT_EQ(l->GetItemUpperName(1), "VěK");
  EXPECT_EQ(l->GetValuesList(), (Strings{"jedle", "90", "borovice", "8"}));
  EXPECT_EQ(l->GetNamesString(), "Druh,Věk,druh,Zakmeneni");
  // The list holds four items, so 4 is the first index past the end.
  EXPECT_THROW(l->GetValue(4), EListError);
}

// Writing one of these properties appends items to the list. NextNameIsValue without '=' appends
// nothing, while NamesString creates one item with an empty value for each comma-separated name.
TEST_F(ValueElementsTest, StringListAppending) {
  struct Case {
    const char* prop;
    const char* text;
    Strings items;  // Name=text; an unnamed item's Name is its class name
  } cases[] = {
      {"NextValue", "hodnota", {"TStringElement=hodnota"}},
      {"NextName", "Jméno", {"Jméno="}},
      {"NextNameIsValue", "A = 1", {"A=1"}},
      {"NextNameIsValue", "bez", {}},
      {"NamesString", "a, b,c", {"a=", "b=", "c="}},
  };
  for (const auto& c : cases) {
    auto* l = Own(new TStringListElement());
    l->SetPropertyText(c.prop, c.text);
    EXPECT_EQ(Items(l), c.items) << c.prop << " " << c.text;
  }
  // Empty lines are skipped and a line without '=' becomes a name with an empty value. The split
  // is at the first '=', so "C = x = y" keeps "x = y" as its value. "=z" still makes an item,
  // unnamed and empty.
  auto* l = Own(TStringListElement::CreateFromList({"A=1", "", "B", "C = x = y", "=z"}));
  EXPECT_EQ(Items(l), (Strings{"A=1", "B=", "C=x = y", "TStringElement="}));
  EXPECT_EQ(Own(TPropertyList::CreateFromList({"Name"}))->ClassName(), "TPropertyList");
}

TEST_F(ValueElementsTest, SplitNameValues) {
  auto* l = Own(new TStringListElement());
  l->AddValue("x", " Druh = smrk ");
  l->AddValue("y", "bez rovnítka");
  // This item has no name, so without the split it would be listed as "TStringElement=a=b=c". The
  // expected "a=b=c" therefore means name "a" and value "b=c".
  l->SetNextValue("a=b=c");
  l->SplitNameValues();
  EXPECT_EQ(Items(l), (Strings{"Druh=smrk", "y=bez rovnítka", "a=b=c"}));
}

TEST_F(ValueElementsTest, ItemsAnswerLikeProperties) {
  auto* l = Own(new TStringListElement());
  l->SetName("Parametry");
  l->AddValue("A", "1");
  EXPECT_EQ(l->GetPropertyText("a"), "1");
  EXPECT_EQ(l->GetPropertyInteger("A"), 1);
  EXPECT_EQ(l->GetPropertyText("B"), "");
  // Writing an unknown property name adds an item, and writing it again in other letter case
  // updates that item.
  l->SetPropertyText("B", "dva");
  EXPECT_EQ(Items(l), (Strings{"A=1", "B=dva"}));
  l->SetPropertyText("b", "tři");
  EXPECT_EQ(l->GetPropertyText("B"), "tři");
  // Published properties come first.
  l->SetPropertyText("Name", "Jiný");
  EXPECT_EQ(l->GetName(), "Jiný");
  EXPECT_EQ(l->GetPropertyText("Count"), "2");
  // The count is still 2, so writing Name changed the list's own name and did not add an item
  // called Name.
  EXPECT_EQ(l->GetCount(), 2);
  // A published property that reads empty (here a write-only one) falls
  // through to the item of that name.
  l->AddValue("NextValue", "z");
  EXPECT_EQ(l->GetPropertyText("NextValue"), "z");
  // The path language asks the element, so items answer there too.
  EXPECT_EQ(GetTextByPath(l, "b"), "tři");
}

// Item names act as property names, and setting the element fills in the item values. A leading
// '-' negates the text: "12,5" becomes "-12,5", while "-3" and "-x" lose their minus. An unknown
// property reads as empty, and as a bare "-" when negated.
TEST_F(ValueElementsTest, PropertyListReadsAnElement) {
  SetDecimalSeparator(',');
  auto* probe = Own(new TProbe());
  probe->SetName("Porost 12a");
  probe->Value = 12.5;
  probe->Number = -3;
  probe->Text = "-x";

  auto* l = Own(TPropertyList::CreateFromList({"Name", "-Value", "-Number", "-Text", "Chybí", "-Chybí"}));
  l->Delimiter = ";";
  l->SetPropertyText("Element", IntToStr(HandleOf(probe)));
  EXPECT_EQ(l->GetValuesList(), (Strings{"Porost 12a", "-12,5", "3", "x", "", "-"}));
  // Empty values keep their place between delimiters, hence the two semicolons in a row.
  EXPECT_EQ(l->GetPropertyText("Catenation"), "Porost 12a;-12,5;3;x;;-");

  // Nil leaves the items as they are.
  l->SetElement(nullptr);
  // The items hold copies of the texts, so they survive the loss of the element.
  EXPECT_EQ(l->GetValue(1), "-12,5");

  auto* pair = Own(TPropertyList::CreateFromList({"Name", "-Value"}));
  pair->SetPropertyText("Delimiter", " | ");
  pair->SetElement(probe);
  EXPECT_EQ(pair->GetCatenation(), "Porost 12a | -12,5");

  auto* empty = Own(new TPropertyList());
  empty->SetElement(probe);
  EXPECT_EQ(empty->GetCount(), 0);
  EXPECT_EQ(empty->GetCatenation(), "");
}

// Adds a private folder to the base fixture. SetUp runs the base part first and TearDown runs it
// last.
class ValueElementsFileTest : public ValueElementsTest {
 protected:
  void SetUp() override {
    ValueElementsTest::SetUp();
    // The process id and test name keep parallel test runs out of each other's folders.
    dir = fs::temp_directory_path() / ("sulka_values_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an earlier run with the same process id may have left behind.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    fs::remove_all(dir);
    ValueElementsTest::TearDown();
  }
  // Binary mode keeps line ends as they are on disk, so the tests can tell "\r\n" from "\n".
  static std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const fs::path& p, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are written before
    // the caller goes on.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  fs::path dir;
};

TEST_F(ValueElementsFileTest, RoundTripInCodePage1250) {
  auto* l = Own(new TStringListElement());
  l->AddValue("Dřevina", "Smrk ztepilý");
  l->AddValue("Věk", "120");
  const std::string file = (dir / "Seznam.txt").string();
  l->SetPropertyText("SaveToFile", file);
  // Expects code page 1250 bytes (0xF8 is ř, 0xFD ý, 0xEC ě) and "\r\n" after the last line too.
  // The literal is split after \xF8 because a hex escape swallows all following hex digits, and
  // the next letter is 'e'.
  EXPECT_EQ(Bytes(file), "D\xF8" "evina=Smrk ztepil\xFD\r\nV\xECk=120\r\n");

  // A Windows-style spelling of the name finds the file whatever its case.
  auto* back = Own(new TStringListElement());
  back->SetPropertyText("LoadFromFile", (dir / "SEZNAM.TXT").string());
  EXPECT_EQ(Items(back), (Strings{"Dřevina=Smrk ztepilý", "Věk=120"}));

  // Saving again replaces the file and keeps its permissions.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Empties the list so that the second save writes the new line alone, which also shows that no
  // old content remains in the file.
  back->FreeAll();
  back->AddValue("Jen", "jeden");
  back->SaveToFile(file);
  EXPECT_EQ(Bytes(file), "Jen=jeden\r\n");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(services.ui.shown.empty());
}

TEST_F(ValueElementsFileTest, LoadingAcceptsBothLineEndsAndSkipsMissingFiles) {
  // Mixes both line ends, a blank line and a last line without an end. The blank line gives no
  // item, and "B" becomes a name with an empty value.
  Write(dir / "lf.txt", "A=1\n\nB\r\nC=\xE8" "erven\xE1");
  auto* l = Own(new TStringListElement());
  l->LoadFromFile((dir / "lf.txt").string());
  EXPECT_EQ(Items(l), (Strings{"A=1", "B=", "C=červená"}));
  l->LoadFromFile((dir / "chybí.txt").string());
  l->LoadFromFile(dir.string());  // a folder is no file
  // Neither failed load raised an error or emptied the list.
  EXPECT_EQ(l->GetCount(), 3);
}

TEST_F(ValueElementsFileTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  auto* l = Own(new TStringListElement());
  l->AddValue("A", "1");
  // A folder standing where the file should go cannot be replaced.
  fs::create_directories(dir / "cil.txt" / "obsah");
  EXPECT_THROW(l->SaveToFile((dir / "cil.txt").string()), Exception);
  EXPECT_TRUE(fs::is_directory(dir / "cil.txt" / "obsah"));
  EXPECT_THROW(l->SaveToFile((dir / "nic" / "x.txt").string()), Exception);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  // The one entry is cil.txt itself: no temporary file stayed behind, and the missing folder "nic"
  // was not created.
  EXPECT_EQ(entries, 1);
  // Through the property the failure is reported, not raised.
  l->SetPropertyText("SaveToFile", (dir / "cil.txt").string());
  // A count of 1 also shows that the two direct SaveToFile calls raised without showing a message.
  // ASSERT guards the access to shown[0] below.
  ASSERT_EQ(services.ui.shown.size(), 1u);
  EXPECT_NE(services.ui.shown[0].text.find("Error filling property SaveToFile"), std::string::npos);
}

}  // namespace
}  // namespace sulka
