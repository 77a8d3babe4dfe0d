// A Kev 97 unit through the forest unit's window: the user picks the
// sample Kev 97 folder once (the Kev 97 module takes it without asking
// again), the window lists the compartments, and
// clicking the second one shows its stands and their groups in the grid.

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
#include "core/files/inifile.h"
#include "forestdata/inventory/qt/forestunitform.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestdata/records/qt/recordgridview.h"
#include "forestdata/records/grid/recordgrid.h"
#include "forestdata/records/model/records.h"
#include "platform/services.h"
#include "support/platform/headlessservices.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;

// Walks the whole tree depth first, not just its top level, so nested stands and groups are
// collected too; each entry is the item's first column, in display order.
std::vector<std::string> TopTexts(QTreeWidget* tree) {
  std::vector<std::string> texts;
  for (QTreeWidgetItemIterator it(tree); *it; ++it) texts.push_back((*it)->text(0).toStdString());
  return texts;
}

TEST(Kev97Form, TheSampleUnitShowsItsCompartmentsAndStands) {
  ScopedHeadlessServices services;
  const fs::path sample = fs::path(SULKA_SOURCE_DIR) / "data" / "samples" / "kev97";
  // The process id keeps parallel runs apart, and clearing the folder first drops what an earlier
  // run with the same id may have left.
  const fs::path root = fs::temp_directory_path() / ("sulka-kev97-form-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  for (const char* f : {"ZDROJ", "PHS", "CISELNIK"})
    fs::copy(sample / f, root / f, fs::copy_options::recursive);
  SetInventoryProgramFolder(root.string() + "/");
  const std::string data = (root / "ZDROJ").string();
  std::vector<std::string> captions;
  // Plays the user: picks the copied folder and confirms. Each call records its caption, so a
  // repeated question would show up as a second entry in the final comparison.
  Services().Set<SourceSearchRunService>([&](SourceSearchDialog& d) {
    captions.push_back(d.Caption);
    d.ChooseFolder(data);
    d.Vybrat();
  });
  // An ASSERT inside the callback leaves just the callback, and a callback that never ran would
  // check nothing; this flag catches the second case.
  bool shown = false;
  Services().Set<ForestUnitBrowseService>([&](TLesniCelek& unit) {
    shown = true;
    TLesniCelekForm form(unit);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QListWidget* list = form.SeznamOddeleni();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text().toStdString(), "  1");
    EXPECT_EQ(list->item(1)->text().toStdString(), "  2");
    QListWidgetItem* second = list->item(1);
    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the list itself.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(second).center());
    QTRY_COMPARE(unit.GetLHC()->GetOddeleni()->GetODD(), 2);
    const std::vector<std::string> texts = TopTexts(form.Zaznamy());
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Oddělení 2");
    int stands = 0;
    // rfind with position 0 is a prefix test: it matches only texts that begin with "POR ".
    for (const std::string& t : texts)
      if (t.rfind("POR ", 0) == 0) ++stands;
    EXPECT_GE(stands, 2);
    ASSERT_NE(form.Mrizka(), nullptr);
    EXPECT_GT(form.Mrizka()->Grid()->RowCount(), 1);
    QTRY_VERIFY(form.Mrizka()->isVisible() && form.Mrizka()->height() > 20);
    const QPixmap shot = form.grab();
    // Saved beside the test's folder, not in it, so the picture outlives the cleanup.
    shot.save(QString::fromStdString((fs::temp_directory_path() / "sulka-kev97-form.png").string()));
    form.accept();
  });
  {
    // The block releases the opened unit before the program folder is reset and the copied files
    // are deleted.
    Owned<TOtevreniLesnihoCelku> open = MakeOwned<TOtevreniLesnihoCelku>();
    open->DoIt();
    EXPECT_TRUE(open->Otevreno);
  }
  EXPECT_TRUE(shown);
  // The folder once, for the unit.
  EXPECT_EQ(captions, (std::vector<std::string>{"Obecné hledání"}));
  SetInventoryProgramFolder("");
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace sulka
