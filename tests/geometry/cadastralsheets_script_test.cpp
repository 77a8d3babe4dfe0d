// The script that builds a sheet grid file from a list of sheet corners
// (data/Klady_ze_seznamu.zof), run on the synthetic list of the sample
// (data/samples/QAR/Klady/Klady.txt) the way the program runs scripts: from
// its folder, with the list in QAR/Klady beside it. With SULKA_WRITE_SAMPLE=1
// the grid it builds becomes the sample's Gusterberg.fnr.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/commands/commandline.h"
#include "core/elements/owned.h"
#include "core/files/objectloader.h"
#include "geometry/cadastralsheets.h"
#include "support/core/scriptworld.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = SULKA_SOURCE_DIR;
const fs::path kSampleGrids = kSource / "data" / "samples" / "QAR" / "Klady";

Owned<TMaps_SK> LoadGrid(const fs::path& file) {
  Owned<TLoad> load(new TLoad());
  load->SetPropertyText("FileName", file.string());
  load->DoIt();
  return OwnedAs<TMaps_SK>(TakeOwnership(load->GetOutput()));
}

class GridFromList : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("sulka-klady-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "QAR" / "Klady");
    fs::copy_file(kSource / "data" / "Klady_ze_seznamu.zof", dir_ / "Klady_ze_seznamu.zof");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void List(const std::string& text) { std::ofstream(dir_ / "QAR" / "Klady" / "Klady.txt", std::ios::binary) << text; }
  // The script's last result.
  std::string Run() {
    TCommandLine* cl = world_.NewLine();
    cl->SetActualDirectory(dir_.string());
    cl->SetFileName("Klady_ze_seznamu.zof");
    cl->DoIt();
    return cl->Results().empty() ? std::string() : cl->Results().back();
  }
  fs::path Built(const char* name = "Gusterberg.fnr") const { return dir_ / "QAR" / "Klady" / name; }

  ScopedHeadlessServices services_;
  testing::ScriptWorld world_;
  fs::path dir_;
};

TEST_F(GridFromList, TheSampleList) {
  fs::copy_file(kSampleGrids / "Klady.txt", dir_ / "QAR" / "Klady" / "Klady.txt");
  EXPECT_EQ(Run(), "Klad uložen");
  ASSERT_TRUE(fs::exists(Built()));
  Owned<TMaps_SK> grid = LoadGrid(Built());
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->Klad_Code, 1);
  // 4 columns of 4 sheets in the north-east quadrant.
  ASSERT_EQ(grid->GetCount(), 1);
  EXPECT_EQ(grid->GetElement(0)->GetName(), "VS");
  ASSERT_EQ(grid->GetElement(0)->AsEntity()->GetCount(), 4);
  // The four sheets meet over the sample project.
  const double x = -720300, y = -1050100;
  struct Near {
    double dx, dy;
    const char* sheet;
  } near[] = {{-50, 50, "VS-IV-11"}, {50, 50, "VS-V-11"}, {-50, -50, "VS-IV-12"}, {50, -50, "VS-V-12"}};
  for (const Near& n : near) {
    TMap_SK* s = grid->FindMapAt(x + n.dx, y + n.dy);
    ASSERT_NE(s, nullptr) << n.sheet;
    EXPECT_EQ(s->GetName(), n.sheet);
  }
  // Corners from the list's vertices: the north-west one is the list's
  // fourth pair; its grid extent pairs with them.
  TMap_SK* s = grid->FindMapByName("VS-III-10");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Klad_Code, 1);
  EXPECT_DOUBLE_EQ(s->X1, -735365.58);
  EXPECT_DOUBLE_EQ(s->Y1, -1034822.58);
  EXPECT_DOUBLE_EQ(s->X3, -727832.79);
  EXPECT_DOUBLE_EQ(s->Y3, -1042461.29);
  EXPECT_DOUBLE_EQ(s->GetMinX_SK(), 2 * 4000 * 1.896484);
  EXPECT_DOUBLE_EQ(s->GetMinY_SK(), 23 * 4000 * 1.896484);
  EXPECT_EQ(s->GetMaxY(), s->Y1);
  EXPECT_TRUE(grid->GetIsValid());
  EXPECT_NE(grid->FindMapAtSK(4.5 * kCadastralSheetSide, 21.5 * kCadastralSheetSide), nullptr);
  EXPECT_EQ(grid->GetActualMap()->GetName(), "VS-V-12");

  if (std::getenv("SULKA_WRITE_SAMPLE")) fs::copy_file(Built(), kSampleGrids / "Gusterberg.fnr", fs::copy_options::overwrite_existing);
  // The shipped sample grid is what the script builds from the shipped list.
  Owned<TMaps_SK> shipped = LoadGrid(kSampleGrids / "Gusterberg.fnr");
  ASSERT_TRUE(shipped);
  EXPECT_EQ(shipped->Klad_Code, grid->Klad_Code);
  for (const char* name : {"VS-III-10", "VS-IV-11", "VS-VI-13"}) {
    TMap_SK* a = grid->FindMapByName(name);
    TMap_SK* b = shipped->FindMapByName(name);
    ASSERT_TRUE(a && b) << name;
    EXPECT_EQ(a->X2, b->X2);
    EXPECT_EQ(a->Y4, b->Y4);
  }
  EXPECT_EQ(shipped->GetMinX(), grid->GetMinX());
  EXPECT_EQ(shipped->GetMaxY(), grid->GetMaxY());
}

TEST_F(GridFromList, LinesWithoutEightNumbersAreSkipped) {
  List("Soubor=Stepan.fnr\r\nKlad_Code=2\r\n"
       "ZS-II-1=-10,-20,-20,-20,-20,-10,-10,-10\r\n"
       "ZS-II-2=-10,-30,-20,-30\r\n"
       "ZS-II-3=-10,-40,-20,-40,-20,-30,-10,-30,-5,-5\r\n"
       "poznamka\r\n");
  EXPECT_EQ(Run(), "Klad uložen");
  ASSERT_TRUE(fs::exists(Built("Stepan.fnr")));
  Owned<TMaps_SK> grid = LoadGrid(Built("Stepan.fnr"));
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->Klad_Code, 2);
  TMap_SK* s = grid->FindMapByName("ZS-II-1");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Klad_Code, 2);
  EXPECT_EQ(s->X1, -20);
  EXPECT_EQ(s->Y1, -10);
  EXPECT_EQ(grid->FindMapByName("ZS-II-2"), nullptr);
  EXPECT_EQ(grid->FindMapByName("ZS-II-3"), nullptr);
}

TEST_F(GridFromList, NoListWritesNothing) {
  EXPECT_EQ(Run(), "Seznam listů QAR\\Klady\\Klady.txt chybí nebo je prázdný.");
  EXPECT_TRUE(fs::is_empty(dir_ / "QAR" / "Klady"));
}

}  // namespace
}  // namespace sulka
