/*
 * Draws annotation layers with TGeometryTextAnnotationInterpret onto a canvas that records
 * strokes, then checks their number, colour and place. The fixture writes a style file to a
 * temporary directory, while a test that needs the font writes it with WriteFont, whose glyphs
 * differ in stroke count so that the count tells which characters were drawn. Draw runs the
 * interpret through Start, SetInput, DoIt and Finish and then pumps messages, so reports reach the
 * list behind ProtocolTexts. The later tests reach the same interpret through the standard script
 * and compare the drawn strokes with the box from MeasureAnnotation.
 */
#include "editing/annotation/annotationinterpret.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/paths.h"
#include "core/elements/classbuilder.h"
#include "core/elements/message.h"
#include "core/elements/owned.h"
#include "editing/annotation/annotation.h"
#include "editing/annotation_fixture.h"
#include "render/drawing/colorpalette.h"
#include "render/drawing/device.h"
#include "render/drawing/interpretscript.h"
#include "render/drawing/standardscript.h"
#include "render/drawing/universal.h"
#include "render/drawing/strokefont.h"

namespace sulka::testing {

// Records every line drawn with the pen it was drawn with. The fixture's
// styles give no pen width, so a label strokes with one pixel; the halo
// under it with a wider pen goes to its own list.
class TAnnotationCanvas : public TDevice {
  SULKA_CLASS(TAnnotationCanvas, TDevice)
 public:
  TAnnotationCanvas() = default;
  struct Line {
    TColor color;
    double x1, y1, x2, y2;
  };
  void MoveTo(double x, double y) override {
    x_ = x;
    y_ = y;
  }
  // The pen width at the moment of the stroke decides the list, so a pen left wide after a halo
  // would send the next label's text to the wrong one. The stroke starts where the last MoveTo or
  // LineTo ended.
  void LineTo(double x, double y) override {
    (pen.Width > 1 ? halo : lines).push_back({pen.Color, x_, y_, x, y});
    x_ = x;
    y_ = y;
  }
  void SetPen(const TDevicePen& p) override { pen = p; }
  TDevicePen* GetPen() override { return &pen; }
  std::vector<Line> lines;
  std::vector<Line> halo;
  // GetPen hands out the address of this member, so a change made through that pointer also
  // affects how LineTo sorts the next stroke.
  TDevicePen pen;

