/*
 * Tests the tables that turn an input element into a text answer: one picks the first line whose
 * condition holds, the other looks up a property's value among the lines' keys. Lines are "left,
 * answer" texts, added one at a time or read from a file. The cases begin with the splitting of a
 * line, go on to a single item and whole tables, and end with saving, loading and use from a
 * script. The fixture owns the input elements and a temporary directory, and Answer runs a table
 * the same way for either kind.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/base/text.h"
#include "core/commands/commandline.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "script/interprettable.h"
#include "support/core/roundtrip.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// Stands: integer elements named by the species, valued by the age; codes:
// string elements.
class InterpretTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's directory.
    // Tests within one process reuse the name, which works because TearDown removes the directory.
    dir = fs::temp_directory_path() / ("sulka_itable_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    // The tables are locals of the test body and are gone by now, so no table is left pointing at
    // a freed input.
    for (TElement* e : stands) e->Free();
    fs::remove_all(dir);
  }
  TElement* Stand(const char* species, int32_t age) {
    stands.push_back(TIntegerElement::CreateNamed(species, age));
    return stands.back();
  }
  TElement* Code(const char* name, const char* value) {
    stands.push_back(TStringElement::CreateNamed(name, value));
    return stands.back();
  }
  // There is one file name per test, so a second Write replaces the text of the first. The text is
  // stored as code page 1250, and binary mode keeps line ends exactly as given.
  std::string Write(const std::string& text) {
    const fs::path path = dir / "tabulka.txt";
    std::ofstream(path, std::ios::binary) << Utf8ToCp1250(text);
    return path.string();
  }
  template <class T> std::string Answer(T* table, TElement* input) {
    // The marker shows whether a run set Result at all: a table that does nothing leaves "<nic>"
    // instead of the answer of the run before.
    table->Result = "<nic>";
    table->SetInput(input);
    table->DoIt();
    return table->Result;
  }

  // Declared first, so the services exist before SetUp runs and outlast TearDown, where elements
  // are still being freed.
  ScopedHeadlessServices services;
  fs::path dir;
  std::vector<TElement*> stands;
};

TEST_F(InterpretTableTest, TheLineDividesAtTheFirstCommaOutsideAString) {
  struct Row {
    const char* line;
    // Offset from 0: NAME = 'smrk' fills 0 to 12, which puts the comma at 13. In the third row the
    // comma at 9 lies inside 'a,b', so 26 is the first that counts, and the one after 4 is left to
    // the answer. A quote that is not closed hides the commas after it.
    size_t comma;
  } rows[] = {
      {"NAME = 'smrk', 3", 13},
      {"NAME = 'smrk, buk', 3", 18},
      {"NAME = 'a,b' OR NAME = 'c', 4, 5", 26},
      {"NAME = 'neuzavřený, 3", std::string::npos},
      {"bez čárky", std::string::npos},
  };
  for (const Row& row : rows) EXPECT_EQ(TableLineComma(row.line), row.comma) << row.line;
}

TEST_F(InterpretTableTest, AnItemCompilesItsLine) {
  Owned<TITItem> item = MakeOwned<TITItem>();
  item->SetPropertyText("Text", "NAME = 'smrk, buk' ,  zelená ");
  ASSERT_NE(item->Condition(), nullptr);
  // The answer loses its outer blanks, while the item's text keeps them as they were given.
  EXPECT_EQ(item->Result, "zelená");
  EXPECT_EQ(item->GetPropertyText("Text"), "NAME = 'smrk, buk' ,  zelená ");
  EXPECT_EQ(item->GetName(), item->GetText());
  // Kept to compare by address: the calls below must leave this very object in place, not an equal
  // one compiled again.
  TCondition* compiled = item->Condition();
  // Without a comma nothing changes; a bad condition raises and keeps the item.
  item->SetText("NAME = 'jedle'");
  item->SetText("");
  EXPECT_THROW(item->SetText("NAME = , modrá"), SyntaxExcept);
  EXPECT_EQ(item->Condition(), compiled);
  EXPECT_EQ(item->Result, "zelená");
  EXPECT_EQ(item->GetText(), "NAME = 'smrk, buk' ,  zelená ");
  Owned<TITItem> empty = MakeOwned<TITItem>();
  empty->SetText("žádná podmínka");
  EXPECT_EQ(empty->Condition(), nullptr);
}

TEST_F(InterpretTableTest, ConditionalTableAnswersTheFirstThatHolds) {
  Owned<TInterpretTable> table = MakeOwned<TInterpretTable>();
  table->ElseValue = "šedá";
  for (const char* line : {"NAME = 'smrk, buk', smíšená", "Value > 100, stará", "bez podmínky",
                           "NAME STARTSTEXT 'smrk', zelená", "Value > 50, dospělá"})
    table->SetPropertyText("NextItem", line);
  // "bez podmínky" counts too: a line without a comma still becomes an item, but without a
  // condition, so the search passes over it.
  EXPECT_EQ(table->GetCount(), 5);
  struct Row {
    TElement* input;
    const char* answer;
  } rows[] = {
      {Stand("smrk, buk", 120), "smíšená"},  // the comma belongs to the condition
      {Stand("smrk", 120), "stará"},         // two hold: the first wins
      {Stand("smrk", 30), "zelená"},
      {Stand("buk", 80), "dospělá"},
      {Stand("buk", 20), "šedá"},
      {nullptr, "šedá"},
  };
  // For smrk aged 120 both "Value > 100" and STARTSTEXT 'smrk' hold, and the earlier line gives
  // "stará". At 30 only the STARTSTEXT line is left. Buk at 20 meets no condition and gets
  // ElseValue, as does a missing input.
  for (const Row& row : rows) EXPECT_EQ(Answer(table.get(), row.input), row.answer) << row.answer;
}

TEST_F(InterpretTableTest, ConditionalTableReadsItsFile) {
  Owned<TInterpretTable> table = MakeOwned<TInterpretTable>();
  table->SetNextItem("Value < 10, mlází");
  table->ElseValue = "ostatní";
  table->SetPropertyText("FileName", Write("NAME = 'buk, dub' , listnáče\r\n  Value > 100 ,  stará  \r\n\r\n"));
  // Setting FileName loads the lines at once, and the name itself reads back empty.
  EXPECT_EQ(table->GetPropertyText("FileName"), "");
  // The file's lines follow the item added before, in file order; an empty
  // line is an item without condition.
  ASSERT_EQ(table->GetCount(), 4);
  EXPECT_EQ(table->GetElement(1)->As<TITItem>()->Result, "listnáče");
  EXPECT_EQ(table->GetElement(2)->As<TITItem>()->Result, "stará");
  // At 150 "Value > 100" holds as well, but the NAME line stands before it in the file.
  EXPECT_EQ(Answer(table.get(), Stand("buk, dub", 150)), "listnáče");
  EXPECT_EQ(Answer(table.get(), Stand("jedle", 150)), "stará");
  EXPECT_EQ(Answer(table.get(), Stand("jedle", 5)), "mlází");
  EXPECT_EQ(Answer(table.get(), Stand("jedle", 50)), "ostatní");

  // A missing file adds nothing; a bad line raises, the lines before it stay.
  table->SetFileName((dir / "neni.txt").string());
  EXPECT_EQ(table->GetCount(), 4);
  EXPECT_THROW(table->SetFileName(Write("Value > 1, a\nValue >, b\nValue > 2, c\n")), SyntaxExcept);
  // Four items plus "Value > 1, a". The bad second line leaves no item behind, and the third is
  // not reached.
  EXPECT_EQ(table->GetCount(), 5);
}

TEST_F(InterpretTableTest, SimpleTableLooksTheValueUpIgnoringCase) {
  Owned<TSimpleInterpretTable> table = MakeOwned<TSimpleInterpretTable>();
  table->PropertyName = "Value";
  table->ElseValue = "jiná";
  for (const char* line : {"SM, Smrk ztepilý", " bk ,Buk lesní ", "ŽL, Žluťák", ", prázdná", "bez čárky"})
    table->SetPropertyText("NextItem", line);
  // Five lines give four items: unlike the conditional table, this one drops a line without a
  // comma.
  EXPECT_EQ(table->GetCount(), 4);
  struct Row {
    TElement* input;
    const char* answer;
  } rows[] = {
      {Code("p1", "sm"), "Smrk ztepilý"},
      {Code("p2", "BK"), "Buk lesní"},
      {Code("p3", "žl"), "Žluťák"},
      {Code("p4", "DB"), "jiná"},
      {Code("p5", ""), "prázdná"},
      {nullptr, "prázdná"},
  };
  // Keys are trimmed and compared without regard to case, also for letters such as Ž. The line ",
  // prázdná" has the empty key, so it answers an empty value and also a missing input.
  for (const Row& row : rows) EXPECT_EQ(Answer(table.get(), row.input), row.answer) << row.answer;
  // An input without the property looks the empty text up.
  table->PropertyName = "Druh";
  EXPECT_EQ(Answer(table.get(), Code("p6", "sm")), "prázdná");
  // Index 3 is ", prázdná", the last line that was added. With the empty key gone, an empty lookup
  // falls through to ElseValue.
  table->FreeElement(table->GetElement(3));
  EXPECT_EQ(Answer(table.get(), Code("p7", "sm")), "jiná");
  // Without a property name nothing changes.
  table->PropertyName.clear();
  EXPECT_EQ(Answer(table.get(), Code("p8", "sm")), "<nic>");
}

TEST_F(InterpretTableTest, TablesKeepTheirItemsInObjectFiles) {
  Owned<TInterpretTable> table = MakeOwned<TInterpretTable>();
  table->ElseValue = "nic";
  table->SetNextItem("NAME = 'a, b', první");
  Owned<TElement> copy = TakeOwnership(testing::RoundTrip(table.get()));
  auto* loaded = copy ? copy->As<TInterpretTable>() : nullptr;
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->GetCount(), 1);
  EXPECT_EQ(loaded->ElseValue, "nic");
  // The answer shows that the loaded item has a working condition, with the comma inside its
  // string intact.
  EXPECT_EQ(Answer(loaded, Stand("a, b", 0)), "první");
}

TEST_F(InterpretTableTest, ScriptsUseTheTables) {
  auto* world = new TWorld();
  Owned<TCommandLine> cl = MakeOwned<TCommandLine>();
  cl->ByDDE = true;
  world->GetObjectModel()->SetNextElement(TStringElement::CreateNamed("Porost", "modřín"));
  // Value of Porost is "modřín", which starts with 'mod', so this line answers 5. The item added
  // later by NextItem asks for 'buk', and ElseValue 7 would show that nothing matched.
  const std::string file = Write("Value STARTSTEXT 'mod', 5\n");
  std::vector<std::string> answers;
  for (const std::string& line : {
           std::string("t : TInterpretTable"),
           std::string("t = WORLD.ObjectModel.TCreateElement('TInterpretTable', 'Barvy')"),
           "t.FileName = '" + file + "'",
           std::string("t.NextItem = \"Value = 'buk', 3\""),
           std::string("t.ElseValue = 7"),
           std::string("t.Input = WORLD.ObjectModel.Porost"),
           std::string("t.DOIT()"),
           std::string("t.Result"),
       }) {
    cl->Line = line;
    cl->DoIt();
    // Overwritten after each line, so the check below sees the results of the last one, t.Result.
    // The variable t lives on in the command line from one DoIt to the next.
    answers = cl->Results();
  }
  EXPECT_EQ(answers, (std::vector<std::string>{"5"}));
  // The table that t names was created through the world's object model, so the command line goes
  // first and the world after it.
  cl.reset();
  world->Free();
}

}  // namespace
}  // namespace sulka
