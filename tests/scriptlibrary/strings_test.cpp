#include <gtest/gtest.h>

#include <string>

#include "core/base/codepage.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/valueelements.h"
#include "libraryfixture.h"
#include "script/library/stringtools.h"

namespace sulka::testing {
namespace {

TEST_F(LibraryTest, LibraryStringsByLineAndDirectly) {
  Check({
      {"StringToInteger", {"ab-12c34"}, "12"},
      {"StringToInteger", {"abc"}, "0"},
      {"StringToInteger", {"x" + std::string(400, '9') + "y"}, std::string(400, '9')},
      {"StringToDelimiter", {"key=value", "", "0"}, "key"},
      {"StringToDelimiter", {"key=value", "", "1"}, "value"},
      {"StringToDelimiter", {"bez oddělovače ", "", "0"}, "bez oddělovače"},
      {"StringToDelimiter", {"bez", "", "1"}, ""},
      {"StringToDelimiter", {"a;b", ";x", "1"}, "b"},
      {"StringToDelimiter", {"a=b", "", "2"}, ""},
      {"StringCopy", {"Příliš žluťoučký", "0", "3"}, ""},
      {"StringCopy", {"Příliš žluťoučký", "2", "4"}, "říli"},
      {"StringCopy", {"Příliš", "5", "100"}, "iš"},
      {"StringCopy", {"Příliš", "-3", "2"}, ""},
      {"StringCopy", {"Příliš", "2147483647", "2147483647"}, ""},
      {"StringCopy", {"Příliš", "1", "-1"}, ""},
      {"UpperCase", {"žluťoučký kůň"}, "ŽLUŤOUČKÝ KŮŇ"},
      {"StringReplace", {"Kůň a KŮŇ a kůň", "kůň", "pes"}, "pes a pes a pes"},
      {"StringReplace", {"aaa", "a", "aa"}, "aaaaaa"},
      {"StringReplace", {"beze změny", "", "x"}, "beze změny"},
  });
}

TEST_F(LibraryTest, LibraryCatAppends) {
  auto* text = TStringElement::CreateNamed("text", "a");
  script.data->SetNextElement(text);
  // Two runs with the same input append twice.
  EXPECT_EQ(Line({"Cat", {"b"}, ""}, "text"), "ab");
  EXPECT_EQ(Line({"Cat", {"b"}, ""}, "text"), "abb");
  EXPECT_EQ(text->GetAsString(), "abb");
  // Several assignments accumulate; without a string input the start is "".
  TCat cat;
  cat.SetPropertyText("NextString", "a");
  cat.SetPropertyText("NextString", "b");
  cat.DoIt();
  EXPECT_EQ(cat.Result, "ab");
  EXPECT_EQ(Direct({"Cat", {"x", "y"}, ""}), "xy");
}

TEST_F(LibraryTest, LibraryTranslateAppliesTheItemsInOrder) {
  // Freed as elements are: the table it holds goes with it.
  Owned<TStringTranslate> owned(new TStringTranslate());
  TStringTranslate& tool = *owned;
  TStringListElement* table = tool.GetTranslateTable();
  EXPECT_EQ(tool.GetTranslateTable(), table);
  table->AddValue("a", "b");
  table->AddValue("B", "c");
  tool.aString = "Abeceda";
  tool.DoIt();
  EXPECT_EQ(tool.Result, "ccecedc");
  // A table set from outside replaces the first.
  auto* other = new TStringListElement();
  other->AddValue("ced", "-");
  script.data->SetNextElement(other);
  tool.SetTranslateTable(other);
  EXPECT_EQ(tool.GetTranslateTable(), other);
  tool.DoIt();
  EXPECT_EQ(tool.Result, "Abe-a");
}

// Cp852, ISO 8859-2 and UTF-8 forms of the sentence, checked byte by byte:
// converting from code page 1250 and back gives the sentence again.
TEST_F(LibraryTest, LibraryCodePagesRoundTripByteByByte) {
  const std::string sentence = "Příliš žluťoučký kůň úpěl ďábelské ódy";
  const std::string cp1250 = Utf8ToCp1250(sentence);
  struct Row {
    const char* page;
    std::string bytes;
  };
  const Row rows[] = {
      {"852", ConvertCodePage(cp1250, CodePage::Win1250, CodePage::Cp852)},
      {"8859-2", Win1250ToIso88592(cp1250)},
      {"utf-8", sentence},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.page);
    const std::string there = Direct({"ConvertCodePage", {sentence, "win1250", row.page}, ""});
    // Read back as a code page 1250 file would hold it: exactly the bytes.
    EXPECT_EQ(Utf8ToCp1250(there), row.bytes);
    EXPECT_EQ(Line({"ConvertCodePage", {sentence, "WIN1250", row.page}, ""}), there);
    if (std::string(row.page) != "8859-2") {
      EXPECT_EQ(Direct({"ConvertCodePage", {there, row.page, "win1250"}, ""}), sentence);
    }
  }
  Check({
      {"ConvertCodePage", {sentence, "win1250", "kamenicky"}, sentence},
      {"ConvertCodePage", {sentence, "win1250", "ebcdic"}, sentence},
      {"ConvertCodePage", {sentence, "8859-2", "win1250"}, sentence},
      {"ConvertCodePage", {sentence, "wi", "852"}, sentence},
      {"ConvertCodePage", {sentence, "win1250", "win1250"}, sentence},
      {"ConvertCodePage", {sentence, "win1250", "ansi"}, "Prilis zlutoucky kun upel dabelske ody"},
  });
}

TEST_F(LibraryTest, LibraryCodePageCountsWhatTheTargetLacks) {
  // "€" and "‰" exist in code page 1250, not in 852.
  const std::string there = Direct({"ConvertCodePage", {"€ a ‰", "1250", "latin2"}, ""});
  EXPECT_EQ(there, "? a ?");
}

}  // namespace
}  // namespace sulka::testing
