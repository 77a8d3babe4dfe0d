/*
 * Shows the selection logic of TFDtbVyb in Qt windows and asks its two side questions in modal
 * dialogs. A window either owns its logic or borrows a view's logic. Build links both directions:
 * a button goes through Run to a logic method and on to Refresh, which copies rows and labels into
 * the controls, while the logic reports texts and opens dialogs through the function hooks it is
 * given. Three flags guard this loop: filling_ during a refill, closing_ once closing has begun,
 * logicGone_ once a borrowed logic has reported that it is freed.
 */
#include "forestdata/inventory/qt/dtbvybform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forestdata/inventory/older/dtbvyb.h"
#include "forestdata/inventory/qt/plandatabaseform.h"
#include "forestdata/inventory/qt/qttext.h"
#include "platform/ui.h"
#include "tables/field.h"
#include "tables/query.h"

namespace sulka {

namespace {

using inventoryqt::Interactive;
using inventoryqt::Q;
using inventoryqt::S;

}  // namespace

// The logic must not be null. owned_ is declared before logic_ and so is set first; with the
// members the other way round, logic_ would bind through a pointer not yet initialised.
TFDtbVybForm::TFDtbVybForm(std::unique_ptr<TFDtbVyb> owned, QWidget* parent)
    : QWidget(parent, Qt::Window), owned_(std::move(owned)), logic_(*owned_) {
  Build();
}

TFDtbVybForm::TFDtbVybForm(TFDtbVyb& view, QWidget* parent) : QWidget(parent, Qt::Window), logic_(view) {
  Build();
  // The owner frees its view when it chooses another destination or ends
  // its transaction: the window goes with it.
  logic_.Freed = [this] {
    // Until the deferred deletion the window still receives events. With logicGone_ set, Run,
    // Refresh, changeEvent, closeEvent and the destructor leave logic_ alone, and deleteLater lets
    // a click handler still on the stack finish.
    closing_ = true;
    logicGone_ = true;
    deleteLater();
  };
  // Needs Build to have run: the buttons are found by the names given there, and Button yields
  // null for a name that matches none.
  for (const char* hidden : {"ButTrans", "ButMove", "ButCopy", "ButDestinLHC"}) Button(hidden)->hide();
}

TFDtbVybForm::~TFDtbVybForm() {
  // This body runs before owned_ is destroyed, so a form that owns its logic detaches the hooks,
  // which capture this window, while the logic still exists.
  if (!logicGone_) {
    logic_.InfoEdit = nullptr;
    logic_.RichEdit1 = nullptr;
    logic_.ClearLog = nullptr;
    logic_.Freed = nullptr;
  }
}

void TFDtbVybForm::Build() {
  // OpenSelectionForm and ShowView create the window with new and keep no pointer, so closing has
  // to delete it.
  setAttribute(Qt::WA_DeleteOnClose);
  setObjectName("FDtbVyb");
  setWindowTitle(Q(logic_.Caption));
  resize(760, 520);
  grid_ = MakeRowGrid("DBVyber", this);
  status_ = new QLineEdit(this);
  status_->setObjectName("InfoEdit");
  status_->setReadOnly(true);
  log_ = new QPlainTextEdit(this);
  log_->setObjectName("RichEdit1");
  log_->setReadOnly(true);
  log_->setMaximumHeight(100);
  source_ = new QLabel(this);
  destination_ = new QLabel(this);
  oddId_ = new QLabel(this);
  mazano_ = new QLabel(QString::fromUtf8("Mazáno"), this);
  mazano_->setObjectName("LMazano");
  mazano_->setStyleSheet("color: red; font-weight: bold");

  auto* selections = new QHBoxLayout();
  const std::pair<const char*, const char*> selectButtons[] = {
      {"ButODD", "Výběr ODD"}, {"ButPOR", "Výběr POR"}, {"ButPSK", "Výběr PSK"}, {"Button1", "Výběr BZL"},
      {"Button2", "Výběr JP"}};
  // Paired with selectButtons by index, so both lists must keep one order: index 3 joins Button1,
  // captioned for BZL, to VyberBZL.
  void (TFDtbVyb::*selects[])() = {&TFDtbVyb::VyberODD, &TFDtbVyb::VyberPOR, &TFDtbVyb::VyberPSK, &TFDtbVyb::VyberBZL,
                                   &TFDtbVyb::VyberJP};
  for (size_t i = 0; i < std::size(selectButtons); ++i) {
    QPushButton* b = MakeFormButton(selectButtons[i].first, selectButtons[i].second, this);
    selections->addWidget(b);
    auto select = selects[i];
    connect(b, &QPushButton::clicked, this, [this, select] { Run(select); });
  }
  selections->addStretch();
  auto* actions = new QHBoxLayout();
  const struct {
    const char* name;
    const char* caption;
    void (TFDtbVyb::*click)();
  } actionButtons[] = {{"ButCopy", "Kopíruj do jiného LHC", &TFDtbVyb::ButCopyClick},
                       {"ButMove", "Přesuň do jiného LHC", &TFDtbVyb::ButMoveClick},
                       {"ButDelete", "Smaž", &TFDtbVyb::ButDeleteClick},
                       {"ButDeleteBezBZL", "Smaž por.půdu", &TFDtbVyb::ButDeleteBezBZLClick},
                       {"ButTrans", "Ukonči transakci", &TFDtbVyb::ButTransClick},
                       {"ButDestinLHC", "LHC do něhož se kopíruje", &TFDtbVyb::ButDestinLHCClick}};
  for (const auto& a : actionButtons) {
    QPushButton* b = MakeFormButton(a.name, a.caption, this);
    actions->addWidget(b);
    auto click = a.click;
    connect(b, &QPushButton::clicked, this, [this, click] { Run(click); });
  }
  actions->addStretch();
  auto* labels = new QHBoxLayout();
  labels->addWidget(source_);
  labels->addWidget(destination_);
  labels->addWidget(oddId_);
  labels->addWidget(mazano_);
  labels->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(labels);
  layout->addLayout(selections);
  layout->addLayout(actions);
  layout->addWidget(status_);
  layout->addWidget(grid_, 1);
  layout->addWidget(log_);

  // A row picked by the user moves the logic's current row. Refresh changes the current cell too,
  // and without the filling_ test a refill could overwrite the very row it is about to show.
  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (!filling_ && row >= 0) logic_.SetCurrentRow(row);
  });
  logic_.InfoEdit = [this](std::string_view text) { status_->setText(Q(text)); };
  logic_.RichEdit1 = [this](std::string_view text) { log_->appendPlainText(Q(text)); };
  logic_.ClearLog = [this] { log_->clear(); };
  logic_.ShowOddId = &ShowVyODDID;
  logic_.ShowTrans = &ShowUkonTrans;
  // A view gets one window: an open one is recognised by the address of its logic and brought
  // forward, otherwise a new one is filled and shown.
  logic_.ShowView = [](TFDtbVyb& view) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TFDtbVybForm*>(w); f && &f->Logic() == &view) {
        f->showNormal();
        f->raise();
        return;
      }
    auto* form = new TFDtbVybForm(view);
    form->Refresh();
    form->show();
  };
}

