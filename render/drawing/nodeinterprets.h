#pragma once
// Node marks on the map: a triangle at every node of a line network with the
// number of its branches beside it, so that a user checking built areas sees
// where lines meet, end freely or pass straight through.

#include <cstdint>
#include <string>

#include "geometry/drawstyles.h"
#include "render/drawing/interpret.h"

namespace sulka {

class TNode;

class TNodeInterpret : public TRectInterpret {
  SULKA_CLASS(TNodeInterpret, TRectInterpret)
 public:
  TNodeInterpret() = default;

  bool IsItsClass(TElement* e) override;
  bool QProcessBefore(TElement* e) override;
  bool QGoInside(TElement*) override { return false; }
  void Process(TElement* e) override;

 protected:
  virtual TColor MarkColor(TNode&) const { return 255; }
  virtual int32_t FontSize() const { return 8; }
  virtual std::string MarkText(TNode& node) const;
};

// Colours and flags each node by the number its name holds: 3 magenta with
// " !", 2 green with " *", any other number green, no number red.
class TNodeInterpretEx : public TNodeInterpret {
  SULKA_CLASS(TNodeInterpretEx, TNodeInterpret)
 public:
  TNodeInterpretEx() = default;

 protected:
  TColor MarkColor(TNode& node) const override;
  int32_t FontSize() const override { return 10; }
  std::string MarkText(TNode& node) const override;
};

void RegisterNodeInterpretModule();

}  // namespace sulka
