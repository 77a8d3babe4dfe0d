/*
 * Runs the desktop, view, map sheet and forest interprets against a canvas that writes its calls
 * down as text, then looks for the expected calls. The fixture sets up a page on which one desktop
 * unit is 1000 pixels, so expected pixels can be worked out by hand from the boxes given to Boxed.
 * Its Draw takes an interpret through Start, SetInput, DoIt and Finish and then pumps the
 * messages, so that Protocol holds the reports of the run. Further tests check the lines of a text
 * block, also after saving and loading, and which interpret the standard script chooses for an
 * element.
 */
#include "render/layout/desktopinterprets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/base/text.h"
#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/mapsheets.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "render/layout/desktop.h"
#include "render/drawing/device.h"
#include "render/drawing/featureinterprets.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/universal.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// Writes down what reaches the surface, in page pixels.
class TCallCanvas final : public TCanvas {
 public:
  // At 72 pixels an inch a typographic point is one pixel, which keeps the heights written by
  // TextOut easy to check.
  TCallCanvas() { Font.PixelsPerInch = 72; }
  std::vector<std::string> Calls;
  void SetPen(TColor color, int32_t) override { pen_ = color; }
  // A clear brush is kept as -1, and Rectangle writes it as the word "clear". The pen's width is
  // dropped in SetPen, so no test can depend on it.
  void SetBrush(TColor color, bool clear) override { brush_ = clear ? -1 : static_cast<int64_t>(color); }
  void MoveTo(int32_t x, int32_t y) override { Calls.push_back(fmt::format("MoveTo {},{}", x, y)); }
  void LineTo(int32_t x, int32_t y) override { Calls.push_back(fmt::format("LineTo {},{}", x, y)); }
  void Rectangle(const TPixelRect& r) override {
    Calls.push_back(fmt::format("Rectangle {},{},{},{} pen {:06X} brush {}", r.Left, r.Top, r.Right, r.Bottom, pen_,
                                brush_ < 0 ? std::string("clear") : fmt::format("{:06X}", brush_)));
  }
  // Only the brush is written, not the points. Tests can tell that a shape was filled in a given
  // colour but not where it lies.
  void Polygon(const TPixelPoint*, size_t) override { Calls.push_back(fmt::format("Polygon brush {:06X}", brush_)); }
  // Reports success for whatever it is given, so a caller that tests the result takes the shape as
  // painted.
  bool PolyPolygon(const TPixelPoint*, const int32_t*, size_t) override {
    Calls.push_back(fmt::format("PolyPolygon brush {:06X}", brush_));
    return true;
  }
  void TextOut(int32_t x, int32_t y, std::string_view text) override {
    Calls.push_back(fmt::format("TextOut {},{} {} h={} {:06X} {}", x, y, text, Font.PixelHeight(), Font.Color, Font.Name));
  }
  void Draw(int32_t x, int32_t y, const TBitmap& b) override {
    Calls.push_back(fmt::format("Draw {},{} {}x{}", x, y, b.Width(), b.Height()));
  }
  void StretchDraw(const TPixelRect& r, const TBitmap& b, const TPixelRect*) override {
    Calls.push_back(fmt::format("StretchDraw {},{},{},{} {}x{}", r.Left, r.Top, r.Right, r.Bottom, b.Width(), b.Height()));
  }
  // The clip rectangle matches the 200 x 200 page that SetUp gives to the device, so the canvas
  // itself cuts nothing off the page.
  TPixelRect ClipRect() const override { return {0, 0, 200, 200}; }