 private:
  double x_ = 0, y_ = 0;
};
SULKA_DEFINE_CLASS(TAnnotationCanvas, "T_Tests") {}

// Adds nothing but a class identity of its own. The interpret is expected to draw no label of a
// derived class, and this one proves it.
class TOwnLabel : public TGeometryTextAnnotation {
  SULKA_CLASS(TOwnLabel, TGeometryTextAnnotation)
 public:
  TOwnLabel() = default;
};
SULKA_DEFINE_CLASS(TOwnLabel, "T_Tests") {}

// The same for leaders: the label that holds one is drawn, the derived leader is not.
class TOwnLeader : public TAnnotationAbscissa {
  SULKA_CLASS(TOwnLeader, TAnnotationAbscissa)
 public:
  TOwnLeader() = default;
};
SULKA_DEFINE_CLASS(TOwnLeader, "T_Tests") {}

namespace {

// Code 0xAC is "Č" in code page 852 and a sign in 1250: a font that strokes
// it with three lines and "A" with one, every other character with none,
// tells which bytes reached it.
constexpr uint8_t kCzechC852 = 0xAC;

// Builds a font file in memory: a 128-byte header, then the data block with its own 16-byte
// header, a two-byte offset and one further byte for each character, and the strokes. With first =
// 32 there are n = 224 characters.
std::string CountingFont() {
  const int first = 0x20, n = 0x100 - first;
  std::string data(16, '\0');
  data[1] = static_cast<char>(n);
  data[4] = static_cast<char>(first);
  // Counted from the start of the data block, not of the file: 16 + 3 * 224 = 688, stored low byte
  // first.
  const int strokeOff = 16 + 3 * n;
  data[5] = static_cast<char>(strokeOff & 0xFF);
  data[6] = static_cast<char>(strokeOff >> 8);
  data[8] = 10;
  // Each character ends with a move to its advance on the base line, where
  // the next one starts.
  const std::string strokes = {0, 0,                                                      // nothing
                               0, static_cast<char>(0x8A), 6, 0, 0, 0,                    // "A"
                               0, static_cast<char>(0x8A), 1, static_cast<char>(0x80), 1,
                               static_cast<char>(0x8A), 6, 0, 0, 0};                      // "Č"
  // The offsets point into strokes, where the empty entry takes 2 bytes and "A" takes 6, so "A"
  // starts at 2 and "Č" at 8. Changing the length of an entry moves the ones after it.
  for (int c = first; c < 0x100; ++c) {
    const int off = c == 'A' ? 2 : c == kCzechC852 ? 8 : 0;
    data += static_cast<char>(off);
    data += '\0';
  }
  data += std::string(static_cast<size_t>(n), static_cast<char>(6));
  std::string file(128, '\0');
  file[0] = 'P';
  file[1] = 'K';
  file[2] = 8;
  file[3] = 8;
  return file + data + strokes;
}

// The router is set as a plain function with no object behind it, so the texts live in a static
// list. It outlasts a single test, which is why SetUp clears it.
std::vector<std::string>& ProtocolTexts() {
  static std::vector<std::string> texts;
  return texts;
}
// Keeps only text messages with the ProtocolText code and returns false for kept and ignored
// messages alike.
bool KeepProtocolText(TFenraMessage* msg) {
  if (auto* t = dynamic_cast<TFenraTextMessage*>(msg); t && msg->Message == MessageCode::ProtocolText)
    ProtocolTexts().push_back(t->Text);
  return false;
}

// Both codes go into the style file and are turned into colours by ColorCodeToColor for the
// comparison, so file and expectation cannot drift apart.
constexpr int32_t kLayerColour = 11;
constexpr int32_t kOwnColour = 14;

// The world is a member, so its services exist before SetUp installs the message router and are
// destroyed only after TearDown has run.
class AnnotationInterpretTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    dir = std::filesystem::temp_directory_path() / ("sulka-annotationinterpret-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Both folders are global settings, so they are remembered before being replaced and put back
    // in TearDown.
    previous = ServiceDirectory();
    previousData = DataFolder();
    SetServiceDirectory(dir.string());
    SetDataFolder(dir.string());
    // DRUH is the number a label or layer names in Style: 1 is the layer's style here and 5 the
    // one a label may choose for itself. They differ only in colour, so the colour of a stroke
    // shows which was used.
    std::ofstream(dir / "Styly.txt", std::ios::binary)
        << "[STYL]\r\nDRUH=1\r\nREZIM=D\r\nFONT=0\r\nVYSKA=1\r\nSIRKA=1\r\nBARVA=" << kLayerColour
        << "\r\n[END]\r\n[STYL]\r\nDRUH=5\r\nREZIM=D\r\nFONT=0\r\nVYSKA=1\r\nSIRKA=1\r\nBARVA=" << kOwnColour
        << "\r\n[END]\r\n";
    canvas = new TAnnotationCanvas();
    canvas->GetPage()->PageRect = {0, 0, 1000, 1000};
    canvas->GetPage()->SetResolution(10000, 10000);
    canvas->GetProjection()->Recalculate({0, 0}, canvas->GetPage(), 1000);  // -50 .. 50
    CreateDefaultPalette();
    Services().Set<MessageRouterService>(&KeepProtocolText);
    ProtocolTexts().clear();
    world.labels->Style = 1;
    // The view's edge is asked of a started interpret, not computed here, so the edge case uses
    // the very limit the interpret goes by.
    Owned<TGeometryTextAnnotationInterpret> probe(new TGeometryTextAnnotationInterpret());
    probe->Start(canvas);
    edge = probe->GetVisibleMaxX();
    probe->Finish();
  }
  void TearDown() override {
    canvas->Free();
    GlobalPalette()->Free();
    SetServiceDirectory(previous);
    SetDataFolder(previousData);
    std::filesystem::remove_all(dir);
  }
  // Not part of SetUp, because one test needs the font to be missing. The base name is that of
  // font 0, the FONT value in both styles.
  void WriteFont() {
    std::ofstream(dir / (StrokeFontBaseName(0) + StrokeFontExtension(TCodePage::cpLatin2)), std::ios::binary)
        << CountingFont();
  }
  // A label of the feature's name with its box around (x, y).
  TGeometryTextAnnotation* Label(const std::string& text, double x, double y, TGeometryTextAnnotation* a = nullptr) {
    // The feature's square of side 10 is centred on (x, y), while the label's box starts there:
    // for (0, 0) the square spans -5 to 5 and the box 0 to 2 by 0 to 1. A label passed in is
    // handed over to the layer.
    TGeometryElement* f = world.AddFeature(text, x - 5, y - 5);
    if (!a) a = new TGeometryTextAnnotation();
    world.labels->SetNextElement(a);
    a->SetNextElement(f->GetGeometry());
    a->SetBounds({x, y, x + 2, y + 1});
    return a;
  }
  // Returns the number of text and leader strokes; halo strokes are left in their own list and not
  // counted. Both lists start empty, so one test may draw several times.
  size_t Draw(TElement* input, bool useColor = false) {
    canvas->lines.clear();
    canvas->halo.clear();
    Owned<TGeometryTextAnnotationInterpret> interpret(new TGeometryTextAnnotationInterpret());
    interpret->UseColor = useColor;
    interpret->Color = 0x123456;
    interpret->Start(canvas);
    interpret->SetInput(input);
    interpret->DoIt();
    interpret->Finish();
    // Without this a report still waiting in the queue would be missing from ProtocolTexts when
    // the test reads it.
    world.services.pump.ProcessMessages();
    return canvas->lines.size();
  }

