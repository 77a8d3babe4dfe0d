#include "forestdata/inventory/qt/forestunitform.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <set>
#include <string>
#include <vector>

#include "forestdata/codelists/base/propertydesc.h"
#include "forestdata/inventory/kev98/schema.h"
#include "forestdata/inventory/unit/lesnicelek.h"
#include "forestdata/inventory/unit/plansource.h"
#include "forestdata/inventory/unit/unitsave.h"
#include "forestdata/records/grid/recordgrid.h"
#include "forestdata/records/model/records.h"
#include "forestdata/records/qt/recordgridview.h"
#include "platform/ui.h"

namespace sulka {

namespace {

QString FormQ(const std::string& s) { return QString::fromStdString(s); }

// The values a planner looks for first in each kind of record.
constexpr const char* kShownValues[] = {"PSK_P", "ETAZ_PP", "VEK",  "ZAKM",      "HS",   "OBMYTI", "ZAST",
                                        "VYSKA", "TLOUSTKA", "BON_A", "KATEGORIE", "BZL_P", "JP_P",   "OST_P"};

QString ValuesOf(TElement* e) {
  QStringList parts;
  for (const char* name : kShownValues)
    if (e->HasProperty(name)) parts << FormQ(std::string(name) + "=" + e->GetPropertyText(name));
  return parts.join("  ");
}

// The records below the element: a collection's elements, not the
// collection itself; lists of properties and other helpers are passed over.
void AddRecords(TEntity* from, QTreeWidgetItem* parent, QTreeWidget* tree, int depth) {
  if (depth > 12) return;
  for (TElement* c : from->ChildElements()) {
    if (auto* mn = dynamic_cast<TLesniMnozina*>(c)) {
      AddRecords(mn, parent, tree, depth + 1);
      continue;
    }
    auto* record = dynamic_cast<TLesniPrvek*>(c);
    if (!record) continue;
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, FormQ(c->GetName()));
    item->setText(1, ValuesOf(c));
    item->setData(0, Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(record)));
    AddRecords(record, item, tree, depth + 1);
  }
}

}  // namespace

std::string UnitHeader(TLesniCelek& unit) {
  TLHC* lhc = unit.GetLHC();
  std::string text = "LHC " + std::to_string(lhc->LHC_KOD) + "  " + lhc->LHC_NAZ;
  // How the unit was read and from where, each only when known; a unit of
  // the plan database has no folder, only its connection.
  std::vector<std::string> from;
  if (!unit.JakBylNacten.empty()) from.push_back(unit.JakBylNacten);
  if (unit.adresarObecnychDatLHP == "ALIAS") from.push_back("databáze LHP");
  else if (!unit.adresarObecnychDatLHP.empty()) from.push_back(unit.adresarObecnychDatLHP);
  if (from.empty()) return text;
  text += "  (" + from[0];
  for (size_t i = 1; i < from.size(); ++i) text += ", " + from[i];
  return text + ")";
}

TLesniCelekForm::TLesniCelekForm(TLesniCelek& unit, QWidget* parent) : QDialog(parent), unit_(unit) {
  setObjectName("TLesniCelekForm");
  TLHC* lhc = unit.GetLHC();
  setWindowTitle(FormQ("Lesní celek " + std::to_string(lhc->LHC_KOD) + " " + lhc->LHC_NAZ));
  // No larger than the screen: on a small one the close button would lie
  // past its edge.
  const QSize wanted(900, 680);
  const QScreen* screen = QGuiApplication::primaryScreen();
  resize(screen ? wanted.boundedTo(screen->availableGeometry().size()) : wanted);
  auto* layout = new QVBoxLayout(this);
  header_ = new QLabel(FormQ(UnitHeader(unit)), this);
  header_->setObjectName("Zahlavi");
  layout->addWidget(header_);
  auto* row = new QHBoxLayout();
  auto* left = new QVBoxLayout();
  left->addWidget(new QLabel(FormQ("Oddělení"), this));
  list_ = new QListWidget(this);
  list_->setObjectName("SeznamOddeleni");
  list_->setMaximumWidth(110);
  left->addWidget(list_);
  row->addLayout(left);
  tree_ = new QTreeWidget(this);
  tree_->setObjectName("Zaznamy");
  tree_->setHeaderLabels({FormQ("Záznam"), FormQ("Hodnoty")});
  tree_->header()->resizeSection(0, 220);
  row->addWidget(tree_, 1);
  layout->addLayout(row, 2);
  layout->addWidget(new QLabel(FormQ("Porostní skupiny vybraného porostu"), this));
  gridView_ = nullptr;
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (!item) return;
    auto* e = reinterpret_cast<TElement*>(item->data(0, Qt::UserRole).value<quintptr>());
    if (auto* stand = dynamic_cast<TPorost*>(e)) ShowStandGroups(stand);
  });
  auto* close = new QPushButton(FormQ("Zavřít"), this);
  close->setObjectName("Zavrit");
  layout->addWidget(close, 0, Qt::AlignRight);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  if (const std::vector<std::string>* odd = unit.GetSeznamOddeleni())
    for (const std::string& e : *odd) list_->addItem(FormQ(e));
  connect(list_, &QListWidget::currentRowChanged, this, [this](int r) { ChooseRow(r); });
  ShowCurrent();
  if (TOddeleni* o = lhc->GetOddeleni()) {
    const auto found = list_->findItems(FormQ(CompartmentListEntry(std::to_string(o->GetODD()))), Qt::MatchExactly);
    if (!found.isEmpty()) {
      const QSignalBlocker block(list_);
      list_->setCurrentItem(found.first());
    }
  }
}

