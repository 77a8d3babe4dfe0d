// The felling and hatching area dialog through the dialog driver: what it
// offers, what OK files (typed texts -> attributes), what the other buttons
// leave alone, the hatch pictures, and runs that show nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/base/exceptions.h"
#include "core/commands/commandline.h"
#include "core/elements/propertytext.h"
#include "forestui/dialogcommon.h"
#include "map_support.h"
#include "tez_fixture.h"

namespace sulka::testing {
namespace {

// One run of the dialog. The input is a felling area (existing) or a bare area, "texts" are typed
// before OK, and "filed" is the output as class/Nalehavost/Zpusob/Znacka/Barva/FixedArea.
struct TezCase {
  const char* name;
  bool existing;
  bool srfOnly;
  // Control name and text, typed in this order.
  std::vector<std::pair<const char*, const char*>> texts;
  const char* offered;  // ed_Area when the form shows ("" when hidden)
  const char* filed;    // DescribeArea of the output
};

class TezFilingTest : public TezDialogTest, public ::testing::WithParamInterface<TezCase> {};

// An existing feature must come back as the output itself. For a bare area the output is a new
// feature that takes the input as its geometry.
TEST_P(TezFilingTest, FilesWhatWasTyped) {
  const TezCase& c = GetParam();
  auto* dialog = NewDialog<TTezPDialog>();
  dialog->SRFOnly = c.srfOnly;
  TTEZPlocha* old = c.existing ? Felling(2, 5, 1004, 1.5) : nullptr;
  TElement* input = old ? static_cast<TElement*>(old) : NewArea(0, 0, 100, 123.456);
  // Neither a number nor empty, so a step that never ran cannot pass for a hidden box.
  std::string offered = "?";
  DialogAnswer answer;
  // Queued ahead of the typing, so it reads what the dialog offers and not what the case types.
  answer.Do([&](IForm& form) {
    IControl* area = form.FindControl("ed_Area");
    offered = area->Visible() ? Dots(area->Caption()) : "";
  });
  for (const auto& [control, text] : c.texts) answer.SetText(control, text);
  RunTez(dialog, input, answer.Click("b_OK"));
  EXPECT_EQ(offered, c.offered);
  ASSERT_EQ(dialog->Result, kResultOK);
  TElement* out = dialog->GetOutput();
  if (old) EXPECT_EQ(out, old);
  else EXPECT_EQ(out->As<TGeometryElement>()->GetGeometry(), input);
  EXPECT_EQ(DescribeArea(out), c.filed);
}

// The colour becomes 15 in every case, even for an existing area that had 3. Texts that do not
// apply are dropped: "NewHatching" types 9 for Nalehavost and still files empty places there, and
// "ExistingHatchingOnly" types an area of 9 but keeps 2, 5 and 1.5. In "Existing" only Nalehavost
// and the symbol are typed, so Zpusob 5 and the area 1.5 stay.
INSTANTIATE_TEST_SUITE_P(
    Cases, TezFilingTest,
    ::testing::Values(
        // 12 345.6 m² offered in hectares to four decimals.
        TezCase{"NewFelling", false, false, {{"ed_Zpusob", "3"}, {"ed_Nalehavost", "1"}, {"ed_Srafa", "1002"}},
                "1.2346", "TTEZPlocha/1/3/1002/15/1.2346"},
        TezCase{"NewFellingTypedArea", false, false, {{"ed_Area", " 0.75 "}, {"ed_Srafa", "1003"}}, "1.2346",
                "TTEZPlocha/0/0/1003/15/0.75"},
        // Hatching only: a hatching area with colour and symbol alone.
        TezCase{"NewHatching", false, true, {{"ed_Srafa", "1005"}, {"ed_Nalehavost", "9"}}, "",
                "TSRFPlocha///1005/15/0"},
        TezCase{"Existing", true, false, {{"ed_Nalehavost", "4"}, {"ed_Srafa", "1007"}}, "1.5",
                "TTEZPlocha/4/5/1007/15/1.5"},
        TezCase{"ExistingHatchingOnly", true, true, {{"ed_Srafa", "1008"}, {"ed_Area", "9"}}, "",
                "TTEZPlocha/2/5/1008/15/1.5"}),
    [](const auto& info) { return info.param.name; });

TEST_F(TezDialogTest, NewHatchingAreaGetsOnlyColourAndSymbol) {
  auto* dialog = NewDialog<TTezPDialog>();
  dialog->SRFOnly = true;
  TAreaElement* area = NewArea(0, 0, 10, 10);
  RunTez(dialog, area, DialogAnswer().SetText("ed_Srafa", "1005").Click("b_OK"));
  auto* out = dialog->GetOutput() ? dialog->GetOutput()->As<TSRFPlocha>() : nullptr;
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->Barva, 15);
  EXPECT_EQ(out->Znacka, 1005);
  // With hatching only, the measured area is not written into the geometry either.
  EXPECT_EQ(area->GetFixedArea(), 0);
}

TEST_F(TezDialogTest, ShowsTheStandGroupAndTheMeasuredArea) {
  auto* dialog = NewDialog<TTezPDialog>();
  std::string heading, measured;
  // Both start as true, so the checks below also fail if the step never ran.
  bool deleteEnabled = true, linesEnabled = true;
  RunTez(dialog, NewArea(0, 0, 100, 123.456), DialogAnswer().Do([&](IForm& form) {
    heading = form.FindControl("l_Skupina")->Caption();
    measured = Dots(form.FindControl("l_Area")->Caption());
    deleteEnabled = form.FindControl("b_Delete")->Enabled();
    linesEnabled = form.FindControl("cb_ReturnLines")->Enabled();
  }).Click("b_Storno"));
  EXPECT_EQ(heading, "***");
  // The label shows square metres, while ed_Area offers the same area in hectares, 1.2346.
  EXPECT_EQ(measured, "12345.6");
  EXPECT_FALSE(deleteEnabled);
  EXPECT_FALSE(linesEnabled);
}

// Three readings of one box: the stored 1.5; after the button the measured 12345.6 m² as 1.2346;
// and with CarryAreaFromFrame set, the frame's own 2.25. The run ends with Storno, so the feature
// keeps 1.5.
TEST_F(TezDialogTest, CarryAreaRefillsFromTheFrameOrTheMeasuredArea) {
  auto* dialog = NewDialog<TTezPDialog>();
  TAreaElement* frame = NewArea(0, 0, 1, 1);
  frame->SetFixedArea(2.25);
  dialog->SetFrame(frame);
  TTEZPlocha* old = Felling(1, 1, 1002, 1.5);
  std::vector<std::string> seen;
  RunTez(dialog, old, DialogAnswer().Do([&](IForm& form) {
    IControl* area = form.FindControl("ed_Area");
    seen.push_back(Dots(area->Caption()));
    form.FindControl("b_SetArea")->Click();
    seen.push_back(Dots(area->Caption()));
    // The flag has to be set before the property, because setting CarryArea refills the box at
    // once, while the form is still open.
    dialog->CarryAreaFromFrame = true;
    dialog->SetPropertyText("CarryArea", "TRUE");
    seen.push_back(Dots(area->Caption()));
  }).Click("b_Storno"));
  EXPECT_EQ(seen, (std::vector<std::string>{"1.5", "1.2346", "2.25"}));
  EXPECT_EQ(old->GetGeometry()->As<TAreaElement>()->GetFixedArea(), 1.5);
}

// Storno, "Zrušit plochu" and "Hranici do SLU": the feature stays as it
// was; only the two check boxes are read back.
TEST_F(TezDialogTest, OtherButtonsLeaveTheFeatureAsItWas) {
  struct Row {
    const char* button;
    int32_t result;
  };
  for (const Row& row : {Row{"b_Storno", kResultStorno}, Row{"b_Delete", 3}, Row{"b_SLU", 4}}) {
    SCOPED_TRACE(row.button);
    auto* dialog = NewDialog<TTezPDialog>();
    // Without this the b_SLU button is hidden, and the third row needs it.
    dialog->BordToSluAllow = true;
    TTEZPlocha* old = Felling(2, 5, 1004, 1.5);
    const std::string before = DescribeArea(old);
    // Each typed value differs from the stored one, so anything written would change "before",
    // which is TTEZPlocha/2/5/1004/3/1.5.
    RunTez(dialog, old, DialogAnswer()
                            .SetText("ed_Nalehavost", "4")
                            .SetText("ed_Srafa", "1009")
                            .SetText("ed_Area", "7")
                            .SetChecked("cb_ReturnLines", true)
                            .SetChecked("cb_SRFPictures", true)
                            .Click(row.button));
    EXPECT_EQ(dialog->Result, row.result);
    EXPECT_EQ(DescribeArea(old), before);
    EXPECT_TRUE(dialog->ReturnLines);
    EXPECT_TRUE(dialog->SRFPictures);
  }
}

TEST_F(TezDialogTest, SluButtonOnlyWhenAllowed) {
  for (bool allowed : {false, true}) {
    auto* dialog = NewDialog<TTezPDialog>();
    dialog->BordToSluAllow = allowed;
    // Starts as the opposite of what is expected, so the check holds only if the button was really
    // looked at.
    bool visible = !allowed;
    RunTez(dialog, Felling(0, 0, 0, 0), DialogAnswer().Do([&](IForm& form) {
      visible = form.FindControl("b_SLU")->Visible();
    }).Click("b_Storno"));
    EXPECT_EQ(visible, allowed);
  }
}

// A refused filing writes nothing and ends as Storno.
TEST_F(TezDialogTest, RefusesWhatIsNoNumber) {
  // Each row spoils a single box and leaves the others as the dialog filled them, so every box is
  // shown to refuse by itself.
  for (auto [control, text] : {std::pair{"ed_Nalehavost", "x"}, std::pair{"ed_Srafa", "12a"},
                               std::pair{"ed_Area", "1,2,3"}}) {
    SCOPED_TRACE(control);
    auto* dialog = NewDialog<TTezPDialog>();
    TTEZPlocha* old = Felling(2, 5, 1004, 1.5);
    const std::string before = DescribeArea(old);
    // The exception comes out of DoIt to the caller; the result and the feature are checked after
    // it has passed.
    EXPECT_THROW(RunTez(dialog, old, DialogAnswer().SetText(control, text).Click("b_OK")), EConvertError);
    EXPECT_EQ(dialog->Result, kResultStorno);
    EXPECT_EQ(DescribeArea(old), before);
  }
}

// A run that shows nothing never keeps an older result: a 3 left behind
// would make the editor delete the area.
TEST_F(TezDialogTest, RunsThatShowNothingEndAsStorno) {
  // A real run first shows that the dialog does give 3 when its delete button is pressed.
  auto* dialog = NewDialog<TTezPDialog>();
  RunTez(dialog, Felling(0, 0, 0, 0), DialogAnswer().Click("b_Delete"));
  ASSERT_EQ(dialog->Result, 3);
  auto* text = Loose(new TElement());
  for (TElement* input : {static_cast<TElement*>(nullptr), text}) {
    // Put back before each input, because the run before has already reset it to Storno.
    dialog->Result = 3;
    // Run by hand and not through RunTez, which would queue an answer that no form takes and leave
    // it for a later run.
    dialog->SetInput(input);
    dialog->SetOutput(nullptr);
    dialog->DoIt();
    EXPECT_EQ(dialog->Result, kResultStorno);
    EXPECT_EQ(dialog->GetOutput(), nullptr);
  }
}

// --- the hatch pictures ---

// The colours of a picture's pixels.
std::set<uint32_t> Colours(const TBitmap& b) {
  // Reads three bytes for each pixel, so the bitmap must have 24 bits to a pixel. The first byte
  // goes into the lowest place: bytes 1, 2, 3 give 0x030201. Only Width() pixels of a row are
  // read, so padding at its end does not count as a colour.
  std::set<uint32_t> out;
  for (int32_t y = 0; y < b.Height(); ++y) {
    const uint8_t* row = b.ScanLine(y);
    for (int32_t x = 0; x < b.Width(); ++x)
      out.insert(row[3 * x] | (row[3 * x + 1] << 8) | (static_cast<uint32_t>(row[3 * x + 2]) << 16));
  }
  return out;
}

TEST_F(TezDialogTest, PicturesOfEverySymbolOfTheFile) {
  auto* tool = Loose(new TPrepareARESymbols());
  // No FileName is set, so the symbols come from the service folder that the fixture points at the
  // program's own data.
  tool->DoIt();
  EXPECT_EQ(tool->Error, 0);
  EXPECT_FALSE(tool->GetInProgress());
  const std::vector<std::string> want{"1", "1001", "1002", "1003", "1004", "1005", "1006", "1007", "1008", "1009"};
  // Items and pictures run side by side: the picture at an index belongs to the code at the same
  // index. The sizes must match before the loop uses one index for both.
  ASSERT_EQ(tool->Items(), want);
  ASSERT_EQ(tool->Pictures().size(), want.size());
  // The picture of symbol "1" has a single colour, 0, at every pixel, so it is left out of the
  // loop below.
  EXPECT_EQ(Colours(*tool->Pictures()[0]), std::set<uint32_t>{0});
  for (size_t i = 1; i < want.size(); ++i) {
    SCOPED_TRACE(want[i]);
    const TBitmap& p = *tool->Pictures()[i];
    EXPECT_EQ(p.Width(), 30);
    EXPECT_EQ(p.Height(), 20);
    // Something drawn on the page; a hatch has lines over its ground.
    const std::set<uint32_t> colours = Colours(p);
    // Fails only for a picture that is 0xF0F0F0 all over; a single other colour is enough here.
    EXPECT_TRUE(colours.size() > 1 || !colours.contains(0xF0F0F0));
    // Symbol 1001 may be one flat colour; each of the others needs at least two.
    if (want[i] != "1001") {
      EXPECT_GE(colours.size(), 2u);
    }
  }
}

// A file that is not there sets Error 1. A file with nothing but a comment line is no error, yet
// it gives no pictures either. InProgress must be off again in both cases.
TEST_F(TezDialogTest, MissingOrEmptySymbolFileGivesNoPictures) {
  const std::string empty = (std::filesystem::temp_directory_path() / "sulka_tez_empty_srafy.txt").string();
  { std::ofstream(empty) << "; nic\n"; }
  for (auto [file, error] : {std::pair{std::string("/nonexistent/Srafy.txt"), 1}, std::pair{empty, 0}}) {
    SCOPED_TRACE(file);
    auto* tool = Loose(new TPrepareARESymbols());
    tool->FileName = file;
    tool->DoIt();
    EXPECT_EQ(tool->Error, error);
    EXPECT_TRUE(tool->Items().empty());
    EXPECT_TRUE(tool->Pictures().empty());
    EXPECT_FALSE(tool->GetInProgress());
  }
  std::filesystem::remove(empty);
}

// The list runs 1, 1001, 1002, 1003 and so on, so 1003 stands at index 3. Code 777 is not in it
// and gives index -1, but the combo still shows its text, and OK files it unchanged instead of
// losing it.
TEST_F(TezDialogTest, SymbolChosenFromPictures) {
  struct Row {
    int32_t stored;
    const char* shown;  // the combo's text
    int32_t index;
  };
  for (const Row& row : {Row{1003, "1003", 3}, Row{777, "777", -1}}) {
    SCOPED_TRACE(row.stored);
    auto* dialog = NewDialog<TTezPDialog>();
    dialog->SRFPictures = true;
    TTEZPlocha* old = Felling(1, 1, row.stored, 1);
    std::string shown;
    // Not -1, which is a proper answer for a code outside the list.
    int32_t index = -2;
    bool typedVisible = true;
    RunTez(dialog, old, DialogAnswer().Do([&](IForm& form) {
      IControl* combo = form.FindControl("ComboSRF");
      shown = combo->Caption();
      index = combo->ItemIndex();
      typedVisible = form.FindControl("ed_Srafa")->Visible();
    }).Click("b_OK"));
    EXPECT_EQ(shown, row.shown);
    EXPECT_EQ(index, row.index);
    EXPECT_FALSE(typedVisible);
    EXPECT_EQ(old->Znacka, row.stored);
    ASSERT_NE(dialog->Symbols(), nullptr);
    EXPECT_EQ(dialog->Symbols()->GetCount(), 10);
  }
  // Picking another picture files its code.
  auto* dialog = NewDialog<TTezPDialog>();
  dialog->SRFPictures = true;
  TTEZPlocha* old = Felling(1, 1, 1003, 1);
  // Index 5 counts from 0 with "1" as the first entry, which makes it 1005.
  RunTez(dialog, old, DialogAnswer().SetItemIndex("ComboSRF", 5).Click("b_OK"));
  EXPECT_EQ(old->Znacka, 1005);
  EXPECT_TRUE(dialog->SRFPictures);
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

// A command script makes both dialogs by their class names, sets them by
// property names and runs them on a drawn area and a placed point.
TEST_F(TezDialogTest, ScriptsRunTheDialogsByName) {
  // The script reaches both inputs by path, so the area and the point need the names PLOCHA and
  // BOD under "DATA". The dialogs it creates land there too, because "DATA" is its active element,
  // and are looked up there afterwards.
  TEntity* data = DataElement()->AsEntity();
  TAreaElement* area = Square(0, 0, 100, 123.456);
  area->SetName("PLOCHA");
  data->SetNextElement(area);
  auto* point = new TPointElement();
  point->SetName("BOD");
  data->SetNextElement(point);
  const std::string script = (std::filesystem::temp_directory_path() / "sulka_tez_script.zof").string();
  {
    // The stream closes at the end of the block, so the script is complete on disk before it is
    // run.
    std::ofstream out(script);
    out << "tez : TTezPDialog\n"
           "bod : TSimplePointDialog\n"
           "ACTIVEELEMENT = WORLD.ObjectModel.DATA\n"
           "CREATEELEMENT(TTezPDialog, Tez)\n"
           "tez = FINDELEMENTBYNAME(Tez)\n"
           "tez.SRFOnly = 'TRUE'\n"
           "tez.BordToSluAllow = 'TRUE'\n"
           "tez.FrameAreaPropertyName = 'VYMERA'\n"
           "tez.Input = WORLD.ObjectModel.DATA.PLOCHA\n"
           "tez.DOIT()\n"
           "CREATEELEMENT(TSimplePointDialog, DialogBodu)\n"
           "bod = FINDELEMENTBYNAME(DialogBodu)\n"
           "bod.ElementClassName = 'TTEZBod'\n"
           "bod.ColorList = '12,14,10'\n"
           "bod.Druh = '7'\n"
           "bod.Symbol = '21'\n"
           "bod.MinValue = '1'\n"
           "bod.Input = WORLD.ObjectModel.DATA.BOD\n"
           "bod.DOIT()\n";
  }
  // The answers are used in the order of the script's DOIT calls: the first goes to the area
  // dialog, the second to the point dialog.
  DialogDriver::Instance().Queue(DialogAnswer().SetText("ed_Srafa", "1006").SetChecked("cb_ReturnLines", true).Click("b_OK"));
  DialogDriver::Instance().Queue(DialogAnswer().SetText("ed_Value", "0").Click("b_OK"));
  EXPECT_TRUE(RunScriptFile(services, script));
  std::filesystem::remove(script);

  TElement* tez = data->FindElementByName("Tez");
  TElement* bod = data->FindElementByName("DialogBodu");
  ASSERT_NE(tez, nullptr);
  ASSERT_NE(bod, nullptr);
  EXPECT_EQ(tez->GetPropertyText("Result"), "1");
  EXPECT_EQ(tez->GetPropertyText("FrameAreaPropertyName"), "VYMERA");
  // The answer ticks cb_ReturnLines, but the box is disabled for a bare area, so the property
  // stays False.
  EXPECT_EQ(tez->GetPropertyText("ReturnLines"), "False");
  TElement* srf = GetObjectPropByName(tez, "Output");
  ASSERT_NE(srf, nullptr);
  // The script ran the dialog without RunTez, so its output has to be put on the loose list here.
  loose.push_back(HandleOf(srf));
  EXPECT_EQ(DescribeArea(srf), "TSRFPlocha///1006/15/0");
  // The value stops at the lower bound; its colour is the list's second.
  TElement* felling = GetObjectPropByName(bod, "Output");
  ASSERT_NE(felling, nullptr);
  loose.push_back(HandleOf(felling));
  EXPECT_TRUE(felling->Is<TTEZBod>());
  // The 0 typed is raised to the MinValue of 1 set by the script, and 1 goes with colour 14 of
  // "12,14,10".
  EXPECT_EQ(bod->GetPropertyText("Value_"), "1");
  EXPECT_EQ(bod->GetPropertyText("Color"), "14");
  EXPECT_EQ(felling->GetPropertyText("Barva"), "14");
}

}  // namespace
}  // namespace sulka::testing
