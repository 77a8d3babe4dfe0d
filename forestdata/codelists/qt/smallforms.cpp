/*
 * Holds small Qt widgets and dialogs: inputs in which Enter moves to the next control, a progress
 * window, a question dialog and a read-only table window. The progress and question dialogs leave
 * their values and answers to a state object, while the widgets display it and report clicks and
 * closing to it. The progress window also owns one application-wide wait cursor, taken when it is
 * first shown and given back once, on closing or on destruction.
 */
#include "forestdata/codelists/qt/smallforms.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "tables/qt/errorwindow.h"

namespace sulka {

namespace {

// Turns Enter into Tab before the control sees it.
class EnterMovesOnFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Sends a Tab in place of the Enter and swallows the original, so Enter does not go on to the
  // dialog and press its default button. The Tab passes through this filter too, but is let
  // through because its key is no longer Enter.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    // Enter on the number pad carries the keypad modifier, which a Tab must not have. Shift is
    // kept and turns the move backwards.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    QKeyEvent tab(QEvent::KeyPress, (mods & Qt::ShiftModifier) ? Qt::Key_Backtab : Qt::Key_Tab, mods);
    QApplication::sendEvent(widget, &tab);
    return true;
  }
};

void CentreOnScreen(QWidget* w) {
  QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  // The frame geometry includes the title bar, and move() places the frame's corner, so the whole
  // window is centred in the area left free by task bars.
  QRect frame = w->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  w->move(frame.topLeft());
}

}  // namespace

// The filter is a child of the widget it watches and is freed with it.
void InstallEnterMovesOn(QWidget* widget) { widget->installEventFilter(new EnterMovesOnFilter(widget)); }

TKEdit::TKEdit(QWidget* parent) : QLineEdit(parent) { InstallEnterMovesOn(this); }
TKMaskEdit::TKMaskEdit(QWidget* parent) : QLineEdit(parent) { InstallEnterMovesOn(this); }
TKDBEdit::TKDBEdit(QWidget* parent) : QLineEdit(parent) { InstallEnterMovesOn(this); }
TKComboBox::TKComboBox(QWidget* parent) : QComboBox(parent) { InstallEnterMovesOn(this); }
TKDBComboBox::TKDBComboBox(QWidget* parent) : QComboBox(parent) { InstallEnterMovesOn(this); }

// The name must match exactly, including case; an unknown one gives nullptr. With a parent, the
// new control belongs to it.
QWidget* CreateEnterMovesOnControl(const QString& className, QWidget* parent) {
  QWidget* w = nullptr;
  if (className == "TKEdit") w = new TKEdit(parent);
  else if (className == "TKMaskEdit") w = new TKMaskEdit(parent);
  else if (className == "TKDBEdit") w = new TKDBEdit(parent);
  else if (className == "TKComboBox") w = new TKComboBox(parent);
  else if (className == "TKDBComboBox") w = new TKDBComboBox(parent);
  return w;
}

// --- progress -----------------------------------------------------------------

TF_gaugeForm::TF_gaugeForm(QWidget* parent) : QDialog(parent), state_(std::make_shared<TGaugeState>()) {
  setObjectName("F_gaugeForm");
  // The window deletes itself after closing, so it must be created with new and pointers to it end
  // with the close. The state is shared and lives on as long as someone else holds it.
  setAttribute(Qt::WA_DeleteOnClose);
  bar_ = new QProgressBar(this);
  bar_->setObjectName("ProgressBar");
  bar_->setRange(0, state_->GetMaxValue());
  bar_->setValue(state_->GetProgress());
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(bar_);
  setFixedSize(380, 60);
}

TF_gaugeForm::~TF_gaugeForm() {
  // Freed without a close (by its owner, or at the end of the run): the
  // close's work is done here.
  if (isVisible()) state_->CloseQuery();
  // Does nothing when closeEvent has already given the cursor back.
  RestoreCursor();
}

