/*
 * Pins down, byte by byte, the binary files in which TSave and the older TSaver store element
 * trees, and the value encoding beneath them. The first tests drive ValueWriter and ValueReader
 * alone. The rest build a tree, save it and compare the file with one put together from class and
 * element records, or load it again; warnings are read from the protocol messages. A container
 * normally follows what it holds, a class is described just before its first element, and
 * references go by element number. Saved elements keep their numbers in ID, so what one save
 * leaves there matters to the next.
 */
#include <gmock/gmock.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <functional>
#include <limits>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/files/objectfile.h"
#include "core/files/objectstream.h"
#include "core/elements/valueelements.h"
#include "objectfile_fixture.h"
#include "support/platform/smallstack.h"

namespace sulka::testing {

using namespace std::string_literals;

SULKA_DEFINE_CLASS(TProgressSeen, "T_Tests") {}

namespace {

// Never registered: the writer must register it itself.
class TUnlisted : public TOwnerEntity {
  SULKA_CLASS(TUnlisted, TOwnerEntity)
 public:
  TUnlisted() = default;
};
// Defining the class does not enter it in the catalogue: ProtocolMessagesOfTheWriter still finds
// no TUnlisted before its save.
SULKA_DEFINE_CLASS(TUnlisted, "T_Tests") {}

// A property whose value cannot be read.
class TBroken : public TOwnerEntity {
  SULKA_CLASS(TBroken, TOwnerEntity)
 public:
  TBroken() = default;
  // While false, Number reads 0 and is left out of the file like other empty values; once true,
  // reading it throws and the save fails.
  bool BreakNumber = false;
  int32_t GetNumber() const {
    if (BreakNumber) throw Exception("number broken");
    return 0;
  }
  void SetNumber(int32_t) {}
  TElement* GetLink() const { throw Exception("link broken"); }
  void SetLink(TElement*) {}
};
SULKA_DEFINE_CLASS(TBroken, "T_Tests") {
  // Link comes first, so its number in the class record equals the count of inherited properties;
  // UnreadableValues relies on this order.
  b.Object<TElement, &TBroken::GetLink, &TBroken::SetLink>("Link");
  b.Integer<&TBroken::GetNumber, &TBroken::SetNumber>("Number");
}

// Runs the given writes on a fresh writer and answers the bytes. The text is to be relied on only
// after Flush, so that must come before the return.
std::string Written(const std::function<void(ValueWriter&)>& write) {
  std::string out;
  ValueWriter w(out);
  write(w);
  w.Flush();
  return out;
}

// One extended float: tag 5 and ten bytes. The length is given because the bytes contain zeros, at
// which a plain C string would end.
std::string Ext(const char* tenBytes) { return "\x05"s + std::string(tenBytes, 10); }

}  // namespace

// ---------------------------------------------------------------------------
// The value encoding

TEST(ValueEncoding, IntegersTakeTheSmallestWidth) {
  // Tag 2 carries one byte, 3 two and 4 four, signed and low byte first. 127 still fits tag 2
  // while 128 needs tag 3; 40000 is above 32767, so it goes under tag 4 as 40 9C 00 00.
  struct Case {
    int32_t value;
    std::string bytes;
  } cases[] = {
      {0, "\x02\x00"s},
      {127, "\x02\x7F"},
      {-128, "\x02\x80"},
      {128, "\x03\x80\x00"s},
      {-129, "\x03\x7F\xFF"},
      {32767, "\x03\xFF\x7F"},
      {-32768, "\x03\x00\x80"s},
      {32768, "\x04\x00\x80\x00\x00"s},
      {40000, "\x04\x40\x9C\x00\x00"s},
      {std::numeric_limits<int32_t>::min(), "\x04\x00\x00\x00\x80"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Written([&](ValueWriter& w) { w.WriteInteger(c.value); }), c.bytes) << c.value;
    // Read back from the expected bytes, with the position at their end: the reader must consume
    // the value exactly, or the next one would be misread.
    ValueReader r(c.bytes);
    EXPECT_EQ(r.ReadInteger(), c.value);
    EXPECT_EQ(r.Position(), static_cast<int64_t>(c.bytes.size()));
  }
}

// ASCII texts go under tag 6 with a one-byte length up to 255, and from 256 under hexadecimal tag
// 0C with a four-byte one. Other text is UTF-8 under tag 14, its length in bytes: čaj has three
// letters but length 4. A broken sequence becomes the three-byte replacement character. WriteChar
// takes a code page 1250 code, so 0x80 is written as the euro sign.
TEST(ValueEncoding, StringsAndCharacters) {
  struct Case {
    const char* name;
    std::function<void(ValueWriter&)> write;
    std::string bytes;
  } cases[] = {
      {"empty", [](ValueWriter& w) { w.WriteString(""); }, "\x06\x00"s},
      {"three ASCII letters", [](ValueWriter& w) { w.WriteString("abc"); }, "\x06\x03"s + "abc"},
      {"255 ASCII", [](ValueWriter& w) { w.WriteString(std::string(255, 'a')); }, "\x06\xFF"s + std::string(255, 'a')},
      {"256 ASCII", [](ValueWriter& w) { w.WriteString(std::string(256, 'a')); },
       "\x0C\x00\x01\x00\x00"s + std::string(256, 'a')},
      {"300 ASCII", [](ValueWriter& w) { w.WriteString(std::string(300, 'a')); },
       "\x0C\x2C\x01\x00\x00"s + std::string(300, 'a')},
      {"Czech letter", [](ValueWriter& w) { w.WriteString("čaj"); }, "\x14\x04\x00\x00\x00"s + "čaj"},
      {"malformed UTF-8 is repaired", [](ValueWriter& w) { w.WriteString("a\xC4"); },
       "\x14\x04\x00\x00\x00"s + "a\xEF\xBF\xBD"},
      {"character zero", [](ValueWriter& w) { w.WriteChar(0); }, "\x06\x01\x00"s},
      {"character A", [](ValueWriter& w) { w.WriteChar('A'); }, "\x06\x01" "A"s},
      {"character č", [](ValueWriter& w) { w.WriteChar(0xE8); }, "\x14\x02\x00\x00\x00"s + "č"},
      {"character euro", [](ValueWriter& w) { w.WriteChar(0x80); }, "\x14\x03\x00\x00\x00"s + "€"},
      {"booleans", [](ValueWriter& w) { w.WriteBoolean(false); w.WriteBoolean(true); }, "\x08\x09"s},
      {"lists", [](ValueWriter& w) { w.WriteListBegin(); w.WriteListEnd(); }, "\x01\x00"s},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.write), c.bytes) << c.name;
}

