#pragma once
// The window of an opened forest unit: its compartments in list order on
// the left, the records of the chosen compartment as a tree on the right.
// Choosing a compartment loads it through the unit.

#include <QDialog>

class QLabel;
class QListWidget;
class QTreeWidget;

namespace sulka {

class TLesniCelek;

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

 private:
  TLesniCelek& unit_;
  QLabel* header_;
  QListWidget* list_;
  QTreeWidget* tree_;
};

// Shows the unit's window modally.
void ShowForestUnit(TLesniCelek& unit);

}  // namespace sulka
