#pragma once
// Draws the labels of annotation layers with the stroke fonts and the text
// styles, and their leader segments as plain lines in the text's pen.

#include <cstdint>

#include "render/drawing/textinterpret.h"

namespace sulka {

class TBGIFont;
class TGeometryAnnotationCollection;
class TGeometryTextAnnotation;

class TGeometryTextAnnotationInterpret : public TInterpretMavTextu {
  SULKA_CLASS(TGeometryTextAnnotationInterpret, TInterpretMavTextu)
 public:
  TGeometryTextAnnotationInterpret() = default;

  // Not into labels: their children are drawn with their own layers, the
  // leaders with the label.
  bool QGoInside(TElement* e) override;
  // Exactly a label (no subclass) whose box meets the visible rectangle.
  bool QProcessBefore(TElement* e) override;
  void Process(TElement* e) override;
  // Exactly a label.
  bool IsItsClass(TElement* e) override;
  void Start(TDevice* device) override;

 private:
  // The font error is told once a drawing, not once a label.
  bool fontErrorTold_ = false;
};

// Sets the font's text up for a label and applies its style: the style kind
// (the label's, or the layer's below 1), the reference point, the angle,
// style-based attributes, code page 852 and the label's text. Measuring and
// drawing a label both start here.
void PrepareAnnotationText(TBGIFont& font, const TGeometryTextAnnotation& annotation,
                           const TGeometryAnnotationCollection& layer);

// Measures a label as it will be drawn: its box becomes the box of the
// (rotated) text, its reference point stays the text's start point.
void MeasureAnnotation(TBGIFont& font, TGeometryTextAnnotation& annotation,
                       const TGeometryAnnotationCollection& layer);

void RegisterAnnotationInterpretModule();

}  // namespace sulka
