#include "forestdata/inventory/qt/sourcesearchform.h"

#include "forestdata/inventory/qt/forestunitform.h"
#include "forestdata/inventory/qt/plandatabaseform.h"
#include "forestdata/inventory/unit/lesnicelek.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forestdata/inventory/unit/sourcequestion.h"
#include "forestdata/inventory/unit/sourcesearch.h"
#include "forestdata/inventory/qt/qttext.h"
#include "platform/ui.h"

namespace sulka {

namespace {

using inventoryqt::Interactive;
using inventoryqt::Q;
using inventoryqt::S;

// The recent sources: a row is chosen whole, so the row of a clicked cell
// comes into sight but the grid stays where it was scrolled across; the
// item views would pull the clicked cell, whose folder is often wider than
// the grid, into sight sideways.
class RowsGrid : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;
  void scrollTo(const QModelIndex& index, ScrollHint hint) override {
    const int across = horizontalScrollBar()->value();
    QTableWidget::scrollTo(index, hint);
    horizontalScrollBar()->setValue(across);
  }
};

}  // namespace

TS_VyhlSoub1Form::TS_VyhlSoub1Form(SourceSearchDialog& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
  setObjectName("S_VyhlSoub1");
  setWindowTitle(Q(logic.Caption));
  auto* outer = new QVBoxLayout(this);
  auto* top = new QHBoxLayout();
  outer->addLayout(top, 1);

  // The browser: drives and folders, the file list beside them.
  auto* browse = new QVBoxLayout();
  drives_ = new QComboBox(this);
  drives_->setObjectName("DriveComboBox1");
  for (const QFileInfo& drive : QDir::drives()) drives_->addItem(drive.absoluteFilePath());
  folders_ = new QListWidget(this);
  folders_->setObjectName("DirectoryListBox1");
  browse->addWidget(drives_);
  browse->addWidget(folders_, 1);
  files_ = new QListWidget(this);
  files_->setObjectName("FileListBox1");
  auto* lists = new QHBoxLayout();
  lists->addLayout(browse, 1);
  lists->addWidget(files_, 1);
  auto* left = new QVBoxLayout();
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  left->addWidget(edit1_);
  left->addLayout(lists, 1);
  auto* buttons = new QHBoxLayout();
  ok_ = new QPushButton(QString::fromUtf8("Vybrat"), this);
  ok_->setObjectName("OKBtn");
  ok_->setDefault(true);
  cancel_ = new QPushButton(QString::fromUtf8("Opustit"), this);
  cancel_->setObjectName("CancelBtn");
  alias_ = new QPushButton(QString::fromUtf8("ALIAS"), this);
  alias_->setObjectName("ButAlias");
  newFolder_ = new QPushButton(QString::fromUtf8("Vytvoř nový adresář"), this);
  newFolder_->setObjectName("ButNovAdr");
  removeRow_ = new QPushButton(QString::fromUtf8("Uber řádek"), this);
  removeRow_->setObjectName("ButUbRad");
  for (QPushButton* b : {ok_, cancel_, alias_, newFolder_, removeRow_}) buttons->addWidget(b);
  buttons->addStretch(1);
  left->addLayout(buttons);
  top->addLayout(left, 0);

  // The recent sources.
  panel_ = new QFrame(this);
  panel_->setObjectName("PanelStrGrm");
  panel_->setFrameShape(QFrame::StyledPanel);
  auto* panelLayout = new QVBoxLayout(panel_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  grid_ = new RowsGrid(panel_);
  grid_->setObjectName("StGrmZdroje");
  grid_->setColumnCount(static_cast<int>(std::size(kRecentSourcesColumns)));
  grid_->verticalHeader()->hide();
  grid_->setShowGrid(true);
  grid_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A row is a source to open, not a value to type over.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  int column = 0;
  for (const RecentSourcesColumn& c : kRecentSourcesColumns) {
    auto* header = new QTableWidgetItem(Q(c.caption));
    grid_->setHorizontalHeaderItem(column, header);
    grid_->setColumnWidth(column, c.width);
    ++column;
  }
  // A column narrower than its caption widens until the caption shows.
  WidenForCaptions(grid_);
  panelLayout->addWidget(grid_);
  outer->addWidget(panel_, 1);

  alias_->setVisible(logic.AliasShown);
  newFolder_->setVisible(logic.NewFolderShown);
  panel_->setVisible(logic.RecentShown());
  removeRow_->setVisible(logic.RecentShown());
  resize(logic.Width(), logic.RecentShown() ? 520 : 360);

  connect(drives_, &QComboBox::activated, this, [this](int index) {
    if (filling_) return;
    logic_.ChooseFolder(S(drives_->itemText(index)));
    Refill();
  });
  connect(folders_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
    const std::string name = S(item->text());
    const std::string here = logic_.CurrentFolder();
    if (name == "..") {
      const size_t cut = here.find_last_of('/');
      logic_.ChooseFolder(cut == 0 || cut == std::string::npos ? "/" : here.substr(0, cut));
    } else {
      logic_.ChooseFolder(here == "/" ? "/" + name : here + "/" + name);
    }
    Refill();
  });
  connect(files_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (filling_ || !item) return;
    logic_.ChooseFile(S(item->text()));
    edit1_->setText(Q(logic_.Edit1()));
  });
  connect(edit1_, &QLineEdit::textEdited, this, [this](const QString& text) { logic_.SetEdit1(S(text)); });
  connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) {
    logic_.ClickRecentRow(row);
    Refill();
  });
  connect(grid_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    logic_.ClickRecentRow(row);
    logic_.Vybrat();
    CloseIfDone();
  });
  connect(ok_, &QPushButton::clicked, this, [this] {
    logic_.Vybrat();
    CloseIfDone();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    logic_.Opustit();
    CloseIfDone();
  });
  connect(alias_, &QPushButton::clicked, this, [this] {
    logic_.Alias();
    CloseIfDone();
  });
  connect(removeRow_, &QPushButton::clicked, this, [this] {
    logic_.RemoveRecentRow(grid_->currentRow());
    Refill();
  });
  connect(newFolder_, &QPushButton::clicked, this, [this] {
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, QString::fromUtf8("Vyhledání řetězce"),
                              QString::fromUtf8("Zadej název nového adresáře:"), QLineEdit::Normal, "zdroj", &ok);
    if (ok) CreateFolderNamed(name);
  });
  Refill();
}

