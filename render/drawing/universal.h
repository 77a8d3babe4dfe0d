#pragma once
// The universal interpret draws a whole map without knowing any element
// kind: for each element it walks it takes the interpret from the layer
// being drawn or from its interpret script, skips layers that are off,
// fully transparent or outside their scale range, runs the script's passes
// one after another, can render a large page in memory-bounded pieces, and
// lets the windows breathe every 200 ms.

#include <cstdint>
#include <unordered_map>

#include "render/drawing/interpret.h"

namespace sulka {

class TInterpretLayer;
class TInterpretScript;
class TTickElement;
class TTileDevice;

class TUniversalInterpret : public TInterpret {
  SULKA_CLASS(TUniversalInterpret, TInterpret)
 public:
  TUniversalInterpret() = default;

  // The 200 ms timer, made as a child on first use.
  TTickElement* GetTimer();
  TInterpretScript* GetScript() const { return script_.get(); }
  // Frees the previous script; the new one becomes a child.
  void SetScript(TInterpretScript* script);
  bool CanGoInside = false;
  uint16_t Counter = 0;
  TInterpret* GetInterpret() const { return interpret_.get(); }
  void SetInterpret(TInterpret* interpret) { interpret_ = interpret; }
  bool GetTile() const { return tile_; }
  void SetTile(bool v) { tile_ = v; }
  bool GetTilePart() const { return tilePart_; }
  void SetTilePart(bool v) { tilePart_ = v; }
  // A transparent band device, made as a child on first use.
  TTileDevice* GetTileDevice();
  // Only band devices; the previous one is freed.
  void SetTileDevice(TTileDevice* device);
  bool InterpretByLayer = false;

  // Whether the layer is drawn at the device's present scale.
  bool LayerVisible(TInterpretLayer* layer);

  bool QGoInside(TElement* e) override;
  bool QProcessBefore(TElement* e) override;
  bool QProcessAfter(TElement* e) override;
  void Process(TElement* e) override;
  void SetBreakWork(bool v) override;
  void BeforeRun() override;
  void AfterRun() override;
  void DoIt() override;
  void ReView(TFenraMessage*& msg, bool& handled) override;
  void KillReView(TFenraMessage*& msg, bool& handled) override;

 private:
  bool BeginLayer(TInterpretLayer* layer);
  void EndLayer(TInterpretLayer* layer);
  void DrawWith(TInterpret* interpret, TElement* e);
  // Every pass of the script, each a complete walk; false when a break or
  // a restart ended one, which ends the drawing.
  bool RunPasses();
  // The script's interpret for the element, nil for none.
  TInterpret* ScriptInterpretFor(TInterpretScript* script, TElement* e);
  // Forgets the interprets found by class.
  void ForgetClassInterprets();

  ElementRef<TTickElement> timer_;
  ElementRef<TInterpretScript> script_;
  ElementRef<TInterpret> interpret_;
  ElementRef<TTileDevice> tileDevice_;
  const ElementClass* layerClass_ = nullptr;
  bool tile_ = false;
  bool tilePart_ = false;
  bool running_ = false;
  // The interpret of each element class met in the pass, kept while no
  // message has run and the pass names no single element: a map of hundreds
  // of thousands of elements asked the script's tree of classes for every
  // one of them.
  std::unordered_map<const ElementClass*, TInterpret*> byClass_;
  int8_t classesOnly_ = -1;  // -1: not yet known for the pass
};

void RegisterUniversalModule();

}  // namespace sulka