  // Matches the start of a call only, so a test may leave off the end, such as the font of a
  // TextOut. The reverse holds too: "LineTo 20,1" would also match "LineTo 20,10", so coordinates
  // should be given in full.
  bool Has(std::string_view prefix) const {
    return std::any_of(Calls.begin(), Calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
  }
  int Count(std::string_view prefix) const {
    return static_cast<int>(
        std::count_if(Calls.begin(), Calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
  }

 private:
  TColor pen_ = 0;
  int64_t brush_ = -1;
};

class TFakeBitmap final : public TBitmap {
 public:
  // Three bytes a pixel with no padding between rows: the 4 x 3 picture takes 36 bytes, and its
  // row 2 starts at byte 24.
  TFakeBitmap(int32_t w, int32_t h) : w_(w), h_(h), rows_(static_cast<size_t>(3 * w * h)) {}
  int32_t Width() const override { return w_; }
  int32_t Height() const override { return h_; }
  bool SetSize(int32_t w, int32_t h) override {
    w_ = w, h_ = h;
    return true;
  }
  TCanvas& Canvas() override { return canvas_; }
  uint8_t* ScanLine(int32_t row) override { return row >= 0 && row < h_ ? &rows_[static_cast<size_t>(3 * w_ * row)] : nullptr; }

 private:
  int32_t w_, h_;
  std::vector<uint8_t> rows_;
  TCallCanvas canvas_;
};

// Every picture file reads as a 4 x 3 picture.
std::unique_ptr<TBitmap> FakeReader(const std::string&) { return std::make_unique<TFakeBitmap>(4, 3); }

// The picture element belongs to the data-exchange side; where it is not
// registered yet, a stand-in of the same name and shape takes its place.
class TBMPFileElement : public TRectEntity {
  SULKA_CLASS(TBMPFileElement, TRectEntity)
 public:
  TBMPFileElement() = default;
  std::string FileName;
};
// The same member serves as reader and writer of the property. Publishing it by name is what lets
// Picture set it through SetPropTextByName without knowing the C++ class.
SULKA_DEFINE_CLASS(TBMPFileElement, "T_Tests") { b.String<&TBMPFileElement::FileName, &TBMPFileElement::FileName>("FileName"); }

// A forest stand as the forest model will define it: a feature with a
// colour code and a symbol number.
class Tgis_Porost : public TGeometryElement {
  SULKA_CLASS(Tgis_Porost, TGeometryElement)
 public:
  Tgis_Porost() = default;
  int32_t Barva = 0;
  int32_t Znacka = 0;
};
SULKA_DEFINE_CLASS(Tgis_Porost, "T_Tests") {
  b.Integer<&Tgis_Porost::Barva, &Tgis_Porost::Barva>("Barva");
  b.Integer<&Tgis_Porost::Znacka, &Tgis_Porost::Znacka>("Znacka");
}

// A compartment as the forest model defines it: a feature, mostly without
// geometry of its own, holding the units below it.
class Tgis_Oddeleni : public TGeometryElement {
  SULKA_CLASS(Tgis_Oddeleni, TGeometryElement)
 public:
  Tgis_Oddeleni() = default;
  int32_t Barva = 0;
  int32_t Znacka = 0;
};
SULKA_DEFINE_CLASS(Tgis_Oddeleni, "T_Tests") {
  b.Integer<&Tgis_Oddeleni::Barva, &Tgis_Oddeleni::Barva>("Barva");
  b.Integer<&Tgis_Oddeleni::Znacka, &Tgis_Oddeleni::Znacka>("Znacka");
}

// SetUp calls this before each test, so a name already registered is skipped. The same check lets
// a class registered elsewhere under that name win, and then CreateElementByName does not give the
// types declared here. Code that creates by name should therefore cast only to the base class and
// set properties by name.
void RegisterStandIns() {
  if (!FindElementClass("TBMPFileElement")) RegisterElementClass(TBMPFileElement::StaticClass());
  if (!FindElementClass("Tgis_Porost")) RegisterElementClass(Tgis_Porost::StaticClass());
  if (!FindElementClass("Tgis_Oddeleni")) RegisterElementClass(Tgis_Oddeleni::StaticClass());
}

// Capture is a plain function with no object to keep its texts in, so they lie in a static list.
// That list outlives a test, which is why SetUp empties it.
std::vector<std::string>& Protocol() {
  static std::vector<std::string> texts;
  return texts;
}
// Keeps protocol texts and passes over other messages. The cast guards against a message that
// carries the code but is of another class. The result is false in both cases, so the answer does
// not tell whether a text was kept.
bool Capture(TFenraMessage* msg) {
  if (msg->Message == MessageCode::ProtocolText)
    if (auto* t = dynamic_cast<TFenraTextMessage*>(msg)) Protocol().push_back(t->Text);
  return false;
}

// Gives back the element it was handed, so a new element can be boxed and stored in one
// expression. It sets the edges only: a TView boxed this way still needs its projection
// recalculated.
template <class T>
T* Boxed(T* e, double minX, double minY, double maxX, double maxY) {
  e->GetRectangle()->SetMinX(minX);
  e->GetRectangle()->SetMinY(minY);
  e->GetRectangle()->SetMaxX(maxX);
  e->GetRectangle()->SetMaxY(maxY);
  return e;
}

// A desktop page of 200 x 200 pixels: 1000 pixels a desktop unit, the
// desktop (0, 0)-(0.2, 0.2) filling it, so that desktop point (x, y) is
// pixel (1000 x, 200 - 1000 y).
class DesktopInterpretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDesktopInterpretModule();
    RegisterSheetAndForestInterpretModule();
    RegisterStandIns();
    CreateDefaultPalette();
    Protocol().clear();
    // The scoped services member is built before SetUp runs, so these two entries go on top of the
    // headless set.
    Services().Set<MessageRouterService>(&Capture);
    Services().Set<PictureReaderService>(&FakeReader);
    device = new TCanvasDevice();
    device->SetCanvas(&canvas);
    device->GetPage()->PageRect = {0, 0, 200, 200};
    device->GetPage()->SetResolution(1000, 1000);
    // Centre (0.1, 0.1) at scale 1 puts the middle of the desktop on pixel (100, 100), with 0.1
    // units, or 100 pixels, to each side.
    device->GetProjection()->Recalculate({0.1, 0.1}, device->GetPage(), 1);
    tmp = std::filesystem::temp_directory_path() / ("sulka_desktop_" + std::to_string(::getpid()));
    std::filesystem::create_directories(tmp);
  }
  void TearDown() override {
    // The device holds a bare pointer to the canvas, which is a member and still alive here. The
    // palette was made in SetUp and is freed here, so the next test starts with a fresh one.
    device->Free();
    GlobalPalette()->Free();
    std::filesystem::remove_all(tmp);
  }
  // Start has to come first, as it gives the interpret its device. Pumping at the end delivers
  // messages posted while drawing; without it a test could look at Protocol too early.
  void Draw(TInterpret* interpret, TElement* input) {
    interpret->Start(device);
    interpret->SetInput(input);
    interpret->DoIt();
    interpret->Finish();
    services.pump.ProcessMessages();
  }
  // Binary mode keeps "\r\n" and the Windows-1250 bytes as given. Writing to a name used before
  // replaces the old content, which the read-back test relies on.
  std::string File(const std::string& name, const std::string& bytes) {
    const std::string path = (tmp / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The result is released to the caller, who has to put it into an element that will own it. The
  // cast goes no further than TRectEntity, since the registered class may not be the one declared
  // here.
  TElement* Picture(const std::string& file, double minX, double minY, double maxX, double maxY) {
    TElement* e = CreateElementByName("TBMPFileElement").release();
    SetPropTextByName(e, "FileName", file);
    return Boxed(static_cast<TRectEntity*>(e), minX, minY, maxX, maxY);
  }

  ScopedHeadlessServices services;
  TCallCanvas canvas;
  TCanvasDevice* device = nullptr;
  std::filesystem::path tmp;
};

TEST_F(DesktopInterpretTest, DrawsTheDesktopAndEverythingOnIt) {
  Owned<TDesktop> desk(Boxed(new TDesktop(), 0, 0, 0.2, 0.2));
  desk->PenColor = 0x000080;
  auto* rect = Boxed(new TDrawRectangle(), 0.01, 0.01, 0.05, 0.05);
  rect->PenColor = 0x0000FF;
  rect->BrushColor = 0x00FF00;
  desk->SetNextElement(rect);
  auto* title = Boxed(new TText(), 0.02, 0.15, 0.1, 0.17);
  title->Text = "Lesní úsek";
  title->FontName = "Arial";
  title->Color = 0x800000;
  desk->SetNextElement(title);
  // From 0.1 to 0.101 is 0.001 desktop units, one pixel on this page, which is too low to be
  // written. Hence the single TextOut counted below.
  auto* tiny = Boxed(new TText(), 0.02, 0.1, 0.1, 0.101);
  tiny->Text = "drobné";
  desk->SetNextElement(tiny);
  auto* mark = Boxed(new TSelectedElement(), 0.1, 0.1, 0.12, 0.14);
  desk->SetNextElement(mark);
  const std::string png = File("mapa.png", "picture");
  desk->SetNextElement(Picture(png, 0.15, 0.02, 0.19, 0.05));
  desk->SetNextElement(Picture(png, 0.15, 0.1, 0.15, 0.1));
  // This file is never written. The box is a proper one, so the missing file is the only reason
  // for the picture not to appear, and its path has to turn up in the protocol.
  desk->SetNextElement(Picture((tmp / "chybi.png").string(), 0.15, 0.1, 0.19, 0.12));

  Owned<TDesktopInterpret> interpret(new TDesktopInterpret());
  Draw(interpret.get(), desk.get());

  struct Row {
    const char* name;
    std::string call;
    bool drawn;
  };
  // Y is turned over on the page. The rectangle from (0.01, 0.01) to (0.05, 0.05) has its top at
  // 200 - 50 = 150 and its bottom at 200 - 10 = 190. The selection's top left corner (0.1, 0.14)
  // is pixel (100, 60), and its handle reaches 5 pixels to each side of it, from 95,55 to 105,65.
  const Row rows[] = {
      {"the desktop frame in its pen and white brush", "Rectangle 0,0,200,200 pen 000080 brush FFFFFF", true},
      {"the drawn rectangle", "Rectangle 10,150,50,190 pen 0000FF brush 00FF00", true},
      {"the title with its box height as character height", "TextOut 20,30 Lesní úsek h=20 800000 Arial", true},
      {"a text under two pixels high", "TextOut 20,99 drobné", false},
      {"a handle at the selection's top left corner", "Rectangle 95,55,105,65 pen 808080 brush 000000", true},
      {"a handle in the middle of the selection's left edge", "Rectangle 95,75,105,85 pen 808080 brush 000000", true},
      {"a picture stretched into its box", "StretchDraw 150,150,190,180 4x3", true},
      {"a picture with an empty box at its own size", "Draw 150,100 4x3", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(canvas.Has(row.call), row.drawn) << fmt::format("{}", fmt::join(canvas.Calls, "\n"));
  }
  // Four corners and four edge middles. The handles are told apart from the other rectangles by
  // their pen colour, which nothing else on this desktop uses.
  EXPECT_EQ(std::count_if(canvas.Calls.begin(), canvas.Calls.end(),
                          [](const std::string& c) { return c.find("pen 808080") != std::string::npos; }),
            8)
      << "eight selection handles";
  EXPECT_EQ(canvas.Count("TextOut"), 1);
  ASSERT_EQ(Protocol().size(), 1u);
  EXPECT_EQ(Protocol()[0], "Soubor nenalezen: " + (tmp / "chybi.png").string());
}

TEST_F(DesktopInterpretTest, TextBlockWritesTheLinesThatFitItsBox) {
  // Lines 0.02 apart in a box two lines high: the lines at its top, one
  // line down and at its bottom edge are written; the rest fall below.
  auto* block = Boxed(new TTextBlock(), 0.02, 0.10, 0.18, 0.14);
  // Holds the block only until the desktop has taken it over. The release after SetNextElement is
  // needed, or both would free it.
  Owned<TTextBlock> owner(block);
  block->LineHeight = 0.02;
  block->TextHeight = 0.012;
  for (const char* line : {"první", "druhý", "třetí", "čtvrtý", "pátý"}) block->GetLines()->SetNextValue(line);
  Owned<TDesktop> desk(Boxed(new TDesktop(), 0, 0, 0.2, 0.2));
  desk->SetNextElement(block);
  owner.release();

  Owned<TDesktopInterpret> interpret(new TDesktopInterpret());
  Draw(interpret.get(), desk.get());
  // The box top 0.14 is pixel 60 and its bottom 0.10 is pixel 100. Lines of 20 pixels start at 60,
  // 80 and 100, so the third begins exactly on the bottom edge and still counts, while the fourth
  // would start at 120. The text height of 0.012 gives h=12.
  EXPECT_TRUE(canvas.Has("TextOut 20,60 první h=12"));
  EXPECT_TRUE(canvas.Has("TextOut 20,80 druhý h=12"));
  EXPECT_TRUE(canvas.Has("TextOut 20,100 třetí h=12"));
  EXPECT_FALSE(canvas.Has("TextOut 20,120 čtvrtý"));
  EXPECT_FALSE(canvas.Has("TextOut 20,140 pátý"));
}

TEST_F(DesktopInterpretTest, TextBlockLinesFromFileJoinedAndSorted) {
  // The file is written in Windows-1250, while the lines are expected back in UTF-8, so reading
  // has to convert them. The line break after the last word must not add an empty fourth line.
  const std::string path = File("radky.txt", Utf8ToCp1250("Žebrák\r\nalej\r\nBuk\r\n"));
  Owned<TTextBlock> block(new TTextBlock());
  EXPECT_DOUBLE_EQ(block->LineHeight, 0.015);
  EXPECT_DOUBLE_EQ(block->TextHeight, 0.01);
  EXPECT_EQ(block->GetLinesCount(), 0);
  block->SetFileName(path);
  EXPECT_EQ(block->LineTexts(), (std::vector<std::string>{"Žebrák", "alej", "Buk"}));

  block->Delimiter = " - ";
  Owned<TStringListElement> plus(TStringListElement::CreateFromList({}));
  for (const char* v : {"1", "2", "3"}) plus->SetNextValue(v);
  // Joins the two lists line by line with the delimiter between them, and the joined text becomes
  // the line itself. That is why the refused second list must leave "Buk - 3" just as it was.
  block->SetLinesPlus(plus.get());
  EXPECT_EQ(block->LineTexts(), (std::vector<std::string>{"Žebrák - 1", "alej - 2", "Buk - 3"}));
  // A list of another length changes nothing.
  plus->SetNextValue("4");
  block->SetLinesPlus(plus.get());
  EXPECT_EQ(block->GetLinesCount(), 3);
  EXPECT_EQ(block->LineTexts()[2], "Buk - 3");

  block->SetSorted(true);
  // Case is ignored when sorting: by byte value "Buk" would come before "alej". The joined parts
  // move with their lines.
  EXPECT_EQ(block->LineTexts(), (std::vector<std::string>{"alej - 2", "Buk - 3", "Žebrák - 1"}));
  // A missing file keeps the lines and the name.
  block->SetFileName((tmp / "chybi.txt").string());
  EXPECT_EQ(block->GetLinesCount(), 3);
  EXPECT_EQ(GetPropTextByName(block.get(), "LinesCount"), "3");
}

TEST_F(DesktopInterpretTest, TextBlockReadBackKeepsItsSavedLines) {
  // The file it names has changed since; the saved lines stay.
  const std::string path = File("radky.txt", "stary\r\n");
  Owned<TTextBlock> block(new TTextBlock());
  // Reads "stary" from the file at once. The second line is added by hand, so the saved block
  // holds something the file never had.
  block->SetFileName(path);
  block->GetLines()->SetNextValue("druhý");
  File("radky.txt", "novy\r\n");
  auto* save = new TSave();
  save->FileName = (tmp / "blok.fnr").string();
  save->SetInput(block.get());
  save->DoIt();
  save->Free();
  auto* load = new TLoad();
  load->FileName = (tmp / "blok.fnr").string();
  load->DoIt();
  // The output is taken over before the loader is freed and lives on without it.
  Owned<TElement> loaded(load->GetOutput());
  load->Free();
  auto* back = loaded ? loaded->As<TTextBlock>() : nullptr;
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetFileName(), path);
  // If loading set the file name in the way SetFileName does, the changed file would be read again
  // and "novy" would show up here.
  EXPECT_EQ(back->LineTexts(), (std::vector<std::string>{"stary", "druhý"}));
  EXPECT_EQ(back->GetLinesCount(), 2);
  EXPECT_EQ(back->GetLines()->GetCount(), 2) << "no second list";
}

TEST_F(DesktopInterpretTest, ViewDrawsItsModelInsideItsBoxAndPutsThePageBack) {
  struct Row {
    const char* name;
    double minX, maxX;         // the view's box along X (desktop units)
    std::string lineEnd;       // where the model line ends on the page
    std::string notDrawnPast;  // a pixel the line must not reach
  };
  const Row rows[] = {
      // The view (0.05..0.15) shows model X 450..550 at scale 1000; the line
      // runs on to X 600 but stops at the view's right edge.
      {"view inside the page", 0.05, 0.15, "LineTo 150,100", "LineTo 200,100"},
      // Half outside the page: only its visible part is drawn.
      {"view half outside the page", 0.15, 0.25, "LineTo 200,100", "LineTo 250,100"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    canvas.Calls.clear();
    Owned<TDesktop> desk(Boxed(new TDesktop(), 0, 0, 0.2, 0.2));
    auto* view = Boxed(new TView(), row.minX, 0.05, row.maxX, 0.15);
    desk->SetNextElement(view);
    // Boxed has only set the edges, so the projection has to catch up before the scale and the
    // centre are set.
    view->GetProjection()->Recalculate();
    view->SetScale(1000);
    // The model is shifted along with the box. In the first row the centre is 500 and the view
    // shows X 450 to 550; in the second it is 600 and the view shows 550 to 650.
    view->SetModelCenterX(500 + (row.minX - 0.05) * 1000);
    view->SetModelCenterY(500);
    auto* model = new TRectEntity();
    auto* line = new TPolyLineElement();
    // The line sticks out of the view at both ends: from X 410 to 700 in the first row and from
    // 510 to 800 in the second. At scale 1000 one model unit is one pixel, so an uncut line would
    // run far past the expected end.
    line->AddXY(450 + (row.minX - 0.05) * 1000 - 40, 500);
    line->AddXY(600 + (row.minX - 0.05) * 1000 + 100, 500);
    line->RecalculateBoundsFromCoords();
    model->AddElement(line);
    model->ExtendByChildren();
    view->SetModel(model);

    TPageProjection* p = device->GetProjection();
    // The values are noted before drawing because the view is drawn through the same device. If
    // its centre or scale were left behind, whatever comes after the view on the desktop would be
    // drawn in model coordinates.
    const double cx = p->GetCenter_X(), cy = p->GetCenter_Y(), scale = p->GetScale();
    Owned<TDesktopInterpret> interpret(new TDesktopInterpret());
    Draw(interpret.get(), desk.get());
    EXPECT_TRUE(canvas.Has(row.lineEnd)) << fmt::format("{}", fmt::join(canvas.Calls, "\n"));
    EXPECT_FALSE(canvas.Has(row.notDrawnPast));
    EXPECT_DOUBLE_EQ(p->GetCenter_X(), cx);
    EXPECT_DOUBLE_EQ(p->GetCenter_Y(), cy);
    EXPECT_DOUBLE_EQ(p->GetScale(), scale);
    // A draw rectangle left switched on would go on limiting later drawing to the view's box.
    EXPECT_FALSE(device->GetPage()->UseDrawRect);
  }
}

TEST_F(DesktopInterpretTest, ViewInterpretTakesOnlyInterpretScripts) {
  Owned<TViewInterpret> interpret(new TViewInterpret());
  // The first request makes a standard script and later ones give the same pointer, so an
  // interpret can be used without setting a script.
  TInterpretScript* standard = interpret->GetInterpretScript();
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(interpret->GetInterpretScript(), standard);
  Owned<TElement> other(new TRectEntity());
  // An element of another class is refused without a word and the script in use stays. The refused
  // element remains the test's own, so it sits in an Owned.
  interpret->SetInterpretScript(other.get());
  EXPECT_EQ(interpret->GetInterpretScript(), standard);
  auto* mine = new TInterpretScript();
  interpret->SetInterpretScript(mine);
  EXPECT_EQ(interpret->GetInterpretScript(), mine);
}

TEST_F(DesktopInterpretTest, MapSheetsShowTheirNamesBelowTheirScale) {
  // 1:600,000: the names of 1:10,000 sheets are written, those of 1:5000
  // sheets are not; each series has its frame colour.
  device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 600000);
  Owned<TRectEntity> sheets(new TRectEntity());
  auto* ten = Boxed(new TSMO_10(), -5000, -5000, 0, 0);
  ten->SetName("24-22-04");
  auto* five = Boxed(new TSMO_5(), 0, 0, 2500, 2000);
  five->SetName("Vranov 5-1");
  auto* two = Boxed(new TSMO_2(), 500000, 500000, 501000, 501000);  // off the page
  two->SetName("daleko");
  sheets->AddElement(ten);
  sheets->AddElement(five);
  sheets->AddElement(two);
  Owned<TSMO_Interpret> interpret(new TSMO_Interpret());
  Draw(interpret.get(), sheets.get());
  EXPECT_TRUE(canvas.Has("TextOut")) << fmt::format("{}", fmt::join(canvas.Calls, "\n"));
  bool tenNamed = false, fiveNamed = false;
  for (const std::string& c : canvas.Calls) {
    // Searches inside the call instead of at its start, since the place of the name is not fixed
    // here. The font colour and name stand at the end of a TextOut, so both finds together tie the
    // name to its colour.
    tenNamed |= c.find("24-22-04") != std::string::npos && c.find("0000FF Arial") != std::string::npos;
    fiveNamed |= c.find("Vranov") != std::string::npos;
  }
  EXPECT_TRUE(tenNamed);
  EXPECT_FALSE(fiveNamed);
  // Two frames for three sheets: the one off the page is left out altogether, not only its name.
  EXPECT_EQ(canvas.Count("Rectangle"), 2);
  EXPECT_TRUE(std::any_of(canvas.Calls.begin(), canvas.Calls.end(),
                          [](const std::string& c) { return c.find("pen 008000 brush clear") != std::string::npos; }));
}

TEST_F(DesktopInterpretTest, ForestInterpretsFindTheirFeatureClassByName) {
  auto* stand = new Tgis_Porost();
  auto* area = new TAreaElement();
  // The first point is not repeated at the end, so the area's outline is given open.
  for (auto [x, y] : {std::pair{0.05, 0.05}, {0.15, 0.05}, {0.15, 0.15}, {0.05, 0.15}}) area->AddXY(x, y);
  area->RecalculateBoundsFromCoords();
  stand->SetGeometry(area);
  stand->Barva = 4;
  stand->Znacka = 5;
  Owned<TRectEntity> layer(new TRectEntity());
  layer->AddElement(stand);
  layer->ExtendByChildren();

  struct Row {
    const char* name;
    TInterpret* interpret;
    bool drawn;
  };
  // The same layer is offered to three interprets. Only the first one's class matches the stand;
  // the second one's class is registered but has no feature here. In both failing cases the
  // interpret has to pass over the stand quietly.
  Row rows[] = {
      {"the stand interpret draws stands", new Tgis_PorostInterpret(), true},
      {"the compartment interpret does not", new Tgis_OddeleniInterpret(), false},
      {"an interpret whose class is not there yet draws nothing", new Tgis_LTInterpret(), false},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    canvas.Calls.clear();
    // Takes over the interpret made in the table, so it is freed at the end of its own round.
    Owned<TInterpret> owned(row.interpret);
    Draw(row.interpret, layer.get());
    // The fill comes from the stand's Barva: code 4 is turned into a colour by the same function
    // the test calls, so the check does not depend on the palette's actual values.
    EXPECT_EQ(canvas.Has(fmt::format("Polygon brush {:06X}", ColorCodeToColor(4))), row.drawn)
        << fmt::format("{}", fmt::join(canvas.Calls, "\n"));
  }

}

// The standard script walked by the universal interpret: a stand inside a
// compartment that has an interpret of its own is drawn all the same.
TEST_F(DesktopInterpretTest, UnitsBelowAUnitWithAnInterpretAreDrawn) {
  Owned<TUniversalMavelScriptCreator> creator(new TUniversalMavelScriptCreator());
  creator->DoIt();
  auto* script = creator->GetOutput()->As<TInterpretScript>();
  creator->SetOutput(nullptr);
  Owned<TRectEntity> root(new TRectEntity());
  auto* compartment = static_cast<TGeometryElement*>(CreateElementByName("Tgis_Oddeleni").release());
  root->SetNextElement(compartment);
  auto* stand = static_cast<TGeometryElement*>(CreateElementByName("Tgis_Porost").release());
  // Set by name and as text, because the stand was created by name and its C++ class is not known
  // for certain here.
  SetPropTextByName(stand, "Barva", "4");
  SetPropTextByName(stand, "Znacka", "1");
  auto* square = new TAreaElement();
  for (auto [x, y] : {std::pair{0.05, 0.05}, {0.05, 0.15}, {0.15, 0.15}, {0.15, 0.05}}) square->AddXY(x, y);
  square->RecalculateBoundsFromCoords();
  stand->SetGeometry(square);
  compartment->SetNextElement(stand);
  // Comes after the stand has its geometry and its place in the compartment, as the compartment
  // has no geometry of its own and the bounds can only come from below it.
  root->RecalculateBounds();
  Owned<TUniversalInterpret> universal(new TUniversalInterpret());
  // This interpret is given its device directly instead of going through the fixture's Draw, so
  // the test also has to take the device away again and pump the messages itself.
  universal->SetDevice(device);
  universal->SetScript(script);
  universal->SetInput(root.get());
  universal->DoIt();
  universal->SetDevice(nullptr);
  services.pump.ProcessMessages();
  // Either call will do. What matters is that a shape was filled in the stand's colour, which
  // shows that the walk went on below the compartment.
  EXPECT_TRUE(canvas.Has(fmt::format("PolyPolygon brush {:06X}", ColorCodeToColor(4))) ||
              canvas.Has(fmt::format("Polygon brush {:06X}", ColorCodeToColor(4))))
      << fmt::format("{}", fmt::join(canvas.Calls, "\n"));
}

TEST_F(DesktopInterpretTest, StandardScriptChoosesTheseInterprets) {
  Owned<TUniversalMavelScriptCreator> creator(new TUniversalMavelScriptCreator());
  creator->DoIt();
  Owned<TInterpretScript> script(creator->GetOutput()->As<TInterpretScript>());
  struct Row {
    const char* name;
    Owned<TElement> element;
    const char* interpret;  // empty: none
  };
  Row rows[] = {
      {"a stand", Owned<TElement>(new Tgis_Porost()), "Tgis_PorostInterpret"},
      {"a desktop", Owned<TElement>(new TDesktop()), "TDesktopInterpret"},
      {"a 1:10000 sheet, below the 1:5000 node", Owned<TElement>(new TSMO_10()), "TSMO_Interpret"},
      {"a 1:2000 sheet has no node of its own", Owned<TElement>(new TSMO_2()), ""},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The answer is null when no node of the script fits the element. The comparison below turns
    // that into an empty string to match the table.
    TInterpret* chosen = script->InterpretFor(row.element.get());
    EXPECT_EQ(chosen ? chosen->ClassName() : std::string(), row.interpret);
  }
}

}  // namespace
}  // namespace sulka
