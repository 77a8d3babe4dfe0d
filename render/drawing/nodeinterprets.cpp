/*
 * Draws a small triangle with a text beside it for each node given to Process, on the interpret's
 * current device. MarkColor, FontSize and MarkText are virtual, so TNodeInterpretEx changes the
 * look by overriding them while the drawing steps stay in the base class. Its colour and its flag
 * both come from NameNumber, which reads the node's name.
 */
#include "render/drawing/nodeinterprets.h"

#include <charconv>

#include "core/elements/catalogue.h"
#include "core/elements/classbuilder.h"
#include "geometry/spatial/nodes.h"
#include "render/drawing/device.h"

namespace sulka {

namespace {
const char* const kUnit = "S_Nodes";

// The whole name as a decimal integer; anything else reads 0, as does a node
// without a name of its own (it answers its class name).
int32_t NameNumber(const TNode& node) {
  const std::string name = node.GetName();
  int32_t value = 0;
  const char* end = name.data() + name.size();
  const auto [at, ec] = std::from_chars(name.data(), end, value);
  // Without the end check "3a" would read 3; a leading blank or plus sign and a number too big for
  // int32_t also give 0.
  return ec == std::errc() && at == end ? value : 0;
}
}  // namespace

bool TNodeInterpret::IsItsClass(TElement* e) { return e && e->Is<TNode>(); }

bool TNodeInterpret::QProcessBefore(TElement* e) { return e && e->Is<TNode>(); }

std::string TNodeInterpret::MarkText(TNode& node) const { return std::to_string(node.GetBranchCount()); }

void TNodeInterpret::Process(TElement* e) {
  auto* node = e ? e->As<TNode>() : nullptr;
  TDevice* d = GetDevice();
  TPageProjection* p = d ? d->GetProjection() : nullptr;
  if (!node || !p) return;
  // The mark is sized from a page length and converted to model units, since the drawing calls
  // below take model coordinates.
  const double a = p->PageToModelLength(5);
  const double x = node->GetNodeX(), y = node->GetNodeY();
  d->SetPen(TDevicePen{MarkColor(*node), 3, TPenStyle::psSolid});
  d->MoveTo(x - a, y - a);
  d->LineTo(x, y + a);
  d->LineTo(x + a, y - a);
  d->LineTo(x - a, y - a);
  // The size is changed in a copy and handed over by SetFont, not written through the device's
  // pointer.
  if (TCanvasFont* current = d->GetFont()) {
    TCanvasFont font = *current;
    font.Size = FontSize();
    d->SetFont(font);
  }
  d->TextOut(MarkText(*node), x + a, y + a);
}

TColor TNodeInterpretEx::MarkColor(TNode& node) const {
  switch (NameNumber(node)) {
    case 0:
      return 255;
    case 3:
      return 16711935;
    default:
      return 65280;
  }
}

std::string TNodeInterpretEx::MarkText(TNode& node) const {
  std::string text = " " + std::to_string(node.GetBranchCount());
  const int32_t n = NameNumber(node);
  // A node named 2 with four branches gives " 4 *".
  if (n == 2) text += " *";
  if (n == 3) text += " !";
  return text;
}

SULKA_DEFINE_CLASS(TNodeInterpret, kUnit) {}
SULKA_DEFINE_CLASS(TNodeInterpretEx, kUnit) {}

void RegisterNodeInterpretModule() {
  // Makes repeated calls harmless: the classes are registered once.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterElementClass(TNodeInterpret::StaticClass());
  RegisterElementClass(TNodeInterpretEx::StaticClass());
}

}  // namespace sulka
