#pragma once
// The windows of the three questions of a map-to-inventory transfer: the
// choice of transfer items, the nature-protection kind and the backup
// question. Every user action goes to the dialog's logic
// (forestdata/inventory/transfer/dialogs.h), which the window only shows.

#include <QDialog>

#include <vector>

#include "platform/services.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace sulka {

class TFSPPolNactQAR;
struct DialogPlace;
class TFSpNactQarOchrPrir;
class TFDotNaZal;

class TFSPPolNactQARForm : public QDialog {
  Q_OBJECT
 public:
  explicit TFSPPolNactQARForm(TFSPPolNactQAR& logic, QWidget* parent = nullptr);

  // By item number.
  QCheckBox* Box(int item) const { return boxes_.at(static_cast<size_t>(item)); }
  QComboBox* CmbOrgUr() const { return orgUr_; }
  QLineEdit* Ed1() const { return ed1_; }
  QPlainTextEdit* Memo1() const { return memo_; }
  QPushButton* OKBtn() const { return ok_; }
  QPushButton* CancelBtn() const { return cancel_; }
  QPushButton* ButZapVse() const { return all_; }
  QPushButton* ButVypVse() const { return none_; }

  // Every closing (also the window's own button and Escape) reaches the
  // logic before the window goes.
  void done(int r) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Refill();
  void Place(QWidget* w, const DialogPlace& p) const;
  TFSPPolNactQAR& logic_;
  double scale_ = 1.0;
  QWidget* page_;
  std::vector<QCheckBox*> boxes_;
  QComboBox* orgUr_;
  QLineEdit* ed1_;
  QPlainTextEdit* memo_;
  QPushButton *ok_, *cancel_, *all_, *none_;
};

class TFSpNactQarOchrPrirForm : public QDialog {
  Q_OBJECT
 public:
  explicit TFSpNactQarOchrPrirForm(TFSpNactQarOchrPrir& logic, QWidget* parent = nullptr);
  // In the order of kOchrPrirRadios.
  QRadioButton* Radio(size_t index) const { return radios_.at(index); }
  QPushButton* Button1() const { return ok_; }
  void done(int r) override;

 private:
  TFSpNactQarOchrPrir& logic_;
  std::vector<QRadioButton*> radios_;
  QPushButton* ok_;
};

class TFDotNaZalForm : public QDialog {
  Q_OBJECT
 public:
  explicit TFDotNaZalForm(TFDotNaZal& logic, QWidget* parent = nullptr);
  QLabel* Label2() const { return label2_; }
  QPushButton* ButBezZal() const { return bezZal_; }
  QPushButton* ButZal1() const { return zal1_; }
  QPushButton* ButZalX() const { return zalX_; }
  void done(int r) override;

 private:
  TFDotNaZal& logic_;
  QLabel* label2_;
  QPushButton *bezZal_, *zal1_, *zalX_;
};

// The three windows as the windowed program shows them modally.
ServiceSet QtTransferDialogServices();

}  // namespace sulka
