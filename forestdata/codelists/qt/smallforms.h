#pragma once
// The small forms of the forest data: the progress form of long
// operations, the general question form, the table form, and the edit
// controls in which Enter moves on to the next control as Tab does.

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <memory>

#include "forestdata/codelists/tables/smallforms.h"

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace sulka {

class Dataset;
class DatasetModel;

// Makes Enter (and the keypad's Enter) on the widget act as Tab: the focus
// moves to the next control (to the previous one with Shift), and a dialog's
// default button is not pressed. An editable combo box's own edit passes
// the key on to the box, so the box alone needs it.
void InstallEnterMovesOn(QWidget* widget);

class TKEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TKEdit(QWidget* parent = nullptr);
};

// The mask is Qt's input mask.
class TKMaskEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TKMaskEdit(QWidget* parent = nullptr);
};

// The edit of a table field: the owner fills it from the field and writes
// it back; only the key handling is its own.
class TKDBEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TKDBEdit(QWidget* parent = nullptr);
};

class TKComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TKComboBox(QWidget* parent = nullptr);
};

class TKDBComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TKDBComboBox(QWidget* parent = nullptr);
};

// One of the Enter-moves-on controls by its class name ("TKEdit" ...), as
// a stored form names them; nil for another name.
QWidget* CreateEnterMovesOnControl(const QString& className, QWidget* parent = nullptr);

// The progress form: a bar from 0 to MaxValue. Showing it puts up the
// hourglass, closing puts the normal cursor back and frees the form. Any
// close request is noted in DoCloseQuery and allowed; the state is shared,
// so a caller that keeps it sees the request even after the form is gone.
class TF_gaugeForm : public QDialog {
  Q_OBJECT
 public:
  explicit TF_gaugeForm(QWidget* parent = nullptr);
  ~TF_gaugeForm() override;
  int32_t MaxValue() const { return state_->GetMaxValue(); }
  void SetMaxValue(int32_t value);
  int32_t Progress() const { return state_->GetProgress(); }
  // Ignored while MaxValue is 0 or less.
  void SetProgress(int32_t value);
  bool DoCloseQuery() const { return state_->GetDoCloseQuery(); }
  void SetDoCloseQuery(bool value) { state_->SetDoCloseQuery(value); }
  std::shared_ptr<TGaugeState> State() const { return state_; }
  QProgressBar* ProgressBar() const { return bar_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void RestoreCursor();
  std::shared_ptr<TGaugeState> state_;
  QProgressBar* bar_;
  bool cursorSet_ = false;
};

// The general question form: the caller sets the caption and the texts,
// hides what it does not need, runs it modally and reads the edits;
// Result() is true only after "Aplikuj".
class TFdotazZad : public QDialog {
  Q_OBJECT
 public:
  explicit TFdotazZad(QWidget* parent = nullptr);
  bool Result() const { return state_.Result(); }
  QLabel* Label1() const { return labels_[0]; }
  QLabel* Label2() const { return labels_[1]; }
  QLabel* Label3() const { return labels_[2]; }
  QLabel* Label4() const { return labels_[3]; }
  QLineEdit* Edit1() const { return edit1_; }
  QLineEdit* Edit2() const { return edit2_; }
  QCheckBox* CheckBox1() const { return checkBox1_; }
  QPushButton* OKBtn() const { return ok_; }
  QPushButton* CancelBtn() const { return cancel_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TDotazZadState state_;
  QLabel* labels_[4];
  QLineEdit* edit1_;
  QLineEdit* edit2_;
  QCheckBox* checkBox1_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

// The table form: a label over a grid of a dataset's rows.
class TTabulkaForm : public QDialog {
  Q_OBJECT
 public:
  explicit TTabulkaForm(QWidget* parent = nullptr);
  // The grid's dataset (not owned).
  void SetDataset(Dataset* dataset);
  QLabel* Label1() const { return label1_; }
  QTableView* DBGrid1() const { return grid_; }

 private:
  QLabel* label1_;
  QTableView* grid_;
  DatasetModel* source_;
};

}  // namespace sulka
