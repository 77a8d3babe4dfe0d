/*
 * Puts the print dialog on the screen and connects it with the TPrintDialogTool that does the
 * work. Button clicks and finished edits are posted to the tool as numbered messages, and the tool
 * reads and sets the controls through IPrintDialog, whose adapter finds each widget by its
 * TPrnDlgControl value. While the timer runs, the tool gets a regular call to watch its job, and
 * closing the dialog stops the timer before the tool is told. The code also holds a small dialog
 * for the scale, and carries the printer settings between the program's own printer and the
 * system's print dialog in both directions.
 */
#include "render/qt/prndlg.h"

#include "core/qt/modalrun.h"

#include <exception>

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPixmap>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/message.h"
#include "geometry/printer.h"
#include "geometry/qt/qtcanvas.h"
#include "geometry/qt/qtprintspooler.h"
#include "platform/ui.h"
#include "render/layout/print.h"

namespace sulka {

namespace {

constexpr int kWidth = 475;
constexpr int kHeight = 315;
// The preview image inside its sunken panel.
constexpr int kPreviewLeft = 212, kPreviewTop = 8, kPreviewWidth = 255, kPreviewHeight = 299;

// Null for a missing tool as well as for an element of another class, so callers need only one
// test.
TPrintDialogTool* DialogTool(TElement* e) { return dynamic_cast<TPrintDialogTool*>(e); }

// The form behind IPrintDialog. The tool may be freed from inside one of
// the form's own handlers (the job watch, closing), so the form is only
// hidden then and deleted once the handler has returned.
class TQtPrintDialog final : public IPrintDialog {
 public:
  explicit TQtPrintDialog(TPrintDialogTool* tool) : form_(new TPrnDlg(tool)) {}
  ~TQtPrintDialog() override {
    if (!form_) return;
    // The tool is detached first: events sent by hiding, or still waiting until the deletion, then
    // find no tool to call.
    form_->SetTool(nullptr);
    form_->Timer().stop();
    form_->hide();
    form_->deleteLater();
  }
  std::string Caption() const override { return form_ ? form_->windowTitle().toStdString() : std::string(); }
  void SetCaption(std::string_view text) override {
    if (form_) form_->setWindowTitle(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  }
  std::string Text(TPrnDlgControl c) const override {
    // Only line edits and labels have a text here; for other controls, or without a form, the
    // answer is empty.
    QWidget* w = form_ ? form_->Control(c) : nullptr;
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text().toStdString();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdString();
    return {};
  }
  void SetText(TPrnDlgControl c, std::string_view text) override {
    QWidget* w = form_ ? form_->Control(c) : nullptr;
    const QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(t);
    if (auto* l = qobject_cast<QLabel*>(w)) l->setText(t);
  }
  bool Down(TPrnDlgControl c) const override {
    // Covers the speed buttons, the radio buttons and the print button; for a control of another
    // kind the answer is false.
    auto* b = form_ ? qobject_cast<QAbstractButton*>(form_->Control(c)) : nullptr;
    return b && b->isChecked();
  }
  void SetDown(TPrnDlgControl c, bool down) override {
    if (auto* b = form_ ? qobject_cast<QAbstractButton*>(form_->Control(c)) : nullptr) b->setChecked(down);
  }
  bool Enabled(TPrnDlgControl c) const override {
    QWidget* w = form_ ? form_->Control(c) : nullptr;
    return w && w->isEnabled();
  }
  void SetEnabled(TPrnDlgControl c, bool enabled) override {
    if (QWidget* w = form_ ? form_->Control(c) : nullptr) w->setEnabled(enabled);
  }
  bool Visible(TPrnDlgControl c) const override {
    QWidget* w = form_ ? form_->Control(c) : nullptr;
    // isHidden looks at the control's own state. isVisible would be false for every control as
    // long as the dialog itself is not shown.
    return w && !w->isHidden();
  }
  void SetVisible(TPrnDlgControl c, bool visible) override {
    if (QWidget* w = form_ ? form_->Control(c) : nullptr) w->setVisible(visible);
  }
  bool ShowModal() override { return form_ && form_->Exec(); }
  bool IsShown() const override { return form_ && form_->isVisible(); }
  void SetShown(bool shown) override {
    if (form_) form_->setVisible(shown);
  }
  void Close() override {
    if (!form_) return;
    // When the tool calls this from inside closeEvent, a close is already under way, so the form
    // is only hidden and no second one starts.
    if (form_->Closing())
      form_->hide();
    else
      form_->close();
  }
  bool TimerEnabled() const override { return form_ && form_->Timer().isActive(); }
  void SetTimerEnabled(bool enabled) override {
    if (!form_) return;
    if (enabled)
      form_->Timer().start();
    else
      form_->Timer().stop();
  }
  // The tool draws into this bitmap and then calls PreviewChanged; until then the dialog shows the
  // earlier picture.
  TBitmap* PreviewBitmap() override { return form_ ? form_->PreviewBitmap() : nullptr; }
  void PreviewChanged() override {
    if (form_) form_->ShowPreview();
  }

 private:
  QPointer<TPrnDlg> form_;
};

QLabel* Caption(QWidget* parent, const char* text, int x, int y) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->move(x, y);
  l->adjustSize();
  return l;
}

}  // namespace

TPrnDlg::TPrnDlg(TPrintDialogTool* tool, QWidget* parent) : TFENRAForm(parent) {
  // The help system answers false when there is none; the dialog then
  // shows nothing more.
  showHelp = [](const std::string& topic) { ShowHelpTopic(topic); };
  setObjectName("PrnDlg");
  setWindowTitle(QString::fromUtf8("Tiskový dialog"));
  auto* client = new QWidget(this);
  setCentralWidget(client);
  setFixedSize(kWidth, kHeight);

  Caption(client, "Měřítko 1 : ", 8, 12);
  edScale_ = new QLineEdit("1", client);
  edScale_->setObjectName("ed_Scale");
  edScale_->setGeometry(96, 8, 108, 22);
  Caption(client, "Přesah v mm:", 8, 40);
  edOverlap_ = new QLineEdit("0", client);
  edOverlap_->setObjectName("ed_Overlap");
  edOverlap_->setGeometry(96, 36, 108, 22);
  // Only these two fields are checked when they lose the focus; see eventFilter.
  for (QLineEdit* e : {edScale_, edOverlap_}) e->installEventFilter(this);

  fitToPage_ = SpeedButton("b_FitToPage", "Na str.", "Zarovnat na stránku", 8);
  cutMark_ = SpeedButton("b_CutMark", "Ořez", "Značky pro ořez", 58);
  cutMark_->setEnabled(false);  // no action
  centerPage_ = SpeedButton("b_CenterPage", "Střed", "Vycentrovat v rámci stránky (stránek)", 108);
  rasterLines_ = SpeedButton("b_RasterLines", "Rastr", "Rastrovat linie prostředky Fenrau ", 158);
  // The numbers are message codes for the tool; 199 and 200 are posted by eventFilter. clicked
  // follows only a press, so the tool can set a button with SetDown without getting a message
  // back.
  connect(fitToPage_, &QToolButton::clicked, this, [this] { Post(198); });
  connect(centerPage_, &QToolButton::clicked, this, [this] { Post(201); });
  connect(rasterLines_, &QToolButton::clicked, this, [this] { Post(202); });

  Caption(client, "Start:", 8, 104);
  lbStart_ = new QLabel(client);
  lbStart_->setObjectName("lbStart");
  lbStart_->setGeometry(56, 104, 148, 16);
  lbTime_ = new QLabel(client);
  lbTime_->setObjectName("lbTime");
  lbTime_->setGeometry(56, 124, 148, 16);

  pages_ = new QGroupBox(QString::fromUtf8("Stránky"), client);
  pages_->setObjectName("g_Pages");
  pages_->setGeometry(8, 148, 196, 112);
  all_ = new QRadioButton(QString::fromUtf8("Všechno"), pages_);
  all_->setGeometry(10, 22, 170, 20);
  all_->setChecked(true);
  onlyPages_ = new QRadioButton(QString::fromUtf8("Pouze stránky:"), pages_);
  onlyPages_->setGeometry(10, 46, 170, 20);
  auto* group = new QButtonGroup(pages_);
  group->addButton(all_);
  group->addButton(onlyPages_);
  edPages_ = new QLineEdit(pages_);
  edPages_->setObjectName("ed_Pages");
  edPages_->setGeometry(28, 72, 156, 22);
  // Matches "Všechno" being chosen at the start. The connection below uses toggled, which also
  // follows a change made by the tool through SetDown.
  edPages_->setEnabled(false);
  connect(onlyPages_, &QRadioButton::toggled, edPages_, &QLineEdit::setEnabled);

  print_ = new QPushButton(QString::fromUtf8("Tisk"), client);
  print_->setGeometry(8, 280, 62, 27);
  print_->setDefault(true);
  cancel_ = new QPushButton(QString::fromUtf8("Storno"), client);
  cancel_->setGeometry(74, 280, 62, 27);
  help_ = new QPushButton(QString::fromUtf8("&Nápověda"), client);
  help_->setGeometry(140, 280, 64, 27);
  connect(print_, &QPushButton::clicked, this, [this] { PrintClicked(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { CancelClicked(); });
  connect(help_, &QPushButton::clicked, this, [this] {
    if (showHelp) showHelp("ctx_PrintDialog");
  });

  auto* panel = new QFrame(client);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panel->setGeometry(kPreviewLeft, kPreviewTop, kPreviewWidth, kPreviewHeight);
  preview_ = new QLabel(panel);
  preview_->setObjectName("Image");
  preview_->setGeometry(2, 2, kPreviewWidth - 4, kPreviewHeight - 4);
  // The picture leaves two pixels on each side for the frame: 255 by 299 becomes 251 by 295.
  bitmap_ = std::make_unique<TQtBitmap>(preview_->width(), preview_->height());
  // A bitmap that could not be made is dropped, so later code has only the pointer to test.
  if (bitmap_->IsNull()) bitmap_.reset();

  // Twice a second. The timer is not started here but by the tool through SetTimerEnabled.
  timer_.setInterval(500);
  connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });

  SetTool(tool);
  // Centred on the screen.
  if (QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

TPrnDlg::~TPrnDlg() = default;

// Needs the central widget, so it can be called only after setCentralWidget. The buttons share one
// row and are 46 wide; the callers' steps of 50 leave gaps of 4. Being checkable, a button keeps
// its state, which Down reads.
QToolButton* TPrnDlg::SpeedButton(const char* name, const char* text, const char* hint, int x) {
  auto* b = new QToolButton(centralWidget());
  b->setObjectName(name);
  b->setText(QString::fromUtf8(text));
  b->setToolTip(QString::fromUtf8(hint));
  b->setCheckable(true);
  b->setGeometry(x, 68, 46, 26);
  return b;
}

QWidget* TPrnDlg::Control(TPrnDlgControl c) const {
  switch (c) {
    case TPrnDlgControl::ed_Scale: return edScale_;
    case TPrnDlgControl::ed_Overlap: return edOverlap_;
    case TPrnDlgControl::b_FitToPage: return fitToPage_;
    case TPrnDlgControl::b_CutMark: return cutMark_;
    case TPrnDlgControl::b_CenterPage: return centerPage_;
    case TPrnDlgControl::b_RasterLines: return rasterLines_;
    case TPrnDlgControl::g_Pages: return pages_;
    case TPrnDlgControl::rb_All: return all_;
    case TPrnDlgControl::rb_OnlyPages: return onlyPages_;
    case TPrnDlgControl::ed_Pages: return edPages_;
    case TPrnDlgControl::b_Print: return print_;
    case TPrnDlgControl::lbStart: return lbStart_;
    case TPrnDlgControl::lbTime: return lbTime_;
  }
  // Reached only by a value outside the list; the adapter treats null as a control that is not
  // there.
  return nullptr;
}

bool TPrnDlg::Exec() {
  // Both flags start anew for each run. Any way of closing other than "Tisk" leaves accepted_
  // false.
  accepted_ = false;
  closed_ = false;
  ShowModalUntilClosed(this, closed_);
  // With the modality cleared, a later SetShown(true) brings the dialog up without blocking the
  // other windows.
  setWindowModality(Qt::NonModal);
  return accepted_;
}

void TPrnDlg::ShowPreview() {
  // The pixmap is a copy, so what is drawn into the bitmap later is not seen until this is called
  // again.
  if (bitmap_) preview_->setPixmap(QPixmap::fromImage(bitmap_->Image()));
}

void TPrnDlg::Post(int32_t code) {
  // Posted, not called, so the tool acts after the widget's own handler is done. Without a tool
  // the message is dropped.
  if (TElement* tool = Tool()) PostMessageTo(tool, code, tool, nullptr);
}

// Does not print by itself: it closes the dialog as accepted, and Exec's true tells the caller to
// go on. The flag is set first because closing ends the modal run.
void TPrnDlg::PrintClicked() {
  accepted_ = true;
  close();
}

void TPrnDlg::CancelClicked() {
  TPrintDialogTool* tool = DialogTool(Tool());
  // Once printing has started, "Storno" calls off the job and does not itself close the dialog;
  // before that it closes the dialog as not accepted.
  if (tool && tool->PrintingStarted()) {
    try {
      tool->CancelPrinting();
    } catch (const std::exception& ex) {
      ReportUnhandledFailure(ex.what());
    }
    return;
  }
  accepted_ = false;
  close();
}

void TPrnDlg::OnTimer() {
  TPrintDialogTool* tool = DialogTool(Tool());
  // With the tool gone there is no job to watch, so the timer ends itself.
  if (!tool) {
    timer_.stop();
    return;
  }
  try {
    // The tool may be freed during this call, so nothing after it may use the pointer.
    tool->JobWatch();
  } catch (const std::exception& ex) {
    ReportUnhandledFailure(ex.what());
  }
}

void TPrnDlg::closeEvent(QCloseEvent* e) {
  // Holds through the whole close: Close then only hides the form, and eventFilter ignores the
  // fields losing the focus.
  inClose_ = true;
  TFENRAForm::closeEvent(e);
  // When the base class refuses the close, the timer keeps running and the modal run goes on.
  if (e->isAccepted()) {
    // Stopped before the tool is told, so that no further JobWatch follows DialogClosed.
    timer_.stop();
    TPrintDialogTool* tool = DialogTool(Tool());
    if (tool && tool->PrintingStarted()) {
      try {
        tool->DialogClosed();
      } catch (const std::exception& ex) {
        ReportUnhandledFailure(ex.what());
      }
    }
    // Set even after a failure in the tool, since otherwise the modal run would wait for a dialog
    // that is already closed.
    closed_ = true;
    emit Closed();
  }
  inClose_ = false;
}

void TPrnDlg::showEvent(QShowEvent* e) {
  TFENRAForm::showEvent(e);
  // The tool gets the request each time the dialog is shown, and handles it after the show event
  // is over.
  Post(CodeOf(MessageCode::Redraw));
}

void TPrnDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    const QWidget* w = QApplication::focusWidget();
    // The topic is made from the focused control's name, such as "TPrnDlg_ed_Scale"; without a
    // focused control it ends at the underscore.
    if (showHelp) showHelp("TPrnDlg_" + (w ? w->objectName().toStdString() : std::string()));
    e->accept();
    return;
  }
  // Escape takes the same way as "Storno", so during printing it calls off the job.
  if (e->key() == Qt::Key_Escape) {
    CancelClicked();
    e->accept();
    return;
  }
  TFENRAForm::keyPressEvent(e);
}

bool TPrnDlg::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusOut && (watched == edScale_ || watched == edOverlap_)) {
    auto* edit = static_cast<QLineEdit*>(watched);
    const std::string text = edit->text().toStdString();
    int32_t whole = 0;
    // The scale may be any number, the overlap only a whole one, with spaces around it allowed: "
    // 5 " passes as an overlap.
    const bool valid = watched == edScale_ ? IsFloatStr(text) : TryStrToInt(TrimSpaces(text), whole);
    // The dialog is being closed or cancelled: nothing to take over.
    if (!isVisible() || inClose_) return TFENRAForm::eventFilter(watched, e);
    // A valid value is announced to the tool, which can read the text itself. Otherwise the user
    // is led back to the field, but only after the present change of focus is finished. The field
    // is also the timer's context, so the call lapses if the field is deleted first.
    if (valid)
      Post(watched == edScale_ ? 199 : 200);
    else
      QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
  }
  return TFENRAForm::eventFilter(watched, e);
}

