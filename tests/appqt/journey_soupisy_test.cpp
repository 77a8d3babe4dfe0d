// The bar "Soupisy" of the real sample map window: "Podle parcel" lists the
// sample's parcels against its forest into the workbook "Soupis parcel" in
// the project's "vypocty" folder, hands it to the desktop's spreadsheet
// program, and the status bars say where it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "forestdata/codelists/util/workbook.h"
#include "forestdata/codelists/util/xlsxreader.h"
#include "journey_fixture.h"
#include "ui/desktop.h"

namespace sulka {
namespace {

using testing::MapJourney;
using testing::RunUntil;

class SoupisyJourney : public MapJourney {
 protected:
  SoupisyJourney() : MapJourney("soupisyjourney") {}

  // The program on the sample; the desktop's spreadsheet program stays out
  // of the test: what it would open is noted in `opened`.
  TMainTool* OpenNotingDocuments() {
    TMainTool* program = Open();
    Services().Set<DocumentOpenerService>([this](const std::string& path) {
      opened.push_back(path);
      return true;
    });
    return program;
  }
  void TearDown() override {
    Services().Set<DocumentOpenerService>(nullptr);
    MapJourney::TearDown();
  }

  std::vector<std::string> opened;
};

TEST_F(SoupisyJourney, PodleParcelWritesTheWorkbookOfTheSampleParcels) {
  ASSERT_NE(OpenNotingDocuments(), nullptr) << Boxes();
  ASSERT_NE(Press("Soupisy", "Podle parcel"), nullptr) << Boxes();
  const std::filesystem::path xlsx = base_ / "samples" / "vypocty" / "Soupis parcel.xlsx";
  ASSERT_TRUE(RunUntil([&] { return !opened.empty(); })) << Boxes();
  EXPECT_EQ(opened, std::vector<std::string>{xlsx.string()});
  // The program's status bar gives the whole path; the map window's
  // panels of 300 pixels the folder and the file.
  const std::string status = "Soupis parcel: " + xlsx.string();
  ASSERT_TRUE(RunUntil([&] { return form_->StatusText() == status; })) << form_->StatusText() << "\n" << Boxes();
  EXPECT_EQ(Map()->GetText(), "Uloženo do složky " + xlsx.parent_path().string() + ":");
  EXPECT_EQ(Map()->GetText1(), "Soupis parcel.xlsx");
  // Written, the list no longer stays in the held application. Another
  // procedure's report may stay there by design (the reports close theirs
  // when the next one starts), so only a sheet of this list counts.
  if (TExcelApplication* held = HeldExcelApplication()) {
    for (int i = 1; i <= held->Count(); ++i) {
      TWorkbook* book = held->Item(i);
      EXPECT_EQ(book->Worksheet("Soupis parcel"), nullptr) << book->Path();
    }
  }
  Shot(WidgetOf(Map()->GetForm()), "podle_parcel");

  // A row a parcel of the sample's cadastral area: number, sub-number,
  // official and drawn area, and the compartments and sub-compartments on
  // it.
  ASSERT_TRUE(std::filesystem::exists(xlsx));
  std::unique_ptr<TWorkbook> book = ReadXlsxWorkbook(xlsx.string());
  const TWorksheet& s = book->WorksheetAt(0);
  EXPECT_EQ(s.Name(), "Soupis parcel");
  ASSERT_NE(s.Cell(1, 1), nullptr);
  EXPECT_EQ(s.Cell(1, 1)->text, "Katastr: 781258 Vranov nad Dyjí");
  struct Row {
    double number, sub, area;
    const char* units;
  } rows[] = {{-56, 0, 3, "2 a,2 b"}, {1234, 1, 6, "1 b,1 a"}, {1234, 2, 3, "2 a,2 b"}};
  int r = 4;
  for (const Row& want : rows) {
    SCOPED_TRACE(r);
    ASSERT_NE(s.Cell(r, 1), nullptr);
    EXPECT_EQ(s.Cell(r, 1)->number, want.number);
    EXPECT_EQ(s.Cell(r, 2)->number, want.sub);
    EXPECT_NEAR(s.Cell(r, 3)->number, want.area, 1e-9);
    EXPECT_NEAR(s.Cell(r, 4)->number, want.area, 1e-6);
    ASSERT_NE(s.Cell(r, 9), nullptr);
    EXPECT_EQ(s.Cell(r, 9)->text, want.units);
    ++r;
  }
  ASSERT_NE(s.Cell(r, 2), nullptr);
  EXPECT_EQ(s.Cell(r, 2)->text, "SUMA: ");
  EXPECT_NEAR(s.Cell(r, 3)->number, 12, 1e-9);
}

// After another list, "Typologie" names its own workbook in the map
// window's panels: the folder in the first, the file in the second.
TEST_F(SoupisyJourney, TypologieNamesItsOwnWorkbookAfterAnotherList) {
  ASSERT_NE(OpenNotingDocuments(), nullptr) << Boxes();
  const std::filesystem::path folder = base_ / "samples" / "vypocty";
  struct Step {
    const char* button;
    const char* file;
  } steps[] = {{"Podle parcel", "Soupis parcel.xlsx"}, {"Typologie", "Soupis typologie.xlsx"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.button);
    const size_t before = opened.size();
    ASSERT_NE(Press("Soupisy", step.button), nullptr) << Boxes();
    ASSERT_TRUE(RunUntil([&] { return opened.size() > before && Map()->GetText1() == step.file; }))
        << Map()->GetText1() << "\n" << Boxes();
    EXPECT_EQ(opened.back(), (folder / step.file).string());
    EXPECT_EQ(Map()->GetText(), "Uloženo do složky " + folder.string() + ":");
  }
}

}  // namespace
}  // namespace sulka
