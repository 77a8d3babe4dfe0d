#pragma once
// The editor of model-script lines: a grid of kind=pattern and option lines
// filled from the files the user picks and changed by line commands. The
// editing itself lives here, so that it runs without a window; the window
// library installs the form that shows it. Without that form (batch runs,
// tests) a headless form answers, cancelling unless told otherwise.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/tools/tool.h"
#include "geometry/drawstyles.h"
#include "platform/services.h"

namespace sulka {

// The file types offered, as "caption|masks|caption|masks...".
extern const char* const kLayerImportFilter;
// The mask the file list opens with: every file of the folder, so that the
// user sees what lies there before narrowing it to a type.
extern const char* const kLayerImportMask;
constexpr int kLayerImportRows = 50;

// The grid's lines and the commands that change them; each command acts on
// the current row, read as key=value (a row without "=" is all value).
class TLayerImportEditor {
 public:
  TLayerImportEditor();

  const std::vector<std::string>& Rows() const { return rows_; }
  // At least kLayerImportRows rows; more when there are more lines.
  void SetRows(const std::vector<std::string>& lines);
  void SetRow(int index, std::string_view text);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  int CurrentRow() const { return current_; }
  // Clamped to the rows.
  void SetCurrentRow(int row);

  std::string InitialDir;
  // Where the colour of "@COLOR" is chosen; nil or no answer gives 0.
  std::function<std::optional<TColor>(TColor current)> ChooseColor;

  // A file picked in the file list (double click): its layer line goes into
  // the current row when that is empty, else into the next empty row below,
  // else into a new last row. A member file of a block stands for its folder.
  void AddFile(std::string_view path);

  // The line commands, by their captions.
  void InsertRow();       // "Vložit řádek"
  void DeleteRow();       // "Smazat řádek"
  void MoveUp();          // up arrow
  void MoveDown();        // down arrow
  void ShortenPath();     // "Zkrátit cestu"
  void TogglePlus();      // "+"
  void AnyWithExtension();  // "*"
  void Include();         // "!"
  void Exclude();         // "-"
  void At();              // "@"
  void KindFilter();      // "@DRUH="
  void PickColor();       // "@COLOR"
  void ToggleUseColor();  // "@USECOLOR"
  void SetSymbol();       // "@SYMBOL"
  void ToggleUseSymbol();  // "@USESYMBOL"
  void Condition();       // "@CONDITION"
  void Expert() {}        // "Expert"
  // A command by its caption; false for an unknown one.
  bool Command(std::string_view caption);

  // The layer line of a file: its kind by extension, and its path (its
  // folder for a block member, without the trailing separator).
  static std::string FileLine(std::string_view path);

 private:
  void Split(std::string& key, std::string& value) const;
  void Join(const std::string& key, const std::string& value);
  void SwapKeyMark(char emptyKeyMark);
  void Toggle(const char* key);

  std::vector<std::string> rows_;
  int current_ = 0;
};

// The form that shows the editor and lets the user work on it.
class ILayerImportForm {
 public:
  virtual ~ILayerImportForm() = default;
  // Modal; true when closed with OK.
  virtual bool Execute(TLayerImportEditor& editor) = 0;
};

using LayerImportFormFactory = std::unique_ptr<ILayerImportForm> (*)();
// Nil: the headless form.
struct LayerImportFormService {
  using Value = LayerImportFormFactory;
  static constexpr std::string_view kName = "LayerImportForm";
};
std::unique_ptr<ILayerImportForm> CreateLayerImportForm();

// The headless form: runs the given work on the editor and answers what it
// returns; without work it cancels.
class THeadlessLayerImportForm : public ILayerImportForm {
 public:
  bool Execute(TLayerImportEditor& editor) override;
  // What the next headless runs do (tests and batch runs set it).
  static std::function<bool(TLayerImportEditor&)>& Work();
};
struct HeadlessLayerImportService {
  using Value = std::function<bool(TLayerImportEditor&)>;
  static constexpr std::string_view kName = "HeadlessLayerImport";
};

class TLayerImportDialog : public TTool {
  SULKA_CLASS(TLayerImportDialog, TTool)
 public:
  TLayerImportDialog() = default;
  std::string InitialDir;
  // Input: a string list of model-script lines (optional). OK: a new list
  // of every grid row replaces (and frees) the input as the output.
  // Cancel: the input's lines are split at their first "=" into name and
  // value, and the input is the output. A form that fails is reported; the
  // input stays as it was and there is no output.
  void DoIt() override;
};

void RegisterLayerImportModule();

}  // namespace sulka
