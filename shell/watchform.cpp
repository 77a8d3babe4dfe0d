/*
 * Runs script lines typed into a grid and shows each result beside its line. The constructor
 * builds the window and hooks the grid's events: activating an item evaluates all rows, editing a
 * line evaluates that row, and resizing the first column updates the stored widths. Each
 * evaluation passes the line to the one interpreter, which all rows share. A line may destroy this
 * object, its window or the interpreter, so life_ is watched through weak pointers and the others
 * are fetched anew after each run.
 */
#include "shell/watchform.h"

#include <algorithm>
#include <string>

#include "core/commands/commandline.h"
#include "platform/ui.h"
#include "shell/windowing.h"

namespace sulka {

TWatchForm::TWatchForm() : interpreter_(new TCommandLine()) {
  IForm* f = WidgetFactory().CreateForm("WatchForm");
  form_ = f;
  formRef_ = f;
  f->SetCaption("WatchForm");
  f->SetBounds(200, 200, 288, 290);
  f->SetClientSize(288, 290);
  if (IControl* sg = CreateControlAt(ControlKind::Grid, "SG", f, 0, 0, 288, 290)) {
    sg->SetAlign(TAlign::alClient);
    sg->SetItems(std::vector<std::string>(kRows, "\t"));
    sg->SetColumnCaptions({"Property", "Value"});
    sg->SetColumnWidth(0, kPropertyWidth);
    sg->SetColumnWidth(1, kValueWidth);
    // A weak copy lets the grid's callbacks notice that this object has ended before they touch
    // it.
    std::weak_ptr<int> alive = life_;
    ShellWindowing().OnItemActivated(sg, [this, alive](int32_t, int32_t) {
      if (!alive.expired()) EvaluateAll();
    });
    // Dragging the first section: the lines' column takes it.
    sg->OnColumnResized = [this, alive](int32_t column, int32_t width) {
      if (alive.expired() || column != 0) return;
      sections_[0] = width;
      Layout();
    };
    sg->OnCellEdited = [this, alive](int32_t row, int32_t column) {
      if (alive.expired() || column != 0) return;
      ReportScope reports;
      EvaluateRow(row);
    };
  }
  // The frame's close button hides the window; its holder ends it.
  f->OnClose = [f] { f->SetVisible(false); };
  f->OnResize = [this] { Layout(); };
  Layout();
  f->SetVisible(true);
}

TWatchForm::~TWatchForm() {
  // Expires the callbacks' weak pointers first, so that any of them fired while the form is
  // destroyed does nothing.
  life_.reset();
  if (IControl* f = formRef_.get()) f->Destroy();
}

// The raw pointer is handed out only while formRef_ still holds the control.
IForm* TWatchForm::Form() const { return formRef_ ? form_ : nullptr; }

IControl* TWatchForm::Grid() const {
  IForm* f = Form();
  return f ? f->FindControl("SG") : nullptr;
}

TCommandLine* TWatchForm::Interpreter() const { return interpreter_.get(); }

void TWatchForm::SetActiveElement(TElement* e) {
  if (TCommandLine* cl = Interpreter()) cl->SetActiveElement(e);
}

bool TWatchForm::Visible() const {
  IForm* f = Form();
  return f && f->Visible();
}

void TWatchForm::Show() {
  if (IForm* f = Form()) f->SetVisible(true);
}

// The columns follow the header's sections: the lines' column its first,
// the value column its second less the room of the grid's frame.
void TWatchForm::Layout() {
  IControl* sg = Grid();
  if (!sg) return;
  sg->SetColumnWidth(0, sections_[0]);
  // With the initial widths the value column gets 44 - 20 = 24; the lower bound keeps it from
  // going negative.
  sg->SetColumnWidth(1, std::max(0, sections_[1] - 20));
}

void TWatchForm::EvaluateAll() {
  std::weak_ptr<int> alive = life_;
  ReportScope reports;
  // Liveness is tested before each row, since the previous line may have ended this object.
  for (int32_t row = 0; row < kRows && !alive.expired(); ++row) EvaluateRow(row);
}

void TWatchForm::EvaluateRow(int32_t row) {
  IControl* sg = Grid();
  if (!sg) return;
  const std::string line = sg->Cell(row, 0);
  if (line.empty()) {
    sg->SetCell(row, 1, "");
    return;
  }
  TCommandLine* cl = Interpreter();
  if (!cl) return;
  std::weak_ptr<int> alive = life_;
  cl->Line = line;
  cl->DoIt();
  // From here members may be used only if the object survived its own line.
  if (alive.expired()) return;
  cl = Interpreter();
  // A freed interpreter leaves an empty value, and a vanished grid is skipped.
  if (IControl* grid = Grid()) grid->SetCell(row, 1, cl ? cl->GetResultText() : std::string());
}

}  // namespace sulka
