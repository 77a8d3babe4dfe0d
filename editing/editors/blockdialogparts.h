#pragma once
// What the dialogs of block features (lines, points) share: the list of
// kind codes a script offers, the kind box that shows the offered kinds as
// "name[code]", the colour panel that shows a colour code and opens the
// sixteen-colour picker, and the grid of named extra attributes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"
#include "exchange/block/mavelkinds.h"

namespace sulka {

class IControl;
class TFenraDialog;
class TIntegerListElement;
class TPropertyGeometryElement;

// The object kinds among the children of the object model; nil when none.
TMavelDruhy* ObjectModelKinds();

// The owner's code list kept as its child of that name; made on first use
// when asked to.
TIntegerListElement* CodeListChild(TElement* owner, const char* name, bool make);
// "1,2,31": the codes of the list, none for nil.
std::string CodeListText(const TIntegerListElement* list);
// The list takes the comma-separated whole numbers of the text; other items
// are left out.
void SetCodeListText(TIntegerListElement* list, std::string_view text);
bool CodeListHas(const TIntegerListElement* list, int32_t code);

// The entries of a kind box, each carrying its kind (or nil for an entry
// that is only a number).
class TKindEntries {
 public:
  // The box offers the kinds of the collection whose codes the list holds,
  // in the collection's order.
  void Fill(IControl* box, TMavelDruhCollection* kinds, const TIntegerListElement* codes);
  // Selects the entry carrying the kind, adding "name[code]" when missing.
  void Select(IControl* box, TMavelDruh* kind);
  // Selects the entry of that text, adding it when missing.
  void SelectText(IControl* box, const std::string& text);
  // The kind of the entry; nil outside the entries or for a bare number.
  TMavelDruh* KindAt(int32_t index) const;
  // The code the box's entry stands for: its kind's, or the bare number it
  // shows; false outside the entries.
  bool CodeAt(const IControl* box, int32_t index, int32_t& code) const;

  static std::string EntryText(const TMavelDruh& kind);

 private:
  std::vector<ElementRef<TMavelDruh>> kinds_;
};

// The panel shows the code as its caption, in the colour the code stands for.
void ShowColorCode(IControl* panel, int32_t code);
// The code the panel shows; 0 when its caption is no number.
int32_t ColorCodeShown(IControl* panel);
// Opens the picker "Barvy" with the panel's code chosen, level with the
// dialog's form and one pixel to the right of it; the chosen code goes into
// the panel. False when the dialog went while the picker was open.
bool PickColorCode(TFenraDialog* dialog, IControl* panel);

// The grid's rows "name<TAB>value": the names with the element's values
// (empty without an element).
void FillAttributeRows(IControl* grid, const std::vector<std::string>& names, const TElement* e);
// The named attributes go into the feature's own attribute record, made when
// it has none, each with the value of its row (empty when it has none): a
// name the record lacks is created there.
void WriteAttributeRows(TPropertyGeometryElement* feature, const std::vector<std::string>& names,
                        const std::vector<std::string>& rows);

}  // namespace sulka