TEST(ValueEncoding, ExtendedFloatsBothWays) {
  // Eight bytes of mantissa with its leading one stored, low byte first, then sign and exponent
  // offset by 16383. For -2.5 = -1.25 * 2 the mantissa's top byte is A0 and the exponent is 16384,
  // 4000 in hexadecimal, which the sign bit turns into C000, stored as 00 C0.
  struct Case {
    double value;
    std::string bytes;
  } cases[] = {
      {1.0, Ext("\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F")},
      {1.5, Ext("\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F")},
      {-2.5, Ext("\x00\x00\x00\x00\x00\x00\x00\xA0\x00\xC0")},
      {0.1, Ext("\x00\xD0\xCC\xCC\xCC\xCC\xCC\xCC\xFB\x3F")},
      {0.0, Ext("\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00")},
      {-0.0, Ext("\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80")},
      {std::numeric_limits<double>::denorm_min(), Ext("\x00\x00\x00\x00\x00\x00\x00\x80\xCD\x3B")},
      {std::numeric_limits<double>::max(), Ext("\x00\xF8\xFF\xFF\xFF\xFF\xFF\xFF\xFE\x43")},
      {std::numeric_limits<double>::infinity(), Ext("\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x7F")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Written([&](ValueWriter& w) { w.WriteDouble(c.value); }), c.bytes) << c.value;
    ValueReader r(c.bytes);
    const double back = r.ReadDouble();
    EXPECT_EQ(back, c.value);
    // -0.0 and 0.0 compare equal, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(back), std::signbit(c.value));
  }
  // Values a double cannot hold exactly are rounded; out-of-range ones saturate.
  struct Read {
    std::string bytes;
    double value;
  } reads[] = {
      {Ext("\x01\x00\x00\x00\x00\x00\x00\x80\xFF\x3F"), 1.0},                  // 1 + 2^-63
      {Ext("\x00\x00\x00\x00\x00\x00\x00\x80\xFE\x7F"), std::numeric_limits<double>::infinity()},
      {Ext("\x00\x00\x00\x00\x00\x00\x00\x80\x01\x00"), 0.0},
      {"\x03\x80\x00"s, 128.0},  // an integer where a float is expected
  };
  for (const auto& c : reads) {
    SCOPED_TRACE("row " + std::to_string(&c - &reads[0]));
    ValueReader r(c.bytes);
    EXPECT_EQ(r.ReadDouble(), c.value);
  }
  const std::string nanBytes = Ext("\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x7F");
  ValueReader nan(nanBytes);
  EXPECT_TRUE(std::isnan(nan.ReadDouble()));
}