// ---------------------------------------------------------------------------

Tf_SetScale::Tf_SetScale(QWidget* parent) : QDialog(parent) {
  showHelp = [](const std::string& topic) { ShowHelpTopic(topic); };
  setObjectName("f_SetScale");
  setWindowTitle(QString::fromUtf8("Nastavení měřítka"));
  combo_ = new QComboBox(this);
  combo_->setObjectName("Combo");
  // The listed scales are only suggestions; any text can be typed and is returned unchecked.
  combo_->setEditable(true);
  for (const char* item : {"100", "1000", "2500", "5000", "10000", "100000", "1000000", "Zobraz vše"})
    combo_->addItem(QString::fromUtf8(item));
  combo_->setGeometry(8, 8, 180, 24);
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  ok->setGeometry(8, 44, 86, 27);
  auto* cancel = new QPushButton(QString::fromUtf8("Storno"), this);
  cancel->setGeometry(102, 44, 86, 27);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  setFixedSize(196, 80);
}

void Tf_SetScale::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_F1) {
    const QWidget* w = QApplication::focusWidget();
    // Built as in the print dialog, for instance "Tf_SetScale_Combo" when the combo box has the
    // focus.
    if (showHelp) showHelp("Tf_SetScale_" + (w ? w->objectName().toStdString() : std::string()));
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

// ---------------------------------------------------------------------------

ServiceSet QtPrintDialogServices() {
  return ServiceSet()
      .With<PrintDialogService>([](TPrintDialogTool* tool) -> std::unique_ptr<IPrintDialog> {
        // The caller owns the adapter; the form behind it is deleted later by the event loop.
        return std::make_unique<TQtPrintDialog>(tool);
      })
      .With<ScaleDialogService>([](const std::string& initialText) -> std::optional<std::string> {
        Tf_SetScale form;
        // Set after the form has filled its list, because adding the first item puts "100" into
        // the edit field.
        form.Combo()->setEditText(QString::fromStdString(initialText));
        NestedMessageRun nested;
        // No value means cancelled, which differs from an empty text confirmed with OK.
        if (form.exec() != QDialog::Accepted) return std::nullopt;
        return form.Combo()->currentText().toStdString();
      });
}

void CopyPrinterSetup(const QPrinter& printer) {
  TDeviceMode mode;
  // Names the members of the mode that are filled below. A member set without its flag would be
  // passed over by a reader that tests the flags, as PreparePrinterSetup does.
  mode.Fields = TDeviceMode::fmOrientation | TDeviceMode::fmPaperSize | TDeviceMode::fmCopies |
                TDeviceMode::fmCollate | TDeviceMode::fmResolution;
  const QPageLayout layout = printer.pageLayout();
  mode.Orientation =
      layout.orientation() == QPageLayout::Landscape ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
  // The size is that of the upright sheet whatever the orientation: A4 on its side still gives 210
  // by 297, and the orientation is carried separately.
  const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
  mode.PaperWidth = paper.width();
  mode.PaperHeight = paper.height();
  mode.Copies = printer.copyCount();
  mode.Collate = printer.collateCopies();
  mode.Resolution = printer.resolution();
  const bool pdf = printer.outputFormat() == QPrinter::PdfFormat;
  // PDF output has no system printer behind it, so the program's own device name stands in for it.
  const std::string device = pdf ? std::string(kPdfPrinterDevice) : printer.printerName().toStdString();
  Printer().SetPrinter(device, "", "", mode);
  // An empty file name leaves the PDF file set earlier as it is.
  if (pdf && !printer.outputFileName().isEmpty()) SetPdfPrinterFile(printer.outputFileName().toStdString());
}

void PreparePrinterSetup(QPrinter& printer) {
  try {
    TPrinter& p = Printer();
    const auto& printers = p.GetPrinters();
    const int32_t index = p.GetPrinterIndex();
    // Without a valid choice of printer the QPrinter keeps the system's defaults.
    if (index < 0 || index >= static_cast<int32_t>(printers.size())) return;
    const TPrinterDevice& device = printers[static_cast<size_t>(index)].Device;
    // The reverse of CopyPrinterSetup: the PDF device's name is turned back into an output format
    // and a file.
    if (device.Device == kPdfPrinterDevice) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(PdfPrinterFile()));
    } else {
      printer.setPrinterName(QString::fromStdString(device.Device));
    }
    if (const auto& mode = p.GetDeviceMode()) {
      // Only members marked in Fields are taken over; for the others the QPrinter's own values
      // stay.
      if (mode->Fields & TDeviceMode::fmPaperSize)
        printer.setPageSize(QPageSize(QSizeF(mode->PaperWidth, mode->PaperHeight), QPageSize::Millimeter));
      if (mode->Fields & TDeviceMode::fmOrientation)
        printer.setPageOrientation(mode->Orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                                         : QPageLayout::Portrait);
      // A count of zero or less is passed over even when it is marked.
      if ((mode->Fields & TDeviceMode::fmCopies) && mode->Copies > 0) printer.setCopyCount(mode->Copies);
    }
  } catch (const std::exception&) {
    // Without a printer to start from the dialog offers the system's first.
  }
}

bool RunPrinterSetup(QWidget* parent) {
  QPrinter printer(QPrinter::HighResolution);
  // Must come before the dialog is made and shown, so that it opens with the program's present
  // printer.
  PreparePrinterSetup(printer);
  QPrintDialog dialog(&printer, parent);
  NestedMessageRun nested;
  // On cancel the program's printer is left untouched, since the settings are copied only
  // afterwards.
  if (dialog.exec() != QDialog::Accepted) return false;
  try {
    CopyPrinterSetup(printer);
  } catch (const std::exception& ex) {
    // Settings that cannot be taken over are reported to the user, and the caller gets the same
    // false as after a cancel.
    Ui().ShowError(ex.what());
    return false;
  }
  return true;
}

}  // namespace sulka

#include "moc_prndlg.cpp"
