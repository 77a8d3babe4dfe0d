/*
 * Shows the lines of a model script in a grid beside a browser of drives, folders and files. The
 * lines belong to the TLayerImportEditor handed over by SetEditor, and the form holds only a copy
 * of them on show. A command or a double-clicked file makes one round: the grid's text goes into
 * the editor, the editor does the work, and the grid is filled again from the editor. Folder
 * changes meet in OpenFolder, which brings the drive box, the tree and the file list to the same
 * place. SetEditor must come before Exec, because without an editor the commands and grid edits do
 * nothing. The end of the code offers the window as a service that makes a new form for each run.
 */
#include "render/qt/layimpform.h"

#include "core/qt/modalrun.h"

#include <filesystem>
#include <memory>
#include <vector>

#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStorageInfo>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "core/base/strutil.h"

namespace sulka {

namespace {

// Both conversions go through UTF-8, so Czech captions, paths and lines keep their accents on the
// way to the editor and back.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Button caption and the editor's command behind it.
struct LineCommand {
  // The text on the button and in the menu, and the key by which CommandButton finds the button.
  const char* caption;
  // What the editor receives. It differs from the caption only for the two arrows: "↑" sends
  // "Nahoru" and "↓" sends "Dolů".
  const char* command;
};
// The position in this table gives the button its name and its place. "Expert", at index 16,
// becomes Command_16 in row 4, column 0, so moving an entry renames the buttons after it.
const LineCommand kCommands[] = {
    {"Vložit řádek", "Vložit řádek"}, {"Smazat řádek", "Smazat řádek"}, {"↑", "Nahoru"},
    {"↓", "Dolů"},                    {"Zkrátit cestu", "Zkrátit cestu"}, {"+", "+"},
    {"*", "*"},                       {"!", "!"},                       {"-", "-"},
    {"@", "@"},                       {"@DRUH=", "@DRUH="},             {"@COLOR", "@COLOR"},
    {"@USECOLOR", "@USECOLOR"},       {"@SYMBOL", "@SYMBOL"},           {"@USESYMBOL", "@USESYMBOL"},
    {"@CONDITION", "@CONDITION"},     {"Expert", "Expert"},
};

// The filter's captions and masks in pairs.
std::vector<std::pair<QString, QStringList>> TypeList() {
  std::vector<std::pair<QString, QStringList>> out;
  const QStringList parts = QString::fromUtf8(kLayerImportFilter).split('|');
  // The step of two walks caption and masks together, and a last caption without masks is dropped:
  // "A|*.a;*.b|B" gives one entry, A with two masks.
  for (int i = 0; i + 1 < parts.size(); i += 2) out.push_back({parts[i], parts[i + 1].split(';')});
  return out;
}

}  // namespace

TF_layimpForm::TF_layimpForm(QWidget* parent) : TFENRAForm(parent) {
  setObjectName("F_layimpForm");
  setWindowTitle("Import vrstev");
  auto* central = new QWidget(this);
  setCentralWidget(central);
  auto* main = new QHBoxLayout(central);

  // The source panel.
  auto* source = new QGroupBox("Zdroj", central);
  auto* left = new QVBoxLayout(source);
  drives_ = new QComboBox(source);
  drives_->setObjectName("DriveComboBox");
  // The box holds root paths because OpenFolder later looks up a folder's root in it by text.
  for (const QFileInfo& drive : QDir::drives()) drives_->addItem(drive.absoluteFilePath());
  left->addWidget(drives_);
  folderModel_ = new QFileSystemModel(this);
  folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  folderModel_->setRootPath("/");
  folders_ = new QTreeView(source);
  folders_->setObjectName("DirectoryListBox");
  folders_->setModel(folderModel_);
  // Column 0 is the folder's name; the model's other columns are hidden to leave a plain tree.
  for (int c = 1; c < folderModel_->columnCount(); ++c) folders_->hideColumn(c);
  folders_->setHeaderHidden(true);
  // The folders load in the background: when a folder on the way to the
  // open one has loaded, the tree goes on down to it (and leaves the user's
  // own browsing elsewhere alone).
  connect(folderModel_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
    const QString open = QDir(Q(folder_)).absolutePath();
    // With /home/ab open, the loading of /home counts, since the open path starts with "/home/".
    // The loading of /home/a does not, because the added slash keeps a mere common beginning from
    // matching. The root already ends in a slash and gets no second one.
    const QString loaded = QDir(path).absolutePath();
    // The rows of the loaded folder reach the tree after this signal.
    if (open == loaded || open.startsWith(loaded.endsWith('/') ? loaded : loaded + '/'))
      QTimer::singleShot(0, this, [this] { RevealFolder(); });
  });
  left->addWidget(folders_, 2);
  fileModel_ = new QFileSystemModel(this);
  fileModel_->setFilter(QDir::Files);
  // Files outside the masks are hidden; by default the model would only show them greyed.
  fileModel_->setNameFilterDisables(false);
  files_ = new QListView(source);
  files_->setObjectName("FileListBox");
  files_->setModel(fileModel_);
  left->addWidget(files_, 2);
  size_ = new QLabel(source);
  size_->setObjectName("SizeLabel");
  left->addWidget(size_);
  types_ = new QComboBox(source);
  types_->setObjectName("FilterComboBox");
  for (const auto& [caption, masks] : TypeList()) types_->addItem(caption + " (" + masks.join(';') + ")");
  left->addWidget(types_);
  auto* buttons = new QHBoxLayout();
  auto* ok = new QPushButton("OK", source);
  ok->setObjectName("OKButton");
  auto* cancel = new QPushButton("Storno", source);
  cancel->setObjectName("StornoButton");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  left->addLayout(buttons);
  main->addWidget(source, 1);