QPushButton* TFDtbVybForm::Button(const char* objectName) const { return findChild<QPushButton*>(objectName); }

// The click can end with a borrowed logic freed, so Refresh tests logicGone_ again.
void TFDtbVybForm::Run(void (TFDtbVyb::*click)()) {
  if (logicGone_) return;
  (logic_.*click)();
  Refresh();
}

void TFDtbVybForm::Refresh() {
  if (logicGone_) return;
  filling_ = true;
  FillRowGrid(grid_, logic_.QuVyber());
  if (logic_.CurrentRow() >= 0) grid_->setCurrentCell(logic_.CurrentRow(), 0);
  source_->setText(Q("LHC_KOD : " + logic_.LLHC_KOD + "  LHC_KOD_ID: " + logic_.LLHC_KOD_ID + "  LHC_NAZ: " +
                     logic_.LLHC_NAZ));
  destination_->setText(Q("LHC do kterého se bude kopírovat : " + logic_.LLHC_KODcopy + "  ID: " +
                          logic_.LLHC_KOD_IDCopy + " " + logic_.LLHC_NAZcopy));
  oddId_->setText(Q("Přiřazení ODD_ID :  ODD: " + logic_.LOdd + "  ODD_ID: " + logic_.LODD_ID));
  mazano_->setVisible(logic_.LMazano);
  filling_ = false;
}

