#include "forestdata/inventory/qt/transferdialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "forestdata/inventory/transfer/dialogs.h"
#include "forestdata/records/grid/recordgrid.h"
#include "forestdata/inventory/qt/qttext.h"
#include "platform/ui.h"

namespace sulka {

namespace {

using inventoryqt::Interactive;
using inventoryqt::Q;
using inventoryqt::S;

// The layout's columns are wide enough for the captions in the narrow font
// they were drawn for; where the window's font is wider, every left edge and
// width stretches by one factor so that no caption is cut and the columns
// still line up.
double WidthScale(const QWidget& form, const TFSPPolNactQAR& logic) {
  const QFontMetrics metrics(form.font());
  const QStyle* style = form.style();
  const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth) +
                        style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) + 6;
  double scale = 1.0;
  for (int n = 0; n < kPocetPozadovanychNacteni; ++n) {
    const auto item = static_cast<SPozadovaneNacteniZQaru>(n);
    const int needed = metrics.horizontalAdvance(Q(logic.Box(item)->Caption)) + indicator;
    scale = std::max(scale, static_cast<double>(needed) / logic.BoxPlace(item).Width);
  }
  QFont bold = form.font();
  bold.setBold(true);
  const QFontMetrics boldMetrics(bold);
  for (size_t c = 0; c < NactQarColumns().size(); ++c)
    scale = std::max(scale, static_cast<double>(boldMetrics.horizontalAdvance(Q(NactQarColumns()[c].label)) + 4) /
                                logic.LabelPlace(c).Width);
  return scale;
}

}  // namespace

void TFSPPolNactQARForm::Place(QWidget* w, const DialogPlace& p) const {
  w->setGeometry(static_cast<int>(p.Left * scale_ + 0.5), p.Top, static_cast<int>(p.Width * scale_ + 0.5), p.Height);
}

namespace {

}  // namespace

// ---------------------------------------------------------------------------

TFSPPolNactQARForm::TFSPPolNactQARForm(TFSPPolNactQAR& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
  setObjectName("FSPPolNactQAR");
  setWindowTitle(Q(logic.Caption));
  QFont small = font();
  small.setPointSize(8);
  setFont(small);
  scale_ = WidthScale(*this, logic);
  const DialogPlace form = logic.FormPlace();
  // The columns keep their fixed places on a page of their own; on a screen
  // narrower or lower than the page the window shrinks to the screen and the
  // page scrolls, so that no column and no button lies out of reach.
  page_ = new QWidget();
  page_->setObjectName("Stranka");
  page_->setFixedSize(static_cast<int>(form.Width * scale_ + 0.5), form.Height);
  auto* area = new QScrollArea(this);
  area->setObjectName("Posuv");
  area->setFrameShape(QFrame::NoFrame);
  area->setWidget(page_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(area, 1);
  // The buttons stay in sight below the page, however it is scrolled.
  auto* row = new QHBoxLayout();
  row->setContentsMargins(8, 4, 8, 6);
  layout->addLayout(row);
  auto button = [this, row](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
  };
  all_ = button("ButZapVse", "Připoj vše");
  none_ = button("ButVypVse", "Odpoj vše");
  row->addStretch(1);
  ok_ = button("OKBtn", "Načíst z Qaru");
  cancel_ = button("CancelBtn", "Storno");
  ok_->setDefault(true);
  const QSize buttons(0, row->sizeHint().height());
  QSize wanted = page_->size() + buttons;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // Room for the window's frame and for the bars that appear once the page
    // does not fit.
    const QSize room = screen->availableGeometry().size() - QSize(16, 40);
    if (wanted.width() > room.width()) wanted.rheight() += area->horizontalScrollBar()->sizeHint().height();
    if (wanted.height() > room.height()) wanted.rwidth() += area->verticalScrollBar()->sizeHint().width();
    wanted = wanted.boundedTo(room);
  }
  resize(wanted);
  // Never larger than the page and the bars it may need.
  setMaximumSize(page_->size() + buttons +
                 QSize(area->verticalScrollBar()->sizeHint().width(), area->horizontalScrollBar()->sizeHint().height()));

  const auto& columns = NactQarColumns();
  for (size_t c = 0; c < columns.size(); ++c) {
    auto* label = new QLabel(Q(columns[c].label), page_);
    Place(label, logic.LabelPlace(c));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
  }
  for (int n = 0; n < kPocetPozadovanychNacteni; ++n) {
    const auto item = static_cast<SPozadovaneNacteniZQaru>(n);
    TCheckBoxNactQar* box = logic.Box(item);
    auto* check = new QCheckBox(Q(box->Caption), page_);
    check->setObjectName(Q(box->GetName()));
    Place(check, logic.BoxPlace(item));
    check->setChecked(box->Checked);
    connect(check, &QCheckBox::clicked, this, [this, check, item] {
      logic_.ClickBox(item);
      check->setChecked(logic_.Checked(item));
      memo_->setPlainText(Q(logic_.Memo1().empty() ? std::string() : logic_.Memo1().front()));
    });
    boxes_.push_back(check);
  }

  orgUr_ = new QComboBox(page_);
  orgUr_->setObjectName("CmbOrgUr");
  orgUr_->setEditable(true);
  for (std::string_view item : kCmbOrgUrItems) orgUr_->addItem(Q(item));
  orgUr_->setEditText(Q(logic.CmbOrgUrText()));
  Place(orgUr_, logic.CmbOrgUrPlace());
  connect(orgUr_, &QComboBox::editTextChanged, this, [this](const QString& t) { logic_.SetCmbOrgUrText(S(t)); });

  ed1_ = new QLineEdit(Q(logic.Ed1Text()), page_);
  ed1_->setObjectName(Q(TFSPPolNactQAR::kEd1Name));
  ed1_->setPlaceholderText(Q("název vlastnosti v DET"));
  Place(ed1_, logic.Ed1Place());
  connect(ed1_, &QLineEdit::textChanged, this, [this](const QString& t) { logic_.SetEd1Text(S(t)); });

  memo_ = new QPlainTextEdit(page_);
  memo_->setObjectName("Memo1");
  memo_->setReadOnly(true);
  Place(memo_, logic.Memo1Place());

  connect(all_, &QPushButton::clicked, this, [this] {
    logic_.ZapVse();
    Refill();
  });
  connect(none_, &QPushButton::clicked, this, [this] {
    logic_.VypVse();
    Refill();
  });
  connect(ok_, &QPushButton::clicked, this, [this] {
    logic_.OK();
    accept();
  });
  connect(cancel_, &QPushButton::clicked, this, [this] {
    logic_.Storno();
    reject();
  });
}