void TS_VyhlSoub1Form::CreateFolderNamed(const QString& name) {
  if (logic_.CreateNewFolder(S(name))) Refill();
}

void TS_VyhlSoub1Form::Refill() {
  filling_ = true;
  const std::string here = logic_.CurrentFolder();
  for (int i = 0; i < drives_->count(); ++i)
    if (here.rfind(S(drives_->itemText(i)), 0) == 0) drives_->setCurrentIndex(i);
  folders_->clear();
  if (here != "/") folders_->addItem("..");
  for (const std::string& f : logic_.SubFolders()) folders_->addItem(Q(f));
  files_->clear();
  for (const std::string& f : logic_.Files()) files_->addItem(Q(f));
  edit1_->setText(Q(logic_.Edit1()));
  grid_->setRowCount(logic_.RecentCount());
  for (int row = 0; row < logic_.RecentCount(); ++row) {
    for (int col = 0; col < grid_->columnCount(); ++col) {
      auto* item = new QTableWidgetItem(Q(logic_.RecentCell(row, col)));
      item->setTextAlignment(kRecentSourcesColumns[col].centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
      grid_->setItem(row, col, item);
    }
  }
  filling_ = false;
}

void TS_VyhlSoub1Form::CloseIfDone() {
  if (logic_.Closed()) done(logic_.Confirmed() ? QDialog::Accepted : QDialog::Rejected);
}

namespace {

void RunSourceSearch(SourceSearchDialog& logic) {
  if (!Interactive()) return;
  TS_VyhlSoub1Form form(logic, QApplication::activeWindow());
  NestedMessageRun nested;
  form.exec();
}

int AskQuestion(const SourceQuestion& q) {
  if (!Interactive()) return q.defaultButton;
  QString text;
  for (const std::string& line : q.lines) {
    if (!text.isEmpty()) text += '\n';
    text += Q(line);
  }
  QMessageBox box(QMessageBox::Question, Q(q.caption), text, QMessageBox::NoButton, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  std::vector<QAbstractButton*> buttons;
  for (const std::string& b : q.buttons)
    buttons.push_back(box.addButton(Q(b), buttons.empty() ? QMessageBox::YesRole : QMessageBox::NoRole));
  if (q.defaultButton >= 0 && q.defaultButton < static_cast<int>(buttons.size()))
    box.setDefaultButton(static_cast<QPushButton*>(buttons[static_cast<size_t>(q.defaultButton)]));
  NestedMessageRun nested;
  box.exec();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace

ServiceSet QtForestInventoryServices() {
  return ServiceSet()
      .With<SourceSearchRunService>(&RunSourceSearch)
      .With<SourceQuestionService>(&AskQuestion)
      .With<ForestUnitBrowseService>(&ShowForestUnit)
      .With(QtPlanDbServices());
}

}  // namespace sulka

#include "moc_sourcesearchform.cpp"
