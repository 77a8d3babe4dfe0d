// The sheet-grid overlay tool and its window on the headless widgets: the
// panel rules, every control writing its property, the sheet under the
// mouse on each page, the finds fitting the map window, the overlays drawn
// after a finished drawing only, and a grid file that is missing or
// unreadable disabling only its own page.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>
#include <optional>

#include "core/base/paths.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "core/files/objectfile.h"
#include "geometry/cadastralsheets.h"
#include "geometry/mapsheets.h"
#include "geometry/projection.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/rectentity.h"
#include "render/drawing/bitmapdevice.h"
#include "render/drawing/device.h"
#include "render/drawing/interpretscript.h"
#include "shell/graphicform.h"
#include "shell/mapspaces.h"
#include "shell_fixture.h"
#include "support/render/fakedrawing.h"
#include "ui/inputevents.h"
#include "ui/colourchooser.h"

namespace sulka::testing {
namespace {

namespace fs = std::filesystem;

// Writes down the lines drawn, in model coordinates, with the pen's colour.
class TLineRecorder : public TDevice {
  SULKA_CLASS(TLineRecorder, TDevice)
 public:
  TLineRecorder() = default;
  struct Line {
    double x1, y1, x2, y2;
    TColor color;
  };
  // Hands out the recorder's own pen, so a colour changed through the pointer counts for the next
  // line. LineTo copies the colour at the moment of drawing.
  TDevicePen* GetPen() override { return &pen_; }
  void SetPen(const TDevicePen& pen) override { pen_ = pen; }
  void MoveTo(double x, double y) override {
    x_ = x;
    y_ = y;
  }
  // Records from the current point and then moves it to the line's end, so lines drawn one after
  // another join up as on a real device.
  void LineTo(double x, double y) override {
    lines.push_back({x_, y_, x, y, pen_.Color});
    MoveTo(x, y);
  }
  std::vector<Line> lines;

