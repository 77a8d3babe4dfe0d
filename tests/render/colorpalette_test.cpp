/*
 * Checks the colour palette from colour codes to palette files. A negative code carries its colour
 * directly, five bits a component, and any other code is an index into the global palette, which
 * lives in a TWCSWorld. The fixture makes such a world and an empty folder for each test, and
 * clears the remembered palette file name, which is shared by the whole process. The file tests
 * then follow colours and names through writing, reading and loading, including the cases where a
 * load or a write fails.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/base/exceptions.h"
#include "core/base/paths.h"
#include "core/base/text.h"
#include "geometry/wcs.h"
#include "platform/ui.h"
#include "render/drawing/colorpalette.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// A running world, and so a global palette with the default colours.
class PaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world = new TWCSWorld();
    // The world's constructor set up the global palette, so this pointer is valid just as long as
    // that palette is.
    palette = GlobalPalette();
    SetPaletteFileName("");
    // The process id and the test name keep test processes that run side by side out of each
    // other's folder.
    dir = fs::temp_directory_path() / ("sulka_palette_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    world->Free();
    fs::remove_all(dir);
    SetDataFolder("");
  }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  // Binary on both sides, so the \r\n line ends and the Windows-1250 bytes reach the disk and come
  // back unchanged.
  void WriteBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // A snapshot in index order, so one comparison covers colours, names, count and order.
  std::vector<std::pair<TColor, std::string>> Colors() const {
    std::vector<std::pair<TColor, std::string>> out;
    for (int i = 0; i < palette->GetCount(); ++i)
      out.emplace_back(palette->GetColor(i), palette->GetElement(i)->GetName());
    return out;
  }

  ScopedHeadlessServices services;
  TWCSWorld* world = nullptr;
  TColorPalette* palette = nullptr;
  fs::path dir;
};

TEST_F(PaletteTest, DirectCodesToColors) {
  struct Case {
    TColorCode code;
    TColor color;
  };
  // The magnitude holds red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4, each times 8.
  // For -32256 that is 31 << 10 | 16 << 5: red 248, shown as 255, and green 128. The magnitude
  // 32768 has none of these bits set, so it is black.
  const Case cases[] = {
      {-1, RGBColor(0, 0, 8)},
      {-32767, RGBColor(255, 255, 255)},  // 248 in every component shows as 255
      {-32768, RGBColor(0, 0, 0)},
      {-32256, RGBColor(255, 128, 0)},
      {-(16 << 10), RGBColor(128, 0, 0)},
      {-(30 << 5), RGBColor(0, 240, 0)},
      {-31, RGBColor(0, 0, 255)},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorCodeToColor(c.code), c.color) << c.code;
}

TEST_F(PaletteTest, ColorsToDirectCodes) {
  struct Case {
    TColor color;
    TColorCode code;
  };
  // Each component loses its low three bits. (13, 200, 100) gives 1, 25 and 12, so 1024 + 800 + 12
  // = 1836 and the code is -1836. If all three are under 8, nothing is left and the result is 0,
  // which is not negative and so no direct code.
  const Case cases[] = {
      {RGBColor(255, 128, 0), -32256},
      {RGBColor(255, 255, 255), -32767},
      {RGBColor(0, 0, 0), 0},  // palette index 0
      {RGBColor(7, 7, 7), 0},
      {RGBColor(8, 0, 0), -1024},
      {RGBColor(0, 0, 8), -1},
      {RGBColor(13, 200, 100), -((8 >> 3) << 10 | (200 >> 3) << 5 | (100 >> 3))},
  };
  for (const Case& c : cases) EXPECT_EQ(ColorToDirectCode(c.color), c.code) << c.color;
}

TEST_F(PaletteTest, EveryDirectCodeSurvivesTheRoundTrip) {
  // -32768 stays out because it shows as black, which turns back into 0. The ASSERT stops at the
  // first mismatch instead of reporting thousands.
  for (int code = -32767; code <= -1; ++code)
    ASSERT_EQ(ColorToDirectCode(ColorCodeToColor(static_cast<TColorCode>(code))), code);
}

TEST_F(PaletteTest, PaletteCodes) {
  struct Case {
    TColorCode code;
    TColor color;
  };
  // The default palette.
  const Case defaults[] = {{0, 0xFFFFFF},  {1, 0x800000},  {6, 0x404080}, {11, 0x0000FF},
                           {13, 0x000000}, {15, 0xC0C0C0}, {16, 0},       {32767, 0}};
  for (const Case& c : defaults) EXPECT_EQ(ColorCodeToColor(c.code), c.color) << c.code;

  // Five colours: the fifth is the last one, past it is black.
  palette->FreeAll();
  // Reds of 10 to 50 at indexes 0 to 4, so code 4 must give 50 and code 5 lies just past the end.
  for (int i = 1; i <= 5; ++i) palette->AddColor(RGBColor(10 * i, 0, 0), "c");
  EXPECT_EQ(ColorCodeToColor(4), RGBColor(50, 0, 0));
  EXPECT_EQ(ColorCodeToColor(5), 0);

  // Palette codes turn into the direct code of their colour.
  EXPECT_EQ(ColorCodeToDirect(4), ColorToDirectCode(RGBColor(50, 0, 0)));
  EXPECT_EQ(ColorCodeToDirect(5), 0);
  // Negative codes pass through untouched, even -32768, whose colour taken back to a code would
  // give 0.
  EXPECT_EQ(ColorCodeToDirect(-1234), -1234);
  EXPECT_EQ(ColorCodeToDirect(-32768), -32768);
}

TEST_F(PaletteTest, WorldHoldsTheDefaultPalette) {
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(world->GetColorPalette(), palette);
  EXPECT_GE(world->IndexOf(palette), 0);
  ASSERT_EQ(palette->GetCount(), 16);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(palette->GetColor(i), DefaultPaletteColors()[static_cast<size_t>(i)]);
    EXPECT_EQ(palette->GetElement(i)->GetName(), "Color " + std::to_string(i));
  }
  const PropInfo* p = world->ClassType().FindProp("ColorPalette");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->PropClass(), &TColorPalette::StaticClass());
  // The setter refuses an object of the wrong class by throwing, so this one stays with the test,
  // which frees it.
  auto* other = new TOwnerEntity();
  EXPECT_THROW(world->SetColorPalette(other), EInvalidCast);
  other->Free();

  // A new world recreates the global palette; the old one is gone.
  TWCSWorld* second = new TWCSWorld();
  EXPECT_NE(GlobalPalette(), nullptr);
  EXPECT_EQ(second->GetColorPalette(), GlobalPalette());
  // From here on the fixture's palette pointer is stale and must not be used, while the first
  // world is still alive for TearDown to free.
  EXPECT_EQ(world->GetColorPalette(), nullptr);
  second->Free();
  EXPECT_EQ(GlobalPalette(), nullptr);
  // White in the default palette, but with no global palette even index 0 gives black.
  EXPECT_EQ(ColorCodeToColor(0), 0);
}

TEST_F(PaletteTest, ColorsAddedAsText) {
  palette->FreeAll();
  struct Case {
    const char* text;
    TColor color;
    const char* name;
  };
  // The first three commas split the text, and later ones belong to the name, which is trimmed.
  // Missing components are 0 and a missing name becomes "Color". Components keep their low byte,
  // so 256 turns into 0 and -1 into 255.
  const Case cases[] = {
      {"255, 0, 0, Červená", RGBColor(255, 0, 0), "Červená"},
      {"10", RGBColor(10, 0, 0), "Color"},
      {"1,2", RGBColor(1, 2, 0), "Color"},
      {"1,2,3,", RGBColor(1, 2, 3), "Color"},
      {"256, -1, 3, x", RGBColor(0, 255, 3), "x"},
      {"1,2,3, Jméno, s čárkou ", RGBColor(1, 2, 3), "Jméno, s čárkou"},
  };
  for (const Case& c : cases) palette->SetPropertyText("NextRGBColor", c.text);
  ASSERT_EQ(palette->GetCount(), static_cast<int>(std::size(cases)));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(palette->GetColor(static_cast<int>(i)), cases[i].color) << cases[i].text;
    EXPECT_EQ(palette->GetElement(static_cast<int>(i))->GetName(), cases[i].name) << cases[i].text;
  }
  for (const char* bad : {"abc", "1,x", "1,2,z,name", ""})
    EXPECT_THROW(palette->SetNextRGBColor(bad), EConvertError) << bad;
  // The refused texts added nothing, not even a colour from the numbers that could be read.
  EXPECT_EQ(palette->GetCount(), static_cast<int>(std::size(cases)));

  palette->SetPropertyInteger("NextColor", 0x123456);
  EXPECT_EQ(palette->GetColor(6), 0x123456);
  // The default name carries the index of the new colour, and six colours were there before it.
  EXPECT_EQ(palette->GetElement(6)->GetName(), "Color 6");
}

TEST_F(PaletteTest, ComponentScaling) {
  struct Case {
    int file;
    uint8_t component;
  };
  // File components run from 0 to 63. The cases up to 32 are multiplied by 4, and those from 33 on
  // get 3 more, so 63 reaches 255; values outside the range are clamped.
  const Case toDevice[] = {{0, 0}, {1, 4}, {32, 128}, {33, 135}, {48, 195}, {63, 255}, {64, 255}, {-5, 0}};
  for (const Case& c : toDevice) EXPECT_EQ(PaletteFileToComponent(c.file), c.component) << c.file;
  // The way back is a division by 4 without the remainder, so 192 and 195 both give 48.
  const Case toFile[] = {{0, 0}, {32, 128}, {48, 192}, {48, 195}, {63, 255}, {0, 3}};
  for (const Case& c : toFile) EXPECT_EQ(ComponentToPaletteFile(c.component), c.file) << int(c.component);
}

TEST_F(PaletteTest, LoadingAFile) {
  // Lines that do not start with three whole numbers are skipped and take no index. Blanks, tabs
  // and signs are accepted, blanks before the name are dropped and those after it are kept. The
  // last line has no line end and still counts.
  WriteBytes("Paleta.txt", Utf8ToCp1250(" 63  63  63 Bílá\r\n"
                                        "32 16 0\r\n"
                                        "not a colour\r\n"
                                        "\r\n"
                                        "1 2\r\n"
                                        "12x 1 1 Bad\r\n"
                                        "\t5\t6\t7\tTab name \r\n"
                                        "33 0 64 Přes rozsah\n"
                                        "+1 -2 0  Two blanks"));
  SetPaletteFileName("remembered");
  LoadPaletteFile(Path("Paleta.txt"));
  // The unnamed second colour is called after its index, 1. In the fourth, 33 becomes 135 and 64
  // is clamped to 255; in the last, -2 becomes 0.
  std::vector<std::pair<TColor, std::string>> expected = {
      {RGBColor(255, 255, 255), "Bílá"},   {RGBColor(128, 64, 0), "Color 1"},
      {RGBColor(20, 24, 28), "Tab name "}, {RGBColor(135, 0, 255), "Přes rozsah"},
      {RGBColor(4, 0, 0), "Two blanks"},
  };
  EXPECT_EQ(Colors(), expected);
  EXPECT_EQ(PaletteFileName(), "remembered");
}

TEST_F(PaletteTest, UnreadableFileLeavesThePaletteAlone) {
  const auto before = Colors();
  struct Case {
    std::string name;
    std::string rememberedAfter;
  };
  const Case cases[] = {
      {"", "remembered"},  // an empty name does nothing at all
      {Path("missing.txt"), ""},
      {dir.string(), ""},  // a folder is no palette
  };
  for (const Case& c : cases) {
    // Set again for each case, since a failed load clears the name and would spoil the next one.
    SetPaletteFileName("remembered");
    LoadPaletteFile(c.name);
    EXPECT_EQ(Colors(), before) << c.name;
    EXPECT_EQ(PaletteFileName(), c.rememberedAfter) << c.name;
  }
}

TEST_F(PaletteTest, FileRoundTripKeepsNames) {
  // Components are padded to three columns, with one blank before the name.
  EXPECT_EQ(PaletteFileLine(RGBColor(0, 128, 255), "Modrá"), "  0  32  63 Modrá");
  std::vector<PaletteFileEntry> entries = {
      {RGBColor(0, 128, 255), "Modrá"}, {RGBColor(192, 4, 255), "Šedá žluť"}, {RGBColor(0, 0, 0), ""}};
  WritePaletteFile(Path("p.txt"), entries);
  EXPECT_EQ(ReadBytes("p.txt"),
            Utf8ToCp1250("  0  32  63 Modrá\r\n 48   1  63 Šedá žluť\r\n  0   0   0 \r\n"));

  // Saved and loaded again and again, the names stay as they are.
  for (int round = 0; round < 3; ++round) {
    std::vector<PaletteFileEntry> read;
    SCOPED_TRACE("round " + std::to_string(round));
    const bool readOk = ReadPaletteFile(Path("p.txt"), read);
    EXPECT_TRUE(readOk);
    // The failure is already recorded; skipping the rest keeps the indexing below from running
    // past the end of a short list.
    if (!readOk) continue;
    EXPECT_EQ(read.size(), 3u);
    if (read.size() != 3u) continue;
    EXPECT_EQ(read[0].name, "Modrá");
    EXPECT_EQ(read[1].name, "Šedá žluť");
    EXPECT_EQ(read[2].name, "");
    EXPECT_EQ(read[0].color, RGBColor(0, 128, 255));
    // Written as 192, which is 48 in the file and reads back as 195. 195 is 48 again, so the value
    // holds from the first round on.
    EXPECT_EQ(read[1].color, RGBColor(195, 4, 255));
    WritePaletteFile(Path("p.txt"), read);
  }

  LoadPaletteFile(Path("p.txt"));
  // Reading leaves an empty name empty, while loading into the palette fills in "Color 2".
  std::vector<std::pair<TColor, std::string>> expected = {
      {RGBColor(0, 128, 255), "Modrá"}, {RGBColor(195, 4, 255), "Šedá žluť"}, {0, "Color 2"}};
  EXPECT_EQ(Colors(), expected);
}

TEST_F(PaletteTest, LineBreaksInANameCannotAddColours) {
  // A name given by a script may hold line breaks; written as they are, the
  // rest of the name would be read back as a colour of its own and shift
  // every palette code after it.
  palette->SetNextRGBColor("255, 0, 0, Red\r\n1 2 3 Injected\nTail\r");
  const std::string name = palette->GetElement(palette->GetLastIndex())->GetName();
  WritePaletteFile(Path("p.txt"), {{RGBColor(255, 0, 0), name}, {RGBColor(0, 0, 255), "Blue"}});
  std::vector<PaletteFileEntry> read;
  ASSERT_TRUE(ReadPaletteFile(Path("p.txt"), read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].color, RGBColor(255, 0, 0));
  // Each \r and each \n comes back as one blank, so the \r\n after "Red" leaves two.
  EXPECT_EQ(read[0].name, "Red  1 2 3 Injected Tail ");
  EXPECT_EQ(read[1].name, "Blue");
}

TEST_F(PaletteTest, FailedWriteKeepsTheOldFile) {
  // The temporary file beside a target with a name this long cannot be
  // created, so the write fails before the target is touched.
  const std::string name(250, 'p');
  WriteBytes(name, "old");
  EXPECT_THROW(WritePaletteFile(Path(name), {{0, "x"}}), Exception);
  EXPECT_EQ(ReadBytes(name), "old");
  // A missing folder is an error too; it is not created on the way.
  EXPECT_THROW(WritePaletteFile(Path("no/such/folder/p.txt"), {{0, "x"}}), Exception);
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
  // Just the old target is left, so neither failed write leaves a temporary file behind.
  EXPECT_EQ(files, 1u);
}

TEST_F(PaletteTest, PaletteFileOption) {
  WriteBytes("Paleta.txt", "10 20 30 A\r\n");
  // Relative palette names are resolved against this folder.
  SetDataFolder(dir.string());

  SetPaletteFileOption("Paleta.txt");
  EXPECT_EQ(PaletteFileName(), Path("Paleta.txt"));
  // Components of 10, 20 and 30 in the file are multiplied by 4.
  std::vector<std::pair<TColor, std::string>> loaded = {{RGBColor(40, 80, 120), "A"}};
  EXPECT_EQ(Colors(), loaded);

  // Empty: the base folder is remembered and nothing is loaded.
  SetPaletteFileOption("");
  EXPECT_EQ(PaletteFileName(), ExpandPath(""));
  EXPECT_EQ(Colors(), loaded);

  SetPaletteFileOption("chybi.txt");
  // A file that is not there clears the remembered name but leaves the loaded colours in place.
  EXPECT_EQ(PaletteFileName(), "");
  EXPECT_EQ(Colors(), loaded);
}

}  // namespace
}  // namespace sulka
