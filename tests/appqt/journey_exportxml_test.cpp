// "Export  XML" of the main window's panel and "Export pro ZUD" of its
// "Model" menu, as a planner uses them: the forest model built from the
// sample's layers, the Kev 98 folder typed into the same folder window the
// unit is opened with (a folder without a unit is refused before the target
// file is asked for), the target file chosen, and the plan written beside
// its DTD with the closing report in the panel; then the state-forest
// dialog, whose scripts the program does not ship. Screenshots go to
// SULKA_SAVE_IMAGES when set.
#include <gtest/gtest.h>

#include "journey_fixture.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/tools/world.h"
#include "forestdata/inventory/qt/sourcesearchform.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestmodel/forestunits.h"
#include "forestdata/inventory/unit/programfolder.h"
#include "forestui/exportzazdialog.h"
#include "script/xml/xmlstream.h"
#include "ui/filechooser.h"
#include "ui/qt/qtwidgets.h"

namespace sulka {
namespace {

namespace fs = std::filesystem;
using testing::MapJourney;
using testing::RunUntil;
using testing::WhenModal;

class ExportXmlJourney : public MapJourney {
 protected:
  ExportXmlJourney() : MapJourney("exportxmljourney") {}
  void TearDown() override {
    SetInventoryProgramFolder("");
    ResetQtModalRunsWait();
    Services().Set<FileChooserService>(nullptr);
    Services().Set<SourceSearchRunService>(nullptr);
    MapJourney::TearDown();
  }
  std::string Panel() const { return form_->Memo1()->toPlainText().toStdString(); }
  // The picture of a window, kept in the temporary folder to be looked at.
  static QImage Picture(QWidget* w, const char* name) {
    const QImage picture = w->grab().toImage();
    picture.save(QString::fromStdString((fs::temp_directory_path() / name).string()));
    return picture;
  }
  AnsweringFileChooser chooser;
};

TEST_F(ExportXmlJourney, ThePlanIsWrittenBesideItsDtdAndReported) {
  ASSERT_NE(Start(), nullptr);
  Settle();
  QPushButton* button = form_->Button("ButEXPXML");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isEnabled());
  // Without the forest model the panel says how to build it.
  button->click();
  ASSERT_TRUE(RunUntil([&] { return !Panel().empty(); })) << Boxes();
  EXPECT_EQ(Panel(),
            "Export XML: v datech projektu není lesní model. Nejprve ho postavte: Model > Lesní model z vrstev.");

  form_->Action("a_ForestModel")->trigger();
  ASSERT_TRUE(RunUntil([&] { return Data()->FindElementByName("LHC") != nullptr; })) << Boxes();
  Settle();
  // The Kev 98 program's folder with its code lists, as installed beside
  // the sample unit; a folder used last, from the options file, which the
  // user does not take.
  SetInventoryProgramFolder((base_ / "samples" / "kev98").string() + "/");
  const fs::path kev = base_ / "samples" / "kev98" / "ZDROJ";
  const fs::path empty = base_ / "prazdna";
  fs::create_directories(empty);
  std::ofstream(base_ / "sulka.INI", std::ios::app) << "\r\n[ExportXML]\r\nKev98=" << base_.string() << "\r\n";
  const fs::path target = base_ / "export" / "vranov.xml";
  fs::create_directories(target.parent_path());
  Services().Set<FileChooserService>(&chooser);
  SetQtModalRunsWait(true);
  // The folder window itself, run modally as the program runs it for a
  // person (the offscreen platform otherwise answers it unseen).
  Services().Set<SourceSearchRunService>([](SourceSearchDialog& d) {
    TS_VyhlSoub1Form window(d, QApplication::activeWindow());
    window.exec();
  });
  // The folder window: the path typed into its line, then "Vybrat".
  std::string folderAsked, folderOffered;
  const auto typeFolder = [&](const fs::path& folder) {
    WhenModal([&, folder](QWidget* modal) {
      auto* line = modal->findChild<QLineEdit*>("Edit1");
      QAbstractButton* choose = nullptr;
      for (QAbstractButton* b : modal->findChildren<QAbstractButton*>())
        if (b->text() == QString::fromUtf8("Vybrat")) choose = b;
      if (!line || !choose) return false;
      folderAsked = modal->windowTitle().toStdString();
      folderOffered = line->text().toStdString();
      line->selectAll();
      QTest::keyClicks(line, QString::fromStdString(folder.string()));
      QTest::mouseClick(choose, Qt::LeftButton);
      return true;
    });
  };

