// What the forest-plan XML writers share: the point text, angles, the
// stand-group symbol, the attributes from records and features, and the
// geometry lines inside the "_OBRAZ" elements, byte for byte.

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/elements/owned.h"
#include "core/elements/valueelements.h"
#include "exchange/block/blockelements.h"
#include "forestdata/inventory/xml/planxmlwriting.h"
#include "forestdata/records/model/records.h"
#include "geometry/geometryclasses.h"
#include "script/xml/xmldocument.h"
#include "script/xml/xmltools.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

TEST(PlanXmlWriting, PointTextIsPositiveYThenX) {
  // The arguments go in as x and y and come out the other way round without their signs, so x -7.5
  // and y -11.25 give 11.25 before the dollar sign and 7.5 after it.
  EXPECT_EQ(PlanPointText(-7.5, -11.25), "11.250000$7.500000");
  EXPECT_EQ(PlanPointText(-1100000.125, -650000.5), "650000.500000$1100000.125000");
}

// The point text rounds most coordinates itself: each against fmt's
// "{:.6f}", with the values whose seventh decimal is a half (exact or
// nearly), zeros, map coordinates and what lies beyond the quick range.
TEST(PlanXmlWriting, PointTextDigitsAreThoseOfFixedSixDecimals) {
  // 0.0078125 is 1/128 and exact in binary, so its seventh decimal is a true tie, while 0.0000005
  // has no exact binary form and lies slightly to one side of the half. The two need different
  // care when rounding.
  std::vector<double> values = {0.0,       -0.0,         0.0078125,     1.0 / 3,      0.0000005,   0.0000015,
                                2.5e-7,    999999.9999995, 1100000.1234565, 4e6,        4.4e6,       1e10,
                                123.456789, 650000.5,    1099999.999999949, 7.5e-7,   HUGE_VAL,    std::nan("")};
  // With k = 1 the first push gives 1007919.5 / 1e6 = 1.0079195, whose seventh decimal is the half
  // that the rounding has to decide.
  for (int k = 0; k < 20000; ++k) {
    // Millionths with a half more, and map coordinates with a few decimals.
    values.push_back((1000000.0 + k * 7919.0 + 0.5) / 1e6);
    // These run from 1000000 to 1739963.999 (k = 19999), each with at most three decimals before
    // binary error.
    values.push_back(1000000.0 + k * 37.0 + (k % 1000) / 1000.0);
    // Small steps with a digit in the seventh decimal: k = 1 gives 0.1000001, which must round
    // down to 0.100000.
    values.push_back(k * 0.1 + k * 1e-7);
  }
  // The value is passed as y with x = 0, so it lands before the dollar sign and the rest of the
  // text is constant. Comparing texts also lets NaN be checked, which would not equal itself as a
  // number. On failure the 17 digits identify the exact double.
  for (double v : values)
    EXPECT_EQ(PlanPointText(0, v), fmt::format("{:.6f}$0.000000", std::fabs(v))) << fmt::format("{:.17g}", v);
}

TEST(PlanXmlWriting, PointTextKeepsAPointUnderADecimalCommaLocale) {
  // The pointer setlocale returns may be overwritten by the next call, so the name is copied
  // before the locale changes.
  const std::string old = std::setlocale(LC_NUMERIC, nullptr);
  // Czech writes a decimal comma; the file never does.
  if (!std::setlocale(LC_NUMERIC, "cs_CZ.UTF-8")) std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  // If neither locale is installed, both calls return null and leave the locale alone; the checks
  // then pass without having met a decimal comma.
  EXPECT_EQ(PlanPointText(-7.5, -11.25), "11.250000$7.500000");
  EXPECT_EQ(PlanAngleText(7), "0.72");
  // The locale belongs to the whole process, so later tests would inherit the comma without this.
  std::setlocale(LC_NUMERIC, old.c_str());
}

TEST(PlanXmlWriting, AnglesFallIntoOneTurn) {
  struct Case {
    double radians;
    const char* text;
  };
  // Whole turns are added or taken until the angle lies in one turn: 7 - 6.2832 = 0.7168 gives
  // 0.72, and -7 needs two turns, 12.5664 - 7 = 5.5664, which gives 5.57.
  for (const Case& c : {Case{-std::numbers::pi / 2, "4.71"}, Case{-1.5708, "4.71"}, Case{7, "0.72"}, Case{0, "0.00"},
                        Case{1, "1.00"}, Case{-7, "5.57"}}) {
    SCOPED_TRACE(c.radians);
    EXPECT_EQ(PlanAngleText(c.radians), c.text);
  }
}

