/*
 * Builds small trees of test elements, lets text interprets walk them, and compares the texts that
 * come out. An interpret names its sources as strings: a class to draw, a class to enter and the
 * properties for text, position and height. Its output goes either to a canvas whose recorded
 * calls are filtered for text, or to a device that keeps world coordinates. The class names have
 * to be registered before an interpret is given them. The last tests leave drawing aside and check
 * the text model, the reading of text files and the way an interpret is configured, saved and
 * loaded.
 */
#include "render/drawing/generalinterprets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "core/elements/propertytext.h"
#include "core/elements/valueelements.h"
#include "core/files/objectfile.h"
#include "core/files/objectloader.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "platform/ui.h"
#include "recording_canvas.h"
#include "render/drawing/device.h"
#include "render/drawing/textmodel.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

// An element with the properties the interprets read.
class TLabelled : public TOwnerEntity {
  SULKA_CLASS(TLabelled, TOwnerEntity)
 public:
  TLabelled() = default;
  int32_t Cislo = 0;
  double X = 0, Y = 0, Vyska = 0;
  std::string Plocha, Pismo;
};
// The interprets find values by these published names, so the strings that the tests put in
// PropText, PropX, PropY and PropHeight must match them.
SULKA_DEFINE_CLASS(TLabelled, "T_Tests") {
  using C = TLabelled;
  b.Integer<&C::Cislo, &C::Cislo>("Cislo");
  b.Float<&C::X, &C::X>("X");
  b.Float<&C::Y, &C::Y>("Y");
  b.Float<&C::Vyska, &C::Vyska>("Vyska");
  b.String<&C::Plocha, &C::Plocha>("Plocha");
  b.String<&C::Pismo, &C::Pismo>("Pismo");
}

// Adds nothing to its base. It shows that a process filter naming the base also accepts a
// subclass, and it serves as a registered class that no container in the tree has.
class TOtherLabelled : public TLabelled {
  SULKA_CLASS(TOtherLabelled, TLabelled)
 public:
  TOtherLabelled() = default;
};
SULKA_DEFINE_CLASS(TOtherLabelled, "T_Tests") {}

// Writes down every text written, in world or device coordinates.
class TTextRecorder : public TDevice {
  SULKA_CLASS(TTextRecorder, TDevice)
 public:
  TTextRecorder() = default;
  // The casts cut towards zero, so expected positions are whole numbers. A composed text ends in a
  // space of its own, which gives two spaces before the @, as in "8  @2,-1".
  void TextOut(std::string_view text, double x, double y) override {
    texts.push_back(std::string(text) + " @" + std::to_string(int(x)) + "," + std::to_string(int(y)));
  }
  std::vector<std::string> texts;
};
SULKA_DEFINE_CLASS(TTextRecorder, "T_Tests") {}

// The new element goes into the tree and the returned pointer is for further settings, not for
// freeing. The default height of 0.003 is above zero, which a canvas device needs before it draws
// the text.
TLabelled* Label(TEntity* into, int cislo, double x, double y, double height = 0.003) {
  auto* e = new TLabelled();
  e->Cislo = cislo;
  e->X = x;
  e->Y = y;
  e->Vyska = height;
  into->SetNextElement(e);
  return e;
}

// A 100 x 100 page at 10,000 pixels a metre and scale 1 : 1000 centred on
// the model origin: model (x, y) is pixel (50 + 10x, 50 - 10y); the
// recording canvas makes a text 10 pixels (1 model metre) a character wide
// and 12 pixels high.
class GeneralInterprets : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without registration the class filters could not resolve these names: an unknown name is
    // kept as an empty one and draws nothing.
    RegisterElementClass(TLabelled::StaticClass());
    RegisterElementClass(TOtherLabelled::StaticClass());
    device = new TCanvasDevice();
    device->GetProjection()->Recalculate({0, 0}, device->GetPage(), 1000);
    device->SetCanvas(&canvas);
    // Forgets whatever attaching the canvas may have recorded, so a test starts with an empty
    // list.
    canvas.Calls.clear();
    root.reset(new TOwnerEntity());
  }
  void TearDown() override {
    root.reset();
    device->Free();
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    // Keeps the calls that begin with TextOut and cuts them before " esc=". A call without that
    // part stays whole, because substr takes npos as "to the end".
    for (const std::string& c : canvas.Calls)
      if (c.rfind("TextOut", 0) == 0) out.push_back(c.substr(0, c.find(" esc=")));
    return out;
  }
  // Runs the interpret over root with the canvas device.
  void Draw(TGeneralInterpret* interpret, bool enterContainers = true) {
    // The walk starts at root, a TOwnerEntity, and would not descend without a class to enter. A
    // name the test has already set is kept, and passing false leaves even an empty one alone.
    if (enterContainers && interpret->GetInsideClassName().empty()) interpret->SetInsideClassName("TOwnerEntity");
    interpret->SetDevice(device);
    interpret->SetInput(root.get());
    interpret->DoIt();
    // The device belongs to the fixture and serves several runs, so the interpret must let go of
    // it before either of them is freed.
    interpret->SetDevice(nullptr);
  }

  // Declared first, so it is built before the other members and destroyed after them.
  ScopedHeadlessServices services;
  testing::TRecordingCanvas canvas;
  TCanvasDevice* device = nullptr;
  Owned<TOwnerEntity> root;
};