TEST(ValueEncoding, ReadingTextsOfEveryTag) {
  // Tags 6 and 0C are taken as code page 1250, so a file may hold Czech letters there although the
  // writer puts them under tag 14. The length after tag 12 counts 16-bit units: the last row has
  // 3, one for č and two for the surrogate pair.
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"short string in code page 1250", "\x06\x09\x9Elu\x9Dou\xE8k\xFD"s, "žluťoučký"},
      {"long string in code page 1250", "\x0C\x03\x00\x00\x00" "a\x8A\xE1"s, "aŠá"},
      {"UTF-8 string", "\x14\x02\x00\x00\x00\xC4\x8D"s, "č"},
      {"UTF-16 string with a surrogate pair", "\x12\x03\x00\x00\x00\x0D\x01\x3D\xD8\x00\xDE"s, "č\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    ValueReader r(c.bytes);
    EXPECT_EQ(r.ReadString(), c.text) << c.name;
  }
  // A character may come under more than one text tag, but the text must be exactly one character
  // long; an integer is refused. One that code page 1250 lacks reads as a question mark.
  struct Char {
    std::string bytes;
    int code;  // -1: the read fails
  } chars[] = {
      {"\x06\x01\xE8"s, 0xE8}, {"\x14\x02\x00\x00\x00\xC4\x8D"s, 0xE8}, {"\x14\x03\x00\x00\x00\xE6\x97\xA5"s, '?'},
      {"\x06\x02" "ab"s, -1},  {"\x06\x00"s, -1},                       {"\x02\x41"s, -1},
  };
  for (const auto& c : chars) {
    ValueReader r(c.bytes);
    if (c.code < 0) EXPECT_THROW(r.ReadChar(), EReadError) << c.bytes;
    else EXPECT_EQ(r.ReadChar(), c.code) << c.bytes;
  }
}

TEST(ValueEncoding, DamagedValuesNameTheirPosition) {
  // Every row begins with the integer 1, two bytes long, so the bad value starts at position 2.
  // The errors name that start, except that the cut string names 6, the end of the data, where
  // reading ran out.
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"unknown tag", "\x02\x01\x07"s, "Invalid property value (pozice 2)"},
      {"cut string", "\x02\x01\x06\x05" "ab"s, "Stream read error (pozice 6)"},
      {"malformed UTF-8", "\x02\x01\x14\x01\x00\x00\x00\xC4"s, "Invalid UTF-8 text (pozice 2)"},
      {"lone surrogate", "\x02\x01\x12\x01\x00\x00\x00\x00\xD8"s, "Invalid UTF-16 text (pozice 2)"},
      {"length beyond the file", "\x02\x01\x0C\xFF\xFF\xFF\x7F" "abc"s, "Stream read error (pozice 2)"},
      {"negative length", "\x02\x01\x14\xFF\xFF\xFF\xFF"s, "Invalid property value (pozice 2)"},
  };
  for (const auto& c : cases) {
    ValueReader r(c.bytes);
    r.ReadInteger();
    try {
      r.ReadString();
      ADD_FAILURE() << c.name;
    } catch (const EReadError& ex) {
      EXPECT_EQ(std::string(ex.what()), c.message) << c.name;
    }
  }
}

// ---------------------------------------------------------------------------
// Files written by TSave

TEST_F(ObjectFileTest, OneElementWithoutValues) {
  auto* root = new TOwnerEntity();
  // After the header, byte 1 opens a list. The integer -1 starts a class record, followed by the
  // class name, its number 0 and the list of its properties. The element comes next as two zeros
  // for class and element number, an empty list and another zero, and the last byte closes the
  // outer list.
  EXPECT_EQ(Save(root), Header() + "\x01\x02\xFF\x06\x0CTOwnerEntity\x02\x00"s +
                            List([] {
                              std::string s;
                              for (const auto& [n, k] : EntityProps()) s += A(n) + I(k);
                              return s;
                            }()) +
                            "\x02\x00\x02\x00\x01\x00\x02\x00\x00"s);
  EXPECT_EQ(root->ID, 0);  // written elements keep their numbers
  root->Free();
}

