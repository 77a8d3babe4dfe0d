#pragma once
// The window of the model-script line editor: the source panel ("Zdroj":
// drive, folder tree, file list with its type filter and the picked file's
// size) on the left with OK and "Storno", and on the right the grid of
// lines with the line commands as buttons and as the grid's pop-up menu.
// The lines and commands themselves are the editor's (render/layerimport.h).

#include <functional>
#include <optional>
#include <string>

#include "core/qt/fenraform.h"
#include "render/models/layerimport.h"
#include "platform/services.h"

class QComboBox;
class QFileSystemModel;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QTableWidget;
class QTreeView;

namespace sulka {

class TF_layimpForm : public TFENRAForm {
  Q_OBJECT
 public:
  explicit TF_layimpForm(QWidget* parent = nullptr);

  // The editor shown; it must outlive the form's run.
  void SetEditor(TLayerImportEditor* editor);
  // Modal; true when closed with OK.
  bool Exec();
  void Confirm();  // OK
  void Cancel();   // "Storno"

  // Opens the folder in the drive box, folder tree and file list; a folder
  // that cannot be opened falls back to its drive's root.
  void OpenFolder(const std::string& folder);
  std::string Folder() const { return folder_; }
  // What a double click on a file and a click on it do.
  void FileActivated(const std::string& path);
  void FileClicked(const std::string& path);
  // The type filter by its position in the list of types.
  void SelectFileType(int index);
  // Runs a line command on the current row.
  void RunCommand(const std::string& caption);
  // Keeps the grid and the editor's rows alike.
  void ShowRows();

  // Where the colour of "@COLOR" is chosen; replaceable so that the form
  // can run unattended.
  std::function<std::optional<TColor>(TColor current)> chooseColor;
  // Where a folder that cannot be opened is told.
  std::function<void(const std::string& text)> showError;

  QTableWidget* Grid() const { return grid_; }
  QLabel* SizeLabel() const { return size_; }
  QComboBox* FileTypes() const { return types_; }
  QPushButton* CommandButton(const std::string& caption) const;

 signals:
  void Closed();

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void TakeGridRows();
  void GridMenu(const QPoint& at);
  // Opens the folder tree down to the open folder and shows it there.
  void RevealFolder();

  TLayerImportEditor* editor_ = nullptr;
  QComboBox* drives_ = nullptr;
  QTreeView* folders_ = nullptr;
  QListView* files_ = nullptr;
  QComboBox* types_ = nullptr;
  QLabel* size_ = nullptr;
  QTableWidget* grid_ = nullptr;
  QMenu* menu_ = nullptr;
  QFileSystemModel* folderModel_ = nullptr;
  QFileSystemModel* fileModel_ = nullptr;
  std::string folder_;
  bool accepted_ = false;
  bool closed_ = false;
  bool filling_ = false;
};

// The layer-import tool showing this window.
ServiceSet QtLayerImportServices();

}  // namespace sulka
