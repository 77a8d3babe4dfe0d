// The tools over the block format's texts and points: labels cut into their
// pieces, text boxes measured with the shipped stroke fonts and styles,
// labels split into separate texts, and texts and point symbols turned into
// lines and rectangular areas.
#include "editing/annotation/texttools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/base/paths.h"
#include "platform/services.h"
#include "core/elements/message.h"
#include "core/elements/messagecodes.h"
#include "core/elements/owned.h"
#include "editing/editors/polylinedevice.h"
#include "exchange/block/blockelements.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "geometry/rectentity.h"
#include "render/drawing/device.h"
#include "render/drawing/pointsymbols.h"
#include "render/drawing/strokefont.h"
#include "render/recording_canvas.h"
#include "datafolders.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

using testing::TRecordingCanvas;

// A canvas device at ten pixels a model unit, a map of 1:1000, the shipped
// data folders and a layer for the tools' input.
struct TextFixture {
  // The canvas is attached before the projection is computed, since Recalculate takes the page
  // from the device.
  TextFixture() {
    device = new TCanvasDevice();
    device->SetCanvas(&canvas);
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
    device->GetProjection()->SetVirtualScale(1000);
    input = new TGeometryElementCollection();
  }
  // The destructor body runs before the members are destroyed, so the input and the device go
  // while the canvas, the folders and the services still exist.
  ~TextFixture() {
    input->Free();
    device->Free();
  }

  // A text of the plain font a model unit a font unit, unstyled.
  TMavelTextElement* AddText(const std::string& s, int druh = 1, double x = 100, double y = 200) {
    // The element and its geometry are handed on as raw pointers. The tests free a text only
    // through the collection, so the returned pointer is good only while the text stays in
    // `input`.
    auto* t = new TMavelTextElement();
    auto* g = new TTextElement();
    g->Text = s;
    t->SetGeometry(g);
    t->Druh = static_cast<int16_t>(druh);
    t->TextMode = kSizeModeD;
    t->Height = 1;
    t->WidthCoef = 1;
    // A code page set on purpose: the splitting test checks that pieces cut from a text carry the
    // same one.
    t->CodePage = TCodePage::cpWindows;
    t->GetStartPoint()->SetX(x);
    t->GetStartPoint()->SetY(y);
    // Texts are appended, so the order of the AddText calls is the order the tests expect from
    // Texts().
    input->SetNextElement(t);
    return t;
  }
  // A point has no extent of its own here: the minimum corner of its bounds holds the place where
  // the symbol is drawn.
  TMavelPointElement* AddPoint(int druh, int znacka, double x, double y) {
    auto* p = new TMavelPointElement();
    auto* g = new TPointElement();
    g->SetMinX(x);
    g->SetMinY(y);
    p->SetGeometry(g);
    p->Druh = static_cast<int16_t>(druh);
    p->Znacka = static_cast<int16_t>(znacka);
    input->SetNextElement(p);
    return p;
  }

  // Declared first, so the services are set up before the other members and torn down after them.
  ScopedHeadlessServices services;
  testing::DataFolders folders;
  TRecordingCanvas canvas;
  TCanvasDevice* device = nullptr;
  TGeometryElementCollection* input = nullptr;
};

// The width of the string in the font text's attributes, from the renderer.
double FontWidth(TDevice* device, const std::string& s, int font = 0, double height = 1) {
  // A renderer separate from the tool under test, set up like the texts of AddText (size mode D,
  // height 1), so an expected width does not come from the tool itself. The code page differs from
  // AddText's, which makes no difference to the plain ASCII strings measured here.
  Owned<TBGIFont> renderer(new TBGIFont());
  Owned<TBGIText> text(new TBGIText());
  text->FontNumber = static_cast<uint8_t>(font);
  text->SizeMode = kSizeModeD;
  text->Height = height;
  text->SetCodePage(TCodePage::cpLatin2);
  renderer->SetDevice(device);
  renderer->SetText(text.get());
  return renderer->GetTextWidth(s);
}

