#pragma once
// The record grid's window: the headless grid (forestdata/records/grid/)
// shown through Qt's model/view. Cells are painted in their records' field
// colours with the marker wedge, texts wrapped and shrunk to fit; the keys
// behave as in a spreadsheet (arrows move, typing replaces the cell, F2
// edits it, Enter runs the grid's Enter sequence) and every keystroke of
// the editor is checked by the grid before the editor takes it.

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include "forestdata/records/grid/recordgrid.h"

class QLineEdit;

namespace sulka {

// TColor to a Qt colour; the system colours get the classic desktop's values.
QColor ToQColor(TColor colour);

class RecordGridModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit RecordGridModel(TStringGridMuj* grid, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // The grid's rows and columns changed (filled anew).
  void Reset();
  TStringGridMuj* Grid() const { return grid_; }

 private:
  TStringGridMuj* grid_;
};

class RecordGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit RecordGridDelegate(TStringGridMuj* grid, QObject* parent = nullptr)
      : QStyledItemDelegate(parent), grid_(grid) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  bool eventFilter(QObject* object, QEvent* event) override;

 signals:
  // A row grew while its text was drawn.
  void RowGrew(int row) const;
  // Enter or "$" in the editor: the grid's Enter sequence ran.
  void EnterSequenceRan() const;

 private:
  TStringGridMuj* grid_;
};

class RecordGridView : public QTableView {
  Q_OBJECT
 public:
  // The grid is not owned; it must outlive the view.
  explicit RecordGridView(TStringGridMuj* grid, QWidget* parent = nullptr);
  // Shows the grid's rows and current cell anew (after a fill).
  void Refill();
  // Makes the view's current cell the grid's.
  void SyncCurrent();
  TStringGridMuj* Grid() const { return grid_; }
  RecordGridModel* GridModel() const { return model_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ApplySizes();
  // Moves the grid's current cell (its rules decide) and follows it.
  void MoveGridTo(int col, int row);
  void AfterEnter();

  TStringGridMuj* grid_;
  RecordGridModel* model_;
  RecordGridDelegate* delegate_;
  bool syncing_ = false;
};

}  // namespace sulka