  // The lines and their commands.
  auto* right = new QVBoxLayout();
  auto* commands = new QGridLayout();
  // The menu takes the same table in the same order as the buttons, and both end in RunCommand.
  menu_ = new QMenu(this);
  int n = 0;
  for (const LineCommand& c : kCommands) {
    auto* b = new QPushButton(QString::fromUtf8(c.caption), central);
    b->setObjectName(QString("Command_%1").arg(n));
    b->setAutoDefault(false);
    const std::string command = c.command;
    connect(b, &QPushButton::clicked, this, [this, command] { RunCommand(command); });
    // Four a row: six made the window wider than a screen of 800 pixels,
    // which hid the last column of commands.
    commands->addWidget(b, n / 4, n % 4);
    menu_->addAction(QString::fromUtf8(c.caption), this, [this, command] { RunCommand(command); });
    ++n;
  }
  right->addLayout(commands);
  grid_ = new QTableWidget(kLayerImportRows, 1, central);
  grid_->setObjectName("LinesGrid");
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->horizontalHeader()->hide();
  grid_->setContextMenuPolicy(Qt::CustomContextMenu);
  right->addWidget(grid_, 1);
  main->addLayout(right, 2);
  resize(820, 520);

  connect(ok, &QPushButton::clicked, this, &TF_layimpForm::Confirm);
  connect(cancel, &QPushButton::clicked, this, &TF_layimpForm::Cancel);
  connect(grid_, &QTableWidget::customContextMenuRequested, this, &TF_layimpForm::GridMenu);
  // filling_ is set while ShowRows fills the grid. Without that test the form's own changes would
  // go back to the editor as if the user had made them. The row is -1 when no cell is current.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (!filling_ && editor_ && row >= 0) editor_->SetCurrentRow(row);
  });
  connect(grid_, &QTableWidget::cellChanged, this, [this](int row, int) {
    if (filling_ || !editor_) return;
    // A cell that never got an item counts as an empty line.
    const QTableWidgetItem* item = grid_->item(row, 0);
    editor_->SetRow(row, item ? S(item->text()) : std::string());
  });
  // textActivated comes only from the user's choice, so OpenFolder can set the box itself without
  // being called again.
  connect(drives_, &QComboBox::textActivated, this, [this](const QString& drive) { OpenFolder(S(drive)); });
  connect(folders_, &QTreeView::clicked, this,
          [this](const QModelIndex& index) { OpenFolder(S(folderModel_->filePath(index))); });
  // Enter on a folder reached with the keys opens it as a click does.
  connect(folders_, &QTreeView::activated, this,
          [this](const QModelIndex& index) { OpenFolder(S(folderModel_->filePath(index))); });
  connect(files_, &QListView::clicked, this,
          [this](const QModelIndex& index) { FileClicked(S(fileModel_->filePath(index))); });
  connect(files_, &QListView::doubleClicked, this,
          [this](const QModelIndex& index) { FileActivated(S(fileModel_->filePath(index))); });
  connect(types_, &QComboBox::activated, this, &TF_layimpForm::SelectFileType);
  // The filter starts at the entry whose masks equal kLayerImportMask, or at the first entry when
  // none does.
  int opening = 0;
  const auto types = TypeList();
  for (size_t i = 0; i < types.size(); ++i)
    if (types[i].second.join(';') == QString::fromUtf8(kLayerImportMask)) opening = static_cast<int>(i);
  SelectFileType(opening);
  showError = [this](const std::string& text) { QMessageBox::warning(this, windowTitle(), Q(text)); };
  chooseColor = [this](TColor current) -> std::optional<TColor> {
    // TColor keeps red in the lowest byte, green in the next and blue in the third, so 0x0000FF is
    // pure red.
    const QColor chosen =
        QColorDialog::getColor(QColor(current & 0xFF, (current >> 8) & 0xFF, (current >> 16) & 0xFF), this);
    // Qt returns an invalid colour when the dialog is cancelled; the empty result tells this apart
    // from choosing black.
    if (!chosen.isValid()) return std::nullopt;
    // Packs in the same order: red 255, green 128 and blue 0 give 0x0080FF.
    return static_cast<TColor>(chosen.red() | (chosen.green() << 8) | (chosen.blue() << 16));
  };
}