void TFSPPolNactQARForm::Refill() {
  for (size_t n = 0; n < boxes_.size(); ++n)
    boxes_[n]->setChecked(logic_.Checked(static_cast<SPozadovaneNacteniZQaru>(n)));
}

void TFSPPolNactQARForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  ok_->setFocus();
}

// The window's own answer follows the logic's: only the confirming button
// accepts.
void TFSPPolNactQARForm::done(int /*r*/) {
  if (!logic_.Closed()) logic_.Close();
  QDialog::done(logic_.Result() ? QDialog::Accepted : QDialog::Rejected);
}

// ---------------------------------------------------------------------------

TFSpNactQarOchrPrirForm::TFSpNactQarOchrPrirForm(TFSpNactQarOchrPrir& logic, QWidget* parent)
    : QDialog(parent), logic_(logic) {
  setObjectName("FSpNactQarOchrPrir");
  setWindowTitle(Q(logic.Caption));
  auto* layout = new QVBoxLayout(this);
  // The captions pad their codes with blanks, which line up only in a
  // fixed-pitch font.
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  auto* group = new QButtonGroup(this);
  for (size_t i = 0; i < kOchrPrirRadioCount; ++i) {
    auto* radio = new QRadioButton(Q(OchrPrirRadioCaption(kOchrPrirRadios[i])), this);
    radio->setObjectName(Q(kOchrPrirRadios[i].name));
    radio->setFont(fixed);
    group->addButton(radio);
    layout->addWidget(radio);
    connect(radio, &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) logic_.Select(i);
    });
    radios_.push_back(radio);
  }
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("Button1");
  auto* row = new QHBoxLayout();
  row->addStretch();
  row->addWidget(ok_);
  layout->addLayout(row);
  connect(ok_, &QPushButton::clicked, this, [this] {
    logic_.OK();
    accept();
  });
}

void TFSpNactQarOchrPrirForm::done(int r) {
  if (!logic_.Closed()) logic_.Close();
  QDialog::done(r);
}

// ---------------------------------------------------------------------------

TFDotNaZalForm::TFDotNaZalForm(TFDotNaZal& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
  setObjectName("FDotNaZal");
  setWindowTitle(Q(logic.Caption));
  setMinimumWidth(360);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(Q(logic.Label1), this));
  label2_ = new QLabel(Q(logic.Label2), this);
  label2_->setObjectName("Label2");
  label2_->setTextFormat(Qt::PlainText);
  layout->addWidget(label2_);
  auto button = [this, layout](const char* name, const std::string& caption) {
    auto* b = new QPushButton(Q(caption), this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
  };
  bezZal_ = button("ButBezZal", logic.ButBezZal);
  zal1_ = button("ButZal1", logic.ButZal1);
  zalX_ = button("ButZalX", logic.ButZalX);
  zalX_->setVisible(logic.ButZalXVisible);
  // Enter keeps the old data, as closing the window does: the button that
  // keeps them in the new folder, or in the first copy when it is the only one.
  QPushButton* keep = logic.ButZalXVisible ? zalX_ : zal1_;
  keep->setDefault(true);
  keep->setFocus();
  connect(bezZal_, &QPushButton::clicked, this, [this] {
    logic_.ClickBezZal();
    accept();
  });
  connect(zal1_, &QPushButton::clicked, this, [this] {
    logic_.ClickZal1();
    accept();
  });
  connect(zalX_, &QPushButton::clicked, this, [this] {
    logic_.ClickZalX();
    accept();
  });
}

void TFDotNaZalForm::done(int r) {
  if (!logic_.Closed()) logic_.Close();
  QDialog::done(r);
}

// ---------------------------------------------------------------------------

namespace {

template <class Form, class Logic>
void RunModal(Logic& logic) {
  if (!Interactive()) return;
  Form form(logic, QApplication::activeWindow());
  NestedMessageRun nested;
  form.exec();
}

}  // namespace

ServiceSet QtTransferDialogServices() {
  return ServiceSet()
      .With<TransferChoiceRunService>(&RunModal<TFSPPolNactQARForm, TFSPPolNactQAR>)
      .With<NatureProtectionRunService>(&RunModal<TFSpNactQarOchrPrirForm, TFSpNactQarOchrPrir>)
      .With<BackupQuestionRunService>(&RunModal<TFDotNaZalForm, TFDotNaZal>);
}

}  // namespace sulka

#include "moc_transferdialogs.cpp"
