#include "platform/ui.h"
#include "tables/qt/errorwindow.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/qt/screenfit.h"
#include "tables/dataset.h"
#include "tables/field.h"

namespace sulka {

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DatasetModel::SetDataset(Dataset* dataset) {
  beginResetModel();
  dataset_ = dataset;
  endResetModel();
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid() || !dataset_ || !dataset_->Active()) return 0;
  return dataset_->RecordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid() || !dataset_ || !dataset_->Active()) return 0;
  return dataset_->FieldCount();
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || !dataset_ || !dataset_->Active()) return {};
  const Bookmark back = dataset_->GetBookmark();
  dataset_->SetRecNo(index.row() + 1);
  const std::string text = dataset_->FieldAt(index.column()).AsString();
  dataset_->GotoBookmark(back);
  return QString::fromStdString(text);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || !dataset_ || !dataset_->Active()) return {};
  if (orientation == Qt::Horizontal && section < dataset_->FieldCount())
    return QString::fromStdString(dataset_->FieldAt(section).FieldName());
  return section + 1;
}

TFSP_CHybyQar::TFSP_CHybyQar(QWidget* parent) : QDialog(parent) {
  setObjectName("FSP_CHybyQar");
  setWindowTitle(QString::fromUtf8("CHyby a nesoulady Qar - Kev"));
  QRect place(281, 122, 870, 450);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) place = FitInto(place, screen->availableGeometry());
  setGeometry(place);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  panel1_ = new QFrame(this);
  panel1_->setObjectName("Panel1");
  panel1_->setFixedHeight(49);
  panel1_->setFrameShape(QFrame::StyledPanel);
  dbGrid1_ = new QTableView(this);
  dbGrid1_->setObjectName("DBGrid1");
  dataSource1_ = new DatasetModel(this);
  dataSource1_->setObjectName("DataSource1");
  dbGrid1_->setModel(dataSource1_);
  dbGrid1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(panel1_);
  layout->addWidget(dbGrid1_, 1);
}

void TFSP_CHybyQar::SetDataset(Dataset* dataset) { dataSource1_->SetDataset(dataset); }

void ShowErrorWindow(Dataset& table, QWidget* parent) {
  if (!table.Active()) table.Open();
  auto* window = new TFSP_CHybyQar(parent);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->SetDataset(&table);
  NestedMessageRun nested;
  window->exec();
}

}  // namespace sulka

#include "moc_errorwindow.cpp"
