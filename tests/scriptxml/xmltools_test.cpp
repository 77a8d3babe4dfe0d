// The XML reader and writer tools: the tree TXMLLoad builds, the bytes the
// savers write, escaping, and the one report a faulty file gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "script/xml/xmldocument.h"
#include "script/xml/xmlstream.h"
#include "script/xml/xmltools.h"
#include "xmlfixture.h"

namespace sulka {
namespace {

class XmlToolsTest : public XmlFolderTest {
 protected:
  // The document read from the bytes; nil when DoIt put nothing out.
  Owned<TXML_FileElement> Load(const std::string& bytes, int* error = nullptr) {
    auto tool = MakeOwned<TXMLLoad>();
    tool->FileName = Write("in.xml", bytes);
    tool->DoIt();
    if (error) *error = tool->Error;
    return Owned<TXML_FileElement>(tool->GetOutput() ? tool->GetOutput()->As<TXML_FileElement>() : nullptr);
  }
  std::string Save(TXML_FileElement* doc) {
    auto tool = MakeOwned<TXMLSave>();
    tool->FileName = Path("out.xml");
    tool->SetInput(doc);
    tool->DoIt();
    return Read("out.xml");
  }
  static TXML_NodeElement* Node(TEntity* parent, int index) {
    return parent->Children().at(static_cast<size_t>(index))->As<TXML_NodeElement>();
  }
  static std::string Attr(TXML_NodeElement* n, const std::string& name) {
    TStringListElement* a = n->AttributesOrNull();
    TStringElement* item = a ? a->FindItem(name) : nullptr;
    return item ? item->GetAsString() : "<none>";
  }
};

TEST_F(XmlToolsTest, ReadsTheTreeWithHeaderAttributesAndTexts) {
  auto doc = Load("<?xml version=\"1.0\"   encoding=\"UTF-8\" ?>\r\n<!-- c -->\r\n<R a=\"1\" b='x y'>\r\n"
                  "  <P/>\r\n  <T>text</T>\r\n</R>\r\n");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->Header, "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
  ASSERT_EQ(doc->GetCount(), 1);
  TXML_NodeElement* r = Node(doc.get(), 0);
  EXPECT_EQ(r->GetName(), "R");
  EXPECT_EQ(Attr(r, "a"), "1");
  EXPECT_EQ(Attr(r, "b"), "x y");
  EXPECT_EQ(r->Text, "");
  ASSERT_EQ(r->GetCount(), 2);
  EXPECT_EQ(Node(r, 0)->GetName(), "P");
  EXPECT_EQ(Node(r, 0)->GetCount(), 0);
  EXPECT_EQ(Node(r, 1)->Text, "text");
}

TEST_F(XmlToolsTest, IdValueAndNameGetAnAtInFrontAndLoseItOnWriting) {
  auto doc = Load("<R id=\"1\" VALUE=\"2\" Name=\"3\" other=\"4\"/>");
  TXML_NodeElement* r = Node(doc.get(), 0);
  EXPECT_EQ(Attr(r, "@id"), "1");
  EXPECT_EQ(Attr(r, "@VALUE"), "2");
  EXPECT_EQ(Attr(r, "@Name"), "3");
  EXPECT_EQ(Attr(r, "other"), "4");
  EXPECT_EQ(Save(doc.get()), "\r\n<R id=\"1\" VALUE=\"2\" Name=\"3\" other=\"4\"/>\r\n");
}

// What a document holds survives reading and saving: attributes whose
// names differ only in letter case stay two, namespace declarations stay
// declared, text split by child elements keeps every piece. Saving what
// was read, and reading and saving that again, gives the same bytes.
TEST_F(XmlToolsTest, AttributesNamespacesAndSplitTextSurviveASave) {
  const struct {
    const char* what;
    std::string in;
    std::vector<std::pair<std::string, std::string>> attributes;  // of the root, in order
    std::string text;                                             // of the root
  } cases[] = {
      {"names differing in case", "<R a=\"1\" A=\"2\" id=\"3\" ID=\"4\"/>",
       {{"a", "1"}, {"A", "2"}, {"@id", "3"}, {"@ID", "4"}}, ""},
      {"namespaces declared on the root",
       "<p:R xmlns:p=\"urn:a\" xmlns=\"urn:b\" p:x=\"5\"><p:C/><D/></p:R>",
       {{"xmlns:p", "urn:a"}, {"xmlns", "urn:b"}, {"p:x", "5"}}, ""},
      {"text split by children", "<R>první<C/>druhá<D>x</D>třetí</R>", {}, "prvnídruhátřetí"},
      {"text before one child", "<R>\r\n  text\r\n  <C/>\r\n</R>", {}, "\n  text\n  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int error = -1;
    auto doc = Load(c.in, &error);
    ASSERT_EQ(error, 0) << Shown();
    TXML_NodeElement* r = Node(doc.get(), 0);
    std::vector<std::pair<std::string, std::string>> attributes;
    if (TStringListElement* a = r->AttributesOrNull())
      for (int i = 0; i < a->GetCount(); ++i) attributes.emplace_back(a->GetItemName(i), a->GetValue(i));
    EXPECT_EQ(attributes, c.attributes);
    EXPECT_EQ(r->Text, c.text);
    const std::string once = Save(doc.get());
    auto again = Load(once, &error);
    ASSERT_EQ(error, 0) << once << Shown();
    EXPECT_EQ(Node(again.get(), 0)->Text, c.text);
    EXPECT_EQ(Save(again.get()), once);
  }
}

// The declaration a save writes names the encoding of the bytes it writes:
// one this writer does not know becomes UTF-8, and says so.
TEST_F(XmlToolsTest, TheDeclarationWrittenNamesTheEncodingOfTheBytes) {
  const struct {
    std::string declared, written, letter;
  } cases[] = {
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "č"},
      {"<?xml version='1.0' encoding='latin1' standalone='yes'?>",
       "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>", "č"},
      {"<?xml version=\"1.0\" encoding=\"Windows-1252\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "č"},
      {"<?xml version=\"1.0\" encoding=\"UTF-16\"?>", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "č"},
      {"<?xml version=\"1.0\" encoding=\"windows-1250\"?>", "<?xml version=\"1.0\" encoding=\"windows-1250\"?>",
       "\xe8"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>", "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?>", "\xe8"},
      {"<?xml version=\"1.0\"?>", "<?xml version=\"1.0\"?>", "č"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declared);
    auto doc = MakeOwned<TXML_FileElement>();
    doc->Header = c.declared;
    auto* n = new TXML_NodeElement();
    n->SetName("R");
    n->Text = "č";
    n->PutAttribute("a", "čá");
    doc->SetNextElement(n);
    const std::string bytes = Save(doc.get());
    EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")), c.written);
    EXPECT_NE(bytes.find(">" + c.letter + "</R>"), std::string::npos) << bytes;
    // The file as read back by the program's own reader; the document
    // itself keeps the declaration it was given.
    int error = -1;
    auto again = Load(bytes, &error);
    ASSERT_EQ(error, 0) << bytes << Shown();
    EXPECT_EQ(Node(again.get(), 0)->Text, "č");
    EXPECT_EQ(Attr(Node(again.get(), 0), "a"), "čá");
    EXPECT_EQ(doc->Header, c.declared);
  }
}

// Characters XML 1.0 cannot carry (the control characters but TAB, LF and
// CR), in a text, an attribute or a name, are left out of the file; the
// file reads back, and one note tells how many were left out.
TEST_F(XmlToolsTest, CharactersXmlCannotCarryAreLeftOutWithOneNote) {
  const std::string nul(1, '\0');
  const struct {
    const char* what;
    std::string text, attribute;
    int leftOut;
  } cases[] = {
      {"vertical tab in the text", "a\vb", "x", 1},
      {"form feed and escape in an attribute", "ab", "\fx\x1b", 2},
      {"NUL in both", "a" + nul + "b", nul + "x", 2},
      {"every control character", std::string("a\x01\x02\x08\x0b\x0c\x0e\x1f") + "b", "x\x7f", 7},
      {"nothing to leave out", "a\tb", "x", 0},
  };
  for (const char* header :
       {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(header) + " " + c.what);
      services_.ui.shown.clear();
      auto doc = MakeOwned<TXML_FileElement>();
      doc->Header = header;
      auto* n = new TXML_NodeElement();
      n->SetName("R");
      n->Text = c.text;
      n->PutAttribute("a", c.attribute);
      doc->SetNextElement(n);
      const std::string bytes = Save(doc.get());
      int error = -1;
      auto again = Load(bytes, &error);
      ASSERT_EQ(error, 0) << bytes << Shown();
      const std::string text = c.text == "a\tb" ? c.text : "ab";
      EXPECT_EQ(Node(again.get(), 0)->Text, text);
      EXPECT_EQ(Attr(Node(again.get(), 0), "a"), c.attribute == "x\x7f" ? "x\x7f" : "x");
      if (c.leftOut == 0) {
        EXPECT_EQ(Shown(), "");
      } else {
        EXPECT_EQ(Shown(), "Do souboru " + Path("out.xml") +
                               " se nezapsaly znaky, které XML nepřipouští (řídicí znaky); vynecháno: " +
                               std::to_string(c.leftOut) + ".\n");
      }
    }
  }
}

TEST_F(XmlToolsTest, AttributeNamedLikeAListPropertyIsAnItem) {
  auto doc = Load("<R Count=\"7\" SaveToFile=\"/tmp/never\"/>");
  TXML_NodeElement* r = Node(doc.get(), 0);
  EXPECT_EQ(r->AttributesOrNull()->GetCount(), 2);
  EXPECT_EQ(Attr(r, "Count"), "7");
  EXPECT_EQ(Attr(r, "SaveToFile"), "/tmp/never");
}

TEST_F(XmlToolsTest, ReferencesAreDecodedOnReadingAndEscapedOnWriting) {
  // Changed on purpose: a value keeps its text through any number of round trips.
  const std::string in = "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n"
                         "<R a=\"A &amp; B &lt;&quot;&#10;\" b='say \"hi\"'>x &amp; y</R>\r\n";
  auto doc = Load(in);
  TXML_NodeElement* r = Node(doc.get(), 0);
  EXPECT_EQ(Attr(r, "a"), "A & B <\"\n");
  EXPECT_EQ(Attr(r, "b"), "say \"hi\"");
  EXPECT_EQ(r->Text, "x & y");
  const std::string once = Save(doc.get());
  EXPECT_EQ(once,
            "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n"
            "<R a=\"A &amp; B &lt;&quot;&#10;\" b=\"say &quot;hi&quot;\">x &amp; y</R>\r\n");
  auto again = Load(once);
  EXPECT_EQ(Save(again.get()), once);
}

TEST_F(XmlToolsTest, RawLineEndsInAttributesBecomeBlanks) {
  auto doc = Load("<R a=\"x\r\ny\tz\"/>");
  EXPECT_EQ(Attr(Node(doc.get(), 0), "a"), "x y z");
}

TEST_F(XmlToolsTest, DeclaredWindows1250IsDecodedAndWrittenBackByteForByte) {
  const std::string in = "<?xml version=\"1.0\" encoding=\"Windows-1250\" ?>\r\n"
                         "<LHC N\xc1ZEV=\"\x8akoln\xed les\">\r\n<ODD>\xe8\xed\x9ala</ODD>\r\n</LHC>\r\n";
  auto doc = Load(in);
  TXML_NodeElement* r = Node(doc.get(), 0);
  EXPECT_EQ(Attr(r, "NÁZEV"), "Školní les");
  EXPECT_EQ(Node(r, 0)->Text, "číšla");
  EXPECT_EQ(Save(doc.get()), in);
}

TEST_F(XmlToolsTest, CharacterThatTheCodePageLacksBecomesAReference) {
  auto doc = MakeOwned<TXML_FileElement>();
  doc->Header = "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>";
  auto* n = new TXML_NodeElement();
  n->SetName("R");
  n->PutAttribute("a", "π≈ž");
  doc->SetNextElement(n);
  EXPECT_EQ(Save(doc.get()), "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n<R a=\"&#960;&#8776;\x9e\"/>\r\n");
}

TEST_F(XmlToolsTest, UndeclaredEncodingIsWrittenAsUtf8) {
  auto doc = MakeOwned<TXML_FileElement>();
  auto* n = new TXML_NodeElement();
  n->SetName("R");
  n->Text = "ž";
  doc->SetNextElement(n);
  EXPECT_EQ(Save(doc.get()), "\r\n<R>ž</R>\r\n");
}

TEST_F(XmlToolsTest, NestedDocumentIsIndentedFromLevelMinusOne) {
  auto doc = Load("<A><B><C><D/></C></B></A>");
  EXPECT_EQ(Save(doc.get()), "\r\n<A>\r\n<B>\r\n  <C>\r\n    <D/>\r\n  </C>\r\n</B>\r\n</A>\r\n");
}

struct FaultCase {
  const char* name;
  std::string bytes;
  const char* expected;  // part of the report
  int line;
};

class XmlFaults : public XmlToolsTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(XmlFaults, OneReportWithTheLineAndWhatWasReadStays) {
  const FaultCase& c = GetParam();
  int error = 0;
  auto doc = Load(c.bytes, &error);
  EXPECT_EQ(error, 1);
  ASSERT_TRUE(doc);
  ASSERT_EQ(services_.ui.shown.Total(), 1u) << Shown();
  const std::string shown = Shown();
  EXPECT_NE(shown.find(c.expected), std::string::npos) << shown;
  EXPECT_NE(shown.find("řádek " + std::to_string(c.line)), std::string::npos) << shown;
  EXPECT_NE(shown.find("in.xml"), std::string::npos) << shown;
}

// A document in the encoding named, a byte that encoding does not define on
// the line after `lines` lines of rows; lone carriage returns end the rows.
std::string UndefinedByteAfter(const char* encoding, int lines, char byte) {
  std::string s = std::string("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?>\n<R>\r";
  for (int i = 2; i < lines; ++i) s += "<A>\xe8</A>\r";
  return s + "<B>x" + byte + "y</B>\r\n<C/>\n</R>\n";
}

std::string Deep(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += "<a>";
  for (int i = 0; i < levels; ++i) s += "</a>";
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    XmlTools, XmlFaults,
    ::testing::Values(
        // Changed on purpose: line feeds count as line ends, not only carriage returns.
        FaultCase{"CutFileWithLineFeeds", "<R>\n<A x=\"1\"/>\n<B>\n", "useknut", 3},
        FaultCase{"CutInsideAttribute", "<R>\r\n<A x=\"1", "", 2},
        FaultCase{"NotXml", "Toto není XML.\n", "", 1},
        FaultCase{"EmptyFile", "", "prázdn", 1},
        FaultCase{"AttributeGivenTwice", "<R>\r\n<A x=\"1\" x=\"2\"/></R>", "dvakrát", 2},
        // Changed on purpose: carriage returns standing alone end lines as well.
        FaultCase{"LoneCarriageReturns", "<R>\r<A/>\r\r<B x=\"1\" x=\"2\"/></R>", "dvakrát", 4},
        FaultCase{"LoneCarriageReturnsInWindows1250",
                  "<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r<R a=\"\xe8\">\r<A/>\r<B x=\"1\" x=\"2\"/></R>", "dvakrát", 4},
        FaultCase{"AttributeWithoutQuotes", "<R>\n<A x=1/></R>", "atribut", 2},
        FaultCase{"Mismatch", "<R><A></B></R>", "neodpovídá", 1},
        FaultCase{"BadUtf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<R a=\"\xe8\"/>", "kódování", 2},
        FaultCase{"DeepNesting", Deep(300), "hluboko", 1},
        // A byte the declared encoding lacks ends libxml2's conversion with
        // no fault of the parser's: the file is refused where the byte is.
        FaultCase{"UndefinedByteInWindows1250", UndefinedByteAfter("windows-1250", 4, '\x81'), "0x81", 5},
        FaultCase{"UndefinedByteInWindows1252", UndefinedByteAfter("Windows-1252", 2, '\x8d'), "0x8D", 3},
        FaultCase{"UndefinedByteInWindows1251", UndefinedByteAfter("windows-1251", 3, '\x98'), "0x98", 4},
        // The US-ASCII converter tells such a byte its own way: not a cut file.
        FaultCase{"UndefinedByteInUsAscii", UndefinedByteAfter("US-ASCII", 2, '\xe8'), "0xE8", 3},
        FaultCase{"UndefinedByteInAnAttribute",
                  "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<R>\n<A x=\"\x83\"/>\n</R>\n", "0x83", 3},
        FaultCase{"UndefinedByteBeyondTheFirstPiece", UndefinedByteAfter("windows-1250", 40000, '\x98'),
                  "kódování windows-1250", 40001}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(XmlToolsTest, CutFileKeepsWhatCameBefore) {
  auto doc = Load("<R>\n<A x=\"1\"/>\n<B y=\"2\">\n");
  TXML_NodeElement* r = Node(doc.get(), 0);
  ASSERT_EQ(r->GetCount(), 2);
  EXPECT_EQ(Attr(Node(r, 1), "y"), "2");
}

TEST_F(XmlToolsTest, EntitiesAreNeitherFetchedNorExpandedBeyondLimits) {
  Write("secret.txt", "TAJNE");
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE R [\n<!ENTITY x SYSTEM \"file://" + Path("secret.txt") +
                       "\">\n<!ENTITY l0 \"ha\">\n";
  for (int i = 1; i < 10; ++i)
    laughs += "<!ENTITY l" + std::to_string(i) + " \"" + std::string(10, ' ') + "\">\n";
  laughs += "]>\n<R a=\"&l9;\">&x;</R>\n";
  auto doc = Load(laughs);
  ASSERT_TRUE(doc);
  const std::string saved = doc->GetCount() ? Node(doc.get(), 0)->Text : "";
  EXPECT_EQ(saved.find("TAJNE"), std::string::npos);
}

TEST_F(XmlToolsTest, MissingFileRaises) {
  auto tool = MakeOwned<TXMLLoad>();
  tool->FileName = Path("none.xml");
  EXPECT_THROW(tool->DoIt(), std::exception);
  EXPECT_EQ(tool->GetOutput(), nullptr);
}

TEST_F(XmlToolsTest, LoaderWithoutNodesHandsEachElementAsAList) {
  struct Lists : TXMLLoader {
    std::vector<std::string> seen;
    void ElementRead(TStringListElement* list) override {
      std::string s = list->GetName();
      for (int i = 0; i < list->GetCount(); ++i) s += " " + list->GetItemName(i) + "=" + list->GetValue(i);
      seen.push_back(s);
    }
  };
  Owned<Lists> tool(new Lists());
  tool->FileName = Write("in.xml", "<R><A b=\"2\" a=\"1\"/><B/></R>");
  tool->DoIt();
  EXPECT_EQ(tool->seen, (std::vector<std::string>{"R", "A b=2 a=1", "B"}));
  EXPECT_EQ(tool->GetOutput()->GetName(), "XML");
  TakeOwnership(tool->GetOutput());
}

TEST_F(XmlToolsTest, XmlSizeIsTheFileSize) {
  auto tool = MakeOwned<TXMLLoad>();
  tool->FileName = Write("in.xml", "<R>" + std::string(1000, ' ') + "</R>");
  tool->DoIt();
  TakeOwnership(tool->GetOutput());
  EXPECT_EQ(tool->GetPropertyText("XMLSize"), "1007");
}

TEST(XmlToolsEscape, EscapeGivesTheFiveReferences) {
  auto tool = MakeOwned<TXMLTool>();
  EXPECT_EQ(tool->EscapeText("a\"b&c'd<e>f"), "a&quot;b&amp;c&apos;d&lt;e&gt;f");
}

struct UnescapeCase {
  const char* in;
  const char* out;
};

class XmlToolsUnescape : public ::testing::TestWithParam<UnescapeCase> {};

TEST_P(XmlToolsUnescape, Decodes) {
  auto tool = MakeOwned<TXMLTool>();
  EXPECT_EQ(tool->UnescapeText(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    XmlTools, XmlToolsUnescape,
    ::testing::Values(UnescapeCase{"&LT;&Gt;&amp;&APOS;&quot;", "<>&'\""},
                      // Changed on purpose: a reference it does not know stays as written.
                      UnescapeCase{"a&nbsp;b", "a&nbsp;b"}, UnescapeCase{"A & B; C", "A & B; C"},
                      UnescapeCase{"x &amp", "x &amp"}, UnescapeCase{"&#382;&#x17E;", "žž"},
                      UnescapeCase{"&#0;&#xD800;", "&#0;&#xD800;"}, UnescapeCase{"&amp;amp;", "&amp;"}));

TEST(XmlToolsNode, NextAttributeUnquotesAndAlwaysAppends) {
  auto n = MakeOwned<TXML_NodeElement>();
  n->SetPropertyText("NextAttribute", "name='a''b'");
  n->SetPropertyText("NextAttribute", " name = \"x\" ");
  n->SetPropertyText("NextAttribute", "alone");
  TStringListElement* a = n->AttributesOrNull();
  ASSERT_EQ(a->GetCount(), 3);
  EXPECT_EQ(a->GetValue(0), "a'b");
  EXPECT_EQ(a->GetItemName(1), "name");
  EXPECT_EQ(a->GetValue(1), "x");
  EXPECT_EQ(a->GetItemName(2), "alone");
  EXPECT_EQ(a->GetValue(2), "");
  EXPECT_EQ(n->GetPropertyText("NoAttributes"), "False");
  n->SetPropertyText("NoAttributes", "False");
  EXPECT_EQ(n->AttributesOrNull()->GetCount(), 3);
  n->SetPropertyText("NoAttributes", "True");
  EXPECT_TRUE(n->GetNoAttributes());
  EXPECT_EQ(n->GetCount(), 0);  // the list is never a child
}

class XmlSaverTest : public XmlFolderTest {};

TEST_F(XmlSaverTest, LevelSpaceString) {
  auto s = MakeOwned<TXMLSaver>();
  const std::pair<const char*, std::string> cases[] = {
      {"**", "  "}, {"#9", "\t"}, {"#", "\x14"}, {"#32, #32", "  "}, {"#x", "\x14"}, {"#288", " "},
      {" , abc ,", "   "}, {"", ""}};
  for (const auto& [in, out] : cases) {
    s->SetPropertyText("LevelSpaceString", in);
    EXPECT_EQ(s->GetLevelSpaceString(), out) << in;
  }
}

// A writer as the exports use it: declared elements, some attributes set.
struct DtdWriter : TXMLSaver {
  void WriteBody() override {
    TDTDModel* dtd = GetDTD();
    TDTDModelElement* root = dtd->FindElement("A");
    WriteStartTag(root);
    TDTDModelElement* b = root->FindElement("B");
    b->ClearAttributeValues();
    b->SetAttributeValue("X", "1 & \"2\"\n");
    WriteStartTag(b);
    WriteEndTag(b);
    WriteStartTag(root->FindElement("UNDECLARED"));
    TDTDModelElement* c = root->FindElement("C");
    WriteStartTag(c);
    WriteEndTag(c);
    WriteEndTag(root);
  }
};

TEST_F(XmlSaverTest, DeclaredElementsAreWrittenByteForByte) {
  Write("t.dtd", "<!ELEMENT A (B,C)>\n<!ELEMENT B EMPTY>\n<!ATTLIST B X CDATA #IMPLIED Y CDATA #IMPLIED>\n"
                 "<!ELEMENT C (#PCDATA)>\n");
  Owned<DtdWriter> w(new DtdWriter());
  w->FileName = Path("out.xml");
  w->SetPropertyText("LevelSpaceString", "**");
  w->GetDTD()->SetTemplateDTDFileName(Path("t.dtd"));
  w->DoIt();
  EXPECT_EQ(Read("out.xml"),
            "<?xml version=\"1.0\" encoding=\"Windows-1250\" ?>\r\n"
            "<A>\r\n"
            "  <B X=\"1 &amp; &quot;2&quot;&#10;\" Y=\"\"/>\r\n"
            "  <C>\r\n"
            "  </C>\r\n"
            "</A>\r\n");
  EXPECT_EQ(w->Error, 0);
}

// The writer of the exports leaves out what XML cannot carry the same way:
// two values of one file, one note.
struct ControlCharacterWriter : TXMLSaver {
  void WriteBody() override {
    TDTDModelElement* b = GetDTD()->FindElement("B");
    for (const char* value : {"a\x0b" "b", "\x1b" "c\x0c"}) {
      b->ClearAttributeValues();
      b->SetAttributeValue("X", value);
      WriteStartTag(b);
    }
  }
};

TEST_F(XmlSaverTest, ControlCharactersOfAnExportAreLeftOutWithOneNote) {
  Write("t.dtd", "<!ELEMENT B EMPTY>\n<!ATTLIST B X CDATA #IMPLIED>\n");
  Owned<ControlCharacterWriter> w(new ControlCharacterWriter());
  w->FileName = Path("out.xml");
  w->GetDTD()->SetTemplateDTDFileName(Path("t.dtd"));
  w->DoIt();
  EXPECT_EQ(Read("out.xml"), "<?xml version=\"1.0\" encoding=\"Windows-1250\" ?>\r\n<B X=\"ab\"/>\r\n<B X=\"c\"/>\r\n");
  EXPECT_EQ(Shown(), "Do souboru " + Path("out.xml") +
                         " se nezapsaly znaky, které XML nepřipouští (řídicí znaky); vynecháno: 3.\n");
}

// One element written twice, an attribute added to its list in between:
// the second line has it. Long runs of ASCII around letters of the code
// page and a character it lacks.
struct GrowingListWriter : TXMLSaver {
  void WriteBody() override {
    TDTDModelElement* b = GetDTD()->FindElement("B");
    b->ClearAttributeValues();
    b->SetAttributeValue("X", "Horn\u00ed Plan\u00e1, lesn\u00ed spr\u00e1va 12345678 \u03c0");
    WriteStartTag(b);
    b->GetAttributes()->AddValue("Z", "z");
    WriteStartTag(b);
  }
};

TEST_F(XmlSaverTest, AttributeAddedBetweenTwoTagsIsWritten) {
  Write("t.dtd", "<!ELEMENT B EMPTY>\n<!ATTLIST B X CDATA #IMPLIED Y CDATA #IMPLIED>\n");
  Owned<GrowingListWriter> w(new GrowingListWriter());
  w->FileName = Path("out.xml");
  w->GetDTD()->SetTemplateDTDFileName(Path("t.dtd"));
  w->DoIt();
  const std::string x = "Horn\xed Plan\xe1, lesn\xed spr\xe1va 12345678 &#960;";
  EXPECT_EQ(Read("out.xml"), "<?xml version=\"1.0\" encoding=\"Windows-1250\" ?>\r\n"
                             "<B X=\"" + x + "\" Y=\"\"/>\r\n"
                             "<B X=\"" + x + "\" Y=\"\" Z=\"z\"/>\r\n");
}

// An attribute renamed between two writes of its element: the second line
// has the new name (the tag writer keeps the names it built).
struct RenamingListWriter : TXMLSaver {
  void WriteBody() override {
    TDTDModelElement* b = GetDTD()->FindElement("B");
    b->ClearAttributeValues();
    b->SetAttributeValue("X", "1");
    WriteStartTag(b);
    b->GetAttributes()->Children()[1]->SetName("W");
    WriteStartTag(b);
  }
};

TEST_F(XmlSaverTest, AttributeRenamedBetweenTwoTagsIsWrittenByItsNewName) {
  Write("t.dtd", "<!ELEMENT B EMPTY>\n<!ATTLIST B X CDATA #IMPLIED Y CDATA #IMPLIED>\n");
  Owned<RenamingListWriter> w(new RenamingListWriter());
  w->FileName = Path("out.xml");
  w->GetDTD()->SetTemplateDTDFileName(Path("t.dtd"));
  w->DoIt();
  EXPECT_EQ(Read("out.xml"), "<?xml version=\"1.0\" encoding=\"Windows-1250\" ?>\r\n"
                             "<B X=\"1\" Y=\"\"/>\r\n"
                             "<B X=\"1\" W=\"\"/>\r\n");
}

TEST_F(XmlSaverTest, BaseBodyAndMissingActualElement) {
  auto s = MakeOwned<TXMLSaver>();
  s->FileName = Path("out.xml");
  s->RootElement = "DATAISLH";
  s->DoIt();
  EXPECT_EQ(Read("out.xml"), "<?xml version=\"1.0\" encoding=\"Windows-1250\" ?>\r\n<DATAISLH/>\r\n");
  s->OpenFile();
  s->WriteActualStartTag();
  s->CloseFile();
  EXPECT_EQ(s->Error, 2);
}

TEST_F(XmlSaverTest, SaveReportsABadInputOrName) {
  auto s = MakeOwned<TXMLSave>();
  s->FileName = Path("out.xml");
  s->DoIt();
  auto doc = MakeOwned<TXML_FileElement>();
  s->SetInput(doc.get());
  s->FileName.clear();
  s->DoIt();
  EXPECT_EQ(services_.ui.Texts(),
            (std::vector<std::string>{"xml input is not valid XML element!", "xml FileName err!: \"\""}));
}

}  // namespace
}  // namespace sulka

namespace sulka {
namespace {

class XmlValidity : public XmlFolderTest {};

// A file against a DTD given beside it: the DOCTYPE's own name does not
// decide (a root other than the DOCTYPE's name is valid by the DTD given),
// nothing is fetched, faults come with their line.
TEST_F(XmlValidity, AgainstTheDtdGiven) {
  const std::string dtd = Write("p.dtd",
                                "<!ELEMENT A (B*)>\n<!ATTLIST A K CDATA #IMPLIED>\n<!ELEMENT B EMPTY>\n");
  struct Case {
    const char* name;
    const char* text;
    const char* fault;  // the start of the first fault; nullptr when valid
    const char* root = "";
    const char* doctype = "";
  };
  const Case cases[] = {
      {"valid, checked for its root", "<?xml version=\"1.0\"?>\n<!DOCTYPE ZAZ SYSTEM \"p.dtd\">\n<A K=\"1\"><B/></A>\n",
       nullptr, "A", "ZAZ"},
      {"a root the DTD does not declare", "<?xml version=\"1.0\"?>\n<!DOCTYPE A SYSTEM \"p.dtd\">\n<Z/>\n",
       "DTD nedeklaruje kořenový prvek Z", "Z", "A"},
      {"undeclared element", "<?xml version=\"1.0\"?>\n<A>\n<C/></A>\n", "řádek 2: ", "A"},
      {"undeclared attribute", "<A X=\"1\"/>\n", "řádek 1: ", "A"},
      {"external DTD never fetched",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE A SYSTEM \"http://example.invalid/x.dtd\">\n<A/>\n", nullptr, "A", "A"},
      {"not XML", "nic", "řádek 1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Write("f.xml", c.text);
    XmlDocumentNames names;
    const std::vector<std::string> faults = ValidateXmlAgainstDtd(file, dtd, 3, &names);
    EXPECT_EQ(names.root, c.root);
    EXPECT_EQ(names.doctype, c.doctype);
    if (!c.fault) {
      EXPECT_TRUE(faults.empty()) << faults.front();
    } else {
      ASSERT_FALSE(faults.empty());
      EXPECT_EQ(faults.front().rfind(c.fault, 0), 0u) << faults.front();
    }
  }
  const std::vector<std::string> missing = ValidateXmlAgainstDtd(Write("g.xml", "<A/>"), Path("chybí.dtd"), 3);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_NE(missing[0].find("chybí.dtd"), std::string::npos);
}

// Every fault of a file, in the order of the document (an element's own
// faults before those inside it), however deep: the check reads a file of
// any size without holding it whole, and says the same as over the whole
// document; so does a DTD whose identifiers must be unique across it.
TEST_F(XmlValidity, FaultsInTheDocumentsOrder) {
  auto dtd = [&](const char* name, const char* typeOfI) {
    return Write(name, std::string("<!ELEMENT A (B*, C?)>\n<!ATTLIST A K CDATA #REQUIRED>\n"
                                   "<!ELEMENT B (D*)>\n<!ATTLIST B N (x|y) #IMPLIED>\n<!ELEMENT C EMPTY>\n"
                                   "<!ELEMENT D EMPTY>\n<!ATTLIST D I ") +
                           typeOfI + " #IMPLIED>\n");
  };
  const std::string plain = dtd("q.dtd", "CDATA"), identifiers = dtd("r.dtd", "ID");
  struct Case {
    const char* name;
    const std::string& dtd;
    const char* text;
    std::vector<std::string> faults;
  };
  const Case cases[] = {
      {"valid, nested", plain, "<A K=\"1\">\n<B N=\"x\"><D I=\"a\"/><D/></B>\n<B/>\n<C/>\n</A>\n", {}},
      {"faults at three depths", plain,
       "<A>\n<B N=\"z\">\n<D Q=\"1\"/>\n<E/>\n</B>\n<C><D/></C>\n<B/>\n</A>\n",
       {"řádek 1: Element A content does not follow the DTD, expecting (B* , C?), got (B C B )",
        "řádek 1: Element A does not carry attribute K",
        "řádek 2: Element B content does not follow the DTD, expecting (D)*, got (D E )",
        "řádek 2: Value \"z\" for attribute N of B is not among the enumerated set",
        "řádek 3: No declaration for attribute Q of element D", "řádek 4: No declaration for element E",
        "řádek 6: Element C was declared EMPTY this one has content"}},
      {"not well formed after faults", plain, "<A>\n<B N=\"z\"/>\n<C></A>\n",
       {"řádek 3: Opening and ending tag mismatch: C line 3 and A", "řádek 4: Premature end of data in tag A line 1"}},
      {"two identifiers alike", identifiers, "<A K=\"1\">\n<B><D I=\"a\"/></B>\n<B><D I=\"a\"/></B>\n</A>\n",
       {"řádek 3: ID a already defined"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ValidateXmlAgainstDtd(Write("h.xml", c.text), c.dtd, 20), c.faults);
  }
  // The first faults only, as many as asked.
  EXPECT_EQ(ValidateXmlAgainstDtd(Write("h.xml", cases[1].text), plain, 3),
            std::vector<std::string>(cases[1].faults.begin(), cases[1].faults.begin() + 3));
}

// A byte the file's encoding does not define: no verdict of valid, whichever
// way the file is checked.
TEST_F(XmlValidity, AByteTheEncodingLacksIsAFaultBothWays) {
  const std::string plain = Write("p.dtd", "<!ELEMENT A (B*)>\n<!ATTLIST A K CDATA #IMPLIED>\n<!ELEMENT B EMPTY>\n");
  const std::string identifiers = Write("i.dtd", "<!ELEMENT A (B*)>\n<!ATTLIST A K ID #IMPLIED>\n<!ELEMENT B EMPTY>\n");
  const std::string file =
      Write("b.xml", "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<A>\n<B/>\n<!-- \x81 -->\n<B/>\n</A>\n");
  const std::vector<std::string> streamed = ValidateXmlAgainstDtd(file, plain, 20);
  ASSERT_FALSE(streamed.empty());
  EXPECT_EQ(streamed.front().rfind("řádek 4: znaky neodpovídají kódování souboru", 0), 0u) << streamed.front();
  EXPECT_EQ(ValidateXmlAgainstDtd(file, identifiers, 20), streamed);
}

// Elements that an internal entity brings are checked as those written in
// the file: the check element by element and the one over the whole
// document (a DTD with identifiers) give one verdict.
TEST_F(XmlValidity, ElementsOfAnEntityAreCheckedByBothWays) {
  auto dtd = [&](const char* name, const char* typeOfK) {
    return Write(name, std::string("<!ELEMENT A (B*)>\n<!ATTLIST A K ") + typeOfK +
                           " #IMPLIED>\n<!ELEMENT B EMPTY>\n");
  };
  const std::string plain = dtd("p.dtd", "CDATA"), identifiers = dtd("i.dtd", "ID");
  struct Case {
    const char* name;
    const char* text;
    const char* fault;  // the start of the first fault; nil: valid
  };
  const Case cases[] = {
      {"undeclared element in an entity", "<!DOCTYPE A [\n<!ENTITY e \"<E/>\">\n]>\n<A K=\"a\">\n<B/>&e;\n</A>\n",
       "řádek "},
      {"declared element in an entity", "<!DOCTYPE A [\n<!ENTITY e \"<B/>\">\n]>\n<A K=\"a\">\n<B/>&e;\n</A>\n",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Write("e.xml", c.text);
    const std::vector<std::string> streamed = ValidateXmlAgainstDtd(file, plain, 20);
    const std::vector<std::string> whole = ValidateXmlAgainstDtd(file, identifiers, 20);
    EXPECT_EQ(streamed, whole);
    if (!c.fault) {
      EXPECT_TRUE(streamed.empty()) << streamed.front();
    } else {
      ASSERT_FALSE(streamed.empty());
      EXPECT_NE(streamed.front().find("E"), std::string::npos) << streamed.front();
      ASSERT_FALSE(whole.empty());
    }
  }
}

}  // namespace
}  // namespace sulka