// PropText is a comma-separated list of quoted literals and property names. Blanks around a name
// are ignored, a doubled quote inside a literal gives one quote, and each part is followed by a
// space, so "'Porost', Cislo" with 12 becomes "Porost 12 ". An empty list gives an empty text and
// an unknown name throws.
TEST_F(GeneralInterprets, ComposedTexts) {
  struct Row {
    const char* propText;
    const char* text;  // nullptr: the element's drawing fails
  };
  const std::vector<Row> rows = {
      {"'Porost', Cislo", "Porost 12 "},
      {"Cislo,'ha'", "12 ha "},
      {"'O''Neil'", "O'Neil "},
      {" Plocha , Cislo ", "3,5 12 "},
      {"", ""},
      {"Cislo, Neni", nullptr},
  };
  TLabelled* e = Label(root.get(), 12, 0, 0);
  e->Plocha = "3,5";
  Owned<TGeneralTextInterpret> gi(new TGeneralTextInterpret());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.propText);
    gi->PropText = row.propText;
    if (row.text)
      EXPECT_EQ(gi->ComposeText(e), row.text);
    else
      EXPECT_THROW(gi->ComposeText(e), std::exception);
  }
}

TEST_F(GeneralInterprets, TextsCentredOnTheirPointsAndBadElementsSkipped) {
  Label(root.get(), 7, 0, 0);            // "7 " is 2 m wide, 1.2 m high
  // The height is the text height, so this element gives no entry in the expected list and the
  // walk goes on to the next one.
  Label(root.get(), 8, 2, -1)->Vyska = 0;  // not drawn on a canvas device
  Label(root.get(), 9, 0, 0)->Plocha = "x";
  auto* other = new TOtherLabelled();  // a subclass is drawn too
  other->Cislo = 10;
  other->X = -2;
  other->Y = 3;
  other->Vyska = 0.003;
  root->SetNextElement(other);
  Owned<TGeneralTextInterpret> gi(new TGeneralTextInterpret());
  // Names the base class, yet the TOtherLabelled element below root is expected in the output as
  // well.
  gi->SetProcessClassName("TLabelled");
  gi->PropText = "Cislo";
  gi->PropX = "X";
  gi->PropY = "Y";
  gi->PropHeight = "Vyska";
  gi->AbsSize = true;
  Draw(gi.get());
  // The upper-left corner is the element's pixel less half the text size. For 7 at model (0, 0)
  // that is 50 - 20/2 = 40 and 50 - 12/2 = 44. For "10 " at (-2, 3) the point is pixel (30, 20)
  // and the text 30 wide, which gives 15 and 14.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"TextOut 40,44 7 ", "TextOut 40,44 9 ", "TextOut 15,14 10 "}));

  canvas.Calls.clear();
  gi->DontCenter = true;
  gi->PropX = "Plocha";  // "x" is no number: every element fails alone
  // The run itself must return normally: a failure in one element is contained there and does not
  // escape from DoIt.
  Draw(gi.get());
  EXPECT_TRUE(Texts().empty());
}

TEST_F(GeneralInterprets, HeightZeroStillWritesOnOtherDevices) {
  Label(root.get(), 8, 2, -1)->Vyska = 0;
  Owned<TGeneralTextInterpret> gi(new TGeneralTextInterpret());
  gi->SetProcessClassName("TLabelled");
  gi->PropText = "Cislo";
  gi->PropX = "X";
  gi->PropY = "Y";
  gi->PropHeight = "Vyska";
  // Without centring the text is written at the element's own point, so the expected position is
  // simply the model point (2, -1).
  gi->DontCenter = true;
  gi->SetInsideClassName("TOwnerEntity");
  Owned<TTextRecorder> recorder(new TTextRecorder());
  // Draw would attach the canvas device, so the recorder is set, run and detached by hand here.
  gi->SetDevice(recorder.get());
  gi->SetInput(root.get());
  gi->DoIt();
  gi->SetDevice(nullptr);
  EXPECT_EQ(recorder->texts, (std::vector<std::string>{"8  @2,-1"}));
}

