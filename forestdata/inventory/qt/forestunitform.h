#pragma once
// The window of an opened forest unit: its compartments in list order on
// the left, the records of the chosen compartment as a tree on the right.
// Choosing a compartment loads it through the unit; a stand chosen in the
// tree shows its stand groups in the record grid below.

#include <QDialog>

#include "core/elements/owned.h"
#include "forestdata/records/grid/recordgrid.h"

class QLabel;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace sulka {

class TLesniCelek;
class TPorost;
class TStringGridMuj;
class RecordGridView;

class TLesniCelekForm : public QDialog {
  Q_OBJECT
 public:
  explicit TLesniCelekForm(TLesniCelek& unit, QWidget* parent = nullptr);
  QListWidget* SeznamOddeleni() const { return list_; }
  QTreeWidget* Zaznamy() const { return tree_; }
  // Loads the compartment of the list's row and shows its records.
  void ChooseRow(int row);
  // Shows the records of the compartment the unit holds.
  void ShowCurrent();
  // The stand's stand groups in the record grid.
  void ShowStandGroups(TPorost* stand);
  RecordGridView* Mrizka() const { return gridView_; }

 private:
  TLesniCelek& unit_;
  QLabel* header_;
  QListWidget* list_;
  QTreeWidget* tree_;
  Owned<TStringGridMuj> grid_;
  RecordGridView* gridView_ = nullptr;
};

// Shows the unit's window modally.
void ShowForestUnit(TLesniCelek& unit);

}  // namespace sulka
