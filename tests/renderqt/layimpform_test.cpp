/*
 * Drives the layer import form over a small folder tree and checks that its grid and the rows of
 * TLayerImportEditor stay in step. Typed text, activated files and command buttons all act on the
 * grid, and each change must also reach the editor, which the test owns. Later tests cover the
 * starting folder, the form's width and opening a folder from the tree.
 */
#include "render/qt/layimpform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeView>

namespace sulka {
namespace {

class LayImpFormTest : public ::testing::Test {
 protected:
  // Builds a block folder with one file of ten bytes and a shape file beside it. The process id in
  // the path keeps parallel runs apart.
  void SetUp() override {
    tmp = std::filesystem::temp_directory_path() / ("sulka_layimp_" + std::to_string(::getpid()));
    std::filesystem::create_directories(tmp / "VRANOV.BLK");
    std::ofstream(tmp / "VRANOV.BLK" / "TN.ARE") << "0123456789";
    std::ofstream(tmp / "lesy.shp") << "x";
  }
  void TearDown() override { std::filesystem::remove_all(tmp); }
  std::filesystem::path tmp;
};

TEST_F(LayImpFormTest, FilesAndCommandsFillTheGrid) {
  TLayerImportEditor editor;
  editor.InitialDir = tmp.string();
  editor.SetRows({"ARE=VRANOV.BLK", "@COLOR=4"});
  TF_layimpForm form;
  form.chooseColor = [](TColor) { return std::optional<TColor>(255); };
  form.SetEditor(&editor);
  EXPECT_EQ(form.Folder(), tmp.string());
  ASSERT_EQ(form.Grid()->rowCount(), kLayerImportRows);
  EXPECT_EQ(form.Grid()->item(0, 0)->text().toStdString(), "ARE=VRANOV.BLK");
  EXPECT_EQ(form.FileTypes()->count(), 9);
  // It opens showing every file of the folder, not one format's files.
  EXPECT_TRUE(form.FileTypes()->currentText().startsWith("Všechny soubory")) << form.FileTypes()->currentText().toStdString();

  // A typed row reaches the editor.
  form.Grid()->item(4, 0)->setText("TXT=popisy");
  EXPECT_EQ(editor.Rows()[4], "TXT=popisy");

  // The selected row receives the file, and the selection then moves on, so the second file lands
  // in row 3. For TN.ARE the row gets its folder VRANOV.BLK, while lesy.shp is entered by its own
  // path.
  form.Grid()->setCurrentCell(2, 0);
  form.FileActivated((tmp / "VRANOV.BLK" / "TN.ARE").string());
  form.FileActivated((tmp / "lesy.shp").string());
  form.FileClicked((tmp / "VRANOV.BLK" / "TN.ARE").string());
  EXPECT_EQ(form.SizeLabel()->text().toStdString(), "10");
  // A file that does not exist empties the size shown for the one before it.
  form.FileClicked((tmp / "chybi.shp").string());
  EXPECT_TRUE(form.SizeLabel()->text().isEmpty());

  form.Grid()->setCurrentCell(3, 0);
  ASSERT_NE(form.CommandButton("+"), nullptr);
  // Puts a plus after the equals sign of the selected row, turning ARE=path into ARE=+path.
  form.CommandButton("+")->click();
  form.Grid()->setCurrentCell(1, 0);
  form.CommandButton("@COLOR")->click();
  // Swaps row 1 with the row above. The new @COLOR=255 goes to row 0, ARE=VRANOV.BLK drops to row
  // 1, and the selection follows the moved row.
  form.CommandButton("↑")->click();

  struct Row {
    int row;
    std::string text;
  };
  const Row rows[] = {
      {0, "@COLOR=255"},
      {1, "ARE=VRANOV.BLK"},
      {2, "ARE=" + (tmp / "VRANOV.BLK").string()},
      {3, "ARE=+" + (tmp / "lesy.shp").string()},
      {4, "TXT=popisy"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.row);
    // Both sides are checked, since a command could change the grid without the editor or the
    // other way round.
    EXPECT_EQ(editor.Rows()[static_cast<size_t>(row.row)], row.text);
    EXPECT_EQ(form.Grid()->item(row.row, 0)->text().toStdString(), row.text);
  }
  EXPECT_EQ(form.Grid()->currentRow(), 0);

  form.show();
  const QPixmap picture = form.grab();
  EXPECT_FALSE(picture.isNull());
  if (const char* dir = std::getenv("SULKA_SAVE_IMAGES"))
    picture.save(QString::fromStdString(std::string(dir) + "/layimpform.png"));
  form.Confirm();
  EXPECT_FALSE(form.isVisible());
}

TEST_F(LayImpFormTest, MissingStartFolderOpensTheRoot) {
  TLayerImportEditor editor;
  editor.InitialDir = (tmp / "neni").string();
  TF_layimpForm form;
  std::vector<std::string> errors;
  form.showError = [&](const std::string& text) { errors.push_back(text); };
  form.SetEditor(&editor);
  EXPECT_NE(form.Folder(), (tmp / "neni").string());
  // A missing folder leads to the root, and no error is shown because the root itself can be
  // opened.
  form.OpenFolder((tmp / "neni").string());
  EXPECT_EQ(form.Folder(), "/");
  EXPECT_TRUE(errors.empty()) << "the root opens";
}

TEST_F(LayImpFormTest, FitsAScreenOf800Pixels) {
  TF_layimpForm form;
  // The hint comes from the layout, so the form need not be shown, and a wider control or a longer
  // label can break this limit.
  EXPECT_LE(form.minimumSizeHint().width(), 800);
}

TEST_F(LayImpFormTest, EnterOnAFolderOpensIt) {
  TLayerImportEditor editor;
  editor.InitialDir = tmp.string();
  TF_layimpForm form;
  form.SetEditor(&editor);
  // The tree is found by its object name, so renaming that widget breaks the test.
  auto* tree = form.findChild<QTreeView*>("DirectoryListBox");
  ASSERT_NE(tree, nullptr);
  auto* model = qobject_cast<QFileSystemModel*>(tree->model());
  ASSERT_NE(model, nullptr);
  const QModelIndex block = model->index(QString::fromStdString((tmp / "VRANOV.BLK").string()));
  ASSERT_TRUE(block.isValid());
  // What the tree says when Enter is pressed on a folder chosen by the keys.
  emit tree->activated(block);
  EXPECT_EQ(form.Folder(), (tmp / "VRANOV.BLK").string());
}

}  // namespace
}  // namespace sulka
