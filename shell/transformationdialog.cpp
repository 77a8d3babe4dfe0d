/*
 * Builds a modal dialog listing the points of a transformation table with their residuals, and
 * refits the transformation when a line is ticked. The constructor creates the window, and
 * SetTransformation or ShowTable then fills the list. A tick goes through Ticked, which changes
 * the point, recomputes and calls ShowTable again, so the list is redrawn from the table's own
 * data.
 */
#include "shell/transformationdialog.h"

#include <vector>

#include "core/base/numformat.h"
#include "geometry/transformation.h"

namespace sulka {

namespace {

// A plus sign before values of 0 or more, a minus sign before negative ones.
constexpr char kResidualPicture[] = "\"+\"0.000;\"-\"0.000";

struct ButtonRow {
  const char* name;
  const char* caption;
  int32_t result;
  bool enabled;
};

}  // namespace

std::string TTransformationTableDialog_Form::PointLine(const TIDBod& point) {
  return "        " + std::to_string(point.Cislo) + ".  dx:" +
         FormatFloatPicture(kResidualPicture, static_cast<double>(point.OdchX)) + "  dy:" +
         FormatFloatPicture(kResidualPicture, static_cast<double>(point.OdchY));
}

TTransformationTableDialog_Form::TTransformationTableDialog_Form() {
  IWidgetFactory& wf = WidgetFactory();
  form_ = wf.CreateForm("TransformationTableDialog_Form");
  form_->SetDialogBorder(true);
  form_->SetCaption("Identické body");
  form_->SetBounds(300, 150, 432, 360);
  form_->SetClientSize(432, 360);
  if (IControl* lb = CreateControlAt(ControlKind::ListBox, "LB", form_, 8, 8, 416, 288)) {
    lb->SetCheckMarks(true);
    lb->SetAnchors(akLeft | akTop | akRight | akBottom);
    // Fixed pitch, so that the residuals stand in columns.
    TControlFont font = lb->Font();
    font.Name = "Courier New";
    font.Size = 10;
    font.Height = -13;
    lb->SetFont(font);
    // The handler holds a bare pointer to this object, which is why the destructor destroys the
    // form and the class cannot be copied.
    lb->OnClickCheck = [this](int32_t index) { Ticked(index); };
    list_ = lb;
  }
  const ButtonRow buttons[] = {
      {"b_Nova", "&Nová", kNova, true},
      {"b_DalsiBody", "&Další body", kDalsiBody, true},
      {"b_Otevrit", "&Otevřít", kPouzit, false},
      {"b_Pouzit", "&Použít", kPouzit, true},
      {"b_Storno", "&Storno", kStorno, true},
      {"b_Prepocitat", "Přepočítat", 0, false},
  };
  int32_t left = 8;
  int32_t tab = 1;
  for (const ButtonRow& row : buttons) {
    IControl* b = CreateControlAt(ControlKind::Button, row.name, form_, left, 304, 66, 28);
    // Advances even when a button could not be created, so the others keep their places. The sixth
    // starts at 8 + 5 * 70 = 358 and ends at 424, level with the list's right edge.
    left += 70;
    if (!b) continue;
    b->SetCaption(row.caption);
    b->SetModalResult(row.result);
    b->SetEnabled(row.enabled);
    b->SetAnchors(akLeft | akBottom);
    b->SetTabOrder(tab++);
  }
}

TTransformationTableDialog_Form::~TTransformationTableDialog_Form() {
  if (form_) form_->Destroy();
}

void TTransformationTableDialog_Form::SetTransformation(TTransformation* transformation) {
  transformation_ = transformation;
  ShowTable(transformation ? transformation->GetTransformationTable() : nullptr);
}

// A null table empties the list. Both vectors grow together, so a check mark's index is also its
// line's index.
void TTransformationTableDialog_Form::ShowTable(TTransformationTable* table) {
  table_ = table;
  IControl* lb = list_.get();
  if (!lb) return;
  std::vector<std::string> lines;
  std::vector<bool> active;
  for (int i = 0; table && i < table->GetCount(); ++i) {
    const TIDBod* point = table->GetIDBod(i);
    if (!point) continue;
    lines.push_back(PointLine(*point));
    active.push_back(point->Active);
  }
  lb->SetItems(lines);
  for (size_t i = 0; i < active.size(); ++i) lb->SetItemChecked(static_cast<int32_t>(i), active[i]);
}

void TTransformationTableDialog_Form::Ticked(int32_t index) {
  TTransformation* transformation = transformation_.get();
  TTransformationTable* table = table_.get();
  if (!transformation || !table) return;
  // The lines are the table's points in order; a child that is no point
  // has no line, so the index is counted over the points.
  TIDBod* point = nullptr;
  // With children point, non-point, point, index 1 reaches the third child: the second has no line
  // and leaves the count at 1.
  for (int i = 0, line = 0; i < table->GetCount() && !point; ++i)
    if (TIDBod* p = table->GetIDBod(i)) {
      if (line == index) point = p;
      ++line;
    }
  if (!point) return;
  point->Active = !point->Active;
  // The parameters come first, because the residuals are measured against the new fit.
  transformation->ComputeParameters();
  transformation->ComputeResiduals();
  ShowTable(table);
  // ShowTable has just refilled the list, so the ticked line is selected again.
  if (IControl* lb = list_.get()) lb->SetItemIndex(index);
}

// Without a form the caller gets the same answer as from the Storno button.
int32_t TTransformationTableDialog_Form::ShowModal() { return form_ ? form_->ShowModal() : kStorno; }

}  // namespace sulka
