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
#include "ui/widgets.h"

namespace sulka {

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

// Makes the controls of a dialog form in the form's small face. The forms are
// laid out for a narrow 8-point face; the faces a Linux desktop offers for it
// are wider, so the dialogs take a point less to keep their texts whole in
// their designed places.
class TFormMaker {
 public:
  // Gives the form and the OK/Storno panel of the base form the small face.
  // With an order list, the name of every control made is added to it.
  TFormMaker(IForm* form, int32_t width, std::vector<std::string>* order = nullptr);

  const TControlFont& Face() const { return face_; }

  IControl* Make(ControlKind kind, std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w,
                 int32_t h);
  // Labels wrap at their width: a fixed caption gets room for its letters
  // unless a neighbour needs the room.
  IControl* Label(std::string_view name, IControl* parent, int32_t l, int32_t t, std::string_view caption,
                  int32_t width = 0);
  // A panel across the form, aligned to the top.
  IControl* Panel(std::string_view name, int32_t height);
  IControl* Edit(std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w);
  IControl* Combo(std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w);

 private:
  IForm* form_;
  int32_t width_;
  std::vector<std::string>* order_;
  TControlFont face_;
};

}  // namespace sulka
