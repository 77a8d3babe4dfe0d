/*
 * Helpers for attribute dialogs: they read the element tree, turn lists and numbers into text and
 * back, write dynamic properties, hand geometry from one feature to another and lay out forms. The
 * free functions keep no state between calls. TFormMaker holds the form, its width and one small
 * face; its Label, Panel, Edit and Combo go through Make, which gives the control that face and
 * notes its name in the order list.
 */
#include "forestui/dialogcommon.h"

#include "core/base/numtext.h"
#include "core/base/strutil.h"
#include "core/base/text.h"
#include "core/elements/attributes.h"
#include "core/tools/world.h"
#include "geometry/features.h"
#include "geometry/geometryclasses.h"
#include "ui/widgets.h"

namespace sulka {

// Copies the children into a list of its own, so a caller may change the container while walking
// the result. Null or an element that is no entity gives an empty list. Entries can be null
// themselves, so callers test each one.
std::vector<TElement*> Kids(const TElement* e) {
  std::vector<TElement*> out;
  const auto* ent = dynamic_cast<const TEntity*>(e);
  for (int i = 0; ent && i < ent->GetCount(); ++i) out.push_back(ent->GetElement(i));
  return out;
}

TElement* DataElement() {
  TWorld* world = World();
  return world ? world->GetObjectModel()->FindElementByName("DATA") : nullptr;
}

std::vector<TAreaElement*> AreasOf(TElement* g) {
  std::vector<TAreaElement*> out;
  if (!g) return out;
  if (g->Is<TMultiAreaElement>()) {
    for (TElement* p : Kids(g))
      if (auto* a = p ? p->As<TAreaElement>() : nullptr) out.push_back(a);
  } else if (auto* a = g->As<TAreaElement>()) {
    out.push_back(a);
  }
  return out;
}

std::vector<std::string> SplitItems(std::string_view text) {
  std::vector<std::string> out;
  if (TrimSpaces(text).empty()) return out;
  std::string rest(text), head, tail;
  for (;;) {
    const bool more = SplitAtChar(rest, ',', head, tail);
    // Empty items between commas stay in the list: "a, ,b" gives "a", "" and "b".
    out.push_back(TrimSpaces(head));
    if (!more) break;
    rest = tail;
  }
  return out;
}

std::string DecimalsText(double v) {
  std::string s = FloatToStrWidth(0, 4, v);
  // Without a decimal separator the zeros belong to the whole number and must stay. With one, 2.5
  // goes from "2.5000" to "2.5", and 3 from "3.0000" to "3" once the separator left at the end is
  // dropped too.
  if (s.find(DecimalSeparator()) == std::string::npos) return s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == DecimalSeparator()) s.pop_back();
  return s;
}

void WriteDynamicPropsFromRows(TElement* output, std::string_view names,
                               const std::function<std::vector<std::string>()>& rows) {
  const std::vector<std::string> wanted = SplitItems(names);
  auto* feature = output->As<TPropertyGeometryElement>();
  if (wanted.empty() || !feature) return;
  if (feature->HasNoProperties()) feature->SetProperties(new TDynamicProperties());
  const std::vector<std::string> grid = rows();
  for (const std::string& name : wanted) {
    std::string value;
    for (const std::string& row : grid) {
      std::string n, v;
      SplitAtChar(row, '\t', n, v);
      // The first row with the name wins. The row's name is compared as it stands, untrimmed and
      // with its case.
      if (n == name) {
        value = v;
        break;
      }
    }
    feature->SetPropertyText(name, value);
  }
}

// The area goes from the feature to the target; added first, so that it is
// never without a holder.
void MoveArea(TAreaElement* area, TGeometryElement* from, TGeometryElement* to) {
  to->SetNextGeometry(area);
  TGeometry* g = from->GetGeometry();
  // An area that is the feature's whole geometry is taken from the feature; a part of a larger
  // geometry is taken from that geometry.
  if (g == area) from->SetElementToRemove(area);
  else if (g) g->SetElementToRemove(area);
}

// The whole geometry of the feature goes to the target; the feature is
// left without geometry.
void MoveGeometry(TGeometryElement* from, TGeometryElement* to) {
  TGeometry* g = from->GetGeometry();
  if (!g) return;
  to->SetNextGeometry(g);
  from->SetGeometry(nullptr);
}

void StackPanels(IForm* f, std::span<const char* const> panels, int32_t width) {
  if (!f) return;
  int32_t top = 0;
  for (const char* name : panels) {
    IControl* p = f->FindControl(name);
    // A hidden panel takes no room: heights 40 and 30 with a hidden one between give tops 0 and 40
    // and a client height of 70.
    if (!p || !p->Visible()) continue;
    p->SetBounds(0, top, width, p->Height());
    top += p->Height();
  }
  f->SetClientSize(width, top);
}

void SetControlFontColor(IControl* c, int32_t color) {
  // SetFont takes a whole font, so the current one is read first to keep its size and style.
  TControlFont font = c->Font();
  font.Color = color;
  c->SetFont(font);
}

TFormMaker::TFormMaker(IForm* form, int32_t width, std::vector<std::string>* order)
    : form_(form), width_(width), order_(order), face_(form->Font()) {
  face_.Size = 7;
  face_.Height = -9;
  form_->SetFont(face_);
  // These controls were there before the maker, so they get the face here instead of in Make.
  for (const char* name : {"Panel1", "b_OK", "b_Storno"})
    if (IControl* c = form_->FindControl(name)) c->SetFont(face_);
}

IControl* TFormMaker::Make(ControlKind kind, std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w,
                           int32_t h) {
  IControl* c = CreateControlAt(kind, name, parent, l, t, w, h);
  if (c) c->SetFont(face_);
  if (order_) order_->emplace_back(name);
  return c;
}

IControl* TFormMaker::Label(std::string_view name, IControl* parent, int32_t l, int32_t t, std::string_view caption,
                            int32_t width) {
  // Width 0 asks for a width from the caption, six pixels a character plus four: "Blok :" gets 6 *
  // 6 + 4 = 40. Characters are counted, not bytes, so accented letters don't widen the label.
  if (width == 0) width = static_cast<int32_t>(Utf8Length(caption)) * 6 + 4;
  IControl* c = Make(ControlKind::Label, name, parent, l, t, width, 13);
  if (c) c->SetCaption(caption);
  return c;
}

IControl* TFormMaker::Panel(std::string_view name, int32_t height) {
  IControl* p = Make(ControlKind::Panel, name, form_, 0, 0, width_, height);
  if (p) p->SetAlign(TAlign::alTop);
  return p;
}

IControl* TFormMaker::Edit(std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w) {
  return Make(ControlKind::Edit, name, parent, l, t, w, 21);
}

IControl* TFormMaker::Combo(std::string_view name, IControl* parent, int32_t l, int32_t t, int32_t w) {
  return Make(ControlKind::ComboBox, name, parent, l, t, w, 21);
}

}  // namespace sulka
