#pragma once
// The palette editor: a fixed dialog listing the palette's colours with
// their numbers and names, where colours are picked or typed as red, green
// and blue, names edited, and the whole palette read from or saved to a
// palette file. The editor works on its own copy; the global palette
// changes only when the editor is closed with OK.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/qt/fenraform.h"
#include "render/drawing/colorpalette.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace sulka {

class TFormColor : public TFENRAForm {
  Q_OBJECT
 public:
  explicit TFormColor(QWidget* parent = nullptr);

  // The grid rows: number, colour and name.
  void SetRows(const std::vector<PaletteFileEntry>& rows);
  // Colour from the editor's colours, name from the name column.
  std::vector<PaletteFileEntry> Rows() const;
  int RowCount() const { return static_cast<int>(colors_.size()); }
  // The row of the selected cell; -1 when none.
  int CurrentRow() const;
  void SelectCell(int row, int column);

  const std::string& FileName() const { return fileName_; }
  // Also the caption.
  void SetFileName(std::string_view name);
  bool Modified() const { return modified_; }
  void SetModified(bool v);

  // What the buttons do.
  void LoadDefaults();         // "Orig."
  void LoadFromFile();         // "Načti": asks for the file
  bool LoadFile(const std::string& path);
  bool SaveToFile();           // "Ulož": asks for the file; false when nothing was saved
  bool SaveFile(const std::string& path);
  void Confirm();              // OK
  void Cancel();               // "Storno"
  void ApplyCount();           // "Potvrdit": as many rows as the count asks

  // Shows the editor modally; true when it was closed with OK.
  bool Exec();
  bool Accepted() const { return accepted_; }

  // F1: the form's class name, "_" and the active control's name.
  std::string HelpTopic() const;

  // The dialogs the editor opens; replaceable so that it can run unattended.
  std::function<std::optional<TColor>(TColor current)> chooseColor;
  std::function<std::string(const std::string& initialPath)> chooseOpenFile;
  std::function<std::string(const std::string& initialPath)> chooseSaveFile;
  // Where F1 goes; nothing happens without it.
  std::function<void(const std::string& topic)> showHelp;

  QTableWidget* Grid() const { return grid_; }
  QSpinBox* SpinR() const { return spinR_; }
  QSpinBox* SpinG() const { return spinG_; }
  QSpinBox* SpinB() const { return spinB_; }
  QSpinBox* SpinCount() const { return spinCount_; }
  QPushButton* ConfirmCountButton() const { return confirmCount_; }
  QLabel* ModifiedLabel() const { return modifiedLabel_; }
  QCheckBox* OldPaletteBox() const { return oldPalette_; }
  // The colour of a row as the grid shows it.
  TColor RowColor(int row) const { return colors_.at(static_cast<size_t>(row)); }

 signals:
  void Closed();

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void CellSelected(int row);
  void SpinChanged();
  void PickColor(int row);
  void UpdateCountButton();
  void SetRowName(int row, const std::string& name);

  QTableWidget* grid_ = nullptr;
  QSpinBox* spinR_ = nullptr;
  QSpinBox* spinG_ = nullptr;
  QSpinBox* spinB_ = nullptr;
  QSpinBox* spinCount_ = nullptr;
  QPushButton* confirmCount_ = nullptr;
  QLabel* modifiedLabel_ = nullptr;
  QCheckBox* oldPalette_ = nullptr;
  QWidget* central_ = nullptr;

  std::vector<TColor> colors_;
  std::string fileName_;
  bool modified_ = false;
  bool accepted_ = false;
  bool closed_ = false;
  // Set while the editor itself fills the controls, which is no change.
  bool filling_ = false;
};

// Runs the editor on the global palette; with OK the palette takes the
// editor's rows and the remembered palette file name its file name.
bool EditPalette();

}  // namespace sulka