  AnnotationWorld world;
  std::filesystem::path dir;
  std::string previous;
  std::string previousData;
  TAnnotationCanvas* canvas = nullptr;
  double edge = 0;  // the right edge of the view
};

TEST_F(AnnotationInterpretTest, WhichLabelsAreDrawnAndHow) {
  WriteFont();
  enum class Setup { Plain, Invisible, Outside, OwnStyle, Czech, Leader, NoGeometryLeader, OwnLeader, Subclass,
                     UseColor, EdgeOfView };
  struct Case {
    const char* what;
    Setup setup;
    size_t lines;
    TColor colour;  // of every line; 0 when none is drawn
    size_t halo;    // strokes of the text drawn under it first
  };
  const TColor layerColour = ColorCodeToColor(kLayerColour);
  const TColor ownColour = ColorCodeToColor(kOwnColour);
  // If the two codes gave the same colour, the own-style case could not fail.
  ASSERT_NE(layerColour, ownColour);
  // The line counts follow from the font: "ČA" gives 3 + 1 = 4, and a wrong byte for "Č" would
  // leave 1. A leader adds one line but no halo, hence 2 and 1.
  const Case cases[] = {
      {"a label in the layer's style", Setup::Plain, 1, layerColour, 1},
      {"an invisible label", Setup::Invisible, 0, 0, 0},
      {"a label outside the view", Setup::Outside, 0, 0, 0},
      {"a label touching the view's edge", Setup::EdgeOfView, 1, layerColour, 1},
      {"a label in its own style", Setup::OwnStyle, 1, ownColour, 1},
      {"Czech letters in code page 852", Setup::Czech, 4, layerColour, 4},
      {"a leader after the text in its pen", Setup::Leader, 2, layerColour, 1},
      {"no leaders in a layer without geometries", Setup::NoGeometryLeader, 1, layerColour, 1},
      {"a leader of a subclass", Setup::OwnLeader, 1, layerColour, 1},
      {"a label of a subclass", Setup::Subclass, 0, 0, 0},
      {"the interpret's own colour", Setup::UseColor, 2, 0x123456, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Labels go before features, as freeing a geometry that is still anchored would first put lost
    // anchors into the labels.
    world.labels->FreeAll();
    world.features->FreeAll();
    world.labels->NoGeometry = false;
    TGeometryTextAnnotation* a = nullptr;
    switch (c.setup) {
      case Setup::Outside:
        a = Label("A", 500, 0);
        break;
      case Setup::EdgeOfView:
        // The box begins exactly at the edge, so it shares no area with the view and must still be
        // drawn.
        a = Label("A", edge, 0);
        break;
      case Setup::Czech:
        a = Label("ČA", 0, 0);
        break;
      case Setup::Subclass:
        a = Label("A", 0, 0, new TOwnLabel());
        break;
      default:
        a = Label("A", 0, 0);
        break;
    }
    a->Visible = c.setup != Setup::Invisible;
    if (c.setup == Setup::OwnStyle) a->Style = 5;
    // The leader is put before its anchor, at the front of the label, yet the check on the last
    // line below expects it after the text.
    if (c.setup == Setup::Leader || c.setup == Setup::UseColor)
      a->InsertElement(0, AnnotationWorld::Leader(-3, -4, 1, 1));
    if (c.setup == Setup::NoGeometryLeader) {
      // The labelled feature first, then a leader that is never drawn.
      a->InsertElement(0, world.features->GetElement(0));
      a->InsertElement(1, AnnotationWorld::Leader(-3, -4, 1, 1));
    }
    if (c.setup == Setup::OwnLeader) {
      auto* l = new TOwnLeader();
      l->X2 = 1;
      a->InsertElement(0, l);
    }
    if (c.setup == Setup::NoGeometryLeader) world.labels->NoGeometry = true;
    // An assertion, because the leader check below takes the last line and needs the list to be
    // filled.
    ASSERT_EQ(Draw(world.labels, c.setup == Setup::UseColor), c.lines);
    for (const auto& line : canvas->lines) EXPECT_EQ(line.color, c.colour);
    EXPECT_EQ(canvas->halo.size(), c.halo);
    for (const auto& line : canvas->halo) EXPECT_NE(line.color, c.colour);
    if (c.setup == Setup::Leader || c.setup == Setup::UseColor) {
      const auto& last = canvas->lines.back();
      EXPECT_DOUBLE_EQ(last.x1, -3);
      EXPECT_DOUBLE_EQ(last.y1, -4);
      EXPECT_DOUBLE_EQ(last.x2, 1);
      EXPECT_DOUBLE_EQ(last.y2, 1);
    }
    // Holds for the cases with no lines too: a label that is skipped on purpose is not reported.
    EXPECT_TRUE(ProtocolTexts().empty());
  }
}

// A label stays readable on any fill: its strokes go first in a wider pen
// of the opposite brightness. An exclusive pen (an editor dragging) draws
// the label alone, as a halo would cancel it.
TEST_F(AnnotationInterpretTest, ALabelStandsOnAHaloOfTheOppositeBrightness) {
  WriteFont();
  Label("A", 0, 0);
  // The two greens test where bright turns to dark, which white and black alone would not. In
  // these four values the first and last byte are equal, so they read the same in either byte
  // order.
  const TColor white = 0xFFFFFF, black = 0, lightGreen = 0x90EE90, darkGreen = 0x006400;
  struct Case {
    const char* what;
    TColor text;
    TPenMode mode;
    size_t halo;
    TColor haloColour;
  } cases[] = {
      {"white", white, TPenMode::pmCopy, 1, black},
      {"light green", lightGreen, TPenMode::pmCopy, 1, black},
      {"black", black, TPenMode::pmCopy, 1, white},
      {"dark green", darkGreen, TPenMode::pmCopy, 1, white},
      {"an exclusive pen", white, TPenMode::pmXor, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The white rows differ only in this mode, so the missing halo shows that the interpret goes
    // by the mode of the device's own pen. It has to be set before Start.
    canvas->pen.Mode = c.mode;
    canvas->lines.clear();
    canvas->halo.clear();
    // Draw is not used here because it fixes the interpret's colour, which is what varies between
    // the rows.
    Owned<TGeometryTextAnnotationInterpret> interpret(new TGeometryTextAnnotationInterpret());
    interpret->UseColor = true;
    interpret->Color = c.text;
    interpret->Start(canvas);
    interpret->SetInput(world.labels);
    interpret->DoIt();
    interpret->Finish();
    ASSERT_EQ(canvas->lines.size(), 1u);
    EXPECT_EQ(canvas->lines[0].color, c.text);
    ASSERT_EQ(canvas->halo.size(), c.halo);
    for (const auto& line : canvas->halo) {
      EXPECT_EQ(line.color, c.haloColour);
      EXPECT_DOUBLE_EQ(line.x1, canvas->lines[0].x1);
      EXPECT_DOUBLE_EQ(line.y2, canvas->lines[0].y2);
    }
    EXPECT_EQ(canvas->pen.Width, 1) << "the next label strokes with its own pen again";
  }
}

// With the font in place and the label inside the view, the empty text is what leaves nothing to
// draw, and that is not reported as an error.
TEST_F(AnnotationInterpretTest, ALabelOfAnUnknownClassHasNoText) {
  WriteFont();
  TGeometryTextAnnotation* a = Label("A", 0, 0);
  world.labels->SetElementClassName("TNoSuchFeature");
  EXPECT_EQ(a->GetText(), "");
  EXPECT_EQ(Draw(world.labels), 0u);
  EXPECT_TRUE(ProtocolTexts().empty());
}

// The parent is a plain entity, so there is no layer to take a style or property name from. The
// box lies inside the view, so the label is not passed over as out of sight before the report.
TEST_F(AnnotationInterpretTest, ALabelOutsideAnyLayerIsReported) {
  WriteFont();
  Owned<TRectEntity> loose(new TRectEntity());
  auto* a = new TGeometryTextAnnotation();
  a->SetBounds({0, 0, 1, 1});
  loose->SetNextElement(a);
  EXPECT_EQ(Draw(loose.get()), 0u);
  ASSERT_EQ(ProtocolTexts().size(), 1u);
  EXPECT_EQ(ProtocolTexts()[0], "Annotation Text interpret - Lost collection !");
}

// Three labels give one report, so the error is kept per drawing and not per label. The second
// drawing reports again, which shows that the state does not carry over to a new interpret.
TEST_F(AnnotationInterpretTest, AMissingFontIsReportedOnceADrawing) {
  for (int i = 0; i < 3; ++i) Label("A", i, i);
  EXPECT_EQ(Draw(world.labels), 0u);
  EXPECT_EQ(world.services.ui.shown.Total(), 1u);
  ASSERT_EQ(ProtocolTexts().size(), 1u);
  EXPECT_EQ(ProtocolTexts()[0], "Annotation Text interpret - FontError !");
  ProtocolTexts().clear();
  EXPECT_EQ(Draw(world.labels), 0u);
  EXPECT_EQ(ProtocolTexts().size(), 1u);
}

TEST_F(AnnotationInterpretTest, TheWalkDoesNotEnterLabels) {
  WriteFont();
  TGeometryTextAnnotation* master = Label("A", 0, 0);
  // A linked label held by its master as well as by another layer is drawn
  // with that layer only.
  auto* links = new TGeometryAnnotationCollection();
  links->SetElementClassName("TGeometryElement");
  links->PropertyName = "Name";
  links->Style = 1;
  // Placed in the feature layer so that the links layer has an owner and is freed with the world.
  world.features->SetNextElement(links);
  auto* link = new TGeometryTextAnnotation();
  links->SetNextElement(link);
  link->SetNextElement(master->GetElement(0));
  link->SetBounds({-5, 0, -3, 1});
  master->SetNextElement(link);
  // Both labels would draw one stroke each, so 2 here would mean that the walk had gone into the
  // master and drawn its linked label as well.
  EXPECT_EQ(Draw(world.labels), 1u);
  EXPECT_EQ(Draw(links), 1u);
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

// The standard script draws a project's annotation layers with the labels'
// interpret, so a layer put among the data shows on the map.
TEST_F(AnnotationInterpretTest, TheStandardScriptDrawsAnnotationLayers) {
  WriteFont();
  Label("A", 0, 0);
  Label("A", 10, 10)->Visible = false;
  Owned<TUniversalMavelScriptCreator> creator(new TUniversalMavelScriptCreator());
  creator->DoIt();
  auto* script = dynamic_cast<TInterpretScript*>(creator->GetOutput());
  ASSERT_NE(script, nullptr);
  TInterpret* forLayer = script->InterpretFor(world.labels);
  ASSERT_NE(forLayer, nullptr);
  EXPECT_EQ(forLayer->ClassName(), "TGeometryTextAnnotationInterpret");
  // A label looked up by itself leads to the same interpret object as its layer.
  EXPECT_EQ(script->InterpretFor(world.labels->GetElement(0)), forLayer);

  // The project: the features' layer, then the labels' layer.
  auto* project = new TRectEntity();
  Owned<TRectEntity> keep(project);
  project->SetNextElement(world.features);
  project->SetNextElement(world.labels);
  Owned<TUniversalInterpret> drawing(new TUniversalInterpret());
  drawing->SetScript(script);
  drawing->Start(canvas);
  drawing->SetInput(project);
  canvas->lines.clear();
  drawing->DoIt();
  drawing->Finish();
  // The project must let go of both layers before it is freed at the end of the scope, because the
  // world still holds them and frees them in its destructor.
  project->SetElementToRemove(world.features);
  project->SetElementToRemove(world.labels);
  // The feature squares are drawn by no interpret of the standard script;
  // the one visible label is.
  EXPECT_EQ(canvas->lines.size(), 1u);
}

}  // namespace
}  // namespace sulka::testing

namespace sulka::testing {
namespace {

TEST_F(AnnotationInterpretTest, ALabelIsMeasuredAsItIsDrawn) {
  WriteFont();
  struct Case {
    const char* text;
    double angle;
  };
  for (const Case& c : {Case{"A", 0}, Case{"ČAA", 0}, Case{"AA", 0.5}}) {
    SCOPED_TRACE(c.text);
    world.labels->FreeAll();
    world.features->FreeAll();
    TGeometryTextAnnotation* a = Label(c.text, 0, 0);
    a->Angle = c.angle;
    // The position is moved away from the origin so that a measurement which reset it or built the
    // box around (0, 0) would be noticed.
    a->SetX(10);
    a->SetY(20);
    Owned<TBGIFont> font(new TBGIFont());
    Owned<TBGIText> text(new TBGIText());
    font->SetText(text.get());
    MeasureAnnotation(*font, *a, *world.labels);
    EXPECT_DOUBLE_EQ(a->GetX(), 10);
    EXPECT_DOUBLE_EQ(a->GetY(), 20);
    EXPECT_TRUE(a->ContainsXY(10, 20));
    // The lower limits rule out an empty box, which could still contain the point.
    EXPECT_GT(a->GetMaxX() - a->GetMinX(), 0.5);
    EXPECT_GT(a->GetMaxY() - a->GetMinY(), 0.5);
    // The strokes drawn lie within the measured box.
    a->OffsetBounds(-10, -20);
    ASSERT_GT(Draw(world.labels), 0u);
    for (const auto& line : canvas->lines)
      for (auto [x, y] : {std::pair{line.x1, line.y1}, std::pair{line.x2, line.y2}}) {
        // The small margin allows for rounding, which matters above all for the label turned by
        // 0.5.
        EXPECT_GE(x, a->GetMinX() - 1e-9);
        EXPECT_LE(x, a->GetMaxX() + 1e-9);
        EXPECT_GE(y, a->GetMinY() - 1e-9);
        EXPECT_LE(y, a->GetMaxY() + 1e-9);
      }
  }
}

}  // namespace
}  // namespace sulka::testing
