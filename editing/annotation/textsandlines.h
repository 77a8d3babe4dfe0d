#pragma once
// Block texts and their hand-drawn leader lines turned into labels of an
// annotation layer, and labels written back as block texts and lines.
//
// A block map carries its labels as plain texts, often with a line from
// the text to the area it names. The conversion matches each text to the
// feature whose labelled property it repeats: by the text lying in the
// feature, by a line leading from the text into the feature, or by the
// nearest feature of that name around it. What cannot be matched stays
// in the tool's lists "TXT" (texts) and "NSL" (lines) for the user.

#include <cstdint>
#include <string>

#include "editing/annotation/createannotation.h"

namespace sulka {

class TMavelTextElement;
class TPolyLineCollection;
class TTextCollection;

class TCreateTextAnnotationFromTextsAndLines : public TCreateTextAnnotation {
  SULKA_CLASS(TCreateTextAnnotationFromTextsAndLines, TCreateTextAnnotation)
 public:
  TCreateTextAnnotationFromTextsAndLines() = default;

  // The block texts and lines to convert; not owned.
  TEntity* GetTexts() const { return texts_.get(); }
  void SetTexts(TEntity* e) { texts_ = e; }

  // Search radius for leader lines around a text; below 1 means 30.
  double LinSnapDistance = 0;
  // How close a text must stand to a label of the link layer; below 1
  // means 2.
  double LinkTolerance = 0;
  // Leader lines are not used at all.
  bool NoFous = false;
  // A line may lead a label to any feature of its text, not only to the
  // one it labels.
  bool FreeFous = false;

  void DoIt() override;

 private:
  // The Output made when missing, held as a child and set from the tool;
  // nil (Error set, reported) when it is no annotation layer.
  TGeometryAnnotationCollection* PrepareOutput();
  ElementRef<TEntity> texts_;
};

class TCreateTextsAndLinesFromTextAnnotation : public TBGIFTool {
  SULKA_CLASS(TCreateTextsAndLinesFromTextAnnotation, TBGIFTool)
 public:
  TCreateTextsAndLinesFromTextAnnotation() = default;

  // "T": the texts written; a child of the tool and its Output.
  TTextCollection* GetTexts();
  // "L": the leader lines written; a child of the tool.
  TPolyLineCollection* GetLines();

  // Kind, colour and symbol of every line written.
  int32_t LineGroup = 0;
  int32_t LineColor = 0;
  int32_t LineSymbol = 0;

  void DoIt() override;

 private:
  bool fontErrorPosted_ = false;
};

// The box of a block text from the font, and its reference point at the
// start point; false without a text geometry.
bool MeasureBlockText(TBGIFont* font, TBGIText* text, TMavelTextElement* element);

void RegisterTextsAndLinesModule();

}  // namespace sulka
