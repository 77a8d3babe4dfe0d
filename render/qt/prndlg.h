#pragma once
// The print dialog with its live preview of the page layout, the small
// form that asks for a view scale, and the copy of the printer chosen in
// the system's printer set-up into the program's printer object.

#include <functional>
#include <memory>
#include <string>

#include <QDialog>
#include <QTimer>

#include "core/qt/fenraform.h"
#include "render/layout/printdialog.h"
#include "platform/services.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace sulka {

class TQtBitmap;

// "Tiskový dialog". Tells its tool what the user does by posting the
// tool's codes; the tool sets the controls through IPrintDialog.
class TPrnDlg : public TFENRAForm {
  Q_OBJECT
 public:
  explicit TPrnDlg(TPrintDialogTool* tool, QWidget* parent = nullptr);
  ~TPrnDlg() override;

  QWidget* Control(TPrnDlgControl c) const;
  QLineEdit* EdScale() const { return edScale_; }
  QLineEdit* EdOverlap() const { return edOverlap_; }
  QLineEdit* EdPages() const { return edPages_; }
  QPushButton* PrintButton() const { return print_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* HelpButton() const { return help_; }
  QLabel* PreviewImage() const { return preview_; }
  TQtBitmap* PreviewBitmap() const { return bitmap_.get(); }
  const QTimer& Timer() const { return timer_; }
  QTimer& Timer() { return timer_; }

  // Modal until closed; true when closed with "Tisk".
  bool Exec();
  // Shows the preview bitmap in the image.
  void ShowPreview();

  // F1 and "Nápověda": the help topic, given to the help system
  // (ShowHelpTopic) unless replaced.
  std::function<void(const std::string& topic)> showHelp;
  // Whether the window is inside its close event (a close asked for then
  // only hides it).
  bool Closing() const { return inClose_; }

 signals:
  void Closed();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Post(int32_t code);
  void PrintClicked();
  void CancelClicked();
  void OnTimer();
  QToolButton* SpeedButton(const char* name, const char* text, const char* hint, int x);

  QLineEdit* edScale_ = nullptr;
  QLineEdit* edOverlap_ = nullptr;
  QToolButton* fitToPage_ = nullptr;
  QToolButton* cutMark_ = nullptr;
  QToolButton* centerPage_ = nullptr;
  QToolButton* rasterLines_ = nullptr;
  QLabel* preview_ = nullptr;
  QLabel* lbStart_ = nullptr;
  QLabel* lbTime_ = nullptr;
  QGroupBox* pages_ = nullptr;
  QRadioButton* all_ = nullptr;
  QRadioButton* onlyPages_ = nullptr;
  QLineEdit* edPages_ = nullptr;
  QPushButton* print_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* help_ = nullptr;
  QTimer timer_;
  std::unique_ptr<TQtBitmap> bitmap_;
  bool accepted_ = false;
  bool closed_ = false;
  bool inClose_ = false;
};

// "Nastavení měřítka": a combo of usual scales that may also be typed.
class Tf_SetScale : public QDialog {
  Q_OBJECT
 public:
  explicit Tf_SetScale(QWidget* parent = nullptr);
  QComboBox* Combo() const { return combo_; }
  std::function<void(const std::string& topic)> showHelp;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QComboBox* combo_ = nullptr;
};

// Printing opening these windows instead of the headless stand-ins.
ServiceSet QtPrintDialogServices();

// Takes the printer, its paper, orientation, copies and resolution from a
// printer set up by the system's dialog into the program's printer object;
// for the PDF printer also the file it writes to.
void CopyPrinterSetup(const QPrinter& printer);
// Sets the system's dialog up with the program's printer: the selected
// printer (the PDF printer with its file), paper, orientation and copies.
void PreparePrinterSetup(QPrinter& printer);
// The system's printer set-up, then the copy; false when cancelled.
bool RunPrinterSetup(QWidget* parent);

}  // namespace sulka
