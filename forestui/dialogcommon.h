#pragma once

// What the forest attribute dialogs share: walking the model, the texts of
// areas and lists, the dynamic properties and the panel layout of a form.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/elements/element.h"

namespace sulka {

class IControl;
class IForm;
class TAreaElement;
class TGeometryElement;

// The children of any element (containers of every kind answer GetElement).
std::vector<TElement*> Kids(const TElement* e);

// The "DATA" element of the world's object model, or null.
TElement* DataElement();

// The first element of the given class among the children of "DATA".
template <class T> T* FirstInData() {
  for (TElement* e : Kids(DataElement()))
    if (auto* t = e ? e->As<T>() : nullptr) return t;
  return nullptr;
}

// The areas of a geometry: the parts of a multi-area, else the area itself.
std::vector<TAreaElement*> AreasOf(TElement* g);

// A comma list, each item trimmed; a blank text is no items.
std::vector<std::string> SplitItems(std::string_view text);

// "0.####": up to four decimals, no trailing zeros.
std::string DecimalsText(double v);

// The named dynamic properties of the output take their values from the
// "name<TAB>value" rows of the grid; a name without a row gets an empty text.
// The rows are read only when there is something to write.
void WriteDynamicPropsFromRows(TElement* output, std::string_view names,
                               const std::function<std::vector<std::string>()>& rows);

// The area goes from the feature to the target, added there first so that
// it is never without a holder.
void MoveArea(TAreaElement* area, TGeometryElement* from, TGeometryElement* to);

// The whole geometry of the feature goes to the target; the feature is left
// without geometry.
void MoveGeometry(TGeometryElement* from, TGeometryElement* to);

// The visible panels, top to bottom, stacked at the given width; the form's
// client area takes their height.
void StackPanels(IForm* f, std::span<const char* const> panels, int32_t width);

// The font colour of a control.
void SetControlFontColor(IControl* c, int32_t color);

}  // namespace sulka
