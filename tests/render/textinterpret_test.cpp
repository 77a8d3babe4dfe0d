/*
 * Checks TInterpretMavTextu, which walks a layer of text elements and draws them as strokes on a
 * device. One recording device keeps the pen colour of each line and the other how far up and down
 * the strokes reach. Most tests use a tiny font written to a temporary data folder, and Draw runs
 * Start, SetInput, DoIt and Finish in that order on a new interpret. The folders and the palette
 * are shared by the whole process, so they are put back or freed after each test. The last test
 * draws sample labels with the shipped fonts and styles.
 */
#include "render/drawing/textinterpret.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/paths.h"
#include "core/elements/classbuilder.h"
#include "core/elements/owned.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockreader.h"
#include "geometry/coordinate.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/device.h"
#include "render/drawing/strokefont.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Records the pen colour of every line drawn.
class TLineDevice : public TDevice {
  SULKA_CLASS(TLineDevice, TDevice)
 public:
  TLineDevice() = default;
  void MoveTo(double, double) override {}
  void LineTo(double, double) override { lines.push_back(pen.Color); }
  void SetPen(const TDevicePen& p) override { pen = p; }
  TDevicePen* GetPen() override { return &pen; }
  std::vector<TColor> lines;
  TDevicePen pen;
};
SULKA_DEFINE_CLASS(TLineDevice, "T_Tests") {}

// Records how far up and down the strokes drawn reach, in model units.
class TExtentDevice : public TDevice {
  SULKA_CLASS(TExtentDevice, TDevice)
 public:
  TExtentDevice() = default;
  // A move leaves no ink, so it does not widen the extent. It is kept as the start of the next
  // line, whose two ends both count.
  void MoveTo(double x, double y) override { last_ = {x, y}; }
  void LineTo(double x, double y) override {
    for (double v : {last_.Y, y}) {
      minY = std::min(minY, v);
      maxY = std::max(maxY, v);
    }
    last_ = {x, y};
  }
  // The lowest starts above the highest, so minY < maxY holds only once a stroke with some height
  // is drawn.
  double minY = 1e300, maxY = -1e300;

 private:
  TPointRec last_;
};
SULKA_DEFINE_CLASS(TExtentDevice, "T_Tests") {}

// Adds nothing but a class of its own, to show that the interpret takes the exact class and not
// its subclasses.
class TOwnText : public TMavelTextElement {
  SULKA_CLASS(TOwnText, TMavelTextElement)
 public:
  TOwnText() = default;
};
SULKA_DEFINE_CLASS(TOwnText, "T_Tests") {}

// A font of one character, 'A' (and 0xC1, Á in Latin 2), a vertical stroke.
std::string OneStrokeFont() {
  // The table has to run from 65 to 193 without gaps, which makes 129 entries.
  const int first = 'A', n = 0xC1 - 'A' + 1;
  std::string strokes;
  std::string data(16, '\0');
  data[1] = static_cast<char>(n);
  data[4] = static_cast<char>(first);
  // 16 + 3 * 129 = 403, too large for one byte, so the high byte matters here: 0x93, then 0x01.
  const int strokeOff = 16 + 3 * n;
  data[5] = static_cast<char>(strokeOff & 0xFF);
  data[6] = static_cast<char>(strokeOff >> 8);
  data[8] = 10;
  // A line to 0,10, a move to 6,0 and the end pair. The braces build the string from a list of
  // characters, so the zero bytes are kept.
  strokes = std::string{0, static_cast<char>(0x80 | 10), 6, 0, 0, 0};
  for (int i = 0; i < n; ++i) data += std::string(2, '\0');  // every character the same strokes
  for (int i = 0; i < n; ++i) data += static_cast<char>(6);
  std::string file(128, '\0');
  file[0] = 'P';
  file[1] = 'K';
  file[2] = 8;
  file[3] = 8;
  return file + data + strokes;
}

class TextInterpretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("sulka-textinterpret-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Fonts are looked for in the data folder, text styles in the service one.
    previous = ServiceDirectory();
    previousData = DataFolder();
    SetServiceDirectory(dir.string());
    SetDataFolder(dir.string());
    device = new TLineDevice();
    // 1000 pixels at 10000 a metre are 0.1 m of paper, which at 1 : 1000 shows 100 model units. A
    // text at x = 500 is therefore far out of view.
    device->GetPage()->PageRect = {0, 0, 1000, 1000};
    device->GetPage()->SetResolution(10000, 10000);
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);  // -50 .. 50
    layer = new TTextCollection();
    CreateDefaultPalette();
  }
  void TearDown() override {
    layer->Free();
    device->Free();
    GlobalPalette()->Free();
    SetServiceDirectory(previous);
    SetDataFolder(previousData);
    std::filesystem::remove_all(dir);
  }
  void WriteFont(TCodePage cp) {
    std::ofstream(dir / (StrokeFontBaseName(0) + StrokeFontExtension(cp)), std::ios::binary) << OneStrokeFont();
  }
  // The layer owns the text from here on; the pointer returned is for changing or checking it.
  TMavelTextElement* AddText(TMavelTextElement* t, double x, double y, TCodePage cp = TCodePage::cpLatin2) {
    t->CodePage = cp;
    t->MavelFont = 0;
    t->Height = 1;
    t->WidthCoef = 1;
    t->TextMode = kSizeModeD;
    t->Barva = 11;
    t->GetStartPoint()->SetX(x);
    t->GetStartPoint()->SetY(y);
    t->AddElement(new TTextElement());
    t->SetText("A");
    layer->AddElement(t);
    return t;
  }
  // Returns the number of lines, which equals the number of letters drawn, as a glyph of the test
  // font has one line.
  size_t Draw(bool noRect = false) {
    device->lines.clear();
    auto* interpret = new TInterpretMavTextu();
    interpret->SetNoRect(noRect);
    interpret->Start(device);
    interpret->SetInput(layer);
    interpret->DoIt();
    interpret->Finish();
    interpret->Free();
    return device->lines.size();
  }

  ScopedHeadlessServices services;
  std::filesystem::path dir;
  std::string previous;
  std::string previousData;
  TLineDevice* device = nullptr;
  TTextCollection* layer = nullptr;
};