void TF_gaugeForm::SetMaxValue(int32_t value) {
  state_->SetMaxValue(value);
  // The range is set before the value because the bar ignores a value outside its range. A
  // negative maximum is raised to 0, and Qt shows the range 0 to 0 as a busy bar.
  bar_->setRange(0, std::max(0, state_->GetMaxValue()));
  bar_->setValue(state_->GetProgress());
}

void TF_gaugeForm::SetProgress(int32_t value) {
  state_->SetProgress(value);
  // Read back from the state, so the bar shows what the state holds and not the raw argument.
  bar_->setValue(state_->GetProgress());
}

void TF_gaugeForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimised window is
  // restored; centring then would undo a move made by the user.
  if (!event->spontaneous()) CentreOnScreen(this);
  // Override cursors form a stack, so showing the window again must not push a second one that is
  // never taken off.
  if (!cursorSet_) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    cursorSet_ = true;
  }
}

void TF_gaugeForm::closeEvent(QCloseEvent* event) {
  state_->CloseQuery();
  RestoreCursor();
  event->accept();
}

void TF_gaugeForm::RestoreCursor() {
  if (!cursorSet_) return;
  // The flag allows one restore for each cursor set; another would remove a cursor set by other
  // code.
  cursorSet_ = false;
  QGuiApplication::restoreOverrideCursor();
}

// --- question -----------------------------------------------------------------

TFdotazZad::TFdotazZad(QWidget* parent) : QDialog(parent) {
  setObjectName("FdotazZad");
  auto* layout = new QVBoxLayout(this);
  for (int i = 0; i < 4; ++i) {
    labels_[i] = new QLabel(this);
    labels_[i]->setObjectName(QString("Label%1").arg(i + 1));
    labels_[i]->setWordWrap(true);
  }
  // Plain line edits without the Enter filter, so Enter keeps its usual meaning in a dialog here.
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  edit2_ = new QLineEdit(this);
  edit2_->setObjectName("Edit2");
  checkBox1_ = new QCheckBox(this);
  checkBox1_->setObjectName("CheckBox1");
  layout->addWidget(labels_[0]);
  layout->addWidget(labels_[1]);
  layout->addWidget(edit1_);
  layout->addWidget(labels_[2]);
  layout->addWidget(edit2_);
  layout->addWidget(labels_[3]);
  layout->addWidget(checkBox1_);
  auto* buttons = new QHBoxLayout();
  ok_ = new QPushButton(QString::fromUtf8("Aplikuj"), this);
  ok_->setObjectName("OKBtn");
  cancel_ = new QPushButton(QString::fromUtf8("Storno"), this);
  cancel_->setObjectName("CancelBtn");
  buttons->addStretch(1);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  layout->addLayout(buttons);
  // Ties the dialog to its layout's size hint: it follows the length of the label texts, and the
  // user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // The state is updated before accept() ends the dialog, so code that runs on its finish already
  // sees the answer. Cancel keeps the same order.
  connect(ok_, &QPushButton::clicked, this, [this] {
    state_.Apply();
    accept();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    state_.Cancel();
    reject();
  });
}

void TFdotazZad::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  state_.Shown();
  CentreOnScreen(this);
  // Focus starts on the cancel button, so a key pressed too early does not apply anything.
  cancel_->setFocus();
}

// --- table --------------------------------------------------------------------

TTabulkaForm::TTabulkaForm(QWidget* parent) : QDialog(parent) {
  setObjectName("TabulkaForm");
  setWindowTitle(QString::fromUtf8("Tabulka"));
  resize(600, 400);
  auto* layout = new QVBoxLayout(this);
  label1_ = new QLabel(this);
  label1_->setObjectName("Label1");
  grid_ = new QTableView(this);
  grid_->setObjectName("DBGrid1");
  source_ = new DatasetModel(this);
  grid_->setModel(source_);
  // The user can look through the rows but not edit them in the grid.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(label1_);
  layout->addWidget(grid_, 1);
}

void TTabulkaForm::SetDataset(Dataset* dataset) {
  source_->SetDataset(dataset);
  // Widths are measured from the contents, so this has to follow the change of dataset.
  grid_->resizeColumnsToContents();
}

}  // namespace sulka

#include "moc_smallforms.cpp"
