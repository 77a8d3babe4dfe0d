#pragma once
// The window that shows a table of errors and discrepancies: a panel along
// the upper edge and a grid of the table's rows filling the rest. The grid
// reads the dataset's rows in place; the dataset stays on its row.

#include <QAbstractTableModel>
#include <QDialog>

class QFrame;
class QTableView;

namespace sulka {

class Dataset;

// The rows of a dataset for a grid, read-only; the dataset's position is
// restored after every read.
class DatasetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit DatasetModel(QObject* parent = nullptr);
  void SetDataset(Dataset* dataset);
  Dataset* GetDataset() const { return dataset_; }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 private:
  Dataset* dataset_ = nullptr;
};

class TFSP_CHybyQar : public QDialog {
  Q_OBJECT
 public:
  explicit TFSP_CHybyQar(QWidget* parent = nullptr);
  // The data source's dataset (not owned).
  void SetDataset(Dataset* dataset);
  DatasetModel* DataSource1() const { return dataSource1_; }
  QFrame* Panel1() const { return panel1_; }
  QTableView* DBGrid1() const { return dbGrid1_; }

 private:
  QFrame* panel1_;
  QTableView* dbGrid1_;
  DatasetModel* dataSource1_;
};

// Opens the table when it is closed, shows the window over it modally and
// frees it when it closes.
void ShowErrorWindow(Dataset& table, QWidget* parent = nullptr);

}  // namespace sulka
