#pragma once
// The text window: the protocol of the program and the window of the memo
// device. It shows text written line by line by a drawing run, and opens,
// edits, searches and saves text and RTF files, changes its font, wraps
// lines, stops the run that writes into it, and guesses and converts the
// code page of its text.

#include <QString>
#include <string>
#include <string_view>

#include "core/qt/fenraform.h"
#include "geometry/drawstyles.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolBar;

namespace sulka {

class TStdtxtForm : public TFENRAForm {
  Q_OBJECT
 public:
  explicit TStdtxtForm(QWidget* parent = nullptr);

  // --- output of the device ---
  // Appends to the pending line, shown in place of the editor's last line.
  void Write(std::string_view text);
  // Ends the pending line; a new line holding a blank follows.
  void WriteLn(std::string_view text);
  void ClearText();
  TColor FontColor() const { return color_; }
  void SetFontColor(TColor color);
  bool Busy() const { return busy_; }
  void SetBusy(bool v) { busy_ = v; }
  bool Closed() const { return closed_; }
  bool Modified() const { return modified_; }
  void SetModified(bool v) { modified_ = v; }
  // The device that writes into the window (not owned; freed when the
  // window closes).
  TElement* Device() const { return device_.get(); }
  void SetDevice(TElement* device) { device_ = device; }

  // --- files ---
  // ".TXT" (any case) as code page 1250 text, anything else as RTF.
  bool LoadFile(const std::string& path);
  bool SaveFile(const std::string& path);
  // The dialogs; false when cancelled.
  bool OpenWithDialog();
  bool SaveWithDialog();

  // Searches ignoring case from one character after the caret; reports
  // "Text ... Nenalezen !" when there is no further occurrence.
  bool FindNext(const QString& what);
  void SetWordWrap(bool on);
  // "CP": the guess for the selection (with "výběr") or the whole text.
  void DetectCodePage();
  QString DetectedCodePage() const;
  void SetSelectionOnly(bool on);
  // "česky": the selection from code page 852 to 1250 when it is 852 text.
  void ConvertSelectionToCzech();
  // Asks the interprets the writing device belongs to to stop.
  void Abort();

  QTextEdit* Editor() const { return editor_; }
  QString StatusText() const;
  QToolBar* CodePageBar() const { return codeBar_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void ReplaceLastLine();
  void UpdateStatus();
  void AskToSaveChanges();

  QTextEdit* editor_ = nullptr;
  QLabel* status_ = nullptr;
  QToolBar* codeBar_ = nullptr;
  QCheckBox* wrap_ = nullptr;
  QLineEdit* cpAnswer_ = nullptr;
  QCheckBox* selectionOnly_ = nullptr;
  QPushButton* cpButton_ = nullptr;
  QPushButton* czechButton_ = nullptr;
  QString pending_;
  QString lastFolder_;
  QString findText_;
  TColor color_ = 0;
  bool modified_ = false;
  bool busy_ = false;
  bool closed_ = false;
  ElementRef<TElement> device_;
};

}  // namespace sulka