TEST(PlanXmlWriting, StandGroupSymbolCodes) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> storeys;  // age, stocking
    int32_t code;
  };
  // The storeys 90/7 and 30/3 stand here in both orders and give 20052 each time, so that code
  // does not depend on the order they are passed in. An empty list is valid input and has a code
  // of its own.
  const Case cases[] = {
      {"no storey", {}, 10100},
      {"one storey", {{35, 8}}, 10102},
      {"old over young thin", {{90, 7}, {30, 3}}, 20052},
      {"equal stocking classes swap", {{90, 5}, {30, 6}}, 10025},
      {"young without stocking", {{90, 7}, {30, 0}}, 10105},
      {"younger first", {{30, 3}, {90, 7}}, 20052},
      {"same age class", {{90, 3}, {85, 2}}, 10005},
      {"three thin storeys take the stocked one", {{120, 2}, {100, 3}, {40, 5}}, 25026},
      {"ages over 140", {{170, 8}}, 10108},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StandGroupSymbolCode(c.storeys), c.code);
  }
}

// A saver over a small DTD, writing into a temporary file.
class PlanXmlGeometry : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side from writing into each other's
    // file. Within one process the tests share the name, and TearDown removes the file between
    // them.
    file_ = (fs::temp_directory_path() / ("sulka-planxmlgeom-" + std::to_string(::getpid()) + ".xml")).string();
    saver->FileName = file_;
    // Two blanks a level.
    saver->SetLevelSpaceString("**");
    // Which children an "_OBRAZ" element declares here decides the wrapping the tests expect, for
    // example MP under PSK_OBRAZ but P directly under ODD_OBRAZ. The order of the ETZ attributes
    // matters too: AttributesFromARecord reads ZAKM as index 1 and NIC as index 3.
    saver->GetDTD()->LoadDTDText(
        "<!ELEMENT PSK_OBRAZ (MP)>\n<!ELEMENT MP (P+)>\n<!ELEMENT ODD_OBRAZ (P+)>\n"
        "<!ELEMENT KBO_OBRAZ (MB)>\n<!ELEMENT MB (B)>\n<!ELEMENT KLO_OBRAZ (L)>\n<!ELEMENT BAD_OBRAZ (MX)>\n"
        "<!ELEMENT ETZ EMPTY>\n<!ATTLIST ETZ ETAZ CDATA #IMPLIED ZAKM CDATA #IMPLIED PSK CDATA #IMPLIED "
        "NIC CDATA #IMPLIED>\n<!ELEMENT KLO (KLO_OBRAZ)>\n<!ATTLIST KLO L_ CDATA #IMPLIED LIN_DRUH CDATA #IMPLIED "
        "LIN_BARVA CDATA #IMPLIED KLO_ZNACKA CDATA #IMPLIED TXT_UHEL CDATA #IMPLIED NAZEV CDATA #IMPLIED>\n");
  }
  void TearDown() override { fs::remove(file_); }
  // What the writer wrote inside the element's tags at level 1.
  std::string Written(const char* element, const std::function<void(TDTDModelElement*)>& write) {
    // Each call starts the file afresh, so a test may call Written several times and get just the
    // last output.
    saver->OpenFile();
    // At two blanks a level, level 1 explains the two leading blanks in the expected texts.
    saver->SetLevel(1);
    TDTDModelElement* e = saver->GetDTD()->FindElement(element);
    write(e);
    // Closing comes before reading, so that nothing is still held in the writer's buffer.
    saver->CloseFile();
    // Binary mode keeps the CR LF line ends that the tests compare byte for byte.
    std::ifstream in(file_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Takes the vertices as x, y pairs, without repeating the first one at the end. The result is a
  // plain pointer that the caller wraps in Owned or hands to a parent element.
  static TAreaElement* Ring(std::initializer_list<std::pair<double, double>> pts) {
    auto* a = new TAreaElement();
    for (auto [x, y] : pts) a->AddXY(x, y);
    // The bounds are derived from the vertices, so this has to follow the last AddXY.
    a->RecalculateBoundsFromCoords();
    return a;
  }

  // Declared before the saver, so the services exist when the saver is built and outlive it on
  // destruction.
  ScopedHeadlessServices services;
  Owned<TXMLSaver> saver = MakeOwned<TXMLSaver>();
  std::string file_;
};

TEST_F(PlanXmlGeometry, TriangleIsOneClosedRingInsideMp) {
  Owned<TAreaElement> t(Ring({{-7.5, -11.25}, {-8, -11}, {-7, -12}}));
  const std::string out = Written("PSK_OBRAZ", [&](TDTDModelElement* e) { EXPECT_TRUE(WriteAreaGeometry(*saver, e, t.get())); });
  // Three vertices give four B elements, because the writer repeats the first to close the ring.
  // The vertex order is kept and y stands first in each.
  EXPECT_EQ(out,
            "  <MP>\r\n"
            "    <P>\r\n"
            "      <L>\r\n"
            "        <B S=\"11.250000$7.500000\"/>\r\n"
            "        <B S=\"11.000000$8.000000\"/>\r\n"
            "        <B S=\"12.000000$7.000000\"/>\r\n"
            "        <B S=\"11.250000$7.500000\"/>\r\n"
            "      </L>\r\n"
            "    </P>\r\n"
            "  </MP>\r\n");
}

TEST_F(PlanXmlGeometry, HolesFollowTheirOuterRingAndPartsArePs) {
  Owned<TAreaElement> a(Ring({{0, 0}, {0, 10}, {10, 10}, {10, 0}}));
  a->AddHole(Ring({{1, 1}, {1, 2}, {2, 2}}));
  a->AddHole(Ring({{5, 5}, {5, 6}, {6, 6}}));
  // The setting stays on the saver, so the multi-area output further down is written without
  // indentation as well.
  saver->SetLevelSpaceString("");
  const std::string holes =
      Written("ODD_OBRAZ", [&](TDTDModelElement* e) { EXPECT_TRUE(WriteAreaGeometry(*saver, e, a.get())); });
  // Counts by searching again one character after each hit. The patterns carry their closing
  // bracket or blank, so that "<P>" cannot match a longer tag name.
  auto count = [](const std::string& s, const std::string& what) {
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
  };
  // One P for the area and three L inside it: the outer ring and its two holes.
  EXPECT_EQ(count(holes, "<P>"), 1u);
  EXPECT_EQ(count(holes, "<L>"), 3u);
  EXPECT_EQ(count(holes, "<B "), 13u);  // each ring closed: 5 + 4 + 4
  // ODD_OBRAZ declares P as its direct child in the small DTD, so no MP is put around it.
  EXPECT_EQ(count(holes, "<MP>"), 0u);
  // A search backwards limited to position 0 can match just there, which makes this a test of how
  // the text starts.
  EXPECT_EQ(holes.rfind("<P>\r\n<L>\r\n<B S=\"0.000000$0.000000\"/>", 0), 0u);  // no indentation at all
  Owned<TMultiAreaElement> multi(new TMultiAreaElement());
  multi->SetNextElement(Ring({{0, 0}, {0, 1}, {1, 1}}));
  multi->SetNextElement(Ring({{5, 5}, {5, 6}, {6, 6}}));
  const std::string parts =
      Written("PSK_OBRAZ", [&](TDTDModelElement* e) { EXPECT_TRUE(WriteAreaGeometry(*saver, e, multi.get())); });
  // Two parts become two P elements sharing the single MP that PSK_OBRAZ declares.
  EXPECT_EQ(count(parts, "<P>"), 2u);
  EXPECT_EQ(count(parts, "<MP>"), 1u);
}

TEST_F(PlanXmlGeometry, LinesPointsAndFaults) {
  Owned<TPolyLineElement> line(new TPolyLineElement());
  for (int i = 0; i < 5; ++i) line->AddXY(-i, -2 * i);
  const std::string l = Written("KLO_OBRAZ", [&](TDTDModelElement*) { EXPECT_TRUE(WriteLineGeometry(*saver, line.get())); });
  EXPECT_EQ(l.substr(0, 12), "  <L>\r\n    <");  // the content level of the element
  size_t b = 0;
  for (size_t at = l.find("<B "); at != std::string::npos; at = l.find("<B ", at + 1)) ++b;
  EXPECT_EQ(b, 5u);  // no repeated vertex
  // The last argument asks for the ML wrapper, which opens on the same line as the L inside it.
  EXPECT_NE(Written("KLO_OBRAZ", [&](TDTDModelElement*) { WriteLineGeometry(*saver, line.get(), true); }).find("<ML> <L>"),
            std::string::npos);
  Owned<TPointElement> point(new TPointElement());
  // A point keeps its position in the minimum corner of its bounds, hence the setters for minimum
  // x and y.
  point->SetMinX(-3);
  point->SetMinY(-4);
  // The wrapper follows the DTD: KBO_OBRAZ declares MB and gets one on a single line, while
  // KLO_OBRAZ does not and gets the bare B in the next check.
  EXPECT_EQ(Written("KBO_OBRAZ", [&](TDTDModelElement* e) { EXPECT_TRUE(WritePointGeometry(*saver, e, point.get())); }),
            "  <MB> <B S=\"4.000000$3.000000\"/> </MB>\r\n");
  EXPECT_EQ(Written("KLO_OBRAZ", [&](TDTDModelElement* e) { EXPECT_TRUE(WritePointGeometry(*saver, e, point.get())); }),
            "  <B S=\"4.000000$3.000000\"/>\r\n");
  // An outline of a point: Error 1 and nothing written.
  EXPECT_EQ(Written("ODD_OBRAZ", [&](TDTDModelElement* e) { EXPECT_FALSE(WriteAreaGeometry(*saver, e, point.get())); }), "");
  // The error code outlasts CloseFile, so it can still be read after Written has returned.
  EXPECT_EQ(saver->Error, 1);
}

TEST_F(PlanXmlGeometry, AttributesFromARecord) {
  // The element belongs to the saver's DTD, and its attribute values stay on it from one call to
  // the next until they are cleared.
  TDTDModelElement* etz = saver->GetDTD()->FindElement("ETZ");
  ASSERT_NE(etz, nullptr);
  Owned<TEtaz> storey(new TEtaz());
  storey->ZAKM = 7;
  // No property of the record is called NIC, so this value shows whether the fill touches
  // attributes it has no source for.
  etz->SetAttributeValue("NIC", "předchozí");
  FillFromRecord(etz, *storey);
  TStringListElement* attrs = etz->GetAttributes();
  // ZAKM from the exchange form of the property; an attribute no property
  // fills keeps its value.
  EXPECT_EQ(attrs->GetValue(1), storey->GetPropertyText("ZAKM_XML"));
  EXPECT_EQ(attrs->GetValue(3), "předchozí");
  // Clearing empties the values but keeps the attributes, so each is written as an empty text in
  // DTD order. ETZ is declared EMPTY, which is why its start tag closes itself.
  const std::string out = Written("ETZ", [&](TDTDModelElement* e) {
    e->ClearAttributeValues();
    saver->WriteStartTag(e);
  });
  EXPECT_EQ(out, "  <ETZ ETAZ=\"\" ZAKM=\"\" PSK=\"\" NIC=\"\"/>\r\n");
}

// A stand group's designation loses its blanks and the zeros padding its
// number, never a zero of the number itself.
TEST(PlanXmlWriting, StandGroupDesignations) {
  struct Case {
    const char* stored;
    const char* written;
  };
  // Blanks go first, then zeros that still have a digit after them: " 001b" becomes "001b" and
  // then "1b". In "0a" the zero is the number's last digit and stays, as do the trailing zeros of
  // "100".
  for (const Case& c : {Case{" 1 a", "1a"}, Case{"01", "1"}, Case{" 001b", "1b"}, Case{"10", "10"}, Case{"0", "0"},
                        Case{" 0 ", "0"}, Case{"100", "100"}, Case{"0a", "0a"}, Case{"", ""}}) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(PlanStandGroupText(c.stored), c.written);
  }
}

