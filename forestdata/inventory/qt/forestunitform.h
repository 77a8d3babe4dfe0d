#pragma once
// The window of an opened forest unit: its compartments in list order on
// the left, the records of the chosen compartment as a tree on the right.
// Choosing a compartment loads it through the unit; a stand chosen in the
// tree shows its stand groups in the record grid below.

#include <QDialog>

#include <string>
#include <vector>

#include "core/elements/owned.h"
#include "forestdata/records/grid/recordgrid.h"

class QLabel;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace sulka {

class TLesniCelek;
class TPorost;
class TPorostniSkupina;
class TStringGridMuj;
class RecordGridView;

// The window's first line: the unit's code and name, then how and from
// where it was read, as far as either is known.
std::string UnitHeader(TLesniCelek& unit);

class TLesniCelekForm : public QDialog {
  Q_OBJECT
 public:
  explicit TLesniCelekForm(TLesniCelek& unit, QWidget* parent = nullptr);
  ~TLesniCelekForm() override;
  QListWidget* SeznamOddeleni() const { return list_; }
  QTreeWidget* Zaznamy() const { return tree_; }
  // Loads the compartment of the list's row and shows its records.
  void ChooseRow(int row);
  // Shows the records of the compartment the unit holds.
  void ShowCurrent();
  // The stand's stand groups in the record grid.
  void ShowStandGroups(TPorost* stand);
  RecordGridView* Mrizka() const { return gridView_; }
  // Whether records were edited in the window and not yet saved.
  bool MaNeulozeneZmeny() const;
  // Asks "Uložit změny?" when there are edits: Ano writes them through the
  // unit's write path (a failure is told and the edits stay), Ne drops the
  // question. Answers whether the window may go on (close, change the
  // compartment).
  bool ZeptejSeNaUlozeni();
  // Writes the edits; false (told) when the write failed.
  bool UlozZmeny();
  // Closing by "Zavřít", Esc or the window's frame asks first.
  void done(int result) override;

 private:
  void CommitGridEdits();
  TLesniCelek& unit_;
  QLabel* header_;
  QListWidget* list_;
  QTreeWidget* tree_;
  Owned<TStringGridMuj> grid_;
  RecordGridView* gridView_ = nullptr;
  // The records edited in the grid since the last save, in edit order.
  std::vector<ElementRef<TPorostniSkupina>> edited_;
};

// Shows the unit's window modally.
void ShowForestUnit(TLesniCelek& unit);

}  // namespace sulka
