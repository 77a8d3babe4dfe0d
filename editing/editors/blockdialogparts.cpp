/*
 * Turns the data behind a block feature dialog into what its controls show, and back again. Code
 * lists are kept as child elements, read and written as comma text, and decide which kinds a kind
 * box offers. TKindEntries keeps a vector of kinds whose positions match the box's items, so an
 * index from the box leads to a kind or, failing that, to a number in the item's text. The colour
 * code lives in the panel's caption, and attribute rows are tab-separated text that the filling
 * and the writing function both understand.
 */
#include "editing/editors/blockdialogparts.h"

#include <string>
#include <vector>

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/elements/attributes.h"
#include "core/elements/valueelements.h"
#include "core/tools/world.h"
#include "forestui/colordialog.h"
#include "forestui/dialogcommon.h"
#include "geometry/features.h"
#include "render/drawing/colorpalette.h"
#include "shell/fenradialog.h"
#include "ui/widgets.h"

namespace sulka {

TMavelDruhy* ObjectModelKinds() {
  TWorld* world = World();
  TElement* model = world ? world->GetObjectModel() : nullptr;
  for (TElement* e : Kids(model))
    if (auto* kinds = e ? e->As<TMavelDruhy>() : nullptr) return kinds;
  return nullptr;
}

TIntegerListElement* CodeListChild(TElement* owner, const char* name, bool make) {
  TEntity* holder = owner ? owner->AsEntity() : nullptr;
  if (!holder) return nullptr;
  if (TElement* e = holder->FindElementByName(name))
    if (auto* list = e->As<TIntegerListElement>()) return list;
  // A caller that only reads passes false, and the owner is left without an empty list.
  if (!make) return nullptr;
  auto* list = new TIntegerListElement();
  list->SetName(name);
  holder->SetNextElement(list);
  return list;
}

std::string CodeListText(const TIntegerListElement* list) {
  std::string out;
  for (int i = 0; list && i < list->GetCount(); ++i) out += (i ? "," : "") + IntToStr(list->GetValue(i));
  return out;
}

void SetCodeListText(TIntegerListElement* list, std::string_view text) {
  if (!list) return;
  // The text replaces the old codes instead of adding to them: "1,x,31" leaves 1 and 31.
  list->FreeAll();
  for (const std::string& item : SplitItems(text)) {
    int32_t v = 0;
    if (TryStrToInt(item, v)) list->Add(v);
  }
}

bool CodeListHas(const TIntegerListElement* list, int32_t code) {
  for (int i = 0; list && i < list->GetCount(); ++i)
    if (list->GetValue(i) == code) return true;
  return false;
}

std::string TKindEntries::EntryText(const TMavelDruh& kind) {
  return kind.GetName() + "[" + IntToStr(kind.KOD) + "]";
}

void TKindEntries::Fill(IControl* box, TMavelDruhCollection* kinds, const TIntegerListElement* codes) {
  if (!box) return;
  std::vector<std::string> items;
  // Cleared together with the item list, since position i here must stay the kind of item i in the
  // box.
  kinds_.clear();
  for (TElement* e : Kids(kinds)) {
    auto* kind = e ? e->As<TMavelDruh>() : nullptr;
    // A nil code list holds no code, so the box then ends up empty.
    if (!kind || !CodeListHas(codes, kind->KOD)) continue;
    items.push_back(EntryText(*kind));
    kinds_.emplace_back(kind);
  }
  box->SetItems(items);
}

void TKindEntries::Select(IControl* box, TMavelDruh* kind) {
  if (!box || !kind) return;
  // The match is by object and not by code, so two kinds sharing a code remain separate entries.
  for (size_t i = 0; i < kinds_.size(); ++i)
    if (kinds_[i].get() == kind) {
      box->SetItemIndex(static_cast<int32_t>(i));
      return;
    }
  std::vector<std::string> items = box->Items();
  // The box may hold items that did not come from here. With 3 items and 2 kinds the vector is
  // padded with a nil to 3, so the added kind gets index 3 in both.
  kinds_.resize(items.size());
  items.push_back(EntryText(*kind));
  kinds_.emplace_back(kind);
  box->SetItems(items);
  box->SetItemIndex(static_cast<int32_t>(items.size()) - 1);
}

void TKindEntries::SelectText(IControl* box, const std::string& text) {
  if (!box) return;
  std::vector<std::string> items = box->Items();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == text) {
      box->SetItemIndex(static_cast<int32_t>(i));
      return;
    }
  kinds_.resize(items.size());
  items.push_back(text);
  // The nil kind marks the entry as text alone, which makes CodeAt read the number from the item.
  kinds_.emplace_back();
  box->SetItems(items);
  box->SetItemIndex(static_cast<int32_t>(items.size()) - 1);
}

