/*
 * Puts windows on the plan database's logic objects: the list of units, the entry of a unit's key,
 * and the grid and button helpers shared with the selection form. The logic is borrowed by
 * reference and holds the state. A button of the list runs a logic method, then Refresh copies
 * rows and position into the grids; a row the user picks travels back through SetCurrentRow,
 * except while filling_ is set. QtPlanDbServices hands the windows out as functions, which show
 * nothing when the session is not interactive.
 */
#include "forestdata/inventory/qt/plandatabaseform.h"

#include <algorithm>

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "forestdata/codelists/qt/vybbaseform.h"
#include "forestdata/inventory/older/plandatabase.h"
#include "forestdata/inventory/qt/dtbvybform.h"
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

QPushButton* MakeFormButton(const char* name, const char* caption, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(caption), parent);
  b->setObjectName(name);
  // In a dialog Qt makes push buttons auto-default, so Enter could otherwise trigger one of these
  // actions.
  b->setAutoDefault(false);
  return b;
}

QTableWidget* MakeRowGrid(const char* name, QWidget* parent) {
  auto* g = new QTableWidget(parent);
  g->setObjectName(name);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->verticalHeader()->setDefaultSectionSize(20);
  g->verticalHeader()->setVisible(false);
  return g;
}

// Rebuilds the grid as a text copy of the whole dataset: 2 records of 3 fields give 2 rows and 3
// columns. A closed dataset leaves an empty grid. Rebuilding can change the current cell, so
// callers that listen to it must mute their handler meanwhile.
void FillRowGrid(QTableWidget* grid, Dataset& rows) {
  grid->clear();
  if (!rows.Active()) {
    grid->setRowCount(0);
    grid->setColumnCount(0);
    return;
  }
  // The loop below moves the dataset's own cursor, so its position is kept here and set again
  // afterwards; 0 or less is not restored.
  const int at = rows.RecNo();
  const FieldDefs& defs = rows.Fields();
  grid->setColumnCount(static_cast<int>(defs.size()));
  QStringList captions;
  for (const FieldDef& d : defs) captions << Q(d.Name);
  grid->setHorizontalHeaderLabels(captions);
  grid->setRowCount(rows.RecordCount());
  int r = 0;
  for (rows.First(); !rows.Eof(); rows.Next(), ++r)
    for (int c = 0; c < static_cast<int>(defs.size()); ++c)
      grid->setItem(r, c, new QTableWidgetItem(Q(rows.FieldAt(c).AsString())));
  if (at > 0) rows.SetRecNo(at);
  grid->resizeColumnsToContents();
  WidenForCaptions(grid);
}

// Only widens, so it belongs after the fit to contents: with a caption hint of 52, a column of 40
// becomes 60 and one of 75 stays 75.
void WidenForCaptions(QTableWidget* grid) {
  // Qt's own fit leaves the header's margins only: beside a selected row the
  // bold caption's last letter then touches the next column's line, where it
  // reads as cut (a "C" as a clipped "O").
  constexpr int kRoom = 8;
  const QHeaderView* header = grid->horizontalHeader();
  for (int c = 0; c < grid->columnCount(); ++c)
    grid->setColumnWidth(c, std::max(grid->columnWidth(c), header->sectionSizeHint(c) + kRoom));
}

// ---------------------------------------------------------------------------
// Seznam LHC