TLesniCelekForm::~TLesniCelekForm() {
  // The grid's view (and an editor open in it) asks the grid while the
  // dialog hides its children: it goes before the grid does.
  delete gridView_;
  gridView_ = nullptr;
}

void TLesniCelekForm::ChooseRow(int row) {
  if (row < 0 || row >= list_->count()) return;
  // Another compartment replaces the records shown: their edits are saved
  // or dropped first, or the choice goes back.
  if (!ZeptejSeNaUlozeni()) {
    TOddeleni* o = unit_.GetLHC()->GetOddeleni();
    const auto found =
        o ? list_->findItems(FormQ(CompartmentListEntry(std::to_string(o->GetODD()))), Qt::MatchExactly)
          : QList<QListWidgetItem*>();
    const QSignalBlocker block(list_);
    if (!found.isEmpty()) list_->setCurrentItem(found.first());
    return;
  }
  edited_.clear();
  try {
    LoadOddeleniByName(unit_, list_->item(row)->text().toStdString());
  } catch (const EUnitClosedWhileReading& e) {
    // Nothing of the unit is left to show or to save: the records shown
    // went with it.
    delete gridView_;
    gridView_ = nullptr;
    grid_.reset();
    tree_->clear();
    Report(e.what());
    QDialog::done(QDialog::Rejected);
    return;
  } catch (const std::exception& e) {
    Report(e.what());
  }
  ShowCurrent();
}

void TLesniCelekForm::ShowCurrent() {
  tree_->clear();
  TOddeleni* o = unit_.GetLHC()->GetOddeleni();
  if (!o) return;
  auto* top = new QTreeWidgetItem(tree_);
  top->setText(0, FormQ("Oddělení " + std::to_string(o->GetODD())));
  AddRecords(o, top, tree_, 0);
  tree_->expandAll();
  ShowStandGroups(unit_.GetLHC()->GetPorostKdyzJe());
}

void TLesniCelekForm::ShowStandGroups(TPorost* stand) {
  CommitGridEdits();
  if (gridView_) {
    layout()->removeWidget(gridView_);
    delete gridView_;
    gridView_ = nullptr;
  }
  grid_.reset();
  if (!stand) return;
  grid_ = MakeOwned<TStringGridMuj>();
  grid_->SetName("GridPsk");
  grid_->SetDefaultLook();
  grid_->FObLesMN = stand->GetPorostniSkupinaMN();
  grid_->BuildColumnsIfMissing();
  // The group's own fields, not the bookkeeping every record publishes.
  static const std::set<std::string> kShown = {"PSK", "PSK_P", "PSK_P0", "SLT", "LT", "HOSP_TVAR", "HOSP_ZP",
                                               "PRIB_VZD", "TER_TYP", "KVAL_P", "PSK_TEXT"};
  for (TElement* e : grid_->Columns()->Children())
    if (auto* d = dynamic_cast<TVlastnostiSloupcu*>(e)) d->Visible = kShown.count(d->PropName) > 0;
  grid_->BuildColumns();
  // The groups are saved into PS.DB: a field whose column there holds whole
  // numbers takes nothing else, whatever the record keeps it as.
  if (const KevTable* table = FindKevTable("PS.DB"))
    for (const KevColumn& c : table->Columns)
      if (c.Type == KevType::Short || c.Type == KevType::Long) grid_->WholeNumberFields.insert(c.Name);
  grid_->RecordChanged = [this](TElement& record) {
    auto* group = record.As<TPorostniSkupina>();
    if (!group) return;
    for (const ElementRef<TPorostniSkupina>& e : edited_)
      if (e.get() == group) return;
    edited_.emplace_back(group);
  };
  grid_->RecomputeAndRefill();
  gridView_ = new RecordGridView(grid_.get(), this);
  gridView_->setObjectName("Mrizka");
  static_cast<QVBoxLayout*>(layout())->insertWidget(layout()->count() - 1, gridView_, 1);
}

void TLesniCelekForm::CommitGridEdits() {
  // A cell typed into and not left yet holds an edit too.
  if (grid_ && grid_->Editing) grid_->WriteBackAllCells();
}

bool TLesniCelekForm::MaNeulozeneZmeny() const {
  for (const ElementRef<TPorostniSkupina>& e : edited_)
    if (e.get()) return true;
  return false;
}

bool TLesniCelekForm::UlozZmeny() {
  CommitGridEdits();
  std::vector<TPorostniSkupina*> groups;
  for (const ElementRef<TPorostniSkupina>& e : edited_)
    if (e.get()) groups.push_back(e.get());
  try {
    UlozUpraveneSkupiny(unit_, groups);
  } catch (const std::exception& e) {
    Ui().ShowError(e.what());
    return false;
  }
  edited_.clear();
  return true;
}

bool TLesniCelekForm::ZeptejSeNaUlozeni() {
  CommitGridEdits();
  if (!MaNeulozeneZmeny()) return true;
  switch (Ui().Ask("Uložit změny?", windowTitle().toStdString(), true)) {
    case MsgResult::Yes: return UlozZmeny();
    case MsgResult::No: edited_.clear(); return true;
    default: return false;
  }
}

void TLesniCelekForm::done(int result) {
  if (!ZeptejSeNaUlozeni()) return;
  QDialog::done(result);
}

void ShowForestUnit(TLesniCelek& unit) {
  TLesniCelekForm form(unit);
  NestedMessageRun nested;
  form.exec();
}

}  // namespace sulka

#include "moc_forestunitform.cpp"
