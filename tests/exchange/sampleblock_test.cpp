// The sample block of data/samples: written by our writers from the script
// beside it, and read into layers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/base/fileio.h"
#include "exchange/block/blockelements.h"
#include "exchange/block/blockreader.h"
#include "exchange_fixture.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"

namespace sulka::testing {
namespace {

// The project's data/samples, beside the tests folder.
const std::string kSamples =
    (std::filesystem::path(SULKA_TEST_DATA_DIR).parent_path().parent_path() / "data" / "samples").string();

class SampleBlockTest : public ExchangeTest {};

// Writes the block from its script into the test's folder and compares it with the kept one, first
// by file names, then byte for byte.
TEST_F(SampleBlockTest, TheFolderIsWhatItsScriptWrites) {
  std::string script;
  ASSERT_TRUE(ReadFileBytes(kSamples + "/vranov-blok.txt", script));
  const std::string dir = Folder("VRANOV.BLK");
  const auto errors = WriteDescribedBlock(script, dir);
  ASSERT_TRUE(errors.empty()) << errors.front();
  // With this variable set, the kept folder is replaced by what was just written, and the
  // comparison below then runs against that copy. The old folder goes first, so that files the
  // script no longer writes do not stay behind.
  if (std::getenv("SULKA_WRITE_SAMPLE")) {
    std::filesystem::remove_all(kSamples + "/VRANOV.BLK");
    std::filesystem::copy(dir, kSamples + "/VRANOV.BLK");
  }
  const auto written = FolderFiles(dir);
  const auto kept = FolderFiles(kSamples + "/VRANOV.BLK");
  std::vector<std::string> writtenNames, keptNames;
  for (const auto& f : written) writtenNames.push_back(f.first);
  for (const auto& f : kept) keptNames.push_back(f.first);
  // A fatal check, because the loop below pairs the two lists by index.
  ASSERT_EQ(writtenNames, keptNames);
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(written[i].first);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of both files.
    EXPECT_TRUE(written[i].second == kept[i].second) << "the bytes differ";
  }
}

// Reads the block by its five kinds of layer, then looks features up by letter and number in the
// reader's register, which all the reads share.
TEST_F(SampleBlockTest, ReadsIntoLayers) {
  // A copy, so that the index files land in the test's folder.
  const std::string dir = Folder("VRANOV.BLK");
  std::filesystem::copy(kSamples + "/VRANOV.BLK", dir);
  auto* r = new TMaveLBlokReader();
  r->SetBlockName(dir);
  TElement* lines = r->ReadLines();
  TElement* areas = r->ReadAreas();
  TElement* points = r->ReadPoints();
  TElement* texts = r->ReadTexts();
  TElement* symbols = r->ReadLineSymbols();
  EXPECT_EQ(lines->AsEntity()->GetCount(), 23);
  EXPECT_EQ(areas->AsEntity()->GetCount(), 7);
  EXPECT_EQ(points->AsEntity()->GetCount(), 3);
  EXPECT_EQ(texts->AsEntity()->GetCount(), 9);
  EXPECT_EQ(symbols->AsEntity()->GetCount(), 1);
  EXPECT_EQ(lines->GetName(), dir + " LIN");
  EXPECT_TRUE(r->Reports().empty()) << r->Reports().front();

  TBlockRegister* reg = r->GetRegister();
  struct Row {
    char letter;
    int no;
    double area;  // 0: no area to check
    const char* field;
    const char* value;
  };
  // The sizes agree with the attributes: 60000 square metres is the 6.00 of VYMERA. Areas 14 and
  // 15 together make 28400 + 1600 = 30000, the size of area 11.
  const Row rows[] = {
      {'P', 1, 60000, "ODD", "1"},
      {'P', 2, 60000, "VYMERA", "6.00"},
      {'P', 11, 30000, "DREVINA", "smrk ztepilý"},
      {'P', 12, 30000, "VEK", "40"},
      {'P', 14, 28400, "DREVINA", "modřín opadavý"},
      {'P', 15, 1600, "DREVINA", "holina"},
      {'L', 31, 0, "NAZEV", "Vranovská cesta"},
      {'L', 41, 0, "NAZEV", "Žďárský potok"},
      {'B', 2, 0, "POPIS", "posed"},
      {'B', 3, 0, "POPIS", "polygonový bod"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(1, row.letter) + std::to_string(row.no));
    TElement* e = reg->GetElement(row.letter, row.no);
    EXPECT_NE(e, nullptr);
    if (!e) continue;
    EXPECT_EQ(e->GetPropertyText(row.field), row.value);
    // Rows of lines and points have area 0, so their geometry is not asked to be an area.
    if (row.area > 0) {
      auto* g = e->As<TGeometryElement>()->GetGeometry()->As<TAreaElement>();
      EXPECT_NEAR(g->GetArea(), row.area, 1e-6);
    }
  }
  // Every line is drawn with a symbol of the shipped set, chosen by what
  // the line is.
  std::string symbolFile;
  ASSERT_TRUE(ReadFileBytes(kSamples + "/../linzn.txt", symbolFile));
  const struct {
    int no;
    int16_t symbol;
  } byLine[] = {{1, 1002}, {7, 1002}, {11, 1003}, {21, 1003}, {24, 1031}, {31, 1011}, {41, 1020}};
  for (const auto& l : byLine) {
    SCOPED_TRACE(l.no);
    // The lookup is tested before the cast, since a missing line would give a null pointer to call
    // As on.
    auto* e = reg->GetElement('L', l.no) ? reg->GetElement('L', l.no)->As<TMaveLElement>() : nullptr;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Znacka, l.symbol);
  }
  for (TElement* c : lines->AsEntity()->Children()) {
    const int16_t code = c->As<TMaveLElement>()->Znacka;
    // The line break before and the carriage return after the code make the whole number match:
    // 100 would not be found in KOD=1002.
    EXPECT_NE(symbolFile.find("\nKOD=" + std::to_string(code) + "\r"), std::string::npos) << code;
  }

  auto* label = reg->GetElement('T', 9)->As<TMavelTextElement>();
  EXPECT_EQ(label->GetText(), "LHC Vranov, lesní úsek Pod Kozí horou");
  EXPECT_EQ(label->CodePage, TCodePage::cpWindows);
  // The layers are freed before the reader, whose register was in use up to here.
  for (TElement* c : {lines, areas, points, texts, symbols}) c->Free();
  r->Free();
}

}  // namespace
}  // namespace sulka::testing
