#pragma once
// The window of the source search dialog "Vyhledávání souboru": drives,
// folders and the files of the mask on the left, the edit line with the
// choice, the buttons, and in the wide layout the recent sources. Every
// user action goes to the dialog's logic (SourceSearchDialog), which the
// window only shows.

#include <QDialog>

#include "platform/services.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace sulka {

class SourceSearchDialog;

class TS_VyhlSoub1Form : public QDialog {
  Q_OBJECT
 public:
  TS_VyhlSoub1Form(SourceSearchDialog& logic, QWidget* parent = nullptr);

  QLineEdit* Edit1() const { return edit1_; }
  QListWidget* DirectoryListBox1() const { return folders_; }
  QComboBox* DriveComboBox1() const { return drives_; }
  QListWidget* FileListBox1() const { return files_; }
  QPushButton* OKBtn() const { return ok_; }
  QPushButton* CancelBtn() const { return cancel_; }
  QPushButton* ButAlias() const { return alias_; }
  QPushButton* ButNovAdr() const { return newFolder_; }
  QPushButton* ButUbRad() const { return removeRow_; }
  QFrame* PanelStrGrm() const { return panel_; }
  QTableWidget* StGrmZdroje() const { return grid_; }

  // Shows the logic's state again: the folder, its lists, the edit line
  // and the recent sources.
  void Refill();
  // "Vytvoř nový adresář" with the name already asked for.
  void CreateFolderNamed(const QString& name);

 private:
  void CloseIfDone();
  SourceSearchDialog& logic_;
  QLineEdit* edit1_;
  QListWidget* folders_;
  QComboBox* drives_;
  QListWidget* files_;
  QPushButton *ok_, *cancel_, *alias_, *newFolder_, *removeRow_;
  QFrame* panel_;
  QTableWidget* grid_;
  bool filling_ = false;
};

// The source search window and the inventory's questions as the windowed
// program shows them.
ServiceSet QtForestInventoryServices();

}  // namespace sulka