// Each text becomes "text:kind", such as "12:1", in child order. Elements that are not texts are
// left out without a trace, so this list alone does not prove that the container holds nothing
// else.
std::vector<std::string> Texts(TEntity* list) {
  std::vector<std::string> out;
  for (TElement* e : list->Children())
    if (auto* t = e->As<TMavelTextElement>()) out.push_back(fmt::format("{}:{}", t->GetText(), t->Druh));
  return out;
}

// A label is read as dashes, letters, body, dashes and rest, with the blanks between them dropped.
// "-- 7a --" gives the prefix "--", no letters, the body "7a" and the suffix "--". Letters after a
// digit stay in the body, so "A12b" is "A" and "12b", and a second word after the letters becomes
// the body, so "A B 12" leaves "12" as the rest.
TEST(CutLabel, PiecesFromTheLeft) {
  struct Row {
    const char* text;
    // False only for the bare number and the empty label among the rows. It is true for "12-3" as
    // well, though TSeparateNoNumberTexts then keeps that text whole because of its rest.
    bool split;
    LabelPieces pieces;
  };
  const Row rows[] = {
      {"12", false, {"", "", "12", "", ""}},
      {"12-", true, {"", "", "12", "-", ""}},
      {"12 __", true, {"", "", "12", "__", ""}},
      {"AB", true, {"", "AB", "", "", ""}},
      {"AB 12", true, {"", "AB", "12", "", ""}},
      {"A12b", true, {"", "A", "12b", "", ""}},
      {"--", true, {"--", "", "", "", ""}},
      {"-- 7a --", true, {"--", "", "7a", "--", ""}},
      {"Žď 5", true, {"", "Žď", "5", "", ""}},
      // Whatever follows the trailing dashes is the rest.
      {"12-3", true, {"", "", "12", "-", "3"}},
      {"A B 12", true, {"", "A", "B", "", "12"}},
      {"", false, {"", "", "", "", ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(LabelWantsSplit(row.text), row.split);
    const LabelPieces p = CutLabel(row.text);
    EXPECT_EQ(p.Prefix, row.pieces.Prefix);
    EXPECT_EQ(p.Letters, row.pieces.Letters);
    EXPECT_EQ(p.Body, row.pieces.Body);
    EXPECT_EQ(p.Suffix, row.pieces.Suffix);
    EXPECT_EQ(p.Rest, row.pieces.Rest);
  }
  // The length is given because a string built from the literal alone would end at the first zero
  // byte. The seven characters are a blank, a zero, a blank, "12", a blank and a zero: both blanks
  // and zeros are trimmed, at either end.
  EXPECT_EQ(TrimLabel(std::string(" \0 12 \0", 7)), "12");
}

TEST(CheckMavelTextRectangle, BoxesFromTheFont) {
  TextFixture f;
  struct Row {
    const char* name;
    std::string text;
    double angle;
    double width;  // along the base line
  };
  const double wABC = FontWidth(f.device, "ABC");
  // The row with 1000 letters expects the width of only kMaxStrokeTextLength letters, the point
  // where the font stops.
  const double wLong = FontWidth(f.device, std::string(kMaxStrokeTextLength, 'W'));
  const Row rows[] = {
      {"a plain text", "ABC", 0, wABC},
      {"turned a quarter", "ABC", M_PI / 2, wABC},
      // A damaged block's text longer than any label: measured as the font
      // cuts it.
      {"longer than any label", std::string(1000, 'W'), 0, wLong},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TMavelTextElement* t = f.AddText(row.text, 1, 100, 200);
    t->Direction = row.angle;
    Owned<TCheckMavelTextRectangle> tool(new TCheckMavelTextRectangle());
    tool->SetDevice(f.device);
    // The input is the text itself, not the collection; the other tests of this tool pass the
    // collection, and both must work.
    tool->SetInput(t);
    tool->DoIt();
    TGeometry* g = t->GetGeometry();
    // Read after the run, when the tool's font has been set up for this one text.
    const double height = tool->Font()->GetTextHeight();
    // Without these guards an empty box at the start point would satisfy the checks below.
    ASSERT_GT(row.width, 0);
    ASSERT_GT(height, 0);
    // The unturned box grows right and up from the start point. A quarter turn counter-clockwise
    // takes a corner (w, h) to (-h, w), so the width then runs up from y 200 and the height runs
    // left from x 100.
    if (row.angle == 0) {
      EXPECT_NEAR(g->GetMinX(), 100, 1e-9);
      EXPECT_NEAR(g->GetMinY(), 200, 1e-9);
      EXPECT_NEAR(g->GetMaxX(), 100 + row.width, 1e-9);
      EXPECT_NEAR(g->GetMaxY(), 200 + height, 1e-9);
    } else {
      EXPECT_NEAR(g->GetMinX(), 100 - height, 1e-9);
      EXPECT_NEAR(g->GetMaxX(), 100, 1e-9);
      EXPECT_NEAR(g->GetMinY(), 200, 1e-9);
      EXPECT_NEAR(g->GetMaxY(), 200 + row.width, 1e-9);
    }
    // The reference point is the start point.
    EXPECT_NEAR(g->GetAbsRefX(), 100, 1e-9);
    EXPECT_NEAR(g->GetAbsRefY(), 200, 1e-9);
    // The fixture is shared by the rows, so each row removes its text before the next one is
    // added.
    f.input->FreeElement(t);
  }
}

// The text's own attributes, or its kind's style written back into it.
TEST(CheckMavelTextRectangle, StyleOfTheKind) {
  struct Row {
    const char* name;
    // InfoByDruh takes over size mode and height from the style. ColorByDruh adds the colour, but
    // only together with InfoByDruh, as the last row shows.
    bool info, colour;
    uint8_t mode;
    double height;
    int barva;
  };
  // Kind 1 of the shipped styles: 2.5 mm at the map scale, colour 13.
  const Row rows[] = {
      {"own attributes", false, false, kSizeModeD, 1, 7},
      {"the style's attributes", true, false, kSizeModeM, 2.5, 7},
      {"and its colour", true, true, kSizeModeM, 2.5, 13},
      {"the colour alone is not taken", false, true, kSizeModeD, 1, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TextFixture f;
    // Another text of the same kind goes first, so the one checked is not the first the tool
    // meets.
    f.AddText("12", 1);
    TMavelTextElement* t = f.AddText("12", 1, 100, 300);
    // Differs from the style's 13, so a colour that was taken over can be told from one that was
    // kept.
    t->Barva = 7;
    Owned<TCheckMavelTextRectangle> tool(new TCheckMavelTextRectangle());
    tool->SetDevice(f.device);
    tool->InfoByDruh = row.info;
    tool->ColorByDruh = row.colour;
    tool->SetInput(f.input);
    tool->DoIt();
    EXPECT_EQ(t->TextMode, row.mode);
    EXPECT_DOUBLE_EQ(t->Height, row.height);
    EXPECT_EQ(t->Barva, row.barva);
    EXPECT_GT(t->GetGeometry()->GetMaxX(), 100);
  }
}

TEST(CheckMavelTextRectangle, NothingWithoutDeviceOrTextGeometry) {
  TextFixture f;
  TMavelTextElement* t = f.AddText("ABC");
  // Bounds that no measurement could give for a text starting at x 100: a maximum x still at 3
  // means that the run left them alone.
  t->GetGeometry()->SetBounds({1, 2, 3, 4});
  // A text with no geometry has nothing to take a box. The run with a device must pass over it and
  // must not create a geometry for it.
  auto* bare = new TMavelTextElement();
  f.input->SetNextElement(bare);
  Owned<TCheckMavelTextRectangle> tool(new TCheckMavelTextRectangle());
  tool->SetInput(f.input);
  tool->DoIt();
  EXPECT_DOUBLE_EQ(t->GetGeometry()->GetMaxX(), 3);
  // The same tool runs again, now with a device, which shows that the first run did nothing for
  // want of the device alone.
  tool->SetDevice(f.device);
  tool->DoIt();
  EXPECT_GT(t->GetGeometry()->GetMaxX(), 100);
  EXPECT_EQ(bare->GetGeometry(), nullptr);
}

// The texts of kinds 1 (Style) and 3 (AltStyle) are separated; the letters
// go to kind 2 and 4.
TEST(SeparateNoNumberTexts, TextsIntoPieces) {
  struct Row {
    const char* text;
    int druh;
    std::vector<std::string> input;  // text:kind after the run
    std::vector<std::string> lins;
    // Counts changed texts, not pieces: "_ 7a --" yields two new texts but counts once, and a lone
    // "Ab", which only changes its kind, counts too.
    int modified;
  };
  const Row rows[] = {
      {"12", 1, {"12:1"}, {}, 0},
      {"12-", 1, {"12:1"}, {"-:1"}, 1},
      {"Ab", 1, {"Ab:2"}, {}, 1},
      {"Ab 12", 1, {"12:1", "Ab:2"}, {}, 1},
      {"X 5", 3, {"5:3", "X:4"}, {}, 1},
      {"--", 1, {}, {"--:1"}, 1},
      {"_ 7a --", 1, {"7a:1"}, {"_:1", "--:1"}, 1},
      {"Ab", 6, {"Ab:6"}, {}, 0},
      // The rest after the dashes would be lost: the text stays whole.
      {"12-3", 1, {"12-3:1"}, {}, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TextFixture f;
    f.AddText(row.text, row.druh);
    Owned<TSeparateNoNumberTexts> tool(new TSeparateNoNumberTexts());
    tool->SetDevice(f.device);
    // Style pairs with NStyle and AltStyle with NAltStyle: the letters of a kind 1 text get kind
    // 2, those of a kind 3 text kind 4. A text of another kind, such as 6, is not touched.
    tool->Style = 1;
    tool->AltStyle = 3;
    tool->NStyle = 2;
    tool->NAltStyle = 4;
    tool->LinkDistance = 2;
    tool->SetInput(f.input);
    tool->DoIt();
    EXPECT_EQ(tool->Error, 0);
    // The number stays in the original element at its old position and the letters are appended
    // after it, hence "12:1" before "Ab:2". Dashes leave the input for the list of GetLins(), so a
    // text of dashes alone leaves the input empty.
    EXPECT_EQ(Texts(f.input), row.input);
    EXPECT_EQ(Texts(tool->GetLins()), row.lins);
    EXPECT_EQ(tool->NModify, row.modified);
    // The test does not set this flag, yet it must be on after the run, as the pieces are measured
    // in the style of their kind.
    EXPECT_TRUE(tool->InfoByDruh);
  }
}

TEST(SeparateNoNumberTexts, PiecesLeftToRight) {
  TextFixture f;
  TMavelTextElement* t = f.AddText("-- AB 12 _", 1, 100, 200);
  f.AddText("AB 7", 1, 500, 200);
  f.AddText("A B 12", 1, 900, 200);
  Owned<TSeparateNoNumberTexts> tool(new TSeparateNoNumberTexts());
  tool->SetDevice(f.device);
  tool->Style = 1;
  tool->NStyle = 2;
  tool->LinkDistance = 3;
  tool->SetInput(f.input);
  tool->DoIt();
  // The three originals keep their places and the new letters follow in the order of their
  // sources, so index 3 belongs to the first text and index 4 to the second. The assertion stops
  // the test before those indexes are used on a wrong list.
  ASSERT_EQ(Texts(f.input), (std::vector<std::string>{"12:1", "7:1", "A B 12:1", "AB:2", "AB:2"}));
  ASSERT_EQ(Texts(tool->GetLins()), (std::vector<std::string>{"--:1", "_:1"}));
  const auto start = [](TElement* e) { return e->As<TMavelTextElement>()->GetStartPoint()->GetX(); };
  auto* dashes = tool->GetLins()->Children()[0]->As<TMavelTextElement>();
  auto* letters = f.input->Children()[3]->As<TMavelTextElement>();
  auto* trailing = tool->GetLins()->Children()[1]->As<TMavelTextElement>();
  EXPECT_DOUBLE_EQ(start(dashes), 100);
  // Each piece starts where the measured box of the one before it ends, so the pieces have to be
  // measured from left to right. LinkDistance, here 3, is added next to dashes only.
  EXPECT_DOUBLE_EQ(start(letters), dashes->GetMaxX() + 3);
  // `t` is the original element, now holding just "12" and moved right to make room for the dashes
  // and the letters.
  EXPECT_DOUBLE_EQ(start(t), letters->GetMaxX());  // no gap after the letters
  EXPECT_DOUBLE_EQ(start(trailing), t->GetMaxX() + 3);
  for (TMavelTextElement* piece : {dashes, letters, trailing}) {
    EXPECT_DOUBLE_EQ(piece->GetStartPoint()->GetY(), 200);
    EXPECT_EQ(piece->CodePage, TCodePage::cpWindows);
    // Measured in the style of its kind.
    EXPECT_EQ(piece->TextMode, kSizeModeM);
    EXPECT_GT(piece->GetMaxX(), start(piece));
  }
  // A letter prefix and a number: the letters where the text began.
  auto* second = f.input->Children()[4]->As<TMavelTextElement>();
  EXPECT_DOUBLE_EQ(start(second), 500);
  EXPECT_DOUBLE_EQ(start(f.input->Children()[1]), second->GetMaxX());
  // Three texts went in, but "A B 12" stays whole and is not counted.
  EXPECT_EQ(tool->NModify, 2);
  // The text with something after its dashes is named.
  ASSERT_EQ(f.services.ui.Texts().size(), 1u);
  EXPECT_NE(f.services.ui.Texts()[0].find("\"A B 12\""), std::string::npos);
}

TEST(SeparateNoNumberTexts, Errors) {
  TextFixture f;
  // A valid element that cannot hold children, which sets error 3 apart from the missing input of
  // error 1.
  Owned<T2DCoordinate> notAContainer(new T2DCoordinate());
  struct Row {
    const char* name;
    TElement* input;
    bool device;
    int error;
  };
  const Row rows[] = {
      {"no input", nullptr, true, 1},
      {"no device", f.input, false, 2},
      {"not a container", notAContainer.get(), true, 3},
      {"a run", f.input, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Owned<TSeparateNoNumberTexts> tool(new TSeparateNoNumberTexts());
    // The device is left unset instead of being set to null, so the row tests a tool as it is when
    // new.
    if (row.device) tool->SetDevice(f.device);
    tool->SetInput(row.input);
    tool->DoIt();
    EXPECT_EQ(tool->Error, row.error);
  }
}

// Gives "kind/colour/symbol" for each child. Anything that is not a line with a polyline geometry
// still takes an entry, "not a line", so a stray element fails the comparison instead of vanishing
// from it.
std::vector<std::string> LineAttributes(TEntity* output) {
  std::vector<std::string> out;
  for (TElement* e : output->Children()) {
    auto* line = e->As<TMavelLineElement>();
    auto* g = line && line->GetGeometry() ? line->GetGeometry()->As<TPolyLineElement>() : nullptr;
    out.push_back(g ? fmt::format("{}/{}/{}", line->Druh, line->Barva, line->Znacka) : "not a line");
  }
  return out;
}

// Stroke counts of the shipped plain font: H three strokes, I three (the
// upright and its serifs), L one bent stroke.
TEST(MavelTextToLines, AStrokeALine) {
  struct Row {
    const char* text;
    size_t lines;
  };
  // The counts add up by letter: "HIL" is 3 + 3 + 1 = 7, and "I I" is 3 + 3 = 6 because the blank
  // draws nothing.
  const Row rows[] = {{"H", 3}, {"HIL", 7}, {"I I", 6}, {"", 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    TextFixture f;
    f.AddText(row.text);
    // If the point were drawn, its strokes would raise the line count and lie left of x 100.
    f.AddPoint(5, 1068, 0, 0);  // not a text: skipped
    Owned<TMavelTextToLines> tool(new TMavelTextToLines());
    tool->SetDevice(f.device);
    tool->SetInput(f.input);
    tool->DoIt();
    EXPECT_EQ(tool->Error, 0);
    // No output was set, so the tool must have made its own collection.
    auto* output = tool->GetOutput()->As<TGeometryElementCollection>();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(LineAttributes(output), std::vector<std::string>(row.lines, "1/13/0"));
    for (TElement* e : output->Children()) EXPECT_GE(e->As<TMavelLineElement>()->GetMinX(), 100);
    // Nothing reached the real device's picture but the pen.
    for (const std::string& call : f.canvas.Drawn()) EXPECT_EQ(call.rfind("LineTo", 0), std::string::npos) << call;
  }
}

TEST(MavelTextToLines, TheLetterH) {
  TextFixture f;
  f.AddText("H");
  // The output is supplied by the caller this time. It is declared before the tool and therefore
  // outlives it.
  Owned<TGeometryElementCollection> output(new TGeometryElementCollection());
  Owned<TMavelTextToLines> tool(new TMavelTextToLines());
  tool->SetDevice(f.device);
  tool->SetInput(f.input);
  tool->SetOutput(output.get());
  tool->DoIt();
  std::vector<std::string> lines;
  for (TElement* e : output->Children()) {
    std::string s;
    for (const TPointRec& p : e->As<TMavelLineElement>()->GetGeometry()->As<TPolyLineElement>()->Points())
      s += fmt::format("{}{:g},{:g}", s.empty() ? "" : " ", p.X, p.Y);
    lines.push_back(s);
  }
  // From the last stroke to the first.
  EXPECT_EQ(lines, (std::vector<std::string>{"101,206 109,206", "109,200 109,212", "101,200 101,212"}));
  // The collection's own bounds must cover the added lines: the left upright at x 101 and the top
  // of the letter at y 212.
  EXPECT_DOUBLE_EQ(output->GetMinX(), 101);
  EXPECT_DOUBLE_EQ(output->GetMaxY(), 212);
  // The capturing device and its list are gone with the run.
  EXPECT_EQ(tool->FindElementByClass(TPolyLine_Device::StaticClass()), nullptr);
}

TEST(TextsAndPointsToGeometry, NothingWithoutDevice) {
  TextFixture f;
  f.AddText("H");
  f.AddPoint(5, 1068, 0, 0);
  // Held through the base class, since the four tools keep the same rule: without a device they
  // report error 1 and create no output. In TSeparateNoNumberTexts the missing device is error 2.
  std::vector<Owned<TTool>> tools;
  tools.emplace_back(new TMavelTextToLines());
  tools.emplace_back(new TMavelTextToShapes());
  tools.emplace_back(new TMavelPointToLines());
  tools.emplace_back(new TMavelPointToShapes());
  for (Owned<TTool>& tool : tools) {
    SCOPED_TRACE(tool->ClassName());
    tool->SetInput(f.input);
    tool->DoIt();
    EXPECT_EQ(tool->Error, 1);
    EXPECT_EQ(tool->GetOutput(), nullptr);
  }
}

// Writes the points as "x,y x,y" for comparison as text. Rounding to thousandths hides the tiny
// remainders of a turn by M_PI / 2, whose cosine is not exactly zero in floating point. The
// argument has to be a TPolyElement.
std::string Ring(TGeometry* area) {
  std::vector<TPointRec> points;
  area->As<TPolyElement>()->GetPoints(points);
  std::string s;
  for (const TPointRec& p : points)
    s += fmt::format("{}{:g},{:g}", s.empty() ? "" : " ", std::round(p.X * 1000) / 1000, std::round(p.Y * 1000) / 1000);
  return s;
}

TEST(MavelTextToShapes, TheRingThroughTheTurnedCorners) {
  struct Row {
    const char* name;
    double angle;
    bool features;
  };
  const Row rows[] = {{"plain", 0, false}, {"turned a quarter", M_PI / 2, false}, {"as a feature", 0, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TextFixture f;
    TMavelTextElement* t = f.AddText("HI", 7, 100, 200);
    t->Direction = row.angle;
    t->Barva = 3;
    f.AddPoint(5, 1068, 0, 0);
    Owned<TMavelTextToShapes> tool(new TMavelTextToShapes());
    tool->SetDevice(f.device);
    tool->CreateGeometryElements = row.features;
    tool->SetInput(f.input);
    tool->DoIt();
    TEntity* output = tool->GetOutput()->AsEntity();
    ASSERT_EQ(output->GetCount(), 1);
    TElement* made = output->Children()[0];
    EXPECT_EQ(made->GetName(), "HI");
    TGeometry* area = made->As<TGeometry>();
    // With CreateGeometryElements the output is a feature that carries the kind and colour as
    // properties and holds the area as its geometry; otherwise the area is the output element
    // itself. Both carry the text as their name.
    if (row.features) {
      auto* feature = made->As<TPropertyGeometryElement>();
      ASSERT_NE(feature, nullptr);
      EXPECT_EQ(feature->GetPropertyText("Druh"), "7");
      EXPECT_EQ(feature->GetPropertyText("Barva"), "3");
      area = feature->GetGeometry();
    }
    auto* shape = area ? area->As<TPolyLineAreaElement>() : nullptr;
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->GetCount(), 1);
    auto* ring = shape->Children()[0]->As<TPolyLineElement>();
    ASSERT_NE(ring, nullptr);
    // Four corners, with the first repeated to close the ring.
    EXPECT_EQ(ring->Points().size(), 5u);
    const double w = FontWidth(f.device, "HI");
    const double h = tool->Font()->GetTextHeight();
    // The ring follows the text, not the axes: start point, end of the base line, the corner above
    // it, the corner above the start. Turned a quarter, the second point is therefore (100, 200 +
    // w) and the third (100 - h, 200 + w).
    const std::string expected = row.angle == 0
                                     ? fmt::format("100,200 {0:g},200 {0:g},{1:g} 100,{1:g} 100,200", 100 + w, 200 + h)
                                     : fmt::format("100,200 100,{0:g} {1:g},{0:g} {1:g},200 100,200", 200 + w, 100 - h);
    EXPECT_EQ(Ring(ring), expected);
  }
}

TEST(MavelPointToGeometry, SymbolStrokesAndBox) {
  TextFixture f;
  f.AddPoint(5, 1068, 50, -20);
  f.AddText("H");  // not a point: skipped
  Owned<TMavelPointToLines> lines(new TMavelPointToLines());
  lines->SetDevice(f.device);
  lines->SetInput(f.input);
  lines->DoIt();
  // The point is of kind 5, yet its lines are expected as "1/13/0", the same as those of a kind 1
  // text, so the line attributes do not follow the source's kind.
  ASSERT_EQ(lines->Error, 0);
  // The boundary stone: a square and its two diagonals.
  EXPECT_EQ(LineAttributes(lines->GetOutput()->AsEntity()), std::vector<std::string>(3, "1/13/0"));

  // The drawn extent, captured directly.
  Owned<TPolyLine_Device> capture(new TPolyLine_Device());
  // Receives the captured strokes; its bounds after EndDrawing are the extent the shape is
  // compared with.
  auto* captured = new TRectEntity();
  capture->SetLines(captured);
  capture->SetDevice(f.device);
  TMaveLSymbols symbols(ServiceFile("Fonty.txt"));
  // The symbol is drawn into the capturing device, with the same number and place as the point in
  // the input.
  symbols.SetDevice(capture.get());
  capture->BeginDrawing();
  symbols.DrawSymbol(0, 1068, 0, 50, -20);
  capture->EndDrawing();

  Owned<TMavelPointToShapes> shapes(new TMavelPointToShapes());
  shapes->SetDevice(f.device);
  shapes->SetInput(f.input);
  shapes->DoIt();
  TEntity* output = shapes->GetOutput()->AsEntity();
  ASSERT_EQ(output->GetCount(), 1);
  auto* area = output->Children()[0]->As<TPolyLineAreaElement>();
  ASSERT_NE(area, nullptr);
  // A point has no text to be named after, so the name is made of its kind and symbol number.
  EXPECT_EQ(area->GetName(), "5:1068");
  ASSERT_EQ(area->GetCount(), 1);
  // An upright rectangle through the corners of the captured extent. The expected values are
  // rounded to thousandths because Ring rounds its points the same way.
  EXPECT_EQ(Ring(area->Children()[0]->As<TGeometry>()), fmt::format("{0:g},{1:g} {2:g},{1:g} {2:g},{3:g} {0:g},{3:g} {0:g},{1:g}",
                                    std::round(captured->GetMinX() * 1000) / 1000,
                                    std::round(captured->GetMinY() * 1000) / 1000,
                                    std::round(captured->GetMaxX() * 1000) / 1000,
                                    std::round(captured->GetMaxY() * 1000) / 1000));
  // The symbol reaches to both sides of its point, which also rules out an empty extent at x 50.
  EXPECT_LT(captured->GetMinX(), 50);
  EXPECT_GT(captured->GetMaxX(), 50);
}

// The process names of the progress starts routed while a test runs.
std::vector<std::string>& ProgressStarts() {
  // The recorder is a plain function with no state of its own, so the names are kept in a static
  // list that lasts across rows and has to be cleared before each run.
  static std::vector<std::string> starts;
  return starts;
}
bool RecordProgress(TFenraMessage* msg) {
  // Both the type and the code are tested, so progress messages other than the start are not
  // recorded.
  if (auto* p = msg->As<TProgressMessage>(); p && msg->Message == CodeOf(MessageCode::ProgressStart))
    ProgressStarts().push_back(p->ProcessName);
  return false;
}

// The rows stand on both sides of each limit: measuring and splitting report progress from 101
// elements, turning texts into lines or shapes from 51.
TEST(TextTools, ProgressOnlyForLongInputs) {
  struct Row {
    const char* name;
    std::function<TBGIFTool*()> make;
    int texts;
    bool progress;
  };
  const auto check = [] { return new TCheckMavelTextRectangle(); };
  const auto separate = [] { return new TSeparateNoNumberTexts(); };
  const auto lines = [] { return new TMavelTextToLines(); };
  const auto shapes = [] { return new TMavelTextToShapes(); };
  const Row rows[] = {
      {"boxes of 100", check, 100, false},     {"boxes of 101", check, 101, true},
      {"splitting 100", separate, 100, false}, {"splitting 101", separate, 101, true},
      {"lines of 50", lines, 50, false},       {"lines of 51", lines, 51, true},
      {"shapes of 50", shapes, 50, false},     {"shapes of 51", shapes, 51, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TextFixture f;
    // The fixture and its scoped services are new in each row, so the recorder is set again after
    // they are built.
    Services().Set<MessageRouterService>(&RecordProgress);
    ProgressStarts().clear();
    // "12" needs no split, so it is the number of inputs that brings on the progress, not the
    // number of changed texts.
    for (int i = 0; i < row.texts; ++i) f.AddText("12");
    Owned<TBGIFTool> tool(row.make());
    tool->SetDevice(f.device);
    tool->Comment = "Texty";
    tool->SetInput(f.input);
    tool->DoIt();
    // Lets pending messages through before the list is read, so that a start waiting in the queue
    // is counted too.
    f.services.pump.ProcessMessages();
    EXPECT_EQ(ProgressStarts(), row.progress ? std::vector<std::string>{"Texty"} : std::vector<std::string>{});
  }
}

// The fifth index lies past the last argument and must give an empty name. TSeparateNoNumberTexts
// names no arguments at all, although it has the InfoByDruh flag that the measuring tool offers by
// name.
TEST(TextTools, ArgumentNames) {
  struct Row {
    TTool* tool;
    std::vector<std::string> names;
  };
  Owned<TCheckMavelTextRectangle> check(new TCheckMavelTextRectangle());
  Owned<TSeparateNoNumberTexts> separate(new TSeparateNoNumberTexts());
  Owned<TMavelTextToShapes> textShapes(new TMavelTextToShapes());
  Owned<TMavelPointToShapes> pointShapes(new TMavelPointToShapes());
  const Row rows[] = {
      {check.get(), {"Device", "Comment", "InfoByDruh", "ColorByDruh", ""}},
      {separate.get(), {"", "", "", "", ""}},
      {textShapes.get(), {"Device", "Comment", "Output", "CreateGeometryElements", ""}},
      {pointShapes.get(), {"Device", "Comment", "Output", "CreateGeometryElements", ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tool->ClassName());
    std::vector<std::string> names;
    for (int i = 0; i < 5; ++i) names.push_back(row.tool->GetArgumentName(i));
    EXPECT_EQ(names, row.names);
  }
}

}  // namespace
}  // namespace sulka