  // A folder without a unit: said in the panel, no file asked for.
  typeFolder(empty);
  button->click();
  ASSERT_TRUE(RunUntil([&] { return Panel().find(empty.string()) != std::string::npos; })) << Boxes();
  EXPECT_EQ(folderAsked, "Složka Kev 98 pro export XML");
  EXPECT_EQ(folderOffered, base_.string());
  EXPECT_EQ(Panel(), "Export XML: ve složce " + empty.string() +
                         " nejsou data lesního celku. Vyberte složku Kev 98 s inventářem.");
  EXPECT_TRUE(chooser.asked.empty());
  // The panel's line is the one message: no box that names no folder.
  Settle();
  EXPECT_EQ(Boxes(), "");
  ui_.Clear();

  chooser.answers.push_back({target.string()});
  typeFolder(kev);
  button->click();
  ASSERT_TRUE(RunUntil([&] { return Panel().rfind("Export XML: Soubor", 0) == 0; })) << Panel() << "\n" << Boxes();
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_TRUE(chooser.asked[0].save);
  const std::string report = Panel();
  EXPECT_NE(report.find(target.string()), std::string::npos) << report;
  EXPECT_NE(report.find("oddělení 2, porostních skupin 5"), std::string::npos) << report;
  EXPECT_NE(report.find("obsah od kořenového prvku DATAISLH odpovídá DTD"), std::string::npos) << report;
  EXPECT_EQ(report.find("NEODPOVÍDÁ"), std::string::npos) << report;
  ASSERT_TRUE(fs::exists(target));
  ASSERT_TRUE(fs::exists(fs::path(target).replace_extension(".dtd")));
  std::string head(400, '\0');
  std::ifstream(target, std::ios::binary).read(head.data(), 400);
  EXPECT_EQ(ValidateXmlAgainstDtd(target.string(), (base_ / "QAR" / "xml" / "ISLH.dtd").string(), 3),
            std::vector<std::string>{})
      << head;
  const QImage panel = Picture(form_, "sulka_exportxml_panel.png");
  EXPECT_FALSE(panel.isNull());
  // The sample's code lists lack a few tables of the full program: said
  // once, nothing else.
  EXPECT_EQ(Boxes().find("Chyba"), std::string::npos) << Boxes();
  EXPECT_EQ(Boxes().find("Osudná"), std::string::npos) << Boxes();
}

TEST_F(ExportXmlJourney, TheStateForestDialogNamesTheScriptsItLacks) {
  ASSERT_NE(Start(), nullptr);
  Settle();
  QAction* item = form_->Action("a_ExportZUD");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text().toStdString(), "Export pro ZUD");
  item->trigger();
  TExportZAZDialog* dialog = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    TElement* e = World()->FindElementByName("EXPORTZUD");
    dialog = e ? e->As<TExportZAZDialog>() : nullptr;
    return dialog && dialog->GetForm() && WidgetOf(dialog->GetForm())->isVisible();
  })) << Boxes();
  QWidget* window = WidgetOf(dialog->GetForm());
  EXPECT_EQ(window->windowTitle().toStdString(), "ExportZAZDialog_Form");
  dialog->SetField("ed_ZAZ", (base_ / "GIS").string());
  dialog->SetField("ed_Revir", (base_ / "ZUD" / "07").string());
  EXPECT_EQ(dialog->GetCisloReviru(), 7);
  QPushButton* odd = nullptr;
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == "ODD") odd = b;
  ASSERT_NE(odd, nullptr);
  QTest::mouseClick(odd, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return !Boxes().empty(); }));
  EXPECT_NE(Boxes().find("Skript QAR\\ZAZ\\ODD.zof nebyl nalezen"), std::string::npos) << Boxes();
  const QImage picture = Picture(window, "sulka_exportzud_dialog.png");
  EXPECT_GE(picture.height(), 411);
  // A second run of the command shows the same window again.
  item->trigger();
  Settle();
  int dialogs = 0;
  for (TElement* e : World()->Children()) dialogs += e->Is<TExportZAZDialog>() ? 1 : 0;
  EXPECT_EQ(dialogs, 1);
}

}  // namespace
}  // namespace sulka