TMavelDruh* TKindEntries::KindAt(int32_t index) const {
  if (index < 0 || index >= static_cast<int32_t>(kinds_.size())) return nullptr;
  return kinds_[static_cast<size_t>(index)].get();
}

bool TKindEntries::CodeAt(const IControl* box, int32_t index, int32_t& code) const {
  if (TMavelDruh* kind = KindAt(index)) {
    code = kind->KOD;
    return true;
  }
  if (!box || index < 0) return false;
  const std::vector<std::string> items = box->Items();
  if (index >= static_cast<int32_t>(items.size())) return false;
  // A text that is no number counts as code 0, and the result is still true because the entry
  // exists.
  code = StrToIntDef(TrimSpaces(items[static_cast<size_t>(index)]), 0);
  return true;
}

void ShowColorCode(IControl* panel, int32_t code) {
  if (!panel) return;
  panel->SetCaption(IntToStr(code));
  panel->SetColor(static_cast<int32_t>(ColorCodeToColor(static_cast<TColorCode>(code))));
}

int32_t ColorCodeShown(IControl* panel) { return panel ? StrToIntDef(TrimSpaces(panel->Caption()), 0) : 0; }

bool PickColorCode(TFenraDialog* dialog, IControl* panel) {
  IForm* f = dialog ? dialog->GetForm() : nullptr;
  if (!f || !panel) return true;
  TSimpleColordialog picker;
  picker.SetCaption("Barvy");
  picker.SetColorIndex(ColorCodeShown(panel));
  picker.SetPosition(f->Left() + f->Width() + 1, f->Top());
  // The dialog may be freed while the picker's modal loop runs, so its handle is compared before
  // the panel, which belongs to it, is touched.
  const int32_t self = HandleOf(dialog);
  picker.ShowModal();
  if (ElementByHandle(self) != dialog) return false;
  ShowColorCode(panel, picker.ColorIndex());
  return true;
}

void FillAttributeRows(IControl* grid, const std::vector<std::string>& names, const TElement* e) {
  if (!grid) return;
  std::vector<std::string> rows;
  for (const std::string& name : names) rows.push_back(name + "\t" + (e ? e->GetPropertyText(name) : ""));
  grid->SetItems(rows);
}

void WriteAttributeRows(TPropertyGeometryElement* feature, const std::vector<std::string>& names,
                        const std::vector<std::string>& rows) {
  // Without names nothing is to be written, and the feature must not gain an empty record.
  if (!feature || names.empty()) return;
  // Into the record itself: a block feature hands a name its record does
  // not hold yet to its attribute table, and a new feature has none.
  if (feature->HasNoProperties()) feature->SetProperties(new TDynamicProperties());
  TDynamicProperties* record = feature->GetProperties();
  // The names lead, not the rows: a row with another name is ignored, and of two rows with one
  // name the first counts.
  for (const std::string& name : names) {
    std::string value;
    for (const std::string& row : rows) {
      std::string n, v;
      SplitAtChar(row, '\t', n, v);
      if (n == name) {
        value = v;
        break;
      }
    }
    record->SetPropertyText(name, value);
  }
}

}  // namespace sulka