TEST_F(PlanXmlGeometry, AttributesFromAFeature) {
  TDTDModelElement* klo = saver->GetDTD()->FindElement("KLO");
  Owned<TMavelLineElement> line(new TMavelLineElement());
  line->Druh = 2100;
  line->Barva = 4;
  line->Znacka = 17;
  // Unlike the fill from a record, the fill from a feature empties what it has no value for, so
  // this text must be gone afterwards.
  klo->SetAttributeValue("NAZEV", "zbytek");
  FillFromFeature(klo, *line, "Cesty & stezky");
  TStringListElement* a = klo->GetAttributes();
  struct Row {
    const char* name;
    std::string value;
  };
  // L_ takes the layer name passed in, and LIN_DRUH takes the feature's Group property text rather
  // than the number set in Druh.
  for (const Row& r : {Row{"L_", "Cesty & stezky"}, Row{"LIN_DRUH", line->GetPropertyText("Group")},
                       Row{"LIN_BARVA", "4"}, Row{"KLO_ZNACKA", "17"}, Row{"NAZEV", ""}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(a->GetValueByName(r.name), r.value);
  }
  // The attribute holds the plain ampersand, as checked above; escaping happens when the tag is
  // written.
  const std::string out = Written("KLO", [&](TDTDModelElement* e) { saver->WriteStartTag(e); });
  EXPECT_NE(out.find("L_=\"Cesty &amp; stezky\""), std::string::npos);
}

// The DTD the program ships: every element the writers write, nested as
// they write it, and the record elements' attributes named after the
// records' properties.
TEST(PlanXmlWriting, TheShippedDtdDeclaresTheVocabulary) {
  ScopedHeadlessServices services;
  Owned<TDTDModel> dtd = MakeOwned<TDTDModel>();
  dtd->SetTemplateDTDFileName(std::string(SULKA_SOURCE_DIR) + "/data/QAR/xml/ISLH.dtd");
  ASSERT_EQ(dtd->Error, 0);
  ASSERT_NE(dtd->GetRootElement(), nullptr);
  EXPECT_EQ(dtd->GetRootElement()->GetName(), "DATAISLH");
  struct Nest {
    const char* parent;
    std::vector<const char*> children;
  };
  const Nest nests[] = {
      {"DATAISLH", {"LHC"}},
      {"LHC", {"LHC_OBRAZ", "ODD", "CES", "PRU", "PTK", "RN", "ZAZ", "KBO", "KLO", "KPO", "KTO", "HS", "OU1", "OU2",
               "SCHU", "MZD"}},
      {"ODD", {"ODD_OBRAZ", "DIL"}},
      {"DIL", {"DIL_OBRAZ", "POR"}},
      {"POR", {"KAT", "PSK", "BZL", "JP", "OP"}},
      {"PSK", {"PSK_OBRAZ", "ETZ"}},
      {"ETZ", {"ZAL", "DRV"}},
      {"DRV", {"POS"}},
      {"BZL", {"BZL_OBRAZ"}},
      {"JP", {"JP_OBRAZ"}},
      {"OP", {"OP_OBRAZ"}},
      {"ZAZ", {"B_LS", "P_LS", "REV", "L_PAR", "P_PAR", "L_SKP", "P_SKP", "ZRO", "L_KAT", "P_KAT", "HOP"}},
      {"PSK_OBRAZ", {"MP"}},
      {"KBO_OBRAZ", {"B", "MB"}},
      {"KLO_OBRAZ", {"L", "ML"}},
      {"KPO_OBRAZ", {"MP"}},
      {"KTO", {"TXT_OBRAZ"}},
      {"MP", {"P"}},
      {"P", {"L"}},
      {"L", {"B"}},
  };
  for (const Nest& n : nests) {
    SCOPED_TRACE(n.parent);
    // A missing parent ends the whole test here, since the checks below would dereference null.
    TDTDModelElement* e = dtd->FindElement(n.parent);
    ASSERT_NE(e, nullptr);
    for (const char* c : n.children) {
      // Two separate conditions: the parent's content model must allow the child, and the child
      // must have a declaration of its own.
      EXPECT_TRUE(e->HasElement(c)) << c;
      EXPECT_NE(dtd->FindElement(c), nullptr) << c;
    }
  }
  struct Records {
    const char* element;
    const ElementClass& cls;
  };
  for (const Records& r : {Records{"LHC", TLHC::StaticClass()}, Records{"ODD", TOddeleni::StaticClass()},
                           Records{"DIL", TDilec::StaticClass()}, Records{"POR", TPorost::StaticClass()},
                           Records{"ETZ", TEtaz::StaticClass()}, Records{"DRV", TDrevina::StaticClass()},
                           Records{"ZAL", TZalesneni::StaticClass()}, Records{"OP", TOstatni::StaticClass()}}) {
    SCOPED_TRACE(r.element);
    TStringListElement* attrs = dtd->FindElement(r.element)->GetAttributes();
    ASSERT_GT(attrs->GetCount(), 0);
    for (int i = 0; i < attrs->GetCount(); ++i) {
      const std::string a = attrs->GetItemName(i);
      // An attribute may be served by a property of its own name or by one with "_XML" added, the
      // exchange form, as ZAKM is by ZAKM_XML.
      EXPECT_TRUE(r.cls.FindProp(a) || r.cls.FindProp(a + "_XML")) << a;
    }
  }
}

}  // namespace
}  // namespace sulka