// No PropX or PropY is given, so the position has to come from the geometry. The three parts are 4
// x 2 rectangles starting at x = 0, 10 and 20, and the literal 'A' needs no property of the
// feature.
TEST_F(GeneralInterprets, MultiAreaGetsItsTextOncePerPart) {
  auto* feature = new TGeometryElement();
  auto* multi = new TMultiAreaElement();
  for (int i = 0; i < 3; ++i) {
    auto* a = new TAreaElement();
    const double x0 = i * 10.0;
    for (auto [x, y] : {std::pair{x0, 0.0}, {x0 + 4, 0.0}, {x0 + 4, 2.0}, {x0, 2.0}}) a->AddXY(x, y);
    // The bounds are worked out after the last point is added, since the expected positions are
    // read back from the parts.
    a->RecalculateBoundsFromCoords();
    multi->AddElement(a);
  }
  feature->SetGeometry(multi);
  root->SetNextElement(feature);
  Owned<TGeneralTextInterpret> gi(new TGeneralTextInterpret());
  gi->SetProcessClassName("TGeometryElement");
  gi->PropText = "'A'";
  gi->ValHeight = 0.003;
  gi->DontCenter = true;
  gi->SetInsideClassName("TOwnerEntity");
  Owned<TTextRecorder> recorder(new TTextRecorder());
  gi->SetDevice(recorder.get());
  gi->SetInput(root.get());
  gi->DoIt();
  gi->SetDevice(nullptr);
  // Stops the test on a wrong count, because the loop below indexes the list by part.
  ASSERT_EQ(recorder->texts.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    auto* part = multi->GetPart(i)->As<TRectEntity>();
    EXPECT_EQ(recorder->texts[i], "A  @" + std::to_string(int(part->GetX())) + "," + std::to_string(int(part->GetY())));
  }
}

// One label lies inside a nested group and the other directly under root. The count of 2 therefore
// needs both containers to be entered, and the zeros show that a filter which matches nothing does
// not mean "accept everything".
TEST_F(GeneralInterprets, ClassFiltersDecideWhatIsDrawnAndEntered) {
  auto* group = new TOwnerEntity();
  root->SetNextElement(group);
  Label(group, 1, 0, 0);
  Label(root.get(), 2, 0, 0);
  struct Row {
    const char* inside;
    const char* process;
    size_t texts;
  };
  const std::vector<Row> rows = {
      {"TOwnerEntity", "TLabelled", 2},
      {"TNoSuchClass", "TLabelled", 0},  // without a class to enter the walk never descends
      {"TOwnerEntity", "TNoSuchClass", 0},
      {"TOtherLabelled", "TLabelled", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.inside) + " / " + row.process);
    Owned<TGeneralTextInterpret> gi(new TGeneralTextInterpret());
    gi->SetInsideClassName(row.inside);
    gi->SetProcessClassName(row.process);
    gi->PropText = "Cislo";
    gi->PropX = "X";
    gi->PropY = "Y";
    gi->ValHeight = 0.003;
    canvas.Calls.clear();
    // Passing false keeps Draw from putting TOwnerEntity in place of an inside name that did not
    // resolve.
    Draw(gi.get(), false);
    EXPECT_EQ(Texts().size(), row.texts);
  }
  Owned<TGeneralTextInterpret> gi(new TGeneralTextInterpret());
  gi->SetProcessClassName("TNoSuchClass");
  EXPECT_EQ(gi->GetProcessClassName(), "");
  // The lookup ignores case and the getter returns the registered spelling, not the text that was
  // set.
  gi->SetProcessClassName("tlabelled");
  EXPECT_EQ(gi->GetProcessClassName(), "TLabelled");
}