TFU_DTB_LESForm::TFU_DTB_LESForm(TFU_DTB_LES& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
  setObjectName("FU_DTB_LES");
  setWindowTitle(Q(TFU_DTB_LES::kCaption));
  resize(900, 560);
  units_ = MakeRowGrid("GU_LHC", this);
  work_ = MakeRowGrid("DBGrid1", this);
  work_->hide();
  status_ = new QLineEdit(this);
  status_->setObjectName("Edit1");
  status_->setReadOnly(true);
  output_ = new QPlainTextEdit(this);
  output_->setObjectName("RichEdit1");
  output_->setReadOnly(true);
  output_->setMaximumHeight(110);

  auto* buttons = new QHBoxLayout();
  auto* bezVazeb = MakeFormButton("ButBezVazeb", "Zobraz bez vazeb", this);
  bezVazeb->hide();
  auto* editor = MakeFormButton("ButEditor", "EDITOR", this);
  editor->hide();
  auto* vybery = MakeFormButton("ButVybery", "LHC výběry", this);
  auto* carka = MakeFormButton("ButVybCarka", "VybČárka", this);
  auto* zrus = MakeFormButton("ButZrusLHC", "Zrus LHC", this);
  auto* jen = MakeFormButton("ButJenLHC", "Zobraz jen LHC", this);
  auto* kopiruj = MakeFormButton("ButKopirujLHC", "Kopíruj LHC", this);
  auto* precisluj = MakeFormButton("ButPrecislujLHC", "Přečísluj  LHC ", this);
  check_ = MakeFormButton("ButOpravCarky", "Oprava čárek", this);
  for (QPushButton* b : {bezVazeb, editor, vybery, carka, zrus, jen, kopiruj, precisluj, check_}) buttons->addWidget(b);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(status_);
  layout->addWidget(units_, 1);
  layout->addWidget(work_, 1);
  layout->addWidget(output_);

  connect(bezVazeb, &QPushButton::clicked, this, [this] { Run(&TFU_DTB_LES::ZobrazBezVazebClick); });
  connect(jen, &QPushButton::clicked, this, [this] { Run(&TFU_DTB_LES::ZobrazJenLHCClick); });
  connect(zrus, &QPushButton::clicked, this, [this] { Run(&TFU_DTB_LES::ZrusLHCClick); });
  connect(kopiruj, &QPushButton::clicked, this, [this] {
    // Emptied before the run, because Output appends while the click works.
    output_->clear();
    Run(&TFU_DTB_LES::KopirujLHCClick);
  });
  connect(precisluj, &QPushButton::clicked, this, [this] { Run(&TFU_DTB_LES::PrecislujLHCClick); });
  connect(carka, &QPushButton::clicked, this, [this] {
    output_->clear();
    Run(&TFU_DTB_LES::VybCarkaClick);
  });
  connect(check_, &QPushButton::clicked, this, [this] { Run(&TFU_DTB_LES::KontrolaClick); });
  connect(vybery, &QPushButton::clicked, this, [this] {
    // Passing this window as parent makes the form its child, which is how done finds it.
    if (logic_.HasCurrent()) OpenSelectionForm(logic_, this);
  });
  connect(units_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    if (!filling_ && row >= 0) logic_.SetCurrentRow(row);
  });
  connect(units_, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (filling_ || row < 0) return;
    // Set first, so that HasCurrent judges the row clicked.
    logic_.SetCurrentRow(row);
    if (logic_.HasCurrent()) accept();
  });

  logic_.Status = [this](std::string_view text) {
    status_->setText(Q(text));
    // A click runs without returning to the event loop, so an ordinary update could wait until it
    // ended; repaint draws the text at once.
    status_->repaint();
  };
  logic_.Output = [this](std::string_view text) { output_->appendPlainText(Q(text)); };
}

TFU_DTB_LESForm::~TFU_DTB_LESForm() {
  // The logic outlives the window: its texts must not reach dead controls.
  logic_.Status = nullptr;
  logic_.Output = nullptr;
}

QPushButton* TFU_DTB_LESForm::Button(const char* objectName) const { return findChild<QPushButton*>(objectName); }

void TFU_DTB_LESForm::done(int result) {
  // Accept, reject, Esc and the window frame all end here. The selection forms are children of
  // this window; closing them first runs their closeEvent while the list still exists.
  for (TFDtbVybForm* f : findChildren<TFDtbVybForm*>()) f->close();
  QDialog::done(result);
}

void TFU_DTB_LESForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!connected_) {
    // Show events can come again, for instance after minimising, and only the first loads the
    // list. Set before the load, so that one arriving meanwhile does not start another.
    connected_ = true;
    // A list opened already stays where its opener put it.
    if (logic_.QuLHC().Active())
      Refresh();
    else
      Run(&TFU_DTB_LES::ZobrazJenLHCClick);
  }
}