TEST_F(ObjectFileTest, EveryKindOfValue) {
  // The expected pairs are a property's number in the class record and its value: 02 0E 02 7F is
  // property 14 with 127. Empty values are left out, except for the character, which is written
  // even when zero; hence LetterA in rows that never touch it.
  struct Case {
    const char* name;
    std::function<void(TProbe*)> set;
    std::string pairs;
  } cases[] = {
      {"nothing set: only the character", [](TProbe*) {}, LetterA()},
      {"integer 127", [](TProbe* p) { p->Number = 127; }, "\x02\x0E\x02\x7F"s + LetterA()},
      {"integer 128", [](TProbe* p) { p->Number = 128; }, "\x02\x0E\x03\x80\x00"s + LetterA()},
      {"integer -129", [](TProbe* p) { p->Number = -129; }, "\x02\x0E\x03\x7F\xFF"s + LetterA()},
      {"integer 40000", [](TProbe* p) { p->Number = 40000; }, "\x02\x0E\x04\x40\x9C\x00\x00"s + LetterA()},
      {"Boolean", [](TProbe* p) { p->Flag = true; }, I(pFlag) + I(1) + LetterA()},
      {"enumeration", [](TProbe* p) { p->Colour = TColour::Blue; }, I(pColour) + I(2) + LetterA()},
      {"set as its mask", [](TProbe* p) { p->Options = 5; }, I(pOptions) + I(5) + LetterA()},
      {"float", [](TProbe* p) { p->Value = 1.5; },
       I(pValue) + Ext("\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x3F") + LetterA()},
      {"float NaN is left out", [](TProbe* p) { p->Value = std::nan(""); }, LetterA()},
      {"short ASCII string", [](TProbe* p) { p->Text = "abc"; }, "\x02\x13\x06\x03"s + "abc" + LetterA()},
      {"long ASCII string", [](TProbe* p) { p->Text = std::string(300, 'x'); },
       "\x02\x13\x0C\x2C\x01\x00\x00"s + std::string(300, 'x') + LetterA()},
      {"Czech text", [](TProbe* p) { p->Text = "Žluťoučký kůň"; },
       "\x02\x13\x14\x13\x00\x00\x00"s + "Žluťoučký kůň" + LetterA()},
      {"character zero is written", [](TProbe* p) { p->Letter = 0; }, "\x02\x19\x06\x01\x00"s},
      {"character of code page 1250", [](TProbe* p) { p->Letter = static_cast<char>(0xE8); },
       "\x02\x19\x14\x02\x00\x00\x00"s + "č"},
      {"own name", [](TProbe* p) { p->SetName("x"); }, I(pName) + A("x") + LetterA()},
      {"empty values are left out",
       [](TProbe* p) {
         p->Number = 0;
         p->Flag = false;
         p->Value = 0.0;
         p->Text.clear();
       },
       LetterA()},
      {"64-bit, never stored, read-only and write-only carry nothing",
       [](TProbe* p) {
         // Set to something other than zero, so they are missing because of their kind and not
         // because they are empty.
         p->Big = 5;
         p->Hidden = 7;
       },
       LetterA()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* p = new TProbe();
    c.set(p);
    EXPECT_EQ(Save(p), Header() + List(ClassRecord("TProbe", 0, ProbeProps()) + Element(0, 0, c.pairs)))
        << c.name;
    p->Free();
  }
}

TEST_F(ObjectFileTest, SharedChildIsWrittenOnce) {
  // root(x, b(x))
  auto* root = new TOwnerEntity();
  auto* x = new TProbe();
  auto* b = new TOwnerEntity();
  root->SetNextElement(x);
  root->SetNextElement(b);
  b->SetNextElement(x);
  // x is reached twice but gets one record, number 0; b and root name it by that number in their
  // child lists. b follows as 1 and root, written last, as 2.
  EXPECT_EQ(Save(root), Header() + List(ClassRecord("TProbe", 0, ProbeProps()) + Element(0, 0, LetterA()) +
                                        ClassRecord("TOwnerEntity", 1, EntityProps()) +
                                        Element(1, 1, "", Children({0})) + Element(1, 2, "", Children({0, 1}))));
  EXPECT_EQ(x->ID, 0);
  EXPECT_EQ(b->ID, 1);
  EXPECT_EQ(root->ID, 2);
  root->Free();
}

TEST_F(ObjectFileTest, ReferencesByElementNumber) {
  // Backward references find their target already numbered. In the forward case p2 has been
  // visited by the walk but not yet written, so its visit mark goes into the file in place of a
  // number.
  struct Case {
    const char* name;
    bool forward;  // the first probe points at the second, written after it
  } cases[] = {{"to an element written before", false}, {"to a later sibling", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* root = new TOwnerEntity();
    auto* p1 = new TProbe();
    auto* p2 = new TProbe();
    root->SetNextElement(p1);
    root->SetNextElement(p2);
    std::string first = LetterA(), second = LetterA();
    const std::string bytes = [&] {
      if (c.forward) {
        p1->Link = p2;
        return Save(root);
      }
      p2->Link = p1;
      p2->Partner = p1;
      return Save(root);
    }();
    if (c.forward) first = I(pLink) + I(VisitGeneration()) + LetterA();  // the visit mark, which no reader accepts
    else second = I(pLink) + I(0) + LetterA() + I(pPartner) + I(0);
    EXPECT_EQ(bytes, Header() + List(ClassRecord("TProbe", 0, ProbeProps()) + Element(0, 0, first) +
                                     Element(0, 1, second) + ClassRecord("TOwnerEntity", 1, EntityProps()) +
                                     Element(1, 2, "", Children({0, 1}))))
        << c.name;
    root->Free();
  }
}

TEST_F(ObjectFileTest, ElementsOutsideTheWalkAreNested) {
  auto* root = new TOwnerEntity();
  auto* p = new TProbe();
  root->SetNextElement(p);
  auto* o = Named<TNameEntity>("o");  // a class met first inside the nested value
  auto* q = new TProbe();
  auto* holder = new TOwnerEntity();  // ID -2: only the element itself is marked
  holder->ID = -2;

  // A reference to an element outside the tree is written as -2 followed by a list holding the
  // element itself. Nested elements draw on the same running numbers: in the first row p is 0, o
  // 1, q 2 and root 3, and the class record of TNameEntity inside the nested list pushes
  // TOwnerEntity to class 2.
  struct Case {
    const char* name;
    std::function<void()> link;
    std::string pairs;
    std::string rootRecord;
  } cases[] = {
      {"a new class and a known one",
       [&] {
         p->Link = o;
         p->Partner = q;
       },
       I(pLink) + I(-2) + List(ClassRecord("TNameEntity", 1, EntityProps()) + Element(1, 1, I(pName) + A("o"))) +
           LetterA() + I(pPartner) + I(-2) + List(Element(0, 2, LetterA())),
       ClassRecord("TOwnerEntity", 2, EntityProps()) + Element(2, 3, "", Children({0}))},
      {"the same element twice is written twice",
       [&] {
         p->Link = q;
         p->Partner = q;
       },
       I(pLink) + I(-2) + List(Element(0, 1, LetterA())) + LetterA() + I(pPartner) + I(-2) +
           List(Element(0, 2, LetterA())),
       ClassRecord("TOwnerEntity", 1, EntityProps()) + Element(1, 3, "", Children({0}))},
      {"an element marked -2",
       [&] {
         p->Link = holder;
         p->Partner = nullptr;
       },
       I(pLink) + I(-2) + List(ClassRecord("TOwnerEntity", 1, EntityProps()) + Element(1, 1, "")) + LetterA(),
       Element(1, 2, "", Children({0}))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.link();
    EXPECT_EQ(Save(root), Header() + List(ClassRecord("TProbe", 0, ProbeProps()) + Element(0, 0, c.pairs) +
                                          c.rootRecord))
        << c.name;
    // Every later save writes them nested again.
    EXPECT_EQ(o->ID, -1);
    EXPECT_EQ(q->ID, -1);
    EXPECT_EQ(holder->ID, -2);
  }
  root->Free();
  // Link and Partner do not own their targets, so the three outside elements are freed by hand.
  o->Free();
  q->Free();
  holder->Free();
}

TEST_F(ObjectFileTest, NestingStopsWhereTheReaderStops) {
  // A chain of references to elements outside the tree, each written nested
  // in the one before.
  struct Case {
    // The writer nests at most kMaxNestedValues references; the second row goes 100 beyond, so the
    // deeper links are lost and the protocol says so.
    int chain;
    int loaded;  // links that load
    bool reported;
  } cases[] = {{kMaxNestedValues, kMaxNestedValues, false}, {kMaxNestedValues + 100, kMaxNestedValues, true}};
  for (const auto& c : cases) {
    main->seen.clear();
    auto* root = new TProbe();
    std::vector<TProbe*> outside;
    TProbe* last = root;
    for (int n = 0; n < c.chain; ++n) {
      outside.push_back(new TProbe());
      last->Link = outside.back();
      last = outside.back();
    }
    Save(root);
    const bool reported = !Protocol().empty() && Protocol().back().find("too deep!") != std::string::npos;
    EXPECT_EQ(reported, c.reported) << c.chain;
    TElement* loaded = Load();
    std::vector<TElement*> chain;
    // The links are gathered before anything is freed, since the walk reads each element to find
    // the next. Freeing the loaded root leaves the linked ones, which are freed one by one.
    for (auto* p = loaded->As<TProbe>(); p && p->Link; p = p->Link->As<TProbe>()) chain.push_back(p->Link);
    EXPECT_EQ(static_cast<int>(chain.size()), c.loaded) << c.chain;
    loaded->Free();
    for (TElement* e : chain) e->Free();
    root->Free();
    for (TProbe* p : outside) p->Free();
  }
}

TEST_F(ObjectFileTest, NumberFromAnEarlierSaveIsNoReference) {
  // o was written by an earlier save and keeps its number 0; in the new file
  // 0 is p1.
  auto* old = new TOwnerEntity();
  auto* o = Named<TProbe>("o");
  old->SetNextElement(o);
  Save(old, "old.fnr");
  ASSERT_EQ(o->ID, 0);

  auto* root = new TOwnerEntity();
  auto* p1 = new TProbe();
  auto* p2 = new TProbe();
  root->SetNextElement(p1);
  root->SetNextElement(p2);
  // Writing o's old number 0 would make the link point at p1 when loaded, so the writer puts -1,
  // no element, and reports it.
  p2->Link = o;
  EXPECT_EQ(Save(root), Header() + List(ClassRecord("TProbe", 0, ProbeProps()) + Element(0, 0, LetterA()) +
                                        Element(0, 1, I(pLink) + I(-1) + LetterA()) +
                                        ClassRecord("TOwnerEntity", 1, EntityProps()) +
                                        Element(1, 2, "", Children({0, 1}))));
  EXPECT_THAT(Protocol(), ::testing::Contains("TProbe property \"Link\" refers to o outside the saved tree!"));
  root->Free();
  old->Free();
}

TEST_F(ObjectFileTest, ProtocolMessagesOfTheWriter) {
  // Two probes: the class record's warnings come once.
  auto* root = new TOwnerEntity();
  root->SetNextElement(new TProbe());
  root->SetNextElement(new TProbe());
  Save(root);
  root->Free();
  EXPECT_EQ(Protocol(), (std::vector<std::string>{"TProbe property \"ReadOnly\" is Read or Write Only!",
                                                  "TProbe property \"WriteOnly\" is Read or Write Only!"}));

  main->seen.clear();
  // Holds only until the first save of a TUnlisted, which registers the class for the rest of the
  // process.
  ASSERT_EQ(FindElementClass("TUnlisted"), nullptr);
  auto* unlisted = new TUnlisted();
  Save(unlisted);
  unlisted->Free();
  EXPECT_EQ(Protocol(), std::vector<std::string>{"TUnlisted - Unknown class !"});
  EXPECT_NE(FindElementClass("TUnlisted"), nullptr);
}

TEST_F(ObjectFileTest, UnreadableValues) {
  // An element value that cannot be read is written as no element; any
  // other value that cannot be read fails the save.
  auto* broken = new TBroken();
  // Link is written with -1. Number is readable here but 0, so it has no pair, although the class
  // record still lists both.
  EXPECT_EQ(Save(broken), Header() + List(ClassRecord("TBroken", 0, [] {
                                            PropList l = EntityProps();
                                            l.push_back({"Link", 7});
                                            l.push_back({"Number", 1});
                                            return l;
                                          }()) +
                                          Element(0, 0, I(static_cast<int>(EntityProps().size())) + I(-1))));
  broken->BreakNumber = true;
  EXPECT_THROW(Save(broken), Exception);
  broken->Free();
}

TEST_F(ObjectFileTest, ContainerInsideItselfEnds) {
  // a(b(a)): the inner a is met while a is still being walked.
  auto* a = Named<TOwnerEntity>("a");
  auto* b = Named<TOwnerEntity>("b");
  a->SetNextElement(b);
  b->SetNextElement(a);
  const std::string bytes = Save(a);
  // Read after the save, as the mark belongs to the walk just made. b is finished first while a is
  // only marked, so b's child list holds the mark instead of a number; a then gets 1.
  const int32_t mark = VisitGeneration();
  EXPECT_EQ(bytes, Header() + List(ClassRecord("TOwnerEntity", 0, EntityProps()) +
                                   Element(0, 0, I(pName) + A("b"), Children({mark})) +
                                   Element(0, 1, I(pName) + A("a"), Children({0}))));
  EXPECT_EQ(Protocol(), std::vector<std::string>{"a: " + std::to_string(mark) + "\r"});
  // Cuts the ring, so that freeing a goes down to b and ends there.
  b->SetElementToRemove(a);
  a->Free();
}

TEST_F(ObjectFileTest, SaveWithoutInputWritesTheListEndOnly) {
  auto* save = new TSave();
  save->FileName = PathOf("t.fnr");
  save->DoIt();
  save->Free();
  // No header is written in this case, just the byte that ends a list.
  EXPECT_EQ(ReadFile(PathOf("t.fnr")), "\x00"s);
}

TEST_F(ObjectFileTest, FailedSaveLeavesTheOldFile) {
  auto* broken = new TBroken();
  broken->BreakNumber = true;
  struct Case {
    const char* name;
    std::string file;
    TElement* input;
  } cases[] = {
      {"a value cannot be read", "t.fnr", broken},
      {"the folder does not exist", "missing/t.fnr", new TOwnerEntity()},
      {"the name is a folder", "", new TOwnerEntity()},
  };
  // The old content must survive each failure, so a save must not touch the target before the new
  // file is complete.
  WriteFile(PathOf("t.fnr"), "old");
  for (const auto& c : cases) {
    EXPECT_THROW(Save(c.input, c.file), Exception) << c.name;
    EXPECT_EQ(ReadFile(PathOf("t.fnr")), "old") << c.name;
    size_t files = 0;
    for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 1u) << c.name << ": no temporary file is left";
    if (c.input != broken) c.input->Free();
  }
  EXPECT_EQ(services.ui.waitDepth, 0);
  auto* unnamed = new TSave();
  unnamed->SetInput(broken);
  EXPECT_THROW(unnamed->DoIt(), EFCreateError);
  unnamed->Free();

  broken->Free();

  // A save that succeeds replaces the file and leaves nothing else behind.
  auto* root = new TOwnerEntity();
  const std::string bytes = Save(root);
  EXPECT_EQ(bytes.substr(0, 4), "FNR0");
  size_t files = 0;
  for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1u);
  root->Free();
}

// A save killed part-way leaves its temporary beside the file: the next
// save or open of the file removes those of processes no longer running,
// and nothing else.
TEST_F(ObjectFileTest, TheNextSaveOrOpenRemovesStaleTemporaries) {
  // A process number no running process has: a child that has ended.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // _exit ends the child at once, without running the test program's exit handlers or flushing its
  // buffers a second time.
  if (child == 0) _exit(0);
  // Until it is waited for, an ended child still counts as an existing process.
  ASSERT_EQ(waitpid(child, nullptr, 0), child);
  // The parent of the test program serves as the process that is still running.
  const std::string dead = std::to_string(child), running = std::to_string(getppid());
  struct Case {
    const char* name;
    bool open;
  };
  for (const Case& c : {Case{"save", false}, Case{"open", true}}) {
    SCOPED_TRACE(c.name);
    auto* root = new TOwnerEntity();
    Save(root);
    root->Free();
    // A temporary is named by a dot, the file name, the process number, a number and .tmp, as in
    // .t.fnr.4711.0.tmp.
    const std::string stale = ".t.fnr." + dead + ".0.tmp";
    // Each name differs from the stale one in a single point: a live process, another file, no
    // leading dot, a letter for the last number, something after .tmp.
    const std::vector<std::string> kept = {".t.fnr." + running + ".1.tmp", ".jine.fnr." + dead + ".0.tmp",
                                           "t.fnr." + dead + ".0.tmp", ".t.fnr." + dead + ".x.tmp",
                                           ".t.fnr." + dead + ".0.tmp.bak"};
    WriteFile(PathOf(stale), "half");
    for (const std::string& name : kept) WriteFile(PathOf(name), "other");
    if (c.open) {
      TElement* loaded = Load();
      ASSERT_NE(loaded, nullptr);
      loaded->Free();
    } else {
      root = new TOwnerEntity();
      Save(root);
      root->Free();
    }
    EXPECT_FALSE(std::filesystem::exists(PathOf(stale)));
    for (const std::string& name : kept) {
      EXPECT_TRUE(std::filesystem::exists(PathOf(name))) << name;
      std::filesystem::remove(PathOf(name));
    }
  }
}

TEST_F(ObjectFileTest, ProgressAbove500Elements) {
  auto* root = new TOwnerEntity();
  // The root is not counted: the text announces 1200, the children alone. Positions come at each
  // full 500, so 500 and 1000, and the remaining 200 bring no further one.
  for (int i = 0; i < 1200; ++i) root->SetNextElement(new TIntegerElement());
  Save(root);
  root->Free();
  Deliver();
  EXPECT_EQ(progress->started,
            std::vector<std::string>{"Ukládání modelu do souboru " + PathOf("t.fnr") + " -celkem 1200 Elementů"});
  EXPECT_EQ(progress->positions, (std::vector<int32_t>{500, 1000}));
  std::vector<std::string> texts;
  for (const auto& s : main->seen)
    if (s.code == MessageCode::ProgressText) texts.push_back(s.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Uloženo 500 elementů", "Uloženo 1000 elementů"}));

  // 500 elements or fewer show no progress.
  progress->started.clear();
  auto* small = new TOwnerEntity();
  // Exactly on the limit: 500 children and a root still show nothing.
  for (int i = 0; i < 500; ++i) small->SetNextElement(new TIntegerElement());
  Save(small);
  small->Free();
  Deliver();
  EXPECT_TRUE(progress->started.empty());
}

// ---------------------------------------------------------------------------
// The older format

TEST_F(ObjectFileTest, OlderFormatWritesMarkedElements) {
  auto* root = Named<TNameEntity>("r");
  root->SetNextElement(Named<TNameElement>("a"));
  auto* saver = new TSaver();
  // This tool takes its file name from its own name, which starts out as a default.
  EXPECT_EQ(saver->GetName(), "FENRA.FNR");
  saver->SetName(PathOf("old.fnr"));
  saver->SetInput(root);

  saver->DoIt();  // nothing is marked: no records
  EXPECT_EQ(ReadFile(PathOf("old.fnr")), "TPF0\x01\x00"s);

  root->MarkAll();
  saver->DoIt();
  // Records here name the class in full instead of by number. a comes first as 0; r follows as 1
  // with a list of its children's numbers before its name.
  EXPECT_EQ(ReadFile(PathOf("old.fnr")),
            "TPF0" + List(A("TNameElement") + I(0) + A("a") + A("TNameEntity") + I(1) + List(I(0)) + A("r")));
  saver->Free();
  root->Free();
}

// Frees a chain of containers each holding the next from the bottom up, so
// that no step of the freeing goes down the chain.
void FreeChain(TElement* top) {
  // Collects the chain by first children, then detaches from the bottom: for three containers i is
  // 2, then 1, so the last leaves the second before the second leaves the first. After that each
  // is freed holding no further container of the chain. A null top gives an empty chain and does
  // nothing.
  std::vector<TEntity*> chain;
  for (TElement* e = top; e && e->AsEntity();) {
    TEntity* entity = e->AsEntity();
    chain.push_back(entity);
    e = entity->GetCount() > 0 ? entity->GetElement(0) : nullptr;
  }
  for (size_t i = chain.size(); i-- > 1;) chain[i - 1]->DeleteElement(0);
  for (TEntity* e : chain) e->Free();
}

TEST_F(ObjectFileTest, ContainersNestedDeeperThanASmallStackGoes) {
  // Each container is written after the one it holds; counting, marking,
  // writing, reading and freeing them must not go a level of the machine's
  // stack deeper per level of the chain, which the small stack would not
  // survive.
  constexpr int kDepth = 10'000;
  auto* root = new TOwnerEntity();
  root->SetName("top");
  TOwnerEntity* last = root;
  for (int i = 1; i < kDepth; ++i) {
    auto* next = new TOwnerEntity();
    last->SetNextElement(next);
    last = next;
  }
  last->SetName("bottom");
  // Declared outside, so the loaded tree can still be examined after the run on the small stack.
  TElement* loaded = nullptr;
  testing::RunOnSmallStack([&] {
    Save(root);
    loaded = Load();
  });
  ASSERT_NE(loaded, nullptr);
  int depth = 0;
  TElement* bottom = nullptr;
  for (TElement* e = loaded; e; ++depth) {
    bottom = e;
    TEntity* entity = e->AsEntity();
    e = entity && entity->GetCount() > 0 ? entity->GetElement(0) : nullptr;
  }
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ(loaded->GetName(), "top");
  EXPECT_EQ(bottom->GetName(), "bottom");
  testing::RunOnSmallStack([&] {
    FreeChain(loaded);
    FreeChain(root);
  });
}

TEST_F(ObjectFileTest, ToolsAreRegistered) {
  for (const char* name : {"Save", "TSaver", "Load"}) {
    SCOPED_TRACE(name);
    Owned<TElement> e = CreateElementByName(name);
    auto* tool = e ? e->As<TTool>() : nullptr;
    EXPECT_NE(tool, nullptr);
    if (!tool) continue;
    // TSaver has no argument names, its file name being its own name; the other two answer
    // FileName at index 0 and again at 3.
    EXPECT_EQ(tool->GetArgumentName(0), e->Is<TSaver>() ? "" : "FileName");
    EXPECT_EQ(tool->GetArgumentName(3), e->Is<TSaver>() ? "" : "FileName");
  }
  auto* save = new TSave();
  EXPECT_EQ(save->FileName, "");
  save->Free();
  auto* named = new TSave(std::string("x.fnr"));
  EXPECT_EQ(named->FileName, "x.fnr");
  named->Free();
}

}  // namespace sulka::testing