void TF_layimpForm::SetEditor(TLayerImportEditor* editor) {
  editor_ = editor;
  if (!editor_) return;
  // chooseColor is looked up at each call, so it may be replaced after SetEditor; an empty one
  // answers as a cancelled choice does. The editor reaches this form through the call, so it may
  // ask for a colour only while the form exists.
  editor_->ChooseColor = [this](TColor current) {
    return chooseColor ? chooseColor(current) : std::optional<TColor>();
  };
  // With the error code given, a folder that cannot be examined counts as no folder instead of
  // throwing, and the current folder is opened.
  std::error_code ec;
  const std::string initial = editor_->InitialDir;
  if (!initial.empty() && std::filesystem::is_directory(initial, ec))
    OpenFolder(initial);
  else
    OpenFolder(QDir::currentPath().toStdString());
  ShowRows();
}

// Searches by caption, not by command: "↑" finds its button, while "Nahoru" gives null.
QPushButton* TF_layimpForm::CommandButton(const std::string& caption) const {
  for (int i = 0; i < static_cast<int>(std::size(kCommands)); ++i)
    if (caption == kCommands[i].caption) return findChild<QPushButton*>(QString("Command_%1").arg(i));
  return nullptr;
}

void TF_layimpForm::OpenFolder(const std::string& folder) {
  QString path = Q(folder);
  if (!QDir(path).exists() || !QDir(path).isReadable()) {
    // Back to the drive's root; when even that cannot be opened, the user
    // is told and the root is taken all the same.
    const QStorageInfo drive(path);
    path = drive.isValid() && !drive.rootPath().isEmpty() ? drive.rootPath() : QDir::rootPath();
    if (!QDir(path).exists() || !QDir(path).isReadable()) {
      if (showError) showError("Chyba při změně adresáře: " + folder);
      path = QDir::rootPath();
    }
  }
  // Must be set before RevealFolder, which reads it, and as an absolute path, because the
  // directoryLoaded handler compares whole paths.
  folder_ = S(QDir(path).absolutePath());
  RevealFolder();
  // setRootPath returns the index of the new folder; the list must be given it, or it would go on
  // showing the old one.
  files_->setRootIndex(fileModel_->setRootPath(Q(folder_)));
  // The size belonged to a file picked in the previous folder.
  size_->clear();
  // A folder on a volume that is not in the box gives -1, and the box then keeps its choice.
  const int drive = drives_->findText(QStorageInfo(Q(folder_)).rootPath());
  if (drive >= 0) drives_->setCurrentIndex(drive);
}

void TF_layimpForm::RevealFolder() {
  const QModelIndex index = folderModel_->index(Q(folder_));
  // The model may not know the folder; the tree then stays as it is.
  if (!index.isValid()) return;
  // Only the folders above are expanded, from the nearest up to the root; the open folder itself
  // is selected but not unfolded.
  for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) folders_->expand(up);
  folders_->setCurrentIndex(index);
  folders_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void TF_layimpForm::SelectFileType(int index) {
  const auto types = TypeList();
  if (index < 0 || index >= static_cast<int>(types.size())) return;
  // Setting the index from code does not send activated, so this method is not entered twice.
  if (types_->currentIndex() != index) types_->setCurrentIndex(index);
  fileModel_->setNameFilters(types[static_cast<size_t>(index)].second);
}

