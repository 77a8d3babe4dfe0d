#pragma once
// The windows of the forest-plan SQL database: "Seznam LHC" over the
// logic of TFU_DTB_LES (the unit grid, the working grid, the status line,
// the output lines and the buttons), and the key dialog "Zadej LHC" over
// TFVybLHCID. Every button hands its work to the logic and the window then
// shows the logic's state again.

#include <QDialog>

#include "platform/services.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace sulka {

class Dataset;
class TFU_DTB_LES;
class TFVybLHCID;

class TFU_DTB_LESForm : public QDialog {
  Q_OBJECT
 public:
  // Connects the list when shown (as the logic's ConnectLHP does).
  explicit TFU_DTB_LESForm(TFU_DTB_LES& logic, QWidget* parent = nullptr);
  ~TFU_DTB_LESForm() override;

  QTableWidget* GU_LHC() const { return units_; }
  QTableWidget* DBGrid1() const { return work_; }
  QLineEdit* Edit1() const { return status_; }
  QPlainTextEdit* RichEdit1() const { return output_; }
  QPushButton* Button(const char* objectName) const;
  // Shows the logic's list and grids again.
  void Refresh();
  // Closes the selection forms opened from the list first.
  void done(int result) override;
  // Modal until closed; true when a unit was opened (a double click on its
  // row). Closing the window otherwise opens nothing.
  bool Choose();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Run(void (TFU_DTB_LES::*click)());
  TFU_DTB_LES& logic_;
  QTableWidget* units_;
  QTableWidget* work_;
  QLineEdit* status_;
  QPlainTextEdit* output_;
  QPushButton* check_ = nullptr;
  bool connected_ = false;
  bool filling_ = false;
};

class TFVybLHCIDForm : public QDialog {
  Q_OBJECT
 public:
  explicit TFVybLHCIDForm(TFVybLHCID& logic, QWidget* parent = nullptr);
  QLineEdit* ELHC_KOD() const { return kod_; }
  QLineEdit* ELHC_KOD_ID() const { return kodId_; }
  QPushButton* ButOK() const { return ok_; }
  QPushButton* ButStorno() const { return storno_; }

 private:
  TFVybLHCID& logic_;
  QLineEdit* kod_;
  QLineEdit* kodId_;
  QPushButton* ok_;
  QPushButton* storno_;
};

// A button of the forms, found by its object name; Enter does not press it.
QPushButton* MakeFormButton(const char* objectName, const char* caption, QWidget* parent);
// A read-only grid of whole rows, one selected at a time.
QTableWidget* MakeRowGrid(const char* objectName, QWidget* parent);
// Shows every row of the open dataset (captions its field names; empty
// when closed); the dataset stays on its row.
void FillRowGrid(QTableWidget* grid, Dataset& rows);
// Widens each column too narrow for its caption and some room beside it:
// the caption shows whole, clear of the lines between the columns.
void WidenForCaptions(QTableWidget* grid);

// Shows "Seznam LHC" modally; true when it was closed on a unit.
bool ShowSeznamLHC(TFU_DTB_LES& logic);
// Shows "Zadej LHC" modally; true after a valid "OK".
bool ShowVybLHCID(TFVybLHCID& logic);

// The windows above, the login form, as the forest unit's loading asks
// for them.
ServiceSet QtPlanDbServices();

}  // namespace sulka