 private:
  TDevicePen pen_;
  double x_ = 0, y_ = 0;
};
SULKA_DEFINE_CLASS(TLineRecorder, "T_Tests") {}

// The SMO sheet "ABCD": X from -775000 to -750000, Y from -1020000 to -1000000.
constexpr double kSheetMaxX = -750000, kSheetMaxY = -1000000;
// The synthetic Gusterberg grid: 2 columns and 2 rows of square sheets,
// the north-west corner of sheet VS-I-1 at (kGridX, kGridY).
constexpr double kGridX = -770000, kGridY = -1000000, kSheetSide = 7585.936;

// A grid of axis-parallel sheets, columns 1 and 2 of the north-east
// quadrant, rows 1 and 2, sorted and with its boxes; the caller owns it.
TMaps_SK* SyntheticGrid() {
  // Corners run clockwise from the north-west: X grows with the column and Y falls with the row.
  // Column 2, row 1 starts at X = -770000 + 7585.936 = -762414.064 and Y = -1000000, and its
  // southern edge lies at -1007585.936. Neighbours share their edges without a gap.
  auto* grid = new TMaps_SK();
  grid->Klad_Code = 1;
  for (int32_t column = 1; column <= 2; ++column)
    for (int32_t row = 1; row <= 2; ++row) {
      auto* s = new TMap_SK();
      s->Quadrant = 1;
      s->Column = column;
      s->Row = row;
      s->X1 = kGridX + (column - 1) * kSheetSide;
      s->Y1 = kGridY - (row - 1) * kSheetSide;
      s->X2 = s->X1 + kSheetSide;
      s->Y2 = s->Y1;
      s->X3 = s->X2;
      s->Y3 = s->Y1 - kSheetSide;
      s->X4 = s->X1;
      s->Y4 = s->Y3;
      grid->AddMap(s);
    }
  // Done once the four sheets are in, because the order and the boxes depend on the whole content.
  grid->Sort();
  grid->UpdateAll();
  return grid;
}

// Public: the table rows of the tests reach it through a reference.
class MapSpacesTest : public ShellTest {
 public:
  using ShellTest::Deliver;
  // Builds a private data folder with the SMO list and two grid files, then points the program at
  // it. The tool is made last, so its files exist whenever it reads them.
  void SetUp() override {
    ShellTest::SetUp();
    savedData_ = DataFolder();
    // The process number keeps test programs running side by side apart; a folder left by an
    // earlier run under the same number is removed first.
    dir_ = fs::temp_directory_path() / ("sulka-mapspaces-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "QAR" / "Klady");
    // One sheet under a heading line. Its 30 and 50 agree with the edges used below: 30 x 25000 =
    // 750000 and 50 x 20000 = 1000000, both taken as negative.
    std::ofstream(dir_ / "MAPLSMO.TXT", std::ios::binary) << "SL RA ZKRA NAZEV\r\n30 50 ABCD Horni Lhota\r\n";
    SetDataFolder(dir_.string());
    WriteGrid("Gusterberg.fnr");
    WriteGrid("Stepan.fnr");
    tool = new TMapSpacesFrame();
    world->SetNextElement(tool);
  }
  // The data folder setting outlives the fixture, so it is put back for the tests that follow. The
  // files go last, after the base has torn down what might use them.
  void TearDown() override {
    SetDataFolder(savedData_);
    ShellTest::TearDown();
    fs::remove_all(dir_);
  }
  // Replaces a grid file of that name with an intact one. The save holds the grid by pointer, so
  // the grid is declared first and is released after it.
  void WriteGrid(const std::string& name) {
    Owned<TMaps_SK> grid(SyntheticGrid());
    Owned<TSave> save(new TSave());
    save->FileName = (dir_ / "QAR" / "Klady" / name).string();
    save->SetInput(grid.get());
    save->DoIt();
  }
  // A device showing the model rectangle on a page of 400 x 200 pixels.
  template <class Device>
  Device* MakeDevice(double centreX, double centreY, double scale) {
    // The page has to be set before Recalculate, which works from it. With this page and
    // resolution one pixel covers scale / 10000 model units: scale 10000 shows 400 x 200 units,
    // scale 500000 shows 20000 x 10000.
    auto* device = new Device();
    device->GetPage()->PageRect = {0, 0, 400, 200};
    device->GetPage()->SetResolution(10000, 10000);
    device->GetProjection()->Recalculate({centreX, centreY}, device->GetPage(), scale);
    world->SetNextElement(device);
    return device;
  }
  // Needs the tool to be active, since the form is used right after the check. It is fetched anew
  // at each call because closing and reopening may change it.
  TMapSpaces_Form& Window() {
    TMapSpaces_Form* f = tool->SpacesForm();
    EXPECT_NE(f, nullptr);
    return *f;
  }
  IControl* Ctl(std::string_view name) { return Window().Ctl(name); }
  // The mouse over the model point, as the window posts it.
  void MoveTo(double x, double y) {
    const TPagePoint at = tool->GetDevice()->GetProjection()->ModelToPagePoint(x, y);
    // The pixel position is cut to whole numbers, so the point the tool sees can lie up to a pixel
    // away; at scale 10000 that is one model unit.
    auto* m = new TFenraMouseEvent(CodeOf(MessageCode::MouseMove), nullptr, world, nullptr);
    m->X = static_cast<int32_t>(at.X);
    m->Y = static_cast<int32_t>(at.Y);
    TFenraMessage* msg = m;
    // Starts as true so that the expectation proves the tool has set it to false itself.
    bool handled = true;
    tool->HandleMessage(msg, handled);
    EXPECT_FALSE(handled);  // the window's message stays the window's
    // The message is passed by reference and may be taken over; it is freed here just when it is
    // still set.
    if (msg) msg->Free();
  }
  // Joins the five SMO labels, each followed by a bar, so that one comparison covers the whole
  // page. The order is that of the list: the 50, 25, 2, 5 and 10 labels.
  std::string SMOTexts() {
    std::string out;
    for (const char* l : {"l_Text50", "l_Text25", "l_Text2", "l_Text5", "l_Text10"}) out += Ctl(l)->Caption() + "|";
    return out;
  }

  TMapSpacesFrame* tool = nullptr;
  fs::path dir_;
  std::string savedData_;
};

TEST_F(MapSpacesTest, TheButtonOpensTheWindowWithItsPages) {
  IControl* button = tool->GetFrame() ? tool->GetFrame()->FindControl("But") : nullptr;
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(tool->GetFrame()->Width(), 115);
  EXPECT_EQ(tool->GetFrame()->Height(), 22);
  EXPECT_EQ(button->Hint(), "Klady mapových listů");
  button->Click();
  // An assertion, because what follows reaches into the window, which needs an active tool.
  ASSERT_TRUE(tool->GetActive());
  EXPECT_TRUE(button->Checked());
  IForm* form = Window().Form();
  EXPECT_EQ(form->Caption(), "Klady mapových listů");
  EXPECT_TRUE(form->StayOnTop());
  EXPECT_TRUE(form->Visible());
  EXPECT_EQ(Ctl("PageControl1")->Items(), (std::vector<std::string>{"SMO", "Gusterberg", "Sv.Štěpán"}));
  EXPECT_EQ(Ctl("PageControl2")->Items(), (std::vector<std::string>{"Názvy", "Zobrazit klad SMO"}));
  EXPECT_EQ(Ctl("cb_SMOSheet")->Items(), std::vector<std::string>{"ABCD"});
  EXPECT_EQ(Ctl("cb_SMOSheet")->Caption(), "ABCD");
  // The grid's cascade: quadrants, the first quadrant's columns, the first
  // column's sheets.
  EXPECT_EQ(Ctl("cb_QuadrantGusterberg")->Items(), std::vector<std::string>{"VS"});
  EXPECT_EQ(Ctl("cb_ColumnGusterberg")->Items(), (std::vector<std::string>{"I", "II"}));
  EXPECT_EQ(Ctl("cb_SheetGusterberg")->Items(), (std::vector<std::string>{"VS-I-1", "VS-I-2"}));
  // Choosing another column refills the sheets and selects the first of them, so no sheet of the
  // old column stays chosen.
  Ctl("cb_ColumnGusterberg")->SetItemIndex(1);
  EXPECT_EQ(Ctl("cb_SheetGusterberg")->Items(), (std::vector<std::string>{"VS-II-1", "VS-II-2"}));
  EXPECT_EQ(Ctl("cb_SheetGusterberg")->Caption(), "VS-II-1");
  EXPECT_EQ(Ctl("l_SheetGusterberg")->Caption(), "Mimo klad");
  EXPECT_TRUE(Ctl("p_Gusterberg")->Enabled());
  // The same button closes the window again, and its checked state follows the tool.
  button->Click();
  EXPECT_FALSE(tool->GetActive());
  EXPECT_FALSE(button->Checked());
}

TEST_F(MapSpacesTest, TheSMOPanelsFollowTheirChecks) {
  tool->SetActive(true);
  struct Case {
    bool show, overlay;
    bool scalePanel, overlayEnabled, overlayPanel;
  };
  // The overlap check can be used only while the grid is shown, and the overlap panel needs both.
  // In the last row the overlap stays checked, yet its panel is hidden with the rest.
  const Case cases[] = {
      {false, false, false, false, false},
      {true, false, true, true, false},
      {true, true, true, true, true},
      {false, true, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.show) + std::to_string(c.overlay));
    // The overlap check is set first: it may be disabled for the user.
    Ctl("cb_SMOOverlay")->SetChecked(c.overlay);
    // A click toggles, so it is made only when the state has to change; the rows share one window
    // and start from what the row before left.
    if (Ctl("cb_ShowSMO")->Checked() != c.show) Ctl("cb_ShowSMO")->Click();
    // Also covers a row such as the third, where the grid is already shown and no click happens
    // after the overlap check was set.
    Window().UpdateSMOPanels();
    EXPECT_EQ(tool->ShowSMO, c.show);
    EXPECT_EQ(Ctl("p_SMOScale")->Visible(), c.scalePanel);
    EXPECT_EQ(Ctl("cb_SMOOverlay")->Enabled(), c.overlayEnabled);
    EXPECT_EQ(Ctl("p_SMOOverlay")->Visible(), c.overlayPanel);
  }
}

TEST_F(MapSpacesTest, EveryControlWritesItsProperty) {
  tool->SetActive(true);
  struct Case {
    const char* what;
    std::function<void(MapSpacesTest&)> act;
    const char* property;
    std::string value;
  };
  // The rows run in order on one window and their settings add up: showing SMO comes first because
  // it enables the overlap check clicked later, and the Gusterberg sections switched on here are
  // what the checks after the loop look at.
  const Case cases[] = {
      {"SMO shown", [](MapSpacesTest& t) { t.Ctl("cb_ShowSMO")->Click(); }, "ShowSMO", "True"},
      {"scale", [](MapSpacesTest& t) { t.Ctl("cb_SMOScale")->SetItemIndex(1); }, "ShowSMOScale", "25000"},
      {"overlap shown", [](MapSpacesTest& t) { t.Ctl("cb_SMOOverlay")->Click(); }, "ShowSMOOverlay", "True"},
      {"overlap across verticals", [](MapSpacesTest& t) { t.Ctl("e_SMOOverlayH")->SetCaption("12"); },
       "ShowSMOOverlayH", "12"},
      {"overlap across horizontals", [](MapSpacesTest& t) { t.Ctl("e_SMOOverlayV")->SetCaption("7"); },
       "ShowSMOOverlayV", "7"},
      {"Gusterberg shown", [](MapSpacesTest& t) { t.Ctl("cb_ShowGusterberg")->Click(); }, "ShowGusterberg", "True"},
      {"Gusterberg sections", [](MapSpacesTest& t) { t.Ctl("cb_SectionsGusterberg")->Click(); },
       "ShowGusterbergSections", "True"},
      {"St. Stephan shown", [](MapSpacesTest& t) { t.Ctl("cb_ShowStepan")->Click(); }, "ShowStepan", "True"},
      {"St. Stephan sections", [](MapSpacesTest& t) { t.Ctl("cb_SectionsStepan")->Click(); }, "ShowStepanSections",
       "True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act(*this);
    EXPECT_EQ(tool->GetPropertyText(c.property), c.value);
  }
  // The sections check shows "Sekce:" at once and switches the grid's sections.
  EXPECT_TRUE(Ctl("l_SectionGusterberg")->Visible());
  EXPECT_TRUE(Ctl("cb_SectionGusterberg")->Visible());
  // Beyond the property, the loaded grid itself has to know of the sections, since it makes up the
  // sheet names.
  EXPECT_TRUE(tool->Grid(CadastralGrid::Gusterberg)->Sections);
}

TEST_F(MapSpacesTest, ColourPanelsChooseThroughTheColourDialog) {
  tool->SetActive(true);
  struct Case {
    const char* panel;
    const char* property;
    bool confirm;
  };
  // One row is cancelled: its property and its panel must both keep the 0 they started with.
  const Case cases[] = {
      {"p_SMOColor", "ShowSMOColor", true},
      {"p_SMOOverlayColor", "ShowSMOOverlayColor", true},
      {"p_ColorGusterberg", "ShowGusterbergColor", true},
      {"p_SectionsColorGusterberg", "ShowGusterbergSectionsColor", true},
      {"p_ColorStepan", "ShowStepanColor", false},
      {"p_SectionsColorStepan", "ShowStepanSectionsColor", true},
  };
  AnsweringColourChooser colours;
  Services().Set<ColourChooserService>(&colours);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    // A fresh answer for the single question of this row. 0x1000FF is full red with 0x10 of blue.
    colours.answers = {c.confirm ? std::optional<int32_t>(0x1000FF) : std::nullopt};
    Ctl(c.panel)->Click();
    // RGB values: red in the low byte.
    const int32_t expected = c.confirm ? 0x1000FF : 0;
    EXPECT_EQ(tool->GetPropertyInteger(c.property), expected);
    EXPECT_EQ(Ctl(c.panel)->Color(), expected);
  }
  // The service points to the local chooser, so it is cleared before that object ends.
  Services().Set<ColourChooserService>(nullptr);
}

TEST_F(MapSpacesTest, FillingTheWindowWritesNothing) {
  // Set before the window opens: filling the controls could set off their change handlers, and
  // these values would show any writing back.
  tool->ShowSMO = true;
  tool->ShowSMOScale = 0;
  tool->ShowSMOOverlayH = 3.5;
  tool->ShowSMOColor = 0x123456;
  tool->SetShowStepanSections(true);
  tool->SetActive(true);
  // No scale item for 0, and the empty scale text was not written back.
  EXPECT_EQ(Ctl("cb_SMOScale")->ItemIndex(), -1);
  EXPECT_EQ(tool->ShowSMOScale, 0);
  // An empty or odd value met while filling must not raise a message to the user either.
  EXPECT_TRUE(services.ui.Texts().empty());
  EXPECT_TRUE(Ctl("cb_ShowSMO")->Checked());
  EXPECT_EQ(Ctl("p_SMOColor")->Color(), 0x123456);
  // Compared with the tool's own text, so the check does not depend on how a fraction is written.
  EXPECT_EQ(Ctl("e_SMOOverlayH")->Caption(), tool->GetPropertyText("ShowSMOOverlayH"));
  EXPECT_TRUE(Ctl("cb_SectionsStepan")->Checked());
  EXPECT_TRUE(Ctl("cb_SectionStepan")->Visible());
  EXPECT_FALSE(Ctl("cb_SectionGusterberg")->Visible());
  // Writing true while open fills again: no list holds an item twice.
  tool->ShowSMOScale = 10000;
  tool->SetActive(true);
  EXPECT_EQ(Ctl("cb_SMOScale")->Caption(), "10000");
  EXPECT_EQ(Ctl("cb_SMOSheet")->Items(), std::vector<std::string>{"ABCD"});
  EXPECT_EQ(Ctl("cb_QuadrantGusterberg")->Items(), std::vector<std::string>{"VS"});
}

// A grid file missing or unreadable disables its own page only, saying
// why; the SMO page and the other grid work on.
TEST_F(MapSpacesTest, AGridThatCannotBeReadDisablesOnlyItsPage) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> spoil;
    const char* reason;
  };
  const Case cases[] = {
      {"missing", [](const fs::path& f) { fs::remove(f); }, "nebyl nalezen"},
      {"not an object file", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "garbage"; },
       "nelze načíst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written afresh in each round, since the round before spoilt the file; the damage is done
    // before the new tool can read it.
    WriteGrid("Gusterberg.fnr");
    c.spoil(dir_ / "QAR" / "Klady" / "Gusterberg.fnr");
    auto* fresh = new TMapSpacesFrame();
    world->SetNextElement(fresh);
    // Window(), Ctl() and MoveTo() work through this member, so from here on they address the new
    // tool, while the fixture's first one merely stays in the world.
    tool = fresh;
    tool->SetDevice(MakeDevice<TCanvasDevice>(kGridX + kSheetSide / 2, kGridY - kSheetSide / 2, 10000));
    tool->SetActive(true);
    ASSERT_TRUE(tool->GetActive());
    EXPECT_EQ(tool->Grid(CadastralGrid::Gusterberg), nullptr);
    EXPECT_FALSE(Ctl("p_Gusterberg")->Enabled());
    EXPECT_TRUE(Ctl("l_ErrorGusterberg")->Visible());
    // The message has to name both the cause and, as checked below, the file, so that the user
    // knows what to put right.
    EXPECT_NE(Ctl("l_ErrorGusterberg")->Caption().find(c.reason), std::string::npos)
        << Ctl("l_ErrorGusterberg")->Caption();
    EXPECT_NE(Ctl("l_ErrorGusterberg")->Caption().find("Gusterberg.fnr"), std::string::npos);
    EXPECT_EQ(Ctl("l_SheetGusterberg")->Caption(), "Error");
    EXPECT_TRUE(Ctl("p_Stepan")->Enabled());
    EXPECT_FALSE(Ctl("l_ErrorStepan")->Visible());
    // The mouse on each page.
    Window().SetActivePage(TMapSpaces_Form::kGusterbergPage);
    MoveTo(kGridX + 100, kGridY - 100);
    EXPECT_EQ(Ctl("l_SheetGusterberg")->Caption(), "Error");
    Window().SetActivePage(TMapSpaces_Form::kStepanPage);
    MoveTo(kGridX + 100, kGridY - 100);
    EXPECT_EQ(Ctl("l_SheetStepan")->Caption(), "VS-I-1");
    Window().SetActivePage(TMapSpaces_Form::kSMOPage);
    // One unit inside the sheet's maximum edges, where cells are counted from, so both cell labels
    // read 0-0.
    MoveTo(kSheetMaxX - 1, kSheetMaxY - 1);
    EXPECT_EQ(SMOTexts(), "Horni Lhota|ABCD25-2| / 2|ABCD 0-0|ABCD 0-0|");
    // Drawing with the grid switched on draws the others.
    tool->ShowGusterberg = true;
    // There is no grid object behind the page that is switched on; drawing has to pass over it and
    // return.
    tool->DrawOverlays();
    tool->SetActive(false);
  }
}

