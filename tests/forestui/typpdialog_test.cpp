// The forest-type area dialog: what it shows, its two form rules, and what
// OK files (tables of typed texts -> attributes); refused filings change
// nothing.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "area_fixture.h"
#include "core/base/exceptions.h"
#include "core/base/strutil.h"
#include "forestmodel/features.h"

namespace sulka::testing {
namespace {

using Texts = std::vector<std::pair<const char*, const char*>>;

// "LT/SLT/LES_OBL/LO_CAST/Udrzba/Zmena/TVL/Barva/Znacka".
std::string Describe(TElement* e) {
  // A slash goes in only once out holds text, so an empty LT gets none, while later empty values
  // keep theirs: "4/4/0//0//  -/9/1" has an empty LO_CAST and an empty Zmena.
  std::string out;
  for (const char* n : {"LT", "SLT", "LES_OBL", "LO_CAST", "Udrzba", "Zmena", "TVL", "Barva", "Znacka"})
    out += (out.empty() ? "" : "/") + e->GetPropertyText(n);
  return out;
}

// Gives each test its own dialog and a feature with known values. Barva 5 and Znacka 7 differ on
// purpose from the 9 and 1 that a filing writes, so Describe tells a filed feature from an
// untouched one.
class TypPTest : public AreaDialogTest {
 public:
  void SetUp() override {
    AreaDialogTest::SetUp();
    dialog = NewDialog<TTypPDialog>();
    dialog->NewObjectText = "Nová plocha typu";
    dialog->OldObjectText = "Plocha typu";
    // Appended as it is to either caption text, so it brings its own leading space: "Plocha typu –
    // LT".
    dialog->Comment = " – LT";
    old = Loose(new Tgis_LT());
    old->SetGeometry(Square(0, 0, 50, 40));
    old->LT = "3B1";
    old->SLT = "3B";
    old->SetVymera(0.2);
    old->LES_OBL = 40;
    old->LO_CAST = "a";
    old->Udrzba = 2;
    old->Zmena = "stará";
    old->TVL = "x";
    old->Barva = 5;
    old->Znacka = 7;
  }
  // The cast is unchecked and relies on the area that SetUp gave the feature.
  TAreaElement* OldArea() { return static_cast<TAreaElement*>(old->GetGeometry()); }