void TF_layimpForm::FileClicked(const std::string& path) {
  const QFileInfo info(Q(path));
  // The size is in bytes; for anything that is not an existing file the label is emptied.
  size_->setText(info.isFile() ? QString::number(info.size()) : QString());
}

void TF_layimpForm::FileActivated(const std::string& path) {
  if (!editor_) return;
  // The grid's text goes in first, because ShowRows afterwards overwrites the grid with the
  // editor's rows.
  TakeGridRows();
  editor_->AddFile(path);
  ShowRows();
}

void TF_layimpForm::RunCommand(const std::string& caption) {
  if (!editor_) return;
  TakeGridRows();
  // Without a current cell the editor keeps the current row it had.
  if (grid_->currentRow() >= 0) editor_->SetCurrentRow(grid_->currentRow());
  editor_->Command(caption);
  ShowRows();
}

void TF_layimpForm::TakeGridRows() {
  if (!editor_) return;
  // Stops at the shorter of the two, so neither the grid nor the editor is asked for a row it
  // lacks.
  for (int r = 0; r < grid_->rowCount() && r < editor_->RowCount(); ++r) {
    const QTableWidgetItem* item = grid_->item(r, 0);
    editor_->SetRow(r, item ? S(item->text()) : std::string());
  }
}

void TF_layimpForm::ShowRows() {
  if (!editor_) return;
  // Covers the whole refill, since changing the row count, the texts and the current cell can each
  // send a signal.
  filling_ = true;
  const auto& rows = editor_->Rows();
  grid_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    QTableWidgetItem* item = grid_->item(r, 0);
    // Rows added by setRowCount have no item yet; existing items are reused and only get new text.
    if (!item) {
      item = new QTableWidgetItem();
      grid_->setItem(r, 0, item);
    }
    item->setText(Q(rows[static_cast<size_t>(r)]));
  }
  grid_->setCurrentCell(editor_->CurrentRow(), 0);
  filling_ = false;
}

// The grid reports the position relative to its viewport, so the viewport has to turn it into a
// screen position.
void TF_layimpForm::GridMenu(const QPoint& at) { menu_->popup(grid_->viewport()->mapToGlobal(at)); }

void TF_layimpForm::Confirm() {
  // The editor must hold the final text before the form closes, since the caller goes on with the
  // editor alone.
  TakeGridRows();
  accepted_ = true;
  close();
}

// Takes nothing back from the editor: edits already passed on stay there, and the caller learns of
// the cancel from Exec's false.
void TF_layimpForm::Cancel() {
  accepted_ = false;
  close();
}

bool TF_layimpForm::Exec() {
  // Both flags are reset so that the form can run again. Closing by the window frame leaves
  // accepted_ false and so counts as "Storno".
  accepted_ = false;
  closed_ = false;
  // Laid out only once shown: the tree opens down to the folder then.
  QTimer::singleShot(0, this, [this] { RevealFolder(); });
  ShowModalUntilClosed(this, closed_);
  return accepted_;
}

void TF_layimpForm::closeEvent(QCloseEvent* e) {
  TFENRAForm::closeEvent(e);
  // The base class may refuse the close; the form then stays open and the modal run goes on.
  if (!e->isAccepted()) return;
  closed_ = true;
  emit Closed();
}

namespace {
// The form lives only for one Execute, while the editor belongs to the caller and keeps the lines
// afterwards.
class TQtLayerImportForm final : public ILayerImportForm {
 public:
  bool Execute(TLayerImportEditor& editor) override {
    TF_layimpForm form;
    form.SetEditor(&editor);
    return form.Exec();
  }
};
std::unique_ptr<ILayerImportForm> MakeQtForm() { return std::make_unique<TQtLayerImportForm>(); }
}  // namespace

ServiceSet QtLayerImportServices() { return ServiceSet().With<LayerImportFormService>(&MakeQtForm); }

}  // namespace sulka

#include "moc_layimpform.cpp"
