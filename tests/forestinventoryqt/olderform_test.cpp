// The older plan data through the forest unit's window: the user picks the
// sample folder of fixed-column records or of national-standard files, the
// window lists the compartments, and clicking the second one shows its
// records.

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPixmap>
#include <QTest>
#include <QTreeWidget>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "forestdata/inventory/qt/forestunitform.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestdata/records/model/records.h"
#include "platform/services.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// One sample and what its window should show: the folder under data/samples, which also names the
// copy and the screenshot, the list texts padded to three characters, and the compartment number a
// click on the second row must lead to.
struct OlderSample {
  const char* folder;
  std::vector<std::string> compartments;
  int secondOdd;
};

class OlderForm : public ::testing::TestWithParam<OlderSample> {};

TEST_P(OlderForm, TheSampleShowsItsCompartmentsAndRecords) {
  const OlderSample& c = GetParam();
  ScopedHeadlessServices services;
  const fs::path sample = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / c.folder;
  // Samples run in one process share this name, so the folder is emptied before each copy.
  const fs::path root = fs::temp_directory_path() / ("sulka-older-form-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  fs::copy(sample, root / c.folder, fs::copy_options::recursive);
  SetInventoryProgramFolder(root.string() + "/");
  const std::string data = (root / c.folder).string();
  Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) {
    d.ChooseFolder(data);
    d.Vybrat();
  });
  bool shown = false;
  Services().Set<ForestUnitBrowseService>([&](TLesniCelek& unit) {
    shown = true;
    TLesniCelekForm form(unit);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QListWidget* list = form.SeznamOddeleni();
    // Must hold before the loop, which indexes the expected texts by list row; a longer list would
    // read past their end.
    ASSERT_EQ(list->count(), int(c.compartments.size()));
    for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->item(i)->text().toStdString(), c.compartments[size_t(i)]);
    QListWidgetItem* second = list->item(1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(second).center());
    QTRY_COMPARE(unit.GetLHC()->GetOddeleni()->GetODD(), c.secondOdd);
    QTreeWidgetItemIterator top(form.Zaznamy());
    // The iterator is null on an empty tree, so this has to stop the callback before the item is
    // read.
    ASSERT_TRUE(*top);
    EXPECT_EQ((*top)->text(0).toStdString(), "Oddělení " + std::to_string(c.secondOdd));
    // Going back to the first row proves that a click also replaces records already shown; the
    // expected 1 is fixed because both samples start with compartment 1.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTRY_COMPARE(unit.GetLHC()->GetOddeleni()->GetODD(), 1);
    const QPixmap shot = form.grab();
    shot.save(QString::fromStdString((fs::temp_directory_path() / ("sulka-older-" + std::string(c.folder) + ".png")).string()));
    form.accept();
  });
  {
    // The unit is released at the end of this block, so the folder listing below also sees
    // anything that closing it leaves behind.
    Owned<TOtevreniLesnihoCelku> open = MakeOwned<TOtevreniLesnihoCelku>();
    open->DoIt();
    EXPECT_TRUE(open->Otevreno);
  }
  EXPECT_TRUE(shown);
  // Nothing is written into the source folder.
  std::vector<std::string> files;
  // Compares the names at the top level of the copy with those of the shipped sample; file
  // contents are not compared.
  for (const auto& e : fs::directory_iterator(data)) files.push_back(e.path().filename().string());
  std::vector<std::string> shipped;
  for (const auto& e : fs::directory_iterator(sample)) shipped.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so both lists are sorted before they are compared.
  std::sort(files.begin(), files.end());
  std::sort(shipped.begin(), shipped.end());
  EXPECT_EQ(files, shipped);
  SetInventoryProgramFolder("");
  std::error_code ec;
  fs::remove_all(root, ec);
}

// lhp160 must list three compartments and ishul98 four; in both, the second row is compartment 2.
INSTANTIATE_TEST_SUITE_P(Samples, OlderForm,
                         ::testing::Values(OlderSample{"lhp160", {"  1", "  2", "  3"}, 2},
                                           OlderSample{"ishul98", {"  1", "  2", "  3", "  4"}, 2}));

}  // namespace
}  // namespace sulka