  TTypPDialog* dialog = nullptr;
  Tgis_LT* old = nullptr;
};

// One filing. The texts are typed in their order before OK, and a control not listed keeps what
// the form put there.
struct TypCase {
  // Becomes the last part of the test name, so gtest takes only letters, digits and underscores,
  // and no two rows may share one.
  const char* name;
  bool existing;
  Texts texts;
  const char* attributes;  // Describe of the output
  // Compared apart from the attributes, as a number; the rows type it both with a comma ("0,25")
  // and with a point ("1.5").
  double vymera;
};

// WithParamInterface adds the table parameter to a fixture that already is a gtest Test, so SetUp
// and its members are reused.
class TypPFilingTest : public TypPTest, public ::testing::WithParamInterface<TypCase> {};

TEST_P(TypPFilingTest, FilesWhatWasTyped) {
  const TypCase& c = GetParam();
  // The new area measures 10 by 10, yet a row that types no ed_Vymera expects 0: the measured size
  // is not filed by itself.
  TAreaElement* area = c.existing ? OldArea() : NewArea(0, 0, 10, 10);
  DialogAnswer answer;
  for (const auto& [control, text] : c.texts) answer.SetText(control, text);
  Run(dialog, area, c.existing ? old : nullptr, answer.Click("b_OK"));
  ASSERT_EQ(dialog->Result, kResultOK);
  // The output may be null, so it is tested before As; the ASSERT below then stops the row before
  // out is dereferenced.
  auto* out = dialog->GetOutput() ? dialog->GetOutput()->As<Tgis_LT>() : nullptr;
  ASSERT_NE(out, nullptr);
  if (c.existing) {
    // An existing feature is changed in place, not replaced by a new one.
    EXPECT_EQ(out, old);
  }
  EXPECT_EQ(out->GetGeometry(), area);
  EXPECT_EQ(Describe(out), c.attributes);
  EXPECT_DOUBLE_EQ(out->GetVymera(), c.vymera);
}

// SLT is LT without its last character ("2A3" gives "2A"), except that a single character stays
// whole ("4" gives "4"). Barva and Znacka end as 9 and 1 in each row, even for the feature that
// came with 5 and 7.
INSTANTIATE_TEST_SUITE_P(
    Table, TypPFilingTest,
    ::testing::Values(
        TypCase{"NewAreaBecomesAForestType", false,
                Texts{{"ed_Vymera", "0,25"}, {"ed_LT", "2A3"}, {"ed_LO", "40"}, {"ed_LOcast", "b"},
                      {"ed_Udrzba", "3"}, {"ed_Zmena", "nová"}},
                "2A3/2A/40/b/3/nová/  -/9/1", 0.25},
        TypCase{"OneCharacterTypeGivesAOneCharacterGroup", false, Texts{{"ed_LT", "4"}}, "4/4/0//0//  -/9/1", 0},
        TypCase{"ExistingKeepsItsValuesButNotItsColour", true, Texts{}, "3B1/3B/40/a/2/stará/x/9/1", 0.2},
        TypCase{"ExistingTakesTheTypedValues", true, Texts{{"ed_LT", "5C2"}, {"ed_TVL", "T1"}, {"ed_Vymera", "1.5"}},
                "5C2/5C/40/a/2/stará/T1/9/1", 1.5},
        TypCase{"BlanksAroundNumbersAreDropped", true, Texts{{"ed_LO", " 41 "}, {"ed_Udrzba", ""}},
                "3B1/3B/41/a/0/stará/x/9/1", 0.2}),
    [](const auto& info) { return std::string(info.param.name); });

// Every input is checked before anything is written: the feature keeps all
// it had, a new area gets no feature, and the message names the field.
TEST_F(TypPTest, RefusedFilingChangesNothing) {
  struct Row {
    const char* control;
    const char* text;
    const char* field;
  };
  for (bool existing : {true, false}) {
    // "1.5" is refused for ed_Udrzba, which wants a whole number, though ed_Vymera takes the same
    // text in the table above.
    for (const Row& row : {Row{"ed_Vymera", "abc", "\"Výměra\""}, Row{"ed_LO", "4x", "\"PLO\""},
                           Row{"ed_Udrzba", "1.5", "\"Údržba\""}}) {
      SCOPED_TRACE(std::string(row.control) + (existing ? " existing" : " new"));
      const std::string before = Describe(old);
      TAreaElement* area = existing ? OldArea() : NewArea(0, 0, 10, 10);
      // Stays empty when nothing is thrown, and the search for the field name then fails the row.
      std::string message;
      try {
        // "9Z9" is a fit type, so writing it before the bad field is checked would show up in
        // Describe.
        Run(dialog, area, existing ? old : nullptr,
            DialogAnswer().SetText("ed_LT", "9Z9").SetText(row.control, row.text).Click("b_OK"));
      } catch (const EConvertError& e) {
        message = e.what();
      }
      EXPECT_NE(message.find(row.field), std::string::npos) << message;
      // OK was clicked, but the filing ended in an exception, so the result must not read as OK.
      EXPECT_EQ(dialog->Result, kResultStorno);
      EXPECT_EQ(Describe(old), before);
      EXPECT_DOUBLE_EQ(old->GetVymera(), 0.2);
      EXPECT_EQ(dialog->GetOutput(), existing ? static_cast<TElement*>(old) : nullptr);
      // The one owner is the old feature; a count above 0 for the new area would mean that a
      // feature was made before the refusal.
      EXPECT_EQ(area->GetOwnersCount(), existing ? 1 : 0);
      // Leave the edits fit for the next row.
      Run(dialog, area, nullptr, DialogAnswer().SetText(row.control, "").Click("b_Storno"));
    }
  }
}

TEST_F(TypPTest, ShowsTheAreaAndTheFeature) {
  struct Row {
    bool existing;
    const char* caption;
    bool deleteEnabled;
    const char* lt;
    const char* tvl;
  };
  const std::string sep(1, DecimalSeparator());
  // Typed texts of a new area stay for the next one; only TVL is reset.
  Run(dialog, NewArea(0, 0, 1, 1), nullptr, DialogAnswer().SetText("ed_LT", "1A").SetText("ed_TVL", "q").Result(2));
  // The order of the rows matters: the first loads "3B1" into ed_LT over the "1A" typed before,
  // and the second, a new area, still shows it.
  for (const Row& row : {Row{true, "Plocha typu – LT", true, "3B1", "x"},
                         Row{false, "Nová plocha typu – LT", false, "3B1", "  -"}}) {
    SCOPED_TRACE(row.caption);
    std::string caption, lt, slt, tvl, zmena, area;
    // Starts as the opposite of what is expected, so the row fails if the form is not shown and
    // the lambda does not run.
    bool del = !row.deleteEnabled;
    Run(dialog, row.existing ? OldArea() : NewArea(0, 0, 10.5, 3), row.existing ? old : nullptr,
        DialogAnswer().Do([&](IForm& f) {
          caption = f.Caption();
          del = f.FindControl("b_Delete")->Enabled();
          lt = f.FindControl("ed_LT")->Caption();
          slt = f.FindControl("ed_SLT")->Caption();
          tvl = f.FindControl("ed_TVL")->Caption();
          zmena = f.FindControl("l_Zmena")->Caption();
          area = f.FindControl("l_Area")->Caption();
        }).Click("b_Storno"));
    EXPECT_EQ(caption, row.caption);
    EXPECT_EQ(del, row.deleteEnabled);
    EXPECT_EQ(lt, row.lt);
    EXPECT_EQ(slt, "3B");
    EXPECT_EQ(tvl, row.tvl);
    // "stará" has five characters but six bytes in UTF-8; the new area still shows the note of the
    // row before.
    EXPECT_EQ(zmena, "Změna [5]");
    // 50 x 40 gives 2000 and 10.5 x 3 gives 31.5, written with the decimal separator in use.
    EXPECT_EQ(area, row.existing ? "2000" : "31" + sep + "5");
  }
  EXPECT_EQ(Describe(old), "3B1/3B/40/a/2/stará/x/5/7");
}

// The group shown and stored always follows the type, also when the type
// text did not change between runs; the note is one line whose label
// counts characters, not bytes.
TEST_F(TypPTest, FormRules) {
  struct Row {
    const char* control;
    const char* typed;
    const char* watched;
    const char* shown;
  };
  // "ŘÍ5" loses one character, not one byte, and leaves "ŘÍ". Line breaks vanish without a space
  // in their place, so "a\nbc\r\nd" becomes "abcd", length 4.
  for (const Row& row : {Row{"ed_LT", "2A3", "ed_SLT", "2A"}, Row{"ed_LT", "7", "ed_SLT", "7"},
                         Row{"ed_LT", "", "ed_SLT", ""}, Row{"ed_LT", "ŘÍ5", "ed_SLT", "ŘÍ"},
                         Row{"ed_Zmena", "a\nbc\r\nd", "ed_Zmena", "abcd"},
                         Row{"ed_Zmena", "a\nbc\r\nd", "l_Zmena", "Změna [4]"},
                         Row{"ed_Zmena", "řé\nž", "l_Zmena", "Změna [3]"}}) {
    SCOPED_TRACE(std::string(row.control) + " " + row.typed);
    std::string shown;
    // The text is set and the watched control read while the form is still open, so the rule has
    // to act on the change itself, not on closing.
    Run(dialog, NewArea(0, 0, 1, 1), nullptr, DialogAnswer().Do([&](IForm& f) {
      f.FindControl(row.control)->SetCaption(row.typed);
      shown = f.FindControl(row.watched)->Caption();
    }).Result(2));
    EXPECT_EQ(shown, row.shown);
  }
  // The feature's own group is replaced by the one of its type.
  old->SLT = "ZZ";
  std::string slt;
  Run(dialog, OldArea(), old, DialogAnswer().Do([&](IForm& f) { slt = f.FindControl("ed_SLT")->Caption(); }).Result(2));
  EXPECT_EQ(slt, "3B");
}

TEST_F(TypPTest, WithoutShowingWritesBackWhatItFilledIn) {
  old->SLT = "ZZ";
  dialog->DontShowForm = true;
  Run(dialog, OldArea(), old, DialogAnswer());
  EXPECT_EQ(dialog->Result, kResultOK);
  // No recorded run means that no form was opened, although the result is OK.
  EXPECT_TRUE(DialogDriver::Instance().Runs().empty());
  // The filing is the same as after OK: "ZZ" gives way to the group of "3B1", and the colour and
  // symbol become 9 and 1.
  EXPECT_EQ(Describe(old), "3B1/3B/40/a/2/stará/x/9/1");
}

}  // namespace
}  // namespace sulka::testing