TEST_F(TextInterpretTest, WhichTextsAreDrawnTable) {
  WriteFont(TCodePage::cpLatin2);
  struct Row {
    const char* name;
    bool subclass;
    double x;
    bool noRect;
    size_t lines;
  };
  const Row rows[] = {
      {"a text in view", false, 0, false, 1},
      {"a text of a subclass is left to its own interpret", true, 0, false, 0},
      {"a text out of view", false, 500, false, 0},
      {"a text out of view without the view test", false, 500, true, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Removes the text of the row before, which would be drawn and counted too.
    layer->FreeAll();
    AddText(row.subclass ? new TOwnText() : new TMavelTextElement(), row.x, 0);
    EXPECT_EQ(Draw(row.noRect), row.lines);
  }
}

// Only the Latin 2 font file exists here. Looking for the Windows variant would show a box and
// draw nothing.
TEST_F(TextInterpretTest, WindowsTextIsDrawnWithTheLatin2Font) {
  WriteFont(TCodePage::cpLatin2);
  TMavelTextElement* t = AddText(new TMavelTextElement(), 0, 0, TCodePage::cpWindows);
  t->SetText("ÁA");
  EXPECT_EQ(Draw(), 2u);
  EXPECT_TRUE(services.ui.Texts().empty()) << (services.ui.Texts().empty() ? "" : services.ui.Texts()[0]);
}

TEST_F(TextInterpretTest, ForcedLayerColourLeavesTheTextsChangeMark) {
  WriteFont(TCodePage::cpLatin2);
  TMavelTextElement* t = AddText(new TMavelTextElement(), 0, 0);
  t->TextAtrib = kTxtZmena | kT30;
  layer->UseColor = true;
  layer->Color = 14;
  const TColor forced = ColorCodeToColor(14);
  // If the palette gave both codes the same colour, the check below would pass without proving
  // anything.
  ASSERT_NE(forced, ColorCodeToColor(11));
  ASSERT_EQ(Draw(), 1u);
  EXPECT_EQ(device->lines[0], forced);
  EXPECT_EQ(t->TextAtrib, kTxtZmena | kT30);
  // A second drawing is the same as the first.
  ASSERT_EQ(Draw(), 1u);
  EXPECT_EQ(device->lines[0], forced);
}

// Three texts need the same absent font within one run, and the failure is reported for the first
// alone.
TEST_F(TextInterpretTest, MissingFontIsShownOnceAndNothingDrawn) {
  AddText(new TMavelTextElement(), 0, 0);
  AddText(new TMavelTextElement(), 1, 1);
  AddText(new TMavelTextElement(), 2, 2);
  EXPECT_EQ(Draw(), 0u);
  EXPECT_EQ(services.ui.shown.Total(), 1u);
}


// The sample's labels are styled texts: the style of their kind gives their
// height in millimetres at the map's (virtual) scale, so a label is as tall
// on screen or paper as its style says whatever the map shows, and grows
// when the view zooms in past that scale. Taken as typographic points they
// were a few pixels at every zoom.
TEST(SampleTextHeights, LabelsAreAsTallAsTheirStylesAtTheMapsScale) {
  ScopedHeadlessServices services;
  const std::filesystem::path data = std::filesystem::path(SULKA_SOURCE_DIR) / "data";
  const auto dir = std::filesystem::temp_directory_path() / ("sulka-sampletexts-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The reader is given a copy, so the sample in the source tree stays as it is.
  std::filesystem::copy(data / "samples" / "VRANOV.BLK", dir / "VRANOV.BLK");
  const std::string previous = ServiceDirectory(), previousData = DataFolder();
  SetServiceDirectory(data.string());
  SetDataFolder((data / "fonts").string());
  CreateDefaultPalette();
  constexpr double kScreen = 96 / 0.0254, kPrinter = 600 / 0.0254;  // pixels a metre
  struct Row {
    const char* name;
    const char* text;
    double scale, virtualScale, resolution;
    double millimetres;  // the style's height
  };
  const Row rows[] = {
      {"a stand at the map's scale", "1a", 5000, 5000, kScreen, 2.5},
      {"a stand zoomed in twice", "1a", 2500, 5000, kScreen, 5},
      {"a stand zoomed out twice", "1a", 10000, 5000, kScreen, 1.25},
      {"a compartment at 1 : 10,000", "1", 10000, 10000, kScreen, 5},
      {"a stand printed at 600 dpi", "1a", 5000, 5000, kPrinter, 2.5},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The layer is read again for each row, because the row frees all labels but one.
    Owned<TMaveLBlokReader> reader(new TMaveLBlokReader());
    reader->SetBlockName((dir / "VRANOV.BLK").string());
    Owned<TElement> layer(reader->ReadTexts());
    ASSERT_NE(layer.get(), nullptr);
    // Only the label asked for stays in the layer.
    TEntity* texts = layer->AsEntity();
    TMavelTextElement* label = nullptr;
    // Goes from the end down, so that freeing an element does not shift those still to be visited.
    // If several labels have the same text, the last one is kept.
    for (int i = texts->GetCount() - 1; i >= 0; --i) {
      auto* t = texts->GetElement(i)->As<TMavelTextElement>();
      if (t && t->GetText() == row.text && !label) label = t;
      else texts->FreeElementAt(i);
    }
    ASSERT_NE(label, nullptr);
    Owned<TExtentDevice> device(new TExtentDevice());
    device->GetPage()->PageRect = {0, 0, 2000, 2000};
    device->GetPage()->SetResolution(row.resolution, row.resolution);
    TCoordinate* at = label->GetStartPoint();
    // Centres the view on the label.
    device->GetProjection()->Recalculate({at->GetX(), at->GetY()}, device->GetPage(), row.scale);
    device->GetProjection()->SetVirtualScale(row.virtualScale);
    // Declared last, so it is released before the device and the layer it points to.
    Owned<TInterpretMavTextu> interpret(new TInterpretMavTextu());
    interpret->SetNoRect(true);
    interpret->Start(device.get());
    interpret->SetInput(layer.get());
    interpret->DoIt();
    interpret->Finish();
    // Also keeps the starting values of the extent out of the sum below.
    ASSERT_LT(device->minY, device->maxY) << "nothing drawn";
    // Model units divided by the scale are metres on paper, and times the resolution they are
    // pixels. A 2.5 mm label at virtual scale 5000 is 12.5 units tall; viewed at 2500 that is
    // 0.005 m, the 5 mm of the second row, or about 18.9 pixels on the screen.
    const double pixels = (device->maxY - device->minY) / row.scale * row.resolution;
    const double expected = row.millimetres / 1000 * row.resolution;
    EXPECT_NEAR(pixels, expected, expected * 0.1);
  }
  EXPECT_TRUE(services.ui.Texts().empty()) << services.ui.Texts().front();
  GlobalPalette()->Free();
  SetServiceDirectory(previous);
  SetDataFolder(previousData);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sulka
