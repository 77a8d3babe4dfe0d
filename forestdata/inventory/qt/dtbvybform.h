#pragma once
// The selection form's windows: "Výběry …" (and its destination view
// "Kontrola …") over the logic of TFDtbVyb, shown without waiting, several
// at once; "Ukončení transakce" and "Výběr ODD_ID" asked modally.

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace sulka {

class TFDtbVyb;
class TFU_DTB_LES;
class TFUkonTrans;
class TFVyODDID;

class TFDtbVybForm : public QWidget {
  Q_OBJECT
 public:
  // Owns the logic of a form; shows a view's logic that its owner keeps.
  explicit TFDtbVybForm(std::unique_ptr<TFDtbVyb> owned, QWidget* parent = nullptr);
  explicit TFDtbVybForm(TFDtbVyb& view, QWidget* parent = nullptr);
  ~TFDtbVybForm() override;

  TFDtbVyb& Logic() const { return logic_; }
  QTableWidget* DBVyber() const { return grid_; }
  QLineEdit* InfoEdit() const { return status_; }
  QPlainTextEdit* RichEdit1() const { return log_; }
  QLabel* LMazano() const { return mazano_; }
  QPushButton* Button(const char* objectName) const;
  void Refresh();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void Build();
  void Run(void (TFDtbVyb::*click)());
  std::unique_ptr<TFDtbVyb> owned_;
  TFDtbVyb& logic_;
  QTableWidget* grid_ = nullptr;
  QLineEdit* status_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QLabel *source_ = nullptr, *destination_ = nullptr, *oddId_ = nullptr, *mazano_ = nullptr;
  bool filling_ = false;
  bool closing_ = false;
  bool logicGone_ = false;
};

bool ShowUkonTrans(TFUkonTrans& logic);
void ShowVyODDID(TFVyODDID& logic);
// "LHC výběry" of "Seznam LHC": a new form on the list's current unit.
// A window of the parent (the list) when given.
void OpenSelectionForm(TFU_DTB_LES& list, QWidget* parent = nullptr);

}  // namespace sulka