// A block of two paragraphs: "Plocha: " + variable Plocha, and "Konec".
TFormatedTextBlock* Block(TGeneralFormatedTextBlockInterpret* gi, double textHeight, int32_t textSize) {
  // The block is the interpret's own, so callers must not free it.
  TFormatedTextBlock* block = gi->GetTextBlock();
  // Has to come first: a block has no paragraph style until one is asked for, and
  // GetParagraphStyle would return null.
  block->SetNewStyle(true);
  TParagraphStyle* s = block->GetParagraphStyle();
  s->TextHeight = textHeight;
  s->TextSize = textSize;
  s->LineSize = 20;
  s->LineHeight = 0.004;
  s->TextColor = 0x0000FF;
  // Adds a paragraph and makes it the actual one, so the following lines fill "first" until the
  // next name is set.
  block->SetNextParagraphName("first");
  block->GetActualParagraph()->Text = "Plocha: ";
  auto* variable = new TVariableText();
  // The name of a variable text is the property it shows. The interpret fills in the value for the
  // element being drawn.
  variable->SetName("Plocha");
  block->GetActualParagraph()->SetNextText(variable);
  block->SetNextParagraphName("second");
  block->GetActualParagraph()->Text = "Konec";
  return block;
}

// One block serves both elements. The second group must show 7 and not the 12 left from the first,
// so the variable is filled again before each drawing. "Plocha: " has 8 characters of 10 pixels,
// which puts the value at 5 + 80 = 85.
TEST_F(GeneralInterprets, BlockInPixelsRefillsItsVariableTexts) {
  Label(root.get(), 1, 1, 2)->Plocha = "12";
  Label(root.get(), 2, 0, 0)->Plocha = "7";
  Owned<TGeneralFormatedTextBlockInterpret> gi(new TGeneralFormatedTextBlockInterpret());
  gi->SetProcessClassName("TLabelled");
  Block(gi.get(), 0, 12);
  gi->ValX = 5;
  gi->ValY = 6;
  Draw(gi.get());
  // Line step 20 pixels whatever the zoom; runs follow each other.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"TextOut 5,6 Plocha: ", "TextOut 85,6 12", "TextOut 5,26 Konec",
                                               "TextOut 5,6 Plocha: ", "TextOut 85,6 7", "TextOut 5,26 Konec"}));

  // From the element's own point, in world mode: 4 mm at 1 : 1000 is 4 m.
  canvas.Calls.clear();
  gi->GetTextBlock()->GetParagraphStyle()->TextHeight = 0.003;
  gi->PropX = "X";
  gi->PropY = "Y";
  gi->AbsSize = true;
  Draw(gi.get());
  // Label 1 at model (1, 2) is pixel (60, 30). The line step of 4 m is 40 pixels, so its second
  // paragraph starts at 70.
  EXPECT_EQ(Texts(), (std::vector<std::string>{"TextOut 60,30 Plocha: ", "TextOut 140,30 12", "TextOut 60,70 Konec",
                                               "TextOut 50,50 Plocha: ", "TextOut 130,50 7", "TextOut 50,90 Konec"}));
}

// Two separate reasons for an empty result: first the block has a paragraph but no style, then a
// style whose TextHeight and TextSize are both zero. Neither may throw.
TEST_F(GeneralInterprets, BlockWithoutStyleOrSizeDrawsNothing) {
  Label(root.get(), 1, 1, 2)->Plocha = "12";
  Owned<TGeneralFormatedTextBlockInterpret> gi(new TGeneralFormatedTextBlockInterpret());
  gi->SetProcessClassName("TLabelled");
  gi->GetTextBlock()->SetNextParagraphName("p");
  gi->GetTextBlock()->GetActualParagraph()->Text = "x";
  Draw(gi.get());
  EXPECT_TRUE(Texts().empty());
  Block(gi.get(), 0, 0);
  Draw(gi.get());
  EXPECT_TRUE(Texts().empty());
}

TEST(TextModel, StylesParagraphsAndBlocks) {
  Owned<TFormatedTextBlock> block(new TFormatedTextBlock());
  EXPECT_EQ(block->GetParagraphStyle(), nullptr);
  block->SetPropertyText("NewStyle", "True");
  TParagraphStyle* first = block->GetParagraphStyle();
  ASSERT_NE(first, nullptr);
  block->SetNewStyle(true);  // the old style goes
  EXPECT_NE(block->GetParagraphStyle(), nullptr);
  // The style counts as a child of the block. The count staying at 1 shows that the second style
  // replaced the first instead of joining it.
  EXPECT_EQ(block->GetCount(), 1);
  // Writing false neither adds a style nor removes the present one.
  block->SetNewStyle(false);
  EXPECT_EQ(block->GetCount(), 1);

  // Writing this property is an action: each write appends a paragraph and makes it the actual
  // one.
  block->SetPropertyText("NextParagraphName", "Hlava");
  block->SetPropertyText("NextParagraphName", "Pata");
  EXPECT_EQ(block->GetActualParagraph()->GetName(), "Pata");
  // The search ignores case and moves the actual paragraph back to the one found.
  block->SetPropertyText("FindParagraphName", "HLAVA");
  ASSERT_NE(block->GetActualParagraph(), nullptr);
  EXPECT_EQ(block->GetActualParagraph()->GetName(), "Hlava");
  block->GetActualParagraph()->SetPropertyText("NextTextName", "run");
  EXPECT_EQ(block->GetActualParagraph()->GetCount(), 1);
  EXPECT_TRUE(block->GetActualParagraph()->GetElement(0)->Is<TFormatedText>());
  block->SetPropertyText("FindParagraphName", "nic");
  // A failed search clears the actual paragraph instead of keeping the last one, so callers must
  // check for null.
  EXPECT_EQ(block->GetActualParagraph(), nullptr);

  Owned<TPlainText> plain(new TPlainText());
  // A plain text takes the request without an error but never gets a style or a child.
  plain->SetNewStyle(true);
  EXPECT_EQ(plain->GetTextStyle(), nullptr);
  EXPECT_EQ(plain->GetCount(), 0);
}

