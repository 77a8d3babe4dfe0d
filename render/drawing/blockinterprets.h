#pragma once
// The interprets that draw the point, line and area elements of the block
// format with their point, line and area symbols.

#include <memory>

#include "render/drawing/areasymbols.h"
#include "render/drawing/interpret.h"
#include "render/drawing/linesymbols.h"
#include "render/drawing/pointsymbols.h"

namespace sulka {

class TSHPLineElement;

class TGeometryElementCollection;

// What the three share: a colour and a symbol that replace the elements'
// own, taken over from each layer entered.
class TInterpretMavObject : public TRectInterpret {
  SULKA_CLASS(TInterpretMavObject, TRectInterpret)
 public:
  TInterpretMavObject() = default;

  int32_t Color = 0;  // a window colour value
  bool UseColor = false;
  int32_t Symbol = 0;
  bool UseSymbol = false;
  bool FillBackGround = false;

 protected:
  void TakeLayerSettings(TGeometryElementCollection* layer);
};

class TInterpretMavBodu : public TInterpretMavObject {
  SULKA_CLASS(TInterpretMavBodu, TInterpretMavObject)
 public:
  TInterpretMavBodu() = default;
  ~TInterpretMavBodu() override;

  bool QGoInside(TElement* e) override;
  bool QProcessBefore(TElement* e) override;
  void Process(TElement* e) override;
  bool IsItsClass(TElement* e) override;
  void Start(TDevice* device) override;
  void Finish() override;

 private:
  std::unique_ptr<TMaveLSymbols> symbols_;
};

class TInterpretMavLinii : public TInterpretMavObject {
  SULKA_CLASS(TInterpretMavLinii, TInterpretMavObject)
 public:
  TInterpretMavLinii() = default;
  ~TInterpretMavLinii() override;

  bool LinePoints = false;
  bool SimpleLines = false;

  bool QGoInside(TElement*) override { return false; }
  bool QProcessBefore(TElement* e) override;
  void Process(TElement* e) override;
  bool IsItsClass(TElement* e) override;
  void Start(TDevice* device) override;
  void Finish() override;
  bool GoInsideAfterProcess(TElement* e) override;

 private:
  void ProcessShapeLine(TSHPLineElement* line);

  std::unique_ptr<TLinioveZnacky> lines_;
  std::unique_ptr<TMaveLSymbols> symbols_;
  int32_t thickWidth_ = 1;
  int32_t thinWidth_ = 1;
};

class TInterpretMavPloch : public TInterpretMavObject {
  SULKA_CLASS(TInterpretMavPloch, TInterpretMavObject)
 public:
  TInterpretMavPloch() = default;
  ~TInterpretMavPloch() override;

  bool QGoInside(TElement*) override { return false; }
  bool QProcessBefore(TElement* e) override;
  void Process(TElement* e) override;
  bool IsItsClass(TElement* e) override;
  void Start(TDevice* device) override;
  void Finish() override;
  bool GoInsideAfterProcess(TElement* e) override;
  // Hatches the area geometry with the area symbol.
  void HatchArea(TElement* geometry, int32_t code, int32_t colour);

 private:
  std::unique_ptr<TPlosneZnacky> areas_;
};

void RegisterBlockInterpretClasses();

}  // namespace sulka