void TFDtbVybForm::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Coming back to the form shows what other forms changed meanwhile.
  if (event->type() == QEvent::ActivationChange && !logicGone_ && !closing_ && isActiveWindow() && !logic_.IsView()) {
    // ActivationChange also comes when the window loses activation, hence the isActiveWindow test.
    // closing_ keeps a question asked during FormClose from starting a new query when activation
    // returns here.
    logic_.ObnovVyber();
    Refresh();
  }
}

void TFDtbVybForm::closeEvent(QCloseEvent* event) {
  if (!closing_ && !logicGone_) {
    // Set first, so that a second close request does not repeat the steps below. The event is
    // accepted whatever they do: closing cannot be refused here.
    closing_ = true;
    if (logic_.IsView()) {
      // The owner keeps the view's logic; freeing it closes this window.
      logic_.Freed = nullptr;
      logic_.InfoEdit = nullptr;
      logic_.RichEdit1 = nullptr;
      logic_.ClearLog = nullptr;
      logic_.Owner()->FreeView();
    } else {
      logic_.FormClose();
    }
  }
  QWidget::closeEvent(event);
}

// ---------------------------------------------------------------------------
// The two small dialogs

bool ShowUkonTrans(TFUkonTrans& logic) {
  // Runs even when nobody can be asked; the answer is then false, whatever Result holds.
  logic.Show();
  if (!Interactive()) return false;
  QDialog d(QApplication::activeWindow());
  d.setObjectName("FUkonTrans");
  d.setWindowTitle(Q(TFUkonTrans::kCaption));
  auto* ano = new QPushButton(Q(TFUkonTrans::kAno), &d);
  ano->setObjectName("ButOK");
  auto* ne = new QPushButton(Q(TFUkonTrans::kNe), &d);
  ne->setObjectName("ButStorno");
  auto* layout = new QVBoxLayout(&d);
  layout->addWidget(ano);
  layout->addWidget(ne);
  // The logic records the answer before accept ends exec, as Result is read right after. Esc or
  // the window frame runs neither handler and leaves Result as it was after Show.
  QObject::connect(ano, &QPushButton::clicked, &d, [&] {
    logic.ButOKClick();
    d.accept();
  });
  QObject::connect(ne, &QPushButton::clicked, &d, [&] {
    logic.ButStornoClick();
    d.reject();
  });
  NestedMessageRun nested;
  d.exec();
  return logic.Result;
}

void ShowVyODDID(TFVyODDID& logic) {
  if (!Interactive()) return;
  QDialog d(QApplication::activeWindow());
  d.setObjectName("FVyODDID");
  d.setWindowTitle(Q(TFVyODDID::kCaption));
  auto* list = new QListWidget(&d);
  list->setObjectName("DBGrid1");
  for (const std::string& id : logic.OddIds) list->addItem(Q(id));
  auto* edit = new QLineEdit(Q(logic.EODD_IDNove), &d);
  edit->setObjectName("EODD_IDNove");
  auto* ok = new QPushButton("OK", &d);
  ok->setObjectName("Button1");
  auto* layout = new QVBoxLayout(&d);
  layout->addWidget(new QLabel(Q("Byla nalezena oddělění : " + logic.LODD), &d));
  layout->addWidget(new QLabel(QString::fromUtf8("s níže uvedenými  ID:"), &d));
  layout->addWidget(list);
  layout->addWidget(new QLabel(QString::fromUtf8("Nové nahrávat s ODD_ID:"), &d));
  layout->addWidget(edit);
  layout->addWidget(ok);
  QObject::connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
  NestedMessageRun nested;
  d.exec();
  // Taken over however the dialog ended, Esc included, since the result of exec is not looked at.
  logic.EODD_IDNove = S(edit->text());
}

void OpenSelectionForm(TFU_DTB_LES& list, QWidget* parent) {
  std::unique_ptr<TFDtbVyb> logic = NewSelectionForm(list);
  if (!logic) return;
  // A window of the list: reachable while the list runs modally, and
  // closed (its transaction asked about) before the list goes.
  auto* form = new TFDtbVybForm(std::move(logic), parent ? parent : QApplication::activeWindow());
  // Called once the constructor has set the hooks, so that texts reported by FormShow reach the
  // window.
  form->Logic().FormShow();
  form->Refresh();
  form->show();
}

}  // namespace sulka

#include "moc_dtbvybform.cpp"