// Refreshes after each click, since a method may change the rows, the current row or which grid is
// to be seen.
void TFU_DTB_LESForm::Run(void (TFU_DTB_LES::*click)()) {
  (logic_.*click)();
  Refresh();
}

void TFU_DTB_LESForm::Refresh() {
  filling_ = true;
  FillRowGrid(units_, logic_.QuLHC());
  const int row = logic_.CurrentRow();
  if (row >= 0) units_->setCurrentCell(row, 0);
  const bool work = logic_.WorkGridVisible();
  if (work) FillRowGrid(work_, logic_.Query1());
  // One grid is shown at a time; the unit grid is refilled even while hidden.
  work_->setVisible(work);
  units_->setVisible(!work);
  check_->setEnabled(logic_.KontrolaEnabled());
  filling_ = false;
}

bool TFU_DTB_LESForm::Choose() {
  NestedMessageRun nested;
  // Leaving by Esc or the frame gives false even when the logic has a current unit.
  return exec() == QDialog::Accepted && logic_.HasCurrent();
}

bool ShowSeznamLHC(TFU_DTB_LES& logic) {
  // Nobody can choose here, so a unit already current in the logic counts as the choice.
  if (!Interactive()) return logic.HasCurrent();
  TFU_DTB_LESForm form(logic, QApplication::activeWindow());
  return form.Choose();
}

// ---------------------------------------------------------------------------
// Zadej LHC

TFVybLHCIDForm::TFVybLHCIDForm(TFVybLHCID& logic, QWidget* parent) : QDialog(parent), logic_(logic) {
  setObjectName("FVybLHCID");
  setWindowTitle(Q(TFVybLHCID::kCaption));
  kod_ = new QLineEdit(Q(logic.ELHC_KOD), this);
  kod_->setObjectName("ELHC_KOD");
  kodId_ = new QLineEdit(Q(logic.ELHC_KOD_ID), this);
  kodId_->setObjectName("ELHC_KOD_ID");
  ok_ = new QPushButton("OK", this);
  ok_->setObjectName("ButOK");
  ok_->setDefault(true);
  storno_ = new QPushButton("Storno", this);
  storno_->setObjectName("ButStorno");
  auto* form = new QFormLayout();
  form->addRow("LHC_KOD :", kod_);
  form->addRow("LHC_KOD_ID :", kodId_);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(ok_);
  buttons->addWidget(storno_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  connect(ok_, &QPushButton::clicked, this, [this] {
    // The logic judges the entry, and the texts are read back in case it rewrote them. While
    // Result is false the dialog stays open for another try.
    logic_.ELHC_KOD = S(kod_->text());
    logic_.ELHC_KOD_ID = S(kodId_->text());
    logic_.ButOKClick();
    kod_->setText(Q(logic_.ELHC_KOD));
    kodId_->setText(Q(logic_.ELHC_KOD_ID));
    if (logic_.Result) accept();
  });
  connect(storno_, &QPushButton::clicked, this, [this] {
    logic_.ButStornoClick();
    reject();
  });
}

bool ShowVybLHCID(TFVybLHCID& logic) {
  if (!Interactive()) return false;
  TFVybLHCIDForm form(logic, QApplication::activeWindow());
  NestedMessageRun nested;
  // The answer of exec is ignored and Result decides. Esc or the frame runs neither button's
  // handler, so Result then keeps its last value.
  form.exec();
  return logic.Result;
}

ServiceSet QtPlanDbServices() {
  PlanDbWindows windows;
  // The other two functions test Interactive themselves; here the test comes first, so that
  // ShowVybBase is not called without a user.
  windows.Login = [](TFVybBase& f) { return Interactive() && ShowVybBase(f, QApplication::activeWindow()); };
  windows.ChooseUnit = &ShowSeznamLHC;
  windows.Key = &ShowVybLHCID;
  return ServiceSet().With<PlanDbWindowsService>(windows);
}

}  // namespace sulka

#include "moc_plandatabaseform.cpp"