TEST_F(MapSpacesTest, TheMouseShowsTheSheetOfThePageShown) {
  tool->SetDevice(MakeDevice<TCanvasDevice>(kGridX + kSheetSide / 2, kGridY - kSheetSide / 2, 10000));
  tool->SetActive(true);
  struct Case {
    const char* what;
    int32_t page;
    double x, y;
    bool sections;
    const char* label;
    std::string text;
  };
  // A sheet has 4 x 5 sections numbered along the rows. 0.3 x 4 = 1.2 gives the second column, 0.3
  // x 5 = 1.5 the second row, and 4 + 2 = 6.
  const double x = kGridX + kSheetSide * 0.3, y = kGridY - kSheetSide * 0.3;  // section 6 of VS-I-1
  // Cells count from the maximum edges, starting at 0. In the first row 2600 / 2500 and 2100 /
  // 2000 both give 1, hence "ABCD 1-1", while the larger cells of 5000 x 4000 still give 0-0.
  // Outside the sheets each label holds a blank, not an empty text.
  const Case cases[] = {
      {"SMO inside a sheet", TMapSpaces_Form::kSMOPage, kSheetMaxX - 2600, kSheetMaxY - 2100, false, "SMO",
       "Horni Lhota|ABCD25-2| / 2|ABCD 1-1|ABCD 0-0|"},
      {"SMO outside every sheet", TMapSpaces_Form::kSMOPage, 0, 0, false, "SMO", " | | | | |"},
      {"Gusterberg sheet", TMapSpaces_Form::kGusterbergPage, x, y, false, "l_SheetGusterberg", "VS-I-1"},
      {"Gusterberg sheet with sections", TMapSpaces_Form::kGusterbergPage, x, y, true, "l_SheetGusterberg",
       "VS-I-1-6"},
      {"Gusterberg second column", TMapSpaces_Form::kGusterbergPage, x + kSheetSide, y - kSheetSide, false,
       "l_SheetGusterberg", "VS-II-2"},
      {"outside the grid", TMapSpaces_Form::kGusterbergPage, kGridX - 100, y, false, "l_SheetGusterberg",
       "Mimo klad"},
      {"St. Stephan", TMapSpaces_Form::kStepanPage, x, y, false, "l_SheetStepan", "VS-I-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tool->SetShowGusterbergSections(c.sections);
    Window().SetActivePage(c.page);
    MoveTo(c.x, c.y);
    // "SMO" names no control here; it stands for the five joined labels.
    EXPECT_EQ(std::string(c.label) == "SMO" ? SMOTexts() : Ctl(c.label)->Caption(), c.text);
  }
  // While a grid file is being read the mouse reports nothing.
  Window().SetActivePage(TMapSpaces_Form::kGusterbergPage);
  MoveTo(kGridX - 100, y);
  // The mouse was moved off the grid first, so the label holds "Mimo klad" and a move wrongly
  // handled while busy would change it to a sheet.
  tool->SetBusy(true);
  MoveTo(x, y);
  EXPECT_EQ(Ctl("l_SheetGusterberg")->Caption(), "Mimo klad");
  tool->SetBusy(false);
  MoveTo(x, y);
  EXPECT_EQ(Ctl("l_SheetGusterberg")->Caption(), "VS-I-1");
}

TEST_F(MapSpacesTest, TheCloseBoxKeepsThePosition) {
  tool->FormLeft = 40;
  tool->FormTop = 30;
  tool->SetActive(true);
  IForm* form = Window().Form();
  EXPECT_EQ(form->Left(), 40);
  EXPECT_EQ(form->Top(), 30);
  // Only the place changes, the size is passed back as it was; these numbers differ from the
  // starting 40 and 30, so a position not stored would show.
  form->SetBounds(123, 77, form->Width(), form->Height());
  form->Close();
  // Closing reaches the tool as a posted message, so the tool turns inactive and stores the
  // position once that is delivered.
  Deliver();
  EXPECT_FALSE(tool->GetActive());
  EXPECT_EQ(tool->FormLeft, 123);
  EXPECT_EQ(tool->FormTop, 77);
  tool->SetActive(true);
  EXPECT_EQ(Window().Form()->Left(), 123);
  EXPECT_EQ(Window().Form()->Top(), 77);
  // Message 55 from anybody else is not the window's close.
  PostMessageTo(world, MessageCode::HideForm, tool, nullptr);
  Deliver();
  EXPECT_TRUE(tool->GetActive());
}

TEST_F(MapSpacesTest, TheSMOGridLinesAndTheirOverlap) {
  // The view: X from -760000 to -740000, Y from -1010000 to -1000000.
  auto* device = MakeDevice<TLineRecorder>(-750000, -1005000, 500000);
  tool->SetDevice(device);
  TRectRec r;
  device->GetProjection()->GetDrawModelRect(r);
  // Fixes the view before the lines are judged: 50 units a pixel over 400 x 200 pixels give 20000
  // x 10000 around the centre.
  ASSERT_DOUBLE_EQ(r.MinX, -760000);
  ASSERT_DOUBLE_EQ(r.MaxY, -1000000);
  tool->ShowSMOColor = 0x0000FF;
  tool->ShowSMOOverlayColor = 0x00FF00;
  struct Case {
    const char* what;
    int32_t scale;
    bool overlay;
    double d, e;
    std::vector<double> xs, ys;  // the grid lines
    std::vector<double> oxs, oys;  // the overlap lines, in order
  };
  // A cell measures half the scale across and two fifths of it down: 2500 x 2000 at 1:5000, 12500
  // x 10000 at 1:25000. At 1:25000 the verticals beside -750000 would be -762500 and -737500, both
  // outside the view, so one remains. Lines exactly on the view's edge are drawn.
  const Case cases[] = {
      // Scale 0 draws the cells of 1:5000.
      {"scale 0", 0, false, 0, 0, {-760000, -757500, -755000, -752500, -750000, -747500, -745000, -742500, -740000},
       {-1010000, -1008000, -1006000, -1004000, -1002000, -1000000}, {}, {}},
      {"1:25000", 25000, false, 0, 0, {-750000}, {-1010000, -1000000}, {}, {}},
      {"1:50000", 50000, false, 0, 0, {-750000}, {-1000000}, {}, {}},
      // The band of 100 m and 50 m: lines beyond the view are left out.
      {"1:25000 with overlap", 25000, true, 100, 50, {-750000}, {-1010000, -1000000},
       {-750100, -749900}, {-1009950, -1000050}},
      // An overlap of 0 gives lines on the grid lines, drawn first.
      {"1:10000 overlap 0", 10000, true, 0, 0, {-760000, -755000, -750000, -745000, -740000},
       {-1008000, -1004000, -1000000},
       {-760000, -760000, -755000, -755000, -750000, -750000, -745000, -745000, -740000, -740000},
       {-1008000, -1008000, -1004000, -1004000, -1000000, -1000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    device->lines.clear();
    tool->ShowSMOScale = c.scale;
    tool->ShowSMOOverlay = c.overlay;
    // The first value moves the verticals, the second the horizontals, to both sides. With 50 the
    // pair around -1010000 is -1010050, below the view and left out, and -1009950, which is drawn.
    tool->ShowSMOOverlayH = c.d;
    tool->ShowSMOOverlayV = c.e;
    // Called directly, so the lines come even though ShowSMO was not switched on; that switch is
    // not tested here.
    tool->DrawSMO();
    std::vector<double> xs, ys, oxs, oys;
    bool gridBegun = false;
    for (const auto& l : device->lines) {
      // An exact comparison is enough, as both ends of a vertical carry the same X. Either way a
      // line has to span the whole view.
      const bool vertical = l.x1 == l.x2;
      if (vertical) {
        EXPECT_EQ(l.y1, r.MinY);
        EXPECT_EQ(l.y2, r.MaxY);
      } else {
        EXPECT_EQ(l.x1, r.MinX);
        EXPECT_EQ(l.x2, r.MaxX);
      }
      // The colours set above tell the two kinds apart. Once a grid line has been seen, a later
      // overlap line would lie over the grid and fails.
      if (l.color == static_cast<TColor>(0x0000FF)) {
        gridBegun = true;
        (vertical ? xs : ys).push_back(l.x1 == l.x2 ? l.x1 : l.y1);
      } else {
        EXPECT_EQ(l.color, static_cast<TColor>(0x00FF00));
        EXPECT_FALSE(gridBegun) << "overlap lines come first, under the grid";
        (vertical ? oxs : oys).push_back(vertical ? l.x1 : l.y1);
      }
    }
    // Vectors compare order and repeats too, so the doubled lines of a zero overlap have to be
    // there twice.
    EXPECT_EQ(xs, c.xs);
    EXPECT_EQ(ys, c.ys);
    EXPECT_EQ(oxs, c.oxs);
    EXPECT_EQ(oys, c.oys);
  }
}

// The map window with a drawing that paints the whole picture white: the
// overlays appear once a full drawing asked for has ended, and only then.
class MapSpacesWindowTest : public MapSpacesTest {
 public:
  static constexpr int32_t kPixels = 100;
  // Sets up a real bitmap window whose drawing is faked. The bitmap services go in before the
  // window, whose device needs them, and a first redraw leaves the picture white for the tests.
  void SetUp() override {
    MapSpacesTest::SetUp();
    Services().Install(QtBitmapServices());
    window = new TGraphicForm();
    world->SetNextElement(window);
    device = window->GetDevice()->As<TBitmapDevice>();
    ASSERT_NE(device, nullptr);
    window->Image()->SetBounds(0, 0, kPixels, kPixels);
    window->SetVisible(true);
    drawing = new TFakeDrawing();
    window->SetInterpret(drawing);
    drawing->SetDevice(device);
    // Fills each row with 0xFF, three bytes a pixel. Whatever is not white after a drawing must
    // therefore come from the overlays.
    drawing->during = [this](TFakeDrawing&) {
      for (int32_t y = 0; y < kPixels; ++y) std::memset(device->GetBitmap()->ScanLine(y), 0xFF, kPixels * 3);
    };
    auto* monitors = new TTechnology();
    monitors->SetName("MONITORS");
    window->AddTool(monitors);
    // The window's own tool, among its monitors.
    tool = new TMapSpacesFrame();
    monitors->AddTool(tool);
    tool->SetDevice(device);
    auto* map = new TRectEntity();
    // The grid with 1000 units to spare on each side: 2 x 7585.936 + 2000 = 17171.872 both ways, a
    // square that suits the square picture.
    map->SetBounds({kGridX - 1000, kGridY - 2 * kSheetSide - 1000, kGridX + 2 * kSheetSide + 1000, kGridY + 1000});
    world->SetNextElement(map);
    window->SetInput(map);
    window->SetViewAll(true);
    Redraw();
  }
  // Handling the redraw leads to further messages, such as the drawing's end, so several rounds of
  // delivery follow to let the chain run out.
  void Redraw() {
    PostMessageTo(nullptr, MessageCode::Redraw, window, nullptr);
    for (int i = 0; i < 8; ++i) Deliver();
  }
  // Pixels that are not white.
  int Drawn() const {
    // Counts a pixel when at least one of its three bytes differs from 0xFF, so an overlay in a
    // pure colour is noticed too.
    int n = 0;
    for (int32_t y = 0; y < kPixels; ++y) {
      const uint8_t* row = device->GetBitmap()->ScanLine(y);
      for (int32_t i = 0; i < kPixels * 3; i += 3)
        if (row[i] != 0xFF || row[i + 1] != 0xFF || row[i + 2] != 0xFF) ++n;
    }
    return n;
  }

  TGraphicForm* window = nullptr;
  TBitmapDevice* device = nullptr;
  TFakeDrawing* drawing = nullptr;
};

TEST_F(MapSpacesWindowTest, OverlaysFollowOnlyAFinishedDrawingThatFollowedARedraw) {
  EXPECT_EQ(Drawn(), 0);
  // Switching a setting redraws nothing by itself.
  tool->ShowGusterberg = true;
  tool->ShowGusterbergColor = 0x0000FF;
  EXPECT_FALSE(tool->OverlaysDue());
  EXPECT_EQ(Drawn(), 0);
  // A drawing's end that no redraw asked for leaves the picture.
  PostMessageTo(drawing, MessageCode::WorkDone, window, nullptr);
  Deliver();
  EXPECT_EQ(Drawn(), 0);
  // The redraw's drawing ends with the grid over it.
  Redraw();
  EXPECT_FALSE(tool->OverlaysDue());
  // Kept as the measure for later: the drawing in two passes must end with the same number of
  // pixels.
  const int grid = Drawn();
  EXPECT_GT(grid, 0);
  // A pass that a later pass follows leaves them to the last.
  drawing->passes = 2;
  int overlaysMidway = -1;
  drawing->during = [&](TFakeDrawing& f) {
    for (int32_t y = 0; y < kPixels; ++y) std::memset(device->GetBitmap()->ScanLine(y), 0xFF, kPixels * 3);
    // Passes count from 0, so this goes on in the second one. The picture was just painted white
    // again, and anything drawn during the delivery would be an overlay that came too early.
    if (f.Pass() != 1) return;
    // The first pass's end is delivered meanwhile.
    Deliver();
    overlaysMidway = Drawn();
  };
  Redraw();
  // 0 also shows that the second pass took place, since the value began at -1.
  EXPECT_EQ(overlaysMidway, 0);
  EXPECT_EQ(Drawn(), grid);
  // The SMO grid joins it.
  tool->ShowSMO = true;
  tool->ShowSMOColor = 0x00FF00;
  tool->ShowSMOScale = 5000;
  Redraw();
  EXPECT_GT(Drawn(), grid);
}

TEST_F(MapSpacesWindowTest, FindFitsTheMapWindowToTheSheetOrSection) {
  tool->SetActive(true);
  TPageProjection* view = device->GetProjection();
  struct Case {
    const char* what;
    std::function<void(MapSpacesWindowTest&)> find;
    double centreX, centreY;
  };
  // The centres follow from the synthetic grid: column 2 is centred 1.5 sides east of the corner,
  // row 1 half a side south of it. The designation is given in lower case and must still be found.
  // Rows leave their choices in the window, so the later ones set what they depend on.
  const Case cases[] = {
      {"a sheet by its designation", [](MapSpacesWindowTest& t) { t.tool->SetPropertyText("FindGusterbergName", "vs-ii-2"); },
       kGridX + 1.5 * kSheetSide, kGridY - 1.5 * kSheetSide},
      {"the window's find button",
       [](MapSpacesWindowTest& t) {
         t.Ctl("cb_ColumnGusterberg")->SetItemIndex(1);
         // Changing the column has selected its first sheet, VS-II-1, and that is what the button
         // finds.
         t.Ctl("b_FindGusterberg")->Click();
       },
       kGridX + 1.5 * kSheetSide, kGridY - 0.5 * kSheetSide},
      {"a section of 20 with sections on",
       [](MapSpacesWindowTest& t) {
         t.Ctl("cb_SectionsGusterberg")->Click();
         // Index 19 is section 20, the last of 4 columns and 5 rows. Its centre lies at 3.5 / 4 =
         // 7/8 of the side across and 4.5 / 5 = 9/10 down.
         t.Ctl("cb_SectionGusterberg")->SetItemIndex(19);
         t.Ctl("cb_ColumnGusterberg")->SetItemIndex(0);
         t.Ctl("b_FindGusterberg")->Click();
       },
       kGridX + 7 * kSheetSide / 8, kGridY - 9 * kSheetSide / 10},
      {"an SMO cell counted from the sheet's maximum edges",
       [](MapSpacesWindowTest& t) {
         // Indexes 2 and 3 are the third column and the fourth row from the maximum edges, so the
         // centre is 2.5 x 2500 = 6250 west and 3.5 x 2000 = 7000 south of them.
         t.Ctl("cb_SMOColumn")->SetItemIndex(2);
         t.Ctl("cb_SMORow")->SetItemIndex(3);
         t.Ctl("b_SMOFind")->Click();
       },
       kSheetMaxX - 2.5 * 2500, kSheetMaxY - 3.5 * 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Far from every expected centre, so a find that does nothing cannot pass on the view left by
    // the row before.
    view->SetCenter({0, 0});
    c.find(*this);
    EXPECT_NEAR(view->GetCenter_X(), c.centreX, 1e-6);
    EXPECT_NEAR(view->GetCenter_Y(), c.centreY, 1e-6);
  }
  // What names no sheet or cell leaves the view and says so.
  const struct {
    const char* what;
    const char* property;
    const char* name;
    const char* column;
    const char* row;
  } unknown[] = {
      {"an unknown designation", "FindGusterbergName", "ZS-XV", "0", "0"},
      {"an empty designation", "FindStepanName", "", "0", "0"},
      {"an unknown SMO sheet", "FindSMOName", "ZZZZ", "0", "0"},
      {"an empty column", "FindSMOName", "ABCD", "", "3"},
      {"an empty row", "FindSMOName", "ABCD", "2", " "},
      {"a column past the sheet", "FindSMOName", "ABCD", "12", "3"},
      {"a row that is no number", "FindSMOName", "ABCD", "2", "x"},
  };
  for (const auto& c : unknown) {
    SCOPED_TRACE(c.what);
    // Earlier messages go first, because the list is compared as a whole and must hold this one
    // text.
    services.ui.Clear();
    view->SetCenter({0, 0});
    // Column and row are put in before the property, as writing the property is what starts the
    // find.
    Ctl("cb_SMOColumn")->SetCaption(c.column);
    Ctl("cb_SMORow")->SetCaption(c.row);
    tool->SetPropertyText(c.property, c.name);
    EXPECT_EQ(view->GetCenter_X(), 0);
    EXPECT_EQ(view->GetCenter_Y(), 0);
    EXPECT_EQ(services.ui.Texts(),
              std::vector<std::string>{"Zadání neodpovídá žádný list kladu: pohled mapy zůstává, jak byl."});
  }
}

}  // namespace
}  // namespace sulka::testing
