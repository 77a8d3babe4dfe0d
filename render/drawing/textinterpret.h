#pragma once
// Draws the text elements of the block format with the stroke fonts and the
// text styles of the service directory.

#include <cstdint>

#include "render/drawing/blockinterprets.h"

namespace sulka {

class TBGIFont;
class TBGIText;

class TInterpretMavTextu : public TInterpretMavObject {
  SULKA_CLASS(TInterpretMavTextu, TInterpretMavObject)
 public:
  TInterpretMavTextu() = default;
  ~TInterpretMavTextu() override;

  bool QProcessBefore(TElement* e) override;
  void Process(TElement* e) override;
  bool IsItsClass(TElement* e) override;
  void Start(TDevice* device) override;
  void Finish() override;
  void ReView(TFenraMessage*& msg, bool& handled) override;

  TBGIFont* GetFont() const { return font_; }

 private:
  TBGIFont* font_ = nullptr;  // owned from Start to Finish
  TBGIText* text_ = nullptr;  // owned from Start to Finish
};

class TMavelTextElement;
struct TRectRec;

// Puts a text element of the block format into the font's text as the map
// draws it.
void LoadMapText(TBGIText* text, TMavelTextElement* t);
// The box the text element covers when drawn at the projection of the
// font's device (its text holding the measure); false when it cannot be
// measured.
bool DrawnMapTextBox(TBGIFont* font, TMavelTextElement* t, TRectRec& box);

void RegisterTextInterpretModule();

}  // namespace sulka