TEST(TextModel, PlainTextBlockReadsEveryLine) {
  // The process id keeps test processes running side by side from sharing a file.
  const auto path = std::filesystem::temp_directory_path() / ("sulka_txtblk_" + std::to_string(::getpid()) + ".txt");
  {
    std::ofstream f(path, std::ios::binary);
    // The literal is split after \xF8 because a hex escape takes every hex digit that follows, and
    // the "ad" would become part of it. Binary mode writes the line ends as given.
    f << "Lesn\xED \xFA\xF8" "ad\r\n\r\nkey=value\r\n";  // code page 1250
  }
  Owned<TPlainTextBlock> block(new TPlainTextBlock());
  block->SetFileName(path.string());
  EXPECT_EQ(block->Error, 0);
  // The text comes back as UTF-8. The empty line is kept, "key=value" is not split, and the last
  // line end adds no fourth line.
  EXPECT_EQ(block->LineTexts(), (std::vector<std::string>{"Lesní úřad", "", "key=value"}));
  block->SetFileName(path.string());  // read again, not added
  EXPECT_EQ(block->LineTexts().size(), 3u);
  std::filesystem::remove(path);

  Owned<TStringListElement> other(TStringListElement::CreateFromList({"a", "b"}));
  block->SetLines(other.get());
  EXPECT_EQ(block->LineTexts(), (std::vector<std::string>{"a", "b"}));
  // The block holds a list of its own, so other remains the test's to free.
  EXPECT_NE(block->GetLines(), other.get());
}

TEST(GeneralInterpret, ScriptFileConfiguresButIsNeverStoredNorRunByLoading) {
  ScopedHeadlessServices services;
  // The script sets this class by name, and an unregistered name would read back as empty.
  RegisterElementClass(TLabelled::StaticClass());
  const auto dir = std::filesystem::temp_directory_path() / ("sulka_gi_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto script = dir / "conf.zof";
  { std::ofstream(script) << "ProcessClassName = 'TLabelled'\nPropText = 'Cislo'\n"; }
  Owned<TGeneralTextInterpret> gi(new TGeneralTextInterpret());
  // Setting FileName runs the script at once, and its assignments land in the interpret's own
  // properties.
  gi->SetPropertyText("FileName", script.string());
  EXPECT_EQ(gi->GetProcessClassName(), "TLabelled");
  EXPECT_EQ(gi->PropText, "Cislo");
  EXPECT_EQ(gi->GetPropertyText("FileName"), "");
  const PropInfo* p = gi->ClassType().FindProp("FileName");
  ASSERT_NE(p, nullptr);
  // Never storing the property is what keeps a saved interpret from running a script when it is
  // loaded.
  EXPECT_EQ(p->Stored, StoredRule::Never);

  // A saved interpret loads without running anything.
  gi->SetProcessClassName("");
  // Both values are emptied before saving. If loading ran the script they would be filled again,
  // which the last checks would catch.
  gi->PropText.clear();
  const auto file = dir / "gi.fnr";
  Owned<TSave> save(new TSave());
  save->SetPropertyText("FileName", file.string());
  save->SetInput(gi.get());
  save->DoIt();
  Owned<TLoad> load(new TLoad());
  load->SetPropertyText("FileName", file.string());
  load->DoIt();
  // The test takes over the loaded element and frees it at the end.
  Owned<TElement> loaded(load->GetOutput());
  ASSERT_TRUE(loaded);
  auto* back = loaded->As<TGeneralTextInterpret>();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetProcessClassName(), "");
  EXPECT_EQ(back->PropText, "");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sulka
